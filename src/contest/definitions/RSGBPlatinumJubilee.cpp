/*
 * Runs three variants of one contest from a single class. initialize() reads the variant from the
 * contest's name and stores it in m_whichJubilee; the event, bands, modes, entry fields and log
 * line then all depend on that value. Points come from the worked call, while the bonus depends
 * only on the log's own call.
 */
#include "contest/definitions/RSGBPlatinumJubilee.h"

#include "contest/ContestEventFactory.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBPlatinumJubilee);

using namespace DefinitionSupport;

namespace {
// What a line shows for an empty field before the last, so that the fields after it keep
// their places.
const QString kEmptyField = QStringLiteral("-");

// Compares in upper case only, so callers convert the call first.
bool hasJubileePrefix(const QString& call)
{
    return call.startsWith(QLatin1String("GQ")) || call.startsWith(QLatin1String("MQ"))
           || call.startsWith(QLatin1String("2Q"));
}

// Appends a stored text as one word; an empty one gets the placeholder.
void appendWord(QString& line, const QString& text)
{
    if (isBlankField(text))
        line += kEmptyField;
    else
        appendColumn(line, text, -1);
    line += QLatin1Char(' ');
}
} // namespace

void RSGBPlatinumJubilee::initialize()
{
    ContestRulesBase::initialize();
    const QString name = contestName();
    // A name that ends in neither SSB nor VHF is taken as HF CW. The choice has to be made before
    // configureEvent(), which uses it as an index.
    if (name.endsWith(QLatin1String("SSB")))
        m_whichJubilee = HFSSB;
    else if (name.endsWith(QLatin1String("VHF")))
        m_whichJubilee = VHF;
    else
        m_whichJubilee = HFCW;
    configureEvent();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    if (m_whichJubilee == VHF) {
        setActiveSentExchangeFieldTags(
            {EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Grid});
        setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                    EntryField::Serial, EntryField::Grid});
        setGridLocatorType(1);
    } else {
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setActiveQsoEntryFieldTags(
            {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    }
    setQsosArePerBand(true);
}

void RSGBPlatinumJubilee::configureEvent()
{
    struct Setting {
        int hour;
        const char* mode;
    };
    // Indexed by Variant, so the rows must keep the order of the enum: VHF is 2 and picks the row
    // with hour 14 and mode Mixed.
    static const Setting settings[] = {{9, "CW"}, {19, "SSB"}, {14, "Mixed"}};
    const Setting& s = settings[m_whichJubilee];
    setContestEventTemplate(ContestEventFactory::createEvent(s.hour, 7, 2, 6, 4200, QString::fromLatin1(s.mode),
                                                             QStringLiteral("Three Bands")));
    switch (m_whichJubilee) {
    case HFSSB:
        setContestBands({80, 40, 20});
        setContestQsoModeNames({QStringLiteral("SSB")});
        break;
    case VHF:
        setContestBands({2});
        setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
        break;
    default:
        setContestBands({80, 40, 20});
        setContestQsoModeNames({QStringLiteral("CW")});
        break;
    }
}

qint64 RSGBPlatinumJubilee::pointsForCall(const QString& call)
{
    const QString upper = call.toUpper();
    // Tested first so that the higher value wins: GB70ABC/70 gets 5 rather than the 2 its ending
    // would give. GQ4ABC gets 2 and G4ABC gets 1.
    if (upper.startsWith(QLatin1String("GB70")))
        return 5;
    if (hasJubileePrefix(upper) || upper.endsWith(QLatin1String("/70")))
        return 2;
    return 1;
}

bool RSGBPlatinumJubilee::isJubileeStation(const QString& call)
{
    const QString upper = call.toUpper();
    // This is the 2-point test of pointsForCall() without the GB70 case, so a GB70 prefix alone
    // does not bring the bonus.
    return hasJubileePrefix(upper) || upper.endsWith(QLatin1String("/70"));
}

qint64 RSGBPlatinumJubilee::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return pointsForCall(qso.receivedExchange.call());
}

qint64 RSGBPlatinumJubilee::bonusPoints(const QList<const TransientQso*>&) const
{
    // With no log attached the bonus is 0 rather than a null dereference. The QSO list is ignored,
    // so the 5 points do not grow with the number of contacts.
    return log() && isJubileeStation(log()->categorySentCall()) ? 5 : 0;
}

void RSGBPlatinumJubilee::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    const bool vhf = m_whichJubilee == VHF;
    appendWord(text, s.report());
    // The line has one place for either the serial or the grid, and VHF fills it with the grid.
    appendWord(text, vhf ? s.grid() : s.serial());
    appendWord(text, r.call());
    appendWord(text, r.report());
    // The last field skips appendWord(), since it needs neither a placeholder to hold a place nor
    // a trailing blank.
    appendColumn(text, vhf ? r.grid() : r.serial(), -1);
    text += QLatin1Char('\n');
}
