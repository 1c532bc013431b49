/*
 * Runs the program's life cycle: menus, launch steps, sleep and wake, the change of current log,
 * and quitting. Launch and quit go through p_step(), which records the step's name, does the
 * controller's own work and then runs the hooks registered for that point, so other parts join in
 * without being called by name here. The first current log schedules the reopening of the tool
 * windows, and quitting saves their visibility. The singleton pointer and the version sources are
 * shared between threads under g_mutex.
 */
#include "app/AppController.h"
#include "app/ProgramRegistry.h"
#include "ui/application/GettingStartedWindowController.h"
#include "ui/MenuRouter.h"
#include "ui/application/StatusMessagesToolController.h"
#include "bandmap/ActivityController.h"
#include "log/CurrentLogActions.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/ScorePosting.h"
#include "ui/display/PanadapterController.h"
#include "platform/AlertPresenter.h"
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/Logging.h"
#include "platform/SleepWatcher.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/QLAntennaController.h"
#include "station/YXAntennaController.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QKeySequence>
#include <QMutex>
#include <QSaveFile>
#include <QSysInfo>
#include <QUrl>

#include <cstdlib>
#include <ctime>

namespace {
QMutex g_mutex; // guards the singleton pointer and the version sources
AppController* g_instance = nullptr;

// Created at first use, so a source registered while other static objects are still being built
// finds a live table. Callers hold g_mutex for as long as they use the reference.
QHash<QString, AppController::VersionSource>& versionSources()
{
    static QHash<QString, AppController::VersionSource> v;
    return v;
}

AppController::PhoneBandEdges& phoneBandEdges()
{
    static AppController::PhoneBandEdges p;
    return p;
}

// This list and kReopenOrder hold the same windows in a different order. A window added to one of
// them must be added to the other too, or its state is saved and not restored, or the reverse.
constexpr std::array<AppController::ToolWindow, 13> kSaveOrder{
    AppController::ToolWindow::StatusMessages,  AppController::ToolWindow::GridInformation,
    AppController::ToolWindow::PassInformation, AppController::ToolWindow::RateTracker,
    AppController::ToolWindow::Score,           AppController::ToolWindow::TimeTracker,
    AppController::ToolWindow::GreatCircleMap,  AppController::ToolWindow::MaidenheadMap,
    AppController::ToolWindow::TextDecode,      AppController::ToolWindow::Practice,
    AppController::ToolWindow::VoiceKeyer,      AppController::ToolWindow::QuorvelNet,
    AppController::ToolWindow::CountryAliasEditor,
};
// Reopening takes the pass-information panel before the grid-information panel.
constexpr std::array<AppController::ToolWindow, 13> kReopenOrder{
    AppController::ToolWindow::StatusMessages,  AppController::ToolWindow::PassInformation,
    AppController::ToolWindow::GridInformation, AppController::ToolWindow::RateTracker,
    AppController::ToolWindow::Score,           AppController::ToolWindow::TimeTracker,
    AppController::ToolWindow::GreatCircleMap,  AppController::ToolWindow::MaidenheadMap,
    AppController::ToolWindow::TextDecode,      AppController::ToolWindow::Practice,
    AppController::ToolWindow::VoiceKeyer,      AppController::ToolWindow::QuorvelNet,
    AppController::ToolWindow::CountryAliasEditor,
};

const QString kOperatingModeDidChange = QStringLiteral("OperatingModeDidChangeNotification");
const QString kQtcDidBecomeMain = QStringLiteral("QTCWindowDidBecomeMain");
const QString kQtcDidResignMain = QStringLiteral("QTCWindowDidResignMain");
} // namespace

// ---- Singleton and plug-in points ---------------------------------------------------------

