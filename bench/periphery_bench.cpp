// Speed of the application's periphery: the close work of the log settings sheet on a
// 10,000-QSO log, one keystroke through the digits formatter, one duration cell, and the
// country position of a call (asked per simulated station).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "log_bench_support.h"
#include "app/AppController.h"
#include "log/Score.h"
#include "ui/ValueTransformers.h"
#include "entry/TextFieldFormatters.h"
#include "log/Log.h"
#include "log/LogSettingsSheet.h"
#include "model/Countries.h"
#include "model/QLLocation.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

// Country multipliers only.
class BenchRules : public LogBench::CountryZoneRules {
    QL_RULES_CLASS(BenchRules)
protected:
    using CountryZoneRules::CountryZoneRules;
    bool withZones() const override { return false; }
};

// Used both to create the log and to open it again, so both run under the same rules and window
// hooks.
LogEnvironment environment()
{
    LogEnvironment env = LogBench::environment<BenchRules>();
    env.window = std::make_shared<LogWindowHooks>();
    return env;
}

// Builds the log on first call only: create, fill, close, reopen from the file. Later calls return
// the open log, including whatever earlier benchmarks did to it.
Log& tenThousandQsoLog()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/periphery-bench-XXXXXX"));
    static Log* log = nullptr; // kept for the life of the program
    if (!log) {
        // Set before the log is created, so that settings go to the temporary directory and not to
        // the user's own.
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        const QString path = dir.filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        auto made = Log::createNew(path, QStringLiteral("Bench Contest"), environment(), &e);
        made->store().begin(&e);
        const QDateTime start = made->contestEvent().startDate;
        static const quint64 f[] = {3530000, 7025000, 14025000, 21025000, 28025000};
        static const char* prefixes[] = {"K", "W", "N", "DL", "G", "F", "JA", "VE", "OH", "SP", "UA", "I"};
        // Band and prefix repeat every 60 QSOs, but the index at the end keeps each call unique:
        // number 13 is W3A13 on 21025000. At five seconds apart, the last QSO falls 49,995 s after
        // the start.
        for (int i = 0; i < 10000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = start.addSecs(i * 5);
            q.setTransmitFrequency(f[i % 5]);
            q.receivedExchange.setCall(
                QStringLiteral("%1%2A%3").arg(QString::fromLatin1(prefixes[i % 12])).arg(i % 10).arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.stationName = QStringLiteral("Bench");
            // Goes straight to the store within the one begin and commit, not through the log
            // object.
            made->store().insertQso(q, &e);
        }
        made->store().commit(&e);
        made->close();
        // Lets go of the first log object before the same file is opened again.
        made.reset();
        log = Log::openFile(path, environment(), &e).release();
        // Lets scoring work queued by the opening finish here, so it does not run into the first
        // measurement.
        Score::queue().waitForIdle();
    }
    return *log;
}

void BM_SettingsSheetClose10k(benchmark::State& state)
{
    Log& log = tenThousandQsoLog();
    LogSettingsController sheet(&log);
    for (auto _ : state) {
        sheet.sheetDidEnd();
        // Waiting inside the loop counts the queued scoring as part of the close, and each pass
        // starts with an idle queue.
        Score::queue().waitForIdle();
    }
    state.counters["qsos"] = log.qsoCount();
}
BENCHMARK(BM_SettingsSheetClose10k)->Unit(benchmark::kMillisecond);

void BM_DigitsFormatter(benchmark::State& state)
{
    DigitsFormatter digits;
    const QString before = QStringLiteral("59");
    const QString typed = QStringLiteral("59N");
    for (auto _ : state) {
        // A letter typed after two digits. The numbers 3 and 2 are the lengths of the two strings
        // and must change along with them.
        EntryFilterResult r = digits.isPartialStringValid(typed, 3, before, 2);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DigitsFormatter)->Unit(benchmark::kNanosecond);

void BM_HoursToHoursMinutes(benchmark::State& state)
{
    SecondsToHourMinuteSecondTransformer t;
    // This is 1 h 2 min 5.9 s, so hours, minutes, seconds and a fraction are all present.
    const QVariant seconds(3725.9);
    for (auto _ : state) {
        QVariant cell = t.transformedValue(seconds);
        benchmark::DoNotOptimize(cell);
    }
}
BENCHMARK(BM_HoursToHoursMinutes)->Unit(benchmark::kNanosecond);

void BM_LocationForCall(benchmark::State& state)
{
    static Countries& countries = *new Countries; // kept for the life of the program
    // The library may enter this function several times while it settles the iteration count; the
    // static keeps the file from being loaded each time.
    static bool loaded = countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
    if (!loaded) {
        state.SkipWithError("cty.dat not available");
        return;
    }
    static const QStringList calls{"DL1ABC", "K1ABC", "JA1XYZ", "VK2ABC",
                                   "ZS6XYZ", "PY2AA", "G4ABC",  "UA9XX"};
    int i = 0;
    QLLocation where;
    for (auto _ : state) {
        // Cycles through the eight calls, so the time is an average over different prefixes and
        // not one repeated lookup.
        const bool found = AppController::locationForCall(countries, calls[i++ % calls.size()], &where);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocationForCall)->Unit(benchmark::kMicrosecond);

} // namespace
