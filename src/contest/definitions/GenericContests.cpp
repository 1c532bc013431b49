/*
 * Defines three contests without a sponsor, each through an initialize() that runs the base setup
 * and then sets its own fields, bands, modes and multipliers. All three take their modes from one
 * shared list. Their Cabrillo writers follow one pattern: the common preamble, then the sent part,
 * the other station's call and the received part, parted by single spaces and closed by a line
 * feed. They append to the text, so lines already in it are kept.
 */
#include "contest/definitions/GenericContests.h"

#include "contest/ContestEventFactory.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(GenericGridContest);
QL_REGISTER_CONTEST_RULES(GenericSerialNumberContest);
QL_REGISTER_CONTEST_RULES(SpecialEventStation);

using namespace DefinitionSupport;

namespace {
// Shared by the three contests below, so a mode added here reaches all of them. The list is built
// once, on first use.
const QStringList& everyMode()
{
    static const QStringList modes{QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"),
                                   QStringLiteral("Data"), QStringLiteral("FM")};
    return modes;
}
} // namespace

// ---- Grid squares ------------------------------------------------------------------------

void GenericGridContest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Grid   Info"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Grid, EntryField::Info});
    setSentInfoString(QStringLiteral(""));
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Grid, EntryField::Info});
    setContestBands(Bands::contestBands());
    setContestQsoModeNames(everyMode());
    setQsosArePerBand(true);
    // Together with the per-band flag below, the same grid counts again on another band: one grid
    // worked on 20m and 40m gives two multipliers.
    setHasLocatorMultipliers(true);
    setGridLocatorType(0);
    setMultipliersArePerBand(true);
    // A station worked again with another info (its own or ours) is a new QSO.
    setHasRovers(true);
    setRoverLocationEntryField(EntryField::Info);
    setInfoMightBeCounties(true);
}

QString GenericGridContest::infoKind(const TransientQso&) const
{
    // The kind is the same for every QSO, which is why the parameter has no name.
    return QStringLiteral("InfoKindDashDash");
}

void GenericGridContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Fixed order of fields: sent report and grid, the call worked, then the received report and
    // grid, with both sides using the same widths of 3 and 6.
    text += field(s.report(), 3) + QLatin1Char(' ') + field(s.grid(), 6) + QLatin1Char(' ')
            + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + field(r.grid(), 6) + QLatin1Char('\n');
}

// ---- Serial numbers ----------------------------------------------------------------------

void GenericSerialNumberContest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   Info"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Info});
    setSentInfoString(QStringLiteral(""));
    setHasSentSerial(true);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial, EntryField::Info});
    setContestQsoModeNames(everyMode());
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    // Takes country list 0 without a filter. With the two flags below, a country worked on 20m in
    // CW and SSB and on 40m in CW gives three multipliers.
    setCountryMultipliers(countryTable(0));
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
}

QString GenericSerialNumberContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindDashDash");
}

void GenericSerialNumberContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Serials are reduced to their leading number before formatting, so they are written as
    // numbers and not as the text that was typed. The sent and received serials must keep the same
    // format arguments for their columns to agree.
    text += field(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 6, 3, true)
            + QLatin1Char(' ') + cabrilloText(s.info()) + QLatin1Char(' ') + field(r.call(), 13) + QLatin1Char(' ')
            + field(r.report(), 3) + QLatin1Char(' ') + number(leadingNumber(r.serial()), 6, 3, true)
            + QLatin1Char(' ') + cabrilloText(r.info()) + QLatin1Char('\n');
}

PracticeExchangeGenerator* GenericSerialNumberContest::practiceGenerator() const
{
    // The method is const but the slot wants a non-const pointer to the rules, hence the cast. The
    // generator may change the rules through that pointer only if the object itself was not
    // created const.
    return m_generator.get(const_cast<GenericSerialNumberContest*>(this));
}

// ---- Special-event stations --------------------------------------------------------------

void SpecialEventStation::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Notes});
    setContestBands(Bands::allBands());
    setContestQsoModeNames(everyMode());
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setQsosArePerDigitalMode(true);
    setCountryMultipliers(countryTable(0));
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
}

// Sixty days from the first of January.
void SpecialEventStation::configureEvents()
{
    // The length is in seconds: 60 * 86400 = 5184000.
    setContestEventTemplate(ContestEventFactory::createEventOnDayNumber(0, 1, 1, 5184000, QStringLiteral("Mixed"),
                                                                       QStringLiteral("All")));
}

void SpecialEventStation::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // The sent text is expanded from the message token "&" when the line is written, not read from
    // the QSO. Without the message service it is empty, and the line is still written.
    const auto messages = RulesServices::sentExchangeText();
    const QString sent = messages ? messages->expandSentExchangeToken(QStringLiteral("&")) : QString();
    appendCabrilloQsoPreamble(text, qso, 13);
    // This exchange has no info field, so the QSO's notes take the place of the received
    // information at the end of the line.
    text += field(qso.sentExchange.report(), 3) + QLatin1Char(' ') + cabrilloText(sent)
            + QLatin1Char(' ') + field(qso.receivedExchange.call(), 13) + QLatin1Char(' ')
            + field(qso.receivedExchange.report(), 3) + QLatin1Char(' ') + cabrilloText(qso.notes)
            + QLatin1Char('\n');
}
