#pragma once
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>
#include <vector>

class ContestRulesBase;
class RulesLogContext;

// The rules classes compiled into the program, by class name. A contest's rules class is
// found only through this registry: a class name it does not know resolves to nothing.
//
// Each contest class (QL_RULES_CLASS in contest/definitions) registers itself in its own
// definition file, at file scope and on a line of its own:
//
//     QL_REGISTER_CONTEST_RULES(CQWW);
//
// or, for a catalogue class name that is not the C++ class's own (still an identifier):
//
//     QL_REGISTER_CONTEST_RULES_AS(CQWW, CQWWClassic);
//
// The build reads these lines from the definition files and generates the list of built-in
// classes the registry starts with (cmake/ContestRulesRegistrations.cmake), so every
// registered class is linked into whatever uses the registry, static libraries included.
// A new contest is its definition files, its catalogue row and its tests: no list to edit.
class RulesRegistry {
public:
    using Factory =
        std::function<std::shared_ptr<ContestRulesBase>(RulesLogContext* log, const QString& name)>;

    struct RulesClass {
        QString className;
        Factory create;
    };
    using RulesClassPtr = std::shared_ptr<const RulesClass>;

    // nullptr when no class of that name is built in (or registered).
    static RulesClassPtr classNamed(const QString& className);
    static QStringList classNames();

    // The one way a rules object of class T is made by name: configured by T::create.
    template <typename T> static Factory factoryFor()
    {
        return [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return T::create(log, name);
        };
    }

    // A class under a name for the life of the scope (tests register their own, or stand in
    // for a built-in one); afterwards the name has again what it had before: its class, or none.
    class ScopedClass {
    public:
        ScopedClass(const QString& className, Factory factory);
        ~ScopedClass();
        ScopedClass(const ScopedClass&) = delete;
        ScopedClass& operator=(const ScopedClass&) = delete;

    private:
        QString m_className;
        RulesClassPtr m_previous;
    };

private:
    // Puts cls under the name (none: removes it) and answers what the name had.
    static RulesClassPtr exchangeClass(const QString& className, RulesClassPtr cls);
};

// The built-in classes: defined by the file the build generates from the registration lines.
namespace BuiltInContestRules {
std::vector<RulesRegistry::RulesClass> all();
}

// One function per registered name, called by the generated list; the same name registered
// twice is a duplicate definition the linker reports.
#define QL_REGISTER_CONTEST_RULES_AS(Class, Name)                                                            \
    namespace BuiltInContestRules {                                                                          \
    RulesRegistry::RulesClass Name##Registration();                                                          \
    RulesRegistry::RulesClass Name##Registration()                                                           \
    {                                                                                                        \
        return {QStringLiteral(#Name), RulesRegistry::factoryFor<Class>()};                                  \
    }                                                                                                        \
    }                                                                                                        \
    static_assert(true, "")

#define QL_REGISTER_CONTEST_RULES(Class) QL_REGISTER_CONTEST_RULES_AS(Class, Class)
