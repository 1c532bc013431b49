#include "model/Callsigns.h"
#include "model_bench_support.h"

#include <benchmark/benchmark.h>

// The four parsing operations, one call of each per iteration (divide by four for one).
static void BM_CallParsing(benchmark::State& state)
{
    const QStringList& calls = ModelBench::callMix();
    if (calls.isEmpty()) {
        state.SkipWithError("MASTER.SCP not present");
        return;
    }
    qsizetype i = 0;
    for (auto _ : state) {
        const QString& call = calls[i++ % calls.size()];
        benchmark::DoNotOptimize(Callsigns::parseCall(call));
        benchmark::DoNotOptimize(Callsigns::baseCall(call));
        benchmark::DoNotOptimize(Callsigns::prefixForCall(call));
        benchmark::DoNotOptimize(Callsigns::rootCall(call));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_CallParsing);
