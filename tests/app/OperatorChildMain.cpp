// The program as an operator uses it, in a process of its own that a test starts, and kills:
// every component wired as at launch, offscreen, with keys typed into the log window one at a
// time. Its profile (settings file, application folder) lives in the given folder, so a
// second start finds what the first one left; its clock is the test's, set to the contest.
//   operator_child type <folder> <country file> <script> <log> <export>
//       File > New Log (CQ WW CW), types each line of the script and Enter, exports the
//       Cabrillo file, prints "exported <QSOs>" and runs on until it is killed
//   operator_child reopen <folder> <country file> <log> <export>
//       File > Open Log…, exports the Cabrillo file, prints "exported <QSOs>" and ends
#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "entry/OperatingPosition.h"
#include "log/Log.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/log/LogWindow.h"
#include "RunningProgram.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"

// Leaks inside system libraries are theirs (as in the test programs).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libQt6DBus\nleak:libglib\nleak:libxkbcommon\n";
}

namespace {
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "UTC", 1);
    tzset();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (!((mode == u"type" && args.size() == 7) || (mode == u"reopen" && args.size() == 6))) {
        say(QStringLiteral("usage: operator_child type|reopen <folder> <country file> [<script>] <log> <export>"));
        return 2;
    }
    const QDir folder(args.at(2));
    const QString countryFile = args.at(3);
    const QString logPath = args.at(args.size() - 2), exportPath = args.at(args.size() - 1);

    // The profile, as the program finds it in a home folder.
    QDir().mkpath(folder.filePath(QStringLiteral("data/QuorvelLogger")));
    QDir().mkpath(folder.filePath(QStringLiteral("resources")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    UserDefaults::useSettingsFile(folder.filePath(QStringLiteral("config/QuorvelLogger.conf")), false);
    AppFolders::setApplicationSupportFolderForTesting(folder.filePath(QStringLiteral("data/QuorvelLogger")));
    AppFolders::setResourceFolderForTesting(folder.filePath(QStringLiteral("resources")));
    FakeClock clock;
    clock.setNow(QDateTime(QDate(2024, 11, 30), mode == u"type" ? QTime(12, 0) : QTime(18, 0), Qt::UTC));
    Clock::setShared(&clock);
    AlertRecorder alerts;
    AlertPresenter::setShared(&alerts);

    int rc = 0;
    {
        RunningProgram program(alerts);
        if (!program.loadCountryFile(countryFile)) {
            say(QStringLiteral("no country file"));
            return 3;
        }
        Log* log = nullptr;
        if (mode == u"type") {
            UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
            LogWindow* w = program.newLog(QStringLiteral("CQ World Wide DX Contest CW"), logPath);
            log = w ? w->log() : nullptr;
            QFile script(args.at(4));
            if (!log || !script.open(QIODevice::ReadOnly | QIODevice::Text)) {
                say(QStringLiteral("no log or no script"));
                return 4;
            }
            // The station on 20 m, then one QSO a minute.
            RunningProgram::typeKeys(QStringLiteral("14025\n"));
            for (const QString& line : QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                RunningProgram::typeKeys(line + u'\n');
                clock.advance(60);
            }
        } else {
            LogWindow* w = program.openLog(logPath);
            log = w ? w->log() : nullptr;
            if (!log) {
                say(QStringLiteral("not opened: %1").arg(alerts.errors.isEmpty() ? QString()
                                                                                 : alerts.errors.first().recoverySuggestion));
                return 5;
            }
        }
        if (program.exportCabrillo(exportPath).isEmpty()) {
            say(QStringLiteral("not exported"));
            return 6;
        }
        say(QStringLiteral("exported %1").arg(log->qsoCount()));
        // A first run stays up, as a program in use does, until the test kills it.
        if (mode == u"type")
            rc = app.exec();
    }
    AlertPresenter::setShared(nullptr);
    Clock::setShared(nullptr);
    return rc;
}
