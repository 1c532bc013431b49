/*
 * Default answers for a contest's rules, which a contest overrides where it differs, and the
 * conversion of a category record to Cabrillo lines. Validation and the dupe key hang together: a
 * QSO without a received call is refused by maybeViable and gets no key from qsoHash. The category
 * lines are made in two steps, first copied into a CabrilloCategory and then appended as text.
 */
#include "log/LogRules.h"

#include "contest/CabrilloCategoryLines.h"
#include "log/LogRecords.h"
#include "model/Bands.h"
#include "platform/Error.h"
#include <QTimeZone>

QList<uint> LogRules::contestBands() const
{
    return QList<uint>(Bands::hfContestBands().cbegin(), Bands::hfContestBands().cend());
}

QStringList LogRules::contestQsoModeNames() const
{
    return {QStringLiteral("CW"), QStringLiteral("SSB")};
}

bool LogRules::maybeViable(const TransientQso& q, QLError* error) const
{
    if (q.receivedExchange.call().isEmpty())
        return failWith(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Empty value"));
    return true;
}

bool LogRules::isOutsideContestPeriod(const TransientQso& q, const ContestEvent& event, QLError* error) const
{
    return false;
}

QString LogRules::qsoHash(const TransientQso& q) const
{
    // The same call on another band or mode gets a different key: K1ABC on 20 in CW gives
    // K1ABC#20#CW, in SSB K1ABC#20#SSB.
    if (q.receivedExchange.call().isEmpty())
        return {};
    return q.receivedExchange.call() + u'#' + QString::number(q.band()) + u'#' + q.mode();
}

const QStringList& LogRules::multiplierKindNames()
{
    static const QStringList names = {QStringLiteral("Country"), QStringLiteral("Grid"),
                                      QStringLiteral("Other"),   QStringLiteral("Prefix"),
                                      QStringLiteral("Region"),  QStringLiteral("Zone")};
    return names;
}

ContestEvent LogRules::contestEventTemplate(const QDateTime& now) const
{
    ContestEvent e;
    // The date is taken after the conversion to UTC: 20:00 at UTC-5 is already 01:00 the next day,
    // so the period starts at that next day's midnight.
    e.startDate = QDateTime(now.toUTC().date(), QTime(0, 0), Qt::UTC);
    e.duration = 0;
    return e;
}

QString LogRules::cabrilloQsoLine(const TransientQso& q) const
{
    (void)q;
    return {};
}

CabrilloCategory LogRules::cabrilloCategoryOf(const ContestCategory& category)
{
    CabrilloCategory c;
    c.call = category.sentExchange.call();
    c.assisted = category.assisted;
    c.band = category.band;
    c.mode = category.mode;
    c.operatorType = category.operatorType;
    c.power = category.power;
    c.station = category.station;
    c.time = category.time;
    c.transmitter = category.transmitter;
    c.overlay = category.overlay;
    return c;
}

QString LogRules::cabrilloCategoryLines(const ContestCategory& category) const
{
    QString text;
    CabrilloCategoryLines::append(text, cabrilloCategoryOf(category));
    return text;
}
