/*
 * Gives a contest its default configuration and answers what rules and callers ask of it: tables,
 * station, country records, catalogue entries. create() first constructs the object, then runs
 * initialize(), then p_configureForStation(); the log later calls followLogStation() to repeat
 * that last step when the own call or country file has changed. Object-valued properties pass
 * through one mutex, and tables are replaced whole rather than edited. While a RulesJudgingPass is
 * open on the thread, several queries answer from the values it took at its start, and country
 * records are looked up once and kept in it.
 */
#include "contest/ContestRulesBase.h"

#include <QtDebug>

#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesJudgingPass.h"
#include "contest/RulesServices.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

// Only stores its arguments. The configuration waits for create(), because a virtual initialize()
// called from here would not reach the subclass's override.
ContestRulesBase::ContestRulesBase(RulesLogContext* log, const QString& contestName)
    : m_log(log), m_contestName(contestName)
{
}

ContestRulesBase::~ContestRulesBase() = default;

namespace {
// The innermost pass open on this thread, null when there is none. Passes link to the one before
// through previous, so they form a stack, and one thread's passes are not seen by another unless
// handed over with setCurrent().
thread_local RulesJudgingPass::Values* t_pass = nullptr;
} // namespace

// Takes a snapshot of what judging asks for repeatedly, so a setter called while the pass is open
// does not change the answers the pass gives.
RulesJudgingPass::RulesJudgingPass(const ContestRulesBase& rules)
{
    Values& v = m_values;
    RulesLogContext* log = rules.log();
    v.modes = log ? log->logsQsoModeNames() : rules.contestQsoModeNames();
    v.categoryBand = log ? log->categoryBand() : QStringLiteral("All");
    // Without a log the band is "All", so this is true; a log with the category "Three Bands" also
    // counts as every band, while a single band such as "20M" gives false.
    v.everyCategoryBand = v.categoryBand == QLatin1String("All") || v.categoryBand == QLatin1String("Three Bands");
    v.bands = rules.contestBands();
    v.excludedCountries = rules.excludedQsoCountryCodes();
    v.countryTable = rules.countryMultipliers();
    v.hasRegionTable = rules.hasRegionMultipliers();
    v.offPeriods = rules.mandatoryOffPeriods();
    auto& defaults = UserDefaults::standard();
    v.doNotSuspectZones = defaults.boolean(QStringLiteral("DoNotSuspectZones"));
    v.doNotSuspectTimeStamp = defaults.boolean(QStringLiteral("DoNotSuspectTimeStamp"));
    // Holds the country data for the whole pass, so each country look-up made through the pass
    // uses the same object.
    v.countries = RulesServices::countries();
    // Open from here on: the values above were read as any other time.
    v.rules = &rules;
    // The thread now points into this object, so it must stay where it is until its destructor
    // runs.
    v.previous = t_pass;
    t_pass = &v;
}

RulesJudgingPass::~RulesJudgingPass()
{
    // Restores the pass that was open before. This is right only when passes end on the thread
    // that opened them, in reverse order of opening.
    t_pass = m_values.previous;
}

RulesJudgingPass::Values* RulesJudgingPass::current()
{
    return t_pass;
}

void RulesJudgingPass::setCurrent(Values* v)
{
    t_pass = v;
}

RulesJudgingPass::Values* RulesJudgingPass::openFor(const ContestRulesBase* rules)
{
    // Searches outward from the innermost pass, so rules whose pass is covered by a pass for other
    // rules still find their own. Null means the caller must read the live values.
    for (Values* v = t_pass; v; v = v->previous)
        if (v->rules == rules)
            return v;
    return nullptr;
}

std::shared_ptr<ContestRulesBase> ContestRulesBase::createWithoutArguments()
{
    qWarning().noquote() << "Somebody called ContestRules init!";
    return {};
}

