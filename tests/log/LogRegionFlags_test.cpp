/*
 * Checks when a band counts as having every region worked and what that does to the flags of later
 * QSOs. The first test feeds the counting class directly from a table of cases. The others log
 * QSOs through a real log with test rules of two regions, OR and WA, and read the result from QSO
 * flags and from the log's published context. Once a band is complete, a QSO there gives no region
 * multiplier and its code is no longer asked for; deleting a QSO can open the band again.
 */
#include <gtest/gtest.h>

#include "log/LogRegionCounts.h"
#include "LogTestSupport.h"

namespace {

// Which bands count as having every region worked, for a list of counted QSOs.
TEST(RegionWorkedCountsTest, BandsWithEveryRegionWorked)
{
    // One counted QSO. The fields go to add() in this order.
    struct Add {
        const char* mode;
        const char* code;
        uint band;
    };
    struct Case {
        const char* what;
        QStringList codes;
        bool perMode;
        QList<Add> adds;
        QList<uint> complete;
    };
    const QStringList two = {QStringLiteral("OR"), QStringLiteral("WA")};
    // Without perMode any mix of modes will do: CW with OR and SSB with WA complete 40. With
    // perMode each mode needs each code, so two codes and two modes take four different QSOs. An
    // empty region list gives no complete band, although no region would be missing from it.
    const Case cases[] = {
        {"nothing worked", two, false, {}, {}},
        {"one of two", two, false, {{"CW", "OR", 40}}, {}},
        {"modes add up", two, false, {{"CW", "OR", 40}, {"SSB", "WA", 40}}, {40}},
        {"per band", two, false, {{"CW", "OR", 40}, {"CW", "WA", 20}}, {}},
        {"per mode: each mode needs each region", two, true, {{"CW", "OR", 40}, {"CW", "WA", 40}}, {}},
        {"per mode: both modes complete",
         two,
         true,
         {{"CW", "OR", 40}, {"CW", "WA", 40}, {"SSB", "WA", 40}, {"SSB", "OR", 40}},
         {40}},
        {"per mode on 222 counts like any band", two, true, {{"CW", "OR", 222}}, {}},
        {"per mode on 222 complete",
         two,
         true,
         {{"CW", "OR", 222}, {"CW", "WA", 222}, {"SSB", "WA", 222}, {"SSB", "OR", 222}},
         {222}},
        {"code outside the list", two, false, {{"CW", "OR", 40}, {"CW", "ID", 40}}, {}},
        {"mode outside the contest", two, false, {{"CW", "OR", 40}, {"FM", "WA", 40}}, {}},
        {"band outside the contest", two, false, {{"CW", "OR", 15}, {"CW", "WA", 15}}, {}},
        {"empty code", two, false, {{"CW", "OR", 40}, {"CW", "", 40}}, {}},
        {"no region list: never complete", {}, false, {{"CW", "OR", 40}}, {}},
    };
    for (const Case& c : cases) {
        RegionWorkedCounts counts;
        // A QSO counts only if its code, band and mode are all among those given here. WA in FM on
        // 40, or both codes on 15, therefore complete nothing.
        counts.configure(c.codes, {40, 20, 222}, {QStringLiteral("CW"), QStringLiteral("SSB")}, c.perMode);
        for (const Add& a : c.adds)
            counts.add(QString::fromLatin1(a.mode), QString::fromLatin1(a.code), a.band);
        const QSet<uint> expected(c.complete.cbegin(), c.complete.cend());
        EXPECT_EQ(counts.bandsWithEveryRegionWorked(), expected) << c.what;
        // After clearing, no band may remain complete, including those the case had just filled.
        counts.clear();
        EXPECT_TRUE(counts.bandsWithEveryRegionWorked().isEmpty()) << c.what;
    }
}

class LogRegionFlagsTest : public ::testing::Test, public LogFixtureBase {
protected:
    LogRegionFlagsTest()
    {
        // Set in the constructor and so before a test body makes its log. With two codes, two QSOs
        // are enough to complete a band.
        rulesTemplate->kinds = {QStringLiteral("Region")};
        rulesTemplate->regionCodes = {QStringLiteral("OR"), QStringLiteral("WA")};
    }
    void TearDown() override { settle(); }

