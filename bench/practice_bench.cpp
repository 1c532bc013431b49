// Speed of the simulator's foundations over the real reference files (read in place): call
// pools made at the start of practice (< 200 ms each), one exchange defined and judged
// (< 5 us), a weighted draw (< 100 ns and at most three raw engine words), finding the caller
// the operator meant among ten (< 20 us) and importing a call history of 10,000 lines
// (< 100 ms).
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

namespace {
struct World {
    QTemporaryDir folder;
    std::shared_ptr<ContestRulesBase> wpx, arrlDx, party;
    const AdjacentCounties* adjacency = nullptr;
    bool ready = false;

    World()
    {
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
            return c ? c->create(nullptr, QString::fromLatin1(name)) : nullptr;
        };
        wpx = make("CQWPX", "CQ World Wide WPX Contest CW");
        arrlDx = make("ARRLDxContestInside", "ARRL International DX Contest CW Inside");
        party = make("VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia");
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        ready = wpx && arrlDx && party;
    }
};

World& world()
{
    static World* w = new World;
    return *w;
}

#define NEED_WORLD(state)                                                                                    \
    if (!world().ready) {                                                                                    \
        state.SkipWithError("needs cty.dat, MASTER.SCP and county_adjacency.txt in " QL_SHARED_DATA_DIR);    \
        return;                                                                                              \
    }

void BM_CallPools(benchmark::State& state, int which)
{
    NEED_WORLD(state);
    for (auto _ : state) {
        // A start of practice: fresh sorted sets, fresh areas for the party's calls.
        PracticeSources::install(std::make_shared<PracticeSourcesFromPartials>());
        QsoPartyPracticeGenerator::resetAreaCacheForTesting();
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
        auto party = std::make_unique<QsoPartyPracticeGenerator>(world().party.get(), QStringList{QStringLiteral("VA")},
                                                                 0, 1, -1, true);
        party->setAdjacentCounties(world().adjacency);
        g = std::move(party);
        call = QStringLiteral("W4ZZ");
    }
    const MultiplierInfoPtr info = Countries::sharedCountries().infoForCall(call, kCqList);
    PracticeExchangeState station;
    Exchange logged;
    logged.setReport(QStringLiteral("599"));
    logged.totalQSOs = 1;
    for (auto _ : state) {
        const QString sent = g->defineExchange(call, info.get(), station);
        logged.setSerial(sent.section(u' ', 1));
        logged.setInfo(sent.section(u' ', 1).section(u'/', 0, 0));
        benchmark::DoNotOptimize(g->isReceivedExchangeCorrect(logged, call, info.get(), sent, sent));
    }
}
BENCHMARK_CAPTURE(BM_DefineAndCheck, Serial, 0);
BENCHMARK_CAPTURE(BM_DefineAndCheck, ARRLDx, 1);
BENCHMARK_CAPTURE(BM_DefineAndCheck, QsoPartyLine, 2);

void BM_EngineWord(benchmark::State& state)
{
    PracticeRandom r(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(r.word());
}
BENCHMARK(BM_EngineWord);

void BM_WeightedNext(benchmark::State& state)
{
    PracticeRandom r(1);
    WeightedObjectGenerator g;
    QStringList a, b;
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
    world();
    QrzStations callers;
    for (int i = 0; i < int(state.range(0)); ++i) {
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
    f.close();
    for (auto _ : state) {
        PracticeExchangeArchiver::resetForTesting();
        benchmark::DoNotOptimize(PracticeExchangeArchiver::sharedPracticeExchangeArchiver().count());
    }
    PracticeExchangeArchiver::resetForTesting();
    QFile::remove(f.fileName());
}
BENCHMARK(BM_HistoryImport)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace
