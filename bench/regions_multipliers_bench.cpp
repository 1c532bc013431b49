/*
 * Times building the multiplier lists and the queries made on them. The build benchmarks construct
 * new results on every pass, while the query benchmarks take a table by reference, or make one
 * untimed call, before the loop, so that first-use work is not counted. DoNotOptimize keeps the
 * compiler from dropping results that nothing else reads.
 */
#include "contest/regions/Multipliers.h"
#include "contest/regions/NZARTBranches.h"
#include "contest/regions/ScottishCouncils.h"
#include "contest/regions/SerbianCounties.h"

#include <benchmark/benchmark.h>

static void BM_BuildIotaTable(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Multipliers::buildIotaEntities());
}
BENCHMARK(BM_BuildIotaTable)->Unit(benchmark::kMicrosecond);

static void BM_BuildAllMultiplierLists(benchmark::State& state)
{
    // One iteration covers all four builds, so the time is their sum.
    for (auto _ : state) {
        benchmark::DoNotOptimize(Multipliers::buildAllLists());
        benchmark::DoNotOptimize(ScottishCouncils::build());
        benchmark::DoNotOptimize(SerbianCounties::build());
        benchmark::DoNotOptimize(NZARTBranches::build());
    }
}
BENCHMARK(BM_BuildAllMultiplierLists)->Unit(benchmark::kMicrosecond);

static void BM_ResolveRegionCode(benchmark::State& state)
{
    const RegionTable& table = Multipliers::arrlSections();
    const AlternateCodeMap& alternates = Multipliers::arrlSectionsAlternateCodes();
    const QString received[] = {QStringLiteral("WMA"), QStringLiteral("EM"), QStringLiteral("FOO")};
    // The benchmark argument picks the text: 0 is WMA, 1 is EM and 2 is FOO, in the order named by
    // hit_alternate_miss. The choice is made outside the loop.
    const QString& text = received[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionTables::resolve(table, &alternates, text));
}
BENCHMARK(BM_ResolveRegionCode)->ArgName("hit_alternate_miss")->DenseRange(0, 2);

static void BM_IaruSocietyForPrefix(benchmark::State& state)
{
    const QString prefix = QStringLiteral("OH0");
    // An untimed first call, so the loop measures repeated queries for the same prefix.
    Multipliers::iaruSocietyCodeForDxccCode(prefix);
    for (auto _ : state)
        benchmark::DoNotOptimize(Multipliers::iaruSocietyCodeForDxccCode(prefix));
}
BENCHMARK(BM_IaruSocietyForPrefix);

static void BM_InfoCodesIota(benchmark::State& state)
{
    const RegionTable& table = Multipliers::iotaEntities();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionTables::infoCodes(table, nullptr));
}
BENCHMARK(BM_InfoCodesIota)->Unit(benchmark::kMicrosecond);

static void BM_GroupTitlesIota(benchmark::State& state)
{
    const RegionTable& table = Multipliers::iotaEntities();
    for (auto _ : state)
        benchmark::DoNotOptimize(RegionTables::groupTitles(table));
}
BENCHMARK(BM_GroupTitlesIota)->Unit(benchmark::kMicrosecond);
