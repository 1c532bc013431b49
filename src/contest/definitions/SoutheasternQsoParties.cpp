/*
 * Sets up and scores the Alabama, Florida and Georgia parties, with a rules class for each side of
 * the state line that is covered. A class's initialize() runs the base set-up first, then fills in
 * state, county table and multiplier tables, and configureEvents() names the bands and modes.
 * Points for Florida and Georgia go through one shared function, while Alabama pays a flat rate.
 * The two inside classes hand their exchange and region multiplier questions to a check object
 * shared by its callers, so validation and multiplier codes follow the same county code length.
 */
#include "contest/definitions/SoutheasternQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(AlabamaQsoPartyOutsideAlabama);
QL_REGISTER_CONTEST_RULES(FloridaQsoPartyInFlorida);
QL_REGISTER_CONTEST_RULES(FloridaQsoPartyOutsideFlorida);
QL_REGISTER_CONTEST_RULES(GeorgiaQsoPartyInGeorgia);
QL_REGISTER_CONTEST_RULES(GeorgiaQsoPartyOutsideGeorgia);

using namespace DefinitionSupport;

namespace {

// Country prefixes of the United States, Canada, Hawaii and Alaska. Stations there count through
// the state and province tables, so the list is kept out of Florida's country multipliers.
const QStringList kHomeCountries{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")};

// "SSB" 1, "CW" 2, any other mode nothing.
qint64 cwTwoPhoneOne(const ContestRulesBase& rules, const TransientQso& qso)
{
    // The viability test comes before the mode lookup, so a QSO that fails it gets -1 even in a
    // mode that has points, and -1 stays distinct from a QSO worth nothing.
    if (!rules.maybeViable(qso))
        return -1;
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}, {QStringLiteral("CW"), 2}};
    return QsoPartySupport::pointsByMode(points, qso.mode());
}

const CountyOrStateCheck& floridaCheck()
{
    // Built on the first call and shared from then on, which works because the rules object is
    // passed in with each question instead of being stored. The length 3 has to agree with the
    // wording of the messages, which are written out by hand here.
    static const CountyOrStateCheck check(
        3, {QStringLiteral("Expecting a 3-character Florida county code, not 'FL'."),
            QStringLiteral("Expecting a 3-character Florida county code."),
            QStringLiteral("Expecting a 2-character state or province code, or a 3-character Florida county code.")});
    return check;
}

const CountyOrStateCheck& georgiaCheck()
{
    // The length 4 is given twice, once to the check and once to the message builder. Change both
    // together, or the messages will ask for a different length than the check was given.
    static const CountyOrStateCheck check(
        4, CountyOrStateCheck::formattedMessages(4, QStringLiteral("Georgia"), QStringLiteral("GA")));
    return check;
}

// Keyed by the name of the power category, with the lower power earning the larger factor. Both
// Florida classes use this table, so a change reaches both sides.
const PowerMultiplierTable kFloridaPower{{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 2}, {QStringLiteral("QRP"), 3}};

} // namespace

// ---- Alabama -----------------------------------------------------------------------------