// Sets the plain contest's defaults. A subclass calls this first and then changes what differs;
// called last, it would wipe the subclass's settings. Flags not set here keep their initial values
// from the class.
void ContestRulesBase::initialize()
{
    const QString name = contestName();
    const QString lower = name.toLower();
    // The spaces around "in" matter: "Party in Ohio" counts as inside, "Spring Party" does not.
    // These two tests ignore case, while the mode tests below are case-sensitive, so "cw" does not
    // set m_isCW. A name with both "CW" and "SSB" sets both flags.
    m_isInside = lower.contains(QLatin1String("inside")) || lower.contains(QLatin1String(" in "));
    m_isOutside = lower.contains(QLatin1String("outside"));
    m_isCW = name.contains(QLatin1String("CW"));
    m_isSSB = name.contains(QLatin1String("SSB"));
    m_isFSK = name.contains(QLatin1String("RTTY"));

    m_countryListId = 0;
    // A null table means this kind of multiplier does not exist; an empty table would make
    // hasCountryMultipliers() true.
    setCountryMultipliers(nullptr);
    m_useRandomSerialNumbers = false;
    m_hasRovers = m_hasLocatorMultipliers = m_hasPrefixMultipliers = m_hasZoneMultipliers = false;
    m_roverLocationEntryField = EntryField::Info;
    m_qsosArePerBand = m_qsosArePerMode = false;
    m_qsosArePerCounty = true;
    m_multipliersAreOnePerQso = m_infoMightBeSerial = false;
    m_qsosArePerPhoneMode = m_qsosArePerDigitalMode = m_multipliersArePerBand = m_multipliersArePerMode =
        false;
    // Kind 1 makes maxZones() answer 90; a contest with 40 zones has to set kind 0.
    m_zoneKind = 1;
    m_gridLocatorType = 1;

    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setRegionMultiplierCodeForAlternateCode(nullptr);
    setOtherMultiplierCodeForAlternateCode(nullptr);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QString(""));
    setReceivedCheckTip(QString(""));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentInfoTip(QStringLiteral("Sent Info"));
    // Read from the settings once, here; the base does not read it again when the station changes.
    setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeRegion")));
    m_practiceGenerator = nullptr;
    // This setter is virtual, and the object is complete by now, so a subclass's override runs
    // here, before the subclass's own part of initialize().
    setCheckIsNumeric(true);

    // Both calls look up the catalogue by contest name, so the name must be set by now. Before the
    // catalogue exists they get only its default answers.
    configureTemplateForContestName(name);
    configureMandatoryOffPeriodsForContestName(name);
}

// ---- Object-valued properties ------------------------------------------------------------

#define QL_RULES_PROPERTY(type, getter, setter, member)                                                      \
    type ContestRulesBase::getter() const                                                                    \
    {                                                                                                        \
        QMutexLocker lock(&m_mutex);                                                                         \
        return member;                                                                                       \
    }                                                                                                        \
    void ContestRulesBase::setter(type value)                                                                \
    {                                                                                                        \
        QMutexLocker lock(&m_mutex);                                                                         \
        member = std::move(value);                                                                           \
    }

// Each getter returns a copy made under the lock. For the shared tables that copy is a pointer, so
// a reader keeps its table alive and unchanged even after a setter has installed another. The
// mutex is not recursive: none of these may be called while m_mutex is held.
QL_RULES_PROPERTY(QString, contestName, setContestName, m_contestName)
QL_RULES_PROPERTY(QString, sentExchangeDescription, setSentExchangeDescription, m_sentExchangeDescription)
QL_RULES_PROPERTY(ContestEventTemplatePtr, contestEventTemplate, setContestEventTemplate, m_template)
QL_RULES_PROPERTY(MandatoryOffPeriods, mandatoryOffPeriods, setMandatoryOffPeriods, m_mandatoryOffPeriods)
QL_RULES_PROPERTY(QList<quint64>, contestBands, setContestBands, m_contestBands)
QL_RULES_PROPERTY(QStringList, contestQsoModeNames, setContestQsoModeNames, m_contestQsoModeNames)
QL_RULES_PROPERTY(QStringList, excludedCountryCodes, setExcludedCountryCodes, m_excludedCountryCodes)
QL_RULES_PROPERTY(QList<int>, activeSentExchangeFieldTags, setActiveSentExchangeFieldTags,
                  m_activeSentExchangeFieldTags)
QL_RULES_PROPERTY(QList<int>, activeQsoEntryFieldTags, setActiveQsoEntryFieldTags, m_activeQsoEntryFieldTags)
QL_RULES_PROPERTY(QString, sentInfoTip, setSentInfoTip, m_sentInfoTip)
QL_RULES_PROPERTY(QString, sentInfoKind, setSentInfoKind, m_sentInfoKind)
QL_RULES_PROPERTY(QString, sentInfoString, setSentInfoString, m_sentInfoString)
QL_RULES_PROPERTY(QString, receivedInfoTip, setReceivedInfoTip, m_receivedInfoTip)
QL_RULES_PROPERTY(QString, receivedCheckTip, setReceivedCheckTip, m_receivedCheckTip)
QL_RULES_PROPERTY(PowerMultiplierTable, powerMultipliers, setPowerMultipliers, m_powerMultipliers)
QL_RULES_PROPERTY(std::shared_ptr<const CountryTable>, countryMultipliers, setCountryMultipliers,
                  m_countryMultipliers)
