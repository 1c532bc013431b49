/*
 * Scores 4 m QSOs by distance, borrowing the exchange setup and the Cabrillo line from RSGBUKAC.
 * The April and September classes run the shared initialize() first and then set their event and
 * modes over it.
 */
#include "contest/definitions/RSGB4m.h"

#include "contest/ContestEventFactory.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/RSGBUKAC.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGB4mContest);
QL_REGISTER_CONTEST_RULES(RSGB4mContestApril);
QL_REGISTER_CONTEST_RULES(RSGB4mContestSeptember);

void RSGB4mContest::initialize()
{
    ContestRulesBase::initialize();
    RSGBUKAC::configureDistanceExchange(*this);
    // The band is set after the borrowed exchange setup, so this contest's own band is the one
    // that stands.
    setContestBands({4});
    setQsosArePerDigitalMode(true);
}

qint64 RSGB4mContest::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGB4mContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBUKAC::appendDistanceLine(*this, text, qso, 6);
}

void RSGB4mContestApril::initialize()
{
    RSGB4mContest::initialize();
    configureEvents();
}

void RSGB4mContestApril::configureEvents()
{
    // The first Sunday of April at 09:00 for 3 hours, whatever the catalogue's dates.
    setContestEventTemplate(
        ContestEventFactory::createEvent(9, 1, 1, 4, 10800, QStringLiteral("Mixed"), QStringLiteral("4m")));
    setContestQsoModeNames(RSGBUKAC::allModes());
}

void RSGB4mContestSeptember::initialize()
{
    RSGB4mContest::initialize();
    configureEvents();
}

void RSGB4mContestSeptember::configureEvents()
{
    // Only the length is given here, 10800 seconds or 3 hours, whereas April replaces the whole
    // event template.
    RSGBUKAC::setEventDuration(*this, 10800);
    setContestQsoModeNames(RSGBUKAC::allModes());
}
