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
QSet<QString> g_reported; // "path\nproblem"

void report(const QString& path, const QStringList& problems)
{
    for (const QString& problem : problems) {
        {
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
        result = parse(file.read(kMaximumFileSize + 1), shown);
    }
    report(path, result.problems);
    return result;
}

QString quoted(const QString& text)
{
    // Shown whole but on one line.
    QString out = text;
    out.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QString fileName()
{
    return QStringLiteral("qso-party-bonus-stations.json");
}

const QHash<QString, int>& slotCounts()
{
    static const QHash<QString, int> counts{
        {QStringLiteral("AR-QSO-PARTY"), 1},  {QStringLiteral("BC-QSO-PARTY"), 1},
        {QStringLiteral("COQP"), 2},          {QStringLiteral("KYQP"), 1},
        {QStringLiteral("LA-QSO-PARTY"), 1},  {QStringLiteral("MDC-QSO-PARTY"), 1},
        {QStringLiteral("MO-QSO-PARTY"), 2},  {QStringLiteral("NC-QSO-PARTY"), 6},
        {QStringLiteral("NE-QSO-PARTY"), 7},  {QStringLiteral("ON-QSO-PARTY"), 5},
        {QStringLiteral("PA-QSO-PARTY"), 2},  {QStringLiteral("QC-QSO-PARTY"), 1},
        {QStringLiteral("SC-QSO-PARTY"), 2},  {QStringLiteral("SDQSOP"), 1},
        {QStringLiteral("TN-QSO-PARTY"), 1},  {QStringLiteral("WA-SALMON-RUN"), 1},
        {QStringLiteral("WVQP"), 1},
    };
    return counts;
}

int slotCount(const QString& cabrilloContestName)
{
    return slotCounts().value(cabrilloContestName, 0);
}

ParsedFile parse(const QByteArray& bytes, const QString& fileName)
{
    ParsedFile result;
    auto refuse = [&](const QString& why) {
        result.accepted = false;
        result.calls.clear();
        result.problems << QStringLiteral("Bonus stations file %1 was not used: %2").arg(fileName, why);
        return result;
    };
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
    if (!format.isDouble() || format.toDouble() != 1.0)
        return refuse(QStringLiteral("\"format\" is not 1."));
    const QJsonValue parties = root.value(QLatin1String("parties"));
    if (!parties.isObject())
        return refuse(QStringLiteral("\"parties\" is not an object."));
    result.accepted = true;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (it.key() != QLatin1String("format") && it.key() != QLatin1String("parties"))
            result.problems << QStringLiteral("Bonus stations file %1: unknown key %2 ignored.").arg(fileName, quoted(it.key()));
    }
    const QJsonObject partyObject = parties.toObject();
    for (auto it = partyObject.constBegin(); it != partyObject.constEnd(); ++it) {
        const QString party = it.key();
        const int partySlots = slotCount(party);
        if (partySlots == 0) {
            result.problems << QStringLiteral("Bonus stations file %1: unknown party %2 ignored.").arg(fileName, quoted(party));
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
            const QString where = QStringLiteral("%1 entry %2").arg(party, QString::number(i + 1));
            if (!entry.isString()) {
                result.problems << QStringLiteral("Bonus stations file %1: %2 is not a call and was ignored.").arg(fileName, where);
                continue;
            }
            const QString call = entry.toString().trimmed().toUpper();
            if (call.isEmpty() || !CallCheck::isValidCall(call)) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, is not a call and was ignored.")
                                       .arg(fileName, where, quoted(entry.toString()));
                continue;
            }
            if (calls.contains(call)) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, repeats a call and was ignored.")
                                       .arg(fileName, where, call);
                continue;
            }
            if (calls.size() >= partySlots) {
                result.problems << QStringLiteral("Bonus stations file %1: %2, %3, is more than the party's %4 and was ignored.")
                                       .arg(fileName, where, call,
                                            partySlots == 1 ? QStringLiteral("one station")
                                                       : QStringLiteral("%1 stations").arg(partySlots));
                continue;
            }
            calls << call;
        }
        result.calls.insert(party, calls);
    }
    return result;
}

std::shared_ptr<const QStringList> callsFor(const QString& cabrilloContestName)
{
    const QString support = AppFolders::applicationSupportFolder();
    if (!support.isEmpty()) {
        const ParsedFile own = readFile(QDir(support).filePath(fileName()));
        if (own.accepted)
            return std::make_shared<const QStringList>(own.calls.value(cabrilloContestName));
    }
    const ParsedFile shipped = readFile(AppFolders::resourcePath(fileName()));
    return std::make_shared<const QStringList>(shipped.calls.value(cabrilloContestName));
}

void forgetReportedProblemsForTesting()
{
    QMutexLocker lock(&g_reportedMutex);
    g_reported.clear();
}

} // namespace QsoPartyBonusStations