QL_RULES_PROPERTY(std::shared_ptr<const RegionTable>, regionMultipliers, setRegionMultipliers,
                  m_regionMultipliers)
QL_RULES_PROPERTY(std::shared_ptr<const RegionTable>, counties, setCounties, m_counties)
QL_RULES_PROPERTY(std::shared_ptr<const RegionTable>, sentCounties, setSentCounties, m_sentCounties)
QL_RULES_PROPERTY(std::shared_ptr<const AlternateCodeMap>, regionMultiplierCodeForAlternateCode,
                  setRegionMultiplierCodeForAlternateCode, m_regionAlternates)
QL_RULES_PROPERTY(std::shared_ptr<const AlternateCodeMap>, otherMultiplierCodeForAlternateCode,
                  setOtherMultiplierCodeForAlternateCode, m_otherAlternates)
QL_RULES_PROPERTY(std::shared_ptr<const QSet<QString>>, excludedQsoCountryCodes, setExcludedQsoCountryCodes,
                  m_excludedQsoCountryCodes)
QL_RULES_PROPERTY(std::shared_ptr<const RegionTable>, otherMultipliers, setOtherMultipliers,
                  m_otherMultipliers)

void ContestRulesBase::insertOtherMultiplier(MultiplierInfoPtr record)
{
    // The record's code is the table key, so a null record could not be filed.
    if (!record)
        return;
    // Held from the copy to the swap, so that two writers cannot both start from the same table
    // and lose one of the changes.
    QMutexLocker lock(&m_mutex);
    // Changes a copy, since readers may still hold the current table without a lock. The first
    // insert creates the table, and from then on hasOtherMultipliers() is true.
    auto table = m_otherMultipliers ? std::make_shared<RegionTable>(*m_otherMultipliers)
                                    : std::make_shared<RegionTable>();
    table->insert(record->code, std::move(record));
    m_otherMultipliers = std::move(table);
}

void ContestRulesBase::removeOtherMultiplier(const QString& code)
{
    QMutexLocker lock(&m_mutex);
    // An unknown code leaves the published table as it is and saves the copy.
    if (!m_otherMultipliers || !m_otherMultipliers->contains(code))
        return;
    auto table = std::make_shared<RegionTable>(*m_otherMultipliers);
    table->remove(code);
    // Removing the last record publishes an empty table, not a null one, so hasOtherMultipliers()
    // stays true.
    m_otherMultipliers = std::move(table);
}

// ---- Derived queries ---------------------------------------------------------------------

bool ContestRulesBase::hasCountryMultipliers() const
{
    // Within a pass the table taken at its start decides, without locking.
    if (const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this))
        return pass->countryTable != nullptr;
    QMutexLocker lock(&m_mutex);
    return m_countryMultipliers != nullptr;
}
// Reads the live table even within a pass, so the first insertOtherMultiplier() during judging
// shows at once.
bool ContestRulesBase::hasOtherMultipliers() const
{
    QMutexLocker lock(&m_mutex);
    return m_otherMultipliers != nullptr;
}
bool ContestRulesBase::hasRegionMultipliers() const
{
    if (const RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this))
        return pass->hasRegionTable;
    QMutexLocker lock(&m_mutex);
    return m_regionMultipliers != nullptr;
}

bool ContestRulesBase::hasMultipliers() const
{
    // Worked out from the tables and flags at each call; the values given to the flag-only setters
    // play no part.
    return hasCountryMultipliers() || hasLocatorMultipliers() || hasOtherMultipliers() ||
           hasPrefixMultipliers() || hasRegionMultipliers() || hasZoneMultipliers();
}

// The upper limit of a valid zone number: 40 for kind 0, 90 for kind 1. Any other kind logs a
// warning at each call and is treated as 90.
quint64 ContestRulesBase::maxZones() const
{
    switch (m_zoneKind) {
    case 0:
        return 40;
    case 1:
        return 90;
    default:
        qWarning().noquote()
            << QStringLiteral("%1 Illegal zoneKind, defaulting to 90").arg(QLatin1String(Q_FUNC_INFO));
        return 90;
    }
}

