#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/ContestRulesAdapter.h"
#include "log/LogDocumentController.h"
#include "LogTestSupport.h"

namespace {

class ContestRulesAdapterTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }
};

TEST_F(ContestRulesAdapterTest, CatalogueRulesJudgeTheLogAndReadItBack)
{
    LogEnvironment e = env();
    e.rulesFactory = &ContestRulesAdapter::fromCatalogue;
    QLError error;
    auto log = Log::createNew(path(), QStringLiteral("General Logging"), e, &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    auto* adapter = dynamic_cast<ContestRulesAdapter*>(log->contestRules());
    ASSERT_TRUE(adapter) << "the catalogue's rules class is used";
    EXPECT_EQ(adapter->rules().log(), static_cast<RulesLogContext*>(log.get()));

    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("K1ABC"), 20);
    ASSERT_EQ(log->qsoCount(), 3);
    // The log's judgement is the rules' own: a QSO the rules cannot place is suspect and counts
    // for nothing; otherwise the repeat on the same band is the dupe.
    const TransientQso first = log->persistentQsos().at(0);
    const bool placeable = adapter->rules().validateMultipliers(first);
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_EQ(q.isSuspectQso(), !placeable);
    EXPECT_FALSE(log->persistentQsos().at(0).isDuplicateQso());
    EXPECT_EQ(log->persistentQsos().at(1).isDuplicateQso(), placeable);
    EXPECT_FALSE(log->persistentQsos().at(2).isDuplicateQso());
    EXPECT_EQ(log->isWorkedCall(QStringLiteral("K1ABC")), placeable);

    // What the rules read of their log, from published values.
    EXPECT_FALSE(log->isWorkedCall(QStringLiteral("K2ABC")));
    EXPECT_EQ(log->stationNames(), QStringList{station});
    EXPECT_EQ(log->categoryBand(), log->category().band);

    // The model's record for peers carries the stored values.
    const TransientQso t = log->persistentQsos().first();
    EXPECT_EQ(t.identifier, log->persistentQsos().first().identifier);
    EXPECT_EQ(t.receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_EQ(t.band(), 40u);
    EXPECT_EQ(t.qsoHash(), log->persistentQsos().first().qsoHash());
}

TEST_F(ContestRulesAdapterTest, UnknownNamesHaveNoCatalogueRules)
{
    EXPECT_FALSE(ContestRulesAdapter::fromCatalogue(nullptr, QStringLiteral("No Such Contest")));
}

} // namespace
