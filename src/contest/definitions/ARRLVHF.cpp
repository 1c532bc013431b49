/*
 * Sets up and scores two grid-exchange contests on top of ContestRulesBase. Each initialize runs
 * the base setup, then a shared helper for the grid exchange, then applies its own band list.
 * Scoring starts with maybeViable and returns -1 for a QSO that earns nothing; one class then
 * reads its points from a band table, while the other multiplies a band factor by the distance.
 * Both write a Cabrillo line as the common preamble followed by sent grid, received call and
 * received grid.
 */
#include "contest/definitions/ARRLVHF.h"

#include <cmath>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ARRLVHF);
QL_REGISTER_CONTEST_RULES(ARRL125cmAndUp);

using namespace DefinitionSupport;

namespace {

// Call and grid, rovers by grid, one QSO per station and band in any mode.
void configureGridExchange(ContestRulesBase& rules, const QString& tip, int locatorType)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Grid"));
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    rules.setSentInfoTip(tip);
    rules.setReceivedInfoTip(tip);
    // The locator type has to agree with the tip: the callers pass 0 with the 4-character tip and
    // 1 with the 6-character one.
    rules.setGridLocatorType(locatorType);
    rules.setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"),
                                  QStringLiteral("Data"), QStringLiteral("FM")});
    rules.setHasRovers(true);
    rules.setRoverLocationEntryField(EntryField::Grid);
    rules.setQsosArePerBand(true);
}

} // namespace

// ---- ARRL VHF ----------------------------------------------------------------------------

void ARRLVHF::initialize()
{
    ContestRulesBase::initialize();
    configureGridExchange(*this, QStringLiteral("4-character grid"), 0);
    setContestBands({6, 2, 222, 70, 902, 1200, 2300, 3300, 5650});
    setHasLocatorMultipliers(true);
    setMultipliersArePerBand(true);
}

qint64 ARRLVHF::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    switch (qso.band()) {
    case 6:
    case 2: return 1;
    case 222:
    case 70: return 2;
    case 902:
    // The January event pays more on these two bands, so a 902 QSO is worth 4 there and 3
    // otherwise. The test is case-sensitive and rests on the wording of the contest name.
    case 1200: return contestName().contains(QLatin1String("January")) ? 4 : 3;
    default: return -1; // 2300 MHz and up count no points here
    }
}

void ARRLVHF::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    text += field(qso.sentExchange.grid(), 6) + QLatin1Char(' ') + field(qso.receivedExchange.call(), 13)
            + QLatin1Char(' ') + field(qso.receivedExchange.grid(), 6) + QLatin1Char('\n');
}

// ---- 222 MHz and up ----------------------------------------------------------------------

void ARRL125cmAndUp::initialize()
{
    ContestRulesBase::initialize();
    configureGridExchange(*this, QStringLiteral("6-character grid"), 1);
    setContestBands({222, 70, 902, 1200});
}

qint64 ARRL125cmAndUp::pointsForDistance(quint64 band, double metres)
{
    qint64 factor;
    switch (band) {
    case 70: factor = 1; break;
    case 222: factor = 2; break;
    case 902: factor = 4; break;
    case 1200: factor = 2; break;
    default: return -1;
    }
    // Part kilometres are dropped and one is added, so a contact at no distance still scores:
    // 123456 m on 222 gives 2 * (123 + 1) = 248. An unknown distance arrives negative and counts
    // as 0 km, which leaves just the band factor.
    const qint64 kilometres = metres < 0 ? 0 : qint64(std::trunc(metres / 1000.0));
    return factor * (kilometres + 1);
}

qint64 ARRL125cmAndUp::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return pointsForDistance(qso.band(), scoringDistance(qso));
}

void ARRL125cmAndUp::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    text += cabrilloText(qso.sentExchange.grid()) + QLatin1Char(' ') + field(qso.receivedExchange.call(), 13)
            + QLatin1Char(' ') + cabrilloText(qso.receivedExchange.grid()) + QLatin1Char('\n');
}