AppController* AppController::sharedInstance()
{
    QMutexLocker lock(&g_mutex);
    if (!g_instance) {
        // The constructor runs with g_mutex held, and a QMutex is not recursive, so nothing it
        // executes may call sharedInstance() or databaseVersion(). The links it installs are
        // lambdas that call sharedInstance() when they are run, not while they are being made.
        g_instance = new AppController;
        lock.unlock();
        g_instance->registerDefaults();
    }
    return g_instance;
}

void AppController::resetSharedInstanceForTesting()
{
    AppController* old = nullptr;
    {
        // The pointer is cleared under the lock and the object deleted outside it, so a call to
        // sharedInstance() during the destruction does not wait for a lock this thread already
        // holds.
        QMutexLocker lock(&g_mutex);
        old = g_instance;
        g_instance = nullptr;
    }
    delete old;
}

AppController::AppController()
    : m_menuRouter(std::make_unique<MenuRouter>()), m_terminator([] { QCoreApplication::quit(); })
{
    // The status-message window exists from the start, so no early message is lost.
    m_toolWindows[size_t(ToolWindow::StatusMessages)] = new StatusMessagesToolController(this);
    // A log that becomes current closes the others and is the application's current log.
    connect(&LogDocumentController::shared(), &LogDocumentController::logWillBecomeCurrent, this,
            [this](Log* log) {
                closePreviousLogDocumentsAndSetCurrent(log, LogDocumentController::shared().currentPosition());
            });
    // Handed over as functions, so the log is looked up at each call and not fixed now.
    // qobject_cast gives null when there is no current log or the object is not a Log.
    CurrentLogActions::setProgramLinks(
        {[] { return qobject_cast<Log*>(sharedInstance()->currentLog()); },
         [](Log* log) { sharedInstance()->rebuildOperatorsMenuForLog(log); }});
}

AppController::~AppController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    UserDefaults::standard().removeObserver(this);
    // Of the tool windows only the status-message one is deleted here; those registered for other
    // slots through setToolWindow() are left alone. Deleting a null pointer does nothing, so a
    // window that is already gone is no special case.
    delete m_toolWindows[size_t(ToolWindow::StatusMessages)].data();
    delete m_gettingStarted.data();
}

void AppController::clearHooks()
{
    // The two registries are cleared before g_mutex is taken; the lock covers just the tables of
    // this file.
    ProgramRegistry::shared().clear();
    ExternalDeviceRegistry::shared().clearDeviceList();
    QMutexLocker lock(&g_mutex);
    versionSources().clear();
    phoneBandEdges() = {};
}

void AppController::setVersionSource(const QString& database, VersionSource source)
{
    QMutexLocker lock(&g_mutex);
    // An empty function removes the entry, after which databaseVersion() reports that no database
    // is loaded.
    if (source)
        versionSources().insert(database, std::move(source));
    else
        versionSources().remove(database);
}

QString AppController::databaseVersion(const QString& database)
{
    // The preference wins over a registered source, so a database that is loaded but switched off
    // is not reported by its version.
    if (database == QLatin1String("SCP") &&
        UserDefaults::standard().boolean(QStringLiteral("DoNotUseSCPDatabase")))
        return QStringLiteral("not in use (switched off in the preferences)");
    // The source is copied under the lock and called after its release, so it may take its time or
    // come back to setVersionSource() without a deadlock. An answer of blanks counts as none: " 12
    // " is reported as "12", and "  " as no database loaded.
    VersionSource source;
    {
        QMutexLocker lock(&g_mutex);
        source = versionSources().value(database);
    }
    const QString version = source ? source().trimmed() : QString();
    return version.isEmpty() ? QStringLiteral("no database loaded") : version;
}

void AppController::p_runHook(ProgramPoint point, const QVariantMap& info)
{
    ProgramRegistry::shared().run(point, info);
}

void AppController::p_step(ProgramPoint point, const std::function<void()>& work, const QVariantMap& info)
{
    // The name is recorded before the work, so the trace holds the order in which steps began. The
    // hooks run last and can count on what the step's own work has set up.
    m_trace.append(programPointName(point));
    if (work)
        work();
    p_runHook(point, info);
}

