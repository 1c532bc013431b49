// The time tracker: event repairs, off periods from QSO gaps, totals, state announcements,
// on time in a window and the Cabrillo and text summaries.
#include <gtest/gtest.h>

#include "log/TimeTracker.h"
#include "platform/NotificationCenter.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {

// Midnight UTC, so an offset in seconds reads directly as a time of day: 5400 is 01:30.
const QDateTime kStart = QDateTime(QDate(2024, 11, 23), QTime(0, 0), Qt::UTC);

// The defaults give a 24-hour event with a 10-minute minimum off time. A maximum on time of 0 does
// not survive reset(), which replaces it with the event's duration.
ContestEvent event(double duration = 86400, double minOff = 600, double maxOn = 0)
{
    ContestEvent e;
    e.startDate = kStart;
    e.duration = duration;
    e.minimumOffTime = minOff;
    e.maximumOnTime = maxOn;
    return e;
}

// Works in milliseconds, so fractions of a second are kept down to that step.
QDateTime at(double seconds)
{
    return kStart.addMSecs(qint64(seconds * 1000));
}

class TimeTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback captures the fixture, so TearDown has to remove it, by the same m_owner,
        // before the fixture is destroyed.
        NotificationCenter::defaultCenter().addObserver(
            &m_owner, QString::fromLatin1(TimeTracker::kStateDidChangeNotification),
            [this](const Notification& n) {
                // Codes are kept in order of arrival, so a test can check their sequence and that
                // none came twice.
                m_codes.append(n.userInfo.value(QString::fromLatin1(TimeTracker::kStateChangeKey)).toInt());
            });
    }
    void TearDown() override
    {
        // The provider of the CW test captures one of that test's local variables. Left installed,
        // it would read a dead variable when a later test asks for the play state.
        CwPlayState::setProvider({});
        NotificationCenter::defaultCenter().removeObserver(&m_owner);
    }
    FakeClock& clock() { return m_profile.clock(); }

    TestProfile m_profile;
    QObject m_owner;
    QList<int> m_codes;
};

TEST_F(TimeTrackerTest, ResetRepairsTheEventItIsGiven)
{
    // Three days after kStart, so a start date filled in from the clock can't be mistaken for
    // kStart.
    clock().setNow(kStart.addDays(3));
    struct Case {
        const char* what;
        ContestEvent in;
        double duration, minOff, maxOn;
    };
    ContestEvent noStart = event(3600, 300, 1800);
    noStart.startDate = QDateTime();
    // The three numbers are the values expected after the repair. A duration of 0 or 24 ends as
    // 86400 s, a minimum off time of 0 becomes 600 s, and a maximum on time of 0 takes the event's
    // duration, 7200 s in the fourth row.
    const Case cases[] = {
        {"zero duration", event(0, 300, 1800), 86400, 300, 1800},
        {"duration in hours", event(24, 300, 1800), 86400, 300, 1800},
        {"zero minimum off time", event(3600, 0, 1800), 3600, 600, 1800},
        {"zero maximum on time", event(7200, 300, 0), 7200, 300, 7200},
        {"no start", noStart, 3600, 300, 1800},
    };
    for (const Case& c : cases) {
        TimeTracker t;
        // reset() repairs the event in place, so it works on a copy and the table stays as
        // written.
        ContestEvent e = c.in;
        // True reports that something was repaired; the complete event at the end of the test
        // gives false.
        EXPECT_TRUE(t.reset(e, {})) << c.what;
        EXPECT_EQ(e.duration, c.duration) << c.what;
        EXPECT_EQ(e.minimumOffTime, c.minOff) << c.what;
        EXPECT_EQ(e.maximumOnTime, c.maxOn) << c.what;
        EXPECT_TRUE(e.startDate.isValid()) << c.what;
        EXPECT_EQ(t.contestEvent().duration, c.duration) << c.what;
    }
    ContestEvent missing = noStart;
    TimeTracker t;
    t.reset(missing, {});
    EXPECT_EQ(missing.startDate, clock().now());
    ContestEvent whole = event(3600, 300, 1800);
    EXPECT_FALSE(t.reset(whole, {}));
}

