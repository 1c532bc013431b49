#pragma once
#include "platform/Error.h"
#include "platform/ExternalDevice.h"
#include "platform/NotificationCenter.h"
#include "app/ProgramRegistry.h"
#include "ui/ApplicationUi.h"

#include <array>
#include <functional>
#include <memory>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class Log;
#include "entry/OperatingPosition.h"
class AuxiliaryWindowController;
class QAction;
class QMenu;
class QUrl;
struct AppListeningState;
struct ListeningLinks;
class PositionSource;
class QLLocation;
class Speaker;
class GettingStartedWindowController;
class MenuRouter;
class SleepWatcher;
class StatusMessagesToolController;
class Timer;

// The application object: start-up and quit, sleep and wake, the device list, the current
// log, the status-message log and the tool windows. Everything here runs on the main thread
// except informUser / notifyUserOfError, which any thread may call.
//
// Components plug into the fixed sequences through the program registry (ProgramRegistry:
// work at a point, components, the device list) and into the version lines through version
// sources (setVersionSource), so the order of start-up and quit stays in this one file.
class AppController : public QObject, public ApplicationUi {
    Q_OBJECT
public:
    // The one application object, created on first call.
    static AppController* sharedInstance();
    // Deletes the application object (tests, benchmarks); the next sharedInstance makes a new one.
    static void resetSharedInstanceForTesting();

    // Forgets the registry's work and devices, the version sources and the phone band edges
    // (tests).
    static void clearHooks();

    // The version text of a reference database for the launch lines: "Countries", "SCP",
    // "RSGB Clubs". Without a source (or when it answers empty) the line says that no
    // database is loaded.
    using VersionSource = std::function<QString()>;
    static void setVersionSource(const QString& database, VersionSource source);
    static QString databaseVersion(const QString& database);

    // The band table's phone sub-band edges, for their import and export as a text file: the
    // band names in table order with the lower edge in hertz, and the reader of such a file.
    struct PhoneBandEdges {
        std::function<QList<QPair<QString, qint64>>()> edges;
        std::function<void(const QString& path)> importFile;
    };
    static void setPhoneBandEdges(PhoneBandEdges source);
    // The export file's text: a comment line, then "<band> : <edge>" per band.
    static QString phoneBandEdgesText(const QList<QPair<QString, qint64>>& edges);
    void importPhoneBandEdgesFile();
    void exportPhoneBandEdgesFile();

    // ---- Folders, version, station --------------------------------------------------------
    static QString applicationSupportFolderURL();
    static QString applicationScriptsFolderURL();
    static QString quorvelLoggerVersion();
    // This computer's name as a station name, stored with every QSO.
    static QString stationName();
    static QString stationNameFromHostName(const QString& hostName);
    static QString modificationDate(const QString& path); // "yyyy.MM.dd" or "N/A"
    static QString whichDatabaseFile(const QString& name);

    // ---- Life cycle -----------------------------------------------------------------------
    // Process-wide settings of the application object (UTC as the process time zone).
    void registerDefaults();
    // Builds the application menus. Called once, before the launch sequence.
    void awakeFromNib();
    void applicationDidFinishLaunching();
    bool hasFinishedLaunching() const { return m_launched; }
    // The points the sequences passed, in order (launch, then quit, sleep and wake).
    QStringList trace() const { return m_trace; }

    bool applicationShouldOpenUntitledFile() const { return false; }
    // Asks first when askFirst and "ConfirmQuit" is set; then runs the quit sequence (once)
    // and answers true. Answers false when the operator declines.
    bool applicationShouldTerminate(bool askFirst = true);
    // applicationShouldTerminate, then ends the event loop. SIGTERM and SIGINT come here
    // with askFirst false.
    bool requestQuit(bool askFirst) override;
    bool isQuitting() const { return m_quitting; }
    // What ends the program after the quit sequence (default: QCoreApplication::quit).
    void setTerminator(std::function<void()> terminator) { m_terminator = std::move(terminator); }

    // ---- Messages for the operator ----------------------------------------------------------
    // Appends a time-stamped line to the status-message log; show brings the window forward.
    void informUser(const QString& text, bool show);
    void informUserOfError(const QLError& error);
    // Shows the error as a modal alert on the main thread; from another thread, waits for the
    // operator when waitUntilDone.
    void notifyUserOfError(const QLError& error, bool waitUntilDone);

    // ---- The current log --------------------------------------------------------------------
    // The log whose window has just loaded becomes the current one. The first log of a launch
    // reopens the tool windows 1.0 s later.
    // The log that became current with its operating position (the entry lines the listening,
    // speech and focus commands act on); none for a log without lines.
    void closePreviousLogDocumentsAndSetCurrent(QObject* log, OperatingPosition* position = nullptr);
    QObject* currentLog() const { return m_currentLog.data(); }
    OperatingPosition* currentPosition() const { return m_currentPosition.data(); }
    void makeCurrentLogKey();
    void cancel() override;