// ---- Phone sub-band edges -----------------------------------------------------------------

void AppController::setPhoneBandEdges(PhoneBandEdges source)
{
    QMutexLocker lock(&g_mutex);
    phoneBandEdges() = std::move(source);
}

QString AppController::phoneBandEdgesText(const QList<QPair<QString, qint64>>& edges)
{
    // One line per band follows the heading: a band named "40" with an edge of 7125000 becomes "40
    // : 7125000".
    QString text = QStringLiteral("# Phone Subband lower edges for each QuorvelLogger band, in Hz\n");
    for (const auto& [band, edge] : edges)
        text += QStringLiteral("%1 : %2\n").arg(band).arg(edge);
    return text;
}

void AppController::importPhoneBandEdgesFile()
{
    // Without an importer the user is told before any file is asked for. An empty path from the
    // chooser means that none was chosen, and nothing is read.
    const auto importer = phoneBandEdges().importFile;
    if (!importer) {
        informUser(tr("The band table is not available, so no phone band edges can be read."), true);
        return;
    }
    FileChoice choice;
    choice.kind = FileChoice::Kind::Open;
    choice.title = tr("Import Phone Band Edges");
    choice.allowedSuffixes = {QStringLiteral("txt")};
    const QString path = AlertPresenter::shared().chooseFile(choice);
    if (!path.isEmpty())
        importer(path);
}

void AppController::exportPhoneBandEdgesFile()
{
    const auto source = phoneBandEdges().edges;
    if (!source) {
        informUser(tr("The band table is not available, so no phone band edges can be written."), true);
        return;
    }
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.title = tr("Export Phone Band Edges");
    choice.proposedName = QStringLiteral("PhoneBandLowerEdgeFrequencies");
    choice.allowedSuffixes = {QStringLiteral("txt")};
    const QString path = AlertPresenter::shared().chooseFile(choice);
    if (path.isEmpty())
        return;
    // QSaveFile writes beside the target and replaces it at commit(), so a failed write leaves an
    // earlier file as it was. The failure goes to the program's log, with no alert.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(phoneBandEdgesText(source()).toUtf8()) < 0 ||
        !file.commit())
        qCWarning(lcApp, "Error writing file: %s", qUtf8Printable(QUrl::fromLocalFile(path).toString()));
}

// ---- Folders, version, station ------------------------------------------------------------

QString AppController::applicationSupportFolderURL()
{
    return AppFolders::applicationSupportFolder();
}
QString AppController::applicationScriptsFolderURL()
{
    return AppFolders::applicationScriptsFolder();
}
QString AppController::quorvelLoggerVersion()
{
    return AppInfo::versionString();
}
QString AppController::modificationDate(const QString& path)
{
    return AppFolders::modificationDate(path);
}
QString AppController::whichDatabaseFile(const QString& name)
{
    return AppFolders::whichDatabaseFile(name);
}

QString AppController::stationName()
{
    return AppInfo::stationName();
}

QString AppController::stationNameFromHostName(const QString& hostName)
{
    return AppInfo::stationNameFromHostName(hostName);
}

// ---- Life cycle -----------------------------------------------------------------------------

void AppController::registerDefaults()
{
    // Every date shown or parsed without an explicit zone is UTC.
    qputenv("TZ", "UTC");
    ::tzset();
}