// Names follow the order of the kind numbers, but absent kinds are skipped, so a position is not a
// kind number: with only grids and zones the list is "Grid", "Zone", and "Zone" stands at 1
// although its kind is 5.
QStringList ContestRulesBase::contestMultTypeNames() const
{
    QStringList names;
    if (hasCountryMultipliers())
        names << QStringLiteral("Country");
    if (hasLocatorMultipliers())
        names << QStringLiteral("Grid");
    if (hasOtherMultipliers())
        names << QStringLiteral("Other");
    if (hasPrefixMultipliers())
        names << QStringLiteral("Prefix");
    if (hasRegionMultipliers())
        names << QStringLiteral("Region");
    if (hasZoneMultipliers())
        names << QStringLiteral("Zone");
    return names;
}

QString ContestRulesBase::ownCall() const
{
    // The category's call, then "SentExchangeCall", then "MyCall". An empty text counts as
    // absent: the settings register both keys with the empty text, and an empty call names
    // no station.
    QString call;
    // Rules made without a log start with the settings.
    if (m_log)
        call = m_log->categorySentCall();
    auto& defaults = UserDefaults::standard();
    if (call.isEmpty())
        call = defaults.string(QStringLiteral("SentExchangeCall"));
    if (call.isEmpty())
        call = defaults.string(QStringLiteral("MyCall"));
    return call;
}

MultiplierInfoPtr ContestRulesBase::myInfo() const
{
    if (RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this)) {
        // A separate flag, because null is a valid answer: a station with no record is also looked
        // up only once per pass.
        if (!pass->myInfoTaken) {
            // The inner call has to run with no pass open. With this one still found, myInfoTaken
            // would still be false and myInfo() would call itself without end.
            pass->myInfo = RulesJudgingPass::withoutPass([this] { return myInfo(); });
            pass->myInfoTaken = true;
        }
        return pass->myInfo;
    }
    // Looked up again whenever the call, the country file or the list differs from the last
    // look-up: a log whose call changes scores from its new country at once.
    QString call = ownCall();
    if (call.isEmpty())
        call = QStringLiteral("B0GUS");
    const auto countries = RulesServices::countries();
    // Read before the look-up: should the country file change in between, the record is stored
    // under the older number and the next call looks again. Zero stands for no country data.
    const quint64 generation = countries ? countries->lookupGeneration() : 0;
    const int list = countryListId();
    {
        QMutexLocker lock(&m_myInfoMutex);
        // Generation 0 never matches, so nothing is reused while there is no country data, nor
        // before the first look-up. A remembered null is returned too, which keeps the warning
        // below from repeating for the same call.
        if (generation != 0 && generation == m_myInfoGeneration && list == m_myInfoList && call == m_myInfoCall)
            return m_myInfo;
    }
    // Done without the lock, so a slow look-up does not hold up other threads. Two threads may
    // then look up the same call, and the later one's result stays.
    MultiplierInfoPtr info = infoForCall(call);
    if (!info)
        qWarning().noquote() << QStringLiteral("%1 unable to determine info for call: %2")
                                    .arg(QLatin1String(Q_FUNC_INFO), call);
    // The record and the three values it depends on are stored under one lock, so a reader cannot
    // match the key of one look-up with the record of another.
    QMutexLocker lock(&m_myInfoMutex);
    m_myInfoCall = call;
    m_myInfoGeneration = generation;
    m_myInfoList = list;
    m_myInfo = info;
    return info;
}

QString ContestRulesBase::p_stationKey() const
{
    const auto countries = RulesServices::countries();
    // The line feed keeps call and number apart: without it "AB1" with generation 23 and "AB12"
    // with generation 3 would both give "AB123".
    return ownCall() + u'\n' + QString::number(countries ? countries->lookupGeneration() : 0);
}

void ContestRulesBase::p_configureForStation()
{
    const QString key = p_stationKey();
    {
        // The key is stored before configuring, so a call changed meanwhile differs from it and
        // the next followLogStation() configures again. The lock ends with this block because
        // configureForStation() uses setters that take the same mutex and would deadlock.
        QMutexLocker lock(&m_mutex);
        m_stationKey = key;
    }
    configureForStation();
}

void ContestRulesBase::followLogStation()
{
    const QString key = p_stationKey();
    {
        QMutexLocker lock(&m_mutex);
        // The usual case: most record changes leave the own call alone, and the subclass hook is
        // then not run.
        if (m_stationKey == key)
            return;
    }
    p_configureForStation();
}

QString ContestRulesBase::cabrilloContestName() const
{
    return ContestInformation::cabrilloContestNameForContestName(contestName());
}

QUrl ContestRulesBase::contestRulesWebSite() const
{
    return ContestInformation::rulesURLForContestName(contestName());
}

