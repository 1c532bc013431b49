// Weekly CW events and the RAC contest judged and scored by a real log in a temporary folder:
// the catalogue's classes, rescoring and truncation.
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/definitions/WeeklyCwEvents.h"
#include "contest/kit/KitChecks.h"
#include "log/LogContestRules.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

namespace {

// Tests get a log from open(), fill it with logQso() and call settle() before reading counts,
// flags or scores.
class WeeklyContestLogTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        // Settling comes first, so that work still pending in a log runs while the shared contest
        // information exists.
        settle();
        ContestInformation::destroyForTesting();
    }

    // Creates a log for the named contest and stores its sent exchange. The call goes into the
    // settings before the log is made, and again into the exchange. On failure the test is marked
    // failed and an empty session is returned, so callers check it before use.
    LogSession open(const QString& contest, const QString& call, const QString& info)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), call);
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        // The running number gives each log its own file, which lets one test hold two logs in the
        // same folder.
        LogSession log = Log::createNew(path(QStringLiteral("weekly %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so the empty session is returned by hand.
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(call);
        sent.setInfo(info);
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        return log;
    }
    // Fills the run line's QSO and logs it as an operator's entry would be. All fields must be set
    // before logQsoForController. The clock then moves on 60 seconds, so successive QSOs get
    // different times.
    void logQso(Log& log, const QString& call, uint band, const QString& mode, const QString& info,
                const QString& serial = {})
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setInfo(info);
        e->qso().receivedExchange.setSerial(serial);
        e->qso().receivedExchange.setName(QStringLiteral("BOB"));
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }
    // The reference points into the log's own rules, so it must not be used after the log is gone.
    static const ContestRulesBase& rulesOf(const Log& log)
    {
        return *log.contestRules();
    }

    ContestKit::KitCountries countries;
    int m_files = 0;
};

// Five QSOs with four different calls score 5 x 4 = 20: K5ABC on 40 counts as a QSO but brings no
// second multiplier.
TEST_F(WeeklyContestLogTest, MediumSpeedTestCountsEachCallOnceAndRebuildsItsCallsOnARescore)
{
    auto log = open(QStringLiteral("13Z Medium Speed Test"), QStringLiteral("W1XYZ"), QString());
    ASSERT_TRUE(log);
    logQso(*log, QStringLiteral("K5ABC"), 20, QStringLiteral("CW"), {}, QStringLiteral("1"));
    logQso(*log, QStringLiteral("K6ABC"), 20, QStringLiteral("CW"), {}, QStringLiteral("2"));
    logQso(*log, QStringLiteral("K5ABC"), 40, QStringLiteral("CW"), {}, QStringLiteral("3"));
    logQso(*log, QStringLiteral("K7ABC"), 40, QStringLiteral("CW"), {}, QStringLiteral("4"));
    logQso(*log, QStringLiteral("K8ABC"), 80, QStringLiteral("CW"), {}, QStringLiteral("5"));
    settle();
    ASSERT_EQ(log->qsoCount(), 5);
    EXPECT_EQ(log->score()->totalScore(), 20u);
    const auto* mst = dynamic_cast<const MediumSpeedTest*>(&rulesOf(*log));
    ASSERT_TRUE(mst);
    // Kept by value, as a snapshot taken before the rescore; a reference to the live table would
    // only be compared with itself.
    const RegionTable before = mst->eachCallMultipliers();
    EXPECT_EQ(before.size(), 4);

    log->rescoreLog();
    settle();
    EXPECT_EQ(log->score()->totalScore(), 20u);
    const RegionTable after = mst->eachCallMultipliers();
    // Only the calls are compared, as sets, so neither their order nor the values stored with them
    // matter.
    EXPECT_EQ(QSet<QString>(after.keyBegin(), after.keyEnd()), QSet<QString>(before.keyBegin(), before.keyEnd()));

    ASSERT_TRUE(log->doTruncateLog());
    settle();
    EXPECT_EQ(log->qsoCount(), 0);
    EXPECT_EQ(log->score()->totalScore(), 0u);
    // K5ABC was worked before the truncation. Its multiplier flag and the score of 1 x 1 show that
    // the table of calls was emptied along with the QSOs; a leftover entry would have denied it
    // the multiplier.
    logQso(*log, QStringLiteral("K5ABC"), 20, QStringLiteral("CW"), {}, QStringLiteral("1"));
    settle();
    EXPECT_TRUE(log->persistentQsos().first().testFlag(QsoFlag::OtherMultiplier));
    EXPECT_EQ(log->score()->totalScore(), 1u);
}

