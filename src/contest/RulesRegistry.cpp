#include "contest/RulesRegistry.h"

#include <QHash>
#include <QReadWriteLock>

#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/GeneralLogging.h"

namespace {

struct Registry {
    QReadWriteLock lock;
    QHash<QString, RulesRegistry::RulesClassPtr> classes;

    Registry()
    {
        // The rules classes built into the program.
        add(QStringLiteral("GeneralLogging"), [](RulesLogContext* log, const QString& name) {
            return std::shared_ptr<ContestRulesBase>(GeneralLogging::create(log, name));
        });
        ContestDefinitions::registerAll([this](const QString& className, RulesRegistry::Factory factory) {
            add(className, std::move(factory));
        });
    }

    void add(const QString& className, RulesRegistry::Factory factory)
    {
        auto cls = std::make_shared<RulesRegistry::RulesClass>();
        cls->className = className;
        cls->create = std::move(factory);
        classes.insert(className, std::move(cls));
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

RulesRegistry::RulesClassPtr RulesRegistry::classNamed(const QString& className)
{
    Registry& r = registry();
    QReadLocker lock(&r.lock);
    return r.classes.value(className);
}

QStringList RulesRegistry::classNames()
{
    Registry& r = registry();
    QReadLocker lock(&r.lock);
    QStringList names = r.classes.keys();
    names.sort();
    return names;
}

void RulesRegistry::registerClass(const QString& className, Factory factory)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    r.add(className, std::move(factory));
}

void RulesRegistry::unregisterClass(const QString& className)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    r.classes.remove(className);
}
