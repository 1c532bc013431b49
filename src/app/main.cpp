// Program entry: settings first, then the application object, then the event loop.
#include "app/wiring/LogWindowProgram.h"
#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/WorkStrand.h"
#include "ui/AlertDialog.h"
#include "app/AppController.h"
#include "ui/ApplicationWindow.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "ui/log/LogWindow.h"
#include "platform/AppInfo.h"
#include "platform/SystemBeep.h"
#include "platform/UnixSignalWatcher.h"
#include "radio/RadioTypes.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// A desktop program needs a display; without one Qt would abort. QT_QPA_PLATFORM set by the
// user (e.g. offscreen) counts as a choice of display.
bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// For the start-up test: one line on stdout once the launch sequence has run, naming the radio
// driver families the program holds, the audio chain's worker threads and transform plans made
// so far (none until the simulator runs) and the windows it shows.
void reportReady()
{
    if (qEnvironmentVariableIsEmpty("QL_REPORT_READY"))
        return;
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->windowTitle().isEmpty())
            titles << w->windowTitle();
    std::printf("QuorvelLogger ready pid=%lld radio-families=%s audio-workers=%d fft-plans=%d windows=%s\n",
                static_cast<long long>(::getpid()),
                qUtf8Printable(RadioTypes::builtInFamilyNames().join(QLatin1Char(','))), WorkPool::threadsStarted(),
                BandpassFilterUnit::plansMade(), qUtf8Printable(titles.join(QLatin1Char('|'))));
    std::fflush(stdout);
    // And, when asked, a picture of the whole screen (checked by eye).
    const QString shot = qEnvironmentVariable("QL_SCREENSHOT");
    if (!shot.isEmpty()) // a moment later, once the window system has drawn the windows
        QTimer::singleShot(1000, [shot] {
            if (QGuiApplication::primaryScreen())
                QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        });
}
} // namespace

int main(int argc, char** argv)
{
    if (!hasDisplay()) {
        std::fprintf(stderr, "QuorvelLogger: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                             "start it from a desktop session.\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppInfo::applicationName));
    QApplication::setOrganizationName(QString::fromLatin1(AppInfo::organizationName));
    QApplication::setApplicationVersion(AppInfo::versionString());
    QApplication::setQuitOnLastWindowClosed(false); // only the quit sequence ends the program

    ProgramDefaults::registerAll();
    AppController* controller = AppController::sharedInstance();
    ProgramComponents::connectAll();

    AlertDialog alerts;
    AlertPresenter::setShared(&alerts);
    // The device package's alert beep is the desktop's, sounded on the main thread.
    SystemBeep::setSounder([] { QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection); });

    // SIGTERM and SIGINT run the quit sequence without asking.
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, controller,
                     [controller](int) { controller->requestQuit(false); });

    controller->awakeFromNib();
    LogWindowProgram::installLogCommands();
    ApplicationWindow window(controller->menuRouter());
    LogWindowProgram::followCurrentLog(window);
    window.show();

    QTimer::singleShot(0, controller, [controller] {
        controller->applicationDidFinishLaunching();
        // After the lines and windows the launch queued have landed.
        QTimer::singleShot(0, controller, reportReady);
    });
    const int rc = app.exec();
    SystemBeep::setSounder({});
    AlertPresenter::setShared(nullptr);
    return rc;
}
