// The application's commands that reach the current log: new log, switching between the two
// most recent logs, changing and toggling the contest rules, the log-table column menu, the
// settings panes, the web links and the guide; the menu titles that follow the operating mode
// and the magic-message version; the operators menu.
#include "app/wiring/UrlOpening.h"
#include <optional>
#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include "app/AppController.h"
#include "app/ProgramRegistry.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "ui/log/LogTableColumns.h"
#include "ui/log/LogWindow.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"

// Turns menu commands into work on the current log, on shared settings or on a web address.
// p_installActions() builds the menus once and connects them to the handlers below; after that,
// control comes from menu clicks and from two signals, a changed setting and a changed current
// log. The recent-log list and the operator choice are kept in the settings, and their menus are
// rebuilt from there, while m_compatibleContestName remembers in memory which rules
// toggleContestRules() may swap back to. Opening or making another log clears that name, because
// it belongs to the log whose rules were changed.
Q_LOGGING_CATEGORY(lcAppActions, "quorvellogger.app.actions")

namespace {
const QString kRecentLogFiles = QStringLiteral("RecentLogFiles");
// With ten files stored, noting an eleventh drops the last entry, which is the one used longest
// ago.
constexpr int kRecentLogLimit = 10;

// Holds the replacement for the contest chooser window. As a function-local static it is created
// on first use, so it does not depend on the initialisation order of other globals. While it is
// empty, runChooser() shows the real window.
AppController::ContestChooser& contestChooser()
{
    static AppController::ContestChooser chooser;
    return chooser;
}

// Same pattern as contestChooser(): an empty function means that addresses go to the desktop.
std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// Web links and the guide both pass through here, so one replaced opener catches them together.
// The result tells whether the address was handed over; showGuide() relies on it to report a
// failure.
bool openUrl(const QUrl& url)
{
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

QString runChooser(const QString& windowName, const QString& unrecognized)
{
    if (contestChooser())
        return contestChooser()(windowName, unrecognized);
    return ContestChooserWindow::chooseContest(windowName, unrecognized);
}

Log* theCurrentLog()
{
    return LogDocumentController::shared().currentLog();
}

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

// The sites of the web links: the setting holding each site's address, and a public address
// where the site is a public one. The program's own site has no built-in address.
struct WebLink {
    // Doubles as the menu text and as the name used in the "No web address" message.
    const char* title;
    // Name of the setting, not an address. It must end in "WebSiteAddress" or "GuideAddress", or a
    // change to it will not refresh the menu items.
    const char* siteSetting;
    // Appended to the site as it stands, query and fragment included. It is either empty or begins
    // with a slash, because configureWebSiteArray() strips trailing slashes from the site.
    const char* path;
};
// An entry's position is its tag, 0 to 11 here. configureWebSiteArray() and m_webLinkItems use the
// same positions, so reordering the table changes what a tag passed to openWebSite() opens. The
// table has to stay below 100 entries, since tags 100 and 101 mean the contest rules pages.
const WebLink kWebLinks[] = {
    {"Release History", "ProgramWebSiteAddress", "/QuorvelLogger/history.html"},
    {"QuorvelLogger Home Page", "ProgramWebSiteAddress", "/QuorvelLogger/index.html"},
    {"DXSpider User Manual", "DXSpiderWebSiteAddress", "/main/usermanual_en.html#toc10"},
    {"Weekly Contests", "ContestCalendarWebSiteAddress", "/weeklycont.php"},
    {"Contest Score Reports", "ScoreReportingWebSiteAddress", ""},
    {"BlackCloudOps Scoreboard", "ScoreboardWebSiteAddress", ""},
    {"DX Cluster Telnet Nodes", "DXClusterNodesWebSiteAddress", "/telnet/index.php?software=DX%20Spider"},
    {"Antenna Switch Test Documentation", "ProgramWebSiteAddress",
     "/QuorvelLogger/Resources/YXAntennaTestDocumentation.pdf"},
    {"Voice Recorder Guide", "VoiceRecorderGuideAddress", ""},
    {"Support", "ProgramWebSiteAddress", "/QuorvelLogger/support.html"},
    {"Maps", "ProgramWebSiteAddress", "/Maps/index.html"},
    {"WWV Geophysical Alert", "SpaceWeatherWebSiteAddress", "/products/geophysical-alert-wwv-text"},
};

// The preference panes by settings tag.
const char* const kSettingsPanes[] = {"ActivityPreferences", "DXClusterPreferences", "LoggingPreferences",
                                      "MessagesPreferences", "NewLogPreferences",    "OperatingPreferences"};
} // namespace

// Shared by the whole process, not kept per controller. Passing an empty function brings the
// chooser window back.
void AppController::setContestChooser(ContestChooser chooser)
{
    contestChooser() = std::move(chooser);
}

// Lets code outside this unit open an address through the same route, so an opener set with
// setUrlOpener() applies to it as well.
bool openUrlInDefaultApplication(const QUrl& url)
{
    return openUrl(url);
}

void AppController::setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

// Builds the menu entries and makes the connections. m_menuRouter must already be set, because it
// is dereferenced without a test.
void AppController::p_installActions()
{
    // A second run would add the menu entries again and connect the signals twice, so that one log
    // change would be handled two times.
    if (m_actionsInstalled)
        return;
    m_actionsInstalled = true;
    // Has to come before p_updateWebLinkItems() below, which reads these keys to decide which
    // links are enabled. An empty address leaves its links disabled until the setting is filled
    // in.
    defaults().registerDefaults({
        {QStringLiteral("ProgramWebSiteAddress"), QString()},
        {QStringLiteral("DXSpiderWebSiteAddress"), QStringLiteral("https://www.dxcluster.org")},
        {QStringLiteral("ContestCalendarWebSiteAddress"), QStringLiteral("https://www.contestcalendar.com")},
        {QStringLiteral("ScoreReportingWebSiteAddress"), QStringLiteral("https://www.3830scores.com")},
        {QStringLiteral("ScoreboardWebSiteAddress"), QString()},
        {QStringLiteral("DXClusterNodesWebSiteAddress"), QString()},
        {QStringLiteral("VoiceRecorderGuideAddress"), QString()},
        {QStringLiteral("SpaceWeatherWebSiteAddress"), QStringLiteral("https://www.swpc.noaa.gov")},
    });

    MenuRouter& r = *m_menuRouter;
    const QString file = QStringLiteral("File"), edit = QStringLiteral("Edit"),
                  window = QStringLiteral("Window"), help = QStringLiteral("Help");
    r.addAction(file, tr("Change Log's Contest Rules…"), [this] { changeContestRules(); });
    r.addAction(file, tr("Toggle Contest Rules"), [this] { toggleContestRules(); });
    r.addAction(file, tr("Switch to Previous Log"), [this] { toggleRecentLog(); });
    // The menus made here have no parent widget; the handler for destroyed further down deletes
    // them.
    m_recentLogsMenu = new QMenu(tr("Open Recent"));
    m_recentLogsMenu->setObjectName(QStringLiteral("recentLogsMenu"));
    r.addActionAt(MenuRouter::kPlaceFileOpenRecent, file, tr("Open Recent"), {})->setMenu(m_recentLogsMenu);
    rebuildRecentLogsMenu();

    m_operatorsMenu = new QMenu(tr("Operator"));
    m_operatorsMenu->setObjectName(QStringLiteral("operatorsMenu"));
    r.addAction(edit, tr("Operator"), {})->setMenu(m_operatorsMenu);
    r.addAction(edit, tr("Sent Exchange…"), [this] { showSentExchangeEditor(); });

    r.addAction(
        edit, tr("Preferences…"), [this] { showPreferences(); }, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_tableColumnsViewMenu = new QMenu(tr("Log Table Columns"));
    m_tableColumnsViewMenu->setObjectName(QStringLiteral("tableColumnsViewMenu"));
    // The tag stored in the item's data ties it to its column; toggleLogTableColumnVisibility()
    // reads it back from there.
    for (int tag : LogTableColumns::menuTags()) {
        QAction* item = m_tableColumnsViewMenu->addAction(
            LogTableColumns::defaultTitle(LogTableColumns::identifierForMenuTag(tag)));
        item->setCheckable(true);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, item] {
            // Qt has already flipped a checkable action when triggered arrives, so this puts the
            // old mark back. Example: a shown column is checked, the click unchecks it, this line
            // checks it again, and toggleLogTableColumnVisibility() then unchecks it and hides the
            // column. Without this line the two flips would cancel out and the column would stay
            // shown.
            item->setChecked(!item->isChecked()); // the command flips the mark itself
            toggleLogTableColumnVisibility(item);
        });
    }
    r.addAction(window, tr("Log Table Columns"), {})->setMenu(m_tableColumnsViewMenu);
    // The log window is given the same menu object, so the marks seen there and in the Window menu
    // are the same ones.
    LogWindow::setApplicationColumnsMenu(m_tableColumnsViewMenu);

