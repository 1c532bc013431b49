/*
 * Sets up and scores five small CW contests, each by its own initialize, qsoPoints and Cabrillo
 * line. The initialize methods call the base class first and then put their own bands, exchange
 * fields and multipliers on top. Two contests share the serial exchange set by setSerialExchange,
 * and two share AgeScoredContest, which checks the received age and uses it as the points. Scoring
 * begins with maybeViable throughout, and -1 marks a QSO that can't be scored.
 */
#include "contest/definitions/MemorialAndKeyContests.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/WorldwideSupport.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

// This form takes a second name, MemorialCWContest, besides the class name; the other contests
// here are registered by their class name alone.
QL_REGISTER_CONTEST_RULES_AS(CzechMemorialContest, MemorialCWContest);
QL_REGISTER_CONTEST_RULES(TeslaHFCWContest);
QL_REGISTER_CONTEST_RULES(CroatianCwContest);
QL_REGISTER_CONTEST_RULES(LatvianMechanicalKeyActivity);
QL_REGISTER_CONTEST_RULES(PolishStraightKeyContest);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

namespace {
const QString kCW = QStringLiteral("CW");

// Sets only the exchange and the entry fields. Bands, modes and multipliers are left to the
// calling initialize, which runs the base class's initialize before this.
void setSerialExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
}
} // namespace

// ---- Czech memorial ------------------------------------------------------------------------------

void CzechMemorialContest::initialize()
{
    ContestRulesBase::initialize();
    // The duration is in seconds, so this is the one-hour event.
    setEventDuration(*this, 3600);
    setContestBands({80, 40});
    setContestQsoModeNames({kCW});
    setSerialExchange(*this);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

bool CzechMemorialContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // Calls of one or two characters are turned away here, though otherMultiplierCode would still
    // give their last character.
    return ContestRulesBase::couldBeOtherMultiplier(qso) && qso.receivedExchange.call().size() > 2;
}

QString CzechMemorialContest::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    const QString& call = qso.receivedExchange.call();
    // A call ending in ABC gives C. Whatever stands last counts, so a call logged with /P gives P.
    return call.isEmpty() ? QString() : call.right(1);
}

void CzechMemorialContest::updateOtherMultipliers(const TransientQso& qso)
{
    const QString code = otherMultiplierCode(qso);
    // The table holds each character once and knows nothing of bands; counting it again on the
    // other band comes from setMultipliersArePerBand.
    const auto table = otherMultipliers();
    if (code.isEmpty() || !table || table->contains(code))
        return;
    const MultiplierInfoPtr country = infoForQso(qso);
    if (!country)
        return;
    // The record is a copy of the country of the first station worked with this character, so its
    // fields other than the code describe that station's country. A call without a country record
    // adds nothing.
    auto record = std::make_shared<MultiplierInfo>(country->copy());
    record->code = code;
    insertOtherMultiplier(std::move(record));
}

void CzechMemorialContest::resetOtherMultipliers()
{
    // A new empty table takes the place of the old one, so characters from QSOs no longer in the
    // log don't linger when the multipliers are gathered again.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

qint64 CzechMemorialContest::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 1 : -1;
}

void CzechMemorialContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- Tesla HF CW -----------------------------------------------------------------------------------

void TeslaHFCWContest::configureEvents()
{
    setContestQsoModeNames({kCW});
}

void TeslaHFCWContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   Grid"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Grid});
    // Unlike the other contests here, the entry fields leave out the sent report, although it is
    // part of the sent exchange above and of the Cabrillo line.
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Serial, EntryField::Grid});
    setGridLocatorType(0);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setContestBands({80, 40});
}

qint64 TeslaHFCWContest::pointsForKilometres(qint64 kilometres)
{
    // Upper ends of the steps: 600 km apart up to 2400 km, then 1200 km.
    struct Step {
        qint64 upTo;
        qint64 points;
    };
    // The first step that reaches the distance wins, so the upper ends must stay in rising order.
    // Each end belongs to its own step: 600 km gives 10 points, 601 km gives 13, 8400 km gives 40,
    // and anything beyond falls through to 45.
    static constexpr Step steps[] = {{600, 10},  {1200, 13}, {1800, 16}, {2400, 20}, {3600, 24},
                                     {4800, 28}, {6000, 32}, {7200, 36}, {8400, 40}};
    for (const Step& s : steps)
        if (kilometres <= s.upTo)
            return s.points;
    return 45;
}

// Measured from the QSO's own sent grid (else the station's location), so that an old QSO
// keeps its points after a move; without either place the QSO scores nothing.
qint64 TeslaHFCWContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString& grid = qso.receivedExchange.grid();
    // The received text must be a valid locator before a location is built from it. There is no
    // fallback to a guessed place for the other station, only for the own one.
    if (!QLLocation::isValidLocator(grid))
        return -1;
    const std::optional<QLLocation> own = ownScoringLocation(qso);
    if (!own)
        return -1;
    // The metres are cut to whole kilometres before the steps are searched, so 600.9 km counts as
    // 600 and still earns 10 points.
    const qint64 kilometres = qint64(own->arcLengthFromLocation(QLLocation(grid)) / 1000.0);
    return pointsForKilometres(kilometres);
}

void TeslaHFCWContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The sent half and the received half use the same widths for report, serial and grid, so a
    // width changed in one must be changed in the other. The received call is 13 wide, like the
    // width given to the preamble.
    text += column(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 6, 3, true) +
            QLatin1Char(' ') + column(s.grid(), 6) + QLatin1Char(' ') + column(r.call(), 13) + QLatin1Char(' ') +
            column(r.report(), 3) + QLatin1Char(' ') + number(leadingNumber(r.serial()), 6, 3, true) +
            QLatin1Char(' ') + column(r.grid(), 6) + QLatin1Char('\n');
}

// ---- Croatian CW ---------------------------------------------------------------------------------

void CroatianCwContest::configureEvents()
{
    setContestQsoModeNames({kCW});
}

void CroatianCwContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSerialExchange(*this);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
}

qint64 CroatianCwContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const quint64 band = qso.band();
    // The bands from 160 to 40 m score more than the higher ones in each of the three cases below.
    const bool low = band == 160 || band == 80 || band == 40;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Croatia is tested before the continent, so a European station working 9A on 40 m gets 10
    // points and not 2. This holds for a Croatian own station too.
    if (theirs && theirs->code == QLatin1String("9A"))
        return low ? 10 : 6;
    const MultiplierInfoPtr mine = myInfo();
    // Both records are needed to call the continents equal. If either is missing, the QSO falls
    // through to the highest rate for stations outside Croatia, 6 or 3.
    if (mine && theirs && mine->continent == theirs->continent)
        return low ? 2 : 1;
    return low ? 6 : 3;
}

void CroatianCwContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- The age contests ----------------------------------------------------------------------------

bool AgeScoredContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& age = qso.receivedExchange.check();
    // An empty age passes here without an error, so qsoPoints must test for it again.
    if (age.isEmpty())
        return true; // the completeness test names an empty age
    const quint64 years = leadingNumber(age);
    // The limits themselves are allowed: 1 and 120 pass, 0 and 121 are refused. The casts keep the
    // comparison unsigned on both sides.
    if (years < quint64(kMinimumAge) || years > quint64(kMaximumAge))
        return refuse(error, QStringLiteral("Invalid Age:"),
                      QStringLiteral("The age %1 is not between %2 and %3.").arg(age).arg(kMinimumAge).arg(kMaximumAge));
    return true;
}

qint64 AgeScoredContest::qsoPoints(const TransientQso& qso) const
{
    // The second test catches the empty age that maybeViable lets through; without it such a QSO
    // would be scored from an empty text.
    if (!maybeViable(qso) || qso.receivedExchange.check().isEmpty())
        return -1;
    // The age is the score, so an operator aged 45 gives 45 points, and the check above keeps a
    // single QSO at 120 or less.
    return qint64(leadingNumber(qso.receivedExchange.check()));
}

void LatvianMechanicalKeyActivity::configureEvents()
{
    setEventDuration(*this, 3600);
    setContestBands({80});
    setContestQsoModeNames({kCW});
}

void LatvianMechanicalKeyActivity::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Age   Key type (S B or C)"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Check, EntryField::Info});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Check, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Key type (S B or C)"));
    setReceivedCheckTip(QStringLiteral("Age"));
    // The age travels in the check field, while the key type uses the info field. Both maybeViable
    // and qsoPoints read the age from check.
    setCheckIsAge(true);
}

// Every field as entered, the own call unpadded; an empty field keeps its place.
void LatvianMechanicalKeyActivity::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // The width 0 leaves the own call unpadded, in keeping with the single spaces between the
    // fields below.
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 0);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    QStringList fields;
    // The order of this list is the order of the columns: sent report, age and key type, then the
    // call and the same three as received.
    for (const QString& value : {s.report(), s.check(), s.info(), r.call(), r.report(), r.check(), r.info()}) {
        // Trimming comes before the test, so a field of blanks also gets the placeholder. A
        // missing received age gives 599 - B, and the key type stays in its column.
        const QString word = cabrilloText(value).trimmed();
        fields.append(word.isEmpty() ? emptyFieldPlaceholder() : word);
    }
    text += fields.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

void PolishStraightKeyContest::configureEvents()
{
    // Two hours in seconds, twice the length of the Latvian event.
    setEventDuration(*this, 7200);
    setContestBands({80});
    setContestQsoModeNames({kCW});
}

void PolishStraightKeyContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Age"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Check});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Check});
    setReceivedCheckTip(QStringLiteral("Age"));
    setCheckIsAge(true);
    // The prefixes need no table or override here; this switch leaves them to the base class.
    setHasPrefixMultipliers(true);
}

void PolishStraightKeyContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The ages are written from their text and not as numbers, right-aligned in 6 places: 45 gets
    // four spaces before it. No placeholder is used, because the fixed widths already hold the
    // columns when a field is empty.
    text += column(s.report(), 3) + QLatin1Char(' ') + CabrilloFields::rightAligned(cabrilloText(s.check()), 6) +
            QLatin1Char(' ') + column(r.call(), 13) + QLatin1Char(' ') + column(r.report(), 3) + QLatin1Char(' ') +
            CabrilloFields::rightAligned(cabrilloText(r.check()), 6) + QLatin1Char('\n');
}