void AppController::awakeFromNib()
{
    // A second call returns here, since running on would add every menu item again.
    if (m_menusBuilt)
        return;
    m_menusBuilt = true;
    MenuRouter& r = *m_menuRouter;
    r.addAction(QStringLiteral("File"), tr("Import Phone Band Edges…"),
                [this] { importPhoneBandEdgesFile(); });
    r.addAction(QStringLiteral("File"), tr("Export Phone Band Edges…"),
                [this] { exportPhoneBandEdgesFile(); });
    r.addSeparator(QStringLiteral("File"), MenuRouter::kPlaceLast);
    // Placed last, after the separator above. Quitting from the menu passes true, so the user is
    // asked first if the ConfirmQuit setting is on.
    r.addActionAt(
        MenuRouter::kPlaceLast, QStringLiteral("File"), tr("Quit QuorvelLogger"), [this] { requestQuit(true); },
        QKeySequence::Quit);
    r.addAction(QStringLiteral("Window"), tr("Status Messages"), [this] {
        if (auto* w = statusMessagesToolController())
            w->showWindow();
    });
    r.addAction(QStringLiteral("Help"), tr("Getting Started"), [this] { showGettingStartedWindow(); });
    r.addAction(QStringLiteral("Help"), tr("About QuorvelLogger"), [this] { showAbout(); });
    p_installActions();
}

void AppController::showAbout()
{
    Alert a;
    a.messageText = QStringLiteral("QuorvelLogger %1").arg(quorvelLoggerVersion());
    a.informativeText = tr("A contest logger for amateur-radio operators.");
    a.style = Alert::Style::Informational;
    AlertPresenter::shared().runModal(a);
}

void AppController::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    UserDefaults& defaults = UserDefaults::standard();

    // The steps run strictly in this order. Those without a function of their own exist for the
    // hooks registered at that point.
    p_step(ProgramPoint::SharedPartials);
    p_step(ProgramPoint::SetupPreferences);
    p_step(ProgramPoint::PossiblyChangeShortcuts);
    // The stored call is applied once now and again at each later change. The posting timer does
    // not exist yet, so myCallDidChange() posts no score at this point; the PostScoreTimer step
    // makes the first post.
    p_step(ProgramPoint::MyCallDidChange, [this, &defaults] {
        myCallDidChange();
        defaults.observe(QStringLiteral("MyCall"), this, [this](const QVariant&) { myCallDidChange(); });
    });
    p_step(ProgramPoint::ExternalDevices, [this] {
        // The list made here is the one that the reenable step, sleep, wake, window reopening and
        // quit go through later, so it must be filled before any of them.
        m_externalDevices = ExternalDeviceRegistry::shared().makeDeviceList();
        p_externalDevicesLaunch();
    });
    p_step(ProgramPoint::ConfigureSerialPorts);
    p_step(ProgramPoint::UpdateMenuItemTitles, [this] { p_updateMenuItemTitles(); });
    p_step(ProgramPoint::ObserveOperatingMode, [this] {
        NotificationCenter::defaultCenter().addObserver(
            this, kOperatingModeDidChange, [this](const Notification& n) { p_operatingModeDidChange(n); });
    });
    p_step(ProgramPoint::SpeechSynthesizer);
    p_step(ProgramPoint::EmitVersionInformation, [this] { p_emitVersionInformation(); });
    p_step(ProgramPoint::ObserveSleepAndWake, [this] {
        if (!m_sleepWatcher) {
            m_sleepWatcher = new SleepWatcher(this);
            connect(m_sleepWatcher, &SleepWatcher::willSleep, this, &AppController::willSleep);
            connect(m_sleepWatcher, &SleepWatcher::didWake, this, &AppController::didWake);
            m_sleepWatcher->start();
        }
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kQtcDidBecomeMain, [this](const Notification& n) {
            // The flag and the controller's own routing are set before the hooks run, so a hook
            // already finds the new state.
            m_qtcWindowIsMain = true;
            p_qtcWindowDidBecomeMainRouting();
            p_runHook(ProgramPoint::QtcWindowDidBecomeMain, n.userInfo);
        });
        center.addObserver(this, kQtcDidResignMain, [this](const Notification& n) {
            m_qtcWindowIsMain = false;
            p_runHook(ProgramPoint::QtcWindowDidResignMain, n.userInfo);
        });
    });
    p_step(ProgramPoint::ReenableDevices, [this] { p_externalDevicesReenable(); });
    p_step(ProgramPoint::PossiblyStartLocationManager);
    p_step(ProgramPoint::ScheduleSelectDefaultAntennas, [this] {
        // The step's own hooks run at launch, but the choice of antennas comes after the delay,
        // with a separate point for hooks that need it done.
        Clock::shared().singleShot(5.0, this, [this] {
            YXAntennaController::sharedInstance()->selectDefaultAntennas();
            p_runHook(ProgramPoint::SelectDefaultAntennas);
        });
    });
    p_step(ProgramPoint::AddObservers);
    p_step(ProgramPoint::EstablishSerialPortObservers);
    p_step(ProgramPoint::PostScoreTimer, [this] {
        m_postScoreTimer = Clock::shared().createTimer();
        m_postScoreTimer->setCallback([this] { doPostScore(); });
        m_postScoreTimer->start(60.0, true);
        // The timer first calls back after its interval, so without this the first post would come
        // that much later.
        doPostScore(); // once at once
    });
    p_step(ProgramPoint::PossiblyInstantiateVoiceKeyer);
    p_step(ProgramPoint::GettingStarted, [this, &defaults] {
        // A call made up of blanks counts as missing, so the window opens for it too.
        if (defaults.string(QStringLiteral("MyCall")).trimmed().isEmpty())
            showGettingStartedWindow();
    });
    p_step(ProgramPoint::SharedContestInformation);
    // A log made current before this step has its tool windows reopened after a delay of 1.0, and
    // this shot waits 2.0, so the log window takes the keyboard after they have opened.
    p_step(ProgramPoint::ScheduleMakeCurrentLogKey,
           [this] { Clock::shared().singleShot(2.0, this, [this] { makeCurrentLogKey(); }); });
    m_launched = true;
    // Emitted after m_launched is set, so a listener that calls applicationDidFinishLaunching()
    // again gets an immediate return.
    emit didFinishLaunching();
}

