// The station manager: batches per band with their inside and outside shares, following the
// radios, replacements, exhausted pools, undefined bands, clearing; and a whole band working
// for ten virtual minutes, twice alike.
#include "SimulatedBandTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "platform/AppFolders.h"

namespace {
// Adds to the simulated band the helpers that look at the station manager from outside. The
// manager, the spectrum and the scheduler are single shared objects, so a test tunes the radios,
// then calls reset(), then generateStations(), to start from a known band.
class StationManagerTest : public SimulatedBandTest {
protected:
    PracticeStationManager& manager() { return PracticeStationManager::sharedInstance(); }
    // Pools over the real partial-call list: the first half of it inside, the rest outside.
    void splitPools()
    {
        const QStringList calls = PracticeSources::current()->calls(PracticeSources::Calls::Scp);
        // A fatal assertion returns from the function it stands in, so this helper has to be void,
        // and a failure ends splitPools() alone, not the test that called it.
        ASSERT_GT(calls.size(), 1000);
        // The cut is by position: 1001 calls would give 500 inside and 501 outside.
        const QStringList inside = calls.mid(0, calls.size() / 2), outside = calls.mid(calls.size() / 2);
        PracticeCallPools pools;
        pools.insert(PracticeKeys::kInsideRunners, std::make_shared<WeightedObjectGenerator>(inside));
        pools.insert(PracticeKeys::kInsideSearchAndPouncers, std::make_shared<WeightedObjectGenerator>(inside));
        pools.insert(PracticeKeys::kOutsideRunners, std::make_shared<WeightedObjectGenerator>(outside));
        pools.insert(PracticeKeys::kOutsideSearchAndPouncers, std::make_shared<WeightedObjectGenerator>(outside));
        manager().setGeneratorsForTesting(pools);
    }
    // An empty `inside` matches only stations without a side; true and false match only stations
    // on that side, because two optionals are equal when both are empty or both hold the same
    // value.
    int countKind(quint64 band, qint64 role, std::optional<bool> inside)
    {
        int n = 0;
        for (const auto& s : manager().stationsInBand(band))
            n += (s->role() == role && s->stationIsInside() == inside) ? 1 : 0;
        return n;
    }
    // Counts descriptors, not files on disk: an entry of Linux's /proc/self/fd links to something
    // this process holds open, and targets under PracticeLogs are station logs. A log that exists
    // but has been closed does not count.
    static int openLogFiles()
    {
        int n = 0;
        QDirIterator it("/proc/self/fd");
        while (it.hasNext()) {
            it.next();
            n += QFileInfo(it.filePath()).symLinkTarget().contains("/PracticeLogs/") ? 1 : 0;
        }
        return n;
    }
};
} // namespace

TEST_F(StationManagerTest, AQsoPartyGetsItsInsideAndOutsideSharesByTheOperatorsSide)
{
    struct Case {
        const char* className;
        const char* contest;
        int insideCallers, outsideCallers, insideRunners, outsideRunners;
    };
    // Both rows add up to the same batch, 50 callers and 10 runners. A tenth of each role is on
    // the operator's own side: 5 and 1 inside for an operator in Virginia, 5 and 1 outside for one
    // elsewhere.
    const Case cases[] = {
        {"VirginiaQsoPartyInVirginia", "Virginia QSO Party In Virginia", 5, 45, 1, 9},
        {"VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia", 45, 5, 9, 1},
    };
    for (const Case& c : cases) {
        if (!useRealContest(c.className, c.contest))
            GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
        tuneRadios(14025000);
        manager().reset();
        // The pools go in between reset() and generateStations(), so that the batch is drawn from
        // calls whose side is known.
        splitPools();
        manager().generateStations();
        const auto counts = manager().lastBatchCounts();
        EXPECT_EQ(counts.value("S&P-Inside"), c.insideCallers) << c.className;
        EXPECT_EQ(counts.value("S&P-Outside"), c.outsideCallers);
        EXPECT_EQ(counts.value("Runner-Inside"), c.insideRunners);
        EXPECT_EQ(counts.value("Runner-Outside"), c.outsideRunners);
        // With sides defined, no station may be counted under the plain keys. value() also gives 0
        // for a missing key, so this holds whether or not the entries exist.
        EXPECT_EQ(counts.value("Runner") + counts.value("S&P"), 0);
        // The counts above are the manager's own record; this walks the stations really on 20 m,
        // the band of 14025000 Hz.
        EXPECT_EQ(countKind(20, PracticeRole::SearchAndPounce, true), c.insideCallers);
        EXPECT_EQ(countKind(20, PracticeRole::Run, false), c.outsideRunners);
        manager().clear();
    }
}

