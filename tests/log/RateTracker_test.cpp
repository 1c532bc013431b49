// The rate tracker: short-term rates over the log's sorted QSOs, and the cumulative per-band
// rates computed on the rate queue from a copy taken when the pass is queued.
#include <future>

#include <gtest/gtest.h>

#include "log/RateTracker.h"
#include "LogTestSupport.h"

namespace {

// Drives a rate tracker through real logs on a profile clock the tests move by hand, so each
// expected rate follows from known QSO ages. The short-term figures are read right after
// updateRatesForLog(), while the cumulative ones arrive from queued passes and need settleRates()
// first. The table test calls the calculation directly, without a log, and the later tests use
// that same calculation as the reference for what the tracker publishes.
class RateTrackerTest : public ::testing::Test, public LogFixtureBase {
protected:
    // The CW provider outlives a test, and one test installs a lambda that refers to its own local
    // variable, so it has to be cleared before another test updates rates.
    void TearDown() override { CwPlayState::setProvider({}); }
    static void settleRates()
    {
        // The queue is drained first, so that what the finished passes hand back is already
        // waiting when settle() runs.
        RateTracker::queue().waitForIdle();
        settle();
    }
};

TEST_F(RateTrackerTest, ShortTermWindows)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    const QDateTime logged = log->persistentQsos().last().timeStamp;
    RateTracker& r = log->rateTracker();

    // Nine minutes is too old for the instantaneous rate but inside the ten-minute window: one QSO
    // there gives 1 × 60/10 = 6 an hour, and over a hundred minutes 1 × 60/100 = 0.6.
    profile.clock().setNow(logged.addSecs(9 * 60));
    r.updateRatesForLog();
    EXPECT_DOUBLE_EQ(r.instantaneousRate(), 0.0);
    EXPECT_EQ(r.instantaneousRateLabelColor(), RateTracker::warningLabelColor());
    EXPECT_DOUBLE_EQ(r.lastTenRate(), 6.0);
    EXPECT_DOUBLE_EQ(r.lastTenQsoPointRate(), 6.0);
    EXPECT_EQ(r.lastTenRateLabelColor(), RateTracker::standardLabelColor());
    EXPECT_DOUBLE_EQ(r.lastHundredRate(), 0.6);
    EXPECT_DOUBLE_EQ(r.minutesSinceLastQso(), 9.0);

    profile.clock().setNow(logged.addSecs(600)); // exactly 600 s old: outside the window
    r.updateRatesForLog();
    EXPECT_DOUBLE_EQ(r.lastTenRate(), 0.0);
    EXPECT_EQ(r.lastTenRateLabelColor(), RateTracker::warningLabelColor());
    EXPECT_DOUBLE_EQ(r.lastHundredRate(), 0.6);
}

TEST_F(RateTrackerTest, QsoWorthMinusOneCountsWithoutPoints)
{
    rulesTemplate->pointsByCall = {{QStringLiteral("K1AA"), -1}, {QStringLiteral("K2BB"), 3}};
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    logQso(*log, QStringLiteral("K2BB"), 20);
    RateTracker& r = log->rateTracker();
    r.updateRatesForLog();
    // Both QSOs count towards the rate, 2 × 6 = 12, but the -1 adds nothing to the points: 3 × 6 =
    // 18, where summing it would give 12.
    EXPECT_DOUBLE_EQ(r.lastTenRate(), 12.0);
    EXPECT_DOUBLE_EQ(r.lastTenQsoPointRate(), 18.0);
}

TEST_F(RateTrackerTest, ValuesStayWhileCwPlays)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    RateTracker& r = log->rateTracker();
    r.updateRatesForLog();
    const double before = r.lastTenRate();
    bool playing = true;
    CwPlayState::setProvider([&] { return playing; });
    // An hour empties the ten-minute window, so an unchanged rate shows that the update was
    // skipped while CW played; the same call drops it to zero once playing is false.
    profile.clock().advance(3600);
    r.updateRatesForLog();
    EXPECT_DOUBLE_EQ(r.lastTenRate(), before);
    playing = false;
    r.updateRatesForLog();
    EXPECT_DOUBLE_EQ(r.lastTenRate(), 0.0);
}

