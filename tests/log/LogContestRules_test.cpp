/*
 * Checks how a log gets its contest rules from the catalogue and how the two then work together.
 * The first tests create real logs with the catalogue as rules factory and compare the log's flags
 * with the rules' own answers, including the fallback to general logging. The later ones ask rules
 * objects directly, without a log, about section multipliers, multiplier kinds and the contest
 * period. The fixture creates the shared catalogue before each test and destroys it afterwards.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "entry/LogDocumentController.h"
#include "LogTestSupport.h"
#include "support/RulesClassName.h"

namespace {

class LogContestRulesTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    // Logs made in a test are locals and already gone here. What they left behind is settled
    // before the catalogue is destroyed.
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }
};

TEST_F(LogContestRulesTest, CatalogueRulesJudgeTheLogAndReadItBack)
{
    LogEnvironment e = env();
    // Replaces the factory that env() supplies, so the log gets the class the catalogue names for
    // the contest.
    e.rulesFactory = &LogContestRules::fromCatalogue;
    QLError error;
    LogSession log = Log::createNew(path(), QStringLiteral("General Logging"), e, &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    ContestRulesBase* rules = log->contestRules();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rulesClassName(*rules), QStringLiteral("GeneralLogging")) << "the catalogue's rules class is used";
    // The rules must point back to this very log. The cast yields the address of the log's
    // RulesLogContext base, which can differ from that of the log object itself.
    EXPECT_EQ(rules->log(), static_cast<RulesLogContext*>(log.get()));

    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("K1ABC"));
    // The same call on another band, so it must not be a dupe of the first two.
    logQso(*log, QStringLiteral("K1ABC"), 20);
    ASSERT_EQ(log->qsoCount(), 3);
    // The log's judgement is the rules' own: a QSO the rules cannot place is suspect and counts
    // for nothing; otherwise the repeat on the same band is the dupe.
    const TransientQso first = log->persistentQsos().at(0);
    // Asked of the rules at run time, so the expectations hold either way. If true, only the
    // second QSO is a dupe and K1ABC counts as worked; if false, all three are suspect, none is a
    // dupe and the call is not worked.
    const bool placeable = rules->validateMultipliers(first);
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_EQ(q.isSuspectQso(), !placeable);
    EXPECT_FALSE(log->persistentQsos().at(0).isDuplicateQso());
    EXPECT_EQ(log->persistentQsos().at(1).isDuplicateQso(), placeable);
    EXPECT_FALSE(log->persistentQsos().at(2).isDuplicateQso());
    EXPECT_EQ(log->isWorkedCall(QStringLiteral("K1ABC")), placeable);

    // What the rules read of their log, from published values.
    EXPECT_FALSE(log->isWorkedCall(QStringLiteral("K2ABC")));
    // Three QSOs from one station give its name once.
    EXPECT_EQ(log->stationNames(), QStringList{station});
    EXPECT_EQ(log->categoryBand(), log->category().band);

    // The model's record for peers carries the stored values.
    const TransientQso t = log->persistentQsos().first();
    EXPECT_EQ(t.identifier, log->persistentQsos().first().identifier);
    EXPECT_EQ(t.receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_EQ(t.band(), 40u);
    EXPECT_EQ(t.qsoHash(), log->persistentQsos().first().qsoHash());
}

TEST_F(LogContestRulesTest, UnknownNamesHaveNoCatalogueRules)
{
    // The catalogue lookup itself has no fallback: an unknown name gives null, and the caller has
    // to choose the general-logging rules.
    EXPECT_FALSE(LogContestRules::fromCatalogue(nullptr, QStringLiteral("No Such Contest")));
}

// A stored contest name the catalogue does not know opens with the real general-logging class,
// and a new log's factory without rules for a name falls back the same way.
TEST_F(LogContestRulesTest, UnknownContestNamesFallBackToTheGeneralLoggingClass)
{
    LogEnvironment e = env();
    e.rulesFactory = &LogContestRules::fromCatalogue;
    QLError error;
    // Creation succeeds although the factory returns null for this name; the log then puts
    // general-logging rules in their place and attaches itself to them.
    auto made = Log::createNew(path(), QStringLiteral("No Such Contest"), e, &error);
    ASSERT_TRUE(made) << error.recoverySuggestion.toStdString();
    ASSERT_TRUE(made->contestRules());
    EXPECT_EQ(rulesClassName(*made->contestRules()), QStringLiteral("GeneralLogging"));
    EXPECT_TRUE(made->contestRules()->countsEveryQso());
    EXPECT_EQ(made->contestRules()->log(), static_cast<RulesLogContext*>(made.get()));

    // These rules can be made without a log, as the null argument shows.
    const auto fallback = LogContestRules::generalLogging(nullptr);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->isGeneralLogging());
    EXPECT_EQ(fallback->contestName(), QStringLiteral("General Logging"));
}

// The section check-off follows the section contests (and only them), by their own classes.
TEST_F(LogContestRulesTest, SectionMultipliersAreTheSectionContestsOwn)
{
    // The answer belongs to the rules class, so no log or QSO is needed to ask for it.
    const struct {
        const char* name;
        bool sections;
    } cases[] = {
        {"ARRL 160 Meter Contest", true},   {"ARRL Sweepstakes CW", true},
        {"ARRL Field Day", true},           {"Winter Field Day", true},
        {"CQ World Wide DX Contest CW", false}, {"General Logging", false},
    };
    for (const auto& c : cases) {
        const auto rules = LogContestRules::fromCatalogue(nullptr, QString::fromUtf8(c.name));
        ASSERT_TRUE(rules) << c.name;
        EXPECT_EQ(rules->hasSectionMultipliers(), c.sections) << c.name;
    }
}

// The kind numbers reach the rules' own questions; numbers outside 0..5 have no multiplier.
TEST_F(LogContestRulesTest, MultiplierKindNumbersReachTheRulesQuestions)
{
    TestRulesSettings settings;
    settings.kinds = {QStringLiteral("Country"), QStringLiteral("Region"), QStringLiteral("Zone")};
    settings.regionCodes = {QStringLiteral("OR"), QStringLiteral("WA")};
    const auto rules = TestRules::make(nullptr, settings);
    TransientQso q;
    q.receivedExchange.setCall(QStringLiteral("K7ABC"));
    q.receivedExchange.setInfo(QStringLiteral("OR"));
    q.receivedExchange.setZone(QStringLiteral("3"));
    // 7,025,000 Hz puts the QSO on 40 m, which is where the #40 in the expected hashes comes from.
    q.setTransmitFrequency(7025000);
    // Kinds 1 to 3 return the prefix K7 as a code although they cannot be multipliers under these
    // settings. A non-empty code therefore does not mean that the QSO counts, and
    // couldBeMultiplier has to be asked separately. Only -1 and 6, outside the range, give empty
    // strings.
    const struct {
        int kind;
        bool could;
        const char* code;
        const char* hash;
    } cases[] = {
        {0, true, "K", "K#40"},    {1, false, "K7", "K7#40"}, {2, false, "K7", "K7#40"},
        {3, false, "K7", "K7#40"}, {4, true, "OR", "OR#40"},  {5, true, "3", "3#40"},
        {-1, false, "", ""},       {6, false, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rules->couldBeMultiplier(c.kind, q), c.could) << c.kind;
        EXPECT_EQ(rules->multiplierCode(c.kind, q), QString::fromLatin1(c.code)) << c.kind;
        EXPECT_EQ(rules->multiplierHash(c.kind, q), QString::fromLatin1(c.hash)) << c.kind;
        // The overload uses the band passed in, not the QSO's own: OR#40 becomes OR#20. The mode
        // CW leaves no trace in the hash under these rules. For kinds out of range the result
        // stays empty and gets no bare #20.
        EXPECT_EQ(rules->multiplierHash(c.kind, q, 20, QStringLiteral("CW")),
                  c.hash[0] ? QString::fromLatin1(c.code) + QStringLiteral("#20") : QString())
            << c.kind;
    }
    EXPECT_EQ(rules->contestMultTypeNames(), settings.kinds);
    QStringList regions = rules->regionMultiplierCodes();
    // Sorted so that the comparison does not depend on the order in which the rules list their
    // regions; the expected list is already in alphabetical order.
    regions.sort();
    EXPECT_EQ(regions, settings.regionCodes);
    EXPECT_EQ(rules->multiplierNoteText(4, q), QStringLiteral("OR OR"));
    EXPECT_EQ(rules->multiplierNoteText(5, q), QStringLiteral("3"));
}

// A new log's period comes from the rules' template; the period check needs a start and a length.
TEST_F(LogContestRulesTest, ContestEventOfANewLogAndThePeriodCheck)
{
    const QDateTime now(QDate(2026, 11, 28), QTime(15, 30), Qt::UTC);
    TestRulesSettings settings;
    const auto rules = TestRules::make(nullptr, settings);
    // Without a template the event starts at midnight UTC of the current day, so 15:30 becomes
    // 00:00, and its length is 0. This has to be read before the template is set below.
    ContestEvent plain = LogContestRules::contestEventFor(*rules, now);
    EXPECT_EQ(plain.startDate, QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(plain.duration, 0);

    auto t = std::make_shared<ContestEventTemplate>();
    t->setDuration(3600);
    t->setCategoryBand(QStringLiteral("40M"));
    rules->setContestEventTemplate(t);
    const ContestEvent banded = LogContestRules::contestEventFor(*rules, now);
    EXPECT_EQ(banded.duration, 3600);
    EXPECT_EQ(banded.categoryBand, QStringLiteral("40M"));
    EXPECT_TRUE(banded.startDate.isValid());

    // The event lasts 3600 s: a QSO at 7200 s is outside, one at 1800 s inside. The error argument
    // may be null.
    TransientQso q;
    q.timeStamp = plain.startDate.addSecs(7200);
    ContestEvent event;
    event.startDate = plain.startDate;
    event.duration = 3600;
    QLError error;
    EXPECT_TRUE(LogContestRules::isOutsideContestEvent(*rules, q, event, &error));
    q.timeStamp = plain.startDate.addSecs(1800);
    EXPECT_FALSE(LogContestRules::isOutsideContestEvent(*rules, q, event, nullptr));
    event.duration = 0; // no length: every QSO is inside
    // Two hours before the start would be outside in an event with a length, so this shows that
    // the zero duration alone turns the check off.
    q.timeStamp = plain.startDate.addSecs(-7200);
    EXPECT_FALSE(LogContestRules::isOutsideContestEvent(*rules, q, event, nullptr));
}

} // namespace
