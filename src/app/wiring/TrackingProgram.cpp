/*
 * Keeps one set of tracking panels, and the check sheet windows, pointed at the current log.
 * connect() makes the panels, registers them with the application, installs hooks and menu
 * commands and then follows currentLogChanged. attach() retires the old log's tracking, finds or
 * makes the new one's, and hands log and rules to the panels through configurePanels(). The check
 * sheet windows are made on first request and belong to one LogTracking, so they are rebuilt after
 * the tracking changes. All of this shares one record of weak pointers, which turn null when their
 * objects are deleted.
 */
#include "app/wiring/TrackingProgram.h"

#include <QPointer>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "log/Score.h"
#include "audio/AudioRecordingController.h"
#include "log/CheckSheet.h"
#include "ui/log/ChecksheetWindowController.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/LogTracking.h"
#include "ui/log/LogWindow.h"
#include "ui/log/PassInformation.h"
#include "ui/log/ScorePanel.h"
#include "ui/log/TimeRatePanels.h"
#include "platform/UserDefaults.h"

namespace {

struct Panels {
    QPointer<ScorePanelController> score;
    QPointer<PassInformationPanelController> pass;
    QPointer<TimeTrackerPanelController> time;
    QPointer<RateTrackerPanelController> rate;
    // The application the panels were made for; connect() compares it to avoid wiring the same one
    // twice.
    QPointer<QObject> owner;
    // Indexed by check sheet kind, so the order of appending matters.
    QList<QPointer<ChecksheetWindowController>> sheets;
    // The tracking the sheets were built from. It turns null when that tracking is deleted, which
    // then counts as a mismatch and forces a rebuild.
    QPointer<LogTracking> sheetsOf;
};

Panels& panels()
{
    static Panels p;
    return p;
}

// Uses the panels unchecked, so connect() must have made them. With a null log the panels are
// given null or an empty band list, and no QSO is looked up.
void configurePanels(Log* log, LogTracking* tracking)
{
    Panels& p = panels();
    p.score->setLog(log);
    p.pass->configureWindow(log, tracking ? tracking->rules() : nullptr);
    p.time->setLog(log);
    p.rate->setRateTracker(log ? &log->rateTracker() : nullptr);
    p.rate->configureForBands(log && log->contestRules() ? LogContestRules::bands(*log->contestRules())
                                                         : QList<uint>());
    if (log) {
        // The entry's QSO when its call has three characters or more, else the last logged QSO.
        const OperatingPosition* position = LogDocumentController::shared().positionForLog(log);
        const QsoEntryController* line = position ? position->entryControllerWithKeyboardFocus() : nullptr;
        // The conditional yields a temporary, which the reference keeps alive to the end of this
        // block; &entry is valid no longer than that. With no focused entry line a blank QSO
        // stands in.
        const TransientQso& entry = line ? line->qso() : TransientQso();
        // A call such as K1A, with three characters, shows the entry; K1 has two and falls through
        // to the last logged QSO, or to null when the log has none.
        if (entry.receivedExchange.call().size() >= 3)
            p.pass->updateWithQso(&entry, log);
        else if (const PersistentQso* last = log->mostRecentQso())
            p.pass->updateWithQso(last, log);
        else
            p.pass->updateWithQso(nullptr, log);
        p.score->update();
    }
}

} // namespace

