/*
 * Scores contacts by distance, requires a UK station on at least one side and adds a bonus for
 * locator squares. RSGBUKAC supplies the common exchange, check and log line; the classes below it
 * run its initialize() and then narrow band, duration and modes. Its static helpers take the rules
 * object as an argument, so contests outside this class family can use them too.
 */
#include "contest/definitions/RSGBUKAC.h"

#include <limits>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBUKAC);
QL_REGISTER_CONTEST_RULES(RSGBUKAC2m);
QL_REGISTER_CONTEST_RULES(RSGBUKAC4m);
QL_REGISTER_CONTEST_RULES(RSGBUKAC6m);
QL_REGISTER_CONTEST_RULES(RSGBUKAC70cm);
QL_REGISTER_CONTEST_RULES(RSGBUKAC23cm);
QL_REGISTER_CONTEST_RULES(RSGBMGMAC);
QL_REGISTER_CONTEST_RULES(RSGBFMAC);
QL_REGISTER_CONTEST_RULES(RSGB2mFMAC);
QL_REGISTER_CONTEST_RULES(RSGB70cmFMAC);

using namespace DefinitionSupport;

// ---- Shared by the RSGB VHF contests -----------------------------------------------------

const QSet<QString>& RSGBUKAC::unitedKingdomCodes()
{
    // Made once, on first use, whichever thread gets there first; never changed.
    static const QSet<QString> codes{QStringLiteral("G"),  QStringLiteral("GD"), QStringLiteral("GI"),
                                     QStringLiteral("GJ"), QStringLiteral("GM"), QStringLiteral("GU"),
                                     QStringLiteral("GW")};
    // The set lives until the program ends, so callers may keep the reference.
    return codes;
}

QStringList RSGBUKAC::allModes()
{
    return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data"),
            QStringLiteral("FM")};
}

void RSGBUKAC::configureDistanceExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial   6-character Grid"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Grid});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial, EntryField::Grid});
}

QString RSGBUKAC::serialColumn(const QString& serial, int width)
{
    QString column;
    appendSerialColumn(column, serial, width);
    return column;
}

void RSGBUKAC::appendSerialColumn(QString& line, const QString& serial, int width)
{
    // The leading number is unsigned but the writer takes a signed one. Values above the signed
    // maximum are held at that maximum, because a plain conversion could turn them negative. An
    // ordinary serial such as 7 comes out as 007.
    const quint64 value = leadingNumber(serial);
    appendSignedNumber(line,
                       value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : qint64(value),
                       width, 3);
}

void RSGBUKAC::appendDistanceLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso,
                                  int serialWidth)
{
    // The preamble goes first and the exchange columns follow it, sent side before received side.
    // The blanks between columns are added here, so a serialWidth of 0 still leaves the serial
    // separated from the grid.
    rules.appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    const QLatin1Char blank(' ');
    appendColumn(text, s.report(), 3);
    text += blank;
    appendSerialColumn(text, s.serial(), serialWidth);
    text += blank;
    appendColumn(text, s.grid(), 6);
    text += blank;
    appendColumn(text, r.call(), 13);
    text += blank;
    appendColumn(text, r.report(), 3);
    text += blank;
    appendSerialColumn(text, r.serial(), serialWidth);
    text += blank;
    appendColumn(text, r.grid(), 6);
    text += QLatin1Char('\n');
}

void RSGBUKAC::setEventDuration(ContestRulesBase& rules, double seconds)
{
    const ContestEventTemplatePtr current = rules.contestEventTemplate();
    // Changes a copy and then installs it, so that any other holder of the current template keeps
    // its duration. If there is no template yet, a default one receives the duration.
    auto changed = current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
    changed->setDuration(seconds);
    rules.setContestEventTemplate(changed);
}

