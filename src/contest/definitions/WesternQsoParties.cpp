/*
 * Scores four state QSO parties, each with one rules class for stations inside the state and one
 * for stations outside it. Every initialize runs its base first, then sets the area with its
 * counties, then the multiplier tables; configureEvents sets the bands. For a logged QSO,
 * qsoPoints gives the points by mode, and the region and country methods of the inside classes
 * decide what it can count as. The outside classes take the counties as their region multipliers.
 * Arizona and Idaho leave the received information to a shared check object, while California and
 * Colorado carry their own tests.
 */
#include "contest/definitions/WesternQsoParties.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ArizonaQsoPartyInArizona);
QL_REGISTER_CONTEST_RULES(ArizonaQsoPartyOutsideArizona);
QL_REGISTER_CONTEST_RULES(CaliforniaQsoPartyInCalifornia);
QL_REGISTER_CONTEST_RULES(CaliforniaQsoPartyOutsideCalifornia);
QL_REGISTER_CONTEST_RULES(ColoradoQsoPartyInColorado);
QL_REGISTER_CONTEST_RULES(ColoradoQsoPartyOutsideColorado);
QL_REGISTER_CONTEST_RULES(IdahoQsoPartyInIdaho);
QL_REGISTER_CONTEST_RULES(IdahoQsoPartyOutsideIdaho);

using namespace QsoPartyTables;
using C = UnitedStatesCounties;

namespace {

const QList<quint64> kArizonaBands{160, 80, 40, 20, 15, 10, 6, 2};
const QList<quint64> kColoradoBands{160, 80, 40, 20, 15, 10, 6, 2, 70};
// Shared by both Colorado classes, so a change here alters the score of inside and outside entries
// alike.
const PowerMultiplierTable kColoradoPower{{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 2}, {QStringLiteral("QRP"), 3}};

// SSB is the one mode listed; the closing 2 is the value for modes that are not in the list.
// Arizona and Idaho use it for both of their classes.
qint64 phoneOneOtherTwo(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("SSB"), 1}}, 2);
}

// The listed mode is CW here, so SSB falls under the closing 2. Used by both California classes.
qint64 cwThreeOtherTwo(const ContestRulesBase& rules, const TransientQso& qso)
{
    return pointsByMode(rules, qso, {{QLatin1String("CW"), 3}}, 2);
}

// Built once, on the first call, and handed out by reference, so the three methods that use it
// judge a QSO by the same county code length of 3. That length is what tells a county from a
// 2-character state or province.
const CountyOrStateCheck& arizonaCheck()
{
    static const CountyOrStateCheck check(
        3, {QStringLiteral("Expecting a 3-character Arizona county code, not 'AZ'."),
            QStringLiteral("Expecting a 3-character Arizona county code."),
            QStringLiteral("Expecting a 2-character state or province code, or a 3-character Arizona county code.")});
    return check;
}

const CountyOrStateCheck& idahoCheck()
{
    static const CountyOrStateCheck check(
        3, CountyOrStateCheck::formattedMessages(3, QStringLiteral("Idaho"), QStringLiteral("ID")));
    return check;
}

// Hawaii (KH6) and Alaska (KL) are countries of their own in the DXCC list but also US states, so
// they stand beside K and VE. Colorado uses this both for the points and for choosing between
// region and country multipliers; a code added here changes both.
bool isHomeCode(const QString& code)
{
    return code == QLatin1String("K") || code == QLatin1String("VE") || code == QLatin1String("KH6")
        || code == QLatin1String("KL");
}

} // namespace

// ---- Arizona -----------------------------------------------------------------------------

void ArizonaQsoPartyInArizona::initialize()
{
    // The base goes first; whatever it sets that is set again below takes the later value.
    QsoPartyInside::initialize();
    setArea(*this, "AZ", "Arizona", "InfoKindArizonaCounty", C::arizonaCounties());
    setDxExchange(1);
    // Provinces and the fifty states only: the counties are not in this table, nor is DC, which
    // Colorado's table includes.
    setRegionMultipliers(regionTable({{&CanadianProvinces::provinces()}, {&UnitedStatesStates::fiftyStates()}}));
    setCountryMultipliers(countriesWithoutHome());
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    partyPracticeGenerator();
}

