/*
 * Gives each contest its practice exchange, the check of what was logged, and the calls that fill
 * its pools. defineExchange() joins tokens with single blanks, and isReceivedExchangeCorrect()
 * rebuilds the same line from the logged fields and compares texts, so the order and form of
 * tokens in the two must change together. Numbers are read through uncut() on both sides, so cut
 * digits and leading zeros make no difference there. Choices that must last for a station are
 * stored in its state under a key at the first call. Calls and names are fetched from the
 * installed sources each time they are needed.
 */
#include "contest/practice/PracticeGenerators.h"

#include <QDate>
#include <QLoggingCategory>
#include <algorithm>

#include "contest/ContestRulesBase.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/Oblasts.h"
#include "model/Callsigns.h"
#include "model/Countries.h"

Q_LOGGING_CATEGORY(lcPracticeGenerators, "ql.practice.generators")

namespace {
using Calls = PracticeSources::Calls;
const QString kFiveNN = QStringLiteral("5NN");
const QString kDx = QStringLiteral("DX");
constexpr int kPowerField = 7;

QStringList tokens(const QString& exchange) { return exchange.split(u' ', Qt::SkipEmptyParts); }

// Also strips leading zeros, so "TT7", "007" and "7" all compare as "7".
QString uncut(const QString& text) { return PracticeExchangeGenerator::uncutifyNumber(text); }

// Every token of the sent exchange read as a number.
QString uncutTokens(const QString& exchange)
{
    QStringList out;
    for (const QString& t : tokens(exchange))
        out.append(uncut(t));
    return out.join(u' ');
}

QStringList calls(Calls which) { return PracticeSources::current()->calls(which); }

// Keeps the order of the first list, so a sorted list stays sorted and the pools stay repeatable.
// The set spares a search through the second list for every call.
QStringList minus(const QStringList& a, const QStringList& b)
{
    const QSet<QString> drop(b.begin(), b.end());
    QStringList out;
    out.reserve(a.size());
    for (const QString& c : a)
        if (!drop.contains(c))
            out.append(c);
    return out;
}

// The empty list is caught first, since there is no index to draw from it. Callers pick a
// placeholder that fits their exchange.
QString uniformFrom(const QStringList& list, const QString& placeholder)
{
    if (list.isEmpty())
        return placeholder;
    return list.at(qsizetype(PracticeRandom::shared().below(quint64(list.size()))));
}

MultiplierInfoPtr countryOf(const QString& call) { return PracticeExchangeGenerator::countries().infoForCall(call, kDxccList); }

// An info passed in wins; the country file is asked only when it is missing or has no code. An
// unknown call gives an empty code, which matches none of the codes tested by the callers.
QString countryCode(const QString& call, const MultiplierInfo* info)
{
    if (info && !info->code.isEmpty())
        return info->code;
    const MultiplierInfoPtr country = countryOf(call);
    return country ? country->code : QString();
}

// Mirrors the sent line: the report comes first only if the rules have a report field. Both this
// and the sending side ask hasReportField(), which keeps their token counts equal.
QString reportAndNumber(const PracticeExchangeGenerator& g, const Exchange& received, const QString& number)
{
    if (g.hasReportField())
        return uncut(received.report()) + u' ' + uncut(number);
    return uncut(number);
}

qint64 uniformAge(const PracticeExchangeGenerator& g)
{
    return PracticeRandom::shared().between(qint64(g.minimumAge()), qint64(g.maximumAge()));
}
} // namespace

// ---- Generic serial number -----------------------------------------------------------------

QString GenericSerialNumberPracticeGenerator::defineExchange(const QString&, const MultiplierInfo*,
                                                            PracticeExchangeState& state)
{
    const QString serial = nextSerial(state);
    return hasReportField() ? kFiveNN + u' ' + serial : serial;
}

// A sent "5NN TT7" reads as "599 7" and matches a logged report of 599 with serial 7, 007 or TT7.
bool GenericSerialNumberPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                                     const MultiplierInfo*, const QString& sent,
                                                                     const QString&)
{
    // Without a report field the sent text is the number alone, and so is what is compared.
    return uncutTokens(sent) == reportAndNumber(*this, received, received.serial());
}

