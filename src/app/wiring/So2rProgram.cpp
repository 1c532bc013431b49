/*
 * Joins the SO2R controller to the program in both directions: its callbacks drive the
 * application's listening and read the hub's transmit radio, while the hub and the application
 * receive links back to it. connect() can run again for a new controller or application object:
 * the window is kept and given the current controller, and the menu row is not repeated for the
 * same router.
 */
#include "app/wiring/So2rProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "app/ListeningLinks.h"
#include "app/ProgramRegistry.h"
#include "radio/RadioController.h"
#include "station/YcccSo2rController.h"
#include "ui/MenuRouter.h"
#include "ui/station/So2rWindowController.h"

namespace {
So2rWindowController* g_window = nullptr;
// Remembers the router that already has the menu row. It becomes null with that router, so a new
// one that happens to lie at the same address still gets its row.
QPointer<MenuRouter> g_menus;

// The application's listening, as the switch box takes it.
class So2rBoxRoutingLink : public So2rBoxRouting {
public:
    // The controller is looked up on each call, so this link holds no pointer that could go stale
    // when the controller is replaced.
    void chooseReceive1() override { YcccSo2rController::sharedInstance()->chooseReceive1(); }
    void chooseReceive2() override { YcccSo2rController::sharedInstance()->chooseReceive2(); }
    void chooseReceiveBoth() override { YcccSo2rController::sharedInstance()->chooseReceiveBoth(); }
    void changeBlend() override { YcccSo2rController::sharedInstance()->changeBlend(); }
};

So2rBoxRoutingLink& boxRouting()
{
    static So2rBoxRoutingLink link;
    return link;
}

void linkApplication()
{
    AppController* app = AppController::sharedInstance();
    if (!app)
        return;
    // Only so2rBox is changed in the copy; the other listening links go back as they were.
    ListeningLinks links = app->listeningLinks();
    links.so2rBox = &boxRouting();
    app->setListeningLinks(links);
}
} // namespace

So2rWindowController* So2rProgram::window()
{
    return g_window;
}

void So2rProgram::connect()
{
    YcccSo2rController* so2r = YcccSo2rController::sharedInstance();
    // The callbacks are given in order: radio 1, radio 2, both radios, routing set-up. Each looks
    // up the application when called and does nothing without one.
    so2r->setListening({
        [] {
            if (AppController* a = AppController::sharedInstance())
                a->listenToRadio1();
        },
        [] {
            if (AppController* a = AppController::sharedInstance())
                a->listenToRadio2();
        },
        [] {
            if (AppController* a = AppController::sharedInstance())
                a->listenToBothRadios();
        },
        [] {
            if (AppController* a = AppController::sharedInstance())
                a->initializeRouting();
        },
    });
    so2r->setTransmitRadioProvider([] { return RadioController::sharedInstance()->whichRadioIsTransmit(); });

    RadioController* hub = RadioController::sharedInstance();
    RadioHubLinks links = hub->links();
    links.so2r = so2r;
    hub->setLinks(links);
    // A controller that goes (a test discards it) is no longer the hub's.
    RadioSo2rControl* asLink = so2r;
    // The base pointer is taken while the controller is whole and afterwards only compared, so a
    // link already given to a successor survives.
    QObject::connect(so2r, &QObject::destroyed, hub, [hub, asLink] {
        RadioHubLinks l = hub->links();
        if (l.so2r == asLink)
            l.so2r = nullptr;
        hub->setLinks(l);
    });

    linkApplication();
    // The application's links are put together again when it adds its observers.
    ProgramRegistry::shared().at(ProgramPoint::AddObservers, [](const QVariantMap&) { linkApplication(); });

    if (!g_window)
        g_window = new So2rWindowController(so2r); // lives for the process
    g_window->setController(so2r);
    // The hooks use g_window without a test, so the window has to be created before they are
    // installed.
    so2r->setWindowHooks([] { return g_window->isWindowVisible(); }, [] { g_window->showWindow(); });
    AppController* app = AppController::sharedInstance();
    if (!app || g_menus == &app->menuRouter())
        return;
    g_menus = &app->menuRouter();
    g_menus->addAction(QStringLiteral("Window"), QObject::tr("SO2R"), [] { g_window->showWindow(); });
}
