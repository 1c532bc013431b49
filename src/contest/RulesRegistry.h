#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ContestRulesBase;
class RulesLogContext;

// The rules classes compiled into the program, by class name. A contest's rules class is
// found only through this registry: a class name it does not know resolves to nothing.
class RulesRegistry {
public:
    using Factory = std::function<std::shared_ptr<ContestRulesBase>(RulesLogContext* log, const QString& name)>;

    struct RulesClass {
        QString className;
        Factory create;
    };
    using RulesClassPtr = std::shared_ptr<const RulesClass>;

    // nullptr when no class of that name is built in (or registered).
    static RulesClassPtr classNamed(const QString& className);
    static QStringList classNames();

    // Adds or replaces a class (families of contest classes; tests register their own).
    static void registerClass(const QString& className, Factory factory);
    static void unregisterClass(const QString& className);

    template <typename T>
    static void registerClass(const QString& className)
    {
        registerClass(className, [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return T::create(log, name);
        });
    }
};
