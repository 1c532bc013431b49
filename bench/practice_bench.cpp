// Speed of the simulator's foundations over the real reference files (read in place): call
// pools made at the start of practice (< 200 ms each), one exchange defined and judged
// (< 5 us), a weighted draw (< 100 ns and at most three raw engine words), finding the caller
// the operator meant among ten (< 20 us) and importing a call history of 10,000 lines
// (< 100 ms). What the operator hears: two radios over 120 stations rendered at least ten
// times faster than real time, the audibility of 60 stations and one QSO's judgement each
// under 100 us.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "contest/RulesRegistry.h"
#include "contest/practice/PracticeGenerators.h"
#include "contest/practice/QsoPartyPracticeGenerator.h"
#include "contest/regions/RegionDataFile.h"
#include "entry/Partials.h"
#include "model/Countries.h"
#include "model/PracticeRandom.h"
#include "platform/AppFolders.h"
#include "practice/PracticeExchangeArchiver.h"
#include "practice/PracticeSettings.h"
#include "practice/PracticeSourcesFromPartials.h"
#include "practice/PracticeStationUtils.h"
#include "platform/UserDefaults.h"
#include "model/Bands.h"
#include "platform/Clock.h"
#include "practice/Practice.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeAIStation.h"
#include "practice/PracticeGraph.h"
#include "practice/PracticeTransmitterStation.h"
#include "audio/PracticeAudioRenderer.h"
#include "model/TransientQso.h"
#include "practice/PracticeOfflineDriver.h"
#include "practice/PracticeSearchAndPounceRole.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeStationManager.h"
#include "practice/SimScheduler.h"

#include <chrono>

namespace {
// The reference data and rules that the benchmarks share, loaded once. Any step that fails leaves
// the constructor early with ready still false, so the members after that step keep their empty
// defaults.
struct World {
    QTemporaryDir folder;
    std::shared_ptr<ContestRulesBase> wpx, arrlDx, party;
    // Stays null until the county file has been read; it then lives as long as the process.
    const AdjacentCounties* adjacency = nullptr;
    bool ready = false;