    r.addSeparator(help);
    r.addAction(help, tr("QuorvelLogger Guide"), [this] { showGuide(); });
    m_webLinkItems.clear();
    // Items are appended in tag order, which lets p_updateWebLinkItems() match item and link by
    // index.
    for (int tag = 0; tag < int(std::size(kWebLinks)); ++tag)
        m_webLinkItems << r.addAction(help, tr(kWebLinks[tag].title), [this, tag] { openWebSite(tag); });
    // A link without an address is shown disabled, its tooltip saying why.
    p_updateWebLinkItems();
    // The suffix test covers the site settings named in kWebLinks, so a link is enabled or
    // disabled as soon as its address changes, without a restart.
    connect(&defaults(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key.endsWith(QLatin1String("WebSiteAddress")) || key.endsWith(QLatin1String("GuideAddress")))
            p_updateWebLinkItems();
    });
    r.addAction(help, tr("Contest Rules Summary"), [this] { openWebSite(100); });
    r.addAction(help, tr("Contest Rules Web Site"), [this] { openWebSite(101); });

    // The menus belong to the application object.
    QMenu* operators = m_operatorsMenu;
    // Copied into locals for the handler below: destroyed is emitted by the QObject destructor,
    // when the members of AppController no longer exist, so the lambda must not reach them through
    // this.
    QMenu* columns = m_tableColumnsViewMenu;
    QMenu* recent = m_recentLogsMenu;
    connect(this, &QObject::destroyed, [operators, columns, recent] {
        // Taken back before the deletes, so that the log window is not left holding a pointer to a
        // deleted menu.
        LogWindow::setApplicationColumnsMenu(nullptr);
        delete operators;
        delete columns;
        delete recent;
    });
    // Every log that becomes current is the most recent one.
    connect(&LogDocumentController::shared(), &LogDocumentController::currentLogChanged, this,
            [this](Log* log) {
                // A null log means that none is current. The recent list and the operators menu
                // then stay as they were.
                if (!log)
                    return;
                noteRecentLogFile(log->filePath());
                rebuildOperatorsMenuForLog(log);
            });
    p_updateMenuItemTitles();
}

