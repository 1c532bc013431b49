/*
 * Times parsing, building and querying regional tables: county adjacency, Russian districts,
 * oblasts and national lists. Shared data files are loaded once into function statics, because the
 * library may call a benchmark function several times, and a benchmark whose file is absent skips
 * itself. The adjacency helpers build on one another: the text is read, an AdjacentCounties is
 * made from it, and counties are looked up in that. The clique, district-list and oblast inputs
 * are generated, so they need no data file.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <QFile>
#include <thread>

#include "contest/regions/AdjacentCounties.h"
#include "contest/regions/BulgarianDistricts.h"
#include "contest/regions/ChineseProvinces.h"
#include "contest/regions/EuropeanUnionRegions.h"
#include "contest/regions/FrenchDistricts.h"
#include "contest/regions/GermanDOKs.h"
#include "contest/regions/IrishCounties.h"
#include "contest/regions/ItalianProvinces.h"
#include "contest/regions/JapanesePrefectures.h"
#include "contest/regions/Oblasts.h"
#include "contest/regions/OK_OMDistricts.h"
#include "contest/regions/PortugueseDistricts.h"
#include "contest/regions/RegionDataFile.h"
#include "contest/regions/RussianDistricts.h"
#include "contest/regions/SpanishProvinces.h"
#include "contest/regions/UBASections.h"
#include "contest/regions/UKEIDistricts.h"
#include "model/Countries.h"

#include "../tests/support/CountyCliqueFile.h"

namespace {
// Read and decoded on the first call. A file that cannot be opened gives an empty string, which
// callers test for.
const QString& adjacencyText()
{
    static const QString text = [] {
        QFile f(QStringLiteral(QL_SHARED_DATA_DIR "/county_adjacency.txt"));
        return f.open(QIODevice::ReadOnly) ? RegionDataFile::decode(f.readAll()) : QString();
    }();
    return text;
}

// Null when there is no adjacency text, so check it before use. The object is built once and kept
// until the process ends, which leaves its parsing out of the line benchmarks.
const AdjacentCounties* adjacency()
{
    static const AdjacentCounties* a =
        adjacencyText().isEmpty() ? nullptr
                                  : new AdjacentCounties(CountyTableRegistry::standard(), adjacencyText());
    return a;
}

// Goes through the state's list in order and compares the name exactly; null when the state has no
// list or no county matches.
AdjacentCountyPtr countyOf(const AdjacentCounties& a, const char* state, const char* name)
{
    if (const auto* list = a.countiesOfState(QString::fromLatin1(state)))
        for (const auto& c : *list)
            if (c->county == QLatin1StringView(name))
                return c;
    return nullptr;
}
} // namespace

static void BM_ParseCountyAdjacency(benchmark::State& state)
{
    if (adjacencyText().isEmpty()) {
        state.SkipWithError("needs " QL_SHARED_DATA_DIR "/county_adjacency.txt");
        return;
    }
    static const AdjacentCounties empty(CountyTableRegistry::standard(), QString());
    for (auto _ : state)
        benchmark::DoNotOptimize(empty.parseCountyData(adjacencyText()));
}
BENCHMARK(BM_ParseCountyAdjacency)->Unit(benchmark::kMillisecond);

static void BM_CountyLines(benchmark::State& state)
{
    const AdjacentCounties* a = adjacency();
    if (!a) {
        state.SkipWithError("needs " QL_SHARED_DATA_DIR "/county_adjacency.txt");
        return;
    }
    QStringList allStates = AdjacentCounties::stateToCountyMap().keys();
    // Found before the loop, so the time is for the two line searches together and not for finding
    // the counties.
    const AdjacentCountyPtr worst[] = {countyOf(*a, "FL", "Glades"), countyOf(*a, "UT", "San Juan")};
    for (auto _ : state)
        for (const auto& c : worst)
            benchmark::DoNotOptimize(a->adjacentCountiesToCounty(c, allStates));
}
BENCHMARK(BM_CountyLines)->Unit(benchmark::kMicrosecond);

// A file in which n counties all touch one another: read, checked (and refused beyond the
// largest county line) and asked for the lines through one county.
static void BM_CountyLinesOfAClique(benchmark::State& state)
{
    const QString text = countyCliqueFileText(int(state.range(0)));
    CountyTableRegistry noTables;
    const auto county = std::make_shared<const AdjacentCountyInfo>(QStringLiteral("C0 County, AL"), nullptr);
    for (auto _ : state) {
        // Constructed on every pass, so reading and checking the text is timed along with the
        // query.
        const AdjacentCounties a(noTables, text);
        benchmark::DoNotOptimize(a.adjacentCountiesToCounty(county, {QStringLiteral("AL")}));
    }
}
// With this name and argument it is reported as BM_CountyLines/16, next to the BM_CountyLines run
// on the real file.
BENCHMARK(BM_CountyLinesOfAClique)->Name("BM_CountyLines")->Arg(16)->Unit(benchmark::kMillisecond);

static void BM_CountyLinesEveryCountyInItsState(benchmark::State& state)
{
    const AdjacentCounties* a = adjacency();
    if (!a) {
        state.SkipWithError("needs " QL_SHARED_DATA_DIR "/county_adjacency.txt");
        return;
    }
    for (auto _ : state)
        for (const auto& list : a->states())
            for (const auto& c : list)
                benchmark::DoNotOptimize(a->adjacentCountiesToCounty(c, {}));
}
BENCHMARK(BM_CountyLinesEveryCountyInItsState)->Unit(benchmark::kMillisecond);

static void BM_LoadRdaList(benchmark::State& state)
{
    QString text;
    // 80 regions of one heading and 32 districts give 2,640 lines. The letters count in base 26:
    // for region 27, 27 / 26 = 1 and 27 % 26 = 1, so its districts run from BB-01 to BB-32.
    for (int region = 0; region < 80; ++region) {
        text +=
            QStringLiteral("\tRegion%1   Oblast   R%2\n").arg(region).arg(region, 2, 10, QLatin1Char('0'));
        for (int d = 1; d <= 32; ++d)
            text += QStringLiteral("%1%2-%3\tDISTRICT NUMBER %3\n")
                        .arg(QChar(u'A' + region / 26))
                        .arg(QChar(u'A' + region % 26))
                        .arg(d, 2, 10, QLatin1Char('0'));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RussianDistricts::parseRDAList(text));
}
BENCHMARK(BM_LoadRdaList)->Unit(benchmark::kMillisecond);

namespace {
// Replaces the contents of t: reset, 300 entries, then finishLoad. round shifts only the codes:
// for R123, 123 % 80 gives Oblast 43, with code O43 in round 0 and O44 in round 1.
void loadOblasts(Oblasts& t, int round)
{
    MultiplierInfo entry;
    entry.code = QStringLiteral("UA");
    entry.name = QStringLiteral("European Russia");
    t.reset();
    for (int i = 0; i < 300; ++i) {
        entry.prefix = QStringLiteral("R%1").arg(i);
        t.addInfo(entry, QStringLiteral("Oblast %1").arg(i % 80), QStringLiteral("O%1").arg((i + round) % 80),
                  QStringLiteral("European Russia"));
    }
    t.finishLoad();
}
} // namespace

static void BM_OblastForCall(benchmark::State& state)
{
    Oblasts t;
    loadOblasts(t, 0);
    std::atomic<bool> stop{false};
    std::thread reloader;
    // With argument 1 a second thread reloads t over and over while the loop looks up the call, so
    // lookups overlap with reset and finishLoad.
    if (state.range(0))
        reloader = std::thread([&] {
            for (int round = 1; !stop; ++round)
                loadOblasts(t, round);
        });
    const QString call = QStringLiteral("R123ABC/P");
    for (auto _ : state)
        benchmark::DoNotOptimize(t.oblastForCall(call));
    // The flag is read between loads, so join waits for a load in progress. The thread uses t and
    // stop by reference and must end before they go; with argument 0 none was started, hence the
    // joinable check.
    stop = true;
    if (reloader.joinable())
        reloader.join();
}
BENCHMARK(BM_OblastForCall)->Arg(0)->Arg(1)->ArgName("reloading");

// One iteration builds all ten tables, so a slowdown in a single one shows up only as its share of
// the sum.
static void BM_BuildNationalTables(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChineseProvinces::buildTable());
        benchmark::DoNotOptimize(JapanesePrefectures::buildTable());
        benchmark::DoNotOptimize(UKEIDistricts::buildTable());
        benchmark::DoNotOptimize(IrishCounties::buildTable());
        benchmark::DoNotOptimize(EuropeanUnionRegions::buildTable());
        benchmark::DoNotOptimize(OK_OMDistricts::buildTable());
        benchmark::DoNotOptimize(ItalianProvinces::buildTable());
        benchmark::DoNotOptimize(UBASections::buildTable());
        benchmark::DoNotOptimize(GermanDOKs::buildTable());
        benchmark::DoNotOptimize(BulgarianDistricts::buildTable());
    }
}
BENCHMARK(BM_BuildNationalTables)->Unit(benchmark::kMillisecond);

static void BM_BuildCountryCopies(benchmark::State& state)
{
    // Loaded once for all calls of this function. Being static, countries can be used by byCall
    // without a capture.
    static Countries* countries = [] {
        auto* c = new Countries();
        c->loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
        return c;
    }();
    if (!countries->hasCountryFile()) {
        state.SkipWithError("needs " QL_SHARED_DATA_DIR "/cty.dat");
        return;
    }
    const auto byCall = [](const QString& call) { return countries->infoForCall(call, kDxccList); };
    // Without a DXCC list this is an empty hash, and byCode then returns a default-constructed
    // pointer for each code.
    const auto dxcc = countries->countryInfoDict(kDxccList).value_or(QHash<QString, MultiplierInfoPtr>());
    const auto byCode = [&dxcc](const QString& code) { return dxcc.value(code); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpanishProvinces::buildTable(byCall));
        benchmark::DoNotOptimize(PortugueseDistricts::buildTable(byCall));
        benchmark::DoNotOptimize(FrenchDistricts::buildTable(byCode));
    }
}
BENCHMARK(BM_BuildCountryCopies)->Unit(benchmark::kMillisecond);