    World()
    {
        // Comes first, so that whatever the program looks up in its support folder afterwards is
        // found in the temporary one and not in the user's own. BM_HistoryImport writes its file
        // there.
        AppFolders::setApplicationSupportFolderForTesting(folder.path());
        PracticeSettings::registerDefaults();
        if (!Countries::sharedCountries().loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat")))
            return;
        if (!Partials::instance().loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP")))
            return;
        QFile f(QStringLiteral(QL_SHARED_DATA_DIR "/county_adjacency.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return;
        adjacency = new AdjacentCounties(CountyTableRegistry::standard(), RegionDataFile::decode(f.readAll()));
        auto make = [](const char* cls, const char* name) {
            const auto c = RulesRegistry::classNamed(QString::fromLatin1(cls));
            // An unknown class gives a null pointer here instead of a crash; the check of ready at
            // the end catches it.
            return c ? c->create(nullptr, QString::fromLatin1(name)) : nullptr;
        };
        wpx = make("CQWPX", "CQ World Wide WPX Contest CW");
        arrlDx = make("ARRLDxContestInside", "ARRL International DX Contest CW Inside");
        party = make("VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia");
        // Installed after MASTER.SCP is loaded, as the sources draw on the calls in Partials.
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        ready = wpx && arrlDx && party;
    }
};

World& world()
{
    // Built at the first call and deliberately not deleted, so no destructor of it runs at exit
    // among those of other static objects. The first benchmark to call it pays for the loading,
    // before its timed loop.
    static World* w = new World;
    return *w;
}

// A macro and not a function, because its return has to leave the benchmark itself. Use it ahead
// of any access to the rules or the adjacency, which may be null when ready is false.
#define NEED_WORLD(state)                                                                                    \
    if (!world().ready) {                                                                                    \
        state.SkipWithError("needs cty.dat, MASTER.SCP and county_adjacency.txt in " QL_SHARED_DATA_DIR);    \
        return;                                                                                              \
    }

// Times the making of all call pools for one contest. The number picks the generator: 0 serial
// numbers, 1 ARRL DX, anything else the Virginia QSO party.
void BM_CallPools(benchmark::State& state, int which)
{
    NEED_WORLD(state);
    for (auto _ : state) {
        // A start of practice: fresh sorted sets, fresh areas for the party's calls.
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        // Part of the timed work on purpose: with the cache left in place, rounds after the first
        // would find the areas ready and look faster than a real start.
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
        // Declared inside the loop, so freeing the pools counts towards the time as well.
        PracticeCallPools pools;
        if (which == 0)
            pools = GenericSerialNumberPracticeGenerator(world().wpx.get()).makeCallsGenerators();
        else if (which == 1)
            pools = ARRLDxPracticeGenerator(world().arrlDx.get()).makeCallsGenerators();
        else
            pools = QsoPartyPracticeGenerator(world().party.get(), {QStringLiteral("VA")}, 0, 1, -1, true)
                        .makeCallsGenerators();
        benchmark::DoNotOptimize(pools);
    }
}
BENCHMARK_CAPTURE(BM_CallPools, Generic, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CallPools, ARRLDx, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CallPools, QsoPartyVA, 2)->Unit(benchmark::kMillisecond);

// Times one exchange made up for a station and then judged against what a faultless operator would
// have logged. The generator, the country lookup and the logged report are prepared outside the
// loop.
void BM_DefineAndCheck(benchmark::State& state, int which)
{
    NEED_WORLD(state);
    std::unique_ptr<PracticeExchangeGenerator> g;
    QString call;
    if (which == 0) {
        g = std::make_unique<GenericSerialNumberPracticeGenerator>(world().wpx.get());
        call = QStringLiteral("DL1AA");
    } else if (which == 1) {
        g = std::make_unique<ARRLDxPracticeGenerator>(world().arrlDx.get());
        call = QStringLiteral("W4ZZ");
    } else {
        // Kept under its own type until the counties are set, then moved into the base pointer
        // that the loop uses.
        auto party = std::make_unique<QsoPartyPracticeGenerator>(world().party.get(), QStringList{QStringLiteral("VA")},
                                                                 0, 1, -1, true);
        party->setAdjacentCounties(world().adjacency);
        g = std::move(party);
        call = QStringLiteral("W4ZZ");
    }
    // Holds a reference for the whole loop, which passes the bare pointer on.
    const MultiplierInfoPtr info = Countries::sharedCountries().infoForCall(call, kCqList);
    // One state for all rounds, so whatever the generator keeps in it carries over to the next
    // exchange.
    PracticeExchangeState station;
    Exchange logged;
    logged.setReport(QStringLiteral("599"));
    logged.totalQSOs = 1;
    for (auto _ : state) {
        const QString sent = g->defineExchange(call, info.get(), station);
        // The log is filled from the sent text so that it should agree. From "599 ABC/DEF" the
        // serial becomes "ABC/DEF", all after the first space, and the info "ABC", the part before
        // the slash.
        logged.setSerial(sent.section(u' ', 1));
        logged.setInfo(sent.section(u' ', 1).section(u'/', 0, 0));
        benchmark::DoNotOptimize(g->isReceivedExchangeCorrect(logged, call, info.get(), sent, sent));
    }
}
BENCHMARK_CAPTURE(BM_DefineAndCheck, Serial, 0);
BENCHMARK_CAPTURE(BM_DefineAndCheck, ARRLDx, 1);
BENCHMARK_CAPTURE(BM_DefineAndCheck, QsoPartyLine, 2);

// The cost of one raw word, the yardstick for BM_WeightedNext: a draw there may use at most three
// of them.
void BM_EngineWord(benchmark::State& state)
{
    PracticeRandom r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.word());
}
BENCHMARK(BM_EngineWord);

void BM_WeightedNext(benchmark::State& state)
{
    // The fixed seed makes runs comparable, as the same draws come in the same order.
    PracticeRandom r(1);
    WeightedObjectGenerator g;
    QStringList a, b;
    // The index is part of the call, so the 1000 entries from K0A to K999A are all different.
    for (int i = 0; i < 1000; ++i)
        a.append(QStringLiteral("K%1A").arg(i));
    for (int i = 0; i < 100; ++i)
        b.append(QStringLiteral("DL%1A").arg(i));
    g.addArray(a, 90);
    g.addArray(b, 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(g.nextValue(r));
}
BENCHMARK(BM_WeightedNext);

// The least a caller needs for the search: a call and a frequency, both fixed.
class BenchStation : public PracticeStation {
public:
    BenchStation(QString call, quint64 hz) : m_call(std::move(call)), m_hz(hz) {}
    QString call() const override { return m_call; }
    quint64 txFrequency() const override { return m_hz; }

private:
    QString m_call;
    quint64 m_hz;
};

void BM_ClosestCaller(benchmark::State& state)
{
    // Called for its side effects, the test folder and the default settings. The search uses
    // made-up calls, so it runs even when the reference files could not be loaded.
    world();
    QrzStations callers;
    for (int i = 0; i < int(state.range(0)); ++i) {
        // Gives K0ABA, K1ABB and so on to K9ABJ for ten callers. The pattern repeats after 130,
        // the least common multiple of 10 and 26, so a larger argument would bring duplicate keys.
        const QString call = QStringLiteral("K%1AB%2").arg(i % 10).arg(QChar(u'A' + i % 26));
        callers.insert(call, QrzStationEntry::entryForCallingStation(std::make_shared<BenchStation>(call, 14025000), nullptr));
    }
    // A typed call no pattern or partial search finds: the distance search runs over all.
    const QString typed = QStringLiteral("W9XYZ");
    for (auto _ : state)
        benchmark::DoNotOptimize(PracticeStationUtils::closestCallerTo(typed, 20, callers));
}
BENCHMARK(BM_ClosestCaller)->Arg(10);

void BM_HistoryImport(benchmark::State& state)
{
    NEED_WORLD(state);
    QByteArray text;
    const char* states[] = {"CT", "VA", "OH", "TX"};
    for (int i = 0; i < int(state.range(0)); ++i)
        text += QStringLiteral("K%1%2%3,NAME%4,%5\n")
                    .arg(i % 10)
                    .arg(QChar(u'A' + (i / 10) % 26))
                    .arg(QChar(u'A' + (i / 260) % 26))
                    .arg(i)
                    .arg(QString::fromLatin1(states[i % 4]))
                    .toLatin1();
    QFile f(QDir(world().folder.path()).filePath(PracticeExchangeArchiver::callHistoryFileName()));
    if (!f.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the call history");
        return;
    }
    f.write(text);
    // Closed before the timing so that the whole text is on disk when the archiver opens the file.
    f.close();
    for (auto _ : state) {
        // Drops what was loaded, so that the next access reads the file again. Without it, rounds
        // after the first would time a ready table.
        PracticeExchangeArchiver::resetForTesting();
        benchmark::DoNotOptimize(PracticeExchangeArchiver::sharedPracticeExchangeArchiver().count());
    }
    // Together with the removal of the file this keeps the invented calls out of the benchmarks
    // that run later in the same process.
    PracticeExchangeArchiver::resetForTesting();
    QFile::remove(f.fileName());
}
BENCHMARK(BM_HistoryImport)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The simulated band: delivery, a batch of stations, a caller's search, a minute of keying.

class QuietStation : public SimulatedStation {
public:
    // Sends and listens on the same frequency, and the band follows from it, so the two cannot
    // disagree.
    QuietStation(const QString& call, quint64 hz) : SimulatedStation(call, Bands::bandForFrequency(hz), 0, std::nullopt, false)
    {
        m_rxFrequency = m_txFrequency = hz;
        m_bandpassWidth = 500;
    }
    // Ignores what it hears, so that BM_BandDelivery times the delivery and not a station's
    // reaction.
    void handleMessage(const PracticeMessagePtr&) override {}
};

// A fresh practice run on 20 m with the WPX contest's generator and the real pools.
void startBand(quint64 seed)
{
    // Practice is switched off before the shared objects are emptied, and all of them are emptied
    // here, since they are singletons that still hold the previous benchmark's run.
    Practice::sharedPractice().setEnabled(false);
    PracticeStationManager::sharedInstance().clear();
    PracticeSpectrum::sharedInstance().reset();
    SimScheduler::shared().reset();
    // From here on the program's time is the scheduler's simulated time, which lets a minute of
    // practice run as fast as the machine allows.
    Clock::setShared(&SimScheduler::shared());
    // The same seed gives the same random draws, so rounds and runs work on the same band.
    PracticeRandom::shared().reseed(seed);
    auto& env = PracticeEnvironment::current();
    env.rules = world().wpx;
    env.generator = Practice::sharedPractice().determineGenerator(world().wpx);
    env.countries = &Countries::sharedCountries();
    env.myCall = QStringLiteral("W1AW");
    // Answers with the same frequency whatever radio number is asked for, so a second radio
    // listens there too.
    env.radio = [](int) {
        PracticeRadioState r;
        r.txFrequency = r.mainReceiveFrequency = 14025000;
        return r;
    };
    // Switched on after the environment is filled in, so that practice starts with these rules,
    // generator and call.
    Practice::sharedPractice().setEnabled(true);
    PracticeStationManager::sharedInstance().reset();
}

// Undoes the run but leaves the environment and the shared clock as startBand set them; the next
// startBand sets them again.
void stopBand()
{
    Practice::sharedPractice().setEnabled(false);
    PracticeStationManager::sharedInstance().clear();
    PracticeSpectrum::sharedInstance().reset();
    SimScheduler::shared().reset();
}

// Times one finished message sent to all stations on a frequency, including the scheduler work
// that is due at once.
void BM_BandDelivery(benchmark::State& state)
{
    NEED_WORLD(state);
    startBand(1);
    QList<SimulatedStationPtr> listeners;
    // All on the sender's own frequency, so distance on the band rules none of them out.
    for (int64_t i = 0; i < state.range(0); ++i)
        listeners << std::make_shared<QuietStation>(QStringLiteral("K%1LIS").arg(i), 14025000);
    auto sender = std::make_shared<QuietStation>(QStringLiteral("K1SND"), 14025000);
    PracticeSpectrum::sharedInstance().addStations(listeners);
    PracticeSpectrum::sharedInstance().addStations({sender});
    auto message = std::make_shared<MessageQueueItem>();
    message->messageID = 100;
    message->message = QStringLiteral("K1SND");
    auto item = PracticeMessageQueueItem::create(message, 2, sender);
    // Marked as ended, so the item stands for a complete transmission and not for one just
    // starting.
    item->state = PracticeMessageQueueItem::END;
    for (auto _ : state) {
        // A copy per round, so that changes made to a sent item do not reach the template or later
        // rounds.
        PracticeSpectrum::sharedInstance().sendMessage(item->copy());
        // Runs the deliveries that are due now within the timed part, which also keeps them from
        // piling up in the queue.
        SimScheduler::shared().runDue();
    }
    stopBand();
}
BENCHMARK(BM_BandDelivery)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_StationBatch(benchmark::State& state)
{
    NEED_WORLD(state);
    auto& d = UserDefaults::standard();
    // A sixth are runners and the rest pouncers: 60 gives 10 and 50. Taking the pouncers as the
    // remainder keeps the sum equal to the argument even when it does not divide by six.
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), state.range(0) / 6);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), state.range(0) - state.range(0) / 6);
    for (auto _ : state) {
        state.PauseTiming();
        // Set-up and clearing both fall in paused time, so the figure is for generateStations
        // alone. Seed 2 in every round gives the same batch again.
        startBand(2);
        state.ResumeTiming();
        PracticeStationManager::sharedInstance().generateStations();
        state.PauseTiming();
        stopBand();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StationBatch)->Arg(60)->Unit(benchmark::kMillisecond);

// Times a search-and-pounce caller looking for a frequency on a busy band. The band is built and
// run once; the loop does not advance its time, so all rounds search at the same simulated moment.
void BM_CallerFindFrequency(benchmark::State& state)
{
    NEED_WORLD(state);
    auto& d = UserDefaults::standard();
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), state.range(0) / 6);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), state.range(0) - state.range(0) / 6);
    startBand(3);
    PracticeStationManager::sharedInstance().generateStations();
    PracticeOfflineDriver driver;
    // A simulated minute of keying first, so that the spectrum holds activity for the search to go
    // through.
    driver.run(60);
    auto caller = std::make_shared<PracticeAIStation>(QStringLiteral("K9FND"), 20, 0, std::nullopt);
    // The role is built on a reference to the caller, so the caller has to stay alive as long as
    // the role is used.
    auto role = std::make_shared<PracticeSearchAndPounceRole>(*caller);
    caller->setRoleDelegate(role);
    // Reported with the time, because a search over an empty spectrum would look fast and mean
    // nothing.
    state.counters["activity"] = double(PracticeSpectrum::sharedInstance().activityCount());
    for (auto _ : state) {
        QVariantMap info;
        // Set back before every search, as a search may leave the role in another state and the
        // next round would then take a different path.
        role->setQsoState(PracticeSearchAndPounceRole::QRV);
        benchmark::DoNotOptimize(role->findFrequency(*caller, info));
    }
    stopBand();
}
BENCHMARK(BM_CallerFindFrequency)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_SimulatedMinute(benchmark::State& state)
{
    NEED_WORLD(state);
    auto& d = UserDefaults::standard();
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), state.range(0) / 6);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), state.range(0) - state.range(0) / 6);
    double virtualSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startBand(4);
        PracticeStationManager::sharedInstance().generateStations();
        PracticeOfflineDriver driver;
        state.ResumeTiming();
        // A clock of its own around the run alone, for the counter below; pausing and resuming the
        // benchmark's timer stays out of it.
        const auto t0 = std::chrono::steady_clock::now();
        driver.run(60);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        virtualSeconds += 60;
        state.PauseTiming();
        stopBand();
        state.ResumeTiming();
    }
    // Simulated seconds per real second: three rounds make 180, so 0.6 s of work would show as
    // 300. The test avoids a division by zero.
    state.counters["virtual_s_per_s"] = wallSeconds > 0 ? virtualSeconds / wallSeconds : 0;
}
BENCHMARK(BM_SimulatedMinute)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- What the operator hears: the graphs rendered with the band, audibility, judging.

