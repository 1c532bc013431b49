/*
 * Connects a log to the rules object of its contest and converts between the rules' data and the
 * log's own records. A log gets its rules from the catalogue by name, and a null answer there
 * leaves the choice of general logging to the caller. The other functions only read the rules or
 * the category handed to them and keep no state. An event without a length is treated as
 * open-ended, both when it is made and when a QSO is checked against it.
 */
#include "log/LogContestRules.h"

#include "contest/CabrilloCategoryLines.h"
#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/GeneralLogging.h"
#include "model/TransientQso.h"
#include "platform/Error.h"

namespace LogContestRules {

std::shared_ptr<ContestRulesBase> fromCatalogue(RulesLogContext* log, const QString& contestName)
{
    const RulesRegistry::RulesClassPtr cls = ContestInformation::rulesClassForContestName(contestName);
    // A catalogue entry may exist without a create function; both cases give null.
    if (!cls || !cls->create)
        return nullptr;
    return cls->create(log, contestName);
}

std::shared_ptr<ContestRulesBase> generalLogging(RulesLogContext* log)
{
    return GeneralLogging::create(log, QStringLiteral("General Logging"));
}

ContestEvent contestEventFor(const ContestRulesBase& rules, const QDateTime& now)
{
    ContestEvent e;
    // This default start, midnight UTC of the current day, stands unless the template supplies a
    // valid date.
    e.startDate = QDateTime(now.toUTC().date(), QTime(0, 0), Qt::UTC);
    e.duration = 0;
    const ContestEventTemplatePtr t = rules.contestEventTemplate();
    if (!t)
        return e;
    // The factory fills its own value record, which is copied field by field, so a new field in it
    // must be copied here too.
    ContestEventValues v;
    ContestEventFactory::fillEvent(v, *t);
    if (v.startDate.isValid())
        e.startDate = v.startDate;
    e.duration = v.duration;
    e.minimumOffTime = v.minimumOffTime;
    e.maximumOnTime = v.maximumOnTime;
    e.categoryBand = v.categoryBand;
    e.categoryMode = v.categoryMode;
    return e;
}

bool isOutsideContestEvent(const ContestRulesBase& rules, const TransientQso& q, const ContestEvent& event,
                           QLError* error)
{
    // A missing start or length would give a period that holds nothing, so the rules are not asked
    // and error stays untouched.
    if (!event.startDate.isValid() || event.duration <= 0)
        return false;
    return rules.isOutsideContestPeriod(q.timeStamp, ContestPeriod{event.startDate, event.endDate()}, error);
}

CabrilloCategory cabrilloCategoryOf(const ContestCategory& category)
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

QString cabrilloCategoryLines(const ContestCategory& category)
{
    QString text;
    CabrilloCategoryLines::append(text, cabrilloCategoryOf(category));
    return text;
}

} // namespace LogContestRules

QList<uint> LogContestRules::bands(const ContestRulesBase& rules)
{
    QList<uint> out;
    // The rules' order is kept, since the band reconciliation falls back to the first entry.
    const QList<quint64> all = rules.contestBands();
    out.reserve(all.size());
    for (quint64 b : all)
        out.append(uint(b));
    return out;
}
