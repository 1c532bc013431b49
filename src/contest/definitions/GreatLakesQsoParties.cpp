/*
 * Rules for the Michigan, Minnesota, Ohio and Wisconsin QSO parties, each as a pair of classes for
 * entrants inside and outside the state. Every initialize runs its base class, names the state and
 * its counties through setArea, and then chooses the multipliers: inside entrants get counties,
 * states and provinces, outside entrants the counties alone. What both sides of a party share,
 * such as points, bands or dupe keys, sits in the free functions at the top, so a change there
 * reaches both classes. The methods further down mostly pass their own object to those functions.
 */
#include "contest/definitions/GreatLakesQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(MichiganQsoPartyInMichigan);
QL_REGISTER_CONTEST_RULES(MichiganQsoPartyOutsideMichigan);
QL_REGISTER_CONTEST_RULES(MinnesotaQsoPartyInMinnesota);
QL_REGISTER_CONTEST_RULES(MinnesotaQsoPartyOutsideMinnesota);
QL_REGISTER_CONTEST_RULES(OhioQsoPartyInOhio);
QL_REGISTER_CONTEST_RULES(OhioQsoPartyOutsideOhio);
QL_REGISTER_CONTEST_RULES(WisconsinQsoPartyInWisconsin);
QL_REGISTER_CONTEST_RULES(WisconsinQsoPartyOutsideWisconsin);

using namespace QsoPartyTables;
using C = UnitedStatesCounties;

namespace {

// Used by both sides of the Michigan and Ohio parties; Minnesota and Wisconsin take their bands
// from Bands.
const QList<quint64> kEightyToTen{80, 40, 20, 15, 10};
// The weight rises as the power falls, from 1 for High to 2 for QRP. The fraction 1.5 means that
// the weights cannot be held as integers.
const PowerMultiplierTable kWisconsinPower{{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 1.5}, {QStringLiteral("QRP"), 2}};

// SSB gives 1 and CW 2. The last argument is the value for modes outside the table, here the same
// -1 that marks a refused QSO elsewhere.
qint64 michiganPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 1}, {QLatin1String("CW"), 2}}, -1);
}

// Only CW is listed, with 2 points; other modes fall back to the last argument, 1. That matters
// here because the Ohio classes set no mode names of their own.
qint64 ohioPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("CW"), 2}}, 1);
}

// The reverse of Ohio's table: SSB is the listed mode with 1 point and the fallback is 2, so both
// CW and Data give 2.
qint64 wisconsinPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 1}}, 2);
}

// The part of the set-up that both Minnesota classes share; they differ in the description of the
// sent exchange. The generator is used without a null check, so callers must pass a live one, and
// they call this after their base class has been initialized.
void minnesotaSettings(ContestRulesBase& rules, QsoPartyPracticeGenerator* generator, const QString& sentDescription)
{
    useNameExchange(rules, sentDescription);
    // With these two flags an SSB and an FM contact with the same station on one band are no dupes
    // of each other, and neither are FSK and PSK.
    rules.setQsosArePerPhoneMode(true);
    rules.setQsosArePerDigitalMode(true);
    generator->setReportType(QsoPartyPracticeGenerator::NameFromList);
    generator->setMaxCountyLines(0);
}

void minnesotaEvents(ContestRulesBase& rules)
{
    rules.setContestBands(Bands::hfContestBands());
    // FSK, PSK and Data are listed one by one, in keeping with the flags that treat each digital
    // mode apart.
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("FM"),
                                  QStringLiteral("PSK"), QStringLiteral("Data")});
}

// Both Wisconsin classes call this last in their initialize. It switches the exchange to call and
// info, without a report, and hands over the power weights. The generator must not be null.
void wisconsinSettings(ContestRulesBase& rules, QsoPartyPracticeGenerator* generator, const QString& sentDescription)
{
    useCallAndInfoExchange(rules, sentDescription);
    rules.setPowerMultipliers(kWisconsinPower);
    generator->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
    generator->setMaxCountyLines(0);
}

