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

// ---- 2 m Trophy --------------------------------------------------------------------------

void RSGB2mTrophyContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 2);
    setQsosArePerDigitalMode(true);
}

void RSGB2mTrophyContest::configureEvents()
{
    configurePeriod(*this, 28800, RSGBUKAC::allModes());
}

qint64 RSGB2mTrophyContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB2mTrophyContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

// ---- 2 m Marconi -------------------------------------------------------------------------

void RSGB2mMarconiContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 2);
}

void RSGB2mMarconiContest::configureEvents()
{
    configurePeriod(*this, 86400, {QStringLiteral("CW")});
}

qint64 RSGB2mMarconiContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB2mMarconiContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

// ---- Affiliated societies ----------------------------------------------------------------

void RSGB2mAFS::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 2);
    setQsosArePerDigitalMode(true);
}

void RSGB2mAFS::configureEvents()
{
    configurePeriod(*this, 21600, RSGBUKAC::allModes());
}

qint64 RSGB2mAFS::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB2mAFS::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

void RSGB70cmAFS::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 70);
    setQsosArePerDigitalMode(true);
}

void RSGB70cmAFS::configureEvents()
{
    configurePeriod(*this, 14400, RSGBUKAC::allModes());
}

qint64 RSGB70cmAFS::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB70cmAFS::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

// ---- 70 cm Trophy ------------------------------------------------------------------------

void RSGB70cmTrophyContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 70);
    setQsosArePerDigitalMode(true);
}

void RSGB70cmTrophyContest::configureEvents()
{
    configurePeriod(*this, 21600, RSGBUKAC::allModes());
}

qint64 RSGB70cmTrophyContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB70cmTrophyContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

// ---- 6 m CW ------------------------------------------------------------------------------

void RSGB6mCWContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    configureDistanceContest(*this, 6);
    setGridLocatorType(1);
}

void RSGB6mCWContest::configureEvents()
{
    configurePeriod(*this, 10800, {QStringLiteral("CW")});
}

qint64 RSGB6mCWContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB6mCWContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kWideSerial);
}

// ---- 6 m Trophy --------------------------------------------------------------------------

void RSGB6mTrophyContest::initialize()
{
    ContestRulesBase::initialize();
    // The third Saturday of June at 14:00 for 24 hours, whatever the catalogue's dates.
    setContestEventTemplate(
        ContestEventFactory::createEvent(14, 7, 3, 6, 86400, QStringLiteral("Mixed"), QStringLiteral("6m")));
    setContestQsoModeNames(RSGBUKAC::allModes());
    configureDistanceContest(*this, 6);
    setQsosArePerMode(false);
    setMultipliersArePerMode(false);
    setCountryMultipliers(DefinitionSupport::countryTable(0));
    setHasLocatorMultipliers(true);
}

qint64 RSGB6mTrophyContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB6mTrophyContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kNarrowSerial);
}

// ---- Christmas Cumulatives ---------------------------------------------------------------

void RSGBChristmasCumulatives::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    RSGBUKAC::configureDistanceExchange(*this);
    setContestBands({6, 4, 2, 70});
    setQsosArePerDigitalMode(true);
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryMultipliers(DefinitionSupport::countryTable(0));
    setHasLocatorMultipliers(true);
}

void RSGBChristmasCumulatives::configureEvents()
{
    configurePeriod(*this, 7200, RSGBUKAC::allModes());
}

void RSGBChristmasCumulatives::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, kNarrowSerial);
}
