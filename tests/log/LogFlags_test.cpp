/*
 * Checks how a QSO gets its flags from the contest rules and from what the log has already worked,
 * and how QSOs are reduced to a hash. Tests set switches on the fixture's rules template before
 * creating a log, log some QSOs to fill the worked sets, and then flag unlogged entries against
 * them. A log keeps the rules it was created with until they are replaced. The last test changes
 * one value at a time in a copied QSO and compares hashes.
 */
#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "support/Positions.h"

namespace {

class LogFlagsTest : public ::testing::Test, public LogFixtureBase {
protected:
    void TearDown() override { settle(); }

    // Builds a QSO that is never logged, stamped with the test clock's time. The band is given in
    // metres and turned into a frequency; an empty zone stands for a missing code.
    TransientQso entry(const QString& call, uint band = 40, const QString& notes = {}, const QString& zone = {})
    {
        TransientQso q;
        q.receivedExchange.setCall(call);
        q.receivedExchange.setZone(zone);
        q.notes = notes;
        q.setTransmitFrequency(frequencyForBand(band));
        q.timeStamp = profile.clock().now();
        return q;
    }
};

TEST_F(LogFlagsTest, FlagsOfAnEntryAgainstTheWorkedSets)
{
    rulesTemplate->kinds = {QStringLiteral("Country"), QStringLiteral("Zone")};
    rulesTemplate->pointsByCall = {{"Z0ERO", 0}, {"M1NUS", -1}};
    auto log = newLog();
    // This QSO is the reference for the cases below: K1ABC, 40 m, zone 5.
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), {}, QStringLiteral("5"));

    // Bits in "set" must all be present and bits in "clear" all absent; other bits are not
    // checked. "minus one" has nothing to set and just shows that negative points are not taken
    // for zero. The "x-qso" case shows that letter case in the notes does not matter. By the
    // fixture's rules W1XYZ is a new country next to K1ABC while K2XYZ is not, so do not read real
    // countries into the calls.
    struct Case {
        const char* name;
        TransientQso q;
        quint32 set, clear;
    } cases[] = {
        {"worked on the band", entry("K1ABC", 40, {}, "5"), QsoFlag::Duplicate, QsoFlag::CountryMultiplier},
        {"other band", entry("K1ABC", 20, {}, "5"), QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier,
         QsoFlag::Duplicate},
        {"zero points", entry("Z0ERO", 40, {}, "5"), QsoFlag::ZeroPoint, QsoFlag::Suspect},
        {"minus one", entry("M1NUS", 40, {}, "5"), 0, QsoFlag::ZeroPoint},
        {"x-qso", entry("W1XYZ", 40, "dupe x-QsO", "5"), QsoFlag::Suspect, QsoFlag::AnyMultiplier},
        {"no zone code", entry("W1XYZ", 40), QsoFlag::Suspect | QsoFlag::PossibleZoneMultiplier,
         QsoFlag::ZoneMultiplier},
        {"new country and zone", entry("W1XYZ", 40, {}, "4"),
         QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, QsoFlag::Suspect},
        {"same country, new zone", entry("K2XYZ", 40, {}, "3"), QsoFlag::ZoneMultiplier,
         QsoFlag::CountryMultiplier},
    };
    for (Case& c : cases) {
        // Flagging must not mark the entry as worked: W1XYZ appears in three cases, and the last
        // of them still expects a new country and zone.
        log->updateQsoFlags(c.q);
        EXPECT_EQ(c.q.flags & c.set, c.set) << c.name;
        EXPECT_EQ(c.q.flags & c.clear, 0u) << c.name;
        // The published copy gives the same answer off the main thread.
        TransientQso copy = c.q;
        Log::updateQsoFlags(copy, *log->contestRules(), *log->publishedContext());
        EXPECT_EQ(copy.flags, c.q.flags) << c.name;
    }
}

TEST_F(LogFlagsTest, OneMultiplierPerQsoStopsAtTheFirstKindAndRoversOnlyFlag)
{
    rulesTemplate->kinds = {QStringLiteral("Country"), QStringLiteral("Zone")};
    rulesTemplate->onePerQso = true;
    auto log = newLog();
    // Zone 4 would be a multiplier as well, but Country comes first in the list of kinds and ends
    // the search.
    TransientQso q = entry("W1XYZ", 40, {}, "4");
    log->updateQsoFlags(q);
    EXPECT_TRUE(q.testFlag(QsoFlag::CountryMultiplier));
    EXPECT_FALSE(q.testFlag(QsoFlag::ZoneMultiplier));

    rulesTemplate->onePerQso = false;
    rulesTemplate->rovers = true;
    // The open log takes up the changed template through this call, so the switches have to be set
    // before it.
    log->replaceContestRules(rulesTemplate->name);
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("W1XYZ/R"));
    logQso(*log, QStringLiteral("W1XYZ/R"), 40, QStringLiteral("CW"), {}, QStringLiteral("4"));
    // The entry has no zone. In the first test that made a QSO suspect; for a rover it just leaves
    // the zone as a possible multiplier.
    TransientQso rover = entry("W1XYZ/R", 20);
    log->updateQsoFlags(rover);
    EXPECT_TRUE(rover.isRover());
    EXPECT_TRUE(rover.testFlag(QsoFlag::PossibleZoneMultiplier));
    EXPECT_FALSE(rover.isSuspectQso());
}