void wisconsinEvents(ContestRulesBase& rules)
{
    rules.setContestBands(Bands::contestBands());
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

// The base call, the band, the mode class (digital counts as CW) and the pair of counties.
QString wisconsinKey(const ContestRulesBase& rules, const TransientQso& qso, quint64 band, const QString& mode)
{
    // The # keeps the call apart from the band number, since calls contain digits themselves. On
    // 40 metres the key so far ends in #40.
    QString key = Callsigns::baseCall(qso.receivedExchange.call()) + QLatin1Char('#') + QString::number(band);
    // For band 40, SSB and FM both end in #40Phone, while CW, FSK, PSK and Data all end in #40CW.
    // A PSK contact is therefore a dupe of an earlier CW one with the same call, band and
    // counties.
    if (mode == QLatin1String("SSB") || mode == QLatin1String("FM"))
        key += QLatin1String("Phone");
    else if (mode == QLatin1String("CW") || mode == QLatin1String("NS") || mode == QLatin1String("FSK")
             || mode == QLatin1String("PSK") || mode == QLatin1String("Data"))
        key += QLatin1String("CW");
    else
        key += mode;
    // The location goes in last, so the same station met again in another county gets a new key.
    return rules.appendLocationHashToHash(key, qso);
}

} // namespace

// ---- Michigan ----------------------------------------------------------------------------

void MichiganQsoPartyInMichigan::initialize()
{
    // The base class comes first here and in the other initialize methods, so that the state's own
    // settings replace its defaults.
    QsoPartyInside::initialize();
    setArea(*this, "MI", "Michigan", "InfoKindMichiganCounty", C::michiganCounties());
    // Michigan and Minnesota pass their own state code beside the table of states; Ohio and
    // Wisconsin pass the states without one. Keep that difference in mind when copying a list from
    // one party to another.
    setRegionMultipliers(regionTable({{&C::michiganCounties()},
                                      {&UnitedStatesStates::fiftyStates(), "MI"},
                                      {&CanadianProvinces::provinces()}}));
    // Country multipliers are set for the inside classes of Michigan, Minnesota and Ohio, each
    // time together with a limit of 1.
    setCountryMultipliers(countriesWithoutHome());
    setCountryMultiplierLimit(1);
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void MichiganQsoPartyInMichigan::configureEvents()
{
    setContestBands(kEightyToTen);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

// Both Michigan classes score through michiganPoints, so the two sides cannot drift apart.
qint64 MichiganQsoPartyInMichigan::qsoPoints(const TransientQso& qso) const
{
    return michiganPoints(*this, qso);
}

void MichiganQsoPartyOutsideMichigan::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "MI", "Michigan", "InfoKindMichiganCounty", C::michiganCounties());
    // counties() is read back after setArea has been given the county table, so this line must
    // stay below it. The same order holds in the other outside classes.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void MichiganQsoPartyOutsideMichigan::configureEvents()
{
    setContestBands(kEightyToTen);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 MichiganQsoPartyOutsideMichigan::qsoPoints(const TransientQso& qso) const
{
    return michiganPoints(*this, qso);
}

// ---- Minnesota ---------------------------------------------------------------------------

void MinnesotaQsoPartyInMinnesota::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "MN", "Minnesota", "InfoKindMNCounty", C::minnesotaCounties());
    setRegionMultipliers(regionTable({{&C::minnesotaCounties()},
                                      {&UnitedStatesStates::fiftyStates(), "MN"},
                                      {&CanadianProvinces::provinces()}}));
    setCountryMultipliers(countriesWithoutHome());
    setCountryMultiplierLimit(1);
    // The sent description is the one setting that differs between the two calls of
    // minnesotaSettings: an inside station sends its county, an outside one its state, province or
    // DX.
    minnesotaSettings(*this, partyPracticeGenerator(), QStringLiteral("Call   Name   County"));
}

void MinnesotaQsoPartyInMinnesota::configureEvents()
{
    minnesotaEvents(*this);
}

// Every accepted QSO is worth 2 points whatever its mode; a refused one gives -1.
qint64 MinnesotaQsoPartyInMinnesota::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 2 : -1;
}

// The exchange holds a name, so the log line is written by appendNameLine in both Minnesota
// classes.
void MinnesotaQsoPartyInMinnesota::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendNameLine(*this, text, qso);
}

