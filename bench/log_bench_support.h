#pragma once
// Shared set-up of the log benchmarks: a contest named "Bench Contest" with country and zone
// multipliers per band, and a log environment whose rules factory knows it.
#include <memory>
#include <QString>
#include <QStringList>

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Error.h"

namespace LogBench {

// Every log a benchmark makes has its entry lines, as in the program.
inline const bool kOperatingPositionInstalled = (OperatingPosition::installAsDefault(), true);

// Country multipliers (the first two letters of the call) and, unless zones is false, zone
// multipliers, each counted per band.
class CountryZoneRules : public LogRules {
public:
    explicit CountryZoneRules(bool zones = true) : m_zones(zones) {}
    QString contestName() const override { return QStringLiteral("Bench Contest"); }
    QStringList contestMultTypeNames() const override
    {
        return m_zones ? QStringList{QStringLiteral("Country"), QStringLiteral("Zone")}
                       : QStringList{QStringLiteral("Country")};
    }
    bool couldBeMultiplier(int kind, const TransientQso&) const override { return kind == 0 || (m_zones && kind == 5); }
    QString multiplierCode(int kind, const TransientQso& q, QLError*) const override
    {
        if (kind == 0)
            return q.receivedExchange.call().left(2);
        return m_zones ? q.receivedExchange.zone() : QString();
    }
    QString multiplierHash(int kind, const TransientQso& q) const override
    {
        return multiplierCode(kind, q, nullptr) + u'#' + QString::number(q.band());
    }

private:
    bool m_zones;
};

// A log environment that judges "Bench Contest" with Rules, at station "Bench".
template <typename Rules>
LogEnvironment environment()
{
    LogEnvironment env;
    env.rulesFactory = [](RulesLogContext*, const QString& name) -> std::unique_ptr<LogRules> {
        if (name == u"Bench Contest")
            return std::make_unique<Rules>();
        return nullptr;
    };
    env.stationName = [] { return QStringLiteral("Bench"); };
    return env;
}

} // namespace LogBench
