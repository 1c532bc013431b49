// Speed of the entry keys: one keystroke in the call field through the formatter, the field's
// delegate and the call-change road on a 5,000-QSO log, and recognising call-field commands.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "entry_bench_support.h"
#include "entry/CallEntryDelegate.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryFormatter.h"
#include "log/Log.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {
// Typing the last character of a call: the formatter takes it, the call field's delegate
// stops a CQ if asked and runs the call-change road (no widgets drawn).
void BM_CallFieldKeystroke(benchmark::State& state)
{
    static EntryBench::Fixture f({}, false);
    QsoEntryController* line = positionOf(f.log)->entryControllerForRun();
    auto formatter = makeEntryFormatterForTag(0);
    const QString before[2] = {QStringLiteral("DL3A12"), QStringLiteral("W1AW")};
    const QString typed[2] = {QStringLiteral("DL3A123"), QStringLiteral("W1AWX")};
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 1;
        const EntryFilterResult r =
            formatter->filter(typed[k], int(typed[k].size()), before[k], int(before[k].size()));
        line->delegateForTag(0).controlTextDidChange(r.text);
        benchmark::DoNotOptimize(line->entryStatus());
    }
}
BENCHMARK(BM_CallFieldKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TextCommandRecognise(benchmark::State& state)
{
    QsoEntryController line(false);
    const QString texts[] = {QStringLiteral("W1AW"),   QStringLiteral("14025"),   QStringLiteral("DL1ABC/P"),
                             QStringLiteral("*14030"), QStringLiteral("20M"),     QStringLiteral("270°"),
                             QStringLiteral("CW"),     QStringLiteral("&7025.5"), QStringLiteral("JA1XYZ"),
                             QStringLiteral("W1AW*")};
    constexpr int n = int(sizeof(texts) / sizeof(texts[0]));
    CallEntryDelegate& d = line.callEntryDelegate();
    int i = 0;
    for (auto _ : state) {
        line.qso().receivedExchange.setCall(texts[i++ % n]);
        benchmark::DoNotOptimize(d.isTextCommand());
    }
}
BENCHMARK(BM_TextCommandRecognise);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
