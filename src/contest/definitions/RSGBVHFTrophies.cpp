/*
 * Sets up, scores and writes Cabrillo lines for a family of distance-based VHF and UHF contests.
 * Each initialize() starts with the base initializer and then replaces what differs; most go
 * through initializeKilometreContest(), which takes a band, a length in seconds and the modes. The
 * exchange and the line layout come from RSGBUKAC, so a change there reaches all these contests.
 */
#include "contest/definitions/RSGBVHFTrophies.h"

#include "contest/ContestEventFactory.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/RSGBUKAC.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGB2mTrophyContest);
QL_REGISTER_CONTEST_RULES(RSGB2mMarconiContest);
QL_REGISTER_CONTEST_RULES(RSGB2mAFS);
QL_REGISTER_CONTEST_RULES(RSGB70cmAFS);
QL_REGISTER_CONTEST_RULES(RSGB70cmTrophyContest);
QL_REGISTER_CONTEST_RULES(RSGB6mCWContest);
QL_REGISTER_CONTEST_RULES(RSGB6mTrophyContest);
QL_REGISTER_CONTEST_RULES(RSGBChristmasCumulatives);

namespace {
// Serials left-aligned in six columns, or written with no blanks added.
constexpr int kWideSerial = 6;
// Zero width means no padding: serial 7 is written as "7", where the six-column form adds five
// blanks after it.
constexpr int kNarrowSerial = 0;

// The catalogue's period with the duration, and the QSO modes.
void configurePeriod(ContestRulesBase& rules, double duration, const QStringList& modes)
{
    RSGBUKAC::setEventDuration(rules, duration);
    rules.setContestQsoModeNames(modes);
}

// The shared part of each initializer: the exchange, then the band.
void configureDistanceContest(ContestRulesBase& rules, quint64 band)
{
    RSGBUKAC::configureDistanceExchange(rules);
    rules.setContestBands({band});
}
} // namespace

// ---- One point per kilometre ------------------------------------------------------------

void RSGBKilometreContest::initializeKilometreContest(quint64 band, double duration, const QStringList& modes,
                                                      bool qsosArePerDigitalMode)
{
    // The base initializer has to come first, so that the settings made below are the ones that
    // stand.
    ContestRulesBase::initialize();
    configurePeriod(*this, duration, modes);
    configureDistanceContest(*this, band);
    // False leaves the base's setting alone instead of clearing it; the two CW-only contests pass
    // false.
    if (qsosArePerDigitalMode)
        setQsosArePerDigitalMode(true);
}

qint64 RSGBKilometreContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGBKilometreContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

void RSGB2mTrophyContest::initialize()
{
    // 28800 seconds are 8 hours. The band is a bare number, so 2 is the 2 m band and 70 further
    // down is 70 cm.
    initializeKilometreContest(2, 28800, RSGBUKAC::allModes(), true);
}

void RSGB2mMarconiContest::initialize()
{
    initializeKilometreContest(2, 86400, {QStringLiteral("CW")}, false);
}

// ---- Affiliated societies ----------------------------------------------------------------

void RSGB2mAFS::initialize()
{
    initializeKilometreContest(2, 21600, RSGBUKAC::allModes(), true);
}

void RSGB70cmAFS::initialize()
{
    initializeKilometreContest(70, 14400, RSGBUKAC::allModes(), true);
}

void RSGB70cmTrophyContest::initialize()
{
    initializeKilometreContest(70, 21600, RSGBUKAC::allModes(), true);
}

void RSGB6mCWContest::initialize()
{
    // 10800 seconds are 3 hours.
    initializeKilometreContest(6, 10800, {QStringLiteral("CW")}, false);
    // Set after the shared setup, so that nothing in it can replace this value.
    setGridLocatorType(1);
}

// ---- 6 m Trophy --------------------------------------------------------------------------

void RSGB6mTrophyContest::initialize()
{
    ContestRulesBase::initialize();
    // The third Saturday of June at 14:00 for 24 hours, whatever the catalogue's dates.
    setContestEventTemplate(
        ContestEventFactory::createEvent(14, 7, 3, 6, 86400, QStringLiteral("Mixed"), QStringLiteral("6m")));
    // configurePeriod() is bypassed because the event above already carries its own length; only
    // the modes remain to be set.
    setContestQsoModeNames(RSGBUKAC::allModes());
    configureDistanceContest(*this, 6);
    setQsosArePerMode(false);
    setMultipliersArePerMode(false);
    setCountryMultipliers(DefinitionSupport::countryTable(0));
    setHasLocatorMultipliers(true);
}

void RSGB6mTrophyContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // Replaces the inherited six-column layout; the points per kilometre are still the inherited
    // ones.
    RSGBUKAC::appendDistanceLine(*this, text, qso, kNarrowSerial);
}

// ---- Christmas Cumulatives ---------------------------------------------------------------

void RSGBChristmasCumulatives::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    RSGBUKAC::configureDistanceExchange(*this);
    // Not built on RSGBKilometreContest, so qsoPoints() stays the base's and distance does not
    // score.
    setContestBands({6, 4, 2, 70});
    setQsosArePerDigitalMode(true);
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryMultipliers(DefinitionSupport::countryTable(0));
    setHasLocatorMultipliers(true);
}

void RSGBChristmasCumulatives::configureEvents()
{
    // 7200 seconds are 2 hours.
    configurePeriod(*this, 7200, RSGBUKAC::allModes());
}

void RSGBChristmasCumulatives::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kNarrowSerial);
}