TEST_F(TimeTrackerTest, FirstQsoMakesAnOffPeriodFrom58SecondsOn)
{
    clock().setNow(kStart.addDays(2));
    // The stretch from the event start to the first QSO has its own limit of 58 s, well below the
    // 600 s that event() asks for between QSOs. At 57 s nothing is recorded; at 58 s the period
    // runs from 0 to 58.
    for (double secs : {57.0, 58.0}) {
        TimeTracker t;
        ContestEvent e = event();
        t.reset(e, {});
        t.didCommitQso(at(secs));
        ASSERT_EQ(t.offPeriodsData().size(), secs >= 58 ? 1 : 0) << secs;
        if (secs >= 58) {
            EXPECT_EQ(t.offPeriodsData().first().begin, kStart);
            EXPECT_EQ(t.offPeriodsData().first().end, at(58));
            EXPECT_DOUBLE_EQ(t.offPeriodsData().first().durationMinutes, 58.0 / 60.0);
        }
    }
}

TEST_F(TimeTrackerTest, GapOfTheMinimumOffTimeMakesAnOffPeriod)
{
    clock().setNow(kStart.addDays(2));
    for (double gap : {599.0, 600.0}) {
        TimeTracker t;
        ContestEvent e = event();
        t.reset(e, {});
        t.didCommitQso(at(10));
        t.didCommitQso(at(10 + gap));
        // The minimum is inclusive: 599 s leaves no period and 600 s makes one. The first QSO, 10
        // s after the start, is under the 58 s limit and adds none of its own.
        EXPECT_EQ(t.offIntervalCount(), gap >= 600 ? 1u : 0u) << gap;
        EXPECT_DOUBLE_EQ(t.offTime(), gap >= 600 ? gap : 0.0) << gap;
        // For this finished event, on time runs from the start to the last QSO, less the off time:
        // with the 600 s gap, 610 - 600 = 10 s.
        EXPECT_DOUBLE_EQ(t.onTime(), 10 + gap - t.offTime());
        EXPECT_EQ(t.timeTrackerStatus(), QString());
    }
}

// The gap is measured from the previous QSO however it was taken (committed, or given to the
// off periods alone) and whatever the zone its time is written in; a reset forgets it.
TEST_F(TimeTrackerTest, GapFromThePreviousQsoHoweverItCame)
{
    clock().setNow(kStart.addDays(2));
    // The same instant written one hour ahead of UTC. Comparing the written times instead of the
    // instants would shift the gap by 3600 s.
    const auto inBerlin = [](double seconds) { return at(seconds).toOffsetFromUtc(3600); };
    struct Case {
        const char* what;
        bool previousCommitted;
        QDateTime previous, next;
        quint64 periods;
    };
    // The previous QSO is at 10 s in each row, so a next one at 609 makes a gap of 599 s and one
    // at 610 exactly 600 s.
    const Case cases[] = {
        {"committed, short", true, at(10), at(609), 0},
        {"committed, long", true, at(10), at(610), 1},
        {"off periods only, short", false, at(10), at(609), 0},
        {"off periods only, long", false, at(10), at(610), 1},
        {"other zone, short", true, inBerlin(10), at(609), 0},
        {"other zone, long", true, at(10), inBerlin(610), 1},
    };
    for (const Case& c : cases) {
        TimeTracker t;
        ContestEvent e = event();
        t.reset(e, {});
        t.didCommitQso(at(5000)); // before the reset below: forgotten
        // The QSO at 5000 s also left an off period from the event start, so the counts below hold
        // only if the reset drops recorded periods along with the previous QSO.
        t.reset(e, {});
        if (c.previousCommitted)
            t.didCommitQso(c.previous);
        else
            t.updateOffPeriodsWithQsoDate(c.previous);
        t.didCommitQso(c.next);
        EXPECT_EQ(t.offIntervalCount(), c.periods) << c.what;
        // Zero right after the commit, although the clock stands almost two days past the QSO's
        // time.
        EXPECT_DOUBLE_EQ(t.timeSinceLastQso(), 0.0) << c.what;
        EXPECT_DOUBLE_EQ(t.offTime(), c.periods ? 600.0 : 0.0) << c.what;
    }
}

