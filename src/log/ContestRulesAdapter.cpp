#include "log/ContestRulesAdapter.h"

#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/ARRL160.h"
#include "contest/definitions/FieldDays.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "model/TransientQso.h"

ContestRulesAdapter::ContestRulesAdapter(std::shared_ptr<ContestRulesBase> rules, const QString& className)
    : m_rules(std::move(rules)), m_className(className)
{
}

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
bool ContestRulesAdapter::hasSectionMultipliers() const
{
    // The section contests, their subclasses among them.
    if (dynamic_cast<const ARRL160*>(m_rules.get()) || dynamic_cast<const ARRLSweepstakes*>(m_rules.get())
        || dynamic_cast<const ARRLFieldDay*>(m_rules.get()) || dynamic_cast<const WinterFieldDay*>(m_rules.get()))
        return true;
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
bool ContestRulesAdapter::countsEveryQso() const
{
    return m_rules->isGeneralLogging() || m_rules->isSpecialEventStation();
}

void ContestRulesAdapter::adjustScoreMultipliers(ScoreCounts& counts) const
{
    m_rules->adjustScoreMultipliers(counts);
}

ContestEvent ContestRulesAdapter::contestEventTemplate(const QDateTime& now) const
{
    const ContestEventTemplatePtr t = m_rules->contestEventTemplate();
    if (!t)
        return LogRules::contestEventTemplate(now);
    ContestEventValues v;
    ContestEventFactory::fillEvent(v, *t);
    ContestEvent e;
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

bool ContestRulesAdapter::maybeViable(const QsoRecord& q, QLError* error) const
{
    return m_rules->maybeViable(toTransientQso(q), error);
}

bool ContestRulesAdapter::isExchangeComplete(const QsoRecord& q, QLError* error) const
{
    return m_rules->isExchangeComplete(toTransientQso(q), error);
}

bool ContestRulesAdapter::validateMultipliers(const QsoRecord& q) const
{
    return m_rules->validateMultipliers(toTransientQso(q));
}

bool ContestRulesAdapter::isValidSentCountyCode(const QString& info, QLError* error) const
{
    return m_rules->isValidSentCountyCode(info, error);
}

bool ContestRulesAdapter::infoIsValid(const QsoRecord& q, QLError* error) const
{
    return m_rules->infoIsValid(toTransientQso(q), error);
}

bool ContestRulesAdapter::loggedZoneMatchesZoneForCall(const QsoRecord& q) const
{
    return m_rules->loggedZoneMatchesZoneForCall(toTransientQso(q));
}

bool ContestRulesAdapter::isOutsideContestPeriod(const QsoRecord& q, const ContestEvent& event,
                                                 QLError* error) const
{
    if (!event.startDate.isValid() || event.duration <= 0)
        return false;
    return m_rules->isOutsideContestPeriod(q.timeStamp, ContestPeriod{event.startDate, event.endDate()},
                                           error);
}

int ContestRulesAdapter::qsoPoints(const QsoRecord& q) const
{
    return int(m_rules->qsoPoints(toTransientQso(q)));
}

qint64 ContestRulesAdapter::bonusPoints(const QList<const QsoRecord*>& counted) const
{
    std::vector<TransientQso> copies;
    copies.reserve(counted.size());
    for (const QsoRecord* q : counted)
        copies.push_back(toTransientQso(*q));
    QList<const TransientQso*> pointers;
    pointers.reserve(qsizetype(copies.size()));
    for (const TransientQso& t : copies)
        pointers.append(&t);
    return m_rules->bonusPoints(pointers);
}

bool ContestRulesAdapter::scoreReadsCountedQsos() const
{
    return m_rules->scoreReadsCountedQsos();
}

QString ContestRulesAdapter::qsoHash(const QsoRecord& q) const
{
    return m_rules->qsoHash(toTransientQso(q));
}

bool ContestRulesAdapter::couldBeMultiplier(int kind, const QsoRecord& q) const
{
    const TransientQso t = toTransientQso(q);
    switch (kind) {
    case 0:
        return m_rules->couldBeCountryMultiplier(t);
    case 1:
        return m_rules->couldBeLocatorMultiplier(t);
    case 2:
        return m_rules->couldBeOtherMultiplier(t);
    case 3:
        return m_rules->couldBePrefixMultiplier(t);
    case 4:
        return m_rules->couldBeRegionMultiplier(t);
    case 5:
        return m_rules->couldBeZoneMultiplier(t);
    default:
        return false;
    }
}

QString ContestRulesAdapter::multiplierCode(int kind, const QsoRecord& q, QLError* error) const
{
    const TransientQso t = toTransientQso(q);
    switch (kind) {
    case 0:
        return m_rules->countryMultiplierCode(t, error);
    case 1:
        return m_rules->locatorMultiplierCode(t, error);
    case 2:
        return m_rules->otherMultiplierCode(t, error);
    case 3:
        return m_rules->prefixMultiplierCode(t, error);
    case 4:
        return m_rules->regionMultiplierCode(t, error);
    case 5:
        return m_rules->zoneMultiplierCode(t, error);
    default:
        return {};
    }
}

QString ContestRulesAdapter::multiplierHash(int kind, const QsoRecord& q) const
{
    const TransientQso t = toTransientQso(q);
    switch (kind) {
    case 0:
        return m_rules->countryMultiplierHash(t);
    case 1:
        return m_rules->locatorMultiplierHash(t);
    case 2:
        return m_rules->otherMultiplierHash(t);
    case 3:
        return m_rules->prefixMultiplierHash(t);
    case 4:
        return m_rules->regionMultiplierHash(t);
    case 5:
        return m_rules->zoneMultiplierHash(t);
    default:
        return {};
    }
}

QString ContestRulesAdapter::multiplierNoteText(int kind, const QsoRecord& q) const
{
    const TransientQso t = toTransientQso(q);
    auto codeAndName = [](const MultiplierInfoPtr& info) {
        return info ? QStringLiteral("%1 %2").arg(info->code, info->name) : QString();
    };
    switch (kind) {
    case 0:
        return codeAndName(m_rules->infoForQso(t));
    case 2:
        return codeAndName(m_rules->otherInfoForQso(t));
    case 4:
        return codeAndName(m_rules->regionInfoForQso(t));
    default:
        return multiplierCode(kind, q, nullptr);
    }
}

QStringList ContestRulesAdapter::regionMultiplierCodes() const
{
    const std::shared_ptr<const RegionTable> table = m_rules->regionMultipliers();
    return table ? QStringList(table->keyBegin(), table->keyEnd()) : QStringList();
}

bool ContestRulesAdapter::multipliersArePerMode() const
{
    return m_rules->multipliersArePerMode();
}

QString ContestRulesAdapter::cabrilloQsoLine(const QsoRecord& q) const
{
    QString text;
    m_rules->appendCabrillo(text, toTransientQso(q));
    return text;
}

void ContestRulesAdapter::updateOtherMultipliers(const QsoRecord& q)
{
    m_rules->updateOtherMultipliers(toTransientQso(q));
}
void ContestRulesAdapter::resetOtherMultipliers()
{
    m_rules->resetOtherMultipliers();
}
void ContestRulesAdapter::reset()
{
    m_rules->reset();
}