void AppController::p_emitVersionInformation()
{
    // The setting is passed on as the show argument of each line; the lines are sent to the status
    // log either way.
    const bool show = UserDefaults::standard().boolean(QStringLiteral("ShowStatusMessagesAtStartup"));
    informUser(QStringLiteral("Launched QuorvelLogger %1").arg(quorvelLoggerVersion()), show);
    informUser(
        QStringLiteral("Countries database version: %1").arg(databaseVersion(QStringLiteral("Countries"))),
        show);
    informUser(QStringLiteral("SCP database version: %1").arg(databaseVersion(QStringLiteral("SCP"))), show);
    informUser(
        QStringLiteral("RSGB Clubs database version: %1").arg(databaseVersion(QStringLiteral("RSGB Clubs"))),
        show);
}

void AppController::p_operatingModeDidChange(const Notification& n)
{
    // The log's part (radio-two entry frequency, transmit-focus frames) plugs in here.
    p_runHook(ProgramPoint::OperatingModeDidChange, n.userInfo);
    // Each change of operating mode puts transmission back on radio 0. The menu titles are updated
    // after that, and their hooks run last.
    RadioController::sharedInstance()->changeTransmitRadio(0);
    p_updateMenuItemTitles();
    p_runHook(ProgramPoint::UpdateMenuItemTitles);
}

void AppController::myCallDidChange()
{
    UserDefaults& defaults = UserDefaults::standard();
    setBlackCloudOp(ScorePoster::isMemberCall(defaults.string(QStringLiteral("MyCall"))));
    // The option is overwritten from the membership of the call, at launch and at each change of
    // MyCall, whatever value it held before.
    defaults.setBool(QLatin1String(ScorePoster::kShowOptionKey), m_blackCloudOp);
    if (m_postScoreTimer)
        doPostScore();
}