TEST_F(TimeTrackerTest, QsoStatusAtTheBounds)
{
    clock().setNow(kStart.addDays(2));
    // Start offset and length in seconds: the period runs from 3600 to 3600 + 1800 = 5400 s after
    // the event start.
    const QList<MandatoryOffPeriod> mandatory = {{3600, 1800}};
    struct Case {
        double at;
        const char* status;
    };
    const Case cases[] = {
        {-1, "== QSO before Start Date =="},
        {0, ""},
        {3600, ""}, // the mandatory period's start is outside it
        {3601, "== QSO in mandatory off period =="},
        {5400, ""},  // and so is its end
        {86400, ""}, // exactly at the end counts
        {86401, "== QSO beyond end date =="},
    };
    for (const Case& c : cases) {
        TimeTracker t;
        ContestEvent e = event();
        t.reset(e, mandatory);
        t.didCommitQso(at(c.at));
        EXPECT_EQ(t.timeTrackerStatus(), QString::fromUtf8(c.status)) << c.at;
    }
    TimeTracker t;
    ContestEvent e = event(86400, 7200, 3600); // no gap is long enough to be off time
    t.reset(e, {});
    t.didCommitQso(at(10));
    t.didCommitQso(at(3700));
    t.didCommitQso(at(3800));
    // The 3690 s between the first two QSOs is under the 7200 s minimum and stays on time. At the
    // last QSO that makes 3800 s, above the 3600 s allowed.
    EXPECT_EQ(t.timeTrackerStatus(), QStringLiteral("== QSO beyond Maximum On Time =="));
}

TEST_F(TimeTrackerTest, BreakWithARecordedPeriodGrowsTheRecordEverySecond)
{
    clock().setNow(kStart);
    TimeTracker t;
    ContestEvent e = event();
    t.reset(e, {});
    clock().setNow(at(100));
    t.didCommitQso(at(100)); // record 0..100
    ASSERT_EQ(t.offIntervalCount(), 1u);
    clock().advance(599); // gap 599 s
    EXPECT_EQ(t.offPeriodsData().size(), 1);
    const double onBefore = t.onTime();
    clock().advance(1); // gap 600 s: the break becomes a record
    ASSERT_EQ(t.offPeriodsData().size(), 2);
    EXPECT_TRUE(t.didBeginOffPeriod());
    // With 0 to 100 s off, on time stood at 699 - 100 = 599 s. The next second would make it 600,
    // but the tick moves the whole 600 s gap to off time and leaves 0.
    EXPECT_NEAR(t.onTime(), onBefore + 1 - 600, 1e-6);
    const double held = t.onTime();
    clock().advance(120);
    // The elapsed time and the open record both grow by 120 s, so on time stands still.
    EXPECT_NEAR(t.onTime(), held, 1e-6);
    EXPECT_EQ(t.offPeriodsData().last().end, clock().now());
    // Closes the growing record instead of adding another. The QSO's time sets the end, though the
    // clock has only reached 820 s: 100 to 1000 s is 900 s, or 15 minutes.
    t.didCommitQso(at(1000));
    EXPECT_EQ(t.offPeriodsData().size(), 2);
    EXPECT_EQ(t.offPeriodsData().last().begin, at(100));
    EXPECT_EQ(t.offPeriodsData().last().end, at(1000));
    EXPECT_DOUBLE_EQ(t.offPeriodsData().last().durationMinutes, 15.0);
    EXPECT_FALSE(t.didBeginOffPeriod());
}

