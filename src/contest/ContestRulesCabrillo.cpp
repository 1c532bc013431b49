/*
 * Turns one QSO into the text of a Cabrillo log line, appended to a string the caller owns. A full
 * line is built in two steps: the preamble writes the tag, frequency, mode, time and sent call and
 * leaves the line open, then an exchange writer adds its columns and ends it. The general writer
 * picks its columns from the contest's active field tags, while the others have fixed layouts. The
 * serial and zone writers do not write the preamble themselves, so it must already be in the text
 * when they run.
 */
#include <QtDebug>

#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesText.h"
#include "model/CabrilloFields.h"
#include "model/QLConstants.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

namespace {

using CabrilloFields::padded;

// The exchange text's number for a Cabrillo column. A negative number (a typed "-5") has no
// place in an unsigned column and is written as 0.
quint64 unsignedValue(const QString& text)
{
    const qint64 v = RulesText::intValue(text);
    // The sign is tested before the cast, as a direct cast would wrap -5 to 18446744073709551611.
    return v < 0 ? 0 : quint64(v);
}

// The info up to its first "-" ("MA-1" gives "MA"); an info that starts with "-" is written whole.
QStringView infoBeforeDash(const QString& info)
{
    // Without this test the dash would be found at index 0 and the column would come out empty.
    if (info.startsWith(QLatin1Char('-')))
        return info;
    // The view returned points into info, so it may be used just as long as that string lives.
    const qsizetype dash = info.indexOf(QLatin1Char('-'));
    return dash < 0 ? QStringView(info) : QStringView(info).left(dash);
}

// Lists field tags for the warnings below: 3 and 7 give "(3, 7)", an empty list gives "()".
QString logList(const QList<int>& tags)
{
    QStringList parts;
    for (int t : tags)
        parts << QString::number(t);
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace

// Three characters is also the report width used by the line writers here.
QString ContestRulesBase::paddedReport(const QString& report)
{
    return padded(report, 3);
}

// Ends with a blank and no end(), so that the next writer goes on in the same line. The width is a
// parameter because the layout with names has a call column of 10, the others here 13.
void ContestRulesBase::appendCabrilloQsoPreamble(QString& text, const TransientQso& qso,
                                                 int callFieldWidth) const
{
    // The setting is read only for a suspect QSO: a lookup per line is most of a line's cost.
    const bool markSuspect = qso.testFlag(QsoFlag::Suspect) &&
                             UserDefaults::standard().boolean(QStringLiteral("MarkSQAsXQso"));
    CabrilloFields::Line(text)
        .text(markSuspect ? QLatin1String("X-QSO: ") : QLatin1String("QSO: "))
        .frequency(qso.transmitFrequency())
        .blank()
        .text(QLConstants::cabrilloModeTextFromQsoModeName(qso.mode()))
        .blank()
        .dateTime(qso.timeStamp)
        .blank()
        .upperPadded(qso.sentExchange.call(), callFieldWidth)
        .blank();
}

void ContestRulesBase::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& sent = qso.sentExchange;
    const Exchange& received = qso.receivedExchange;
    // Every exchange column below is at least six characters wide, so each fills its
    // right-aligned six-character column by itself.
    CabrilloFields::Line line(text);
    line.padded(sent.report(), 3).blank();
    // The fields each side carries, read under one lock for the line.
    bool sentInfo, sentZone, sentGrid, entryInfo, entrySerial, entryZone, entryGrid;
    {
        // The lock covers just the reading of the two tag lists; the formatting below works on the
        // copied flags.
        QMutexLocker lock(&m_mutex);
        const QList<int>& sentTags = m_activeSentExchangeFieldTags;
        const QList<int>& entryTags = m_activeQsoEntryFieldTags;
        sentInfo = sentTags.contains(EntryField::Info);
        sentZone = sentTags.contains(EntryField::Zone);
        sentGrid = sentTags.contains(EntryField::Grid);
        entryInfo = entryTags.contains(EntryField::Info);
        entrySerial = entryTags.contains(EntryField::Serial);
        entryZone = entryTags.contains(EntryField::Zone);
        entryGrid = entryTags.contains(EntryField::Grid);
    }
    // The order of the tests decides when several fields are active: info comes before serial,
    // zone and grid. Info together with a serial is the one pair that gives two columns, the
    // serial first.
    if (sentInfo && m_hasSentSerial)
        line.number(unsignedValue(sent.serial()), 6, 3, false).blank().padded(sent.info(), 6);
    else if (sentInfo)
        line.padded(sent.info(), 6);
    else if (m_hasSentSerial)
        line.number(unsignedValue(sent.serial()), 6, 3, false);
    else if (sentZone)
        line.number(unsignedValue(sent.zone()), 6, 2, true);
    else if (sentGrid)
        line.padded(sent.grid(), 6);
    else {
        qWarning().noquote()
            << QStringLiteral("%1 called with unsupport sent exchange type").arg(QLatin1String(Q_FUNC_INFO));
        qWarning().noquote()
            << QStringLiteral("activeSentExchangeFieldTags = %1").arg(logList(activeSentExchangeFieldTags()));
        line.blanks(6);
    }

    line.blank().padded(received.call(), 13).blank().padded(received.report(), 3).blank();
    // Same order of choice as on the sent side, but an info without a serial is cut at its dash
    // here, while the sent info is written whole.
    if (entryInfo && entrySerial)
        line.number(unsignedValue(received.serial()), 6, 3, false).blank().padded(received.info(), 6);
    else if (entryInfo)
        line.padded(infoBeforeDash(received.info()), 6);
    else if (entrySerial)
        line.number(unsignedValue(received.serial()), 6, 3, false);
    else if (entryZone)
        line.number(unsignedValue(received.zone()), 6, 2, true);
    else if (entryGrid)
        line.padded(received.grid(), 6);
    else {
        qWarning().noquote()
            << QStringLiteral("%1 called with unsupported entry field type").arg(QLatin1String(Q_FUNC_INFO));
        qWarning().noquote()
            << QStringLiteral("activeQsoEntryFieldTags = %1").arg(logList(activeQsoEntryFieldTags()));
        // Blanks take the place of the missing exchange, so the columns keep their positions.
        line.blanks(6);
    }

    const QStringList stations = m_log ? m_log->stationNames() : QStringList();
    // The station column appears just for a log with two or more stations. With the stations "A"
    // and "B", a QSO from "B" gets 1; a QSO with no station name, or with one that is not in the
    // list, gets 0.
    if (stations.size() >= 2) {
        const qsizetype index = qso.stationName.isEmpty() ? 0 : stations.indexOf(qso.stationName);
        line.blank().number(quint64(index < 0 ? 0 : index), 0, 0, false);
    }
    line.end();
}

// Starts at the sent report, after the preamble, and ends the line.
void ContestRulesBase::appendCabrilloQsoSerial(QString& text, const TransientQso& qso) const
{
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    CabrilloFields::Line(text)
        .padded(s.report(), 3)
        .blank()
        .number(unsignedValue(s.serial()), 6, 3, true)
        .blank()
        .padded(r.call(), 13)
        .blank()
        .padded(r.report(), 3)
        .blank()
        .number(unsignedValue(r.serial()), 6, 3, true)
        .end();
}

// Same layout as the serial writer, with zones in columns of 5 in place of the serials.
void ContestRulesBase::appendCabrilloQsoZone(QString& text, const TransientQso& qso) const
{
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    CabrilloFields::Line(text)
        .padded(s.report(), 3)
        .blank()
        .number(unsignedValue(s.zone()), 5, 2, true)
        .blank()
        .padded(r.call(), 13)
        .blank()
        .padded(r.report(), 3)
        .blank()
        .number(unsignedValue(r.zone()), 5, 2, true)
        .end();
}

// A complete line without reports: serial and info stand on both sides of the received call.
void ContestRulesBase::appendRecordWithSerialToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    CabrilloFields::Line(text)
        .number(unsignedValue(s.serial()), 4, 4, false)
        .blank()
        .padded(s.info(), 4)
        .blank()
        .padded(r.call(), 13)
        .blank()
        .number(unsignedValue(r.serial()), 4, 4, false)
        .blank()
        .padded(r.info(), 4)
        .end();
}

// Both calls take 10 characters here, so the preamble gets 10 as well.
void ContestRulesBase::appendRecordWithNameToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 10);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    CabrilloFields::Line(text)
        .padded(s.name(), 10)
        .blank()
        .padded(s.info(), 3)
        .blank()
        .padded(r.call(), 10)
        .blank()
        .padded(r.name(), 10)
        .blank()
        .padded(r.info(), 3)
        .end();
}

// The infos are written without a width, so what follows the sent info shifts with its length.
void ContestRulesBase::appendRecordToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    CabrilloFields::Line(text)
        .text(qso.sentExchange.info())
        .blank()
        .padded(qso.receivedExchange.call(), 13)
        .blank()
        .text(qso.receivedExchange.info())
        .end();
}

QString ContestRulesBase::cabrilloQsoLine(const TransientQso& qso) const
{
    QString text;
    appendCabrillo(text, qso);
    return text;
}