TEST_F(WeeklyContestLogTest, SlowSpeedTestKeepsAnUnknownRegionAsASuspectQso)
{
    auto log = open(QStringLiteral("K1USN Slow Speed Test Friday"), QStringLiteral("W1XYZ"), QStringLiteral("CT"));
    ASSERT_TRUE(log);
    logQso(*log, QStringLiteral("W1XYZ"), 20, QStringLiteral("CW"), QStringLiteral("MA"));
    logQso(*log, QStringLiteral("W1XYZ"), 40, QStringLiteral("CW"), QStringLiteral("MA"));
    logQso(*log, QStringLiteral("KL7XYZ"), 20, QStringLiteral("CW"), QStringLiteral("AK"));
    logQso(*log, QStringLiteral("DL1ABC"), 20, QStringLiteral("CW"), QStringLiteral("DX"));
    // ZZ is no known region. The QSO still enters the log, at index 4, but is marked suspect.
    logQso(*log, QStringLiteral("K5ZZZ"), 20, QStringLiteral("CW"), QStringLiteral("ZZ"));
    settle();
    ASSERT_EQ(log->qsoCount(), 5);
    EXPECT_TRUE(log->persistentQsos().at(4).isSuspectQso());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(log->persistentQsos().at(i).isSuspectQso()) << i;
    // Four good QSOs times four multipliers: MA on 20, MA again on 40, AK, and the DX station. The
    // suspect QSO adds neither a point nor a multiplier.
    EXPECT_EQ(log->score()->totalScore(), 16u);
}

TEST_F(WeeklyContestLogTest, RacLogOfACanadianStation)
{
    auto log = open(QStringLiteral("RAC Canada Winter Contest"), QStringLiteral("VE3XYZ"), QStringLiteral("ON"));
    ASSERT_TRUE(log);
    logQso(*log, QStringLiteral("VE3ABC"), 20, QStringLiteral("CW"), QStringLiteral("ON"));
    logQso(*log, QStringLiteral("VE3ABC"), 20, QStringLiteral("SSB"), QStringLiteral("ON"));
    logQso(*log, QStringLiteral("VA2RAC"), 20, QStringLiteral("CW"), QStringLiteral("QC"));
    logQso(*log, QStringLiteral("W1XYZ"), 40, QStringLiteral("CW"), QStringLiteral("001"));
    settle();
    ASSERT_EQ(log->qsoCount(), 4);
    // The points are 10 + 10 for VE3ABC in two modes, 20 for the RAC station and 2 for W1XYZ, 42
    // in all. ON in CW, ON in SSB and QC in CW are three multipliers, and 42 x 3 = 126.
    EXPECT_EQ(log->score()->totalScore(), 126u);
}

// A reopened log's rules are made from what the log stored: the RAC exchange from the log's own
// call, the All Asian age from the event's start, whatever the settings and the clock say now.
TEST_F(WeeklyContestLogTest, ReopenedLogsKeepTheirOwnCallAndAge)
{
    // The birthday falls one day after the event start set below, so the age is 29 on 20 June
    // 2020, while subtracting the years alone would give 30.
    UserDefaults::standard().setValue(QStringLiteral("SentExchangeBirthDate"), QDate(1990, 6, 21));
    QString racPath, asianPath;
    {
        // Both sessions live only in this block, so the logs are let go before their files are
        // opened again; just the paths outlast it.
        auto rac = open(QStringLiteral("RAC Canada Winter Contest"), QStringLiteral("VE3XYZ"), QStringLiteral("ON"));
        ASSERT_TRUE(rac);
        racPath = rac->filePath();
        auto asian = open(QStringLiteral("All Asian DX Contest CW In Asia"), QStringLiteral("JA1XYZ"), QString());
        ASSERT_TRUE(asian);
        asianPath = asian->filePath();
        ContestEvent event = asian->contestEvent();
        event.startDate = QDateTime(QDate(2020, 6, 20), QTime(0, 0), Qt::UTC);
        QLError error;
        ASSERT_TRUE(asian->setContestEvent(event, &error)) << error.recoverySuggestion.toStdString();
        settle();
    }
    // Settings and clock now disagree with both files: W1XYZ is not a Canadian call, and an age
    // taken in January 2031 would be 40.
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
    profile.clock().setNow(QDateTime(QDate(2031, 1, 1), QTime(12, 0), Qt::UTC));
    LogEnvironment e = env();
    e.rulesFactory = &LogContestRules::fromCatalogue;
    QLError error;
    LogSession rac = Log::openFile(racPath, e, &error);
    ASSERT_TRUE(rac) << error.recoverySuggestion.toStdString();
    // The stored call VE3XYZ still decides the exchange: a Canadian station sends its province in
    // the info field and no serial.
    EXPECT_EQ(rulesOf(*rac).activeSentExchangeFieldTags(),
              (QList<int>{EntryField::Call, EntryField::SentReport, EntryField::Info}));
    EXPECT_FALSE(rulesOf(*rac).hasSentSerial());
    LogSession asian = Log::openFile(asianPath, e, &error);
    ASSERT_TRUE(asian) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(rulesOf(*asian).sentInfoString(), QStringLiteral("29"));
    settle();
}

} // namespace
