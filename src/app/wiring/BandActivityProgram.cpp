/*
 * Gives the band-activity stores their view factory and the functions through which they read the
 * current log, station and radios, and gives the entry lines a service that reaches those stores
 * by band number. connect() sets this up and builds menus whose actions look up their store at
 * each trigger. A QSO inserted while its log commits goes from the log's signal to the store of
 * its receive band, which gets a worked entry before needed flags are recomputed. Selection
 * commands share one lookup: the store with the key window first, then the band that radio(2)
 * receives on. No store pointer is kept between calls.
 */
#include "app/wiring/BandActivityProgram.h"

#include <QAction>
#include <QPointer>

#include "app/AppController.h"
#include "app/ProgramRegistry.h"
#include "bandmap/ActivityController.h"
#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "log/Log.h"
#include "log/PersistentQso.h"
#include "model/Bands.h"
#include "net/RejectedCalls.h"
#include "platform/Clock.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "ui/MenuRouter.h"
#include "ui/bandmap/ActivityActions.h"
#include "ui/bandmap/ActivityWindowController.h"

namespace {

ActivityWindowController* windowOf(ActivityController* c)
{
    // A null store, a missing view and a view of another type all come out as null, so callers
    // need a single test.
    return c ? dynamic_cast<ActivityWindowController*>(c->existingView()) : nullptr;
}

ActivityWindowController* loadedWindowOf(ActivityController* c)
{
    // Uses view() where windowOf() uses existingView(); the selection commands and the column
    // changes come this way.
    return c ? dynamic_cast<ActivityWindowController*>(c->view()) : nullptr;
}

// The entry lines' band-map service: the stores of the bands.
class EntryBandMaps : public EntryBandActivity {
public:
    void showAndFocusTable(int band) override
    {
        // Tested before the cast to quint64, which would turn -1 into 18446744073709551615 and
        // pass it on as a band number.
        if (band <= 0)
            return;
        ActivityController* c = ActivityController::controllerForBandNumber(quint64(band));
        c->showWindow();
        // Looked up only after the store's showWindow(), so a view which that call creates is
        // found too.
        if (ActivityWindowController* w = windowOf(c)) {
            w->showWindow();
            w->focusTable();
        }
    }
    int wpmForCall(int band, const QString& call) const override
    {
        ActivityController* c = band > 0 ? ActivityController::existingControllerForBandNumber(quint64(band)) : nullptr;
        const std::optional<Activity> a = c ? c->activityForCall(call) : std::nullopt;
        // 0 covers no band, no store and no activity for the call alike, so a caller can only read
        // it as "no speed known".
        return a ? int(a->wpm()) : 0;
    }
    void createActivityWithQso(const QString& call, quint64 hz, const QString& modeName) override
    {
        const quint64 band = Bands::bandForFrequency(hz);
        // A frequency outside the bands gives band 0. The return comes before the store lookup, so
        // such input touches no store.
        if (band == 0 || call.isEmpty())
            return;
        // This QSO is not put into a log here. It only carries the call, frequency, mode and time
        // into addWorkedActivityForQso(), the same entry point that followLog() uses for logged
        // QSOs.
        TransientQso q;
        q.receivedExchange.setCall(call);
        q.mainReceiveFrequency = hz;
        // Receive and transmit get the same frequency, so the entry never describes a split
        // contact.
        q.setTransmitFrequency(hz);
        q.setMode(modeName);
        q.timeStamp = Clock::shared().now();
        ActivityController::controllerForBandNumber(band)->addWorkedActivityForQso(q);
    }
    void clearNearbyEntries(int band, quint64 hz) override
    {
        if (ActivityController* c = band > 0 ? ActivityController::existingControllerForBandNumber(quint64(band)) : nullptr)
            c->clearNearbyEntries(hz);
    }
};

// A QSO logged from an entry line: its worked entry, then the flags of its band (of every band
// when multipliers do not count per band).
void followLog(Log* log)
{
    // Once per log, however often it becomes current.
    if (!log || log->property("bandActivityFollowed").toBool())
        return;
    // The mark sits on the log object itself, so it goes away with the log. Without it, switching
    // from log A to B and back to A would connect A twice, and each QSO would then be handed to
    // the store twice.
    log->setProperty("bandActivityFollowed", true);
    // The log is both sender and context, so the connection ends with it and the captured pointer
    // is not used after its destruction.
    QObject::connect(log, &Log::qsoInserted, log, [log](int index) {
        // Insertions outside a commit are passed over. The index must also lie in the list: with 5
        // QSOs, 0 to 4 pass, while -1 and 5 return.
        if (!log->commitingQso() || index < 0 || index >= log->qsoCount())
            return;
        const TransientQso q = log->persistentQsos().at(index).transientCopy();
        // The receive frequency decides, so a split QSO is filed under the band where the station
        // was heard.
        const quint64 band = Bands::bandForFrequency(q.mainReceiveFrequency);
        if (band == 0)
            return;
        ActivityController* c = ActivityController::controllerForBandNumber(band);
        c->addWorkedActivityForQso(q);
        // Comes after the worked entry is added, so the flags are computed with it in place. When
        // multipliers count per band, this QSO can change the need on its own band only. Otherwise
        // a multiplier worked on one band is no longer needed on the others, so all stores are
        // updated; a log without rules takes that path too.
        if (log->contestRules() && log->contestRules()->multipliersArePerBand())
            c->updateNeededFlags();
        else
            ActivityController::updateAllNeededFlags();
    });
    // Passes the log as sender, so a rule change on a log that is not yet stable leaves the flags
    // alone.
    QObject::connect(log, &Log::rulesChanged, log, [log] { BandActivityProgram::updateAllActivityNeededFlags(log); });
}

// Runs fn on the window the command is meant for, and does nothing when there is no store or no
// view. The type is a template parameter so that the menu code below can pass generic lambdas.
template <class Fn>
void onSelected(Fn fn)
{
    if (ActivityController* c = BandActivityProgram::controllerForAction())
        if (ActivityWindowController* w = loadedWindowOf(c))
            fn(*w);
}

} // namespace

