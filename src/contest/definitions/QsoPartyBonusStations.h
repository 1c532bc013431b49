#pragma once
#include <memory>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The bonus stations of the QSO parties: the calls change every year, so they live in a file,
// "qso-party-bonus-stations.json", not in the rules. The program ships one (every list empty);
// a copy in the application folder wins. The file:
//
//     {"format": 1, "parties": {"WVQP": ["W8..."], "NE-QSO-PARTY": [...], ...}}
//
// one key per party (its Cabrillo contest name), each an ordered list of calls filling the
// party's bonus slots in order. The file is outside input: at most 64 KiB of strict JSON with
// "format" 1, or it is refused and the shipped file used instead. Entries are trimmed and
// upper-cased and kept only when they are calls; unknown parties, entries beyond the party's
// slots and repeated entries are ignored. Each problem gives one status line naming the file
// and the entry, once per process.
namespace QsoPartyBonusStations {

inline constexpr qsizetype kMaximumFileSize = 64 * 1024;
QString fileName(); // "qso-party-bonus-stations.json"

// The number of bonus-station slots of a party by its Cabrillo contest name (0 for none).
int slotCount(const QString& cabrilloContestName);
// Every party that has slots, by Cabrillo contest name.
const QHash<QString, int>& slotCounts();

struct ParsedFile {
    bool accepted = false;              // false: the whole file is refused
    QHash<QString, QStringList> calls;  // per party, in slot order
    QStringList problems;               // one text per problem, naming the entry
};
// Reads the bytes of a bonus file (named in the problems as `fileName`).
ParsedFile parse(const QByteArray& bytes, const QString& fileName);

// The party's bonus calls: the application folder's file when it is accepted, else the
// shipped one. Reads the files on each call (a rules object asks once, when it is made) and
// reports each problem to the status log once per process.
std::shared_ptr<const QStringList> callsFor(const QString& cabrilloContestName);

// Forgets which problems were reported (tests).
void forgetReportedProblemsForTesting();

} // namespace QsoPartyBonusStations
