/*
 * Sets up and scores five states' QSO parties on top of QsoPartyInside and QsoPartyOutside. Each
 * initialize() runs the base's version, which calls back into the party's configureEvents() for
 * bands and modes, then names the state and its counties and replaces the defaults that differ.
 * The outside entries use the party's counties as region multipliers, while the inside ones join
 * counties, states and provinces and add countries. Points depend on the mode, except in North
 * Dakota, and the bonus methods work on the whole list of QSOs rather than on one.
 */
#include "contest/definitions/PlainsQsoParties.h"

#include <QHash>

#include "contest/RulesRegistry.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(MissouriQsoPartyInMissouri);
QL_REGISTER_CONTEST_RULES(MissouriQsoPartyOutsideMissouri);
QL_REGISTER_CONTEST_RULES(NebraskaQsoPartyOutsideNebraska);
QL_REGISTER_CONTEST_RULES(NorthDakotaQsoPartyOutsideNorthDakota);
QL_REGISTER_CONTEST_RULES(SouthDakotaQsoPartyOutsideSouthDakota);
QL_REGISTER_CONTEST_RULES(OklahomaQsoPartyInOklahoma);
QL_REGISTER_CONTEST_RULES(OklahomaQsoPartyOutsideOklahoma);

using namespace QsoPartyTables;
using C = UnitedStatesCounties;

namespace {

// Both Missouri entries take this list, so a change here reaches the inside and the outside party
// alike.
const QList<quint64> kMissouriBands{160, 80, 40, 20, 15, 10, 6, 2, 222, 70};
const QList<quint64> kNorthDakotaBands{160, 80, 40, 20, 15, 10, 6, 2};
const QList<quint64> kOklahomaBands{80, 40, 20, 15, 10, 6};
const PowerMultiplierTable kNebraskaPower{{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 2}, {QStringLiteral("QRP"), 3}};

// FM is not in this list; a party that takes FM spells out its own modes.
QStringList cwPhoneAndDigital()
{
    return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"), QStringLiteral("Data")};
}

qint64 phoneOneOtherTwo(const ContestRulesBase& rules, const TransientQso& qso)
{
    // SSB is the only mode named, so CW, FSK, PSK and Data all fall to the 2.
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 1}}, 2);
}

qint64 missouriBonus(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos)
{
    // The first 100 does not depend on any station worked, so the bonus is 100, 200 or 300 for
    // none, one or both of the bonus stations.
    return 100 + slotsWorked(party, qsos, {100, 100});
}

// Leaves the per-county and per-phone-mode flags alone; they keep what
// QsoPartyInside::initialize() gave them unless the party sets them itself.
void setBaseQsoFlags(ContestRulesBase& rules)
{
    // The base's values, set here as the party's own.
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(true);
    rules.setQsosArePerDigitalMode(false);
    rules.setMultipliersArePerBand(false);
    rules.setMultipliersArePerMode(false);
}

} // namespace

// ---- Missouri ----------------------------------------------------------------------------

void MissouriQsoPartyInMissouri::initialize()
{
    // Has to run first: it writes the defaults, and the settings below would be lost if it came
    // after them.
    QsoPartyInside::initialize();
    setArea(*this, "MO", "Missouri", "InfoKindMOCounty", C::missouriCounties());
    // The counties are among the region multipliers, so the base's regionMultiplierCode() returns
    // a county code as it stands and each county counts by itself.
    setRegionMultipliers(regionTable({{&C::missouriCounties()},
                                      {&UnitedStatesStates::fiftyStates(), "MO"},
                                      {&CanadianProvinces::provinces()}}));
    setCountryMultipliers(countriesWithoutHome());
    // Caps the country multipliers at one: ten DX countries worked add as much as a single one.
    setCountryMultiplierLimit(1);
    setBaseQsoFlags(*this);
    setQsosArePerCounty(true);
    loadBonusCalls(QStringLiteral("MO-QSO-PARTY"));
}

void MissouriQsoPartyInMissouri::configureEvents()
{
    setContestBands(kMissouriBands);
    setContestQsoModeNames(cwPhoneAndDigital());
}

qint64 MissouriQsoPartyInMissouri::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

qint64 MissouriQsoPartyInMissouri::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return missouriBonus(*this, qsos);
}

void MissouriQsoPartyOutsideMissouri::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "MO", "Missouri", "InfoKindMOCounty", C::missouriCounties());
    setReceivedInfoTip(QStringLiteral("MO County"));
    // counties() is read back here, so this line must follow setArea(), which is handed the county
    // table.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("MO-QSO-PARTY"));
}

void MissouriQsoPartyOutsideMissouri::configureEvents()
{
    setContestBands(kMissouriBands);
    setContestQsoModeNames(cwPhoneAndDigital());
}

qint64 MissouriQsoPartyOutsideMissouri::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

qint64 MissouriQsoPartyOutsideMissouri::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return missouriBonus(*this, qsos);
}

// ---- Nebraska ----------------------------------------------------------------------------

void NebraskaQsoPartyOutsideNebraska::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "NE", "Nebraska", "InfoKindNebraskaCounty", C::nebraskaCounties());
    setReceivedInfoTip(QStringLiteral("NE County"));
    setRegionMultipliers(counties());
    setPowerMultipliers(kNebraskaPower);
    loadBonusCalls(QStringLiteral("NE-QSO-PARTY"));
    // The first call builds the generator from partyStates(), so the state must be set by then.
    // The outside base starts it with a DX exchange of 0, which this changes to 1.
    partyPracticeGenerator()->setDxExchange(1);
}

