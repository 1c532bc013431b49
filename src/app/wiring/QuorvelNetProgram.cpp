/*
 * Ties the network controller to the logs, the band maps, the run entry line and a tool window.
 * Local band-map entries go out through the sender given to ActivityNetwork, and entries from
 * peers arrive as signals and go to the store of their band. Each change of the current log moves
 * the run-line watch to the new log, and closing the last one leaves the network. The signal
 * connections hang on a link object, so connect() can replace an earlier set by deleting it.
 */
#include "app/wiring/QuorvelNetProgram.h"

#include <QPointer>
#include <QWidget>

#include "app/AppController.h"
#include "bandmap/ActivityController.h"
#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "messages/MorseKeyerController.h"
#include "net/ActivityNetwork.h"
#include "net/QuorvelNetController.h"
#include "platform/UserDefaults.h"
#include "ui/MenuRouter.h"
#include "ui/net/QuorvelNetWindowController.h"

namespace {
QPointer<QuorvelNetWindowController> g_window;
// Receiver of the connections made in connect(); deleting it cuts them all together.
QPointer<QObject> g_link;
// The same device for the run line alone, because that line changes with the log.
QPointer<QObject> g_runLineLink;

QuorvelNetController::EntryState entryState()
{
    QuorvelNetController::EntryState s;
    // Filled in before the log is looked up, so the operating mode is reported even when there is
    // no position.
    s.operatingMode = UserDefaults::standard().integer(QStringLiteral("RadioConfiguration"));
    Log* log = LogDocumentController::shared().currentLog();
    const OperatingPosition* position = log ? LogDocumentController::shared().positionForLog(log) : nullptr;
    if (!position)
        return s;
    s.keyboardFocus = position->keyboardFocus();
    s.transmitFocus = position->transmitFocus();
    // The run and pounce lines are tested separately; a missing one leaves its frequencies and
    // mode at their defaults.
    if (const QsoEntryController* run = position->entryControllerForRun()) {
        s.runReceiveFrequency = run->qso().mainReceiveFrequency;
        s.runTransmitFrequency = run->qso().transmitFrequency();
        s.runMode = run->qso().mode();
    }
    if (const QsoEntryController* pounce = position->entryControllerForPounce()) {
        s.pounceReceiveFrequency = pounce->qso().mainReceiveFrequency;
        s.pounceTransmitFrequency = pounce->qso().transmitFrequency();
        s.pounceMode = pounce->qso().mode();
    }
    return s;
}

// The run line's call goes to a partner on every change while "PartnerMode" is on.
void followRunLine(Log* log)
{
    // Ends the watch on the previous log's line before anything else, so it stops even when the
    // new log is null or has no run line.
    delete g_runLineLink.data();
    OperatingPosition* position = log ? LogDocumentController::shared().positionForLog(log) : nullptr;
    QsoEntryController* run = position ? position->entryControllerForRun() : nullptr;
    if (!run)
        return;
    // A child of the run line's controller, so the watch ends with it and the weak pointer turns
    // null.
    g_runLineLink = new QObject(run);
    // Starts with the call already in the line and is shared by all runs of the handler. A change
    // from AB to ABC is sent once; a display change that leaves the call at ABC sends nothing.
    auto last = std::make_shared<QString>(run->qso().receivedExchange.call());
    QObject::connect(run, &QsoEntryController::displayChanged, g_runLineLink.data(), [run, last] {
        const QString call = run->qso().receivedExchange.call();
        if (call == *last)
            return;
        *last = call;
        // Tested after the call has been remembered, so switching partner mode on does not send
        // the present call; the next change is the first to go out.
        if (UserDefaults::standard().boolean(QuorvelNetController::partnerModeKey()))
            QuorvelNetController::sharedInstance()->broadcastPartnerPrompt(call);
    });
}
} // namespace