// ---- WAE -----------------------------------------------------------------------------------

QSet<QString> WAEDCGenerator::insideCalls() const
{
    const QStringList wae = calls(Calls::Wae);
    return QSet<QString>(wae.begin(), wae.end());
}

// Must agree with insideCalls() above. It asks the sources directly, because building the whole
// set for one call would be wasteful.
bool WAEDCGenerator::isInsideCall(const QString& call) const
{
    return PracticeSources::current()->contains(Calls::Wae, call);
}

QSet<QString> WAEDCGenerator::outsideCalls() const
{
    const QStringList out = minus(calls(Calls::Scp), calls(Calls::Wae));
    return QSet<QString>(out.begin(), out.end());
}

PracticeCallPools WAEDCGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList wae = calls(Calls::Wae);
    // Outside means every known call that is not in the WAE list, so the two sides share no call
    // and a station's side follows from the pool it came from.
    const QStringList others = minus(calls(Calls::Scp), wae);
    return {{kInsideRunners, p_pool({{wae, 100}})},
            {kInsideSearchAndPouncers, p_pool({{wae, 100}})},
            {kOutsideRunners, p_pool({{others, 100}})},
            {kOutsideSearchAndPouncers, p_pool({{others, 100}})}};
}

// ---- Zone ----------------------------------------------------------------------------------

GenericZoneMultiplierPracticeGenerator::GenericZoneMultiplierPracticeGenerator(const ContestRulesBase* rules)
    : PracticeExchangeGenerator(rules)
{
    setAllowCutifiedExchange(false);
}

QString GenericZoneMultiplierPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                                              PracticeExchangeState&)
{
    // Owns the looked-up country. It is declared outside the if because info points into it until
    // the end of the function.
    MultiplierInfoPtr own;
    if (!info) {
        own = countryOf(call);
        info = own.get();
    }
    // A zoneKind() other than 0 selects the ITU zone, and 0 the CQ zone, which also serves when
    // there are no rules. A call without a country sends zone 0.
    const bool itu = contestRules() && contestRules()->zoneKind() != 0;
    const quint64 zone = info ? (itu ? info->ituZone : info->cqZone) : 0;
    const QString text = QString::number(zone);
    return hasReportField() ? kFiveNN + u' ' + text : text;
}

// Zone 5 is sent as "5"; a logged "05" loses its zero in uncut() and matches.
bool GenericZoneMultiplierPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                                       const MultiplierInfo*, const QString& sent,
                                                                       const QString&)
{
    return uncutTokens(sent) == reportAndNumber(*this, received, received.zone());
}

// ---- European HF Championship --------------------------------------------------------------

QString EuropeanHFChampionshipPracticeGenerator::defineExchange(const QString&, const MultiplierInfo*,
                                                               PracticeExchangeState& state)
{
    static const QString kKey = QStringLiteral("licenseYear");
    qint64 year;
    // The year is drawn once and then kept, so a station asked to repeat sends the same one.
    if (state.contains(kKey)) {
        year = state.value(kKey).toLongLong();
    } else {
        const qint64 now = m_year > 0 ? m_year : QDate::currentDate().year();
        // The clamp to 0 below keeps the range valid if the minimum age is set above the maximum.
        const qint64 span = qint64(maximumAge()) - qint64(minimumAge());
        const qint64 r = PracticeRandom::shared().between(0, std::max<qint64>(span, 0));
        // With ages 8 to 99 and the year 2024, r runs from 0 to 91 and the year from 1925 to 2016,
        // sent as 25 to 99 and 00 to 16. Adding 100 before the second remainder keeps the result
        // from being negative, as C++ gives a negative remainder for a negative number.
        year = ((now - qint64(maximumAge()) + r) % 100 + 100) % 100;
        state.insert(kKey, year);
    }
    // Padded to two digits, so 5 goes out as "05". The check reads both sides as numbers and
    // accepts a logged "5".
    return kFiveNN + u' ' + QStringLiteral("%1").arg(year, 2, 10, QLatin1Char('0'));
}

bool EuropeanHFChampionshipPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                                        const MultiplierInfo*, const QString& sent,
                                                                        const QString&)
{
    return uncutTokens(sent) == uncut(received.report()) + u' ' + uncut(received.check());
}

// ---- WRTC and IARU HF ----------------------------------------------------------------------

QString WRTCPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info, PracticeExchangeState&)
{
    MultiplierInfoPtr own;
    if (!info) {
        own = countryOf(call);
        info = own.get();
    }
    QString value;
    // A search within the call, not an equality, so forms with a prefix or suffix such as "W1AW/4"
    // count too.
    if (call.contains(QStringLiteral("NU1AW"))) {
        value = QStringLiteral("IARU");
    } else if (call.contains(QStringLiteral("W1AW"))) {
        value = QStringLiteral("ARRL");
    } else if (Callsigns::isIARU(call)) {
        const QString society = Multipliers::iaruSocietyCodeForDxccCode(countryCode(call, info));
        // Only the part before the first "-" is sent; a code without one is sent whole.
        value = society.section(u'-', 0, 0);
    }
    // Reached by ordinary stations, and by a society station whose country has no society code.
    // Both send their ITU zone, or 0 without a country.
    if (value.isEmpty())
        value = QString::number(info ? info->ituZone : 0);
    return kFiveNN + u' ' + value;
}

// The second token may be a zone or a word such as "ARRL". Reading it as cut digits does no harm
// to the match, since both sides pass through the same conversion.
bool WRTCPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                      const MultiplierInfo*, const QString& sent, const QString&)
{
    return uncutTokens(sent) == uncut(received.report()) + u' ' + uncut(received.info());
}

PracticeCallPools WRTCPracticeGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    // Europe and North America make up most of the weight. The weights add up to 99, not 100, so
    // do not read them as exact percentages. Calling this once per role gives runners and callers
    // separate generators.
    auto make = [] {
        return p_pool({{calls(Calls::Iaru), 5},
                       {calls(Calls::Af), 0},
                       {calls(Calls::As), 4},
                       {calls(Calls::Eu), 75},
                       {calls(Calls::Na), 15},
                       {calls(Calls::Oc), 0},
                       {calls(Calls::Sa), 0}});
    };
    return {{kRunners, make()}, {kSearchAndPouncers, make()}};
}

// ---- ARRL DX -------------------------------------------------------------------------------

QSet<QString> ARRLDxPracticeGenerator::insideCalls() const
{
    const QStringList list = calls(Calls::UsAndCanada);
    return QSet<QString>(list.begin(), list.end());
}

bool ARRLDxPracticeGenerator::isInsideCall(const QString& call) const
{
    return PracticeSources::current()->contains(Calls::UsAndCanada, call);
}

QSet<QString> ARRLDxPracticeGenerator::outsideCalls() const
{
    const QStringList list = calls(Calls::Dx);
    return QSet<QString>(list.begin(), list.end());
}

// Drawn at the first call and then kept, so repeats agree. Of the 100 values of r, 10 give "10"
// and 30 each give "100", "KW" and "K".
QString ARRLDxPracticeGenerator::powerForCall(const QString&, PracticeExchangeState& state) const
{
    static const QString kKey = QStringLiteral("power");
    if (state.contains(kKey))
        return state.value(kKey).toString();
    const quint64 r = PracticeRandom::shared().below(100);
    const QString power = r < 10   ? QStringLiteral("10")
                          : r < 40 ? QStringLiteral("100")
                          : r < 70 ? QStringLiteral("KW")
                                   : QStringLiteral("K");
    state.insert(kKey, power);
    return power;
}