void AlabamaQsoPartyOutsideAlabama::initialize()
{
    // The base set-up goes first so that the values set below are the ones that stand.
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("AL"));
    setStateName(QStringLiteral("Alabama"));
    setCountyInfoKind(QStringLiteral("InfoKindALCounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::alabamaCounties()));
    setReceivedInfoTip(QStringLiteral("AL County"));
    // A multiplier here is an Alabama county. counties() hands back the table stored two steps
    // above, so setCounties() has to come first.
    setRegionMultipliers(counties());
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setDxExchange(1);
    generator->setMaxCountyLines(0);
}

void AlabamaQsoPartyOutsideAlabama::configureEvents()
{
    setContestBands({80, 40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 AlabamaQsoPartyOutsideAlabama::qsoPoints(const TransientQso& qso) const
{
    // The mode plays no part: a viable CW QSO and a viable SSB QSO both bring 2.
    return maybeViable(qso) ? 2 : -1;
}

// ---- Florida -----------------------------------------------------------------------------

void FloridaQsoPartyInFlorida::initialize()
{
    QsoPartyInside::initialize();
    setStateCode(QStringLiteral("FL"));
    setStateName(QStringLiteral("Florida"));
    setCountyInfoKind(QStringLiteral("InfoKindFLCounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::floridaCounties()));
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    setDxExchange(1);
    // This table has states and provinces but no county codes. What a county exchange counts as is
    // decided in regionMultiplierCode() through floridaCheck(), not by looking the county up here.
    setRegionMultipliers(joinedTables({&CanadianProvinces::fourteenProvinces(), &UnitedStatesStates::fiftyStatesAndDC()}));
    // The home prefixes are left out, otherwise a station in the United States or Canada could
    // count as a country besides its state or province.
    setCountryMultipliers(countryTable(0, kHomeCountries));
    // The same state worked on CW and again on SSB gives two multipliers.
    setMultipliersArePerMode(true);
    setPowerMultipliers(kFloridaPower);
    partyPracticeGenerator();
}

void FloridaQsoPartyInFlorida::configureEvents()
{
    setContestBands({40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 FloridaQsoPartyInFlorida::qsoPoints(const TransientQso& qso) const
{
    return cwTwoPhoneOne(*this, qso);
}

// This method and the two below must keep using the same check object, so that an accepted
// exchange, a possible multiplier and its code are judged alike.
bool FloridaQsoPartyInFlorida::infoIsValid(const TransientQso& qso, QLError* error) const
{
    return floridaCheck().infoIsValid(*this, qso, error);
}

bool FloridaQsoPartyInFlorida::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return floridaCheck().couldBeRegionMultiplier(*this, qso);
}

// The error parameter is unnamed and unused, so a caller learns nothing through it; messages come
// from infoIsValid().
QString FloridaQsoPartyInFlorida::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    return floridaCheck().regionMultiplierCode(*this, qso);
}

void FloridaQsoPartyOutsideFlorida::initialize()
{
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("FL"));
    setStateName(QStringLiteral("Florida"));
    setCountyInfoKind(QStringLiteral("InfoKindFLCounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::floridaCounties()));
    setReceivedInfoTip(QStringLiteral("FL County"));
    // From outside only Florida counties count, so the plain county table serves and the class
    // needs no floridaCheck() overrides.
    setRegionMultipliers(counties());
    setMultipliersArePerMode(true);
    setPowerMultipliers(kFloridaPower);
    partyPracticeGenerator()->setDxExchange(1);
}

void FloridaQsoPartyOutsideFlorida::configureEvents()
{
    setContestBands({40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 FloridaQsoPartyOutsideFlorida::qsoPoints(const TransientQso& qso) const
{
    return cwTwoPhoneOne(*this, qso);
}

// ---- Georgia -----------------------------------------------------------------------------

void GeorgiaQsoPartyInGeorgia::initialize()
{
    QsoPartyInside::initialize();
    setStateCode(QStringLiteral("GA"));
    setStateName(QStringLiteral("Georgia"));
    setCountyInfoKind(QStringLiteral("InfoKindGACounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::georgiaCounties()));
    // As in Florida, counties are absent from the table and are left to georgiaCheck(). No country
    // table is set here, unlike in Florida.
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStatesAndDC(), &CanadianProvinces::provinces()}));
    setMultipliersArePerMode(true);
}

void GeorgiaQsoPartyInGeorgia::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10, 6});
    // "Data" is a contest mode here, yet cwTwoPhoneOne() lists no points for it.
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 GeorgiaQsoPartyInGeorgia::qsoPoints(const TransientQso& qso) const
{
    return cwTwoPhoneOne(*this, qso);
}

bool GeorgiaQsoPartyInGeorgia::infoIsValid(const TransientQso& qso, QLError* error) const
{
    // The rules object goes along as an argument because georgiaCheck() is shared and keeps no
    // contest of its own.
    return georgiaCheck().infoIsValid(*this, qso, error);
}

bool GeorgiaQsoPartyInGeorgia::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return georgiaCheck().couldBeRegionMultiplier(*this, qso);
}

QString GeorgiaQsoPartyInGeorgia::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    return georgiaCheck().regionMultiplierCode(*this, qso);
}

void GeorgiaQsoPartyOutsideGeorgia::initialize()
{
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("GA"));
    setStateName(QStringLiteral("Georgia"));
    setCountyInfoKind(QStringLiteral("InfoKindGACounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::georgiaCounties()));
    // Needs the setCounties() call above. With multipliers per mode, one county worked on CW and
    // SSB counts twice.
    setRegionMultipliers(counties());
    setMultipliersArePerMode(true);
}

void GeorgiaQsoPartyOutsideGeorgia::configureEvents()
{
    // Bands and modes repeat those of the inside class by hand; a change to the event has to be
    // made in both.
    setContestBands({160, 80, 40, 20, 15, 10, 6});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 GeorgiaQsoPartyOutsideGeorgia::qsoPoints(const TransientQso& qso) const
{
    return cwTwoPhoneOne(*this, qso);
}
