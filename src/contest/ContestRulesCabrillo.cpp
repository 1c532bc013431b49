#include <QtDebug>

#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesText.h"
#include "model/CabrilloFields.h"
#include "model/QLConstants.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

namespace {

using CabrilloFields::number;
using CabrilloFields::padded;
using CabrilloFields::rightAligned;

// The exchange text's number for a Cabrillo column. A negative number (a typed "-5") has no
// place in an unsigned column and is written as 0.
quint64 unsignedValue(const QString& text)
{
    const qint64 v = RulesText::intValue(text);
    return v < 0 ? 0 : quint64(v);
}

// The info up to its first "-" ("MA-1" gives "MA"); an info that starts with "-" is written whole.
QString infoBeforeDash(const QString& info)
{
    return info.startsWith(QLatin1Char('-')) ? info : info.section(QLatin1Char('-'), 0, 0);
}

QString logList(const QList<int>& tags)
{
    QStringList parts;
    for (int t : tags)
        parts << QString::number(t);
    return QLatin1Char('(') + parts.join(QLatin1String(", ")) + QLatin1Char(')');
}

} // namespace

QString ContestRulesBase::paddedReport(const QString& report)
{
    return padded(report, 3);
}

void ContestRulesBase::appendCabrilloQsoPreamble(QString& text, const TransientQso& qso,
                                                 int callFieldWidth) const
{
    const bool markSuspect = UserDefaults::standard().boolean(QStringLiteral("MarkSQAsXQso"));
    text += markSuspect && qso.testFlag(QsoFlag::Suspect) ? QLatin1String("X-QSO: ") : QLatin1String("QSO: ");
    text += CabrilloFields::frequency(qso.transmitFrequency());
    text += QLatin1Char(' ');
    text += QLConstants::cabrilloModeFromQsoModeName(qso.mode());
    text += QLatin1Char(' ');
    text += CabrilloFields::dateTime(qso.timeStamp);
    text += QLatin1Char(' ');
    text += padded(qso.sentExchange.call(), callFieldWidth).toUpper();
    text += QLatin1Char(' ');
}

void ContestRulesBase::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& sent = qso.sentExchange;
    const Exchange& received = qso.receivedExchange;

    const QString sentReport = paddedReport(sent.report());
    const QList<int> sentTags = activeSentExchangeFieldTags();
    QString sentPart;
    if (sentTags.contains(EntryField::Info) && m_hasSentSerial)
        sentPart =
            number(unsignedValue(sent.serial()), 6, 3, false) + QLatin1Char(' ') + padded(sent.info(), 6);
    else if (sentTags.contains(EntryField::Info))
        sentPart = padded(sent.info(), 6);
    else if (m_hasSentSerial)
        sentPart = number(unsignedValue(sent.serial()), 6, 3, false);
    else if (sentTags.contains(EntryField::Zone))
        sentPart = number(unsignedValue(sent.zone()), 6, 2, true);
    else if (sentTags.contains(EntryField::Grid))
        sentPart = padded(sent.grid(), 6);
    else {
        qWarning().noquote()
            << QStringLiteral("%1 called with unsupport sent exchange type").arg(QLatin1String(Q_FUNC_INFO));
        qWarning().noquote() << QStringLiteral("activeSentExchangeFieldTags = %1").arg(logList(sentTags));
        sentPart = QString(6, QLatin1Char(' '));
    }

    const QString receivedCall = padded(received.call(), 13);
    const QString receivedReport = paddedReport(received.report());
    const QList<int> entryTags = activeQsoEntryFieldTags();
    QString receivedPart;
    if (entryTags.contains(EntryField::Info) && entryTags.contains(EntryField::Serial))
        receivedPart = number(unsignedValue(received.serial()), 6, 3, false) + QLatin1Char(' ') +
                       padded(received.info(), 6);
    else if (entryTags.contains(EntryField::Info))
        receivedPart = padded(infoBeforeDash(received.info()), 6);
    else if (entryTags.contains(EntryField::Serial))
        receivedPart = number(unsignedValue(received.serial()), 6, 3, false);
    else if (entryTags.contains(EntryField::Zone))
        receivedPart = number(unsignedValue(received.zone()), 6, 2, true);
    else if (entryTags.contains(EntryField::Grid))
        receivedPart = padded(received.grid(), 6);
    else {
        qWarning().noquote()
            << QStringLiteral("%1 called with unsupported entry field type").arg(QLatin1String(Q_FUNC_INFO));
        qWarning().noquote() << QStringLiteral("activeQsoEntryFieldTags = %1").arg(logList(entryTags));
        receivedPart = QString(6, QLatin1Char(' '));
    }

    text += sentReport + QLatin1Char(' ') + rightAligned(sentPart, 6) + QLatin1Char(' ') + receivedCall +
            QLatin1Char(' ') + receivedReport + QLatin1Char(' ') + rightAligned(receivedPart, 6);
    const QStringList stations = m_log ? m_log->stationNames() : QStringList();
    if (stations.size() >= 2) {
        const qsizetype index = qso.stationName.isEmpty() ? 0 : stations.indexOf(qso.stationName);
        text += QLatin1Char(' ') + QString::number(index < 0 ? 0 : index);
    }
    text += QLatin1Char('\n');
}

void ContestRulesBase::appendCabrilloQsoSerial(QString& text, const TransientQso& qso) const
{
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += paddedReport(s.report()) + QLatin1Char(' ') + number(unsignedValue(s.serial()), 6, 3, true) +
            QLatin1Char(' ') + padded(r.call(), 13) + QLatin1Char(' ') + paddedReport(r.report()) +
            QLatin1Char(' ') + number(unsignedValue(r.serial()), 6, 3, true) + QLatin1Char('\n');
}

void ContestRulesBase::appendCabrilloQsoZone(QString& text, const TransientQso& qso) const
{
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += paddedReport(s.report()) + QLatin1Char(' ') + number(unsignedValue(s.zone()), 5, 2, true) +
            QLatin1Char(' ') + padded(r.call(), 13) + QLatin1Char(' ') + paddedReport(r.report()) +
            QLatin1Char(' ') + number(unsignedValue(r.zone()), 5, 2, true) + QLatin1Char('\n');
}

void ContestRulesBase::appendRecordWithSerialToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += number(unsignedValue(s.serial()), 4, 4, false) + QLatin1Char(' ') + padded(s.info(), 4) +
            QLatin1Char(' ') + padded(r.call(), 13) + QLatin1Char(' ') +
            number(unsignedValue(r.serial()), 4, 4, false) + QLatin1Char(' ') + padded(r.info(), 4) +
            QLatin1Char('\n');
}

void ContestRulesBase::appendRecordWithNameToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 10);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += padded(s.name(), 10) + QLatin1Char(' ') + padded(s.info(), 3) + QLatin1Char(' ') +
            padded(r.call(), 10) + QLatin1Char(' ') + padded(r.name(), 10) + QLatin1Char(' ') +
            padded(r.info(), 3) + QLatin1Char('\n');
}

void ContestRulesBase::appendRecordToCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    text += qso.sentExchange.info() + QLatin1Char(' ') + padded(qso.receivedExchange.call(), 13) +
            QLatin1Char(' ') + qso.receivedExchange.info() + QLatin1Char('\n');
}

QString ContestRulesBase::cabrilloQsoLine(const TransientQso& qso) const
{
    QString text;
    appendCabrillo(text, qso);
    return text;
}
