#include "contest/definitions/StewPerry.h"

#include <cmath>

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(StewPerry);

using namespace DefinitionSupport;

void StewPerry::initialize()
{
    ContestRulesBase::initialize();
    configureEventTemplates();
    setSentExchangeDescription(QStringLiteral("Call   Grid"));
    setGridLocatorType(0);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    setContestBands({160});
    setPowerMultipliers({{QStringLiteral("High"), 1.0}, {QStringLiteral("Low"), 2.0}, {QStringLiteral("QRP"), 4.0}});
}

void StewPerry::configureEventTemplates()
{
    setEventLimits(*this, 50400, 1800);
    setContestQsoModeNames({QStringLiteral("CW")});
}

qint64 StewPerry::pointsForDistance(double metres)
{
    return 1 + qint64(std::trunc((metres - 1000.0) / 500000.0));
}

// Measured between this QSO's grids where they are locators: a rescore after the station or
// the other one has moved leaves the QSO's points as they were.
qint64 StewPerry::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const double metres = scoringDistance(qso);
    if (metres < 0)
        return -1;
    return pointsForDistance(metres);
}

void StewPerry::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// The log holds its power category as typed or imported ("LOW", "Low"); an unknown one
// weighs 1.
double StewPerry::pointsFactorWithoutMultipliers() const
{
    const QString power = log() ? log()->categoryPower() : QString();
    const PowerMultiplierTable factors = powerMultipliers();
    for (auto it = factors.cbegin(); it != factors.cend(); ++it) {
        if (it.key().compare(power, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return 1.0;
}