void ArizonaQsoPartyInArizona::configureEvents()
{
    setContestBands(kArizonaBands);
}

qint64 ArizonaQsoPartyInArizona::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

// The base test comes first. If it fails, the information is not looked at, so error keeps what
// the base reported.
bool ArizonaQsoPartyInArizona::maybeViable(const TransientQso& qso, QLError* error) const
{
    return ContestRulesBase::maybeViable(qso, error) && infoIsValid(qso, error);
}

bool ArizonaQsoPartyInArizona::infoIsValid(const TransientQso& qso, QLError* error) const
{
    return arizonaCheck().infoIsValid(*this, qso, error);
}

bool ArizonaQsoPartyInArizona::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return arizonaCheck().couldBeRegionMultiplier(*this, qso);
}

// The error argument is left unused: a QSO that yields no code is not explained here, the messages
// belong to infoIsValid.
QString ArizonaQsoPartyInArizona::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    return arizonaCheck().regionMultiplierCode(*this, qso);
}

void ArizonaQsoPartyOutsideArizona::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "AZ", "Arizona", "InfoKindArizonaCounty", C::arizonaCounties());
    setReceivedInfoTip(QStringLiteral("AZ County"));
    // Reads counties() after setArea has been given the county table; keep that order.
    setRegionMultipliers(counties());
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    // The DX exchange is set on the practice generator alone; the inside class sets it on the
    // rules themselves.
    partyPracticeGenerator()->setDxExchange(1);
}

void ArizonaQsoPartyOutsideArizona::configureEvents()
{
    setContestBands(kArizonaBands);
}

qint64 ArizonaQsoPartyOutsideArizona::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

// ---- California --------------------------------------------------------------------------

void CaliforniaQsoPartyInCalifornia::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "CA", "California", "InfoKindCACounty", C::californiaCounties());
    useSerialExchange(*this, QStringLiteral("Call   Serial   County"));
    setRegionMultipliers(regionTable({{&CanadianProvinces::provinces()}, {&UnitedStatesStates::fiftyStates()}}));
    // Caps the regions that count. With all fifty states worked, California itself through its
    // counties, only 8 provinces more can add to the score.
    setRegionMultiplierLimit(58);
    partyPracticeGenerator()->setReportType(QsoPartyPracticeGenerator::SerialNumber);
}

void CaliforniaQsoPartyInCalifornia::configureEvents()
{
    setContestBands(Bands::hfContestBands());
}

qint64 CaliforniaQsoPartyInCalifornia::qsoPoints(const TransientQso& qso) const
{
    return cwThreeOtherTwo(*this, qso);
}

// The length of the information picks the test: 2 characters are looked up among the states and
// provinces, 4 among the counties, and any other length is refused with a message that names all
// the choices. So "NV" passes as a state, "CA" is refused, and a 3-character text gets the last
// message.
bool CaliforniaQsoPartyInCalifornia::infoIsValid(const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    // Empty information is invalid but leaves error untouched, so no message goes with it.
    if (info.isEmpty())
        return false;
    // Must come before the length test: "DX" has 2 characters and would otherwise be looked up as
    // a state or province.
    if (info == QLatin1String("DX"))
        return true;
    if (info.size() == 2) {
        // Must come before the table lookup: California is one of the fifty states, so "CA" would
        // be found there and accepted, although a station inside the state has to send its county.
        if (info == QLatin1String("CA"))
            return QsoPartySupport::refuseInfo(error, info,
                                               QStringLiteral("Expecting a 4-character California county code, not 'CA'."));
        // A missing table is treated like an unknown code: the information is refused.
        const auto regions = regionMultipliers();
        if (regions && regions->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code."));
    }
    if (info.size() == 4) {
        const auto table = counties();
        if (table && table->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 4-character California county code."));
    }
    return QsoPartySupport::refuseInfo(
        error, info,
        QStringLiteral("Expecting a 2-character state or province code, a 4-character California county code, or 'DX'."));
}

// Turns every 4-character county into the one state code, so working many counties still gives a
// single region. Only the length is tested here; whether the county exists is for infoIsValid to
// say. Other texts, "DX" included, are returned as received.
QString CaliforniaQsoPartyInCalifornia::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    const QString info = qso.receivedExchange.info();
    return info.size() == 4 ? stateCode() : info;
}

void CaliforniaQsoPartyInCalifornia::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSerialLine(*this, text, qso);
}

