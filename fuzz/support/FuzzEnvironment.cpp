#include "FuzzEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

// Leaks inside system libraries are theirs (the same list as tests/support/lsan.supp), so a
// fuzz program run by hand needs no environment.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libQt6DBus\nleak:libglib\nleak:libxkbcommon\n";
}

namespace FuzzEnvironment {
namespace {

// A clock that stands still: the same input gives the same run.
class StillClock : public Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 12), QTime(12, 0), QTimeZone::utc()); }
    std::unique_ptr<Timer> createTimer() override { return SystemClock().createTimer(); }
};

// Answers every alert with its default button; chooses no file.
class QuietPresenter : public AlertPresenter {
public:
    // The default button, but yes to replacing a log's QSOs (a target imports its own export back).
    int runModal(const Alert& alert) override { return alert.messageText == u"Replace the QSOs of this log?" ? 1 : 0; }
    void showError(const QLError&) override {}
    QString chooseFile(const FileChoice&) override { return {}; }
};

// Qt's and the program's diagnostic lines would cost more than the input itself; they are
// shown only when QL_FUZZ_VERBOSE is set.
void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

struct State {
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QTemporaryDir> dir;
    StillClock clock;
    QuietPresenter presenter;
};
State* g_state = nullptr;
int g_argc = 1;
char g_name[] = "fuzz";
char* g_argv[] = {g_name, nullptr};

} // namespace

void initialize(int*, char***)
{
    if (g_state)
        return;
    setenv("TZ", "UTC", 1);
    tzset();
    g_state = new State; // lives to the end of the process
    if (!qEnvironmentVariableIsSet("QL_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
    // In memory where the system has such a folder: the log programs write a log file per input.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                             : QDir::tempPath();
    g_state->dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/ql-fuzz-XXXXXX"));
    const QString r = g_state->dir->path();
    qputenv("XDG_DATA_HOME", QFile::encodeName(r + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(r + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(r + QStringLiteral("/cache")));
    g_state->app = std::make_unique<QCoreApplication>(g_argc, g_argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuorvelLoggerFuzz"));
    QDir().mkpath(supportFolder());
    QDir().mkpath(resourceFolder());
    QDir().mkpath(r + QStringLiteral("/config"));
    QDir().mkpath(r + QStringLiteral("/scratch"));
    UserDefaults::useSettingsFile(r + QStringLiteral("/config/QuorvelLogger.conf"), false);
    AppFolders::setApplicationSupportFolderForTesting(supportFolder());
    AppFolders::setResourceFolderForTesting(resourceFolder());
    Clock::setShared(&g_state->clock);
    AlertPresenter::setShared(&g_state->presenter);
}

QString root() { return g_state->dir->path(); }
QString supportFolder() { return root() + QStringLiteral("/data/QuorvelLogger"); }
QString resourceFolder() { return root() + QStringLiteral("/resources"); }
QString scratchPath(const QString& name) { return root() + QStringLiteral("/scratch/") + name; }

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    StatusLog::shared().clear();
}

void failure(const char* what, const QString& detail)
{
    std::fprintf(stderr, "\n== A property of the input does not hold: %s\n", what);
    if (!detail.isEmpty()) {
        const QByteArray bytes = detail.toUtf8(); // whole, zero bytes too
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    std::abort();
}

} // namespace FuzzEnvironment
