/*
 * Keeps one process-wide table of rules classes, filled from the built-in list on first use.
 * Look-ups share a read lock, and exchangeClass() makes every later change under the write lock.
 * ScopedClass swaps a class in and back out, so nested scopes on one name must end in reverse
 * order.
 */
#include "contest/RulesRegistry.h"

#include <QHash>
#include <QReadWriteLock>

namespace {

struct Registry {
    QReadWriteLock lock;
    QHash<QString, RulesRegistry::RulesClassPtr> classes;

    Registry()
    {
        for (RulesRegistry::RulesClass& cls : BuiltInContestRules::all()) {
            // Copied first, because className has been moved out of cls by the time insert() runs.
            const QString name = cls.className;
            classes.insert(name, std::make_shared<const RulesRegistry::RulesClass>(std::move(cls)));
        }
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
    // Null for an unknown name; the returned share keeps the class alive even if it is exchanged
    // meanwhile.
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

RulesRegistry::RulesClassPtr RulesRegistry::exchangeClass(const QString& className, RulesClassPtr cls)
{
    Registry& r = registry();
    QWriteLocker lock(&r.lock);
    RulesClassPtr previous = r.classes.take(className);
    if (cls)
        r.classes.insert(className, std::move(cls));
    return previous;
}

RulesRegistry::ScopedClass::ScopedClass(const QString& className, Factory factory)
    : m_className(className),
      m_previous(exchangeClass(className,
                               std::make_shared<const RulesClass>(RulesClass{className, std::move(factory)})))
{
}

RulesRegistry::ScopedClass::~ScopedClass()
{
    exchangeClass(m_className, std::move(m_previous));
}
