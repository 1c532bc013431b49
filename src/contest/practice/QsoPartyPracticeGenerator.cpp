/*
 * Builds and judges practice exchanges for state and provincial QSO parties. defineExchange joins
 * an optional report part and a location; a drawn name and the location are kept in the caller's
 * PracticeExchangeState, so later calls with the same state repeat them. The location rests on
 * stateOrProvinceForCall, whose process-wide cache gives the call pools and the exchanges the same
 * area for a call. For inside stations that are not Canadian, randomStateCountyExchangeForState
 * draws a county or county line and records its text with the counties in m_qsoCheckerInfo.
 * isReceivedExchangeCorrect looks the text up there, so a line can be judged county by county only
 * by the object that generated it.
 */
#include "contest/practice/QsoPartyPracticeGenerator.h"

#include <QLoggingCategory>

#include "contest/ContestRulesBase.h"
#include "contest/practice/PracticeGenerators.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcQsoPartyPractice, "ql.practice.qsoparty")

namespace {
// Guards areaCache(), which the static functions share across all generators; hold it for every
// access to the hash.
QMutex g_areaMutex;
QHash<QString, QString>& areaCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

// Draws one entry with equal chances. An empty list gives the placeholder, since there is no index
// to draw.
QString uniformFrom(const QStringList& list, const QString& placeholder)
{
    if (list.isEmpty())
        return placeholder;
    return list.at(qsizetype(PracticeRandom::shared().below(quint64(list.size()))));
}
} // namespace

QsoPartyPracticeGenerator::QsoPartyPracticeGenerator(const ContestRulesBase* rules, QStringList partyStates,
                                                     int countyFormat, int reportType, int maxCountyLines,
                                                     bool allowStateElision)
    : PracticeExchangeGenerator(rules),
      m_partyStates(std::move(partyStates)),
      m_countyFormat(countyFormat),
      m_reportType(reportType),
      m_maxCountyLines(maxCountyLines),
      m_allowStateElision(allowStateElision)
{
}

// The pointer given to setAdjacentCounties is not owned, so those tables must outlive their use
// here. Null selects the shared tables, which are built on first use.
const AdjacentCounties& QsoPartyPracticeGenerator::p_counties() const
{
    const AdjacentCounties* own = m_counties.load();
    return own ? *own : AdjacentCounties::sharedAdjacentCounties();
}

// Looks in the cache first, then draws from the possible US states, and from the Canadian
// provinces only when there are no states. The lock is released during the lookup and the draw, so
// two threads may both draw for one call; the insertion at the end settles which draw stays.
QString QsoPartyPracticeGenerator::stateOrProvinceForCall(const QString& call)
{
    {
        QMutexLocker lock(&g_areaMutex);
        const auto it = areaCache().constFind(call);
        if (it != areaCache().constEnd())
            return *it;
    }
    const Countries& countries = PracticeExchangeGenerator::countries();
    QStringList candidates = countries.potentialUsStatesForCall(call);
    if (candidates.isEmpty())
        candidates = countries.potentialCanadianProvincesForCall(call);
    // An unknown area is not cached, so such a call is looked up again each time.
    if (candidates.isEmpty())
        return {};
    const QString area = uniformFrom(candidates, QString());
    QMutexLocker lock(&g_areaMutex);
    // A draw made meanwhile by another thread wins, so every asker sees one answer.
    return *areaCache().insert(call, areaCache().value(call, area));
}

// After this a call may draw a different area, so pools built earlier may no longer agree with new
// exchanges.
void QsoPartyPracticeGenerator::resetAreaCacheForTesting()
{
    QMutexLocker lock(&g_areaMutex);
    areaCache().clear();
}

// A call without a known area counts as outside.
bool QsoPartyPracticeGenerator::callIsInsideQsoParty(const QString& call) const
{
    const QString area = stateOrProvinceForCall(call);
    return !area.isEmpty() && m_partyStates.contains(area);
}

// Keeps the order and any duplicates of the input.
QStringList QsoPartyPracticeGenerator::filterOnlyCallsInQsoPartyArea(const QStringList& calls) const
{
    QStringList out;
    for (const QString& call : calls)
        if (callIsInsideQsoParty(call))
            out.append(call);
    return out;
}

QString QsoPartyPracticeGenerator::uncutReport(const QString& text) const
{
    return reportIsNumeric() ? uncutifyNumber(text) : text;
}

