#include "model/Countries.h"
#include "model_bench_support.h"

#include <benchmark/benchmark.h>

namespace {
Countries& loadedDatabase()
{
    static Countries* db = [] {
        ModelBench::useTemporaryApplicationFolder();
        auto* c = new Countries();
        c->loadDatabaseFromPath(ModelBench::dataPath("cty.dat"));
        return c;
    }();
    return *db;
}
} // namespace

// One lookup per iteration over the call mix, alternating the two lists.
static void BM_CountryLookup(benchmark::State& state)
{
    const QStringList& calls = ModelBench::callMix();
    if (ModelBench::dataPath("cty.dat").isEmpty() || calls.isEmpty()) {
        state.SkipWithError("cty.dat or MASTER.SCP not present");
        return;
    }
    Countries& db = loadedDatabase();
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& call = calls[i % calls.size()];
        benchmark::DoNotOptimize(db.infoForCall(call, CountryListKind(i & 1)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountryLookup);

static void BM_CtyLoad(benchmark::State& state)
{
    const QString path = ModelBench::dataPath("cty.dat");
    if (path.isEmpty()) {
        state.SkipWithError("cty.dat not present");
        return;
    }
    ModelBench::useTemporaryApplicationFolder();
    Countries db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.loadDatabaseFromPath(path));
}
BENCHMARK(BM_CtyLoad)->Unit(benchmark::kMillisecond);