    // ---- Devices ----------------------------------------------------------------------------
    const QList<ExternalDevice*>& externalDevices() const { return m_externalDevices; }
    void setExternalDevicesForTesting(const QList<ExternalDevice*>& devices) { m_externalDevices = devices; }
    void p_externalDevicesLaunch();
    void p_externalDevicesQuit();
    void p_externalDevicesReenable();
    void p_externalDevicesSleep();
    void p_externalDevicesAwake();
    void p_externalDevicesReopenWindow();
    void willSleep();
    void didWake();

    // ---- Tool windows -----------------------------------------------------------------------
    enum class ToolWindow {
        StatusMessages,
        GridInformation,
        PassInformation,
        RateTracker,
        Score,
        TimeTracker,
        GreatCircleMap,
        MaidenheadMap,
        TextDecode,
        Practice,
        VoiceKeyer,
        QuorvelNet,
        CountryAliasEditor,
        Count
    };
    // Registers a tool window for saving and reopening (not owned).
    void setToolWindow(ToolWindow which, AuxiliaryWindowController* controller);
    AuxiliaryWindowController* toolWindow(ToolWindow which) const;
    StatusMessagesToolController* statusMessagesToolController() const;
    GettingStartedWindowController* gettingStartedWindowController() const;
    void showGettingStartedWindow();
    void saveVisibilityStates();
    void reopenWindows();

    // ---- Application actions (AppControllerActions.cpp) -------------------------------------
    // Commands that reach the current log and change or toggle its rules, the menu titles that
    // follow the operating mode, the operators menu and the web links.
    void p_updateWebLinkItems();
    void p_installActions(); // once, from awakeFromNib
    // The contest chooser the actions run: window name ("ContestChooser", "ChangeRulesChooser")
    // and the name to show as unrecognised; answers a contest name or "Cancel". Null: the window.
    using ContestChooser = std::function<QString(const QString& windowName, const QString& unrecognized)>;
    static void setContestChooser(ContestChooser chooser);
    // Opens a web address or a file in the desktop's default application (tests replace it).
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);
    QString selectedContestName() const;
    QString compatibleContestName() const { return m_compatibleContestName; }
    void newLog();
    void toggleRecentLog();
    void changeContestRules();
    void toggleContestRules();
    // Log files in the order they were last used, newest first.
    QStringList recentLogFiles() const;
    void noteRecentLogFile(const QString& path);
    void showPreferences();
    void showSettingsForTag(int tag);
    void toggleLogTableColumnVisibility(QAction* sender);
    void showSentExchangeEditor();
    void openWebSite(int tag);
    // The twelve web locations; a link whose site has no configured address is empty.
    static QList<QUrl> configureWebSiteArray();
    void showGuide();
    // The user guide's file in the resource folder.
    static QString guideFileName();
    void toggleKeyboardMode();
    bool immediateMorseMode() const { return m_immediateMorseMode; }
    void didChangeMagicMessageSpecialKey();
    void didChangeMagicMessageVersion(int tag);
    void p_updateMenuItemTitles();
    void p_updateMenuItemShortcuts();
    void p_possiblyChangeShortcuts();
    // "focusRunQsoEntryMenuItemTitle" and the other title fields, "magicMessageMenuItemTitle".
    QString menuItemTitle(const QString& field) const { return m_menuItemTitles.value(field); }
    // The application's log-table column menu (items tagged with their column-menu tag).
    QMenu* tableColumnsViewMenu() const { return m_tableColumnsViewMenu; }
    // Operators menu.
    void rebuildOperatorsMenu(const QStringList& operatorCalls);
    // The operators menu from a log's operators, sorted without regard to case.
    void rebuildOperatorsMenuForLog(const Log* log);
    void chooseOperator(QAction* sender);
    void changeOperator(const QString& call);
    QString selectedOperatorCall() const;
    QMenu* operatorsMenu() const { return m_operatorsMenu; }
    // File ▸ Open Recent: the recent logs, most recent first, and "Clear Menu".
    QMenu* recentLogsMenu() const { return m_recentLogsMenu; }

    MenuRouter& menuRouter() override { return *m_menuRouter; }
    QObject* applicationObject() override { return this; }
    Timer* postScoreTimer() const { return m_postScoreTimer.get(); }
    // Live score posting: whether "MyCall" is in the first scoreboard service's member list.
    bool isBlackCloudOp() const { return m_blackCloudOp; }
    void setBlackCloudOp(bool member) { m_blackCloudOp = member; }
    // Recomputes the membership, stores it as "ShouldShowPostScoreOption" and, once the score
    // timer exists, runs a posting pass at once.
    void myCallDidChange();
    bool qtcWindowIsMain() const { return m_qtcWindowIsMain; }

    // ---- Two-radio listening, spoken status, station position (AppControllerListening.cpp) ----
    void setListeningLinks(const ListeningLinks& links);
    const ListeningLinks& listeningLinks() const;
    void listenToRadio1();
    void listenToRadio2();
    void listenToBothRadios();
    void initializeRouting();
    void listenToRadio1Action();
    void listenToRadio2Action();
    void listenToBothRadiosAction();
    void drux2T2R2BSIQAction();
    void drux2T2RRadio1Action();
    void drux2T2RRadio2Action();
    void immediateMorseModeDidChange(bool on);
    void toggleLocationService(bool on) override;
    void changeGrid(const QString& grid);
    void speakNextSerial();
    void speakRadio1Status();
    void speakRadio2Status();
    QLLocation myLocation() const;
    // The country position of a call (CQ country list); false when the call has no country.
    static bool locationForCall(const QString& call, QLLocation* location);
    // The same over a given country database.
    static bool locationForCall(const class Countries& countries, const QString& call, QLLocation* location);
    void possiblyStartLocationManager();
    void startLocationManager();
    void addObservers();
    // The speech synthesiser (made by the launch, or given by a test) and the position source.
    void setSpeaker(std::unique_ptr<Speaker> speaker);
    Speaker* voiceSynth() const;
    void setPositionSourceFactory(std::function<std::unique_ptr<PositionSource>()> factory);
    PositionSource* locationManager() const;
    void p_createSpeechSynthesizer();
    void p_speakString(const QString& text, const QString& voice = {});
    void p_qsoEntryStatusChange(const QString& keyPath, const QString& oldValue, const QString& newValue);
    void p_possiblyInstantiateVoiceKeyer();
    // The voice keyer window (none when the machine has no voice) and the message editors.
    AuxiliaryWindowController* voiceKeyerController() const;
    AuxiliaryWindowController* morseMessagesEditorPanelController() const;
    AuxiliaryWindowController* dataMessagesEditorPanelController() const;
    // A voice keyer type menu item (tag 0 radio 1, otherwise radio 2): with Ctrl held, toggles
    // that radio's type between DVR and speech and shows the voice keyer window.
    void changeVoiceKeyerType(int tag, Qt::KeyboardModifiers modifiers);
    void p_observeEntryStatusOfLog(OperatingPosition* position);