// ---- New log, recent logs ---------------------------------------------------------------------

QString AppController::selectedContestName() const
{
    return LogDocumentController::selectedContestName();
}

// The remembered rules name is dropped only when a log was really made; after a cancelled chooser
// the old log is still current and can still toggle its rules.
void AppController::newLog()
{
    // The document controller runs the chooser and keeps its choice; "Cancel" makes no log.
    if (LogDocumentController::shared().newLog())
        m_compatibleContestName.clear();
}

QStringList AppController::recentLogFiles() const
{
    return defaults().stringArray(kRecentLogFiles);
}

// Moves the file to the front of the stored list, newest first. An untitled log with an empty path
// is ignored.
void AppController::noteRecentLogFile(const QString& path)
{
    if (path.isEmpty())
        return;
    // Entries are compared as text, so they are stored as absolute paths; toggleRecentLog() builds
    // its comparison value in the same way. Symbolic links are not resolved.
    const QString canonical = QFileInfo(path).absoluteFilePath();
    QStringList files = recentLogFiles();
    // Removing before prepending keeps the list free of duplicates: noting C in A, B, C gives C,
    // A, B.
    files.removeAll(canonical);
    files.prepend(canonical);
    while (files.size() > kRecentLogLimit)
        files.removeLast();
    defaults().setValue(kRecentLogFiles, files);
    // Queued: the item that opened the log may still be delivering its signal.
    QMetaObject::invokeMethod(this, [this] { rebuildRecentLogsMenu(); }, Qt::QueuedConnection);
}

