/*
 * Turns a JSON file of bonus entries into one ordered list per contest and tells the operator what
 * was left out. callsFor drives the rest: it tries the application folder's copy, falls back to
 * the resource file when that copy is not accepted, then picks one contest's list. readFile
 * handles the disk and hands the bytes to parse, which checks each entry against the table in
 * contests() and only collects problems. Those problems go out through report, whose process-wide
 * set, guarded by a mutex, is the one state that changes between calls.
 */
#include "contest/definitions/QsoPartyBonusStations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

#include "contest/CallCheck.h"
#include "platform/AppFolders.h"
#include "platform/StatusLog.h"

namespace QsoPartyBonusStations {

namespace {

QMutex g_reportedMutex;
// The path is part of the key, so the same problem in two files is told once for each.
QSet<QString> g_reported; // "path\nproblem"

void report(const QString& path, const QStringList& problems)
{
    for (const QString& problem : problems) {
        {
            // The test and the insert share one lock, so two threads with the same problem cannot
            // both pass. The inner block releases it before the status log is called, which
            // therefore runs without this mutex held.
            QMutexLocker lock(&g_reportedMutex);
            if (g_reported.contains(path + QLatin1Char('\n') + problem))
                continue;
            g_reported.insert(path + QLatin1Char('\n') + problem);
        }
        StatusLog::shared().informUser(problem);
    }
}

// The file at path: read, parsed and its problems reported. Not accepted when absent.
ParsedFile readFile(const QString& path)
{
    // An absent file returns this default: not accepted and without a problem, so callsFor moves
    // on to the other file silently.
    ParsedFile result;
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return result;
    const QString shown = QDir::toNativeSeparators(path);
    if (file.size() > kMaximumFileSize) {
        result.problems << QStringLiteral("Bonus stations file %1 is larger than %2 bytes and was not read.")
                               .arg(shown, QString::number(kMaximumFileSize));
    } else if (!file.open(QIODevice::ReadOnly)) {
        result.problems << QStringLiteral("Bonus stations file %1 could not be read: %2").arg(shown, file.errorString());
    } else {
        // One byte more than the limit is requested. A file that grew after the size check then
        // yields 65537 bytes and parse refuses it, instead of accepting a cut-off beginning.
        result = parse(file.read(kMaximumFileSize + 1), shown);
    }
    report(path, result.problems);
    return result;
}

QString quoted(const QString& text)
{
    // Shown whole but on one line.
    QString out = text;
    // Escapes in a JSON string can decode to line breaks, which would split the status line.
    out.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString fileName()
{
    return QStringLiteral("qso-party-bonus-stations.json");
}

namespace {

// How many entries parse keeps for a contest, and which test each entry must pass.
struct ContestSlots {
    int count;
    EntryKind kind;
};

// The one source for slotCounts, slotCount and entryKind. Keys are compared exactly, case
// included, and parse ignores a contest that has no row here.
const QHash<QString, ContestSlots>& contests()
{
    static const QHash<QString, ContestSlots> table{
        {QStringLiteral("AR-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("BC-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("COQP"), {2, EntryKind::Call}},
        {QStringLiteral("KYQP"), {1, EntryKind::Call}},
        {QStringLiteral("LA-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("MDC-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("MO-QSO-PARTY"), {2, EntryKind::Call}},
        {QStringLiteral("NC-QSO-PARTY"), {6, EntryKind::Call}},
        {QStringLiteral("NE-QSO-PARTY"), {7, EntryKind::Call}},
        {QStringLiteral("ON-QSO-PARTY"), {5, EntryKind::Call}},
        {QStringLiteral("PA-QSO-PARTY"), {2, EntryKind::Call}},
        {QStringLiteral("QC-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("SC-QSO-PARTY"), {2, EntryKind::Call}},
        {QStringLiteral("SDQSOP"), {1, EntryKind::Call}},
        {QStringLiteral("TN-QSO-PARTY"), {1, EntryKind::Call}},
        {QStringLiteral("WA-SALMON-RUN"), {1, EntryKind::Call}},
        {QStringLiteral("WVQP"), {1, EntryKind::Call}},
        // The club's own stations: one in Ireland and one in each UK entity, 15 points each.
        {QStringLiteral("UKEICC-80M"), {8, EntryKind::Call}},
        // One station, 5 points for a "G..." call ending in its suffix.
        {QStringLiteral("RSGB-80M-CC"), {1, EntryKind::CallSuffix}},
        // Four stations worth 10, 5, 5 and 3 points in that order.
        {QStringLiteral("CONCURSO-80M-CW-URE"), {4, EntryKind::Call}},
    };
    return table;
}

} // namespace

const QHash<QString, int>& slotCounts()
{
    static const QHash<QString, int> counts = [] {
        QHash<QString, int> out;
        for (auto it = contests().cbegin(); it != contests().cend(); ++it)
            out.insert(it.key(), it.value().count);
        return out;
    }();
    return counts;
}

int slotCount(const QString& cabrilloContestName)
{
    // Zero doubles as the sign of an unknown contest: parse skips such a key, and callsFor stays
    // silent about its empty list.
    return slotCounts().value(cabrilloContestName, 0);
}

EntryKind entryKind(const QString& cabrilloContestName)
{
    // An unknown contest also answers Call, so only slotCount can tell whether the contest exists.
    return contests().value(cabrilloContestName, ContestSlots{0, EntryKind::Call}).kind;
}

bool isCallSuffix(const QString& text)
{
    // Plain ASCII ranges keep out the letters and digits of other scripts. Lower case fails too,
    // so callers upper-case first: "4AB" passes, "4ab" and "AB4" do not.
    const auto letter = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    return text.size() == 3 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9') &&
           letter(text.at(1)) && letter(text.at(2));
}

// Faults of the file as a whole end in refuse and leave no calls; faults of a single key or entry
// add a problem and parsing goes on.
ParsedFile parse(const QByteArray& bytes, const QString& fileName)
{
    ParsedFile result;
    auto refuse = [&](const QString& why) {
        result.accepted = false;
        result.calls.clear();
        result.problems << QStringLiteral("Bonus stations file %1 was not used: %2").arg(fileName, why);
        return result;
    };
    // Checked here as well because readFile can pass one byte too many and parse can be called
    // directly with bytes from elsewhere.
    if (bytes.size() > kMaximumFileSize)
        return refuse(QStringLiteral("it is larger than %1 bytes.").arg(kMaximumFileSize));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("not JSON (%1 at byte %2).").arg(error.errorString(), QString::number(error.offset)));
    if (!document.isObject())
        return refuse(QStringLiteral("not a JSON object."));
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    // The type test gives a string "1" the same refusal as a wrong number. JSON numbers are read
    // as doubles, so 1 and 1.0 both pass.
    if (!format.isDouble() || format.toDouble() != 1.0)
        return refuse(QStringLiteral("\"format\" is not 1."));
    const QJsonValue parties = root.value(QLatin1String("parties"));
    if (!parties.isObject())
        return refuse(QStringLiteral("\"parties\" is not an object."));
    // Nothing below refuses the file any more, so even one whose every entry is ignored counts as
    // accepted and keeps callsFor from the fallback.
    result.accepted = true;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (it.key() != QLatin1String("format") && it.key() != QLatin1String("parties"))
            result.problems << QStringLiteral("Bonus stations file %1: unknown key %2 ignored.").arg(fileName, quoted(it.key()));
    }
    const QJsonObject partyObject = parties.toObject();
    for (auto it = partyObject.constBegin(); it != partyObject.constEnd(); ++it) {
        const QString party = it.key();
        const int partySlots = slotCount(party);
        const EntryKind kind = entryKind(party);
        if (partySlots == 0) {
            result.problems << QStringLiteral("Bonus stations file %1: unknown contest %2 ignored.").arg(fileName, quoted(party));
            continue;
        }
        if (!it.value().isArray()) {
            result.problems << QStringLiteral("Bonus stations file %1: %2 is not a list and was ignored.").arg(fileName, party);
            continue;
        }
        QStringList calls;
        const QJsonArray entries = it.value().toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonValue entry = entries.at(i);
            // Positions count from 1 and include ignored entries, so the message points at the
            // entry's place in the file.
            const QString where = QStringLiteral("%1 entry %2").arg(party, QString::number(i + 1));
            if (!entry.isString()) {
                result.problems << QStringLiteral("Bonus stations file %1: %2 is not %3 and was ignored.")
                                       .arg(fileName, where,
                                            kind == EntryKind::Call ? QStringLiteral("a call")
                                                                    : QStringLiteral("a call suffix"));
                continue;
            }
            // Normalized before any test, so entries differing only in case or outer spaces count
            // as repeats. Messages about a wrong kind quote the text as it was written.
            const QString call = entry.toString().trimmed().toUpper();
            if (kind == EntryKind::CallSuffix && !isCallSuffix(call)) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, is not a call suffix (a digit and "
                                                  "two letters) and was ignored.")
                                       .arg(fileName, where, quoted(entry.toString()));
                continue;
            }
            if (kind == EntryKind::Call && (call.isEmpty() || !CallCheck::isValidCall(call))) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, is not a call and was ignored.")
                                       .arg(fileName, where, quoted(entry.toString()));
                continue;
            }
            // Tested before the slot limit, so a repeat in a full list is reported as a repeat.
            // With two slots, the entries A, A, B, C keep A and B; the second A is a repeat and C
            // is one too many.
            if (calls.contains(call)) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, repeats a call and was ignored.")
                                       .arg(fileName, where, call);
                continue;
            }
            if (calls.size() >= partySlots) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, is more than the contest's %4 and was ignored.")
                                       .arg(fileName, where, call,
                                            partySlots == 1 ? QStringLiteral("one station")
                                                       : QStringLiteral("%1 stations").arg(partySlots));
                continue;
            }
            // The slot is the position among the kept entries, not in the file: when the first
            // entry is ignored, the second one fills slot 0.
            calls << call;
        }
        result.calls.insert(party, calls);
    }
    return result;
}