void MinnesotaQsoPartyOutsideMinnesota::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "MN", "Minnesota", "InfoKindMNCounty", C::minnesotaCounties());
    setRegionMultipliers(counties());
    minnesotaSettings(*this, partyPracticeGenerator(), QStringLiteral("Call   Name   State/Province/DX"));
}

void MinnesotaQsoPartyOutsideMinnesota::configureEvents()
{
    minnesotaEvents(*this);
}

qint64 MinnesotaQsoPartyOutsideMinnesota::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 2 : -1;
}

void MinnesotaQsoPartyOutsideMinnesota::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendNameLine(*this, text, qso);
}

// ---- Ohio --------------------------------------------------------------------------------

void OhioQsoPartyInOhio::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "OH", "Ohio", "InfoKindOhio", C::ohioCounties());
    // The same county worked on CW and on SSB thus counts as two multipliers.
    setMultipliersArePerMode(true);
    // The parties use different tables of provinces: eleven here, fourteen for Wisconsin and
    // provinces() for Michigan and Minnesota. They are not interchangeable.
    setRegionMultipliers(regionTable({{&CanadianProvinces::elevenProvinces()},
                                      {&UnitedStatesStates::fiftyStates()},
                                      {&C::ohioCounties()}}));
    setCountryMultipliers(countriesWithoutHome());
    setCountryMultiplierLimit(1);
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void OhioQsoPartyInOhio::configureEvents()
{
    // Only the bands are set; the mode names stay as the base class left them.
    setContestBands(kEightyToTen);
}

qint64 OhioQsoPartyInOhio::qsoPoints(const TransientQso& qso) const
{
    return ohioPoints(*this, qso);
}

void OhioQsoPartyOutsideOhio::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "OH", "Ohio", "InfoKindOhio", C::ohioCounties());
    setMultipliersArePerMode(true);
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void OhioQsoPartyOutsideOhio::configureEvents()
{
    setContestBands(kEightyToTen);
}

qint64 OhioQsoPartyOutsideOhio::qsoPoints(const TransientQso& qso) const
{
    return ohioPoints(*this, qso);
}

// ---- Wisconsin ---------------------------------------------------------------------------

void WisconsinQsoPartyInWisconsin::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "WI", "Wisconsin", "InfoKindWisconsinCounty", C::wisconsinCounties());
    // No country multipliers are set here, unlike in the other three inside classes.
    setRegionMultipliers(regionTable({{&CanadianProvinces::fourteenProvinces()},
                                      {&UnitedStatesStates::fiftyStates()},
                                      {&C::wisconsinCounties()}}));
    wisconsinSettings(*this, partyPracticeGenerator(), QStringLiteral("Call   County"));
}

void WisconsinQsoPartyInWisconsin::configureEvents()
{
    wisconsinEvents(*this);
}

qint64 WisconsinQsoPartyInWisconsin::qsoPoints(const TransientQso& qso) const
{
    return wisconsinPoints(*this, qso);
}

// Band and mode come from the arguments and not from the QSO, so a caller can ask for the key the
// contact would have on another band or mode.
QString WisconsinQsoPartyInWisconsin::qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    return wisconsinKey(*this, qso, band, mode);
}

void WisconsinQsoPartyInWisconsin::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendInfoLine(*this, text, qso);
}

void WisconsinQsoPartyOutsideWisconsin::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "WI", "Wisconsin", "InfoKindWisconsinCounty", C::wisconsinCounties());
    setRegionMultipliers(counties());
    wisconsinSettings(*this, partyPracticeGenerator(), QStringLiteral("Call   State/Province/DX"));
}

void WisconsinQsoPartyOutsideWisconsin::configureEvents()
{
    wisconsinEvents(*this);
}

qint64 WisconsinQsoPartyOutsideWisconsin::qsoPoints(const TransientQso& qso) const
{
    return wisconsinPoints(*this, qso);
}

// Must build the same key as the inside class, which the shared wisconsinKey ensures.
QString WisconsinQsoPartyOutsideWisconsin::qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    return wisconsinKey(*this, qso, band, mode);
}

void WisconsinQsoPartyOutsideWisconsin::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendInfoLine(*this, text, qso);
}
