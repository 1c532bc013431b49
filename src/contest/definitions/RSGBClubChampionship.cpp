/*
 * Holds the rules shared by two 80 m series and the six contests built on them. RSGBCC requires a
 * UK station on at least one side and scores the Club Championship with an optional bonus station;
 * the Autumn classes replace that score with autumnPoints(), which looks at the sent call. The
 * macro near the end writes initialize() and configureEvents() for each contest, passing its
 * length, bonus choice and modes to configureSeries(). The data classes add a mode check on top of
 * the UK check.
 */
#include "contest/definitions/RSGBClubChampionship.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBCC);
QL_REGISTER_CONTEST_RULES(RSGBClubChampionshipSSB);
QL_REGISTER_CONTEST_RULES(RSGBClubChampionshipCW);
QL_REGISTER_CONTEST_RULES(RSGBClubChampionshipData);
QL_REGISTER_CONTEST_RULES(RSGB80mAutumnContestSSB);
QL_REGISTER_CONTEST_RULES(RSGB80mAutumnContestCW);
QL_REGISTER_CONTEST_RULES(RSGB80mAutumnContestData);

using namespace DefinitionSupport;

namespace {
// One shared list serves both the mode check and the comparison in configureSeries(), so the two
// cannot drift apart.
const QStringList& dataModes()
{
    static const QStringList modes{QStringLiteral("FSK"), QStringLiteral("PSK")};
    return modes;
}
} // namespace

// Replaces the empty list set by the member's initialiser. Contests that do not call this keep the
// empty list, so bonusStationSuffix() gives an empty string.
void RSGBCC::loadBonusStation()
{
    m_bonusSuffixes = QsoPartyBonusStations::callsFor(QStringLiteral("RSGB-80M-CC"));
}

const QStringList& RSGBCC::ukEntityCodes()
{
    static const QStringList codes{QStringLiteral("G"),  QStringLiteral("GM"), QStringLiteral("GW"),
                                   QStringLiteral("GI"), QStringLiteral("GD"), QStringLiteral("GJ"),
                                   QStringLiteral("GU")};
    return codes;
}

void RSGBCC::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    setContestBands({80});
}

void RSGBCC::configureSeries(double duration, const QStringList& modes)
{
    // A negative length leaves the event template untouched. Otherwise a copy is changed, so other
    // holders of the current template keep theirs, and a default template is started when there is
    // none.
    if (duration >= 0) {
        const ContestEventTemplatePtr current = contestEventTemplate();
        auto changed =
            current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
        changed->setDuration(duration);
        setContestEventTemplate(changed);
    }
    setContestQsoModeNames(modes);
    // The lists are compared by content and order. Only a series that passes exactly FSK and PSK
    // has its QSOs counted per mode and per digital mode.
    if (modes == dataModes()) {
        setQsosArePerMode(true);
        setQsosArePerDigitalMode(true);
    }
}

bool RSGBCC::isUK(const QString& call) const
{
    const QString code = entityCode(*this, call);
    // A call without a known entity is not taken as a UK one.
    return !code.isEmpty() && ukEntityCodes().contains(code);
}

bool RSGBCC::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // The own call comes from the log; with no log it is empty, and the QSO then depends on the
    // worked station.
    const QString own = log() ? log()->categorySentCall() : QString();
    if (isUK(own) || isUK(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("One or both sides of the QSO must be a UK station."), 1);
}

bool RSGBCC::isDataMode(const TransientQso& qso, QLError* error, const QString& title) const
{
    if (dataModes().contains(qso.mode()))
        return true;
    return refuse(error, title, QStringLiteral("QSO mode must be FSK or PSK."), 1);
}

qint64 RSGBCC::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString& call = qso.receivedExchange.call();
    // The check for an empty suffix is needed because every string ends with the empty one:
    // without it each call starting with G would score 5. With a suffix of 1AB, G1AB and GM1AB
    // score 5 and M1AB scores 1.
    const QString suffix = bonusStationSuffix();
    if (!suffix.isEmpty() && call.startsWith(QLatin1Char('G')) && call.endsWith(suffix))
        return 5;
    return 1;
}

// Scores by the form of the sent call, not the worked one. It is static and takes the rules as an
// argument, yet the viability check is a virtual call, so the data contest's mode rule still
// applies.
qint64 RSGBCC::autumnPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    const QString& call = qso.sentExchange.call();
    if (call.isEmpty() || !rules.maybeViable(qso))
        return -1;
    if (call.startsWith(QLatin1Char('M'))) {
        // The digit 3 is looked for first and 6 only when there is no 3. The digit found must have
        // exactly three characters after it: in M3ABC it is at index 1 and 5 - 4 = 1, which gives
        // 3 points. M0ABC holds neither digit and gives 1.
        qsizetype digit = call.indexOf(QLatin1Char('3'));
        if (digit < 0)
            digit = call.indexOf(QLatin1Char('6'));
        if (digit < 0)
            return 1;
        return digit == call.size() - 4 ? 3 : 1;
    }
    if (call.startsWith(QLatin1Char('2')))
        return 2;
    return 1;
}

void RSGBCC::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    appendCabrilloQsoSerial(text, cabrilloSafe(qso));
}

// ---- The series --------------------------------------------------------------------------

#define QL_RSGBCC_SERIES(Name, duration, bonus, ...)                                                           \
    void Name::initialize()                                                                                    \
    {                                                                                                          \
        RSGBCC::initialize();                                                                                  \
        configureEvents();                                                                                     \
        if (bonus)                                                                                             \
            loadBonusStation();                                                                                \
    }                                                                                                          \
    void Name::configureEvents() { configureSeries(duration, __VA_ARGS__); }

// The Club Championship contests last 5400 seconds, or 90 minutes, and load the bonus station. The
// Autumn ones pass -1 to keep the calendar's length and load none. The modes come last, as the
// macro's variable arguments, so that a braced list containing commas would still pass whole.
QL_RSGBCC_SERIES(RSGBClubChampionshipSSB, 5400, true, {QStringLiteral("SSB")})
QL_RSGBCC_SERIES(RSGBClubChampionshipCW, 5400, true, {QStringLiteral("CW")})
QL_RSGBCC_SERIES(RSGBClubChampionshipData, 5400, true, dataModes())
QL_RSGBCC_SERIES(RSGB80mAutumnContestSSB, -1, false, {QStringLiteral("SSB")})
QL_RSGBCC_SERIES(RSGB80mAutumnContestCW, -1, false, {QStringLiteral("CW")})
QL_RSGBCC_SERIES(RSGB80mAutumnContestData, -1, false, dataModes())
#undef QL_RSGBCC_SERIES

bool RSGBClubChampionshipData::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The mode is checked only after the UK rule has passed, so the error tells of the first rule
    // broken.
    return RSGBCC::maybeViable(qso, error) && isDataMode(qso, error, QStringLiteral("Invalid QSO"));
}

bool RSGB80mAutumnContestData::maybeViable(const TransientQso& qso, QLError* error) const
{
    return RSGBCC::maybeViable(qso, error) && isDataMode(qso, error, QStringLiteral("Invalid QSO:"));
}

qint64 RSGB80mAutumnContestSSB::qsoPoints(const TransientQso& qso) const
{
    // Replaces the Club Championship score entirely, so the bonus station plays no part in the
    // Autumn series.
    return autumnPoints(*this, qso);
}

qint64 RSGB80mAutumnContestCW::qsoPoints(const TransientQso& qso) const
{
    return autumnPoints(*this, qso);
}

qint64 RSGB80mAutumnContestData::qsoPoints(const TransientQso& qso) const
{
    return autumnPoints(*this, qso);
}