void NebraskaQsoPartyOutsideNebraska::configureEvents()
{
    setContestBands(Bands::contestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM"), QStringLiteral("FSK"),
                            QStringLiteral("PSK"), QStringLiteral("Data")});
}

qint64 NebraskaQsoPartyOutsideNebraska::qsoPoints(const TransientQso& qso) const
{
    // CW brings 3 and both phone modes 2; the digital modes FSK, PSK and Data are not named and
    // get 1.
    return pointsByMode(*this, qso, {{QLatin1String("CW"), 3}, {QLatin1String("SSB"), 2}, {QLatin1String("FM"), 2}}, 1);
}

qint64 NebraskaQsoPartyOutsideNebraska::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // One weight for each of seven bonus stations; with all of them worked the bonus is 100 + 6 *
    // 50 = 400.
    return slotsWorked(*this, qsos, {100, 50, 50, 50, 50, 50, 50});
}

// ---- North Dakota ------------------------------------------------------------------------

void NorthDakotaQsoPartyOutsideNorthDakota::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "ND", "North Dakota", "InfoKindNorthDakotaCounty", C::northDakotaCounties());
    setReceivedInfoTip(QStringLiteral("ND County"));
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setDxExchange(1);
}

void NorthDakotaQsoPartyOutsideNorthDakota::configureEvents()
{
    setContestBands(kNorthDakotaBands);
    setContestQsoModeNames(cwPhoneAndDigital());
}

qint64 NorthDakotaQsoPartyOutsideNorthDakota::qsoPoints(const TransientQso& qso) const
{
    // The mode plays no part: a viable QSO is worth 1. The outside base's maybeViable() also turns
    // away stations that are not in North Dakota, so those get -1.
    return maybeViable(qso) ? 1 : -1;
}

// ---- South Dakota ------------------------------------------------------------------------

void SouthDakotaQsoPartyOutsideSouthDakota::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "SD", "South Dakota", "InfoKindSouthDakotaCounty", C::southDakotaCounties());
    setReceivedInfoTip(QStringLiteral("SD County"));
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("SDQSOP"));
    partyPracticeGenerator()->setDxExchange(1);
}

void SouthDakotaQsoPartyOutsideSouthDakota::configureEvents()
{
    // A local copy, so the bands appended next do not change the list that Bands hands out.
    QList<quint64> bands = Bands::hfContestBands();
    bands << 6 << 2 << 222 << 70;
    setContestBands(bands);
}

qint64 SouthDakotaQsoPartyOutsideSouthDakota::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

qint64 SouthDakotaQsoPartyOutsideSouthDakota::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // A single weight, so the bonus is either 0 or 100 however often the station is worked.
    return slotsWorked(*this, qsos, {100});
}

// ---- Oklahoma ----------------------------------------------------------------------------

void OklahomaQsoPartyInOklahoma::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "OK", "Oklahoma", "InfoKindOklahomaCounty", C::oklahomaCounties());
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    // Replaces the 0 set by the base, so infoKind() reports a country code instead of 'DX' for
    // stations abroad. It must come before the practice generator is first asked for, because that
    // reads the value only once.
    setDxExchange(1);
    setRegionMultipliers(regionTable({{&CanadianProvinces::provinces()},
                                      {&UnitedStatesStates::fiftyStates()},
                                      {&C::oklahomaCounties()}}));
    // No limit is set here, unlike Missouri, so each country counts separately.
    setCountryMultipliers(countriesWithoutHome());
    setBaseQsoFlags(*this);
}

void OklahomaQsoPartyInOklahoma::configureEvents()
{
    setContestBands(kOklahomaBands);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK")});
}

qint64 OklahomaQsoPartyInOklahoma::qsoPoints(const TransientQso& qso) const
{
    return pointsByMode(*this, qso, {{QLatin1String("SSB"), 2}}, 3);
}

qint64 OklahomaQsoPartyInOklahoma::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // One pass: QSOs per sent county, then the counties of the table with 10 or more.
    const QHash<QString, qint64> sent = countBySentInfo(qsos, [](const TransientQso&) { return true; });
    const RegionTable& counties = C::oklahomaCounties();
    qint64 activated = 0;
    // A sent text that is not a county code earns nothing, however many QSOs it has. With three
    // counties at 12, 10 and 9 QSOs, two pass the limit and the bonus is 2 * 500 = 1000.
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        if (it.value() > 9 && counties.contains(it.key()))
            ++activated;
    return 500 * activated;
}

void OklahomaQsoPartyOutsideOklahoma::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "OK", "Oklahoma", "InfoKindOklahomaCounty", C::oklahomaCounties());
    setReceivedInfoTip(QStringLiteral("OK County"));
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setDxExchange(1);
}

void OklahomaQsoPartyOutsideOklahoma::configureEvents()
{
    setContestBands(kOklahomaBands);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM"), QStringLiteral("FSK"),
                            QStringLiteral("PSK"), QStringLiteral("Data")});
}

qint64 OklahomaQsoPartyOutsideOklahoma::qsoPoints(const TransientQso& qso) const
{
    // FM is in this entry's mode list and scores 2 like SSB; without its own line it would fall to
    // the 3 meant for CW and digital.
    return pointsByMode(*this, qso, {{QLatin1String("SSB"), 2}, {QLatin1String("FM"), 2}}, 3);
}
