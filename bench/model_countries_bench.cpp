#include "model/Countries.h"
#include "model_bench_support.h"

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
// The same work in plain C++: the file's exact calls and prefixes in one hash of string views,
// an exact try, then the longest prefix first. No call parsing, no aliases, no locks.
struct PlainPrefixLookup {
    std::vector<std::string> keys;
    std::unordered_map<std::string_view, const MultiplierInfo*> exact, prefix;
    size_t longest = 0;

    explicit PlainPrefixLookup(const CountryTables& t)
    {
        keys.reserve(t.dxccInfoForExactMatchCallDict.size() + t.dxccInfoForCountryPrefixDict.size()
                     + t.waeInfoForExactMatchCallDict.size() + t.waeInfoForCountryPrefixDict.size());
        auto add = [&](auto& into, const QHash<QString, MultiplierInfoPtr>& from) {
            for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
                keys.push_back(it.key().toStdString());
                longest = std::max(longest, keys.back().size());
            }
            size_t i = keys.size() - from.size();
            for (auto it = from.constBegin(); it != from.constEnd(); ++it, ++i)
                into.emplace(std::string_view(keys[i]), it.value().get());
        };
        add(exact, t.waeInfoForExactMatchCallDict);
        add(exact, t.dxccInfoForExactMatchCallDict);
        add(prefix, t.waeInfoForCountryPrefixDict);
        add(prefix, t.dxccInfoForCountryPrefixDict);
    }
    const MultiplierInfo* find(std::string_view call) const
    {
        if (auto it = exact.find(call); it != exact.end())
            return it->second;
        for (size_t len = std::min(call.size(), longest); len >= 1; --len)
            if (auto it = prefix.find(call.substr(0, len)); it != prefix.end())
                return it->second;
        return nullptr;
    }
};
} // namespace

// One lookup per iteration over the call mix, alternating the two lists. "ratio" compares the
// time per call with the plain lookup above over the same calls.
static void BM_CountryLookup(benchmark::State& state)
{
    const QStringList& calls = ModelBench::callMix();
    if (ModelBench::dataPath("cty.dat").isEmpty() || calls.isEmpty()) {
        state.SkipWithError("cty.dat or MASTER.SCP not present");
        return;
    }
    Countries& db = loadedDatabase();

    const PlainPrefixLookup plain(*db.tables());
    std::vector<std::string> plainCalls;
    plainCalls.reserve(calls.size());
    for (const QString& c : calls)
        plainCalls.push_back(c.toStdString());
    using Clock = std::chrono::steady_clock;
    const auto plainStart = Clock::now();
    for (const std::string& c : plainCalls)
        benchmark::DoNotOptimize(plain.find(c));
    const double plainNs =
        std::chrono::duration<double, std::nano>(Clock::now() - plainStart).count() / plainCalls.size();

    qsizetype i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const QString& call = calls[i % calls.size()];
        benchmark::DoNotOptimize(db.infoForCall(call, CountryListKind(i & 1)));
        ++i;
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(i);
    state.SetItemsProcessed(state.iterations());
    state.counters["plain_ns"] = plainNs;
    state.counters["ratio"] = ns / plainNs;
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
