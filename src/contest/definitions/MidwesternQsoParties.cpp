/*
 * Defines the rules of the Illinois, Indiana, Iowa and Kansas QSO parties, with one class for
 * entrants inside the state and one for those outside. Both classes of a state share the same
 * bands and the same points helper, so they differ mainly in multipliers: outside entrants count
 * only the state's counties as regions, while inside entrants count states and Canadian provinces
 * as well. In each initialize the base class runs first, then setArea supplies the county table,
 * and the multipliers follow.
 */
#include "contest/definitions/MidwesternQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(IllinoisQsoPartyInIllinois);
QL_REGISTER_CONTEST_RULES(IllinoisQsoPartyOutsideIllinois);
QL_REGISTER_CONTEST_RULES(IndianaQsoPartyInIndiana);
QL_REGISTER_CONTEST_RULES(IndianaQsoPartyOutsideIndiana);
QL_REGISTER_CONTEST_RULES(IowaQsoPartyInIowa);
QL_REGISTER_CONTEST_RULES(IowaQsoPartyOutsideIowa);
QL_REGISTER_CONTEST_RULES(KansasQsoPartyInKansas);
QL_REGISTER_CONTEST_RULES(KansasQsoPartyOutsideKansas);

using namespace QsoPartyTables;
using C = UnitedStatesCounties;

namespace {

// One list serves both the inside and the outside class of a state, so a change here reaches both
// sides. Indiana has no list of its own and takes Bands::hfContestBands().
const QList<quint64> kIllinoisBands{160, 80, 40, 20, 15, 10, 6, 2};
const QList<quint64> kIowaBands{160, 80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200};
const QList<quint64> kKansasBands{80, 40, 20, 15, 10, 6};

// Only SSB is in the table and gives 1; every other mode name takes the fallback of 2, so CW and a
// digital mode score alike. Illinois and Iowa both score through this.
qint64 phoneOneOtherTwo(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 1}}, 2);
}

// CW gives 2 and SSB 1. The fallback is negative, so a QSO in another mode does not quietly earn
// the points of a listed one.
qint64 indianaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("CW"), 2}, {QLatin1String("SSB"), 1}}, -1);
}

// SSB gives 2 and everything else 3, so a CW QSO is worth one point more than a phone QSO.
qint64 kansasPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 2}}, 3);
}

// Both Indiana classes pass their practice generator through here, which keeps the county format
// and the limit of one county line the same on either side.
void indianaGenerator(QsoPartyPracticeGenerator* generator)
{
    generator->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
    generator->setMaxCountyLines(1);
}

} // namespace

// ---- Illinois ----------------------------------------------------------------------------

void IllinoisQsoPartyInIllinois::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "IL", "Illinois", "InfoKindIllinoisCounty", C::illinoisCounties());
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    setDxExchange(1);
    // Counties, states and provinces go into one region table, while DX countries are counted
    // through the separate country table set next.
    setRegionMultipliers(regionTable(
        {{&C::illinoisCounties()}, {&UnitedStatesStates::fiftyStates()}, {&CanadianProvinces::provinces()}}));
    // The home country is left out because its stations already count through the county and state
    // parts of the region table.
    setCountryMultipliers(countriesWithoutHome());
    partyPracticeGenerator();
}

void IllinoisQsoPartyInIllinois::configureEvents()
{
    setContestBands(kIllinoisBands);
}

qint64 IllinoisQsoPartyInIllinois::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

void IllinoisQsoPartyOutsideIllinois::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "IL", "Illinois", "InfoKindIllinoisCounty", C::illinoisCounties());
    setReceivedInfoTip(QStringLiteral("IL County"));
    // Outside entrants have counties as their only region multipliers, so setArea has to hand over
    // the county table before this line.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setDxExchange(1);
}

void IllinoisQsoPartyOutsideIllinois::configureEvents()
{
    setContestBands(kIllinoisBands);
}

qint64 IllinoisQsoPartyOutsideIllinois::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

// ---- Indiana -----------------------------------------------------------------------------