// Practice on 20 m with `radios` radios both listening there and `stations` stations.
void startHeardBand(quint64 seed, int radios, int64_t stations)
{
    // The station counts must be in the settings before generateStations runs at the end of this
    // function.
    auto& d = UserDefaults::standard();
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), stations / 6);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), stations - stations / 6);
    startBand(seed);
    // Set after startBand, and before the radios, stations and graphs are made. Radios are set up
    // first, then the stations, and the graphs come last over the finished band.
    PracticeEnvironment::current().opMode =
        radios == 2 ? PracticeEnvironment::TwoTxTwoRx : PracticeEnvironment::OneTxOneRx;
    PracticeStationManager& manager = PracticeStationManager::sharedInstance();
    manager.setupRadio(0);
    if (radios == 2)
        manager.setupRadio(1);
    manager.generateStations();
    Practice::sharedPractice().createGraphs();
}

// Seconds of the band with every graph mixed, as real-time factor (audio seconds per second).
void BM_PracticeRender(benchmark::State& state)
{
    // The three arguments are radios, stations and seconds of audio: 2, 120 and 30 give 20 runners
    // and 100 pouncers.
    NEED_WORLD(state);
    double audioSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startHeardBand(5, int(state.range(0)), state.range(1));
        PracticeOfflineDriver driver;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        driver.run(double(state.range(2)));
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        audioSeconds += double(state.range(2));
        state.PauseTiming();
        // Read before stopBand clears the stations. It is overwritten in every round, so the last
        // one is reported.
        state.counters["stations_heard"] =
            double(Practice::sharedPractice().audioRenderer()->stationCount(0));
        stopBand();
        state.ResumeTiming();
    }
    // Two rounds of 30 s make 60 s of audio; done in 6 s they would give 10, the least the goal
    // allows.
    state.counters["realtime_factor"] = wallSeconds > 0 ? audioSeconds / wallSeconds : 0;
}
BENCHMARK(BM_PracticeRender)->Args({2, 120, 30})->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ApplyBPFToAudio(benchmark::State& state)
{
    NEED_WORLD(state);
    startHeardBand(6, 1, state.range(0));
    PracticeOfflineDriver driver;
    driver.run(0.1); // the graph takes the band's stations
    PracticeGraph* graph = Practice::sharedPractice().practiceGraph(0);
    PracticeAudioRenderer* audio = Practice::sharedPractice().audioRenderer();
    std::vector<float> l(256), r(256);
    // Shows how many stations the graph really took, so that the time can be set against the
    // number of stations.
    state.counters["stations"] = double(graph->stationInfo().size());
    int64_t n = 0;
    for (auto _ : state) {
        graph->applyBPFToAudio();
        // Commands for the render side gather while the loop runs, so after every 32 calls one
        // block of 256 frames is rendered to take them, outside the timing.
        if (++n % 32 == 0) {
            // The render side takes the commands, as the next block would.
            state.PauseTiming();
            audio->render(256, l.data(), r.data(), 0);
            state.ResumeTiming();
        }
    }
    // Should stay at zero; a higher count means that the renders come too seldom for the commands
    // queued between them.
    state.counters["dropped"] = double(audio->droppedCommands());
    stopBand();
}
BENCHMARK(BM_ApplyBPFToAudio)->Arg(60)->Unit(benchmark::kMicrosecond);

