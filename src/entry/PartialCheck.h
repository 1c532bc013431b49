#pragma once
// The matching half of the partial-call check: from immutable snapshots of the three sources
// (the log's worked and spotted calls, the exchange history's calls, the partial-call
// database's full set) to the ordered list of match records a pane shows. Pure functions:
// they run on an entry line's matching queue and touch no live state.
#include <functional>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include "entry/FuzzyMatcher.h"
#include "entry/Partials.h"

// What one check reads; captured on the main thread when the check is queued.
struct PartialCheckSnapshot {
    QString call;
    bool cw = true;
    QSet<QString> workedCalls;  // the log's worked calls
    QSet<QString> spottedCalls; // the log's spotted calls (a copy taken under the set's lock)
    CallSetPtr historyCalls;    // the exchange history's calls; null when there is none
    CallSetPtr database;        // null while the partial-call database is off or absent
};

// The settings a check reads; taken when the check runs.
struct FuzzySettings {
    enum class Model { Simple, Morse, Customized };
    Model model = Model::Simple;
    quint64 limit = 15;
    static FuzzySettings current(bool cw);
};

// The sources as one check sees them: L the log's calls, A the history's calls less L, S the
// database's calls less A. A and S are tested on the fly rather than built, so a check copies
// no large set.
struct PartialSources {
    QSet<QString> log;      // L
    CallSetPtr fullHistory; // the history's calls; A is this less L
    CallSetPtr database;    // the full set; S is this less A
    bool inFullHistory(const QString& call) const { return fullHistory && fullHistory->contains(call); }
    bool inHistory(const QString& call) const { return inFullHistory(call) && !log.contains(call); }
    bool inDatabase(const QString& call) const
    {
        return database && database->contains(call) && !inHistory(call);
    }
    bool isKnown(const QString& call) const
    {
        return log.contains(call) || inHistory(call) || inDatabase(call);
    }
    static PartialSources from(const PartialCheckSnapshot& s);
};

namespace PartialCheck {
constexpr int kPlaces = 8;

// Whether text matches the typed call's pattern: the call anywhere in the text, or, when the
// call holds "?", the whole text, "?" standing for one character and "*" for any run. Every
// other character is taken literally; case does not matter. It runs once per known call on
// every keystroke, so it compares case-folded code units directly instead of building a regex.
class ContainsPattern {
public:
    explicit ContainsPattern(const QString& typed);
    bool matches(QStringView text) const;
    // Visits the set's matching calls in the set's own order until visit answers true.
    void scan(const CallSet& set, const std::function<bool(const QString&)>& visit) const;

private:
    bool contains(QStringView text) const;
    void scanText(const CallSet& set, const std::function<bool(const QString&)>& visit) const;

    QString m_folded;     // the typed call (or its "*call*" shape), case-folded
    QByteArray m_ascii;   // the same in bytes; null unless it is ASCII without a line feed
    bool m_wild = false;
};

// Contains mode: up to eight records, the typed call first when it is known; each record
// carries isInLog (in L), isInArchive (in the history) and isInSCP (in S) and isExact.
QList<FuzzyMatch> containsMatches(const PartialCheckSnapshot& s);

// Fuzzy mode: exactly eight places (filler records where nothing fits).
QList<FuzzyMatch> fuzzyMatches(const PartialCheckSnapshot& s, const FuzzySettings& settings);

// Every call of the set within the limit of the chosen model, compared with a new matcher.
QList<FuzzyMatch> fuzzyMatchesToCall(const QString& call, const QSet<QString>& set,
                                     const FuzzySettings& settings, DruxFuzzyMatcher& matcher);

// Whether the typed call holds something shaped like a call.
bool isSaneCall(const QString& call);
} // namespace PartialCheck