void AppController::doPostScore()
{
    p_runHook(ProgramPoint::DoPostScore);
}

void AppController::makeCurrentLogKey()
{
    // The current log's window takes the keyboard (brought forward, activated).
    if (auto* log = qobject_cast<Log*>(m_currentLog.data()))
        log->window().makeLogWindowKey();
    // The hooks run even when there is no current log.
    p_runHook(ProgramPoint::MakeCurrentLogKey);
}

void AppController::cancel()
{
    p_runHook(ProgramPoint::Cancel);
    p_cancelRouting(); // ends with the message engine's stop
}

bool AppController::applicationShouldTerminate(bool askFirst)
{
    // Once the closing steps have run, a further request is granted at once, without asking again
    // or repeating them.
    if (m_quitDone)
        return true;
    if (askFirst && UserDefaults::standard().boolean(QStringLiteral("ConfirmQuit"))) {
        Alert a;
        a.messageText = tr("Do you really want to Quit QuorvelLogger?");
        a.buttons = {tr("Yes"), tr("No")};
        // The alert answers with the index of the button, 0 for Yes; any other answer refuses.
        // Nothing has been changed by then, so the program simply goes on.
        if (AlertPresenter::shared().runModal(a) != 0)
            return false;
    }
    m_quitting = true;
    // Ends the settings observation of the menus; the observers made at launch stay.
    UserDefaults::standard().removeObserver(this);
    p_step(ProgramPoint::PrepareCurrentLogToClose);
    p_step(ProgramPoint::StopAudioRecorder);
    // Stopped before the remaining steps, so the timer asks for no post while the program is
    // closing.
    p_step(ProgramPoint::InvalidatePostScoreTimer, [this] {
        if (m_postScoreTimer)
            m_postScoreTimer->stop();
    });
    p_step(ProgramPoint::PracticeOff);
    p_step(ProgramPoint::SaveVisibilityStates, [this] { saveVisibilityStates(); });
    p_step(ProgramPoint::BuddiesQuit);
    // Comes after the steps that save window states, so that what they wrote to the settings is
    // included.
    UserDefaults::standard().sync();
    m_quitDone = true;
    return true;
}

bool AppController::requestQuit(bool askFirst)
{
    if (!applicationShouldTerminate(askFirst))
        return false;
    // Listeners are told after the closing steps and before the terminator, which by default asks
    // the Qt application to quit. When the user refuses, neither happens and the result is false.
    emit willTerminate();
    if (m_terminator)
        m_terminator();
    return true;
}

// ---- Messages -------------------------------------------------------------------------------

void AppController::informUser(const QString& text, bool show)
{
    StatusLog::shared().informUser(text, show);
}

void AppController::informUserOfError(const QLError& error)
{
    informUser(error.localizedDescription(), true);
}

void AppController::notifyUserOfError(const QLError& error, bool waitUntilDone)
{
    // The error is captured by copy, since the queued call may run after the caller's object is
    // gone. On the main thread the alert is shown directly, because waiting there for the main
    // thread would mean waiting for itself.
    auto present = [error] { AlertPresenter::shared().showError(error); };
    if (Dispatch::isMainThread())
        present();
    else if (waitUntilDone)
        Dispatch::onMainSync(present);
    else
        Dispatch::onMain(present);
}

// ---- Current log ----------------------------------------------------------------------------

void AppController::closePreviousLogDocumentsAndSetCurrent(QObject* log, OperatingPosition* position)
{
    m_compatibleContestName.clear();
    // Read before it is set below, as it tells whether this is the first log. This method never
    // clears it, so a second log passing through does not reopen the windows again.
    const bool hadLog = m_hadCurrentLog;
    m_currentLog = log;
    m_currentPosition = position;
    m_hadCurrentLog = true;
    // The entry status of the new position is observed before the hooks run, and they receive the
    // log itself in their info.
    p_observeEntryStatusOfLog(position);
    // Closing the other open logs belongs to the document list, which plugs in here.
    p_runHook(ProgramPoint::CurrentLogDidChange, {{QStringLiteral("log"), QVariant::fromValue(log)}});
    if (!hadLog)
        Clock::shared().singleShot(1.0, this, [this] { reopenWindows(); });
}

