/*
 * Connects the amplifier, rotator and antenna controllers to their windows, the menus, the serial
 * port list and the entry line. connect() installs callbacks on shared objects, makes the three
 * windows, and then adds the menu items for the current menu router. The pointers at file scope
 * hold what was made, so that the hooks, the menu rebuild and the accessors all reach the same
 * objects. The antenna menus are filled when installed and again on menuDidChange, while a new
 * target travels from the entry line's callback to the rotator and antenna controllers.
 */
#include "app/wiring/StationProgram.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "app/AppController.h"
#include "app/ProgramRegistry.h"
#include "entry/EntryServices.h"
#include "io/SerialPortRegistry.h"
#include "log/TimeTracker.h"
#include "model/QLLocation.h"
#include "platform/UserDefaults.h"
#include "station/AmplifierController.h"
#include "station/QLAntennaController.h"
#include "station/RotatorController.h"
#include "station/YXAntennaController.h"
#include "ui/MenuRouter.h"
#include "ui/station/AmplifiersWindowController.h"
#include "ui/station/AntennasWindowController.h"
#include "ui/station/RotatorsWindowController.h"

namespace {
AmplifiersWindowController* g_window = nullptr;
RotatorsWindowController* g_rotatorsWindow = nullptr;
AntennasWindowController* g_antennasWindow = nullptr;
// Becomes null when the router is destroyed, so a later router that happens to get the same
// address is not taken for the one already filled.
QPointer<MenuRouter> g_menus;
// The first index is the radio, the second is 0 for transmit and 1 for receive. An entry turns
// null when its menu is deleted.
QPointer<QMenu> g_antennaMenus[2][2];

// The antenna menu as the controller has it: one checkable item per antenna, the chosen one
// marked.
void rebuildAntennaMenu(int radio, bool receive)
{
    QMenu* menu = g_antennaMenus[radio][receive ? 1 : 0];
    if (!menu)
        return;
    // Clearing deletes the actions the menu owns, and their connections go with them, so a rebuild
    // never leaves two handlers for one antenna.
    menu->clear();
    YXAntennaController* antennas = YXAntennaController::sharedInstance();
    for (const AntennaMenuItem& item : antennas->menu(radio, receive)) {
        QAction* a = menu->addAction(item.title);
        a->setCheckable(true);
        a->setChecked(item.checked);
        // The click comes long after the loop has ended, so the lambda keeps its own copy of the
        // item.
        QObject::connect(a, &QAction::triggered, a, [item] { YXAntennaController::sharedInstance()->chooseAntenna(item); });
    }
}

void installAntennaMenus(MenuRouter& menus)
{
    YXAntennaController* antennas = YXAntennaController::sharedInstance();
    menus.addSeparator(QStringLiteral("Radio"));
    for (int radio = 0; radio < 2; ++radio) {
        for (bool receive : {false, true}) {
            const QString title = receive ? QObject::tr("Radio %1 Receive Antenna").arg(radio + 1)
                                          : QObject::tr("Radio %1 Transmit Antenna").arg(radio + 1);
            QAction* holder = menus.addAction(QStringLiteral("Radio"), title, [] {});
            auto* menu = new QMenu(title);
            // setMenu() does not take ownership and the menu has no parent, so its life is tied to
            // the holder action here; without this it would outlive the menu bar entry.
            QObject::connect(holder, &QObject::destroyed, menu, &QObject::deleteLater);
            holder->setMenu(menu);
            g_antennaMenus[radio][receive ? 1 : 0] = menu;
            // The menu must already stand in g_antennaMenus, because the rebuild looks it up
            // there. This first fill is needed since the change signal is connected only
            // afterwards.
            rebuildAntennaMenu(radio, receive);
        }
    }
    // With the router as context the connection ends when the router goes.
    QObject::connect(antennas, &YXAntennaController::menuDidChange, &menus,
                     [](int radio, bool receive) { rebuildAntennaMenu(radio, receive); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Swap Antennas"),
                    [] { YXAntennaController::sharedInstance()->swap(); });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Best Transmit Antenna"), [] {
        YXAntennaController::sharedInstance()->selectBestTransmitAntenna(0);
    });
    menus.addAction(QStringLiteral("Radio"), QObject::tr("Best Receive Antenna"), [] {
        YXAntennaController::sharedInstance()->selectBestReceiveAntenna(0);
    });
}