signals:
    // The keyboard Morse mode was switched (toggleKeyboardMode).
    void immediateMorseModeChanged(bool on);
    void menuItemTitlesChanged();
    void didFinishLaunching();
    void willTerminate();

private:
    AppController();
    ~AppController() override;

    void p_step(ProgramPoint point, const std::function<void()>& work = {}, const QVariantMap& info = {});
    void p_runHook(ProgramPoint point, const QVariantMap& info = {});
    void p_emitVersionInformation();
    void p_operatingModeDidChange(const Notification& n);
    void doPostScore();
    void showAbout();

    QList<ExternalDevice*> m_externalDevices;
    std::unique_ptr<Timer> m_postScoreTimer;
    std::unique_ptr<MenuRouter> m_menuRouter;
    std::array<QPointer<AuxiliaryWindowController>, size_t(ToolWindow::Count)> m_toolWindows;
    QPointer<GettingStartedWindowController> m_gettingStarted;
    QPointer<QObject> m_currentLog;
    QPointer<OperatingPosition> m_currentPosition;
    SleepWatcher* m_sleepWatcher = nullptr;
    std::function<void()> m_terminator;
    QStringList m_trace;
    QString m_compatibleContestName;
    QHash<QString, QString> m_menuItemTitles;
    QMenu* m_operatorsMenu = nullptr;        // owned
    QMenu* m_recentLogsMenu = nullptr;       // owned
    QList<QAction*> m_webLinkItems;          // Help's links, by tag
    void rebuildRecentLogsMenu();
    QMenu* m_tableColumnsViewMenu = nullptr; // owned
    bool m_immediateMorseMode = false;
    bool m_actionsInstalled = false;
    bool m_hadCurrentLog = false;
    bool m_menusBuilt = false;
    bool m_launched = false;
    bool m_quitting = false;
    bool m_quitDone = false;
    bool m_qtcWindowIsMain = false;
    bool m_blackCloudOp = false;
    // Listening, speech and position state (AppControllerListening.cpp).
    AppListeningState& p_listening() const;
    void p_cancelRouting();
    void p_qtcWindowDidBecomeMainRouting();
    mutable std::shared_ptr<AppListeningState> m_listening;
};