// Returns no part or one part, and defineExchange puts it before the location. The part must not
// contain a space, because isReceivedExchangeCorrect splits the exchange at spaces and counts the
// pieces.
QStringList QsoPartyPracticeGenerator::determineReportForCall(const QString&, PracticeExchangeState& state) const
{
    static const QString kName = QStringLiteral("name");
    switch (reportType()) {
    case NoReport:
        return {};
    case AlwaysFiveNN:
        return {QStringLiteral("5NN")};
    case SometimesFiveNN:
        // This draw is not kept in the state, so a second call for the same station may decide
        // differently.
        if (PracticeRandom::shared().between(1, 100) < 50)
            return {QStringLiteral("5NN")};
        return {};
    // The name is drawn once and stored, so a station keeps it for as long as the same state is
    // passed in.
    case NameFromList:
        if (!state.contains(kName))
            state.insert(kName, uniformFrom(PracticeSources::current()->names(), PracticePlaceholders::kName));
        return {state.value(kName).toString()};
    // SerialNumber ends here, as does any value outside the enum.
    default:
        return {nextSerial(state)};
    }
}

QString QsoPartyPracticeGenerator::determineLocationForCall(const QString& call, const MultiplierInfo* info,
                                                            PracticeExchangeState& state)
{
    static const QString kLocation = QStringLiteral("location");
    // A location already drawn is repeated, which keeps a station in the same county or county
    // line for the life of its state.
    if (state.contains(kLocation))
        return state.value(kLocation).toString();
    // The country decides whether an inside station is Canadian, whatever record the rules gave.
    const MultiplierInfoPtr country = PracticeExchangeGenerator::countries().infoForCall(call, kDxccList);
    const bool canadian = (info && info->code == u"VE") || (country && country->code == u"VE");
    QString location;
    const QString area = stateOrProvinceForCall(call);
    if (!area.isEmpty() && m_partyStates.contains(area)) {
        // A Canadian inside station sends its province alone; only the others get a county from
        // the tables.
        if (canadian)
            location = area;
        else
            location = randomStateCountyExchangeForState(area, countyFormat());
    } else if (!area.isEmpty()) {
        location = area;
    } else if (dxExchange() == 1) {
        // A country without a prefix, or a call without a country record, falls back to "DX".
        location = country && !country->prefix.isEmpty() ? country->prefix : QStringLiteral("DX");
    } else {
        location = QStringLiteral("DX");
    }
    state.insert(kLocation, location);
    return location;
}

// Strips the state that countyCode adds from the state record. With state "XX" and code "ABC",
// format 0 gives "XXABC" and format 1 "ABCXX", and both come back as "ABC". A county with a
// regional record is returned as it is, because countyCode adds no state to a regional code.
QString QsoPartyPracticeGenerator::p_bareCode(const AdjacentCountyInfo& county, int format)
{
    const QString code = county.countyCode(format);
    if (code.isNull() || county.regionalInfo)
        return code;
    if (format == StateBeforeCounty)
        return code.startsWith(county.usState) ? code.mid(county.usState.size()) : code;
    if (format == StateAfterCounty)
        return code.endsWith(county.usState) ? code.chopped(county.usState.size()) : code;
    return code;
}

// Puts the state back on the bare code unless it is elided or the format is CountyAlone. For "ABC"
// in "XX" the results are "XXABC", "ABCXX" and, elided or alone, "ABC".
QString QsoPartyPracticeGenerator::p_countyText(const AdjacentCountyInfo& county, int format, bool elided)
{
    const QString code = p_bareCode(county, format);
    const bool withState = (format == StateBeforeCounty || format == StateAfterCounty) && !elided;
    if (code.isNull()) {
        qCWarning(lcQsoPartyPractice, "ERROR: Unable to determine county code for %s / %d",
                  qUtf8Printable(county.description()), format);
        // A county without a code is still sent, as its state alone or as an empty text when no
        // state is to be shown.
        return withState ? county.usState : QString();
    }
    if (!withState)
        return code;
    return format == StateBeforeCounty ? county.usState + code : code + county.usState;
}