// Settled once per station, also when the answer is a placeholder. The exchange history comes
// first, and the country's name is taken apart only without it. "DUH" remains for a missing info,
// a name without a colon, or a country other than K and VE.
QString ARRLDxPracticeGenerator::codeForCall(const QString& call, const MultiplierInfo* info,
                                             PracticeExchangeState& state) const
{
    static const QString kKey = QStringLiteral("code");
    if (state.contains(kKey))
        return state.value(kKey).toString();
    QString code = QStringLiteral("DUH");
    const QString name = info ? info->name : QString();
    const qsizetype colon = name.indexOf(u':');
    const QString country = countryCode(call, info);
    if (colon >= 0) {
        // Skips the colon and the blank after it, leaving the list of places that the branches
        // below take apart.
        const QString taken = name.mid(colon + 2);
        if (country == u"K") {
            const QString history = PracticeSources::current()->historyState(call);
            if (!history.isEmpty()) {
                code = history;
            } else {
                // For "NY-NJ" one of the two is drawn. A text without "-" offers no choice and
                // gives "CA".
                const QStringList pieces = taken.split(u'-');
                code = pieces.size() > 1 ? uniformFrom(pieces, QStringLiteral("CA")) : QStringLiteral("CA");
            }
        } else if (country == u"VE") {
            const QString history = PracticeSources::current()->historyProvince(call);
            if (!history.isEmpty()) {
                code = history;
            } else {
                // For "Ontario (ON)" the brackets are at 8 and 11, so two characters from 9 are
                // taken: "ON". A missing or empty pair of brackets is caught by the test below.
                const qsizetype open = taken.indexOf(u'('), close = taken.indexOf(u')', open + 1);
                code = open >= 0 && close > open ? taken.mid(open + 1, close - open - 1) : QStringLiteral("DUH");
            }
        }
    }
    state.insert(kKey, code);
    return code;
}

// The station's side decides its second token: inside stations send a place, outside ones their
// power. Rules without sides count as outside here and in the check, which keeps the two in step.
QString ARRLDxPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                               PracticeExchangeState& state)
{
    const bool inside = isStationInside(call).value_or(false);
    return kFiveNN + u' ' + (inside ? codeForCall(call, info, state) : powerForCall(call, state));
}

bool ARRLDxPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString& call,
                                                        const MultiplierInfo*, const QString& sent, const QString&)
{
    const QStringList parts = tokens(sent);
    if (parts.size() < 2)
        return false;
    const QString report = uncut(parts.at(0));
    QString value = parts.at(1);
    const QList<int> tags = contestRules() ? contestRules()->activeQsoEntryFieldTags() : QList<int>{};
    // The last active entry field tells where the operator typed the value. The list is tested for
    // being empty first, since last() needs an element.
    QString logged = !tags.isEmpty() && tags.last() == kPowerField ? received.power() : received.info();
    // Only power is read as a number, so "1TT" matches 100. A place keeps its letters, as cut
    // reading could turn some of them into digits.
    if (!isStationInside(call).value_or(false)) {
        value = uncut(value);
        logged = uncut(logged);
        auto isKilowatt = [](const QString& p) { return p == u"K" || p == u"KW"; };
        // "K" and "KW" mean the same power, so a station that sent "K" and was logged as "KW" is
        // right. The logged value takes the sent form for the comparison.
        if (isKilowatt(value) && isKilowatt(logged))
            logged = value;
    }
    return report + u' ' + value == received.report() + u' ' + logged;
}

PracticeCallPools ARRLDxPracticeGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList inside = calls(Calls::UsAndCanada);
    const QStringList outside = calls(Calls::Dx);
    return {{kInsideRunners, p_pool({{inside, 100}})},
            {kInsideSearchAndPouncers, p_pool({{inside, 100}})},
            {kOutsideRunners, p_pool({{outside, 100}})},
            {kOutsideSearchAndPouncers, p_pool({{outside, 100}})}};
}

// ---- Field Day -----------------------------------------------------------------------------

ARRLFieldDayPracticeGenerator::ARRLFieldDayPracticeGenerator(const ContestRulesBase* rules)
    : PracticeExchangeGenerator(rules)
{
    setAllowCutifiedExchange(false);
}

QString ARRLFieldDayPracticeGenerator::randomOperatingClass()
{
    // Built once, at the first call, and kept until the program ends. Entry i of the weights
    // belongs to the number i + 1: 1 to 3 weigh 50 each, 4 and 5 weigh 25, 6 weighs 10 and the
    // higher ones 1.
    static const WeightedGenerator<int>* counts = [] {
        auto* g = new WeightedGenerator<int>;
        const QStringList weights =
            QStringLiteral("50:50:50:25:25:10:1:1:1:1:1:1:1:1:1:1:1:1:1:1").split(u':');
        for (qsizetype i = 0; i < weights.size(); ++i)
            g->addArray({int(i + 1)}, weights.at(i).toULongLong());
        return g;
    }();
    static const QStringList letters = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                        QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    const int n = counts->nextValue().value_or(1);
    return QString::number(n) + uniformFrom(letters, QStringLiteral("A"));
}

