/*
 * Answers the log's questions about a contest by passing them to a ContestRulesBase object held in
 * m_rules. Many calls go straight through. Others translate: a multiplier kind number picks one of
 * six separate rules calls, the event template becomes a ContestEvent, and bands and points change
 * their integer type. fromCatalogue builds the rules object by contest name and wraps it. Where
 * the rules offer no event template or start date, the LogRules base class supplies it.
 */
#include "log/ContestRulesAdapter.h"

#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/ARRL160.h"
#include "contest/definitions/FieldDays.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "model/TransientQso.h"

// The rules must not be null, since the methods dereference m_rules without asking. The class name
// plays no part in the forwarding; hasSectionMultipliers compares it.
ContestRulesAdapter::ContestRulesAdapter(std::shared_ptr<ContestRulesBase> rules, const QString& className)
    : m_rules(std::move(rules)), m_className(className)
{
}

// Gives null in three cases: the name has no class, the class has no create function, or create
// itself returns nothing. So an adapter from here holds a rules object.
std::unique_ptr<LogRules> ContestRulesAdapter::fromCatalogue(RulesLogContext* log, const QString& contestName)
{
    const RulesRegistry::RulesClassPtr cls = ContestInformation::rulesClassForContestName(contestName);
    if (!cls || !cls->create)
        return nullptr;
    std::shared_ptr<ContestRulesBase> rules = cls->create(log, contestName);
    if (!rules)
        return nullptr;
    return std::make_unique<ContestRulesAdapter>(std::move(rules), cls->className);
}

QString ContestRulesAdapter::contestName() const
{
    return m_rules->contestName();
}

QList<uint> ContestRulesAdapter::contestBands() const
{
    QList<uint> out;
    // Bands are read as 64-bit values and narrowed to uint, so a band has to stay below 4294967296
    // to keep its value.
    for (quint64 b : m_rules->contestBands())
        out.append(uint(b));
    return out;
}

QStringList ContestRulesAdapter::contestQsoModeNames() const
{
    return m_rules->contestQsoModeNames();
}
QStringList ContestRulesAdapter::contestMultTypeNames() const
{
    return m_rules->contestMultTypeNames();
}
bool ContestRulesAdapter::hasMultipliers() const
{
    return m_rules->hasMultipliers();
}
bool ContestRulesAdapter::multipliersAreOnePerQso() const
{
    return m_rules->multipliersAreOnePerQso();
}
bool ContestRulesAdapter::hasRovers() const
{
    return m_rules->hasRovers();
}
// Asks the object's type first, which also matches classes derived from the four, and then the
// catalogue's class name. The name must match exactly, case included. A new section contest that
// does not derive from one of these needs an entry here.
bool ContestRulesAdapter::hasSectionMultipliers() const
{
    // The section contests, their subclasses among them.
    if (dynamic_cast<const ARRL160*>(m_rules.get()) || dynamic_cast<const ARRLSweepstakes*>(m_rules.get())
        || dynamic_cast<const ARRLFieldDay*>(m_rules.get()) || dynamic_cast<const WinterFieldDay*>(m_rules.get()))
        return true;
    // Built once, on the first call that gets past the type tests.
    static const QStringList sectionClasses{QStringLiteral("ARRL160"), QStringLiteral("ARRLFieldDay"),
                                            QStringLiteral("WinterFieldDay"), QStringLiteral("ARRLSweepstakes")};
    return sectionClasses.contains(m_className);
}
bool ContestRulesAdapter::checkIsAge() const
{
    return m_rules->checkIsAge();
}
bool ContestRulesAdapter::infoMightBeCounties() const
{
    return m_rules->infoMightBeCounties();
}
bool ContestRulesAdapter::infoMightBeSerial() const
{
    return m_rules->infoMightBeSerial();
}
QList<int> ContestRulesAdapter::activeQsoEntryFieldTags() const
{
    return m_rules->activeQsoEntryFieldTags();
}
QList<int> ContestRulesAdapter::activeSentExchangeFieldTags() const
{
    return m_rules->activeSentExchangeFieldTags();
}
QHash<QString, double> ContestRulesAdapter::powerMultipliers() const
{
    return m_rules->powerMultipliers();
}
bool ContestRulesAdapter::scoreIsInsideOut() const
{
    return m_rules->scoreIsInsideOut();
}
int ContestRulesAdapter::countryMultiplierLimit() const
{
    return m_rules->countryMultiplierLimit();
}
int ContestRulesAdapter::regionMultiplierLimit() const
{
    return m_rules->regionMultiplierLimit();
}

