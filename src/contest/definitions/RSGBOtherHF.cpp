/*
 * Sets up five contests and scores and prints their QSOs. In each class initialize() first runs
 * its parent's version and then states bands, modes and exchange fields, so a later setter call
 * replaces an inherited value. After that the object answers for one QSO at a time: qsoPoints()
 * gives its value and appendCabrillo() adds its log line. A result of -1 marks a QSO that cannot
 * be scored, which is different from 0, a valid contact that earns nothing.
 */
#include "contest/definitions/RSGBOtherHF.h"

#include "contest/ContestEventFactory.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBRoLo);
QL_REGISTER_CONTEST_RULES(RSGBHFLowPowerContest);
QL_REGISTER_CONTEST_RULES(RSGBNFD);
QL_REGISTER_CONTEST_RULES(RSGBSSBFieldDay);
QL_REGISTER_CONTEST_RULES(RSGBHopeQsoParty);

using namespace DefinitionSupport;

namespace {
// Holds what the field days and the Hope party have in common. Bands, modes and the scope of
// multipliers are left out on purpose of sharing, so each caller has to set those itself.
void configureSerialExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(false);
    rules.setCountryMultipliers(countryTable(0));
}
} // namespace

// ---- RoLo --------------------------------------------------------------------------------

void RSGBRoLo::initialize()
{
    ContestRulesBase::initialize();
    // The same isSSB() answer picks the mode here and the event template below, so the two agree.
    setContestQsoModeNames({isSSB() ? QStringLiteral("SSB") : QStringLiteral("CW")});
    setContestBands({80});
    setSentExchangeDescription(QStringLiteral("Call   Report   Grid"));
    setHasSentSerial(false);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Grid});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Grid});
    // The locator is passed along a chain: if the last station gave IO91WM, that is the grid to
    // send in the next QSO.
    setSentInfoTip(QStringLiteral("Grid received in previous QSO"));
    setReceivedInfoTip(QStringLiteral("6-character grid"));
    setQsosArePerBand(false);
    setQsosArePerMode(false);
    if (isSSB())
        setContestEventTemplate(
            ContestEventFactory::createEvent(19, 1, 2, 4, 5400, QStringLiteral("SSB"), QStringLiteral("80m")));
    else
        setContestEventTemplate(
            ContestEventFactory::createEvent(19, 1, 3, 10, 5400, QStringLiteral("CW"), QStringLiteral("80m")));
}

qint64 RSGBRoLo::qsoPoints(const TransientQso& qso) const
{
    // Every viable contact is worth the same; neither the grid nor the distance enters into it.
    return maybeViable(qso) ? 10 : -1;
}

void RSGBRoLo::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += cabrilloText(s.report()) + QLatin1Char(' ') + field(s.grid(), 12) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + cabrilloText(r.report()) + QLatin1Char(' ') + cabrilloText(r.grid()) + QLatin1Char('\n');
}

// ---- Low Power ---------------------------------------------------------------------------

void RSGBHFLowPowerContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands({80, 40, 20});
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   Power"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Power});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Power});
    setQsosArePerBand(true);
    setQsosArePerMode(false);
}

qint64 RSGBHFLowPowerContest::qsoPoints(const TransientQso& qso) const
{
    // Viability comes first so that a refused QSO gives -1 before its power or call is looked at.
    if (!maybeViable(qso))
        return -1;
    const QString& power = qso.receivedExchange.power();
    // Power is tested before the kind of station, so a high-power entry earns 5 even when the
    // station is portable. The match on QRO is exact and case-sensitive. An empty power passes
    // this test and is scored by the call below, as 10 or 15.
    if (power.startsWith(QLatin1Char('-')) || power == QLatin1String("QRO"))
        return 5;
    return Callsigns::isFixedStation(qso.receivedExchange.call()) ? 10 : 15;
}

void RSGBHFLowPowerContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Serials are cut down to their leading number before they are laid out, so text after the
    // digits does not reach the line.
    text += field(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 6, 3, true) + QLatin1Char(' ')
            + field(s.power(), 6) + QLatin1Char(' ') + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3)
            + QLatin1Char(' ') + number(leadingNumber(r.serial()), 6, 3, true) + QLatin1Char(' ') + field(r.power(), 6)
            + QLatin1Char('\n');
}

// ---- Field days --------------------------------------------------------------------------

void RSGBNFD::initialize()
{
    ContestRulesBase::initialize();
    // configureEvents() is not virtual, so this call sets CW even when the object is an SSB Field
    // Day; that class has to set its own mode afterwards.
    configureEvents();
    setContestBands({160, 80, 40, 20, 15, 10});
    configureSerialExchange(*this);
    setMultipliersArePerBand(true);
}

void RSGBNFD::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

// Works from the two calls and a flag alone, so it needs no rules object. Two fixed stations earn
// 0, a portable working a fixed one earns 2 in Europe or 3 outside, and working a portable earns 4
// or 6 whatever the own station is.
qint64 RSGBNFD::fieldDayPoints(const QString& ownCall, const QString& theirCall, bool theyAreInEurope)
{
    const bool ownFixed = Callsigns::isFixedStation(ownCall);
    const bool theyAreFixed = Callsigns::isFixedStation(theirCall);
    if (ownFixed && theyAreFixed)
        return 0;
    if (!ownFixed && theyAreFixed)
        return theyAreInEurope ? 2 : 3;
    // Only a worked station that is not fixed gets this far, because both cases with a fixed one
    // have returned.
    return theyAreInEurope ? 4 : 6;
}

qint64 RSGBNFD::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // The pointer is tested before its continent is read, so a call without multiplier info is
    // scored as outside Europe.
    const qint64 points = fieldDayPoints(qso.sentExchange.call(), qso.receivedExchange.call(),
                                         theirs && theirs->continent == QLatin1String("EU"));
    // Doubling follows the table: a European portable worked on 160 m gives 4 * 2 = 8, and a pair
    // of fixed stations stays at 0.
    return qso.band() == 160 ? points * 2 : points;
}

void RSGBNFD::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    appendCabrilloQsoSerial(text, cabrilloSafe(qso));
}

// The same points and lines as National Field Day, on SSB without 160 m, each country once.
void RSGBSSBFieldDay::initialize()
{
    RSGBNFD::initialize();
    // From here on, the CW mode, the 160 m band and the per-band multipliers set by the parent are
    // replaced. Moving these calls above the parent's initialize() would bring the CW settings
    // back.
    configureEvents();
    setContestBands({80, 40, 20, 15, 10});
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(true);
}

void RSGBSSBFieldDay::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("SSB")});
}

// ---- Hope QSO party ----------------------------------------------------------------------

void RSGBHopeQsoParty::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setContestBands({80, 40, 20, 15, 10});
    configureSerialExchange(*this);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
}

void RSGBHopeQsoParty::configureEvents()
{
    // The contest's name decides the mode by its ending, and RTTY is entered under the mode name
    // FSK. A name with none of the three endings leaves the modes as they were.
    const QString name = contestName();
    if (name.endsWith(QLatin1String("CW")))
        setContestQsoModeNames({QStringLiteral("CW")});
    else if (name.endsWith(QLatin1String("SSB")))
        setContestQsoModeNames({QStringLiteral("SSB")});
    else if (name.endsWith(QLatin1String("RTTY")))
        setContestQsoModeNames({QStringLiteral("FSK")});
}

qint64 RSGBHopeQsoParty::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Without both continents there is no telling a 1-point QSO from a 3-point one, so the QSO is
    // refused instead of guessed at.
    if (!mine || !theirs || mine->continent.isEmpty() || theirs->continent.isEmpty())
        return -1;
    const qint64 points = mine->continent == theirs->continent ? 1 : 3;
    // The two band tests are joined before the choice is made, so both 15 m and 10 m double.
    // Another continent on 15 m gives 3 * 2 = 6, while one's own continent on 40 m gives 1.
    return qso.band() == 15 || qso.band() == 10 ? points * 2 : points;
}

void RSGBHopeQsoParty::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