// Turns the call into its possible states or provinces, those into sections, and draws one.
// Sweepstakes uses it as well, so a change here alters both exchanges. No possible section, or
// another country, gives "DX".
QString ARRLFieldDayPracticeGenerator::randomSectionForCall(const QString& call, const MultiplierInfo* info)
{
    // These have country codes of their own, yet take the same path as K to a section. The set is
    // also handed to the state lookup.
    static const QSet<QString> territories = {QStringLiteral("KH6"), QStringLiteral("KL"), QStringLiteral("KP4"),
                                              QStringLiteral("KP2")};
    const QString code = countryCode(call, info);
    const Countries& countries = PracticeExchangeGenerator::countries();
    if (code == u"K" || territories.contains(code))
        return uniformFrom(Multipliers::arrlSectionsForUsStates(countries.potentialUsStatesForCall(call, &territories)),
                           kDx);
    if (code == u"VE")
        return uniformFrom(
            Multipliers::arrlSectionsForCanadianProvinces(countries.potentialCanadianProvincesForCall(call)), kDx);
    return kDx;
}

QString ARRLFieldDayPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                                     PracticeExchangeState&)
{
    return randomOperatingClass() + u' ' + randomSectionForCall(call, info);
}

// The class is expected in the check field and the section in the info field, so "3A CT" needs
// "3A" and "CT" there. Nothing is read as cut digits, because the letters carry meaning.
bool ARRLFieldDayPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                              const MultiplierInfo*, const QString& sent,
                                                              const QString&)
{
    return sent == received.check() + u' ' + received.info();
}

PracticeCallPools ARRLFieldDayPracticeGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList ss = calls(Calls::Ss);
    const QStringList canada = calls(Calls::Canada);
    // Canadian calls are taken out so that they enter only through their own group, at the weight
    // given for it.
    const QStringList us = minus(ss, canada);
    // Callers include a small group from outside the Sweepstakes list, which brings in stations
    // that may send "DX". Runners come from that list alone or from Canada.
    return {{kRunners, p_pool({{us, 80}, {canada, 20}})},
            {kSearchAndPouncers, p_pool({{us, 80}, {canada, 23}, {minus(calls(Calls::Scp), ss), 2}})}};
}

// ---- Medium-speed test ---------------------------------------------------------------------

MediumSpeedTestGenerator::MediumSpeedTestGenerator(const ContestRulesBase* rules) : PracticeExchangeGenerator(rules)
{
    // The first serial of a station therefore lies between 1 and 151.
    setMaximumSerialNumber(150);
}

// The first name drawn stays with the station. That holds for the placeholder too, so names
// installed later reach only new stations.
QString MediumSpeedTestGenerator::getName(PracticeExchangeState& state)
{
    static const QString kKey = QStringLiteral("name");
    if (state.contains(kKey))
        return state.value(kKey).toString();
    const QString name = uniformFrom(PracticeSources::current()->names(), PracticePlaceholders::kName);
    state.insert(kKey, name);
    return name;
}

QString MediumSpeedTestGenerator::defineExchange(const QString&, const MultiplierInfo*, PracticeExchangeState& state)
{
    const QString name = getName(state);
    return name + u' ' + nextSerial(state);
}

// The name must match letter for letter, while the serial is compared as a number: "Bob TT7"
// matches Bob with 7. A sent text that does not split into exactly two tokens is judged wrong.
bool MediumSpeedTestGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                         const MultiplierInfo*, const QString& sent, const QString&)
{
    const QStringList parts = tokens(sent);
    if (parts.size() != 2)
        return false;
    return parts.at(0) + u' ' + uncut(parts.at(1)) == received.name() + u' ' + uncut(received.serial());
}

PracticeCallPools MediumSpeedTestGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList na = calls(Calls::Na);
    return {{kRunners, p_pool({{na, 100}})},
            {kSearchAndPouncers, p_pool({{na, 98}, {minus(calls(Calls::Scp), na), 2}})}};
}