TEST_F(TimeTrackerTest, BreakWithoutARecordWaitsForTheQsoThatEndsIt)
{
    clock().setNow(kStart);
    TimeTracker t;
    ContestEvent e = event();
    t.reset(e, {});
    clock().setNow(at(30));
    // At 30 s the first QSO is under the 58 s limit, so no period is on record when the break
    // begins. That is what separates this case from the previous test.
    t.didCommitQso(at(30));
    clock().advance(2000);
    EXPECT_EQ(t.offIntervalCount(), 0u);
    // The open break still counts as on time, 30 + 2000 s. The QSO that ends it turns those 2000 s
    // into an off period and brings on time back to 30 s.
    EXPECT_NEAR(t.onTime(), 2030, 1e-6);
    t.didCommitQso(clock().now());
    EXPECT_EQ(t.offIntervalCount(), 1u);
    EXPECT_NEAR(t.onTime(), 30, 1e-6);
}

TEST_F(TimeTrackerTest, StateChangesAreAnnouncedOnceEach)
{
    // Three resets in a row must announce the same codes as one; a leftover cycle or a forgotten
    // state would show up as repeated codes.
    for (int resets : {1, 3}) {
        m_codes.clear();
        clock().setNow(kStart.addSecs(-10));
        TimeTracker t;
        for (int i = 0; i < resets; ++i) {
            ContestEvent e = event(7200);
            t.reset(e, {{1800, 600}});
        }
        EXPECT_EQ(t.timeTrackerStatus(), QStringLiteral("== Before Event Start Date =="));
        // The four advances put the clock at 10, 1810, 2510 and 7510 s after the start. The
        // mandatory period runs from 1800 to 2400 s and the event ends at 7200 s, so each advance
        // crosses one boundary.
        clock().advance(20);   // across the start
        clock().advance(1800); // into the mandatory period
        clock().advance(700);  // out of it
        clock().advance(5000); // past the end
        // In order of crossing: 0 for the start, 2 for entering the mandatory period, 3 for
        // leaving it and 1 for the end.
        EXPECT_EQ(m_codes, (QList<int>{0, 2, 3, 1})) << resets;
        EXPECT_EQ(t.timeTrackerStatus(), QStringLiteral("== Beyond Event End Date =="));
        // The cycle has stopped by itself once the event is over; the test does not call stop().
        EXPECT_FALSE(t.isCycleRunning());
    }
}

TEST_F(TimeTrackerTest, ChangeWhileCwPlaysIsAnnouncedWhenItEnds)
{
    bool playing = false;
    // Captures playing by reference, so assigning to it switches the play state the tracker sees.
    CwPlayState::setProvider([&] { return playing; });
    clock().setNow(kStart.addSecs(-5));
    TimeTracker t;
    ContestEvent e = event(7200);
    t.reset(e, {});
    playing = true;
    // The start is crossed 5 s into this advance. The change is held back while CW plays, not
    // dropped, and goes out on the first tick after it ends.
    clock().advance(30);
    EXPECT_TRUE(m_codes.isEmpty());
    playing = false;
    clock().advance(1);
    EXPECT_EQ(m_codes, QList<int>{0});
}

TEST_F(TimeTrackerTest, NewEventThatRunsNowIsAnnounced)
{
    clock().setNow(kStart.addDays(3));
    TimeTracker t;
    ContestEvent past = event(3600);
    // An event that is already over announces nothing when it is set.
    t.reset(past, {});
    EXPECT_TRUE(m_codes.isEmpty());
    ContestEvent running = event(86400);
    running.startDate = clock().now().addSecs(-60);
    // This event began 60 s ago, so its start is not crossed on the clock; the change from ended
    // to running is found by the reset itself. The second, identical reset adds no code.
    t.reset(running, {});
    t.reset(running, {});
    EXPECT_EQ(m_codes, QList<int>{0});
}

TEST_F(TimeTrackerTest, StopEndsTheCycle)
{
    clock().setNow(kStart);
    TimeTracker t;
    ContestEvent e = event();
    t.reset(e, {});
    t.reset(e, {});
    EXPECT_TRUE(t.isCycleRunning());
    // The second reset replaces the first cycle, so one timer remains, not two.
    EXPECT_EQ(clock().activeTimerCount(), 1);
    t.stop();
    EXPECT_FALSE(t.isCycleRunning());
    EXPECT_EQ(clock().activeTimerCount(), 0);
}