// Draws a home county evenly, then uses three weights to choose between that county alone, a line
// of two counties and a longer line. The text is recorded for the checker before it is returned.
QString QsoPartyPracticeGenerator::randomStateCountyExchangeForState(const QString& state, int format)
{
    const AdjacentCounties& counties = p_counties();
    const QList<AdjacentCountyPtr>* list = counties.countiesOfState(state);
    // Without county tables for the state, the state itself is the location.
    if (!list || list->isEmpty())
        return state.isEmpty() ? PracticePlaceholders::kLocation : state;
    const AdjacentCountyPtr home = list->at(qsizetype(PracticeRandom::shared().below(quint64(list->size()))));

    // Negative weights count as 0. With weights 70, 20 and 10, k runs to 100: up to 70 means a
    // single county, 71 to 90 a pair, and 91 or more a longer line. With all weights 0 the upper
    // bound is held at 1.
    UserDefaults& defaults = UserDefaults::standard();
    const qint64 s = std::max<qint64>(0, defaults.integer(QStringLiteral("PracticeQsoPartySingleCountyWeight")));
    const qint64 l = std::max<qint64>(0, defaults.integer(QStringLiteral("PracticeQsoPartyCountyLineWeight")));
    const qint64 m = std::max<qint64>(0, defaults.integer(QStringLiteral("PracticeQsoPartyMultiCountyLineWeight")));
    const qint64 k = PracticeRandom::shared().between(1, std::max<qint64>(1, s + l + m));
    const int maxLines = maxCountyLines();

    CountyLine group{home};
    // A maximum of 0 rules out county lines whatever k says.
    if (maxLines != 0 && k > s) {
        QList<CountyLine> pairs, larger;
        // Each line returned already includes the home county, so a size of 2 means one neighbour.
        for (const CountyLine& line : counties.adjacentCountiesToCounty(home, m_partyStates)) {
            if (line.size() == 2)
                pairs.append(line);
            else if (line.size() > 2)
                larger.append(line);
        }
        // Lists the choices from the wanted size downwards: longer lines if k asks for them, then
        // pairs, then the home county alone. The last entry is never empty and contains no county
        // line, so the loop always ends with a group.
        QList<const QList<CountyLine>*> order;
        if (k > s + l)
            order.append(&larger);
        order.append(&pairs);
        const QList<CountyLine> alone{CountyLine{home}};
        order.append(&alone);
        for (const QList<CountyLine>* candidates : order) {
            if (candidates->isEmpty()) {
                qCInfo(lcQsoPartyPractice, "No candidates for value %lld in %s", static_cast<long long>(k),
                       qUtf8Printable(home->description()));
                continue;
            }
            // A line of n counties is n - 1 county lines.
            if (maxLines >= 0 && candidates->first().size() - 1 > maxLines)
                continue;
            group = candidates->at(qsizetype(PracticeRandom::shared().below(quint64(candidates->size()))));
            break;
        }
    }
    // The group as it stands on the line: the home county first, then its neighbours.
    if (group.size() > 1 && !(*group.first() == *home)) {
        // adjacentCountiesToCounty orders a line by county name, so home may stand anywhere in it.
        // With home B, the line A, B, C becomes B, A, C; the neighbours keep their relative order.
        CountyLine ordered{home};
        for (const AdjacentCountyPtr& c : group)
            if (!(*c == *home))
                ordered.append(c);
        group = ordered;
    }

    QStringList texts;
    const bool elide = allowStateElision();
    for (qsizetype i = 0; i < group.size(); ++i) {
        // The state is left out only when the county just before has the same one, so a line such
        // as "XXABC/DEF/YYGHI" names it again where it changes.
        const bool elided = elide && i > 0 && group.at(i)->usState == group.at(i - 1)->usState;
        texts.append(p_countyText(*group.at(i), format, elided));
    }
    const QString text = texts.join(u'/');
    QMutexLocker lock(&m_checkerMutex);
    // Single counties are recorded too, as groups of one. If the same text is made again, the
    // later group replaces the earlier one.
    m_qsoCheckerInfo.insert(text, group);
    return text;
}

// Gives an empty list for a text that was not generated from counties, such as a state or "DX".
CountyLine QsoPartyPracticeGenerator::countiesForText(const QString& text) const
{
    QMutexLocker lock(&m_checkerMutex);
    return m_qsoCheckerInfo.value(text);
}