void CaliforniaQsoPartyOutsideCalifornia::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "CA", "California", "InfoKindCACounty", C::californiaCounties());
    setReceivedInfoTip(QStringLiteral("CA County"));
    useSerialExchange(*this, QStringLiteral("Call   Serial   State/Province/DX"));
    // Here each county counts under its own code, unlike the inside class, which folds them all
    // into the state.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setReportType(QsoPartyPracticeGenerator::SerialNumber);
}

void CaliforniaQsoPartyOutsideCalifornia::configureEvents()
{
    setContestBands(Bands::hfContestBands());
}

qint64 CaliforniaQsoPartyOutsideCalifornia::qsoPoints(const TransientQso& qso) const
{
    return cwThreeOtherTwo(*this, qso);
}

void CaliforniaQsoPartyOutsideCalifornia::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSerialLine(*this, text, qso);
}

// ---- Colorado ----------------------------------------------------------------------------

void ColoradoQsoPartyInColorado::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "CO", "Colorado", "InfoKindCOCounty", C::coloradoCounties());
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    useNameExchange(*this, QStringLiteral("Call   Name   County"));
    setDxExchange(1);
    // The counties are part of this table, so each can count under its own code instead of as the
    // state, and DC counts beside the fifty states.
    setRegionMultipliers(regionTable(
        {{&UnitedStatesStates::fiftyStatesAndDC()}, {&CanadianProvinces::provinces()}, {&C::coloradoCounties()}}));
    setCountryMultipliers(countriesWithoutHome());
    setMultipliersArePerMode(true);
    setScoreIsInsideOut(true);
    setPowerMultipliers(kColoradoPower);
    // bonusPoints counts QSOs with bonus stations, so the calls have to be loaded before a log is
    // scored.
    loadBonusCalls(QStringLiteral("COQP"));
    partyPracticeGenerator()->setReportType(QsoPartyPracticeGenerator::NameFromList);
}

void ColoradoQsoPartyInColorado::configureEvents()
{
    setContestBands(kColoradoBands);
}

// Gives -1 for a QSO that is not viable and 0 for a viable one outside the band of a single-band
// entry. Without a log the band is taken as "All", so no QSO is left out for its band.
qint64 ColoradoQsoPartyInColorado::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // A single-band entry scores only its band; "Three Bands" is no single band.
    const QString band = log() ? log()->categoryBand() : QStringLiteral("All");
    if (band != QLatin1String("All") && band != QLatin1String("Three Bands") && band != qso.bandName())
        return 0;
    return pointsHelper(qso);
}

// Does not test viability or the entry's band; qsoPoints does that before calling it. A CW QSO
// gives 2 with a KH6 station and 4 with a country outside the four home codes; on SSB these are 1
// and 2. A QSO without a country record takes the doubled value too.
qint64 ColoradoQsoPartyInColorado::pointsHelper(const TransientQso& qso) const
{
    const qint64 points = qso.mode() == QLatin1String("SSB") ? 1 : 2;
    const MultiplierInfoPtr country = infoForQso(qso);
    return country && isHomeCode(country->code) ? points : 2 * points;
}

// The first test that fits wins, and an empty string means that none did. DC is told by the
// received text, and it is asked before the country test, which turns down all home countries.
QString ColoradoQsoPartyInColorado::infoKind(const TransientQso& qso) const
{
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (qso.receivedExchange.info() == QLatin1String("DC"))
        return QStringLiteral("InfoKindDistrictOfColumbia");
    if (couldBeCountryMultiplier(qso))
        return QStringLiteral("InfoKindCountryCode");
    return {};
}