void BM_JudgeQso(benchmark::State& state)
{
    NEED_WORLD(state);
    // One radio and 12 stations, of which 2 are runners and 10 pouncers: enough for a working
    // graph, with the judged caller added by hand below.
    startHeardBand(7, 1, 12);
    auto op = PracticeStationManager::sharedInstance().transmitStation1();
    PracticeGraph* graph = Practice::sharedPractice().practiceGraph(0);
    // 100 Hz above the operator's 14,025,000, as a real caller is seldom exactly on frequency.
    auto caller = std::make_shared<QuietStation>(QStringLiteral("K1ABC"), 14025100);
    caller->startStation();
    // Matches the report 599 and the serial 1 logged in the loop, so the QSO is judged on the path
    // of a correct copy.
    caller->setExchangeString(QStringLiteral("599 1"));
    PracticeSpectrum::sharedInstance().addStations({caller});
    // Makes the station one of the operator's callers; being on the spectrum does not by itself
    // enter it in that list.
    op->addQrzStation(caller);
    for (auto _ : state) {
        // A new record per round, so that notes from one judgement do not carry over into the
        // next.
        TransientQso q;
        q.mainReceiveFrequency = 14025000;
        q.receivedExchange.setCall(QStringLiteral("K1ABC"));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.receivedExchange.setSerial(QStringLiteral("1"));
        // One of two QSOs from the exchange: the report stays for the next round.
        q.receivedExchange.totalQSOs = 2;
        q.receivedExchange.additionalQSOs = 1;
        graph->logQso(q);
        benchmark::DoNotOptimize(q.notes);
    }
    stopBand();
}
BENCHMARK(BM_JudgeQso)->Unit(benchmark::kMicrosecond);
} // namespace