QString QsoPartyPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                                  PracticeExchangeState& state)
{
    QStringList parts = determineReportForCall(call, state);
    parts.append(determineLocationForCall(call, info, state));
    return parts.join(u' ');
}

// Compares what was logged with what was sent. The report and the plain location come from sent,
// while the location in original is the key to the recorded county group.
bool QsoPartyPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                          const MultiplierInfo*, const QString& sent,
                                                          const QString& original)
{
    const int type = reportType();
    const bool reportMayBeAbsent = type == NoReport || type == SometimesFiveNN;
    const QStringList sentParts = sent.split(u' ');
    QString report, expected;
    bool hasReport = false;
    if (sentParts.size() == 2) {
        hasReport = true;
        // Both the sent and the logged report go through the same number reading, so a cut form
        // and its digits compare equal; names stay as they are.
        report = uncutReport(sentParts.at(0));
        expected = report + u' ' + sentParts.at(1);
    } else if (sentParts.size() == 1 && reportMayBeAbsent) {
        expected = sentParts.at(0);
    } else {
        qCWarning(lcQsoPartyPractice, "Unexpected sent exchange: %s", qUtf8Printable(sent));
        return false;
    }
    const QStringList originalParts = original.split(u' ');
    QString location;
    if (originalParts.size() == 2) {
        location = originalParts.at(1);
    } else if (originalParts.size() == 1 && reportMayBeAbsent) {
        location = originalParts.at(0);
    } else {
        qCWarning(lcQsoPartyPractice, "Unexpected original sent exchange: %s", qUtf8Printable(original));
        return false;
    }

    QString got = received.info();
    if (hasReport) {
        // The report type decides which logged field holds the report: the name, the serial
        // number, or the signal report for the other types.
        const QString loggedReport = type == NameFromList   ? received.name()
                                     : type == SerialNumber ? uncutifyNumber(received.serial())
                                                            : uncutifyNumber(received.report());
        got = loggedReport + u' ' + got;
    }

    const CountyLine group = countiesForText(location);
    if (!group.isEmpty()) {
        // Each QSO of a county line carries the county of its own place in the line.
        const qint64 place = qint64(received.totalQSOs) - qint64(received.additionalQSOs) - 1;
        if (place < 0 || place >= group.size())
            return false;
        // The county is written with its state even where the line elided it: the second QSO of
        // "XXABC/DEF" must carry "XXDEF". The current county format is used.
        const QString county = p_countyText(*group.at(place), countyFormat(), false);
        expected = hasReport ? report + u' ' + county : county;
    }
    return got == expected;
}

// Splits the Ss calls, less those whose country code is KP4, into inside and outside stations by
// their cached areas. Outside pools give those outside calls weight 90 and the Scp calls not among
// them weight 10.
PracticeCallPools QsoPartyPracticeGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const auto sources = PracticeSources::current();
    QStringList w;
    for (const QString& call : sources->calls(PracticeSources::Calls::Ss)) {
        const MultiplierInfoPtr info = PracticeExchangeGenerator::countries().infoForCall(call, kDxccList);
        // A call without a country record stays in the list.
        if (!info || info->code != u"KP4")
            w.append(call);
    }
    const QSet<QString> wSet(w.begin(), w.end());
    const QStringList scp = sources->calls(PracticeSources::Calls::Scp);
    QStringList x;
    for (const QString& call : scp)
        if (!wSet.contains(call))
            x.append(call);
    const QStringList inside = filterOnlyCallsInQsoPartyArea(w);
    const QSet<QString> insideSet(inside.begin(), inside.end());
    QStringList outsideUsCanada;
    for (const QString& call : w)
        if (!insideSet.contains(call))
            outsideUsCanada.append(call);
    // The outside set is taken from the Scp list alone, unlike the outside pools, which also draw
    // on the Ss calls.
    QSet<QString> outsideSet;
    for (const QString& call : scp)
        if (!insideSet.contains(call))
            outsideSet.insert(call);
    setInsideCalls(insideSet);
    setOutsideCalls(outsideSet);
    return {{kInsideRunners, p_pool({{inside, 100}})},
            {kInsideSearchAndPouncers, p_pool({{inside, 100}})},
            {kOutsideRunners, p_pool({{outsideUsCanada, 90}, {x, 10}})},
            {kOutsideSearchAndPouncers, p_pool({{outsideUsCanada, 90}, {x, 10}})}};
}