TEST_F(StationManagerTest, AContestWithoutSidesCountsOnlyRunnersAndCallers)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    tuneRadios(14025000);
    manager().reset();
    manager().generateStations();
    const auto counts = manager().lastBatchCounts();
    EXPECT_EQ(counts.value("Runner"), 10);
    EXPECT_EQ(counts.value("S&P"), 50);
    // All 60 stations fall under two keys, yet the map has six entries, so kinds with a count of
    // zero are listed too.
    EXPECT_EQ(counts.size(), 6);
    EXPECT_EQ(counts.value("Runner-Inside") + counts.value("S&P-Outside"), 0);
    EXPECT_EQ(manager().stationsInBand(20).size(), 60);
    EXPECT_EQ(countLines("Generated stations by type:"), 1);
    EXPECT_EQ(countLines("Station generation complete"), 1);
}

TEST_F(StationManagerTest, TwoRadiosOnOneBandGetOneBatch)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    // Both frequencies lie on 20 m. A batch made per radio instead of per band would show here as
    // 120 stations and two log lines.
    PracticeEnvironment::current().opMode = PracticeEnvironment::TwoTxTwoRx;
    tuneRadios(14025000, 14040000);
    manager().reset();
    manager().generateStations();
    EXPECT_EQ(countLines("Generated stations by type:"), 1);
    EXPECT_EQ(manager().stationsInBand(20).size(), 60);
    EXPECT_EQ(manager().activeBands(), QSet<quint64>{20});
}

TEST_F(StationManagerTest, OneRadioMovingFromFortyToTwentyMetresReplacesTheBatch)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    tuneRadios(7025000);
    manager().reset();
    manager().setupRadio(0);
    manager().generateStations();
    // This copy of the pointers lets the old batch be examined after the manager has dropped it
    // from the band.
    const auto forty = manager().stationsInBand(40);
    ASSERT_EQ(forty.size(), 60);
    runFor(5);
    tuneRadios(14025000);
    manager().updateRxTxFrequencies(0);
    // The move is checked after a further virtual second, which gives scheduled work set off by
    // the new frequency time to run.
    runFor(1);
    for (const auto& s : forty)
        EXPECT_TRUE(s->isQRT()) << qPrintable(s->call());
    EXPECT_EQ(manager().activeBands(), QSet<quint64>{20});
    EXPECT_EQ(manager().stationsInBand(20).size(), 60);
    for (const auto& s : PracticeSpectrum::sharedInstance().allStations())
        EXPECT_NE(s->currentTxBand(), 40u) << qPrintable(s->call()) << " stayed on 40 m";
    // The operator's own station has to follow the radio as well, not just the batch around it.
    EXPECT_EQ(manager().transmitStation1()->txFrequency(), 14025000u);
}

TEST_F(StationManagerTest, APoolWhoseCallsAreAllInUseGivesNothingAfterExactly150Draws)
{
    auto pool = std::make_shared<WeightedObjectGenerator>(QStringList{"K1AAA"});
    int words = 0;
    // The script stands in for the random source and counts the words taken from it. One
    // successful call measures what a single draw costs, so the limit of 150 can be checked
    // without knowing that cost: at 2 words a draw, giving up must take 300.
    PracticeRandom::shared().setScript([&] {
        ++words;
        return 0u;
    });
    ASSERT_EQ(manager().getNextCallFromGenerator(pool), std::optional<QString>("K1AAA"));
    const int perDraw = words;
    ASSERT_GT(perDraw, 0);
    tuneRadios(14025000);
    // Giving the operator the pool's only call is what makes it unavailable; no batch is generated
    // here.
    PracticeEnvironment::current().myCall = "K1AAA";
    manager().setupRadio(0);
    // Restarting the count leaves out the measured draw and any words that setupRadio() took.
    words = 0;
    EXPECT_EQ(manager().getNextCallFromGenerator(pool), std::nullopt);
    EXPECT_EQ(words, 150 * perDraw);
    // The script refers to a local counter of this test, so it is taken out again before the test
    // ends.
    PracticeRandom::shared().setScript({});
    EXPECT_EQ(countLines("Unable to find an inactive call from generator in 150 attempts. Giving up"), 1);
}

