// Start-up cost: program-entry registrations, the application object and its launch sequence up
// to an idle event loop, on the offscreen platform with an empty profile and no reference files.
// Goal: well under 300 ms per launch (a Release build takes about 10 ms).
#include "app/AppController.h"
#include "ui/ApplicationWindow.h"
#include "app/ProgramDefaults.h"
#include "platform/AppFolders.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

namespace {
QApplication& application()
{
    static int argc = 1;
    static char name[] = "app_launch_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

void BM_LaunchToIdle(benchmark::State& state)
{
    application();
    QTemporaryDir dir;
    UserDefaults::useSettingsFile(dir.path() + "/config/QuorvelLogger.conf");
    AppFolders::setApplicationSupportFolderForTesting(dir.path() + "/data/QuorvelLogger");
    AppFolders::setResourceFolderForTesting(dir.path() + "/resources");
    for (auto _ : state) {
        ProgramDefaults::registerAll();
        AppController* app = AppController::sharedInstance();
        app->setTerminator([] {});
        app->awakeFromNib();
        {
            ApplicationWindow window(app->menuRouter());
            window.show();
            app->applicationDidFinishLaunching();
            QCoreApplication::processEvents(); // the queued status lines and windows land
            state.PauseTiming();
        }
        AppController::resetSharedInstanceForTesting();
        StatusLog::shared().clear();
        state.ResumeTiming();
    }
    AppFolders::setApplicationSupportFolderForTesting({});
    AppFolders::setResourceFolderForTesting({});
}
BENCHMARK(BM_LaunchToIdle)->Unit(benchmark::kMillisecond);

// Appending status lines costs the same per line whether the log holds a hundred lines or ten
// thousand (the window appends; it never re-sets the whole text).
void BM_InformUserAppend(benchmark::State& state)
{
    application();
    QTemporaryDir dir;
    UserDefaults::useSettingsFile(dir.path() + "/QuorvelLogger.conf");
    ProgramDefaults::registerAll();
    AppController* app = AppController::sharedInstance();
    StatusLog::shared().clear();
    AppController::sharedInstance()->informUser(QStringLiteral("open"), true); // window shown
    for (int64_t i = 0; i < state.range(0); ++i)
        app->informUser(QStringLiteral("QSO %1 logged on 20 m").arg(i), false);
    QCoreApplication::processEvents();
    constexpr int kBatch = 100;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            app->informUser(QStringLiteral("Radio 1 frequency 14025.0 kHz"), false);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    AppController::resetSharedInstanceForTesting();
    StatusLog::shared().clear();
}
BENCHMARK(BM_InformUserAppend)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
} // namespace