namespace TrackingProgram {

ScorePanelController* scorePanel()
{
    return panels().score;
}

PassInformationPanelController* passInformationPanel()
{
    return panels().pass;
}

TimeTrackerPanelController* timeTrackerPanel()
{
    return panels().time;
}

RateTrackerPanelController* rateTrackerPanel()
{
    return panels().rate;
}

ChecksheetWindowController* checksheetWindow(int kind)
{
    Panels& p = panels();
    LogTracking* t = LogTracking::current();
    // A kind outside the range also gives null, as does a tracking without a log.
    if (!t || !t->log() || kind < 0 || kind >= ChecksheetRules::kKindCount)
        return nullptr;
    // All kinds are built together the first time a window is asked for under a new tracking;
    // later requests reuse them.
    if (p.sheetsOf != t) {
        // Sheets already deleted elsewhere read as null here, and deleting null does nothing.
        for (const auto& s : std::as_const(p.sheets))
            delete s.data();
        p.sheets.clear();
        p.sheetsOf = t;
        for (int k = 0; k < ChecksheetRules::kKindCount; ++k)
            p.sheets.append(new ChecksheetWindowController(t->checksheets().sheet(ChecksheetRules::Kind(k)),
                                                           t->log()->category().mode, t));
    }
    return p.sheets.value(kind);
}

void attach(Log* log)
{
    Panels& p = panels();
    if (!p.score)
        return;
    // The old tracking is told to close and its sheet windows are shut while it is still the
    // current one. The closed windows stay in the list until checksheetWindow() replaces them.
    if (LogTracking* old = LogTracking::current()) {
        old->prepareToClose();
        for (const auto& s : std::as_const(p.sheets))
            if (s)
                s->close();
        LogTracking::setCurrent(nullptr);
        // Attaching the same log again keeps its tracking, so that forLog() below can find it.
        // Deletion is deferred to the event loop, which leaves the object usable by code still
        // running on it.
        if (old->log() != log)
            old->deleteLater();
    }
    LogTracking* tracking = nullptr;
    if (log) {
        tracking = LogTracking::forLog(log);
        if (!tracking)
            tracking = new LogTracking(
                log, [](const Log* l) { return AudioRecordingController::recorderForLog(l); }, log);
        LogTracking::setCurrent(tracking);
        QObject::connect(tracking, &LogTracking::rulesChanged, tracking, [log, tracking] {
            // A retired tracking can still signal before its deferred deletion; its rules must not
            // overwrite the panels of the log now current.
            if (LogTracking::current() == tracking)
                configurePanels(log, tracking);
        });
        if (auto* w = qobject_cast<LogWindow*>(LogDocumentController::shared().currentWindow()))
            w->setRatesAreWatched([] {
                RateTrackerPanelController* r = rateTrackerPanel();
                return r && r->isWindowVisible();
            });
    }
    // Runs for a null log as well, so that the panels let go of the previous one.
    configurePanels(log, tracking);
}

void connect()
{
    Panels& p = panels();
    AppController* app = AppController::sharedInstance();
    // Before the first wiring the owner is null, so a missing application ends here too.
    if (p.owner == app)
        return;
    p.owner = app;
    p.score = new ScorePanelController(app);
    p.pass = new PassInformationPanelController(app);
    p.time = new TimeTrackerPanelController(app);
    p.rate = new RateTrackerPanelController(app);
    app->setToolWindow(AppController::ToolWindow::Score, p.score);
    app->setToolWindow(AppController::ToolWindow::PassInformation, p.pass);
    app->setToolWindow(AppController::ToolWindow::TimeTracker, p.time);
    app->setToolWindow(AppController::ToolWindow::RateTracker, p.rate);

    // The hook outlives the panels, so it looks the panel up at each call and skips the update
    // when it is gone.
    Score::setScorePanelHook([] {
        if (ScorePanelController* s = scorePanel())
            s->update();
    });
    TrackingWindowHooks::setPassInformationSink([](const TransientQso* q, Log* log) {
        if (PassInformationPanelController* pass = passInformationPanel())
            pass->updateWithQso(q, log);
    });

    MenuRouter& menus = app->menuRouter();
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show Score"), [] { scorePanel()->showWindow(); });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show Pass Information"),
                    [] { passInformationPanel()->showWindow(); });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show Time Tracker"),
                    [] { timeTrackerPanel()->showWindow(); });
    menus.addAction(QStringLiteral("Window"), QObject::tr("Show Rate Tracker"),
                    [] { rateTrackerPanel()->showWindow(); });
    // The order must match ChecksheetRules::Kind, and there must be a key for each kind, since the
    // loop below uses the kind as index.
    static const char* titleKeys[] = {
        "ShowHideCountryChecksheetCommandTitle", "ShowHideLocatorChecksheetCommandTitle",
        "ShowHideOtherChecksheetCommandTitle",   "ShowHidePrefixChecksheetCommandTitle",
        "ShowHideRegionChecksheetCommandTitle",  "ShowHideZoneChecksheetCommandTitle"};
    for (int k = 0; k < ChecksheetRules::kKindCount; ++k) {
        QString title = UserDefaults::standard().string(QString::fromLatin1(titleKeys[k]));
        // With no title in the defaults one is built from the kind's name.
        if (title.isEmpty())
            title = QStringLiteral("Show %1 Checksheet").arg(ChecksheetRules::kindName(k));
        menus.addAction(QStringLiteral("Window"), title, [k] {
            if (ChecksheetWindowController* w = checksheetWindow(k))
                w->showWindow();
        });
    }

    QObject::connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, app,
                     [](Log* log) { attach(log); });
    // A log that became current before the connection above sent its signal unheard, so it is
    // attached by hand.
    if (Log* log = LogDocumentController::shared().currentLog())
        attach(log);
}

} // namespace TrackingProgram