QUrl ContestRulesBase::contestRulesSummary() const
{
    return ContestInformation::rulesSummaryURLForContestName(contestName());
}

QUrl ContestRulesBase::logSubmissionWebSite() const
{
    const QString text = ContestInformation::logSubmissionWebSiteForContestName(contestName());
    if (text.isEmpty())
        return {};
    const QUrl url(text);
    // Only an https address is handed out; any other scheme, or text without one, gives an empty
    // URL, the same answer as for a contest with no address.
    return url.scheme() == QLatin1String("https") ? url : QUrl();
}

QString ContestRulesBase::logSubmissionEmailAddress() const
{
    return ContestInformation::logSubmissionEmailForContestName(contestName());
}

// Dates and lengths come from the rules' own contest name, band and mode category from the name
// passed in. A subclass can therefore take over another contest's categories and keep its own
// dates. Without calendar sessions the start is the current time and both lengths are 172800.
void ContestRulesBase::configureTemplateForContestName(const QString& name)
{
    const QString own = contestName();
    auto t = ContestEventFactory::createEventTemplateWithStartDate(
        ContestInformation::startDateForContestName(own));
    t->setDuration(ContestInformation::durationForContestName(own));
    t->setMaximumOnTime(ContestInformation::maximumOnTimeForContestName(own));
    t->setCategoryBand(ContestInformation::cabrilloCategoryBandForContestName(name));
    t->setCategoryMode(ContestInformation::cabrilloCategoryModeForContestName(name));
    t->setMinimumOffTime(600.0);
    // Installed only once filled in, so a reader does not get a half-made template.
    setContestEventTemplate(std::move(t));
}

void ContestRulesBase::configureMandatoryOffPeriodsForContestName(const QString& name)
{
    (void)name;
    // The rules' own contest name decides, whichever name is passed.
    setMandatoryOffPeriods(ContestInformation::mandatoryOffPeriodsForContestName(contestName()));
}

namespace {
// The country of a call as the pass keeps it.
const MultiplierInfoPtr& passCountry(RulesJudgingPass::Values& pass, const QString& call, int listId)
{
    // The reference returned below points into these facts, so it holds only until the pass is
    // asked about another call. Callers that need the record longer must copy the shared pointer.
    RulesJudgingPass::Values::CallFacts& facts = pass.factsFor(call);
    if (!facts.infoTaken) {
        // The pass keeps the answer: the lookup need not remember it too.
        facts.info = pass.countries ? pass.countries->infoForCallOnce(call, listId) : MultiplierInfoPtr();
        // Set even when no record was found, so an unknown call is not looked up again while its
        // facts are kept.
        facts.infoTaken = true;
    }
    return facts.info;
}
} // namespace

MultiplierInfoPtr ContestRulesBase::infoForCall(const QString& call) const
{
    // Tests for a null text, not an empty one: an empty call that is not null still goes to the
    // look-up.
    if (call.isNull())
        return {};
    // The result is copied into a shared pointer, so the caller's record outlives the pass's
    // facts.
    if (RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this))
        return passCountry(*pass, call, m_countryListId);
    const auto countries = RulesServices::countries();
    return countries ? countries->infoForCall(call, m_countryListId) : MultiplierInfoPtr();
}

const MultiplierInfo* ContestRulesBase::countryForQso(const TransientQso& qso, MultiplierInfoPtr* keep) const
{
    const QString& call = qso.receivedExchange.call();
    if (call.isNull())
        return nullptr;
    // Here *keep is left untouched and the pass owns the record, which saves the reference
    // counting. The pointer must not be kept past the next question about a different call.
    if (RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this))
        return passCountry(*pass, call, m_countryListId).get();
    *keep = infoForCall(call);
    // Outside a pass *keep is the owner, so the pointer lives as long as the caller's variable
    // keeps this record; keep must not be null here.
    return keep->get();
}

const MultiplierInfo* ContestRulesBase::myCountry(MultiplierInfoPtr* keep) const
{
    if (RulesJudgingPass::Values* pass = RulesJudgingPass::openFor(this)) {
        // Called for its effect: it fills pass->myInfo, and the returned copy is not needed.
        if (!pass->myInfoTaken)
            myInfo(); // taken by the pass
        // The own record is set once per pass, so unlike countryForQso()'s this pointer stays good
        // until the pass ends. It is null when the own call has no record.
        return pass->myInfo.get();
    }
    *keep = myInfo();
    return keep->get();
}
