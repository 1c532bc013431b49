/*
 * Configures and scores four party rules, an inside and an outside class for each of two
 * provinces. Each initialize() runs its base, identifies the party with its county or region
 * table, then sets the multipliers and loads the bonus calls. Both sides of both parties share one
 * point table. The bonus methods depend on initialize(), as they read the list of calls it loaded.
 * Ontario counts QSOs with every call on its list, Quebec with the first call alone.
 */
#include "contest/definitions/CanadianProvincialQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/PartySetup.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(OntarioQsoPartyInOntario);
QL_REGISTER_CONTEST_RULES(OntarioQsoPartyOutsideOntario);
QL_REGISTER_CONTEST_RULES(QuebecQsoPartyInQuebec);
QL_REGISTER_CONTEST_RULES(QuebecQsoPartyOutsideQuebec);

using namespace DefinitionSupport;

namespace {

// "SSB" 1, "FM" 1, "CW" 2, any other mode nothing.
qint64 provincialPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Built once and shared by all four classes. The -1 handed over with it is the value for modes
    // that are not in the table.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}, {QStringLiteral("FM"), 1}, {QStringLiteral("CW"), 2}};
    return PartySetup::pointsByMode(rules, qso, points, -1);
}

// Both Quebec classes call this from configureEvents(), so that inside and outside stations keep
// the same bands and modes.
void quebecEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM")});
}

} // namespace

// ---- Ontario -----------------------------------------------------------------------------

void OntarioQsoPartyInOntario::initialize()
{
    // The base comes first so that the settings below stand over its own.
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("ON"), QStringLiteral("Ontario"), QStringLiteral("InfoKindOntarioCounty"),
                         Multipliers::ontarioCounties());
    setDxExchange(1);
    setMultipliersArePerBand(true);
    // The counties again last, so that a county code equal to a state or province code keeps
    // the county.
    setRegionMultipliers(joinedTables({&Multipliers::ontarioCounties(), &UnitedStatesStates::fiftyStatesAndDC(),
                                       &CanadianProvinces::provinces(), &Multipliers::ontarioCounties()}));
    // The home countries leave the country table as in every other inside party: United
    // States and Canadian stations count their states and provinces.
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    loadBonusCalls(QStringLiteral("ON-QSO-PARTY"));
}

qint64 OntarioQsoPartyInOntario::qsoPoints(const TransientQso& qso) const
{
    return provincialPoints(*this, qso);
}

qint64 OntarioQsoPartyInOntario::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // QSOs are counted, not stations: three QSOs with the same bonus station give 30.
    return 10 * PartySetup::qsosWithAny(*bonusCalls(), qsos);
}

void OntarioQsoPartyOutsideOntario::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("ON"), QStringLiteral("Ontario"), QStringLiteral("InfoKindOntarioCounty"),
                         Multipliers::ontarioCounties());
    setReceivedInfoTip(QStringLiteral("ON County"));
    setMultipliersArePerBand(true);
    // Stations outside count Ontario counties and nothing else. counties() is read after
    // identify() has been given the county table; keep that order.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("ON-QSO-PARTY"));
}

qint64 OntarioQsoPartyOutsideOntario::qsoPoints(const TransientQso& qso) const
{
    return provincialPoints(*this, qso);
}

qint64 OntarioQsoPartyOutsideOntario::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return 10 * PartySetup::qsosWithAny(*bonusCalls(), qsos);
}

// ---- Quebec ------------------------------------------------------------------------------

void QuebecQsoPartyInQuebec::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("QC"), QStringLiteral("Quebec"),
                         QStringLiteral("InfoKindQuebecAdminRegion"), Multipliers::quebecAdminRegions());
    setMultipliersArePerBand(true);
    // When a code occurs in more than one of these tables, the record of the later table stays, so
    // the order of the list matters.
    setRegionMultipliers(joinedTables({&Multipliers::quebecAdminRegions(), &UnitedStatesStates::fiftyStatesAndDC(),
                                       &CanadianProvinces::provinces()}));
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    // The table still holds every country left after the exclusions, so that each can be
    // recognised; the limit makes them count as one multiplier together.
    setCountryMultiplierLimit(1);
    loadBonusCalls(QStringLiteral("QC-QSO-PARTY"));
}

void QuebecQsoPartyInQuebec::configureEvents()
{
    quebecEvents(*this);
}

qint64 QuebecQsoPartyInQuebec::qsoPoints(const TransientQso& qso) const
{
    return provincialPoints(*this, qso);
}

qint64 QuebecQsoPartyInQuebec::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // mid(0, 1) takes the first call of the loaded list, and an empty list simply yields an empty
    // one. Two QSOs with that station give 20, and QSOs with later calls on the list add nothing.
    return 10 * PartySetup::qsosWithAny(bonusCalls()->mid(0, 1), qsos);
}

void QuebecQsoPartyOutsideQuebec::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("QC"), QStringLiteral("Quebec"),
                         QStringLiteral("InfoKindQuebecAdminRegion"), Multipliers::quebecAdminRegions());
    setMultipliersArePerBand(true);
    // As for Ontario, the outside station counts only the table given to identify() above.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("QC-QSO-PARTY"));
}

void QuebecQsoPartyOutsideQuebec::configureEvents()
{
    quebecEvents(*this);
}

qint64 QuebecQsoPartyOutsideQuebec::qsoPoints(const TransientQso& qso) const
{
    return provincialPoints(*this, qso);
}

qint64 QuebecQsoPartyOutsideQuebec::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // The same rule as inside Quebec: 10 for each QSO with the first call of the list. Change both
    // methods together.
    return 10 * PartySetup::qsosWithAny(bonusCalls()->mid(0, 1), qsos);
}
