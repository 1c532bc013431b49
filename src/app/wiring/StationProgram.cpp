#include "app/wiring/StationProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "log/TimeTracker.h"
#include "station/AmplifierController.h"
#include "ui/MenuRouter.h"
#include "ui/station/AmplifiersWindowController.h"

namespace {
AmplifiersWindowController* g_window = nullptr;
QPointer<MenuRouter> g_menus;
} // namespace

AmplifiersWindowController* StationProgram::amplifiersWindow()
{
    return g_window;
}

void StationProgram::connect()
{
    AmplifierController* amplifiers = AmplifierController::sharedInstance();
    amplifiers->setCwMessageIsPlayingProvider([] { return CwPlayState::cwMessageIsPlaying(); });
    if (!g_window)
        g_window = new AmplifiersWindowController; // lives for the process, as the controller does
    amplifiers->setWindowHooks([] { return g_window->isWindowVisible(); }, [] { g_window->showWindow(); });
    AppController* app = AppController::sharedInstance();
    if (!app || g_menus == &app->menuRouter())
        return;
    g_menus = &app->menuRouter();
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Amplifiers"), [] { g_window->showWindow(); });
}
