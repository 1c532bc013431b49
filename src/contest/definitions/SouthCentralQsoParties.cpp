/*
 * Defines the rules of three state QSO parties on top of the inside and outside party bases. Each
 * initialize runs its base, names the home area with setArea, and only then builds multiplier
 * tables, some of them from counties(). Kentucky and Louisiana have a class for each side, and
 * both sides take bands, modes and points from the free functions below, so a change there reaches
 * both. The Kentucky inside class also has a table that grows during the contest, with entries
 * keyed by qsoHash.
 */
#include "contest/definitions/SouthCentralQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ArkansasQsoPartyOutsideArkansas);
QL_REGISTER_CONTEST_RULES(KentuckyQsoPartyInKentucky);
QL_REGISTER_CONTEST_RULES(KentuckyQsoPartyOutsideKentucky);
QL_REGISTER_CONTEST_RULES(LouisianaQsoPartyInLouisiana);
QL_REGISTER_CONTEST_RULES(LouisianaQsoPartyOutsideLouisiana);

using namespace QsoPartyTables;
using C = UnitedStatesCounties;

namespace {

// All five classes use this list, so an edit changes the bands of all three parties.
const QList<quint64> kSouthCentralBands{160, 80, 40, 20, 15, 10, 6, 2};
// Lower power earns the larger factor: QRP counts three times what High does, and Low twice.
const PowerMultiplierTable kKentuckyPower{{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 2}, {QStringLiteral("QRP"), 3}};

// Arkansas and Louisiana share these modes. Kentucky has its own list, with FM and without PSK and
// Data.
QStringList cwPhoneAndDigital()
{
    return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"), QStringLiteral("Data")};
}

void kentuckyEvents(ContestRulesBase& rules)
{
    rules.setContestBands(kSouthCentralBands);
    // Keep these modes in step with the table in kentuckyPoints: a mode allowed here but not
    // listed there would have no points of its own.
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM"), QStringLiteral("FSK")});
}

qint64 kentuckyPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Voice modes earn 1 and CW and FSK earn 2. The final -1 is the value for a mode outside the
    // table.
    return pointsByMode(rules, qso,
                        {{QLatin1String("SSB"), 1}, {QLatin1String("FM"), 1}, {QLatin1String("CW"), 2}, {QLatin1String("FSK"), 2}},
                        -1);
}

qint64 kentuckyBonus(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos)
{
    // The first 100 does not depend on the QSOs, so the bonus is 100 even when the helper returns
    // 0; a result of 2 gives 300.
    return 100 + 100 * qsosWithAnyBonusStation(party, qsos);
}

void louisianaEvents(ContestRulesBase& rules)
{
    rules.setContestBands(kSouthCentralBands);
    rules.setContestQsoModeNames(cwPhoneAndDigital());
}

qint64 louisianaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // SSB is the only mode listed, at 2 points; the final 4 serves the others, which are CW, FSK,
    // PSK and Data.
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 2}}, 4);
}

} // namespace

// ---- Arkansas ----------------------------------------------------------------------------

void ArkansasQsoPartyOutsideArkansas::initialize()
{
    QsoPartyOutside::initialize();
    // This has to come before counties() is used as the region table below, because it is what
    // hands the county list to the party.
    setArea(*this, "AR", "Arkansas", "InfoKindArkansasCounty", C::arkansasCounties());
    setReceivedInfoTip(QStringLiteral("AR County"));
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("AR-QSO-PARTY"));
    partyPracticeGenerator()->setDxExchange(1);
}

void ArkansasQsoPartyOutsideArkansas::configureEvents()
{
    setContestBands(kSouthCentralBands);
    setContestQsoModeNames(cwPhoneAndDigital());
}

qint64 ArkansasQsoPartyOutsideArkansas::qsoPoints(const TransientQso& qso) const
{
    // The mode plays no part: a viable QSO is worth 1 and any other -1.
    return maybeViable(qso) ? 1 : -1;
}

qint64 ArkansasQsoPartyOutsideArkansas::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // There is no fixed part, unlike Kentucky: a result of 0 gives no bonus, and 3 gives 600.
    return 200 * qsosWithAnyBonusStation(*this, qsos);
}

// ---- Kentucky ----------------------------------------------------------------------------

void KentuckyQsoPartyInKentucky::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "KY", "Kentucky", "InfoKindKentuckyCounty", C::kentuckyCounties());
    // Provinces, states with DC, and Kentucky's own counties go into one table, as a station
    // inside the state may count all three kinds.
    setRegionMultipliers(regionTable({{&CanadianProvinces::provinces()},
                                      {&UnitedStatesStates::fiftyStatesAndDC()},
                                      {&C::kentuckyCounties()}}));
    // The table starts empty but must not be null. couldBeOtherMultiplier refuses everything while
    // it is null, so updateOtherMultipliers could never add a first entry.
    setOtherMultipliers(std::make_shared<const RegionTable>());
    setPowerMultipliers(kKentuckyPower);
    loadBonusCalls(QStringLiteral("KYQP"));
}