namespace QuorvelNetProgram {

QuorvelNetWindowController* windowController()
{
    return g_window.data();
}

void connect()
{
    AppController* app = AppController::sharedInstance();
    QuorvelNetController* net = QuorvelNetController::sharedInstance();
    // On a repeated connect() this removes the earlier connections, which would otherwise deliver
    // every peer entry twice.
    delete g_link.data();
    g_link = new QObject(app);
    QObject* link = g_link.data();

    // These are functions the controller calls when it needs an answer, so they follow the current
    // log and settings.
    net->setProviders({
        [] { return LogDocumentController::shared().currentLog(); },
        [] { return MorseKeyerController::sharedInstance()->typeAheadIsActive(); },
        [] { return entryState(); },
    });
    // Every log made from now on reports its changes to the network.
    LogDocumentController::shared().setPeers(net->logPeers());

    // The band maps' own entries go out; the peers' come into the store of their band.
    QPointer<QuorvelNetController> weak(net);
    // The sender is stored outside the controller and could be called after the controller has
    // gone, hence the weak pointer.
    ActivityNetwork::shared().setSender([weak](ActivityNetwork::Kind kind, const Activity& a) {
        QuorvelNetController* c = weak.data();
        if (!c)
            return;
        // Runs in the controller's thread: directly if the caller is already there, queued
        // otherwise. The entry is captured by value because the caller's reference may have ended
        // by then, and the controller is tested again for the same delay.
        QMetaObject::invokeMethod(c, [weak, kind, a] {
            if (!weak)
                return;
            switch (kind) {
            case ActivityNetwork::Kind::Add:
                weak->broadcastAddActivity(a);
                break;
            case ActivityNetwork::Kind::Change:
                weak->broadcastChangeActivity(a);
                break;
            case ActivityNetwork::Kind::Delete:
                weak->broadcastDeleteActivity(a);
                break;
            }
        });
    });
    QObject::connect(net, &QuorvelNetController::activityAdded, link, [](const Activity& a) {
        // Band 0 selects no store, so such an entry is passed over; the handlers below apply the
        // same test.
        if (a.band() != 0)
            ActivityController::controllerForBandNumber(a.band())->addActivity(a);
    });
    QObject::connect(net, &QuorvelNetController::activityChanged, link, [](const Activity& a) {
        if (a.band() != 0)
            ActivityController::controllerForBandNumber(a.band())->remoteChangeActivity(a);
    });
    QObject::connect(net, &QuorvelNetController::activityDeleted, link, [](const Activity& a) {
        if (a.band() != 0)
            ActivityController::controllerForBandNumber(a.band())->remoteDeleteActivity(a);
    });
    QObject::connect(net, &QuorvelNetController::peerQsoAdded, link, [](const TransientQso& q) {
        // A contact made by a peer can change what is still needed, so the flags of that one band
        // are worked out again.
        if (q.band() != 0)
            ActivityController::controllerForBandNumber(q.band())->updateNeededFlags();
    });

    // The log closing leaves the network; the run line of each new log is followed.
    QObject::connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, link,
                     [](Log* log) {
                         QuorvelNetController* c = QuorvelNetController::sharedInstance();
                         // A switch from one log to another keeps the connection; just the change
                         // to no log at all leaves the network.
                         if (!log && c->isJoined())
                             c->leaveQuorvelNet();
                         followRunLine(log);
                     });
    // Covers a log that was current before this connection existed.
    followRunLine(LogDocumentController::shared().currentLog());

    // A window from an earlier connect() is removed before its successor is made.
    delete g_window.data();
    g_window = new QuorvelNetWindowController(net, app);
    app->setToolWindow(AppController::ToolWindow::QuorvelNet, g_window.data());
    QObject::connect(net, &QuorvelNetController::toggleGabRequested, link, [] {
        if (!g_window)
            return;
        // The window is asked for once it has been loaded, so the toggle does not build it merely
        // to test whether it is active.
        QWidget* w = g_window->isWindowLoaded() ? g_window->window() : nullptr;
        // An active window hands the keyboard back to the log; one that is hidden, behind others
        // or not yet loaded is shown.
        if (w && w->isActiveWindow())
            AppController::sharedInstance()->makeCurrentLogKey();
        else
            g_window->showWindow();
    });
    app->menuRouter().addAction(QStringLiteral("Window"), QObject::tr("QuorvelNet"), [] {
        if (g_window)
            g_window->showWindow();
    });
}

} // namespace QuorvelNetProgram
