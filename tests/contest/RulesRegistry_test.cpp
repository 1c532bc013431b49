/*
 * Checks that a class registered under a name through a RulesRegistry::ScopedClass is the one the
 * registry hands out until that scope ends. Two empty rules classes serve as recognisable
 * replacements, and makes tells which of them a name currently yields by creating an object and
 * testing its type. The scopes are nested, and the end state is compared with the one saved at the
 * start.
 */
#include <gtest/gtest.h>

#include "contest/ContestRulesBase.h"
#include "contest/RulesRegistry.h"
#include "RulesTestSupport.h"

namespace {

class StandIn : public ContestRulesBase {
    QL_RULES_CLASS(StandIn)
protected:
    using ContestRulesBase::ContestRulesBase;
};

class OtherStandIn : public ContestRulesBase {
    QL_RULES_CLASS(OtherStandIn)
protected:
    using ContestRulesBase::ContestRulesBase;
};

// False both for an unknown name, where cls is empty, and for an object of another type. The
// created object is a temporary that lives until the end of the return statement, long enough for
// the cast.
template <typename T> bool makes(const QString& className)
{
    const auto cls = RulesRegistry::classNamed(className);
    FakeLogContext log;
    return cls && dynamic_cast<T*>(cls->create(&log, QStringLiteral("Some Contest")).get());
}

} // namespace

// A class put under a name for a scope leaves the name as it found it: a built-in class comes
// back (the very same), a new name goes again, and nested scopes unwind in order.
TEST(RulesRegistry, ScopedClassesPutBackWhatTheNameHad)
{
    const auto builtIn = RulesRegistry::classNamed(QStringLiteral("CQWW"));
    ASSERT_TRUE(builtIn);
    const QStringList names = RulesRegistry::classNames();
    ASSERT_FALSE(names.contains(QStringLiteral("StandInContest")));
    {
        const RulesRegistry::ScopedClass outer(QStringLiteral("CQWW"), RulesRegistry::factoryFor<StandIn>());
        const RulesRegistry::ScopedClass added(QStringLiteral("StandInContest"),
                                               RulesRegistry::factoryFor<StandIn>());
        EXPECT_TRUE(makes<StandIn>(QStringLiteral("CQWW")));
        EXPECT_TRUE(makes<StandIn>(QStringLiteral("StandInContest")));
        EXPECT_EQ(RulesRegistry::classNamed(QStringLiteral("StandInContest"))->className, "StandInContest");
        {
            // Covers a name that is already replaced, so its end must bring back StandIn and not
            // the built-in class.
            const RulesRegistry::ScopedClass inner(QStringLiteral("CQWW"),
                                                   RulesRegistry::factoryFor<OtherStandIn>());
            EXPECT_TRUE(makes<OtherStandIn>(QStringLiteral("CQWW")));
        }
        EXPECT_TRUE(makes<StandIn>(QStringLiteral("CQWW")));
    }
    EXPECT_EQ(RulesRegistry::classNamed(QStringLiteral("CQWW")), builtIn);
    EXPECT_FALSE(RulesRegistry::classNamed(QStringLiteral("StandInContest")));
    EXPECT_EQ(RulesRegistry::classNames(), names);
}
