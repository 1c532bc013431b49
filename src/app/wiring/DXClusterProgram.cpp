#include "app/wiring/DXClusterProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "bandmap/ActivityController.h"
#include "entry/Buddies.h"
#include "entry/LogDocumentController.h"
#include "log/Log.h"
#include "net/DXClusterController.h"
#include "practice/Practice.h"
#include "practice/PracticeClusterStandIn.h"
#include "ui/MenuRouter.h"
#include "ui/net/DXClusterWindowController.h"

namespace {
QPointer<DXClusterWindowController> g_window;
QPointer<QObject> g_link;
} // namespace

namespace DXClusterProgram {

DXClusterWindowController* windowController()
{
    // Null before the first connect() and again once the window controller has been destroyed.
    return g_window.data();
}

void connect()
{
    AppController* app = AppController::sharedInstance();
    DXClusterController* client = DXClusterController::sharedInstance();
    // The program connects once; a new application object (tests) replaces the links.
    delete g_link.data();
    // Context of the signal connections below; deleting it on the next connect() removes them
    // together, so a spot is not added twice.
    g_link = new QObject(app);
    QObject* link = g_link.data();

    QObject::connect(client, &DXClusterController::spotReceived, link, [](const Activity& spot) {
        // Band 0 means the spot belongs to no band, so no store is asked for.
        if (spot.band() != 0)
            ActivityController::controllerForBandNumber(spot.band())->addActivity(spot);
    });
    QObject::connect(client, &DXClusterController::clearAllActivitiesRequested, link, [] {
        for (ActivityController* store : ActivityController::allControllers())
            store->clearAllActivities();
    });

    client->setBuddyProvider({
        [] { return Buddies::sharedInstance().buddyCallArray(); },
        [](const QString& call) {
            Buddies& buddies = Buddies::sharedInstance();
            // The current size is the index after the last entry, so the new buddy is appended:
            // with 3 buddies it goes in at 3.
            buddies.insertBuddy(int(buddies.buddyArray().size()), Buddy{call});
        },
        []() -> QString {
            Log* log = LogDocumentController::shared().currentLog();
            return log ? log->sentCall() : QString();
        },
    });

    // The simulator's switch; its skimmer spots come through the cluster stand-in.
    Practice& practice = Practice::sharedPractice();
    // Sets the present state first, since the signal below reports only later changes.
    client->setPracticeEnabled(practice.enabled());
    QObject::connect(&practice, &Practice::enabledChanged, link, [](bool on) {
        DXClusterController::sharedInstance()->setPracticeEnabled(on);
    });
    QPointer<DXClusterController> weakClient(client);
    PracticeClusterStandIn::sharedInstance().setReceiver([weakClient](const QString& line) {
        DXClusterController* c = weakClient.data();
        if (!c)
            return;
        // Runs in the client's thread: at once if the line arrives there, otherwise queued. The
        // client may be gone by the time a queued call runs, hence the second test of the pointer.
        QMetaObject::invokeMethod(c, [weakClient, line] {
            if (weakClient)
                weakClient->handleReceivedLine(line);
        });
    });

    delete g_window.data();
    g_window = new DXClusterWindowController(client, app);
    // Reads the global pointer at each call, so it follows a replaced window and answers false
    // without one.
    client->setWindowVisibleProvider([] { return g_window && g_window->isWindowVisible(); });
    QObject::connect(client, &DXClusterController::showWindowRequested, link, [] {
        if (g_window)
            g_window->showWindow();
    });
    app->menuRouter().addAction(QStringLiteral("Window"), QObject::tr("DX Cluster"), [] {
        if (g_window)
            g_window->showWindow();
    });
}

} // namespace DXClusterProgram
