/*
 * Turns a log into ADIF text and stores it in a file the user picks. exportADIF settles the path
 * and hands over to writeADIF, which has adifContent build the whole text in memory before
 * anything is written. Values reach a record through appendField, which escapes first and counts
 * afterwards; only the date and time, whose lengths are fixed, are put in directly. Nothing is
 * kept here between calls: log, countries and user settings are read again for each export.
 */
#include "log/AdifExport.h"

#include <QFileInfo>

#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"

namespace AdifExport {

namespace {
// Pads to two digits: 5 gives "05", 14 stays "14". Callers leave out zone 0, which would come out
// as "00".
QString zoneText(quint64 zone)
{
    return zone < 10 ? QStringLiteral("0") + QString::number(zone) : QString::number(zone);
}
} // namespace

QString escaped(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() > 0x7F || c == u'\\') {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c.unicode() > 0x7F)
            out += QLatin1String("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

namespace {
// Appends "<NAME:length>value " to the text.
void appendField(QString& text, const char* name, const QString& value)
{
    const QString written = escaped(value);
    text += u'<';
    text += QLatin1String(name);
    text += u':';
    text += QString::number(written.size());
    text += u'>';
    text += written;
    text += u' ';
}
} // namespace

QString field(const char* name, const QString& value)
{
    QString text;
    appendField(text, name, value);
    return text;
}

QString frequencyText(quint64 hertz)
{
    // Integer arithmetic keeps each hertz exact, and the remainder needs its leading zeros:
    // 7005000 splits into 7 and 5000, giving "7.005000".
    const QString text =
        QStringLiteral("%1.%2").arg(hertz / 1000000ULL).arg(hertz % 1000000ULL, 6, 10, QLatin1Char('0'));
    // "7.005000" has 8 characters and gets two blanks in front; 1296000000 gives "1296.000000", 11
    // characters, and passes unpadded.
    return text.size() >= 10 ? text : QString(10 - text.size(), QLatin1Char(' ')) + text;
}

QString bandText(uint band)
{
    if (band == 222)
        return QStringLiteral("1.25M");
    return Bands::bandNameForBand(band).toUpper();
}

QString header(const QString& displayName)
{
    const QString version = escaped(AppInfo::versionString());
    // The lengths 5 and 13 are typed by hand for "2.2.3" and "QuorvelLogger" and must change with
    // those texts.
    return QStringLiteral(
               "Created by QuorvelLogger from %1.\n<ADIF_VER:5>2.2.3\n<PROGRAMID:13>QuorvelLogger\n"
               "<PROGRAMVERSION:%2>%3\n<EOH>\n")
        .arg(escaped(displayName))
        .arg(version.size())
        .arg(version);
}

QString adifContent(const Log& log, const Countries& countries)
{
    const QList<PersistentQso>& qsos = log.persistentQsos();
    QString text = header(LogExportFile::displayName(log));
    text.reserve(text.size() + qsos.size() * 400);

    // The rules may be null: the contest name is then empty and the grid comes from the setting.
    const ContestRulesBase* rules = log.contestRules();
    const QString contestName = rules ? rules->contestName() : QString();
    const bool sentHasGrid = rules && rules->activeSentExchangeFieldTags().contains(12);
    UserDefaults& defaults = UserDefaults::standard();
    const QString settingGrid = defaults.string(QStringLiteral("SentExchangeGrid"));
    const QString rig1 = defaults.string(QStringLiteral("Radio1TypeName"));
    const QString rig2 = defaults.string(QStringLiteral("Radio2TypeName"));
    const QString owner = log.category().hostCall;
    // Holding the shared pointer keeps the tables alive for the whole loop.
    const std::shared_ptr<const CountryTables> tables = countries.tables();

    // Records follow the order of the log's list; nothing is sorted here.
    for (const PersistentQso& q : qsos) {
        const Exchange& sent = q.sentExchange;
        const Exchange& received = q.receivedExchange;
        const Exchange sentModel = sent;
        const Exchange receivedModel = received;
        // Null when no country is found: DXCC and both zones are then left out, while COUNTRY is
        // written empty.
        const MultiplierInfoPtr country = countries.infoForCall(received.call(), kDxccList);

        // The fixed lengths 8 and 6 rely on a valid time stamp with a four-digit year.
        text +=
            QLatin1String("<QSO_DATE:8>") + q.timeStamp.toUTC().toString(QStringLiteral("yyyyMMdd")) + u' ';
        text += QLatin1String("<TIME_ON:6>") + q.timeStamp.toUTC().toString(QStringLiteral("HHmmss")) + u' ';
        appendField(text, "BAND", bandText(q.band()));
        appendField(text, "FREQ", frequencyText(q.transmitFrequency()));
        appendField(text, "FREQ_RX", frequencyText(q.mainReceiveFrequency));
        appendField(text, "MODE", q.mode());
        appendField(text, "CALL", received.call());
        appendField(text, "RST_SENT", sent.report());
        appendField(text, "STX", sent.serial());
        appendField(text, "STX_STRING", sentModel.adifString());
        appendField(text, "RST_RCVD", received.report());
        appendField(text, "SRX", received.serial());
        appendField(text, "SRX_STRING", receivedModel.adifString());
        if (country && tables && tables->adifCountryCodes.contains(country->code))
            appendField(text, "DXCC", QString::number(tables->adifCountryCodes.value(country->code)));
        QString countryName = country ? country->name : QString();
        const qsizetype colon = countryName.indexOf(u':');
        // Cuts a copy, so the shared country entry keeps its full name: "Name:detail" is written
        // as "Name".
        if (colon >= 0)
            countryName.truncate(colon);
        appendField(text, "COUNTRY", countryName);
        // A zone of 0 is no zone.
        if (country && country->ituZone > 0)
            appendField(text, "ITUZ", zoneText(country->ituZone));
        if (country && country->cqZone > 0)
            appendField(text, "CQZ", zoneText(country->cqZone));
        appendField(text, "GRIDSQUARE", received.grid());
        if (rules && rules->infoKind(q) == QLatin1String("InfoKindState"))
            appendField(text, "STATE", received.info());
        appendField(text, "CONTEST_ID", contestName);
        appendField(text, "MY_GRIDSQUARE", sentHasGrid ? sent.grid() : settingGrid);
        appendField(text, "MY_RIG", q.isRadio2Qso() ? rig2 : rig1);
        appendField(text, "STATION_CALLSIGN", sent.call());
        appendField(text, "OPERATOR", q.operatorCall);
        appendField(text, "OWNER_CALLSIGN", owner);
        if (!q.notes.isEmpty())
            appendField(text, "COMMENT", q.notes);
        text += QLatin1String("<EOR>\n");
    }
    return text;
}

bool writeADIF(const Log& log, const QString& path, const Countries& countries)
{
    // The conversion to Latin-1 loses nothing because the text is already ASCII; one byte per
    // character also keeps the field lengths true in the file.
    return LogExportFile::writeAtomically(path, adifContent(log, countries).toLatin1(),
                                          QStringLiteral("ADIF"));
}

bool exportADIF(const Log& log)
{
    QString path = LogExportFile::chooseSaveFile(log, QStringLiteral("Export ADIF"), QStringLiteral("adi"));
    if (path.isEmpty())
        return false;
    // Any suffix the user typed stays: "log" becomes "log.adi", but "log.txt" is left alone.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".adi");
    return writeADIF(log, path, Countries::sharedCountries());
}

} // namespace AdifExport