    // Builds a QSO that is not logged, with the region in the info field and the band given
    // through the transmit frequency.
    TransientQso entry(const QString& call, uint band, const QString& region)
    {
        TransientQso q;
        q.receivedExchange.setCall(call);
        q.receivedExchange.setInfo(region);
        q.setTransmitFrequency(frequencyForBand(band));
        q.timeStamp = profile.clock().now();
        return q;
    }
    // The flags the log gives a QSO, and whether the rules were asked for its region code.
    TransientQso judged(Log& log, const QString& call, uint band, const QString& region, bool* codeAsked)
    {
        // The cast relies on the log having been made with the fixture's test rules, as newLog()
        // does here.
        auto* rules = static_cast<TestRules*>(log.contestRules());
        // The rules count the requests for a region code, so a changed count after the update
        // tells that the code was needed.
        const int before = rules->regionCodeRequests;
        TransientQso q = entry(call, band, region);
        log.updateQsoFlags(q);
        *codeAsked = rules->regionCodeRequests != before;
        return q;
    }
};

TEST_F(LogRegionFlagsTest, ABandWithEveryRegionWorkedGivesNoRegionMultiplier)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K7AA"), 40, QStringLiteral("CW"), QStringLiteral("OR"));
    bool asked = false;
    // Only OR is worked so far, so WA is still new on 40 m and this QSO would be a multiplier.
    // Judging it logs nothing; the same station is logged just below.
    const TransientQso second = judged(*log, QStringLiteral("K7BB"), 40, QStringLiteral("WA"), &asked);
    EXPECT_TRUE(second.testFlag(QsoFlag::RegionMultiplier));
    logQso(*log, QStringLiteral("K7BB"), 40, QStringLiteral("CW"), QStringLiteral("WA"));
    EXPECT_TRUE(log->persistentQsos().last().testFlag(QsoFlag::RegionMultiplier));

    // Every region is worked on 40 m: no code is asked for there, so a QSO without one is not suspect.
    const TransientQso on40 = judged(*log, QStringLiteral("K7CC"), 40, {}, &asked);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(
        on40.testFlag(QsoFlag::Suspect | QsoFlag::RegionMultiplier | QsoFlag::PossibleRegionMultiplier));
    // The same QSO on 20 m is judged as before.
    const TransientQso on20 = judged(*log, QStringLiteral("K7CC"), 20, {}, &asked);
    // Nothing is worked on 20 m, so there the missing region still matters: the QSO becomes
    // suspect and a possible multiplier.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(on20.testFlag(QsoFlag::Suspect));
    EXPECT_TRUE(on20.testFlag(QsoFlag::PossibleRegionMultiplier));
    // The copy other threads read says the same.
    TransientQso copy = entry(QStringLiteral("K7CC"), 40, {});
    // This form needs no log, only the rules and the published context, so the context must
    // already hold the completed band.
    Log::updateQsoFlags(copy, *log->contestRules(), *log->publishedContext());
    EXPECT_FALSE(copy.testFlag(QsoFlag::Suspect));

    // A rescore comes to the same answer.
    log->rescoreLog();
    EXPECT_EQ(log->publishedContext()->bandsWithEveryRegionWorked, QSet<uint>{40});
}

TEST_F(LogRegionFlagsTest, SuspectQsosAndDeletedQsosDoNotCompleteABand)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K7AA"), 40, QStringLiteral("CW"), QStringLiteral("OR"));
    // A suspect QSO of the last region counts for nothing: that region is still new on 40 m.
    logQso(*log, QStringLiteral("K7BB"), 40, QStringLiteral("CW"), QStringLiteral("WA"), {},
           QStringLiteral("X-QSO"));
    // The X-QSO text makes the QSO suspect, so 40 m still has OR alone.
    EXPECT_TRUE(log->persistentQsos().last().isSuspectQso());
    EXPECT_TRUE(log->publishedContext()->bandsWithEveryRegionWorked.isEmpty());
    logQso(*log, QStringLiteral("K7DD"), 40, QStringLiteral("CW"), QStringLiteral("WA"));
    // The multiplier flag shows that the suspect QSO did not use up WA before this one.
    EXPECT_TRUE(log->persistentQsos().last().testFlag(QsoFlag::RegionMultiplier));
    EXPECT_EQ(log->publishedContext()->bandsWithEveryRegionWorked, QSet<uint>{40});

    // Deleting the only good QSO of a region opens the band again.
    const qint64 wa = log->persistentQsos().last().rowId;
    // OR and the suspect WA remain after this. Since the suspect one does not count, WA is open
    // again and the next WA station is asked for its code.
    ASSERT_TRUE(log->deleteQso(wa));
    EXPECT_TRUE(log->publishedContext()->bandsWithEveryRegionWorked.isEmpty());
    bool asked = false;
    const TransientQso again = judged(*log, QStringLiteral("K7EE"), 40, QStringLiteral("WA"), &asked);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(again.testFlag(QsoFlag::RegionMultiplier));
}

TEST_F(LogRegionFlagsTest, PerModeRegionsNeedEveryModeOnTheBand)
{
    // Must be set before newLog(), since the log takes its rules from this template.
    rulesTemplate->perMode = true;
    auto log = newLog();
    logQso(*log, QStringLiteral("K7AA"), 40, QStringLiteral("CW"), QStringLiteral("OR"));
    logQso(*log, QStringLiteral("K7BB"), 40, QStringLiteral("CW"), QStringLiteral("WA"));
    // Both regions are worked in CW but none in SSB: two of the four needed combinations.
    EXPECT_TRUE(log->publishedContext()->bandsWithEveryRegionWorked.isEmpty());
    logQso(*log, QStringLiteral("K7AA"), 40, QStringLiteral("SSB"), QStringLiteral("OR"));
    logQso(*log, QStringLiteral("K7BB"), 40, QStringLiteral("SSB"), QStringLiteral("WA"));
    EXPECT_EQ(log->publishedContext()->bandsWithEveryRegionWorked, QSet<uint>{40});
}

} // namespace
