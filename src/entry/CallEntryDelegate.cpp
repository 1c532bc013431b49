#include "entry/CallEntryDelegate.h"

#include "entry/QsoEntryController.h"

#include <QStringList>

namespace {
const QStringList& bandNames()
{
    static const QStringList n = {QStringLiteral("160m"), QStringLiteral("80m"),  QStringLiteral("60m"),
                                  QStringLiteral("40m"),  QStringLiteral("30m"),  QStringLiteral("20m"),
                                  QStringLiteral("17m"),  QStringLiteral("15m"),  QStringLiteral("12m"),
                                  QStringLiteral("10m"),  QStringLiteral("6m"),   QStringLiteral("4m"),
                                  QStringLiteral("2m"),   QStringLiteral("125cm"), QStringLiteral("70cm"),
                                  QStringLiteral("33cm"), QStringLiteral("23cm"), QStringLiteral("13cm"),
                                  QStringLiteral("9cm"),  QStringLiteral("6cm")};
    return n;
}

bool digitsAndPeriods(QStringView s)
{
    for (QChar c : s)
        if (!(c == u'.' || (c.unicode() >= '0' && c.unicode() <= '9')))
            return false;
    return true;
}
} // namespace

bool CallEntryDelegate::isBearing(const QString& call) { return call.endsWith(u'°'); }

bool CallEntryDelegate::isBandName(const QString& call) { return bandNames().contains(call.toLower()); }

bool CallEntryDelegate::isModeString(const QString& call)
{
    static const QStringList modes = {QStringLiteral("CW"),  QStringLiteral("SSB"),  QStringLiteral("FSK"),
                                      QStringLiteral("PSK"), QStringLiteral("Data"), QStringLiteral("FM")};
    for (const QString& m : modes)
        if (call.compare(m, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool CallEntryDelegate::isBearing() const { return isBearing(m_line->hisCall()); }
bool CallEntryDelegate::isBandName() const { return isBandName(m_line->hisCall()); }
bool CallEntryDelegate::isModeString() const { return isModeString(m_line->hisCall()); }

bool CallEntryDelegate::isFrequency()
{
    if (isBearing() || isBandName())
        return false;
    m_frequencyStringKHz.clear();
    m_isTransceiveFrequency = m_isTransmitFrequency = m_isSubreceiverFrequency = false;
    QString text = m_line->hisCall();
    if (text.isEmpty())
        return false;
    text.replace(u'?', u'.');
    for (QChar marker : {QChar(u'&'), QChar(u'*')}) {
        const qsizetype at = text.indexOf(marker);
        if (at < 0)
            continue;
        if (at == text.size() - 1)
            return true;  // still being typed
        const QString rest = text.mid(at + 1);
        if (!digitsAndPeriods(rest))
            return false;
        m_frequencyStringKHz = rest;
        (marker == u'&' ? m_isSubreceiverFrequency : m_isTransmitFrequency) = true;
        return true;
    }
    if (!digitsAndPeriods(text))
        return false;
    m_frequencyStringKHz = text;
    m_isTransceiveFrequency = true;
    return true;
}

bool CallEntryDelegate::isTextCommand()
{
    return isBearing() || isBandName() || isModeString() || isFrequency();
}

QString CallEntryDelegate::nextStackedCall() const
{
    const QString text = m_line->callFieldContent();
    const qsizetype at = text.indexOf(u',');
    if (at < 0)
        return {};
    return text.mid(at + 1).section(u',', 0, 0);
}

void CallEntryDelegate::wipeActiveCall()
{
    const QString text = m_line->callFieldContent();
    const qsizetype at = text.indexOf(u',');
    if (at >= 0) {
        const QString rest = text.mid(at + 1);
        m_line->changeCallFieldContent(rest);
    } else {
        m_line->changeCallFieldContent(QString());
    }
}

void CallEntryDelegate::controlTextDidChange(const QString& fieldText)
{
    m_line->callFieldTextDidChange(fieldText);
}