TEST_F(RateTrackerTest, AveragingIntervalIsAtLeastOneMinute)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    RateTracker& r = log->rateTracker();
    // Zero and negative settings act as one minute, so a single fresh QSO gives 60 an hour instead
    // of a division by zero; 2 is used as it stands and gives 30.
    for (double minutes : {0.0, -5.0, 2.0}) {
        UserDefaults::standard().setValue(QStringLiteral("RateAveragingIntervalMinutes"), minutes);
        r.updateRatesForLog();
        EXPECT_TRUE(std::isfinite(r.instantaneousRate())) << minutes;
        EXPECT_DOUBLE_EQ(r.instantaneousRate(), 60.0 / std::max(minutes, 1.0)) << minutes;
        EXPECT_TRUE(std::isfinite(r.instantaneousQsoPointRate())) << minutes;
    }
}

// Builds pass input from times in seconds, which are stored as milliseconds: {600, 40} becomes
// 600000 on band 40. Off periods are begin and end pairs in the same unit.
RateTracker::CumulativeInput input(std::initializer_list<std::pair<double, uint>> qsos,
                                   std::initializer_list<std::pair<double, double>> off = {})
{
    RateTracker::CumulativeInput in;
    for (const auto& [t, band] : qsos)
        in.qsos.emplace_back(qint64(t * 1000), band);
    for (const auto& [b, e] : off)
        in.offPeriods.emplace_back(qint64(b * 1000), qint64(e * 1000));
    return in;
}

TEST(RateTrackerCumulative, TimeIsSplitBetweenNeighbouringBands)
{
    struct Case {
        const char* what;
        RateTracker::CumulativeInput in;
        QHash<uint, double> expected;
        double total;
    };
    // The gap between two QSOs is shared equally by their bands. For 20 m then 40 m, 600 s apart,
    // each band has one QSO in 300 s, so 12 an hour, and the total is two in 600 s, also 12. With
    // the off period, 4800 s less 3600 s leaves 1200 s for four QSOs.
    const Case cases[] = {
        {"two QSOs an hour apart", input({{0, 20}, {3600, 20}}), {{20, 2.0}}, 2.0},
        {"20 m then 40 m", input({{0, 20}, {600, 40}}), {{20, 12.0}, {40, 12.0}}, 12.0},
        {"one band", input({{0, 40}, {600, 40}, {1200, 40}, {1800, 40}}), {{40, 8.0}}, 8.0},
        {"off period counts for no band",
         input({{0, 20}, {600, 20}, {4200, 20}, {4800, 20}}, {{600, 4200}}),
         {{20, 4 / (1200.0 / 3600)}},
         4 / (1200.0 / 3600)},
        {"band outside the thirteen", input({{0, 20}, {600, 30}}), {{20, 12.0}}, 12.0},
        {"empty", input({}), {}, 0.0},
    };
    for (const Case& c : cases) {
        const RateTracker::CumulativeResult r = RateTracker::computeCumulativeRates(c.in);
        // Bands missing from the expected hash read as 0.0, so this also checks that no time or
        // QSO leaks into a band that was not worked.
        for (uint band : RateTracker::cumulativeBands())
            EXPECT_NEAR(r.perBand.value(band), c.expected.value(band), 1e-9) << c.what << " band " << band;
        EXPECT_NEAR(r.total, c.total, 1e-9) << c.what;
        EXPECT_TRUE(std::isfinite(r.total)) << c.what;
    }
}

TEST_F(RateTrackerTest, CumulativePassReadsTheLogAndZeroesAtOnceWithoutQsos)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    profile.clock().advance(120);
    logQso(*log, QStringLiteral("K2BB"), 20);
    settleRates();
    RateTracker& r = log->rateTracker();
    EXPECT_GT(r.cumulativeQsoRateForBand(20), 0.0);
    EXPECT_DOUBLE_EQ(r.cumulativeQsoRateForBand(20), r.cumulativeTotalQsoRate());
    r.updateRatesForLog();
    EXPECT_GT(r.lastTenRate(), 0.0);

    // There is deliberately no settleRates() after this: the zeroes must be set by the truncation
    // itself, not by a later pass.
    ASSERT_TRUE(log->doTruncateLog());
    // At once, with nothing queued.
    EXPECT_DOUBLE_EQ(r.cumulativeTotalQsoRate(), 0.0);
    EXPECT_DOUBLE_EQ(r.cumulativeQsoRateForBand(20), 0.0);
    EXPECT_DOUBLE_EQ(r.lastTenRate(), 0.0);
    EXPECT_DOUBLE_EQ(r.minutesSinceLastQso(), 0.0);
}

