#pragma once
// How a log finds and uses its contest's rules object: the factory by contest name, the
// general-logging fallback, and the log's own records made from the rules (a new log's
// contest period, the period check against it, the Cabrillo category lines).
#include <functional>
#include <memory>
#include <QDateTime>
#include <QString>

#include "contest/ContestRulesBase.h"
#include "log/LogRecords.h"

struct CabrilloCategory;
struct QLError;
class TransientQso;
class RulesLogContext;

// Makes rules by contest name for a log; null for a name it does not know.
using LogRulesFactory =
    std::function<std::shared_ptr<ContestRulesBase>(RulesLogContext* log, const QString& contestName)>;

namespace LogContestRules {

// The catalogue's rules class for the name, made for the log; null when it has none.
std::shared_ptr<ContestRulesBase> fromCatalogue(RulesLogContext* log, const QString& contestName);
// Plain general logging: what a log whose contest is unknown falls back to.
std::shared_ptr<ContestRulesBase> generalLogging(RulesLogContext* log);

// The contest period of a new log from the rules' template; without one (or without a start
// date) the period starts today (UTC), and without a template it has no end (duration 0).
ContestEvent contestEventFor(const ContestRulesBase& rules, const QDateTime& now);
// Whether the QSO's time lies outside the event; an event without start or length holds all.
bool isOutsideContestEvent(const ContestRulesBase& rules, const TransientQso& q, const ContestEvent& event,
                           QLError* error);

// The category record as the Cabrillo CALLSIGN and CATEGORY lines take it, and those lines.
CabrilloCategory cabrilloCategoryOf(const ContestCategory& category);
QString cabrilloCategoryLines(const ContestCategory& category);

} // namespace LogContestRules

namespace LogContestRules {
// The contest's bands in metres, as the log's tables number them.
QList<uint> bands(const ContestRulesBase& rules);
} // namespace LogContestRules