// Decides by the country record alone and does not look at the received information. Without a
// record the answer is no.
bool ColoradoQsoPartyInColorado::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const MultiplierInfoPtr country = infoForQso(qso);
    return country && isHomeCode(country->code);
}

// Rules out region multipliers first, so one QSO can never be both kinds. What is left needs a
// country record whose code is in the multiplier table.
bool ColoradoQsoPartyInColorado::couldBeCountryMultiplier(const TransientQso& qso) const
{
    if (couldBeRegionMultiplier(qso))
        return false;
    const MultiplierInfoPtr country = infoForQso(qso);
    const auto table = countryMultipliers();
    return country && table && table->contains(country->code);
}

// Counts QSOs, not stations: three QSOs with bonus stations add 1500.
qint64 ColoradoQsoPartyInColorado::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return 500 * qsosWithAnyBonusStation(*this, qsos);
}

void ColoradoQsoPartyInColorado::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendNameLine(*this, text, qso);
}

void ColoradoQsoPartyOutsideColorado::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "CO", "Colorado", "InfoKindCOCounty", C::coloradoCounties());
    useNameExchange(*this, QStringLiteral("Call   Name   State/Province/DXCC"));
    setRegionMultipliers(counties());
    setMultipliersArePerMode(true);
    setPowerMultipliers(kColoradoPower);
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setDxExchange(1);
    generator->setReportType(QsoPartyPracticeGenerator::NameFromList);
}

void ColoradoQsoPartyOutsideColorado::configureEvents()
{
    setContestBands(kColoradoBands);
}

// The same values that pointsHelper gives an inside station for a doubled QSO: 2 on SSB, 4
// otherwise.
qint64 ColoradoQsoPartyOutsideColorado::qsoPoints(const TransientQso& qso) const
{
    return pointsByMode(*this, qso, {{QLatin1String("SSB"), 2}}, 4);
}

void ColoradoQsoPartyOutsideColorado::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendNameLine(*this, text, qso);
}

// ---- Idaho -------------------------------------------------------------------------------

void IdahoQsoPartyInIdaho::initialize()
{
    QsoPartyInside::initialize();
    setArea(*this, "ID", "Idaho", "InfoKindIdahoCounty", C::idahoCounties());
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    setDxExchange(1);
    setRegionMultipliers(regionTable({{&UnitedStatesStates::fiftyStates()}, {&CanadianProvinces::provinces()}}));
    // Passes the rules' own country list, where Arizona and Colorado rely on the default argument.
    setCountryMultipliers(countriesWithoutHome(countryListId()));
    setMultipliersArePerMode(true);
    partyPracticeGenerator()->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
}

void IdahoQsoPartyInIdaho::configureEvents()
{
    setContestBands(Bands::hfContestBands());
    // Limits the contest to these three mode names. The outside class sets the same list; change
    // both together.
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 IdahoQsoPartyInIdaho::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}

// This method and the two below ask the same check object, so validity, multiplier test and code
// follow one reading of the information.
bool IdahoQsoPartyInIdaho::infoIsValid(const TransientQso& qso, QLError* error) const
{
    return idahoCheck().infoIsValid(*this, qso, error);
}

bool IdahoQsoPartyInIdaho::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return idahoCheck().couldBeRegionMultiplier(*this, qso);
}

QString IdahoQsoPartyInIdaho::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    return idahoCheck().regionMultiplierCode(*this, qso);
}

void IdahoQsoPartyOutsideIdaho::initialize()
{
    QsoPartyOutside::initialize();
    setArea(*this, "ID", "Idaho", "InfoKindIdahoCounty", C::idahoCounties());
    setRegionMultipliers(counties());
    setMultipliersArePerMode(true);
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
    generator->setDxExchange(1);
}

void IdahoQsoPartyOutsideIdaho::configureEvents()
{
    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 IdahoQsoPartyOutsideIdaho::qsoPoints(const TransientQso& qso) const
{
    return phoneOneOtherTwo(*this, qso);
}