TEST_F(StationManagerTest, AStationThatLeavesIsReplacedInKind)
{
    if (!useRealContest("VirginiaQsoPartyInVirginia", "Virginia QSO Party In Virginia"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    tuneRadios(14025000);
    manager().reset();
    splitPools();
    manager().generateStations();
    for (qint64 role : {PracticeRole::Run, PracticeRole::SearchAndPounce}) {
        SimulatedStationPtr leaving;
        // Ends with the last inside station of this role. For an operator in Virginia there is
        // just one inside runner, so a replacement from the wrong side would change the shares at
        // once.
        for (const auto& s : manager().stationsInBand(20))
            if (s->role() == role && s->stationIsInside() == std::optional<bool>(true))
                leaving = s;
        ASSERT_TRUE(leaving);
        const auto before = manager().stationsInBand(20);
        leaving->goQRT();
        // No virtual time is advanced here: the replacement must come from work that is already
        // due.
        SimScheduler::shared().runDue();
        const auto after = manager().stationsInBand(20);
        EXPECT_EQ(after.size(), before.size());
        EXPECT_FALSE(after.contains(leaving));
        SimulatedStationPtr fresh;
        // The newcomer is the one pointer that was not there before. With the size unchanged and
        // the leaver gone, exactly one is expected.
        for (const auto& s : after)
            if (!before.contains(s))
                fresh = s;
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->role(), role);
        EXPECT_EQ(fresh->qsoMode(), leaving->qsoMode());
        EXPECT_EQ(fresh->stationIsInside(), std::optional<bool>(true));
        EXPECT_TRUE(PracticeSpectrum::sharedInstance().allStationsByCall().contains(fresh->call()));
    }
}

TEST_F(StationManagerTest, ClearingClosesEveryLog)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults::standard().setBool("PracticeStationEnableDebugLogs", true);
    tuneRadios(14025000);
    manager().reset();
    manager().setupRadio(0);
    manager().generateStations();
    runFor(2);
    SimulatedStation::flushLogs();
    // The batch holds 60 logs and the operator's station from setupRadio(0) one more. Seeing 61
    // open first is what gives the later zero its meaning.
    EXPECT_EQ(openLogFiles(), 61);
    Practice::sharedPractice().setEnabled(false);
    manager().clear();
    SimulatedStation::flushLogs();
    EXPECT_EQ(openLogFiles(), 0);
    EXPECT_TRUE(PracticeSpectrum::sharedInstance().allStations().isEmpty());
    EXPECT_TRUE(manager().activeBands().isEmpty());
}

TEST_F(StationManagerTest, AnUndefinedBandGetsNoStationsAndOneLineTwoSecondsLater)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    tuneRadios(12345);
    manager().reset();
    manager().generateStations();
    // Asking twice must still give one line. It is absent after 1.9 virtual seconds and present
    // after 1.9 + 0.2 = 2.1.
    manager().generateStations();
    EXPECT_TRUE(PracticeSpectrum::sharedInstance().allStations().isEmpty());
    SimScheduler::shared().advance(1.9);
    EXPECT_EQ(countLines("Refusing to generate stations for undefined band"), 0);
    SimScheduler::shared().advance(0.2);
    EXPECT_EQ(countLines("Refusing to generate stations for undefined band"), 1);
    // Following the radio outside every band makes nothing either.
    manager().updateRxTxFrequencies(0);
    EXPECT_TRUE(PracticeSpectrum::sharedInstance().allStations().isEmpty());
    EXPECT_TRUE(manager().activeBands().isEmpty());
}

TEST_F(StationManagerTest, TenVirtualMinutesOfABandAreTheSameTwiceAndFullOfQsos)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults::standard().setBool("PracticeStationEnableDebugLogs", true);
    // Ten virtual minutes with QL_LONG_TESTS (the "long" label); 40 s in the ordinary run.
    const double virtualSeconds = qEnvironmentVariableIsSet("QL_LONG_TESTS") ? 600 : 40;
    const QString folder = QDir(AppFolders::applicationSupportFolder()).filePath("PracticeLogs");
    // Before a run, whatever could carry over from the last one is put back: log files, clock,
    // random seed, message numbers and spectrum. Seeding must come before generateStations(),
    // which draws from the random source.
    auto runOnce = [&](QMap<QString, QByteArray>& logs) -> int {
        QDir(folder).removeRecursively();
        SimulatedStation::resetLogNoticeForTesting();
        SimScheduler::shared().reset();
        PracticeRandom::shared().reseed(7);
        Practice::sharedPractice().resetNextMessageID();
        PracticeSpectrum::sharedInstance().reset();
        tuneRadios(14025000);
        manager().reset();
        manager().generateStations();
        runFor(virtualSeconds);
        Practice::sharedPractice().setEnabled(false);
        manager().clear();
        PracticeSpectrum::sharedInstance().reset();
        // The logs are read only after the stations are cleared and the writes flushed, so both
        // runs compare complete files.
        SimulatedStation::flushLogs();
        Practice::sharedPractice().setEnabled(true);
        int qsos = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            QFile f(QDir(folder).filePath(name));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            logs.insert(name, f.readAll());
            // The runners' "Completed n/m QSOs" lines, one per QSO keyed to its "TU".
            qsos += int(logs[name].count(" QSOs\n"));
        }
        return qsos;
    };
    QMap<QString, QByteArray> first, second;
    const int qsos = runOnce(first);
    // The bound grows with the run: 40 s needs more than 1 QSO, 600 s more than 15.
    EXPECT_GT(qsos, int(virtualSeconds / 40)) << "the runners work their callers";
    EXPECT_EQ(runOnce(second), qsos);
    // The file names must agree first, since value() would give an empty log for a name missing
    // from the second run.
    ASSERT_EQ(first.keys(), second.keys());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole logs; the file's name
    // is enough to find it.
    for (auto it = first.begin(); it != first.end(); ++it)
        EXPECT_TRUE(it.value() == second.value(it.key())) << qPrintable(it.key()) << " differs";
}
