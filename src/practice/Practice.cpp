#include "practice/Practice.h"

#include "contest/ContestRulesBase.h"
#include "contest/practice/PracticeGenerators.h"
#include "practice/PracticeSourcesFromPartials.h"

Practice& Practice::sharedPractice()
{
    static Practice* instance = new Practice;
    return *instance;
}

void Practice::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged(on);
}

PracticeExchangeGenerator* Practice::determineGenerator(const std::shared_ptr<const ContestRulesBase>& rules)
{
    if (!rules)
        return nullptr;
    PracticeSourcesFromPartials::installIfMissing();
    if (PracticeExchangeGenerator* own = rules->practiceGenerator())
        return own;
    if (!rules->hasZoneMultipliers())
        return nullptr;
    QMutexLocker lock(&m_zoneMutex);
    for (auto it = m_zoneGenerators.begin(); it != m_zoneGenerators.end();) {
        if (it->rules.expired())
            it = m_zoneGenerators.erase(it);
        else
            ++it;
    }
    auto it = m_zoneGenerators.find(rules.get());
    if (it == m_zoneGenerators.end()) {
        auto generator = std::make_shared<GenericZoneMultiplierPracticeGenerator>(rules.get());
        generator->setZoneKind(rules->zoneKind());
        it = m_zoneGenerators.insert(rules.get(), ZoneEntry{rules, generator});
    }
    return it->generator.get();
}
