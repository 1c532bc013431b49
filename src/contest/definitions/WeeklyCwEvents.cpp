/*
 * Sets up and scores CW contests of two styles: those where each call worked is a multiplier once
 * per session, and one where provinces, states and countries count on each band. Each initialize
 * runs the base's setup first and then applies its own fields, bands and counting rules. In the
 * each-call style the QSO hooks pass the work to an EachCallMultipliers member: updates add calls,
 * a reset empties them, and a mutex guards the set. The multiplier code itself comes from the QSO
 * alone, so asking for it neither reads nor changes that set.
 */
#include "contest/definitions/WeeklyCwEvents.h"

#include <QDebug>

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(CwOpsMiniCwt);
QL_REGISTER_CONTEST_RULES(CwOpsMiniCwt03Z);
QL_REGISTER_CONTEST_RULES(CwOpsMiniCwt07Z);
QL_REGISTER_CONTEST_RULES(CwOpsMiniCwt13Z);
QL_REGISTER_CONTEST_RULES(CwOpsMiniCwt19Z);
QL_REGISTER_CONTEST_RULES(K1USNSlowSpeedTest);
QL_REGISTER_CONTEST_RULES(K1USNSlowSpeedTestMonday);
QL_REGISTER_CONTEST_RULES(K1USNSlowSpeedTestFriday);
QL_REGISTER_CONTEST_RULES(MediumSpeedTest);
QL_REGISTER_CONTEST_RULES(MediumSpeedTest03Z);
QL_REGISTER_CONTEST_RULES(MediumSpeedTest13Z);
QL_REGISTER_CONTEST_RULES(MediumSpeedTest19Z);
QL_REGISTER_CONTEST_RULES(CwOpenCompetition);

using namespace DefinitionSupport;

namespace {

// The Slow and Medium Speed Tests pass this list to setContestBands; the mini-CWT and the CW Open
// set no bands in their initialize.
const QList<quint64> kWeeklyBands{160, 80, 40, 20, 15, 10};

// The settings the three each-call families share: CW only, QSOs once per band, multipliers
// once per session, and an empty other-multiplier table that makes the kind exist.
void configureEachCallSession(ContestRulesBase& rules)
{
    rules.setContestQsoModeNames({QStringLiteral("CW")});
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(false);
    rules.setMultipliersArePerBand(false);
    rules.setMultipliersArePerMode(false);
    // The table must be present though it holds nothing: eachCallCode tests the pointer, not the
    // content, and gives no code when there is none.
    rules.setOtherMultipliers(std::make_shared<const RegionTable>());
}

// The each-call code, with the base's complaint when the rules have no other multipliers.
QString eachCallCode(const ContestRulesBase& rules, const TransientQso& qso, const char* function)
{
    if (!rules.otherMultipliers()) {
        // The name comes from the caller, so the warning points to the rules class that was asked
        // and not to this shared helper.
        qWarning().noquote() << QStringLiteral("%1 called with no other multipliers dictionary")
                                    .arg(QLatin1String(function));
        return {};
    }
    return EachCallMultipliers::codeFor(qso);
}

} // namespace

// ---- Each-call multipliers ---------------------------------------------------------------

QString EachCallMultipliers::codeFor(const TransientQso& qso)
{
    const QString& call = qso.receivedExchange.call();
    // An empty call may be a non-null QString, which Qt tells apart from a null one. It is made
    // null here because update() tests isNull() and would otherwise store an empty call as a
    // multiplier.
    return call.isEmpty() ? QString() : call;
}

void EachCallMultipliers::update(const TransientQso& qso)
{
    const QString call = codeFor(qso);
    if (call.isNull())
        return;
    QMutexLocker lock(&m_mutex);
    // Inserting a call already in the set changes nothing: a station worked on 40 and again on 20
    // leaves one entry.
    m_calls.insert(call);
}

void EachCallMultipliers::reset()
{
    QMutexLocker lock(&m_mutex);
    // A reset is mostly followed by the replay of the same QSOs: the room stays.
    const qsizetype worked = m_calls.size();
    // The size had to be read before this, since it is zero afterwards.
    m_calls.clear();
    m_calls.reserve(worked);
}

// Builds a new table from the set on each request, so the result is a snapshot that later updates
// do not touch. The cost grows with the calls worked, which makes size() the cheaper way to get
// only their number.
RegionTable EachCallMultipliers::table() const
{
    QMutexLocker lock(&m_mutex);
    RegionTable table;
    table.reserve(m_calls.size());
    for (const QString& call : m_calls) {
        auto record = std::make_shared<MultiplierInfo>();
        // Code and name are both the call, there being nothing else to show for such a multiplier.
        record->code = call;
        record->name = call;
        table.insert(call, std::move(record));
    }
    return table;
}

qsizetype EachCallMultipliers::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls.size();
}

// ---- CWops mini-CWT ----------------------------------------------------------------------

void CwOpsMiniCwt::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Name   Member#/State/Province/Country"));
    const QList<int> tags{EntryField::Call, EntryField::Name, EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setHasSentSerial(false);
    // The member number is preferred, and the region is read only when that setting is empty. Both
    // are looked up when initialize runs.
    const QString member = UserDefaults::standard().string(QStringLiteral("SentExchangeCWopsID"));
    setSentInfoString(!member.isEmpty() ? member
                                        : UserDefaults::standard().string(QStringLiteral("SentExchangeRegion")));
    setActiveQsoEntryFieldTags(tags);
    setReceivedInfoTip(QStringLiteral("Member ID/Location"));
    configureEachCallSession(*this);
}