void KentuckyQsoPartyInKentucky::configureEvents()
{
    kentuckyEvents(*this);
}

qint64 KentuckyQsoPartyInKentucky::qsoPoints(const TransientQso& qso) const
{
    return kentuckyPoints(*this, qso);
}

qint64 KentuckyQsoPartyInKentucky::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return kentuckyBonus(*this, qsos);
}

bool KentuckyQsoPartyInKentucky::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // The received info is looked up among the counties, not among the other multipliers. That
    // table begins empty and is filled from QSOs that pass this test, so asking it instead would
    // keep it empty.
    const auto table = counties();
    return otherMultipliers() && table && table->contains(qso.receivedExchange.info());
}

QString KentuckyQsoPartyInKentucky::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    // This is the same key updateOtherMultipliers stores, so a recorded QSO is found again.
    // Nothing is checked and error stays untouched; whether the QSO qualifies is for
    // couldBeOtherMultiplier to say.
    return qsoHash(qso);
}

void KentuckyQsoPartyInKentucky::updateOtherMultipliers(const TransientQso& qso)
{
    // Only a QSO with a Kentucky county is an other multiplier; others add no entry.
    if (!couldBeOtherMultiplier(qso))
        return;
    // A QSO without a hash cannot be told from others and is left out.
    const QString key = qsoHash(qso);
    if (key.isEmpty())
        return;
    const auto table = otherMultipliers();
    // Passing the same QSO again changes nothing, so repeated updates are harmless.
    if (table && table->contains(key))
        return;
    auto record = std::make_shared<MultiplierInfo>();
    // The name holds the call for people to read, while the hash identifies the entry; two QSOs
    // with one call but different hashes make two entries.
    record->name = qso.receivedExchange.call();
    record->code = key;
    insertOtherMultiplier(record);
}

void KentuckyQsoPartyInKentucky::resetOtherMultipliers()
{
    // A new empty table replaces the old one instead of being cleared in place, so anyone still
    // holding the old pointer keeps its contents. As in initialize, it must not be null.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

void KentuckyQsoPartyOutsideKentucky::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "KY", "Kentucky", "InfoKindKentuckyCounty", C::kentuckyCounties());
    // From outside only Kentucky counties count, so the county list itself serves as the table and
    // no other multipliers are set up.
    setRegionMultipliers(counties());
    setPowerMultipliers(kKentuckyPower);
    loadBonusCalls(QStringLiteral("KYQP"));
}

void KentuckyQsoPartyOutsideKentucky::configureEvents()
{
    kentuckyEvents(*this);
}

qint64 KentuckyQsoPartyOutsideKentucky::qsoPoints(const TransientQso& qso) const
{
    return kentuckyPoints(*this, qso);
}

qint64 KentuckyQsoPartyOutsideKentucky::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return kentuckyBonus(*this, qsos);
}

// ---- Louisiana ---------------------------------------------------------------------------

void LouisianaQsoPartyInLouisiana::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "LA", "Louisiana", "InfoKindLouisianaParish", C::louisianaParishes());
    setReceivedInfoTip(QStringLiteral("Parish/State/Province/'DX'"));
    setSentExchangeDescription(QStringLiteral("Call   Report   Parish"));
    setSentInfoTip(QStringLiteral("Parish"));
    // States, provinces and parishes share the region table, while countries are kept apart in the
    // country multipliers set next.
    setRegionMultipliers(regionTable({{&UnitedStatesStates::fiftyStates(), "LA"},
                                      {&CanadianProvinces::provinces()},
                                      {&C::louisianaParishes()}}));
    setCountryMultipliers(countriesWithoutHome());
    // With both settings on, one parish worked on 40 m in CW and again in SSB gives two
    // multipliers, and on 20 m in CW a third.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    loadBonusCalls(QStringLiteral("LA-QSO-PARTY"));
}

void LouisianaQsoPartyInLouisiana::configureEvents()
{
    louisianaEvents(*this);
}

qint64 LouisianaQsoPartyInLouisiana::qsoPoints(const TransientQso& qso) const
{
    return louisianaPoints(*this, qso);
}

qint64 LouisianaQsoPartyInLouisiana::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // The value 100 is written here and again in the outside class, so a change to the bonus has
    // to be made in both.
    return slotsWorked(*this, qsos, {100});
}

void LouisianaQsoPartyOutsideLouisiana::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "LA", "Louisiana", "InfoKindLouisianaParish", C::louisianaParishes());
    setReceivedInfoTip(QStringLiteral("Parish"));
    // Only parishes count from outside. Band and mode separate them in the same way as for
    // stations inside the state.
    setRegionMultipliers(counties());
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    loadBonusCalls(QStringLiteral("LA-QSO-PARTY"));
}

void LouisianaQsoPartyOutsideLouisiana::configureEvents()
{
    louisianaEvents(*this);
}

qint64 LouisianaQsoPartyOutsideLouisiana::qsoPoints(const TransientQso& qso) const
{
    return louisianaPoints(*this, qso);
}

qint64 LouisianaQsoPartyOutsideLouisiana::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return slotsWorked(*this, qsos, {100});
}