TEST_F(TimeTrackerTest, PastEventRebuildsTheFinalGap)
{
    clock().setNow(kStart.addDays(5));
    TimeTracker t;
    ContestEvent e = event(3600);
    t.reset(e, {});
    EXPECT_EQ(t.timeTrackerStatus(), QStringLiteral("== Beyond Event End Date =="));
    EXPECT_FALSE(t.isCycleRunning());
    t.didCommitQso(at(10));
    t.didCommitQso(at(2000));
    // No later QSO closes the stretch after the last one, so this call records it. It ends at the
    // event's end, 3600 s, not at the clock five days on.
    t.updateLastOffPeriod();
    // The first period is the gap from 10 to 2000 s, the second the final one.
    ASSERT_EQ(t.offIntervalCount(), 2u);
    EXPECT_EQ(t.offPeriodsData().last().begin, at(2000));
    EXPECT_EQ(t.offPeriodsData().last().end, at(3600));
    // Calling it again must not record the final gap twice.
    t.updateLastOffPeriod();
    EXPECT_EQ(t.offIntervalCount(), 2u);
}

TEST_F(TimeTrackerTest, OnPeriodBetween)
{
    clock().setNow(kStart.addDays(2));
    TimeTracker t;
    ContestEvent e = event();
    t.reset(e, {});
    EXPECT_DOUBLE_EQ(t.onPeriodBetween(at(0), at(3600)), 3600);
    t.cacheOffPeriodData(at(1000), at(1600)); // inside
    t.cacheOffPeriodData(at(3000), at(5000)); // past B
    // Periods are cut to the window: the first takes 600 s, the second only its part from 3000 to
    // 3600, which leaves 2400 s.
    EXPECT_DOUBLE_EQ(t.onPeriodBetween(at(0), at(3600)), 3600 - 600 - 600);
    EXPECT_DOUBLE_EQ(t.onPeriodBetween(at(3100), at(3500)), 0);
    // Just 1200 to 1600 s of the first period falls in this window, so 400 of its 800 s remain on
    // time.
    EXPECT_DOUBLE_EQ(t.onPeriodBetween(at(1200), at(2000)), 400);
    EXPECT_DOUBLE_EQ(t.onPeriodBetween(at(6000), at(7000)), 1000);
}

TEST_F(TimeTrackerTest, CabrilloLinesAndReport)
{
    clock().setNow(kStart.addDays(2));
    TimeTracker t;
    ContestEvent e = event(86400, 600, 0);
    t.reset(e, {});
    QString none;
    t.appendOfftimesToCabrillo(none);
    EXPECT_TRUE(none.isEmpty());
    t.didCommitQso(at(10));
    t.didCommitQso(at(90 * 60));
    t.didCommitQso(at(135 * 60));
    QString lines;
    t.appendOfftimesToCabrillo(lines);
    // The first gap really begins at 00:00:10, but the lines carry no seconds. Its 5390 s, about
    // 89.8 minutes, show as 90 in the report below.
    EXPECT_EQ(lines, QStringLiteral("OFFTIME: 2024-11-23 0000 2024-11-23 0130\n"
                                    "OFFTIME: 2024-11-23 0130 2024-11-23 0215\n"));
    QString report;
    t.appendReport(report);
    // On time is 8100 - 5390 - 2700 = 10 s, which prints as 0.0 hours. The maximum of 24.0 hours
    // comes from the repair of the 0 passed in, not from the caller.
    EXPECT_EQ(report, QStringLiteral("\n-------- O f f  P e r i o d s -------\n"
                                     "  Minimum Off Time = 10 minutes\n"
                                     "Begin            End               Min\n"
                                     "2024-11-23 0000  2024-11-23 0130    90\n"
                                     "2024-11-23 0130  2024-11-23 0215    45\n"
                                     "\n  Total on time: 0.0 hours\n"
                                     "Maximum On Time: 24.0 hours\n"));
}

} // namespace
