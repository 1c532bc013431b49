/*
 * Times building county tables from scratch and finding things in tables that are already built.
 * The build benchmarks call buildUnshared, so each pass makes a new RegionTable and destroys it
 * again inside the timing. The lookup benchmarks make their first access before the loop and then
 * time just the search.
 */
#include <benchmark/benchmark.h>

#include "contest/regions/UnitedStatesCounties.h"

// Building one fresh table, the shared one left alone.
static void BM_BuildCountyTable(benchmark::State& state, const char16_t* operation)
{
    const QString name = QString::fromUtf16(operation);
    for (auto _ : state) {
        RegionTable table = UnitedStatesCounties::buildUnshared(name);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK_CAPTURE(BM_BuildCountyTable, texas, u"texasCounties");

// Building fresh copies of all tables.
static void BM_BuildAllCountyTables(benchmark::State& state)
{
    const QStringList& names = UnitedStatesCounties::tableNames();
    qsizetype records = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the records of one full build, not a sum over
        // iterations.
        records = 0;
        for (const QString& name : names) {
            RegionTable table = UnitedStatesCounties::buildUnshared(name);
            records += table.size();
            benchmark::DoNotOptimize(table);
        }
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_BuildAllCountyTables);

// A lookup by code in a built table.
static void BM_CountyLookup(benchmark::State& state, const char* code)
{
    const RegionTable& table = UnitedStatesCounties::texasCounties();
    const QString key = QString::fromLatin1(code);
    for (auto _ : state) {
        auto it = table.constFind(key);
        benchmark::DoNotOptimize(it);
    }
}
BENCHMARK_CAPTURE(BM_CountyLookup, hit, "ANDE");
BENCHMARK_CAPTURE(BM_CountyLookup, miss, "ZZZZ");

// Finding a built table by the name of its operation.
static void BM_CountyTableByName(benchmark::State& state)
{
    const QString name = QStringLiteral("westVirginiaCounties");
    // Called once untimed, so work done on first use stays out of the loop.
    UnitedStatesCounties::tableNamed(name);
    for (auto _ : state) {
        const RegionTable* table = UnitedStatesCounties::tableNamed(name);
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_CountyTableByName);
