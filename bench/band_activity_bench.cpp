// Speed of the band maps over a real CQ WW log: one update cycle of 2,000 published entries and
// 200 new ones (near removal, flags, aging) on the band's queue; the search near a frequency
// over the frequency index against a linear scan of the same set; the call cells of 100 rows
// drawn; a peer's change scheduled. Calls come from the partial-call file when it is there.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVarLengthArray>

#include "bandmap/ActivityController.h"
#include "bandmap/ActivityTable.h"
#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "entry/LogSession.h"
#include "log/LogContestRules.h"
#include "log_bench_support.h"
#include "model/Countries.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/bandmap/ActivityWindowController.h"
#include "ui/preferences/PreferencesActivities.h"

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "band_activity_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A CQ WW log with the shared country file, held for the whole run.
struct World {
    QTemporaryDir dir;
    Countries countries;
    LogSession log;
    World()
    {
        app();
        PreferencesActivities::registerDefaults();
        ActivityController::registerDefaults();
        UserDefaults::standard().setDouble(QStringLiteral("ActivityUpdateInterval"), 1000);
        if (countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat")))
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
        ContestInformation::sharedContestInformation();
        LogEnvironment env;
        env.rulesFactory = &LogContestRules::fromCatalogue;
        env.stationName = [] { return QStringLiteral("Bench"); };
        QLError e;
        log.reset(Log::createNew(dir.filePath(QStringLiteral("bench.ql-binary")),
                                 QStringLiteral("CQ World Wide DX Contest CW"), env, &e));
        ActivityController::environment().currentLog = [this] { return log.get(); };
    }
};

World& world()
{
    static World* w = new World;
    return *w;
}

Activity spotAt(const QString& call, quint64 hz)
{
    Activity a;
    a.receivedExchange.setCall(call);
    a.mainReceiveFrequency = hz;
    a.setTransmitFrequency(hz);
    a.setMode(QStringLiteral("CW"));
    a.sourceCall = QStringLiteral("W3LPL");
    a.timeStamp = Clock::shared().now();
    return a;
}

// The 20 m store holding n published entries 150 Hz apart (none near another).
ActivityController* storeWith(int n)
{
    world();
    ActivityController* c = ActivityController::controllerForBandNumber(20);
    c->clearAllActivities();
    const QStringList calls = LogBench::scpCalls(n + 400);
    for (int i = 0; i < n; ++i)
        c->addActivity(spotAt(calls.at(i), 14'000'000 + quint64(i) * 150));
    c->updateOnce();
    c->waitForQueue();
    QCoreApplication::processEvents();
    return c;
}

void BM_BandUpdateCycle(benchmark::State& state)
{
    const int published = int(state.range(0)), added = int(state.range(1));
    ActivityController* c = storeWith(published);
    const QStringList calls = LogBench::scpCalls(published + added);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < added; ++i)
            c->addActivity(spotAt(calls.at(published + i), 14'000'050 + quint64(i) * 1'500));
        c->waitForQueue();
        state.ResumeTiming();
        c->updateOnce();
        c->waitForQueue();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BandUpdateCycle)->Args({2000, 200})->Unit(benchmark::kMillisecond);

// The index's search: the entries found are read where the published set holds them.
void BM_NearFrequency(benchmark::State& state)
{
    ActivityController* c = storeWith(int(state.range(0)));
    quint64 hz = 14'000'000;
    for (auto _ : state) {
        const NearActivities near = c->nearActivities(hz, 200);
        for (const Activity& a : near)
            benchmark::DoNotOptimize(&a);
        hz = hz >= 14'290'000 ? 14'000'000 : hz + 997;
    }
}
BENCHMARK(BM_NearFrequency)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same search as a linear scan of the same set (the way the index is meant to beat): the
// entries found are likewise read in place.
void BM_NearFrequencyScan(benchmark::State& state)
{
    ActivityController* c = storeWith(int(state.range(0)));
    const QList<Activity> set = c->activitySet();
    quint64 hz = 14'000'000;
    for (auto _ : state) {
        QVarLengthArray<const Activity*, 8> near;
        for (const Activity& a : set)
            if (a.mainReceiveFrequency + 200 >= hz && a.mainReceiveFrequency <= hz + 200 &&
                a.sourceCall.value_or(QString()) != u"radio")
                near.append(&a);
        for (const Activity* a : near)
            benchmark::DoNotOptimize(a);
        hz = hz >= 14'290'000 ? 14'000'000 : hz + 997;
    }
}
BENCHMARK(BM_NearFrequencyScan)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The search that hands out copies of the entries found (what a caller that keeps them pays).
void BM_NearFrequencyCopied(benchmark::State& state)
{
    ActivityController* c = storeWith(int(state.range(0)));
    quint64 hz = 14'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(c->activitiesNearFrequency(hz, 200));
        hz = hz >= 14'290'000 ? 14'000'000 : hz + 997;
    }
}
BENCHMARK(BM_NearFrequencyCopied)->Arg(2000)->Unit(benchmark::kMicrosecond);

// 100 visible rows: the table takes a new set (decorations made once per set) and every call
// cell's text, font and colour is read.
void BM_CellAdornment(benchmark::State& state)
{
    const int n = int(state.range(0));
    ActivityController* c = storeWith(n);
    ActivityWindowController window(*c);
    window.changeFilterMenuChoice(QStringLiteral("All Activity"));
    const QList<Activity> set = c->activitySet();
    for (auto _ : state) {
        window.showActivities({});
        window.showActivities(set);
        ActivityFilterModel* m = window.filterModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, ActivityTableModel::CallColumn);
            benchmark::DoNotOptimize(i.data(Qt::DisplayRole));
            benchmark::DoNotOptimize(i.data(Qt::FontRole));
            benchmark::DoNotOptimize(i.data(Qt::ForegroundRole));
        }
    }
}
BENCHMARK(BM_CellAdornment)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RemoteChange(benchmark::State& state)
{
    ActivityController* c = storeWith(int(state.range(0)));
    const QList<Activity> set = c->activitySet();
    int i = 0;
    for (auto _ : state) {
        Activity moved = set.at(i % set.size());
        moved.mainReceiveFrequency += 50;
        c->remoteChangeActivity(moved);
        ++i;
        if (i % 256 == 0) {
            state.PauseTiming();
            c->waitForQueue();
            state.ResumeTiming();
        }
    }
    c->waitForQueue();
}
BENCHMARK(BM_RemoteChange)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