bool ContestRulesAdapter::isWAEDC() const
{
    return m_rules->isWAEDC();
}
double ContestRulesAdapter::pointsFactorWithoutMultipliers() const
{
    return m_rules->pointsFactorWithoutMultipliers();
}
// Either of the two kinds of log is enough.
bool ContestRulesAdapter::countsEveryQso() const
{
    return m_rules->isGeneralLogging() || m_rules->isSpecialEventStation();
}

// The rules change the caller's counts in place; nothing is returned.
void ContestRulesAdapter::adjustScoreMultipliers(ScoreCounts& counts) const
{
    m_rules->adjustScoreMultipliers(counts);
}

// Copies the rules' template into the log's own event type, field by field, so a field added to
// ContestEvent has to be copied here too.
ContestEvent ContestRulesAdapter::contestEventTemplate(const QDateTime& now) const
{
    const ContestEventTemplatePtr t = m_rules->contestEventTemplate();
    // The qualified name picks the base class version. Without it the call would come back to this
    // override and never end.
    if (!t)
        return LogRules::contestEventTemplate(now);
    ContestEventValues v;
    ContestEventFactory::fillEvent(v, *t);
    ContestEvent e;
    // An invalid start date is replaced by the base class's start for now. The other fields are
    // taken as filled in, so a duration of 0 stays 0 and isOutsideContestPeriod then sees no
    // period.
    e.startDate = v.startDate.isValid() ? v.startDate : LogRules::contestEventTemplate(now).startDate;
    e.duration = v.duration;
    e.minimumOffTime = v.minimumOffTime;
    e.maximumOnTime = v.maximumOnTime;
    e.categoryBand = v.categoryBand;
    e.categoryMode = v.categoryMode;
    return e;
}

QList<MandatoryOffPeriod> ContestRulesAdapter::mandatoryOffPeriods() const
{
    return m_rules->mandatoryOffPeriods();
}

bool ContestRulesAdapter::maybeViable(const TransientQso& q, QLError* error) const
{
    return m_rules->maybeViable(q, error);
}

bool ContestRulesAdapter::isExchangeComplete(const TransientQso& q, QLError* error) const
{
    return m_rules->isExchangeComplete(q, error);
}

bool ContestRulesAdapter::validateMultipliers(const TransientQso& q) const
{
    return m_rules->validateMultipliers(q);
}

bool ContestRulesAdapter::isValidSentCountyCode(const QString& info, QLError* error) const
{
    return m_rules->isValidSentCountyCode(info, error);
}

bool ContestRulesAdapter::infoIsValid(const TransientQso& q, QLError* error) const
{
    return m_rules->infoIsValid(q, error);
}

bool ContestRulesAdapter::loggedZoneMatchesZoneForCall(const TransientQso& q) const
{
    return m_rules->loggedZoneMatchesZoneForCall(q);
}

bool ContestRulesAdapter::isOutsideContestPeriod(const TransientQso& q, const ContestEvent& event,
                                                 QLError* error) const
{
    // An event without a valid start or with a duration of zero or less has no period to be
    // outside of. The answer is then false and error is left untouched.
    if (!event.startDate.isValid() || event.duration <= 0)
        return false;
    // Of the QSO, just its time is handed on, with the period's start and its end as the event
    // works it out.
    return m_rules->isOutsideContestPeriod(q.timeStamp, ContestPeriod{event.startDate, event.endDate()},
                                           error);
}

int ContestRulesAdapter::qsoPoints(const TransientQso& q) const
{
    // The cast yields a whole number; a fraction, should the rules give one, is cut off towards
    // zero.
    return int(m_rules->qsoPoints(q));
}

qint64 ContestRulesAdapter::bonusPoints(const QList<const TransientQso*>& counted) const
{
    return m_rules->bonusPoints(counted);
}

bool ContestRulesAdapter::scoreReadsCountedQsos() const
{
    return m_rules->scoreReadsCountedQsos();
}

