#pragma once
// Shared set-up of the log benchmarks: a contest named "Bench Contest" with country and zone
// multipliers per band, and a log environment whose rules factory knows it.
#include <memory>
#include <QFile>
#include <QString>
#include <QStringList>

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/Error.h"

namespace LogBench {

// Calls from the partial-call file when it is there, made up otherwise.
inline QStringList scpCalls(int n)
{
    QStringList out;
    QFile scp(QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP"));
    if (scp.open(QIODevice::ReadOnly)) {
        while (out.size() < n && !scp.atEnd()) {
            const QString line = QString::fromLatin1(scp.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                out << line;
        }
    }
    for (int i = out.size(); i < n; ++i)
        out << QStringLiteral("K%1A%2").arg(i % 10).arg(i);
    return out;
}

// Plain logging rules for a benchmark: one point a QSO, dupes per band and mode, every exchange
// complete and no multipliers; subclasses shape the rest in initialize(). The keys are made as
// the catalogue's rules make them.
class PlainRules : public ContestRulesBase {
    QL_RULES_CLASS(PlainRules)
public:
    bool maybeViable(const TransientQso& q, QLError* error) const override
    {
        if (q.receivedExchange.call().isEmpty())
            return populateError(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Empty value"));
        return true;
    }
    bool isExchangeComplete(const TransientQso&, QLError*) const override { return true; }
    bool validateMultipliers(const TransientQso&) const override { return true; }
    bool loggedZoneMatchesZoneForCall(const TransientQso&) const override { return true; }
    qint64 qsoPoints(const TransientQso&) const override { return 1; }
    // The dupe key the catalogue's rules make (call, band and mode), none without a call.
    QString qsoHash(const TransientQso& q, quint64 band, const QString& mode) const override
    {
        if (q.receivedExchange.call().isEmpty())
            return {};
        return ContestRulesBase::qsoHash(q, band, mode);
    }

protected:
    using ContestRulesBase::ContestRulesBase;
    void initialize() override
    {
        ContestRulesBase::initialize();
        setActiveQsoEntryFieldTags({0});
        setActiveSentExchangeFieldTags({});
        setQsosArePerBand(true);
        setQsosArePerMode(true);
    }
};

// Country multipliers (the first two letters of the call) and, unless withZones() says no, zone
// multipliers, each counted per band (the keys made as the catalogue's rules make them).
class CountryZoneRules : public PlainRules {
    QL_RULES_CLASS(CountryZoneRules)
public:
    bool couldBeCountryMultiplier(const TransientQso&) const override { return true; }
    bool couldBeZoneMultiplier(const TransientQso&) const override { return withZones(); }
    QString countryMultiplierCode(const TransientQso& q, QLError*) const override
    {
        return q.receivedExchange.call().left(2);
    }
    QString zoneMultiplierCode(const TransientQso& q, QLError*) const override
    {
        return withZones() ? q.receivedExchange.zone() : QString();
    }

protected:
    using PlainRules::PlainRules;
    virtual bool withZones() const { return true; }
    void initialize() override
    {
        PlainRules::initialize();
        setCountryMultipliers(std::make_shared<const CountryTable>());
        setHasZoneMultipliers(withZones());
        setMultipliersArePerBand(true);
    }
};

// A log environment that judges "Bench Contest" with Rules, at station "Bench".
template <typename Rules>
LogEnvironment environment()
{
    LogEnvironment env;
    env.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        if (name == u"Bench Contest")
            return ContestRulesBase::create<Rules>(log, name);
        return nullptr;
    };
    env.stationName = [] { return QStringLiteral("Bench"); };
    return env;
}

} // namespace LogBench