// ---- Devices --------------------------------------------------------------------------------

void AppController::p_externalDevicesLaunch()
{
    // The const view keeps the loop from detaching the Qt container, which would copy the list if
    // it were shared. An empty list makes this and the loops below do nothing.
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->launch();
}

void AppController::p_externalDevicesQuit()
{
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->quit();
}

void AppController::p_externalDevicesReenable()
{
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->reenable();
}

void AppController::p_externalDevicesSleep()
{
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->sleep();
}

void AppController::p_externalDevicesAwake()
{
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->awake();
}

void AppController::p_externalDevicesReopenWindow()
{
    for (ExternalDevice* d : std::as_const(m_externalDevices))
        d->reopenWindow();
}

void AppController::willSleep()
{
    m_trace.append(QStringLiteral("willSleep"));
    informUser(QStringLiteral("About to sleep"), false);
    // The devices go to sleep before the hooks run. didWake() keeps the same order, so a hook
    // there finds devices that have already been told to wake.
    p_externalDevicesSleep();
    p_runHook(ProgramPoint::Sleep);
}

void AppController::didWake()
{
    m_trace.append(QStringLiteral("didWake"));
    informUser(QStringLiteral("Waking from sleep"), false);
    p_externalDevicesAwake();
    p_runHook(ProgramPoint::Wake);
}

// ---- Tool windows ---------------------------------------------------------------------------

void AppController::setToolWindow(ToolWindow which, AuxiliaryWindowController* controller)
{
    // Count names no window, so it is ignored here, and toolWindow() answers null for it. A later
    // controller for the same slot replaces the earlier one without deleting it.
    if (which != ToolWindow::Count)
        m_toolWindows[size_t(which)] = controller;
}

AuxiliaryWindowController* AppController::toolWindow(ToolWindow which) const
{
    return which == ToolWindow::Count ? nullptr : m_toolWindows[size_t(which)].data();
}

StatusMessagesToolController* AppController::statusMessagesToolController() const
{
    // The cast is not checked at run time, so setToolWindow() must store nothing but a
    // StatusMessagesToolController in this slot.
    return static_cast<StatusMessagesToolController*>(toolWindow(ToolWindow::StatusMessages));
}

GettingStartedWindowController* AppController::gettingStartedWindowController() const
{
    return m_gettingStarted.data();
}

void AppController::showGettingStartedWindow()
{
    // Made on the first request and used again for as long as the pointer holds, so repeated
    // requests bring up the same window.
    if (!m_gettingStarted)
        m_gettingStarted = new GettingStartedWindowController(this);
    m_gettingStarted->showWindow();
}

void AppController::saveVisibilityStates()
{
    // Saving the states also quits the external devices, before any tool window is asked to save,
    // so this belongs to the closing of the program.
    p_externalDevicesQuit();
    for (ToolWindow w : kSaveOrder)
        if (AuxiliaryWindowController* c = toolWindow(w))
            c->saveVisibilityState();
    ActivityController::saveVisibilityState();
    PanadapterController::saveAllVisibilityStates();
}

void AppController::reopenWindows()
{
    m_trace.append(QStringLiteral("reopenWindows"));
    p_externalDevicesReopenWindow();
    // A slot without a controller is skipped, so a window has to be registered before this runs to
    // be restored. Activity and panadapter windows are kept by their own classes and follow last,
    // as they do when saving.
    for (ToolWindow w : kReopenOrder)
        if (AuxiliaryWindowController* c = toolWindow(w))
            c->reopen();
    ActivityController::reopen();
    PanadapterController::reopenAll();
}