// ---- Sweepstakes ---------------------------------------------------------------------------

ARRLSweepstakesPracticeGenerator::ARRLSweepstakesPracticeGenerator(const ContestRulesBase* rules)
    : PracticeExchangeGenerator(rules),
      m_precedenceGenerator(QStringList{QStringLiteral("Q"), QStringLiteral("A"), QStringLiteral("B"),
                                        QStringLiteral("U"), QStringLiteral("M"), QStringLiteral("S")})
{
    // With this off, nextSerial() pads with "0" and never "T", even for a station that asks for
    // cut zeros.
    setAllowCutifiedExchange(false);
}

QString ARRLSweepstakesPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                                        PracticeExchangeState& state)
{
    static const QString kPrecedence = QStringLiteral("precedence"), kAge = QStringLiteral("age"),
                         kSection = QStringLiteral("section");
    // The serial moves on at each call, while precedence, age and section are drawn once and kept.
    // Calling this again for a mere repeat would thus change the number and nothing else.
    const QString serial = nextSerial(state);
    if (!state.contains(kPrecedence))
        state.insert(kPrecedence, m_precedenceGenerator.nextValue().value_or(QStringLiteral("A")));
    if (!state.contains(kAge))
        state.insert(kAge, uniformAge(*this));
    if (!state.contains(kSection))
        state.insert(kSection, ARRLFieldDayPracticeGenerator::randomSectionForCall(call, info));
    // The check must list the same five parts in this order, for example "12 A K1ABC 74 CT".
    return QStringList{serial, state.value(kPrecedence).toString(), call,
                       QString::number(state.value(kAge).toLongLong()), state.value(kSection).toString()}
        .join(u' ');
}

bool ARRLSweepstakesPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString& call,
                                                                 const MultiplierInfo*, const QString& sent,
                                                                 const QString&)
{
    QStringList parts = tokens(sent);
    if (parts.isEmpty())
        return false;
    // Only the serial is read as a number. Precedence, call and section hold letters that cut
    // reading could change, so they are compared as sent.
    parts[0] = uncut(parts.at(0));
    // The logged call is judged elsewhere: the station's own call stands in for it.
    const QString got = QStringList{uncut(received.serial()), received.precedence(), call, received.check(),
                                    received.info()}
                            .join(u' ');
    return parts.join(u' ') == got;
}

PracticeCallPools ARRLSweepstakesPracticeGenerator::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList us = calls(Calls::Us), canada = calls(Calls::Canada);
    return {{kRunners, p_pool({{us, 80}, {canada, 20}})}, {kSearchAndPouncers, p_pool({{us, 80}, {canada, 20}})}};
}

// ---- Russian DX ----------------------------------------------------------------------------

bool RussianDXContestPracticeGenerator::isRussian(const MultiplierInfo* info)
{
    return info && (info->code == u"UA" || info->code == u"UA2" || info->code == u"UA9");
}

// Russian stations send their oblast, with "DK" where none is found for the call, and use up no
// serial. All others, including calls without a known country, send a running number.
QString RussianDXContestPracticeGenerator::defineExchange(const QString& call, const MultiplierInfo* info,
                                                         PracticeExchangeState& state)
{
    MultiplierInfoPtr own;
    if (!info) {
        own = countryOf(call);
        info = own.get();
    }
    if (isRussian(info)) {
        const QString oblast = Oblasts::sharedOblasts().oblastForCall(call);
        return kFiveNN + u' ' + (oblast.isEmpty() ? QStringLiteral("DK") : oblast);
    }
    return kFiveNN + u' ' + nextSerial(state);
}

bool RussianDXContestPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString& call,
                                                                  const MultiplierInfo* info, const QString& sent,
                                                                  const QString&)
{
    const QStringList parts = tokens(sent);
    if (parts.size() != 2)
        return false;
    // Repeats the country lookup of defineExchange(), so that a call judged without an info takes
    // the same branch as when it sent.
    MultiplierInfoPtr own;
    if (!info) {
        own = countryOf(call);
        info = own.get();
    }
    // The oblast is compared letter by letter. Read as cut digits, T and O would both become 0,
    // and a wrongly logged code could pass.
    if (isRussian(info))
        return uncut(parts.at(0)) + u' ' + parts.at(1) == uncut(received.report()) + u' ' + received.info();
    return uncut(parts.at(0)) + u' ' + uncut(parts.at(1)) == uncut(received.report()) + u' ' + uncut(received.info());
}