void AppController::rebuildRecentLogsMenu()
{
    if (!m_recentLogsMenu)
        return;
    m_recentLogsMenu->clear();
    const QStringList files = recentLogFiles();
    for (const QString& path : files) {
        QAction* item = m_recentLogsMenu->addAction(QFileInfo(path).fileName());
        item->setToolTip(path);
        item->setData(path);
        // The path is captured by value because the item is deleted when the menu is next rebuilt.
        // The remembered rules name is cleared only if the log opened.
        connect(item, &QAction::triggered, this, [this, path] {
            if (LogDocumentController::shared().openLog(path))
                m_compatibleContestName.clear();
        });
    }
    m_recentLogsMenu->addSeparator();
    QAction* clear = m_recentLogsMenu->addAction(tr("Clear Menu"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, [this] {
        defaults().setValue(kRecentLogFiles, QStringList());
        // Queued because a direct rebuild would clear the menu and delete this very action while
        // its signal is still being delivered.
        QMetaObject::invokeMethod(this, [this] { rebuildRecentLogsMenu(); }, Qt::QueuedConnection);
    });
}

// Switches back and forth between two logs. With the list B, A and B current, the target is A;
// once A is current, noteRecentLogFile() makes the list A, B, so the next call returns to B. A
// contact begun in the pounce entry line travels along.
void AppController::toggleRecentLog()
{
    // Every change of a log is written when it is made, so there is nothing unsaved to keep.
    const QStringList recent = recentLogFiles();
    if (recent.size() < 2)
        return;
    Log* log = theCurrentLog();
    const QString current = log ? QFileInfo(log->filePath()).absoluteFilePath() : QString();
    // If the first entry is not the current log, for example when no log is open, the first entry
    // itself is the target.
    const QString target = recent.first() == current ? recent.at(1) : recent.first();
    // Copied before the other log is opened, since from then on the entry line of the old log is
    // no longer the one being worked with. An empty call sign means there is nothing to carry.
    std::optional<TransientQso> carried;
    if (OperatingPosition* position = LogDocumentController::shared().positionForLog(log))
        if (!position->entryControllerForPounce()->hisCall().isEmpty())
            carried = position->entryControllerForPounce()->qso();
    // A save that is still pending is carried out now, before another log takes over.
    if (log && log->documentSavePending()) {
        log->setDocumentSavePending(false);
        log->saveDocument();
    }
    Log* opened = LogDocumentController::shared().openLog(target);
    if (!opened)
        return;
    m_compatibleContestName.clear();
    OperatingPosition* position = LogDocumentController::shared().positionForLog(opened);
    if (!carried || !position)
        return;
    position->entryControllerForPounce()->changeToQso(*carried);
    // The position may be gone by the time the block runs; the guarded pointer then reads as null
    // and the block does nothing.
    QPointer<OperatingPosition> guard(position);
    Dispatch::onMain([guard] {
        if (!guard)
            return;
        guard->changeKeyboardFocusToPounce();
        guard->log().window().select();
    });
}

// ---- Contest rules ----------------------------------------------------------------------------

void AppController::changeContestRules()
{
    Log* log = theCurrentLog();
    if (!log || !log->contestRules())
        return;
    const QString mode = log->category().mode;
    const QString choice =
        runChooser(QStringLiteral("ChangeRulesChooser"), log->contestRules()->contestName());
    // Stored before the test for "Cancel", so the selected name reflects the last answer of the
    // chooser, even a cancelled one.
    LogDocumentController::setSelectedContestName(choice);
    if (choice.isEmpty() || choice == QLatin1String("Cancel"))
        return;
    const QDateTime start = log->contestEvent().startDate;
    const QString oldName = log->contestRules()->contestName();
    // An incompatible choice is reported but still carried out; only the way back is closed, since
    // toggleContestRules() does nothing while the remembered name is empty.
    if (ContestInformation::contestNamedIsCompatibleWithContestNamed(oldName, choice)) {
        m_compatibleContestName = oldName;
    } else {
        m_compatibleContestName.clear();
        informUser(QStringLiteral("The rules for %1 are not compatible with %2").arg(oldName, choice), true);
    }
    log->replaceContestRules(choice);
    // The change keeps the log's start date and category mode.
    QLError error;
    // The event is read again after the replacement, so that only its start date is put back and
    // the rest stays as the new rules left it.
    ContestEvent event = log->contestEvent();
    if (event.startDate != start) {
        event.startDate = start;
        if (!log->setContestEvent(event, &error))
            informUserOfError(error);
    }
    if (log->category().mode != mode && !log->setCategoryMode(mode, &error))
        informUserOfError(error);
    // The table and panels are reconfigured only if the front log window shows this log; another
    // log's window keeps its layout.
    if (LogWindow* w = LogWindow::current(); w && w->log() == log) {
        w->p_configureLogTable();
        w->p_configurePanels();
    }
    log->window().scorePanelUpdate();
}

// Swaps the active and the remembered rules. After a change from A to B the remembered name is A;
// one call makes A active and remembers B, and the next reverses that.
void AppController::toggleContestRules()
{
    Log* log = theCurrentLog();
    if (m_compatibleContestName.isEmpty() || !log || !log->contestRules())
        return;
    const QString current = log->contestRules()->contestName();
    log->replaceContestRules(m_compatibleContestName);
    m_compatibleContestName = current;
    if (LogWindow* w = LogWindow::current(); w && w->log() == log) {
        w->p_configureLogTable();
        w->p_configurePanels();
    }
    log->window().scorePanelUpdate();
}

// ---- Panes, columns, editor -------------------------------------------------------------------

void AppController::showPreferences()
{
    p_runHook(ProgramPoint::ShowPreferences, {{QStringLiteral("identifier"), QString()}});
}

// Tags run from 0 to 5 and index kSettingsPanes, so 1 asks for "DXClusterPreferences". Other tags
// are ignored.
void AppController::showSettingsForTag(int tag)
{
    if (tag < 0 || tag >= int(std::size(kSettingsPanes)))
        return;
    p_runHook(ProgramPoint::ShowPreferences,
              {{QStringLiteral("identifier"), QString::fromLatin1(kSettingsPanes[tag])}});
}

// Expects the item to carry its old mark and flips that itself, then applies the new state to the
// front window. Without a log window only the mark changes.
void AppController::toggleLogTableColumnVisibility(QAction* sender)
{
    if (!sender)
        return;
    const bool on = !sender->isChecked();
    sender->setCheckable(true);
    sender->setChecked(on);
    const int tag = sender->data().toInt();
    if (LogWindow* w = LogWindow::current())
        w->changeColumnVisibility(tag, on);
}

void AppController::showSentExchangeEditor()
{
    if (theCurrentLog())
        p_runHook(ProgramPoint::ShowSentExchangeEditor);
}

// ---- Web links, guide, keyboard mode ----------------------------------------------------------

QList<QUrl> AppController::configureWebSiteArray()
{
    QList<QUrl> links;
    for (const WebLink& link : kWebLinks) {
        const QString site = defaults().string(QLatin1String(link.siteSetting)).trimmed();
        const QUrl base(site, QUrl::StrictMode);
        if (site.isEmpty() || !base.isValid() ||
            (base.scheme() != QLatin1String("https") && base.scheme() != QLatin1String("http"))) {
            links << QUrl();
            continue;
        }
        QString text = site;
        while (text.endsWith(u'/'))
            text.chop(1);
        links << QUrl(text + QString::fromLatin1(link.path));
    }
    return links;
}

// Accepts a tag of kWebLinks, or 100 and 101 for the summary and web site of the current contest.
// An unconfigured table link is reported to the user, while a contest page that is missing or not
// https is passed over silently.
void AppController::openWebSite(int tag)
{
    QUrl url;
    if (tag >= 0 && tag < int(std::size(kWebLinks))) {
        url = configureWebSiteArray().at(tag);
        if (url.isEmpty()) {
            informUser(QStringLiteral("No web address is configured for %1")
                           .arg(QLatin1String(kWebLinks[tag].title)),
                       false);
            return;
        }
    } else if (tag == 100 || tag == 101) {
        const Log* log = theCurrentLog();
        const ContestRulesBase* rules = log ? log->contestRules() : nullptr;
        if (!rules)
            return;
        url = tag == 100 ? rules->contestRulesSummary() : rules->contestRulesWebSite();
        if (url.isEmpty() || url.scheme() != QLatin1String("https"))
            return;
    } else {
        return;
    }
    openUrl(url);
}

QString AppController::guideFileName()
{
    return QStringLiteral("QuorvelLoggerGuide.html");
}

void AppController::showGuide()
{
    // The user guide ships in the resource folder as HTML, for the desktop's browser.
    const QString path = AppFolders::resourcePath(guideFileName());
    // The tests run from left to right, so the opener is tried only for a file that exists. An
    // unknown folder, a missing file and a refused open all end in the same message.
    if (path.isEmpty() || !QFileInfo::exists(path) || !openUrl(QUrl::fromLocalFile(path))) {
        const QString shown = path.isEmpty() ? guideFileName() : path;
        qCWarning(lcAppActions, "Yikes, unable to open guide:, %s", qUtf8Printable(shown));
        informUser(tr("Unable to open the user guide %1: is a web browser installed?").arg(shown), true);
    }
}

// The loop is bounded by both lists, so it does nothing while no items have been installed.
void AppController::p_updateWebLinkItems()
{
    const QList<QUrl> links = configureWebSiteArray();
    for (int tag = 0; tag < int(std::size(kWebLinks)) && tag < m_webLinkItems.size(); ++tag) {
        QAction* item = m_webLinkItems.at(tag);
        if (!item)
            continue;
        const bool configured = !links.at(tag).isEmpty();
        item->setEnabled(configured);
        item->setToolTip(configured ? links.at(tag).toString()
                                    : tr("No web address is configured for this link: set %1 in the settings file.")
                                          .arg(QLatin1String(kWebLinks[tag].siteSetting)));
    }
}

// Acts on the operating mode of the radio. Modes 3 and 4 flip the immediate Morse flag and
// announce it, and 10 and 11 show the decode panel. With no radio the mode counts as 0, which does
// nothing.
void AppController::toggleKeyboardMode()
{
    const Radio* radio = RadioController::sharedInstance()->radio(2);
    const quint64 mode = radio ? radio->radioMode() : 0;
    if (mode == 3 || mode == 4) {
        m_immediateMorseMode = !m_immediateMorseMode;
        emit immediateMorseModeChanged(m_immediateMorseMode);
    } else if (mode == 10 || mode == 11)
        p_runHook(ProgramPoint::ShowTextDecodePanel);
}

// ---- Menu titles and shortcuts ----------------------------------------------------------------

void AppController::didChangeMagicMessageSpecialKey()
{
    p_updateMenuItemTitles();
}

// Valid tags are 0 to 2. Anything else is reported and stored as 0, so p_updateMenuItemTitles()
// finds a version it has a title for.
void AppController::didChangeMagicMessageVersion(int tag)
{
    if (tag < 0 || tag > 2) {
        informUser(QStringLiteral("Encountered corrupted Magic Message Version preference value"), true);
        tag = 0;
    }
    defaults().setInteger(QStringLiteral("MagicMessageProtocolVersion"), tag);
    p_updateMenuItemTitles();
}

// Fills m_menuItemTitles from the settings and then emits one signal, so listeners see the whole
// set already updated.
void AppController::p_updateMenuItemTitles()
{
    qint64 configuration = defaults().integer(QStringLiteral("RadioConfiguration"));
    if (configuration < 0 || configuration > 2) {
        // The corrected value is written back as well as used here, so later readers of the
        // setting also find 1.
        defaults().setInteger(QStringLiteral("RadioConfiguration"), 1);
        informUser(QStringLiteral("Encountered corrupted OperatingMode preference value"), true);
        configuration = 1;
    }
    const bool twoRadios = configuration == 0;
    auto& t = m_menuItemTitles;
    t[QStringLiteral("focusRunQsoEntryMenuItemTitle")] =
        twoRadios ? QStringLiteral("Focus Radio 1 QSO Entry") : QStringLiteral("Focus Run QSO Entry");
    t[QStringLiteral("focusPounceQsoEntryMenuItemTitle")] =
        twoRadios ? QStringLiteral("Focus Radio 2 QSO Entry") : QStringLiteral("Focus Pounce QSO Entry");
    t[QStringLiteral("focusTransmitRunMenuItemTitle")] =
        twoRadios ? QStringLiteral("Transmit on Radio 1") : QStringLiteral("Focus Transmit Run");
    t[QStringLiteral("focusTransmitPounceMenuItemTitle")] =
        twoRadios ? QStringLiteral("Transmit on Radio 2") : QStringLiteral("Focus Transmit Pounce");
    t[QStringLiteral("focusTransmitToggleMenuItemTitle")] =
        twoRadios ? QStringLiteral("Toggle Transmit Radio") : QStringLiteral("Toggle Transmit Focus");
    t[QStringLiteral("doCopyRunToPounceMenuItemTitle")] =
        twoRadios ? QStringLiteral("Copy Radio 1 to Radio 2") : QStringLiteral("Copy Run to Pounce");
    t[QStringLiteral("doCopyPounceToRunMenuItemTitle")] =
        twoRadios ? QStringLiteral("Copy Radio 2 to Radio 1") : QStringLiteral("Copy Pounce to Run");
    switch (defaults().integer(QStringLiteral("MagicMessageProtocolVersion"))) {
    case 0:
        t[QStringLiteral("magicMessageMenuItemTitle")] = QStringLiteral("Magic Message Off");
        break;
    case 1:
        t[QStringLiteral("magicMessageMenuItemTitle")] = QStringLiteral("Magic Message V1");
        break;
    case 2:
        t[QStringLiteral("magicMessageMenuItemTitle")] = QStringLiteral("Magic Message V2");
        break;
    default:
        break;
    }
    emit menuItemTitlesChanged();
}

void AppController::p_updateMenuItemShortcuts()
{
    // Return logs from the entry lines themselves; no menu shortcut takes the key from them.
}

void AppController::p_possiblyChangeShortcuts()
{
    // No call sign has a shortcut table of its own.
}

// ---- Operators menu ---------------------------------------------------------------------------

void AppController::rebuildOperatorsMenuForLog(const Log* log)
{
    QStringList calls;
    for (const Operator& op : log->operators())
        calls << op.call;
    std::sort(calls.begin(), calls.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    rebuildOperatorsMenu(calls);
}

// Marks the stored operator if it is in the list, else the first call. That fallback is not
// written to the settings, so the stored choice applies again when a log that contains it becomes
// current.
void AppController::rebuildOperatorsMenu(const QStringList& operatorCalls)
{
    if (!m_operatorsMenu)
        return;
    m_operatorsMenu->clear();
    if (operatorCalls.isEmpty())
        return;
    const QString selected = defaults().string(QStringLiteral("SelectedOperatorCall"));
    QAction* mark = nullptr;
    for (const QString& call : operatorCalls) {
        QAction* item = m_operatorsMenu->addAction(call);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { chooseOperator(item); });
        if (!mark && !selected.isEmpty() && call == selected)
            mark = item;
    }
    (mark ? mark : m_operatorsMenu->actions().first())->setChecked(true);
}

// Keeps the marks exclusive by setting them one by one. Clicking the marked item makes Qt uncheck
// it first, and the loop checks it again, so a click cannot leave the menu without a choice.
// setChecked() does not emit triggered, so the loop does not call back into this method.
void AppController::chooseOperator(QAction* sender)
{
    if (!m_operatorsMenu || !sender)
        return;
    for (QAction* item : m_operatorsMenu->actions())
        item->setChecked(item == sender);
    defaults().setString(QStringLiteral("SelectedOperatorCall"), sender->text());
}

void AppController::changeOperator(const QString& call)
{
    if (!m_operatorsMenu)
        return;
    for (QAction* item : m_operatorsMenu->actions())
        if (item->text() == call) {
            chooseOperator(item);
            return;
        }
    // A call that is not in the menu clears the marks but leaves the stored choice alone;
    // selectedOperatorCall() then answers "--".
    for (QAction* item : m_operatorsMenu->actions())
        item->setChecked(false);
}

// Reads the mark in the menu and not the setting, so a stored operator who is missing from the
// current log is not returned.
QString AppController::selectedOperatorCall() const
{
    if (m_operatorsMenu)
        for (const QAction* item : m_operatorsMenu->actions())
            if (item->isChecked())
                return item->text();
    return QStringLiteral("--");
}