TEST_F(LogFlagsTest, SuspectQsosAddNothingToTheSets)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), {}, {}, QStringLiteral("X-QSO"));
    EXPECT_TRUE(log->persistentQsos().last().isSuspectQso());
    // Had the suspect QSO entered the sets, the next K1ABC would be a dupe. Instead the second one
    // is new and the third is the first dupe.
    EXPECT_TRUE(log->workedSets().workedCalls.isEmpty());
    logQso(*log, QStringLiteral("K1ABC"));
    EXPECT_FALSE(log->persistentQsos().last().isDuplicateQso());
    logQso(*log, QStringLiteral("K1ABC"));
    EXPECT_TRUE(log->persistentQsos().last().isDuplicateQso());
}

TEST_F(LogFlagsTest, CountyLineDupeNeedsEveryPairWorked)
{
    rulesTemplate->counties = true;
    auto log = newLog();
    QLError e;
    Exchange sent;
    sent.setInfo(QStringLiteral("ORLIN"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    // Works one pair of counties: ORLIN on the own side and WAKIT on the other.
    logQso(*log, QStringLiteral("W7XYZ"), 40, QStringLiteral("CW"), QStringLiteral("WAKIT"));
    // Two own counties make two pairs with WAKIT, ORLIN and ORBEN. The first is worked and the
    // second is not, so the QSO still counts as new. Back on ORLIN alone, the one remaining pair
    // is worked and the QSO is a dupe.
    sent.setInfo(QStringLiteral("ORLIN/BEN"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    TransientQso q = entry("W7XYZ");
    q.receivedExchange.setInfo(QStringLiteral("WAKIT"));
    log->updateQsoFlags(q);
    EXPECT_FALSE(q.isDuplicateQso()) << "not yet worked from ORBEN";
    sent.setInfo(QStringLiteral("ORLIN"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    q.sentExchange.setInfo(sent.info()); // the entry line holds the log's sent exchange
    log->updateQsoFlags(q);
    EXPECT_TRUE(q.isDuplicateQso());
}

TEST_F(LogFlagsTest, FingerprintOfAnEmptyLogIsOneAndFollowsEveryValue)
{
    auto log = newLog();
    // An empty log has the hash 1 and not 0.
    EXPECT_EQ(log->hashOfQSOs(), 1u);
    logQso(*log, QStringLiteral("K1ABC"));
    const PersistentQso base = log->persistentQsos().first();
    // Says for each change whether the hash must differ. The transmit frequency is the exception:
    // moving it from 40 m to 14,025,000 Hz must leave the hash as it was.
    struct Case {
        const char* name;
        std::function<void(PersistentQso&)> change;
        bool changes;
    } cases[] = {
        {"transmit frequency", [](PersistentQso& q) { q.setTransmitFrequency(14025000); }, false},
        {"flag", [](PersistentQso& q) { q.setFlag(QsoFlag::DidQtc); }, true},
        {"notes", [](PersistentQso& q) { q.notes = "x"; }, true},
        {"received text", [](PersistentQso& q) { q.receivedExchange.setName("Ann"); }, true},
        {"sent text", [](PersistentQso& q) { q.sentExchange.setZone("5"); }, true},
        {"identifier", [](PersistentQso& q) { q.identifier = QUuid::createUuid(); }, true},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy each time, so a difference comes from that one change.
        PersistentQso q = base;
        c.change(q);
        EXPECT_EQ(q.qsoHash() != base.qsoHash(), c.changes) << c.name;
    }
    // An unchanged copy has the same hash, so the value depends on the contents and not on the
    // object.
    PersistentQso same = base;
    EXPECT_EQ(same.qsoHash(), base.qsoHash());
    EXPECT_EQ(log->persistentQsos().first().band(), 40u);
    EXPECT_EQ(log->persistentQsos().first().bandName(), QStringLiteral("40m"));
}

} // namespace