// ---- All Asian DX --------------------------------------------------------------------------

QString AllAsianDXPracticeGenerator::defineExchange(const QString&, const MultiplierInfo*, PracticeExchangeState& state)
{
    static const QString kAge = QStringLiteral("age");
    if (!state.contains(kAge))
        state.insert(kAge, uniformAge(*this));
    // An age of 8 goes out as "08", so the token always has at least two digits.
    return kFiveNN + u' ' + QString::asprintf("%02lld", static_cast<long long>(state.value(kAge).toLongLong()));
}

bool AllAsianDXPracticeGenerator::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                            const MultiplierInfo*, const QString& sent, const QString&)
{
    // The age is looked for in the logged check field. Both sides lose leading zeros, so "8" and
    // "08" are equal.
    return uncutTokens(sent) == uncut(received.report()) + u' ' + uncut(received.check());
}

// ---- North American QSO Party --------------------------------------------------------------

QString NorthAmericaQsoPartyCwPracticeDelegate::locationForCall(const QString& call, const MultiplierInfo* info)
{
    // Unlike the Field Day set, this one also holds "DC"; the two go to the same lookup, so keep
    // them apart.
    static const QSet<QString> territories = {QStringLiteral("KH6"), QStringLiteral("KL"), QStringLiteral("KP4"),
                                              QStringLiteral("KP2"), QStringLiteral("DC")};
    MultiplierInfoPtr own;
    if (!info) {
        own = countryOf(call);
        info = own.get();
    }
    if (!info || info->continent != u"NA")
        return kDx;
    const Countries& countries = PracticeExchangeGenerator::countries();
    if (info->name.startsWith(u"United States"))
        return uniformFrom(countries.potentialUsStatesForCall(call, &territories), PracticePlaceholders::kLocation);
    if (info->name.startsWith(u"Canada"))
        return uniformFrom(countries.potentialCanadianProvincesForCall(call), PracticePlaceholders::kLocation);
    // The remaining North American countries send their country code, provided the country file
    // gives them an IOTA entry.
    if (!info->iota.isEmpty())
        return info->code;
    // Reached by a North American country that is neither of the two above and has no IOTA entry.
    // The text returned is sent as the location, so the gap shows on the air as well as in the
    // log.
    qCWarning(lcPracticeGenerators, "ERROR: Why is Call %s marked as North American -- can't find it",
              qUtf8Printable(call));
    return QStringLiteral("ERROR: CHECK CONSOLE");
}

QString NorthAmericaQsoPartyCwPracticeDelegate::defineExchange(const QString& call, const MultiplierInfo* info,
                                                              PracticeExchangeState&)
{
    const QString name = uniformFrom(PracticeSources::current()->names(), PracticePlaceholders::kName);
    return name + u' ' + locationForCall(call, info);
}

bool NorthAmericaQsoPartyCwPracticeDelegate::isReceivedExchangeCorrect(const Exchange& received, const QString&,
                                                                       const MultiplierInfo*, const QString& sent,
                                                                       const QString&)
{
    // Compared as one text and not by tokens, so a location with blanks in it can still match.
    // Upper and lower case count.
    return sent == received.name() + u' ' + received.info();
}

PracticeCallPools NorthAmericaQsoPartyCwPracticeDelegate::makeCallsGenerators()
{
    using namespace PracticeKeys;
    const QStringList na = calls(Calls::Na);
    // Runners are all North American, while callers give equal weight to the rest of the known
    // calls, which mostly send "DX". Taking the North American calls out of that rest keeps a call
    // from entering by both groups.
    return {{kRunners, p_pool({{na, 100}})},
            {kSearchAndPouncers, p_pool({{na, 50}, {minus(calls(Calls::Scp), na), 50}})}};
}