QSet<QString> RSGBUKAC::workedSquares(const QList<const TransientQso*>& qsos)
{
    QSet<QString> squares;
    for (const TransientQso* qso : qsos) {
        if (!qso)
            continue;
        // Only the first four characters count, in upper case: IO91WM and io91ab both become IO91
        // and add one square.
        const QString square = qso->receivedExchange.grid().left(4).toUpper();
        // left(4) returns a shorter text when the grid is short, so the size is checked as well as
        // the locator's validity; an empty grid adds nothing.
        if (square.size() == 4 && QLLocation::isValidLocator(square))
            squares.insert(square);
    }
    return squares;
}

// ---- UK activity contests ----------------------------------------------------------------

void RSGBUKAC::initialize()
{
    ContestRulesBase::initialize();
    // The result is dropped on purpose: the call builds the shared set during setup, so later
    // checks just read it.
    unitedKingdomCodes();
    configureDistanceExchange(*this);
    setQsosArePerDigitalMode(true);
}

bool RSGBUKAC::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The general checks run first and report their own error, so the UK rule is applied only to
    // QSOs that pass them.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    const QSet<QString>& uk = unitedKingdomCodes();
    // Both sides must be resolved, even though one UK code is enough. If either lookup returns
    // null, the QSO is refused.
    if (mine && theirs && (uk.contains(mine->code) || uk.contains(theirs->code)))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("At least one side of the QSO must be UK: G GD GI GJ GM GU GW."), 1);
}

qint64 RSGBUKAC::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

qint64 RSGBUKAC::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Counts distinct squares, not QSOs: contacts with IO91, IO91 and JO01 give 2 * 500 = 1000.
    return 500 * qint64(workedSquares(qsos).size());
}

void RSGBUKAC::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendDistanceLine(*this, text, qso, 0);
}

void RSGBUKACBand::initializeBand(quint64 band)
{
    // The class name in this call matters. A plain initialize() would dispatch to the band class,
    // which calls initializeBand() again, and the two would recurse without end.
    RSGBUKAC::initialize();
    configureEvents();
    setContestBands({band});
}

void RSGBUKACBand::configureEvents()
{
    setEventDuration(*this, 9000);
    setContestQsoModeNames(allModes());
}

void RSGBUKAC2m::initialize()
{
    initializeBand(2);
}

void RSGBUKAC4m::initialize()
{
    initializeBand(4);
}

void RSGBUKAC6m::initialize()
{
    initializeBand(6);
}

void RSGBUKAC70cm::initialize()
{
    initializeBand(70);
}

void RSGBUKAC23cm::initialize()
{
    // Bands are given by number, not always by wavelength: 23 cm is 1200 here, while 70 cm is 70
    // and 2 m is 2.
    initializeBand(1200);
}

// ---- Data-mode contest -------------------------------------------------------------------

void RSGBMGMAC::initialize()
{
    RSGBUKAC::initialize();
    configureEvents();
    setContestBands({6, 2});
    setContestQsoModeNames({QStringLiteral("Data")});
    // Replaces the description and fields that RSGBUKAC::initialize() set with a serial in them,
    // so these calls must stay after it.
    setSentExchangeDescription(QStringLiteral("Call   Report   6-character Grid"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Grid});
    setGridLocatorType(1);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Grid});
}

void RSGBMGMAC::configureEvents()
{
    setEventDuration(*this, 9000);
}

// ---- FM activity contests ----------------------------------------------------------------

qint64 RSGBFMAC::bonusPoints(const QList<const TransientQso*>&) const
{
    // Needs no QSOs, in step with scoreReadsCountedQsos() returning false for this class.
    return 0;
}

void RSGB2mFMAC::initialize()
{
    // RSGBFMAC has no initialize() of its own, so this runs the one from RSGBUKAC; the distance
    // scoring and the UK check apply to FM as well.
    RSGBFMAC::initialize();
    configureEvents();
    setContestBands({2});
    setContestQsoModeNames({QStringLiteral("FM")});
}

void RSGB2mFMAC::configureEvents()
{
    setEventDuration(*this, 3300);
}

void RSGB70cmFMAC::initialize()
{
    RSGBFMAC::initialize();
    configureEvents();
    setContestBands({70});
    setContestQsoModeNames({QStringLiteral("FM")});
}

void RSGB70cmFMAC::configureEvents()
{
    setEventDuration(*this, 198000);
}