namespace BandActivityProgram {

ActivityController* controllerWithKeyWindow()
{
    // The first match wins, in the order of allControllers().
    for (ActivityController* c : ActivityController::allControllers())
        if (c->isWindowKey())
            return c;
    return nullptr;
}

ActivityController* controllerForAction()
{
    // The key window wins even when the radio is on another band: with the 40 m window key and the
    // radio on 20 m, commands act on 40 m.
    if (ActivityController* c = controllerWithKeyWindow())
        return c;
    Radio* radio = RadioController::sharedInstance()->radio(2);
    // A missing radio and a frequency outside the bands both end as 0, which becomes a null store.
    const quint64 band = radio ? Bands::bandForFrequency(radio->mainReceiveFrequency()) : 0;
    return band ? ActivityController::controllerForBandNumber(band) : nullptr;
}

void toggleColumnVisibility(int parentTag, int columnTag, bool visible)
{
    // 999 stands for every store and has to be caught first, because below any positive tag is
    // taken as a band number.
    if (parentTag == 999) {
        for (ActivityController* c : ActivityController::allControllers())
            if (ActivityWindowController* w = loadedWindowOf(c))
                w->changeColumnVisibility(columnTag, visible);
        return;
    }
    // Here the tag is itself the band number; zero and negative tags change nothing.
    if (parentTag > 0)
        if (ActivityWindowController* w = loadedWindowOf(ActivityController::controllerForBandNumber(quint64(parentTag))))
            w->changeColumnVisibility(columnTag, visible);
}

void updateAllActivityNeededFlags(const Log* sender)
{
    // Only an unstable log holds the update back. A null sender passes, so the flags are also
    // recomputed when there is no current log.
    if (sender && !sender->logIsStable())
        return;
    ActivityController::updateAllNeededFlags();
}

void connect()
{
    // A reference to the shared environment, so the assignments below take effect directly. They
    // store functions rather than values, and each read therefore sees the log, operator and radio
    // of that moment.
    ActivityEnvironment& env = ActivityController::environment();
    env.currentLog = [] { return LogDocumentController::shared().currentLog(); };
    env.myLocation = []() -> std::optional<QLLocation> {
        AppController* app = AppController::sharedInstance();
        return app ? std::optional<QLLocation>(app->myLocation()) : std::nullopt;
    };
    env.selectedOperatorCall = [] { return LogDocumentController::selectedOperatorCall(); };
    env.transmitRadioModeName = [] { return RadioController::sharedInstance()->transmitRadioModeName(); };
    // 0 stands for a radio that is not there.
    env.transmitFrequency = [](int r) -> quint64 {
        Radio* radio = RadioController::sharedInstance()->radio(r);
        return radio ? radio->transmitFrequency() : 0;
    };
    env.mainReceiveFrequency = [](int r) -> quint64 {
        Radio* radio = RadioController::sharedInstance()->radio(r);
        return radio ? radio->mainReceiveFrequency() : 0;
    };
    // The views made here are ActivityWindowController objects, which is what lets the casts in
    // windowOf() and loadedWindowOf() succeed.
    env.makeView = [](ActivityController& c) -> ActivityView* { return new ActivityWindowController(c); };
    EntryServices::shared().bandActivity = std::make_shared<EntryBandMaps>();

    // The program connects once; a new application object (tests) replaces the link.
    static QPointer<QObject> link;
    // Deleting the old link drops its currentLogChanged connection, so a second connect() does not
    // handle each change twice. If the application object has already destroyed the link, the
    // QPointer is null and the delete does nothing.
    delete link.data();
    link = new QObject(AppController::sharedInstance());
    LogDocumentController& docs = LogDocumentController::shared();
    // A null log is allowed: followLog() returns at once and the flags are still updated.
    QObject::connect(&docs, &LogDocumentController::currentLogChanged, link, [](Log* log) {
        followLog(log);
        BandActivityProgram::updateAllActivityNeededFlags(log);
    });
    // A log that became current before this connection was made sends no signal any more, so it is
    // followed by hand. The property on the log keeps this from connecting it twice.
    if (docs.currentLog())
        followLog(docs.currentLog());

    // The rejected calls are written at quit.
    ProgramRegistry::shared().at(ProgramPoint::SaveVisibilityStates,
                                 [](const QVariantMap&) { RejectedCalls::shared().saveRejectList(); });

    AppController* app = AppController::sharedInstance();
    MenuRouter& menus = app->menuRouter();
    const QString bandMenu = MenuRouter::menuPath({QStringLiteral("Window"), QStringLiteral("Band Activity")});
    for (const QString& name : Bands::allBandNames()) {
        const quint64 band = Bands::bandForBandName(name);
        // Captures the band number, not the store, which is looked up when the action runs.
        menus.addAction(bandMenu, name, [band] { ActivityController::controllerForBandNumber(band)->showWindow(); });
    }
    menus.addAction(bandMenu, QObject::tr("Close All Band Activity Windows"), [] { ActivityController::closeAllWindows(); });
    menus.addAction(bandMenu, QObject::tr("Open Recent Band Activity Windows"), [] { ActivityController::reopen(); });
    menus.addAction(bandMenu, QObject::tr("Focus Current Band Activity Window"), [] {
        Radio* radio = RadioController::sharedInstance()->radio(2);
        const quint64 band = radio ? Bands::bandForFrequency(radio->mainReceiveFrequency()) : 0;
        // Without a radio, or off the bands, no window is opened.
        if (!band)
            return;
        ActivityController* c = ActivityController::controllerForBandNumber(band);
        c->showWindow();
        if (ActivityWindowController* w = windowOf(c)) {
            w->showWindow();
            w->focusTable();
        }
    });
    menus.addAction(bandMenu, QObject::tr("Update Needed Flags"),
                    [] { updateAllActivityNeededFlags(LogDocumentController::shared().currentLog()); });

    // Columns of every window.
    const QString columnsMenu = MenuRouter::menuPath({QStringLiteral("Window"), QStringLiteral("Band Activity Columns")});
    // The first number is the tag handed to changeColumnVisibility(), not the position in this
    // list: Frequency stands third but has tag 3, and tag 2 is not offered.
    const std::pair<int, const char*> columns[] = {{0, "Age"},  {1, "By Me"},  {3, "Frequency"}, {4, "Info"},
                                                   {5, "Mode"}, {6, "Source"}, {7, "Bearing"}};
    for (const auto& [tag, title] : columns) {
        QAction* a = menus.addAction(columnsMenu, QObject::tr(title), {});
        if (!a)
            continue;
        a->setCheckable(true);
        // Set before toggled is connected, so the initial check mark does not run the handler and
        // touch the windows.
        a->setChecked(true);
        QObject::connect(a, &QAction::toggled, a, [tag](bool on) { toggleColumnVisibility(999, tag, on); });
    }

    // The commands on the key band window's selection, else the transmit radio's band's.
    const QString commands = MenuRouter::menuPath({QStringLiteral("Edit"), QStringLiteral("Band Activity")});
    // The target window is resolved when a command is triggered, so these actions follow the key
    // window and the radio without being rebuilt.
    menus.addAction(commands, QObject::tr("Grab to Pounce"), [] { onSelected([](auto& w) { w.grabToPounce(); }); });
    menus.addAction(commands, QObject::tr("Change Pounce"), [] { onSelected([](auto& w) { w.changePounce(); }); });
    menus.addAction(commands, QObject::tr("Change Sub Receiver"), [] { onSelected([](auto& w) { w.changeSubreceiver(); }); });
    menus.addAction(commands, QObject::tr("Grab to Radio 1"), [] { onSelected([](auto& w) { w.grabToRadioOne(); }); });
    menus.addAction(commands, QObject::tr("Grab to Transmit Radio"),
                    [] { onSelected([](auto& w) { w.grabToTransmitRadio(); }); });
    menus.addAction(commands, QObject::tr("Grab to Radio 2"), [] { onSelected([](auto& w) { w.grabToRadioTwo(); }); });
    menus.addAction(commands, QObject::tr("Grab to Not Transmit Radio"),
                    [] { onSelected([](auto& w) { w.grabToNotTransmitRadio(); }); });
    menus.addAction(commands, QObject::tr("Delete Activity"), [] { onSelected([](auto& w) { w.deleteSelectedActivity(); }); });
    menus.addAction(commands, QObject::tr("Reject Activity"), [] { onSelected([](auto& w) { w.rejectActivity(); }); });
    // The actions capture only the pointer. It stays valid after the loop because it points to a
    // string literal.
    for (const char* mode : {"CW", "SSB", "FSK", "PSK"})
        menus.addAction(commands, QObject::tr("Change Mode to %1").arg(QLatin1String(mode)),
                        [mode] { onSelected([mode](auto& w) { w.changeModeTo(QLatin1String(mode)); }); });
}

} // namespace BandActivityProgram