// The worked station's place, from the entry line, to every device that points at it.
void handTargetToStation()
{
    EntryServices::shared().setTargetLocation = [](const EntryLocation* where) {
        // A null location leaves the target empty, and the empty value is passed on too, so both
        // controllers hear that there is no target any more.
        std::optional<QLLocation> target;
        if (where)
            target = QLLocation(where->latitude, where->longitude);
        // The own location is filled in only if the grid setting holds a valid locator; otherwise
        // the controllers get an empty value. It is worked out at every call, so a changed grid
        // takes effect with the next target.
        std::optional<QLLocation> mine;
        if (AppController* app = AppController::sharedInstance();
            app && QLLocation::isValidLocator(UserDefaults::standard().string(QStringLiteral("SentExchangeGrid"))))
            mine = app->myLocation();
        RotatorController::sharedInstance()->setMyLocation(mine);
        RotatorController::sharedInstance()->setTargetLocation(target);
        YXAntennaController::sharedInstance()->setMyLocation(mine);
        YXAntennaController::sharedInstance()->setTargetLocation(target);
    };
}
} // namespace

AmplifiersWindowController* StationProgram::amplifiersWindow()
{
    return g_window;
}

AntennasWindowController* StationProgram::antennasWindow()
{
    return g_antennasWindow;
}

RotatorsWindowController* StationProgram::rotatorsWindow()
{
    return g_rotatorsWindow;
}

QMenu* StationProgram::antennaMenu(int radio, bool receive)
{
    // The array has just two rows; any other radio number gets null instead of a read past its
    // end.
    if (radio != 0 && radio != 1)
        return nullptr;
    return g_antennaMenus[radio][receive ? 1 : 0];
}

// May run more than once: the windows are made only while their pointers are null, the hooks are
// set again, and the menu items are added only for a router not yet filled.
void StationProgram::connect()
{
    // The switch's port is asked for by name at every rebuild of the port list, which makes
    // the antenna switch controller (reading the antenna file) the first time.
    SerialPortRegistry::shared().setAntennaSwitchPortNameProvider(
        [] { return YXAntennaController::sharedInstance()->switchPortName(); });
    handTargetToStation();
    // The switch is no member of the device list; a switch lost while asleep is opened on wake.
    ProgramRegistry::shared().at(ProgramPoint::Wake,
                                 [](const QVariantMap&) { YXAntennaController::sharedInstance()->awake(); });

    AmplifierController* amplifiers = AmplifierController::sharedInstance();
    amplifiers->setCwMessageIsPlayingProvider([] { return CwPlayState::cwMessageIsPlaying(); });
    if (!g_window)
        g_window = new AmplifiersWindowController; // lives for the process, as the controller does
    // The hooks capture nothing and read g_window when called, so the window has to exist before
    // they are installed.
    amplifiers->setWindowHooks([] { return g_window->isWindowVisible(); }, [] { g_window->showWindow(); });
    if (!g_rotatorsWindow)
        g_rotatorsWindow = new RotatorsWindowController;
    RotatorController::sharedInstance()->setWindowHooks([] { return g_rotatorsWindow->isWindowVisible(); },
                                                        [] { g_rotatorsWindow->showWindow(); });
    if (!g_antennasWindow)
        g_antennasWindow = new AntennasWindowController;
    QLAntennaController::sharedInstance()->setWindowHooks([] { return g_antennasWindow->isWindowVisible(); },
                                                          [] { g_antennasWindow->showWindow(); });
    AppController* app = AppController::sharedInstance();
    // Without an application there is no menu to fill, and with the same router a second pass
    // would double every item. The device hooks above are in place by then in both cases.
    if (!app || g_menus == &app->menuRouter())
        return;
    g_menus = &app->menuRouter();
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Amplifiers"), [] { g_window->showWindow(); });
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Rotators"), [] { g_rotatorsWindow->showWindow(); });
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("Antennas"), [] { g_antennasWindow->showWindow(); });
    installAntennaMenus(*g_menus);
}