void IndianaQsoPartyInIndiana::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "IN", "Indiana", "InfoKindIndianaCounty", C::indianaCounties());
    setReceivedInfoTip(QStringLiteral("IN County"));
    // IN is passed along with the state list because the home state is represented by its
    // counties, which form the last part of the table.
    setRegionMultipliers(regionTable({{&UnitedStatesStates::fiftyStates(), "IN"},
                                      {&CanadianProvinces::provinces()},
                                      {&C::indianaCounties()}}));
    // A multiplier counts again in another mode: one county worked on CW and on SSB makes two
    // multipliers. The outside class sets the same flag, and the other three states do not set it
    // here.
    setMultipliersArePerMode(true);
    indianaGenerator(partyPracticeGenerator());
}

void IndianaQsoPartyInIndiana::configureEvents()
{
    setContestBands(Bands::hfContestBands());
}

qint64 IndianaQsoPartyInIndiana::qsoPoints(const TransientQso& qso) const
{
    return indianaPoints(*this, qso);
}

void IndianaQsoPartyOutsideIndiana::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "IN", "Indiana", "InfoKindIndianaCounty", C::indianaCounties());
    setReceivedInfoTip(QStringLiteral("IN County"));
    setRegionMultipliers(counties());
    setMultipliersArePerMode(true);
    indianaGenerator(partyPracticeGenerator());
}

void IndianaQsoPartyOutsideIndiana::configureEvents()
{
    setContestBands(Bands::hfContestBands());
}

qint64 IndianaQsoPartyOutsideIndiana::qsoPoints(const TransientQso& qso) const
{
    return indianaPoints(*this, qso);
}

// ---- Iowa --------------------------------------------------------------------------------

void IowaQsoPartyInIowa::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "IA", "Iowa", "InfoKindIowaCounty", C::iowaCounties());
    // Built like the Indiana inside table, with IA as the home state and the Iowa counties as the
    // last part.
    setRegionMultipliers(regionTable({{&UnitedStatesStates::fiftyStates(), "IA"},
                                      {&CanadianProvinces::provinces()},
                                      {&C::iowaCounties()}}));
}

void IowaQsoPartyInIowa::configureEvents()
{
    setContestBands(kIowaBands);
}

qint64 IowaQsoPartyInIowa::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

void IowaQsoPartyOutsideIowa::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "IA", "Iowa", "InfoKindIowaCounty", C::iowaCounties());
    // No states or provinces are added here, unlike in the inside class: for outside entrants only
    // Iowa counties count as regions.
    setRegionMultipliers(counties());
}

void IowaQsoPartyOutsideIowa::configureEvents()
{
    setContestBands(kIowaBands);
}

qint64 IowaQsoPartyOutsideIowa::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

// ---- Kansas ------------------------------------------------------------------------------

void KansasQsoPartyInKansas::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "KS", "Kansas", "InfoKindKansasCounty", C::kansasCounties());
    setReceivedInfoTip(QStringLiteral("KS County"));
    // KS is named with the state list, and the Kansas counties stand in for the home state.
    setRegionMultipliers(regionTable({{&UnitedStatesStates::fiftyStates(), "KS"},
                                      {&CanadianProvinces::provinces()},
                                      {&C::kansasCounties()}}));
}

void KansasQsoPartyInKansas::configureEvents()
{
    setContestBands(kKansasBands);
}

qint64 KansasQsoPartyInKansas::qsoPoints(const TransientQso& qso) const
{
    return kansasPoints(*this, qso);
}

void KansasQsoPartyOutsideKansas::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "KS", "Kansas", "InfoKindKansasCounty", C::kansasCounties());
    setReceivedInfoTip(QStringLiteral("KS County"));
    setRegionMultipliers(counties());
}

void KansasQsoPartyOutsideKansas::configureEvents()
{
    setContestBands(kKansasBands);
}

// Scores exactly as the inside class does; only the multipliers set in initialize differ between
// the two sides.
qint64 KansasQsoPartyOutsideKansas::qsoPoints(const TransientQso& qso) const
{
    return kansasPoints(*this, qso);
}
