// Speed of the entry lines: the call-change road on a 5,000-QSO log with a 20,000-call
// exchange history, the keystroke filters, and loading and saving a 100,000-call history.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "entry_bench_support.h"

#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryFormatter.h"
#include "log/Log.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {

using EntryBench::call;
using EntryBench::Fixture;
using EntryBench::writeHistory;

// The two calls alternate so that each round changes the field. By the formula in call(),
// call(123) is DL3M123, which is among the 5,000 logged calls, while call(17000) is OH0K17000,
// which only the 20,000-call history holds.
void BM_CallDidChange(benchmark::State& state)
{
    // Static because the library may run this function several times while it settles the
    // iteration count; the log and history are built once.
    static Fixture f;
    QsoEntryController* line = positionOf(f.log)->entryControllerForRun();
    const QString calls[2] = {call(123), call(17000)};
    int i = 0;
    for (auto _ : state) {
        line->callFieldTextDidChange(calls[i++ & 1]);
        benchmark::DoNotOptimize(line->entryStatus());
    }
}
BENCHMARK(BM_CallDidChange)->Unit(benchmark::kMicrosecond);

void BM_FormatterFilter(benchmark::State& state)
{
    const int tag = int(state.range(0));
    // Indexed by tag, so the entry count must match the DenseRange below, whose upper bound 13 is
    // included.
    static const QString texts[14] = {"W1AW/P123456", "123456789012", "NY/M12345678", "123456789012",
                                      "ABMSQUABMSQU", "2B1A3C4D5E6F", "John Smithso", "1KW100WQRO10",
                                      "HQ",           "RSGB-RSGB-RS", "599599599599", "FN42AB12",
                                      "notes 12, ok", "599599599599"};
    auto f = makeEntryFormatterForTag(tag);
    const QString text = texts[tag];
    // Filtering mimics typing the last character with the cursor at the end: for tag 8, "H" at
    // position 1 becomes "HQ" at position 2.
    const QString before = text.chopped(1);
    for (auto _ : state) {
        EntryFilterResult r = f->filter(text, int(text.size()), before, int(before.size()));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FormatterFilter)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// A history of 100,000 calls on disk.
class BigHistory : public ExchangeDatabase {
public:
    QString path;
    QString databasePath() const override { return path; }
};

// Shared by the load and save benchmarks. The first caller writes and loads the file, so either
// can run alone under a name filter; a non-empty path marks that as done.
BigHistory& bigHistory()
{
    // Declared before the history so that it is destroyed after it, and the folder outlives its
    // user.
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/entry-bench-XXXXXX"));
    static BigHistory h;
    if (h.path.isEmpty()) {
        h.path = dir.filePath(QStringLiteral("ExchangeDatabase.json"));
        writeHistory(h.path, 100000);
        h.loadDatabase();
    }
    return h;
}

void BM_ExchangeHistoryLoad(benchmark::State& state)
{
    BigHistory& h = bigHistory();
    for (auto _ : state) {
        h.loadDatabase();
        benchmark::DoNotOptimize(h.count());
    }
}
BENCHMARK(BM_ExchangeHistoryLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExchangeHistorySave(benchmark::State& state)
{
    BigHistory& h = bigHistory();
    int i = 0;
    for (auto _ : state) {
        // A new name before each save gives it a changed entry to write; this update is inside the
        // timed part.
        h.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("Changed%1").arg(i++), call(1));
        benchmark::DoNotOptimize(h.saveDatabase());
    }
}
BENCHMARK(BM_ExchangeHistorySave)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