std::shared_ptr<const QStringList> callsFor(const QString& cabrilloContestName)
{
    const QString support = AppFolders::applicationSupportFolder();
    // An unknown support folder gives an empty path, which readFile treats like an absent file.
    const QString own = support.isEmpty() ? QString() : QDir(support).filePath(fileName());
    QString used = own;
    ParsedFile parsed = readFile(own);
    // Acceptance alone decides. An accepted copy that lacks this contest still hides the resource
    // file's list for it; the two files are never merged.
    if (!parsed.accepted) {
        used = AppFolders::resourcePath(fileName());
        parsed = readFile(used);
    }
    // A missing contest yields an empty list, so the returned pointer is never null.
    auto calls = std::make_shared<const QStringList>(parsed.calls.value(cabrilloContestName));
    if (calls->isEmpty() && slotCount(cabrilloContestName) > 0) {
        // Said once: the operator learns why a bonus station's QSO scores no bonus, and where
        // the year's calls go.
        QString line = parsed.accepted
                           ? QStringLiteral("Bonus stations file %1 lists no bonus station for %2: no QSO scores "
                                            "a bonus station's points.")
                                 .arg(QDir::toNativeSeparators(used), cabrilloContestName)
                           : QStringLiteral("No bonus stations file lists the bonus stations of %1: no QSO scores "
                                            "a bonus station's points.")
                                 .arg(cabrilloContestName);
        // Added only when the operator's own file was not the one used and its path is known.
        if (used != own && !own.isEmpty())
            line += QStringLiteral(" The year's calls go in %1.").arg(QDir::toNativeSeparators(own));
        // The line names the contest, so each contest with an empty list gets its own message. The
        // own path stands in when there is no resource path.
        report(used.isEmpty() ? own : used, {line});
    }
    return calls;
}

void forgetReportedProblemsForTesting()
{
    QMutexLocker lock(&g_reportedMutex);
    g_reported.clear();
}

} // namespace QsoPartyBonusStations