QString ContestRulesAdapter::qsoHash(const TransientQso& q) const
{
    return m_rules->qsoHash(q);
}

// The kind numbers are 0 country, 1 locator, 2 other, 3 prefix, 4 region and 5 zone.
// multiplierCode and multiplierHash use the same numbering, so the three switches have to change
// together. A number outside 0 to 5, such as 6, is no multiplier.
bool ContestRulesAdapter::couldBeMultiplier(int kind, const TransientQso& q) const
{
    switch (kind) {
    case 0:
        return m_rules->couldBeCountryMultiplier(q);
    case 1:
        return m_rules->couldBeLocatorMultiplier(q);
    case 2:
        return m_rules->couldBeOtherMultiplier(q);
    case 3:
        return m_rules->couldBePrefixMultiplier(q);
    case 4:
        return m_rules->couldBeRegionMultiplier(q);
    case 5:
        return m_rules->couldBeZoneMultiplier(q);
    default:
        return false;
    }
}

// An unknown kind gives a null string and leaves error as it was, so the caller cannot tell it
// from an empty code by looking at error.
QString ContestRulesAdapter::multiplierCode(int kind, const TransientQso& q, QLError* error) const
{
    switch (kind) {
    case 0:
        return m_rules->countryMultiplierCode(q, error);
    case 1:
        return m_rules->locatorMultiplierCode(q, error);
    case 2:
        return m_rules->otherMultiplierCode(q, error);
    case 3:
        return m_rules->prefixMultiplierCode(q, error);
    case 4:
        return m_rules->regionMultiplierCode(q, error);
    case 5:
        return m_rules->zoneMultiplierCode(q, error);
    default:
        return {};
    }
}

// An unknown kind gives a null string here as well, matching the false from couldBeMultiplier.
QString ContestRulesAdapter::multiplierHash(int kind, const TransientQso& q) const
{
    switch (kind) {
    case 0:
        return m_rules->countryMultiplierHash(q);
    case 1:
        return m_rules->locatorMultiplierHash(q);
    case 2:
        return m_rules->otherMultiplierHash(q);
    case 3:
        return m_rules->prefixMultiplierHash(q);
    case 4:
        return m_rules->regionMultiplierHash(q);
    case 5:
        return m_rules->zoneMultiplierHash(q);
    default:
        return {};
    }
}

// Country, other and region multipliers have a record with a name, so their note reads like "DL
// Germany". Locator, prefix and zone fall to the default and show the bare code. An unknown kind
// also lands there and comes out empty through multiplierCode.
QString ContestRulesAdapter::multiplierNoteText(int kind, const TransientQso& q) const
{
    auto codeAndName = [](const MultiplierInfoPtr& info) {
        // The two-argument arg fills both places in one pass, so a percent sign in a code is not
        // taken for a place marker. A missing record gives an empty text.
        return info ? QStringLiteral("%1 %2").arg(info->code, info->name) : QString();
    };
    switch (kind) {
    case 0:
        return codeAndName(m_rules->infoForQso(q));
    case 2:
        return codeAndName(m_rules->otherInfoForQso(q));
    case 4:
        return codeAndName(m_rules->regionInfoForQso(q));
    default:
        return multiplierCode(kind, q, nullptr);
    }
}

QStringList ContestRulesAdapter::regionMultiplierCodes() const
{
    // The local pointer keeps the table alive while its keys are copied. The codes come in the
    // table's own iteration order, and no table means an empty list.
    const std::shared_ptr<const RegionTable> table = m_rules->regionMultipliers();
    return table ? QStringList(table->keyBegin(), table->keyEnd()) : QStringList();
}

bool ContestRulesAdapter::multipliersArePerMode() const
{
    return m_rules->multipliersArePerMode();
}

QString ContestRulesAdapter::cabrilloQsoLine(const TransientQso& q) const
{
    // The rules append to the text they are given, so it starts empty to hold this QSO's output
    // alone.
    QString text;
    m_rules->appendCabrillo(text, q);
    return text;
}

void ContestRulesAdapter::updateOtherMultipliers(const TransientQso& q)
{
    m_rules->updateOtherMultipliers(q);
}
void ContestRulesAdapter::resetOtherMultipliers()
{
    m_rules->resetOtherMultipliers();
}
void ContestRulesAdapter::reset()
{
    m_rules->reset();
}