TEST_F(RateTrackerTest, QsosAddedWhileAPassRunsDoNotChangeIt)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1AA"), 20);
    profile.clock().advance(300);
    logQso(*log, QStringLiteral("K2BB"), 40);
    settleRates();
    RateTracker& r = log->rateTracker();
    QList<double> seen;
    QObject::connect(&r, &RateTracker::cumulativeRatesChanged, &r,
                     [&] { seen.append(r.cumulativeTotalQsoRate()); });

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Blocks the queue so the pass requested next cannot start until a third QSO is in the log.
    // Reading the log when it runs, rather than when queued, would make it report three QSOs.
    RateTracker::queue().async([gate] { gate.wait(); });
    const double twoQsos =
        RateTracker::computeCumulativeRates(RateTracker::cumulativeInput(log->persistentQsos(), {})).total;
    r.updatePerBandCumulativeRates();
    profile.clock().advance(100);
    logQso(*log, QStringLiteral("K3CC"), 40); // queues a pass of its own
    const double threeQsos =
        RateTracker::computeCumulativeRates(RateTracker::cumulativeInput(log->persistentQsos(), {})).total;
    // Equal totals would prove nothing. Stamps 300 s and then 100 s apart give 2 QSOs in 300 s, 24
    // an hour, against 3 in 400 s, 27 an hour.
    ASSERT_NE(twoQsos, threeQsos);
    // Must come before settleRates(), which would otherwise wait forever on the blocked queue. If
    // the assertion above returns early, destroying the promise also ends the wait.
    release.set_value();
    settleRates();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_DOUBLE_EQ(seen.at(0), twoQsos);
    EXPECT_DOUBLE_EQ(seen.at(1), threeQsos);
}

TEST_F(RateTrackerTest, CumulativeRatesKeptAcrossLoggingEqualAWholePassAfterEachChange)
{
    // The pass's input is kept between passes and grows by the QSO logged; an edit or a deletion
    // of an earlier row must read the rows again.
    auto log = newLog();
    RateTracker& r = log->rateTracker();
    // Compares the tracker's published rates with a calculation from freshly read rows and the
    // current off periods, so any drift in the kept sums shows at the step that caused it.
    const auto expectWholePass = [&](const char* step) {
        settleRates();
        const RateTracker::CumulativeResult whole = RateTracker::computeCumulativeRates(RateTracker::cumulativeInput(
            log->persistentQsos(), log->timeTracker().offPeriodsData()));
        EXPECT_DOUBLE_EQ(r.cumulativeTotalQsoRate(), whole.total) << step;
        for (uint band : RateTracker::cumulativeBands())
            EXPECT_DOUBLE_EQ(r.cumulativeQsoRateForBand(band), whole.perBand.value(band)) << step << " band " << band;
    };
    const int bands[] = {20, 20, 40, 20, 15, 40, 40, 20};
    int n = 0;
    for (int band : bands) {
        // The gaps cycle through 45, 75 and 105 s, so time credited to the wrong neighbour changes
        // a band's rate.
        profile.clock().advance(45 + 30 * (n % 3));
        logQso(*log, QStringLiteral("K%1AA").arg(n++), band);
        expectWholePass("logged");
    }
    PersistentQso edited = log->persistentQsos().at(2);
    // Row 2 was logged on 40 m, so the move changes two bands and also the shares of the gaps on
    // either side.
    edited.setTransmitFrequency(21025000);
    QLError error;
    ASSERT_TRUE(log->changeQso(edited, false, &error));
    expectWholePass("an earlier row moved to 15 m");
    EXPECT_GT(r.cumulativeQsoRateForBand(15), 0.0);
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().at(1).rowId));
    expectWholePass("an earlier row deleted");
    profile.clock().advance(60);
    logQso(*log, QStringLiteral("K9ZZ"), 10);
    expectWholePass("logged after the deletion");

    // A pass goes on from the last one's sums only while the off periods stay as they were: a
    // long break makes one, and the QSOs after it (two in the same second among them) count
    // from its end.
    profile.clock().advance(3 * 3600);
    logQso(*log, QStringLiteral("K1BRK"), 20);
    expectWholePass("logged after a break");
    // Without an off period the steps below would only repeat the plain logging case.
    ASSERT_FALSE(log->timeTracker().offPeriodsData().isEmpty());
    const int after[] = {20, 40, 40, 15, 20};
    for (int band : after) {
        // n is 8 on entry, so the first QSO here shares its time with the one logged after the
        // break; then gaps of 50 s and none alternate, which tests zero-length gaps.
        profile.clock().advance(n % 2 == 0 ? 0 : 50);
        logQso(*log, QStringLiteral("K%1BB").arg(n++), band);
        expectWholePass("logged after the off period");
    }
}

} // namespace
