/*
 * Configures an RTTY contest with serial numbers, one point per viable QSO, and two kinds of
 * multipliers counted once for the whole event: countries and call areas. The call-area table
 * starts empty, is fed QSO by QSO through CallAreaMultipliers, and is emptied again before a
 * replay. Once the counts exist, adjustScoreMultipliers scales the multiplier total by the
 * continents worked.
 */
#include "contest/definitions/BARTGSprintContest.h"

#include <QSet>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/MakrothenJARTS.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(BARTGSprintContest);

using namespace DefinitionSupport;

void BARTGSprintContest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Serial"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Serial});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Serial});
    setHasSentSerial(true);
    setContestQsoModeNames({QStringLiteral("FSK")});
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(0));
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

void BARTGSprintContest::adjustScoreMultipliers(ScoreCounts& counts) const
{
    // A call without a country record adds no continent.
    QSet<QString> continents;
    // Each continent enters the set once however many QSOs it has, so only the number of different
    // continents matters.
    counts.forEachCounted([&](const TransientQso& qso) {
        if (const MultiplierInfoPtr info = infoForCall(qso.receivedExchange.call()))
            if (!info->continent.isEmpty())
                continents.insert(info->continent);
    });
    const QString all = QStringLiteral("ALL");
    // The total is changed in place, so this may run only once on a given set of counts. With 30
    // multipliers and 4 continents it becomes 120; with no continent found it becomes 0.
    counts.mults[all][QStringLiteral("FSK")][all] *= continents.size();
}

bool BARTGSprintContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // Both conditions are needed: the base class must allow the multiplier, and the station must
    // be in a country that is counted by call area.
    return ContestRulesBase::couldBeOtherMultiplier(qso) && CallAreaMultipliers::isCallAreaCountry(*this, qso);
}

QString BARTGSprintContest::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return CallAreaMultipliers::code(*this, qso, error);
}

void BARTGSprintContest::updateOtherMultipliers(const TransientQso& qso)
{
    CallAreaMultipliers::update(*this, qso);
}

// Emptied before the log replays its QSOs, so a deleted QSO's call area leaves the sheets.
void BARTGSprintContest::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

qint64 BARTGSprintContest::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 1 : -1;
}

void BARTGSprintContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
