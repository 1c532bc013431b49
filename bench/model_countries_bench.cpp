#include "model/Countries.h"
#include "model_bench_support.h"
#include "plain_reference.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

namespace {
// The calls of the mix as plain strings, for the plain lookup (PlainReference::PrefixLookup:
// an exact try, then the prefixes from the longest one there is).
const std::vector<std::string>& plainCalls()
{
    static const std::vector<std::string> calls = [] {
        std::vector<std::string> out;
        for (const QString& c : ModelBench::callMix())
            out.push_back(c.toStdString());
        return out;
    }();
    return calls;
}
} // namespace

// One lookup per iteration over the call mix, alternating the two lists; compare with
// BM_CountryLookupReference.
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

// The plain longest-prefix lookup over the same cty.dat and calls.
static void BM_CountryLookupReference(benchmark::State& state)
{
    if (ModelBench::dataPath("cty.dat").isEmpty() || ModelBench::callMix().isEmpty()) {
        state.SkipWithError("cty.dat or MASTER.SCP not present");
        return;
    }
    const PlainReference::PrefixLookup plain(*loadedDatabase().tables());
    const std::vector<std::string>& calls = plainCalls();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain.find(calls[i % calls.size()]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CountryLookupReference);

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