QString CwOpsMiniCwt::infoKind(const TransientQso& qso) const
{
    // The number is tested before the location, so a station in the States that sends 123 is
    // classed as a member and not by its state. An info without a leading number, or with zero,
    // goes on to the location tests.
    if (leadingNumber(qso.receivedExchange.info()) != 0)
        return QStringLiteral("InfoKindCWops");
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    return {};
}

QStringList CwOpsMiniCwt::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindCWops"), QStringLiteral("InfoKindState"), QStringLiteral("InfoKindCountryCode")};
}

void CwOpsMiniCwt::resetOtherMultipliers()
{
    m_calls.reset();
}

void CwOpsMiniCwt::updateOtherMultipliers(const TransientQso& qso)
{
    m_calls.update(qso);
}

QString CwOpsMiniCwt::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    // Q_FUNC_INFO expands here, so a warning names this override.
    return eachCallCode(*this, qso, Q_FUNC_INFO);
}

// ---- K1USN Slow Speed Test ---------------------------------------------------------------

void K1USNSlowSpeedTest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Name   /State/Province/DX"));
    const QList<int> tags{EntryField::Call, EntryField::Name, EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setHasSentSerial(false);
    setActiveQsoEntryFieldTags(tags);
    setReceivedInfoTip(QStringLiteral("State/Province/DX"));
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    // Unlike in the each-call sessions, a state worked on 40 and on 20 counts twice.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setContestQsoModeNames({QStringLiteral("CW")});
    setContestBands(kWeeklyBands);
    setRegionMultipliers(joinedTables({&CanadianProvinces::provinces(), &UnitedStatesStates::conusStatesAndDC()}));
    // K and VE are left out of the countries because their stations count through the region table
    // above.
    setCountryMultipliers(countryTable(countryListId(), {QStringLiteral("K"), QStringLiteral("VE")}));
}

QString K1USNSlowSpeedTest::infoKind(const TransientQso& qso) const
{
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    // A K or VE station that neither test above could place gets no kind; without this check it
    // would be classed as DX.
    if (isInKorVE(qso))
        return {};
    return QStringLiteral("InfoKindDX");
}

QStringList K1USNSlowSpeedTest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindState")};
}

// Judges by the country of the call alone and does not read the info, so a mistyped state still
// passes this test.
bool K1USNSlowSpeedTest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    return code == QLatin1String("K") || code == QLatin1String("VE");
}

// ---- Medium Speed Test -------------------------------------------------------------------

void MediumSpeedTest::initialize()
{
    ContestRulesBase::initialize();
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Name, EntryField::Serial});
    setHasSentSerial(true);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Name, EntryField::Serial});
    setContestBands(kWeeklyBands);
    configureEachCallSession(*this);
}

void MediumSpeedTest::resetOtherMultipliers()
{
    m_calls.reset();
}

void MediumSpeedTest::updateOtherMultipliers(const TransientQso& qso)
{
    m_calls.update(qso);
}

QString MediumSpeedTest::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    return eachCallCode(*this, qso, Q_FUNC_INFO);
}

PracticeExchangeGenerator* MediumSpeedTest::practiceGenerator() const
{
    // The hook is const but the slot takes a non-const rules pointer, hence the cast.
    return m_generator.get(const_cast<MediumSpeedTest*>(this));
}

// ---- CWops CW Open -----------------------------------------------------------------------

void CwOpenCompetition::configureEvents()
{
    // configureEachCallSession sets the modes again later in initialize, so a change here has no
    // effect there unless that helper changes too.
    setContestQsoModeNames({QStringLiteral("CW")});
}

void CwOpenCompetition::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Serial   Name"));
    const QList<int> tags{EntryField::Call, EntryField::Serial, EntryField::Name};
    setActiveSentExchangeFieldTags(tags);
    setHasSentSerial(true);
    setActiveQsoEntryFieldTags(tags);
    configureEachCallSession(*this);
}

void CwOpenCompetition::resetOtherMultipliers()
{
    m_calls.reset();
}

void CwOpenCompetition::updateOtherMultipliers(const TransientQso& qso)
{
    m_calls.update(qso);
}

QString CwOpenCompetition::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    return eachCallCode(*this, qso, Q_FUNC_INFO);
}

namespace {
// One side's serial and name, written at the end of a line.
CabrilloFields::Line& writeCwOpenExchange(CabrilloFields::Line& line, const Exchange& exchange)
{
    // Writes no line end and returns the line, so that appendCabrillo can go on with the received
    // call after the sent side.
    return line.number(leadingNumber(exchange.serial()), 0, 4, true).blank().field(exchange.name(), 10);
}
} // namespace

// Uses the same writer as appendCabrillo, which keeps the two layouts alike.
QString CwOpenCompetition::formattedExchange(const Exchange& exchange)
{
    QString text;
    CabrilloFields::Line line(text);
    writeCwOpenExchange(line, exchange);
    return text;
}

void CwOpenCompetition::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 10);
    CabrilloFields::Line line(text);
    // The order is sent serial and name, the call worked, then received serial and name; only the
    // last part ends the line.
    writeCwOpenExchange(line, qso.sentExchange).blank().field(qso.receivedExchange.call(), 10).blank();
    writeCwOpenExchange(line, qso.receivedExchange).end();
}
