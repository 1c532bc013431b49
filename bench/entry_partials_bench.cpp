// Partial-call check: contains and fuzzy matching over the full MASTER.SCP with a 5,000-call
// log and a 20,000-call history (each beside a plain reference over the same calls: memmem, and
// a weighted edit distance), one fuzzy comparison (with an allocation counter), the
// database split, and the main-thread part of a check.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>
#include <cstdlib>
#include <new>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "entry_bench_support.h"

#include "entry/ExchangeArchiver.h"
#include "entry/FuzzyMatcher.h"
#include "entry/PartialCheck.h"
#include "entry/PartialCheckController.h"
#include "entry/Partials.h"
#include "entry/QsoEntryController.h"
#include "model/Countries.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {
std::atomic<long long> g_allocations{0};
}

namespace {
void* counted(std::size_t size) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
} // namespace

// Every plain allocation is counted, so a comparison shows whether it allocated.
void* operator new(std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return counted(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

QString dataPath(const char* name)
{
    const QString path = QStringLiteral(QL_SHARED_DATA_DIR "/") + QLatin1String(name);
    return QFile::exists(path) ? path : QString();
}

QApplication& application()
{
    static int argc = 1;
    static char arg0[] = "entry_partials_bench";
    static char* argv[] = {arg0, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

struct Data {
    bool ok = false;
    QSet<QString> scp;
    QSet<QString> worked;  // 5,000 calls of the file
    QSet<QString> history; // 20,000 calls of the file
    Countries countries;
};

Data& data()
{
    static Data* d = [] {
        auto* d = new Data;
        static QTemporaryDir dir;
        AppFolders::setApplicationSupportFolderForTesting(dir.path());
        QFile f(dataPath("MASTER.SCP"));
        if (!f.open(QIODevice::ReadOnly) || dataPath("cty.dat").isEmpty())
            return d;
        PartialFileContents contents;
        Partials::parseFile(f.readAll(), {}, &contents);
        d->scp = contents.calls;
        int i = 0;
        for (const QString& c : std::as_const(d->scp)) {
            if (i % 9 == 0 && d->worked.size() < 5000)
                d->worked.insert(c);
            else if (i % 2 == 0 && d->history.size() < 20000)
                d->history.insert(c);
            ++i;
        }
        d->countries.loadDatabaseFromPath(dataPath("cty.dat"));
        d->ok = true;
        return d;
    }();
    return *d;
}

PartialCheckSnapshot snapshot(const QString& call)
{
    Data& d = data();
    PartialCheckSnapshot s;
    s.call = call;
    s.workedCalls = d.worked;
    s.historyCalls = std::make_shared<const CallSet>(d.history, CallSet::Layout::WithSearchText);
    s.database = std::make_shared<const CallSet>(d.scp, CallSet::Layout::WithSearchText);
    return s;
}

// The references, in plain C++ over the calls a check goes through (the log's, the history's and
// the database's, in that order): as one newline-separated text, and as a list of strings.
struct PlainCalls {
    std::string text;
    std::vector<std::string> calls;
};

const PlainCalls& plainCalls()
{
    static const PlainCalls plain = [] {
        PlainCalls p;
        for (const QSet<QString>* source : {&data().worked, &data().history, &data().scp})
            for (const QString& c : *source) {
                p.calls.push_back(c.toStdString());
                p.text += p.calls.back();
                p.text += '\n';
            }
        return p;
    }();
    return plain;
}

// Every place the fragment appears in the text, found by memmem.
size_t memmemCount(const std::string& text, const std::string& fragment)
{
    size_t found = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (const void* hit = memmem(at, size_t(end - at), fragment.data(), fragment.size())) {
        ++found;
        at = static_cast<const char*>(hit) + 1;
    }
    return found;
}

// A plain weighted edit distance (insert, delete and substitute 4 each, calls cut at 15
// characters as the matcher does) of the typed call to every call; those within the limit.
size_t plainEditDistancePass(const std::string& typed, int limit)
{
    constexpr int kCost = 4;
    constexpr size_t kMax = 15;
    const size_t n = std::min(typed.size(), kMax);
    size_t within = 0;
    int row[kMax + 1];
    for (const std::string& c : plainCalls().calls) {
        const size_t m = std::min(c.size(), kMax);
        for (size_t j = 0; j <= m; ++j)
            row[j] = int(j) * kCost;
        for (size_t i = 1; i <= n; ++i) {
            int diagonal = row[0];
            row[0] = int(i) * kCost;
            for (size_t j = 1; j <= m; ++j) {
                const int above = row[j];
                row[j] = std::min({above + kCost, row[j - 1] + kCost,
                                   diagonal + (typed[i - 1] == c[j - 1] ? 0 : kCost)});
                diagonal = above;
            }
        }
        within += row[m] <= limit ? 1 : 0;
    }
    return within;
}

// "ratio": the benchmark's own time over its reference's, both summed over the iterations.
void reportRatio(benchmark::State& state, const char* referenceName, std::chrono::steady_clock::duration own,
                 std::chrono::steady_clock::duration reference)
{
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters[referenceName] = std::chrono::duration<double, std::milli>(reference).count() / n;
    state.counters["ratio"] = reference.count() > 0 ? double(own.count()) / double(reference.count()) : 0.0;
}

void BM_ContainsMatch(benchmark::State& state)
{
    if (!data().ok) {
        state.SkipWithError("MASTER.SCP or cty.dat is not in the shared data folder");
        return;
    }
    // A fragment found in few calls, so the whole database is scanned.
    const QString call = QStringLiteral("QXZ7JV").left(int(state.range(0)));
    const PartialCheckSnapshot s = snapshot(call);
    const std::string& text = plainCalls().text;
    const std::string fragment = call.toStdString();
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, reference{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(PartialCheck::containsMatches(s));
        own += Clock::now() - start;
        state.PauseTiming();
        const auto referenceStart = Clock::now();
        benchmark::DoNotOptimize(memmemCount(text, fragment));
        reference += Clock::now() - referenceStart;
        state.ResumeTiming();
    }
    reportRatio(state, "memmemMs", own, reference);
}
BENCHMARK(BM_ContainsMatch)->DenseRange(3, 6)->Unit(benchmark::kMillisecond);

void fuzzy(benchmark::State& state, FuzzySettings::Model model)
{
    if (!data().ok) {
        state.SkipWithError("MASTER.SCP or cty.dat is not in the shared data folder");
        return;
    }
    const PartialCheckSnapshot s = snapshot(QStringLiteral("DL6FBX"));
    FuzzySettings settings;
    settings.model = model;
    settings.limit = model == FuzzySettings::Model::Morse ? 20 : 15;
    const std::string typed = s.call.toStdString();
    using Clock = std::chrono::steady_clock;
    Clock::duration own{}, reference{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(PartialCheck::fuzzyMatches(s, settings));
        own += Clock::now() - start;
        state.PauseTiming();
        const auto referenceStart = Clock::now();
        benchmark::DoNotOptimize(plainEditDistancePass(typed, int(settings.limit)));
        reference += Clock::now() - referenceStart;
        state.ResumeTiming();
    }
    reportRatio(state, "plainEditDistanceMs", own, reference);
}
void BM_FuzzyMatch_simple(benchmark::State& state)
{
    fuzzy(state, FuzzySettings::Model::Simple);
}
void BM_FuzzyMatch_morse(benchmark::State& state)
{
    fuzzy(state, FuzzySettings::Model::Morse);
}
void BM_FuzzyMatch_customised(benchmark::State& state)
{
    fuzzy(state, FuzzySettings::Model::Customized);
}
BENCHMARK(BM_FuzzyMatch_simple)->Name("BM_FuzzyMatch/simple")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyMatch_morse)->Name("BM_FuzzyMatch/morse")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyMatch_customised)->Name("BM_FuzzyMatch/customised")->Unit(benchmark::kMillisecond);

void BM_FuzzyCompare(benchmark::State& state)
{
    static QTemporaryDir dir;
    AppFolders::setApplicationSupportFolderForTesting(dir.path());
    DruxFuzzyMatcher matcher;
    const QString typed = QStringLiteral("DL6FBXAB");
    const QString candidate = QStringLiteral("DL6FBLAC");
    long long allocations = 0;
    for (auto _ : state) {
        const long long before = g_allocations.load(std::memory_order_relaxed);
        FuzzyMatch r = matcher.morseCodeCostFrom(typed, candidate);
        benchmark::DoNotOptimize(r.distance);
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_FuzzyCompare);

void BM_ScpLoadSplit(benchmark::State& state)
{
    if (!data().ok) {
        state.SkipWithError("MASTER.SCP or cty.dat is not in the shared data folder");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Partials::split(data().scp, data().countries));
}
BENCHMARK(BM_ScpLoadSplit)->Unit(benchmark::kMillisecond);

// The main-thread part of one check on the run line of a real 5,000-QSO log (worked calls
// from the file) with a 20,000-call history: the snapshot, then the delivery's eight cells,
// each with its flags worked out by the log.
void BM_CheckMainThreadPart(benchmark::State& state)
{
    application();
    if (!data().ok) {
        state.SkipWithError("MASTER.SCP or cty.dat is not in the shared data folder");
        return;
    }
    static EntryBench::Fixture fixture(QStringList(data().worked.cbegin(), data().worked.cend()));
    static const bool historyFilled = [] {
        ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
        for (const QString& c : std::as_const(data().history))
            history.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("OP"), c);
        return history.count() >= 20000;
    }();
    if (!historyFilled) {
        state.SkipWithError("the history holds fewer than 20,000 calls");
        return;
    }
    PartialCheckController controller;
    QsoEntryController* line = positionOf(fixture.log)->entryControllerForRun();
    line->qso().receivedExchange.setCall(QStringLiteral("K1A"));
    // The eight matches the full database gives.
    const QList<FuzzyMatch> list = PartialCheck::containsMatches(snapshot(QStringLiteral("K1A")));
    if (list.size() < PartialCheck::kPlaces) {
        state.SkipWithError("fewer than eight matches");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.snapshotFor(QStringLiteral("K1A"), line));
        benchmark::DoNotOptimize(controller.containsPane(list, line));
    }
}
BENCHMARK(BM_CheckMainThreadPart)->Unit(benchmark::kMillisecond);

// The first keystroke after a QSO taught the history a new call: the history's call set and
// its search text are made again once, on the main thread, from 20,000 calls.
void BM_HistoryCallSetAfterNewCall(benchmark::State& state)
{
    application();
    ExchangeDatabase history;
    for (int i = 0; i < 20000; ++i)
        history.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("OP"), QStringLiteral("K%1AB").arg(i));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        history.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("OP"), QStringLiteral("N%1X").arg(n++));
        state.ResumeTiming();
        benchmark::DoNotOptimize(history.callSet());
    }
}
BENCHMARK(BM_HistoryCallSetAfterNewCall)->Unit(benchmark::kMillisecond);

} // namespace
