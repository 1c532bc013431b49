#pragma once
#include <memory>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The bonus stations of every contest whose bonus calls change from year to year: the QSO
// parties, the UKEICC 80 m contests, the RSGB 80 m Club Championship and the URE 80 m CW
// contest. The calls live in one file, "qso-party-bonus-stations.json", not in the rules. The
// program ships one (every list empty); a copy in the application folder wins. The file:
//
//     {"format": 1, "parties": {"WVQP": ["W8..."], "UKEICC-80M": [...], ...}}
//
// one key per contest under "parties" (the name it had when the file held only the QSO
// parties), its Cabrillo contest name, each an ordered list of entries filling the contest's
// bonus slots in order. An entry is a call, except for the Club Championship, whose bonus station is
// given by its call suffix (a digit and two letters, matched after any "G" prefix). The file
// is outside input: at most 64 KiB of strict JSON with "format" 1, or it is refused and the
// shipped file used instead. Entries are trimmed and upper-cased and kept only when they are
// of the contest's kind; unknown contests, entries beyond the contest's slots and repeated
// entries are ignored. Each problem gives one status line naming the file and the entry, once
// per process; so does a contest whose list is empty when one of its logs asks for it.
namespace QsoPartyBonusStations {

inline constexpr qsizetype kMaximumFileSize = 64 * 1024;
QString fileName(); // "qso-party-bonus-stations.json"

enum class EntryKind {
    Call,       // a whole call, compared exactly with the received call
    CallSuffix, // a digit and two letters: the end of the bonus station's call
};

// The number of bonus slots of a contest by its Cabrillo contest name (0 for none).
int slotCount(const QString& cabrilloContestName);
// Every contest that has slots, by Cabrillo contest name.
const QHash<QString, int>& slotCounts();
// What an entry of the contest is (a call for every contest but the Club Championship).
EntryKind entryKind(const QString& cabrilloContestName);
// Whether text is a call suffix: a digit and two letters.
bool isCallSuffix(const QString& text);

struct ParsedFile {
    bool accepted = false;              // false: the whole file is refused
    QHash<QString, QStringList> calls;  // per contest, in slot order
    QStringList problems;               // one text per problem, naming the entry
};
// Reads the bytes of a bonus file (named in the problems as `fileName`).
ParsedFile parse(const QByteArray& bytes, const QString& fileName);

// The contest's bonus entries: the application folder's file when it is accepted, else the
// shipped one. Reads the files on each call (a rules object asks once, when it is made) and
// reports each problem, and an empty list, to the status log once per process.
std::shared_ptr<const QStringList> callsFor(const QString& cabrilloContestName);

// Forgets which problems were reported (tests).
void forgetReportedProblemsForTesting();

} // namespace QsoPartyBonusStations
