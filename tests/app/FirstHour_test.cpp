// The first hour of a new user, offscreen, through the running program: the File menu in the
// desktop's order, closing a log (it asks first), the log window's room for the table and its
// frame kept across restarts, the public names of the reference files, the sent exchange set
// up once in Preferences, the partial pane after logging, and the Help menu. Each test saves a
// picture of the windows it shows among the build's artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>

#include "app/wiring/PartialCheckProgram.h"
#include "entry/PartialCheckController.h"
#include "entry/Partials.h"
#include "log/Log.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "Version.h"
#include "ui/ApplicationWindow.h"
#include "ui/WindowFrames.h"
#include "ui/application/SentExchangeEditorController.h"
#include "ui/application/SentExchangeEditorWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/PartialMatchesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesWindow.h"
#include "RunningProgram.h"
#include "support/TestProfile.h"

#ifndef QL_ARTIFACTS_DIR
#define QL_ARTIFACTS_DIR ""
#endif

namespace {

void drain()
{
    RunningProgram::drain();
}

// A picture of a window for the reviewer, under <build>/artifacts.
void savePicture(QWidget* window, const QString& name)
{
    const QString folder = QStringLiteral(QL_ARTIFACTS_DIR);
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    drain();
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

QStringList titles(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

class FirstHour : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
    }
    void TearDown() override
    {
        if (PartialCheckProgram::controller())
            PartialCheckProgram::controller()->waitForIdle();
        program.reset();
        Partials::resetForTesting();
    }
    void start()
    {
        program = std::make_unique<RunningProgram>(profile.alerts());
    }
    LogWindow* newLog(const QString& contest)
    {
        return program->newLog(contest, dir.filePath(QString(contest).replace(u' ', u'-') + ".ql-binary"));
    }
    // Copies a shared data file into the application folder under the given name.
    bool install(const QString& shared, const QString& as)
    {
        const QString from = TestProfile::sharedDataPath(shared);
        return !from.isEmpty() && QFile::copy(from, profile.supportFolder() + u'/' + as);
    }
    Log* currentLog() const { return LogDocumentController::shared().currentLog(); }

    TestProfile profile;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
};

} // namespace

// New Log, Open Log…, Open Recent and Close lead the File menu, Quit ends it, and the other
// commands stand between them, in every menu bar of the program.
TEST_F(FirstHour, TheFileMenuFollowsTheDesktopOrder)
{
    start();
    const QList<QAction*> file = program->app->menuRouter().actions(QStringLiteral("File"));
    const QStringList shown = titles(file);
    ASSERT_GE(shown.size(), 8);
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"New Log", "Open Log…", "Open Recent", "Close", "-"}));
    EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{"-", "Quit QuorvelLogger"}));
    EXPECT_EQ(file.at(0)->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(file.at(1)->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(file.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(file.constLast()->shortcut(), QKeySequence(QKeySequence::Quit));
    // The commands the program had are all still there, between the two groups.
    for (const char* item : {"Export Cabrillo…", "Log Settings…", "Change Log's Contest Rules…", "Toggle Contest Rules",
                             "Switch to Previous Log", "Import Phone Band Edges…", "Export Phone Band Edges…",
                             "Relearn Exchange History from Log", "Import Locators for Calls"}) {
        const qsizetype at = shown.indexOf(QString::fromUtf8(item));
        EXPECT_GT(at, 4) << item;
        EXPECT_LT(at, shown.size() - 2) << item;
    }
    // A menu bar shows the same order.
    ApplicationWindow window(program->app->menuRouter());
    auto* menu = window.menuBar()->findChild<QMenu*>(QStringLiteral("File"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu->actions()), shown);
    window.show();
    savePicture(&window, QStringLiteral("application-window"));
}

// Closing a log window asks "Do you really want to close the log?": "No" keeps the window and
// the log open; "Yes" closes both. The same through the window's close and through Ctrl+W.
TEST_F(FirstHour, ClosingTheLogAsksFirst)
{
    start();
    const struct {
        const char* how;
        std::function<void(LogWindow*)> close;
    } ways[] = {
        {"the window's close", [](LogWindow* w) { w->close(); }},
        {"Ctrl+W", [](LogWindow*) {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
        ASSERT_TRUE(w);
        ASSERT_TRUE(QApplication::focusWidget());
        profile.alerts().alerts.clear();
        profile.alerts().answerNext(1); // No
        way.close(w);
        drain();
        ASSERT_EQ(profile.alerts().alerts.size(), 1);
        const Alert asked = profile.alerts().alerts.first();
        EXPECT_EQ(asked.messageText, QStringLiteral("Do you really want to close the log?"));
        EXPECT_EQ(asked.informativeText, QStringLiteral("You can easily reopen the log using File ▶︎ Open Recent."));
        EXPECT_EQ(asked.buttons, (QStringList{"Yes", "No"}));
        EXPECT_EQ(LogWindow::current(), w);
        EXPECT_TRUE(w->isVisible());
        ASSERT_TRUE(currentLog());

        profile.alerts().answerNext(0); // Yes
        w->activateWindow();
        w->entryLines()->runLine()->field(0)->setFocus();
        drain();
        way.close(w);
        drain();
        EXPECT_EQ(profile.alerts().alerts.size(), 2);
        EXPECT_EQ(currentLog(), nullptr);
        EXPECT_EQ(LogWindow::current(), nullptr);
    }
}

// With the question switched off the log closes at once; with no log open, Close leaves the
// program's main window alone.
TEST_F(FirstHour, ClosingWithoutTheQuestion)
{
    start();
    UserDefaults::standard().setBool(QStringLiteral("ConfirmCloseLog"), false);
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    program->menu(QStringLiteral("File"), QStringLiteral("Close"))->trigger();
    drain();
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    EXPECT_EQ(currentLog(), nullptr);

    ApplicationWindow main(program->app->menuRouter());
    main.show();
    QApplication::setActiveWindow(&main);
    drain();
    program->menu(QStringLiteral("File"), QStringLiteral("Close"))->trigger();
    drain();
    EXPECT_TRUE(main.isVisible());
}

// With one radio the pounce line and its matches take no room until the operator moves there,
// and the table shows at least fifteen rows at the default size; with two radios both lines
// are always there.
TEST_F(FirstHour, TheLogWindowShowsTheLog)
{
    start();
    ASSERT_EQ(UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")), 1);
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    drain();
    EntryLinesPane* lines = w->entryLines();
    EXPECT_FALSE(lines->pounceLine()->isVisible());
    EXPECT_FALSE(lines->pounceMatches()->isVisible());
    QTableView* table = w->qsoTableView();
    const int rows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
    EXPECT_GE(rows, 15) << "window " << w->height() << " px, table " << table->viewport()->height() << " px";
    savePicture(w, QStringLiteral("log-window"));
    // Radio ▸ Radios…, for the reviewer's picture.
    program->menu(QStringLiteral("Radio"), QStringLiteral("Radios…"))->trigger();
    drain();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == QLatin1String("Radios"))
            savePicture(top, QStringLiteral("radios-window"));

    // The operator moves to the pounce line: it appears with the keys.
    w->position()->focusPounceQsoEntry();
    drain();
    EXPECT_TRUE(lines->pounceLine()->isVisible());
    EXPECT_TRUE(lines->pounceLine()->isAncestorOf(QApplication::focusWidget()));
    w->position()->focusRunQsoEntry();
    drain();
    EXPECT_FALSE(lines->pounceLine()->isVisible());

    // Two radios: both lines at all times.
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
    drain();
    EXPECT_TRUE(lines->pounceLine()->isVisible());
    EXPECT_TRUE(lines->pounceMatches()->isVisible());
}

// The log window and the program's other windows open where the operator left them, each from
// its own setting.
TEST_F(FirstHour, WindowsKeepTheirFrames)
{
    start();
    UserDefaults::standard().setBool(QStringLiteral("ConfirmCloseLog"), false);
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    const QString path = currentLog()->filePath();
    // A frame inside the screen (a larger one is fitted to the screen when it comes back).
    const QRect screen = w->screen()->availableGeometry();
    w->resize(std::max(w->minimumSizeHint().width(), screen.width() - 60),
              std::max(w->minimumSizeHint().height(), screen.height() - 60));
    drain();
    const QSize chosen = w->size();
    ASSERT_NE(chosen, QSize(1000, 680));
    w->close();
    drain();
    ASSERT_EQ(currentLog(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().value(WindowFrames::settingKey(QStringLiteral("LogWindow"))).isNull());

    // As after a restart: the next log window takes the frame.
    w = program->openLog(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), chosen);

    // A window whose frame was left on a screen that is gone comes back on the screen there is.
    QWidget stray;
    stray.resize(300, 200);
    stray.move(50000, 50000);
    WindowFrames::save(&stray, QStringLiteral("Stray"));
    QWidget again;
    again.resize(300, 200);
    again.move(10, 10);
    WindowFrames::keep(&again, QStringLiteral("Stray"));
    EXPECT_TRUE(screen.intersects(again.geometry())) << again.x() << "," << again.y();
}

// A new user has the files a contester keeps, under their public names: cty.dat and MASTER.SCP
// in the application folder are read at start-up, and the status messages do not ask for them.
TEST_F(FirstHour, ThePublicNamesOfTheReferenceFilesAreRead)
{
    Partials::resetForTesting();
    if (!install(QStringLiteral("cty.dat"), QStringLiteral("cty.dat")) ||
        !install(QStringLiteral("MASTER.SCP"), QStringLiteral("MASTER.SCP")))
        GTEST_SKIP() << "cty.dat or MASTER.SCP is not in the shared data folder";
    start();
    drain();
    EXPECT_TRUE(Countries::sharedCountries().hasCountryFile());
    ASSERT_TRUE(Partials::scpCallsSet());
    EXPECT_TRUE(Partials::scpCallsSet()->contains(QStringLiteral("K6XX")));
    EXPECT_FALSE(StatusLog::shared().text().contains(QStringLiteral("No country file is installed")));
    EXPECT_FALSE(StatusLog::shared().text().contains(QStringLiteral("No partial-call file is installed")));
    Countries::sharedCountries().loadDatabaseFromPath(QString());
}

// The exchange preferences are filled once in Preferences, as typed; a new Sweepstakes log then
// sends the serial, precedence, call, check and section, and a QSO party log its state. The
// sent-exchange editor shows the call the log sends and its template follows an edit.
TEST_F(FirstHour, TheSentExchangeIsSetUpOnceInPreferences)
{
    start();
    MBPreferencesController* preferences = MBPreferencesController::sharedController();
    preferences->showSettingsForIdentifier(QStringLiteral("NewLogPreferences"));
    PreferencesWindow* window = preferences->window();
    ASSERT_TRUE(window);
    drain();
    auto typeInto = [window](const char* key, const QString& text) {
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(key));
        ASSERT_TRUE(field) << key;
        ASSERT_TRUE(field->isVisible()) << key;
        field->setFocus();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        drain();
    };
    typeInto("SentExchangePrecedence", QStringLiteral("a"));
    typeInto("SentExchangeSection", QStringLiteral("ct"));
    typeInto("SentExchangeRegion", QStringLiteral("ma"));
    auto* licensed = window->findChild<QDateEdit*>(QStringLiteral("SentExchangeFirstLicenseDate"));
    ASSERT_TRUE(licensed);
    licensed->setDate(QDate(1987, 6, 1));
    auto* call = window->findChild<QLineEdit*>(QStringLiteral("SentExchangeCall"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->placeholderText(), QStringLiteral("My call"));
    savePicture(window, QStringLiteral("preferences-new-log"));
    window->close();
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("SentExchangePrecedence")), QStringLiteral("A"));

    LogWindow* w = newLog(QStringLiteral("ARRL Sweepstakes CW"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->sentExchangePromptField()->text(), QStringLiteral("001 A K1ZZ 87 CT"));

    // The sent-exchange editor: the call the log sends; the template follows a new check.
    program->menu(QStringLiteral("Edit"), QStringLiteral("Sent Exchange…"))->trigger();
    drain();
    SentExchangeEditorController* editor = SentExchangeEditorController::editorForLog(currentLog());
    ASSERT_TRUE(editor && editor->editorWindow());
    SentExchangeEditorWindow* sent = editor->editorWindow();
    ASSERT_TRUE(sent->fieldForTag(0));
    EXPECT_EQ(sent->fieldForTag(0)->text(), QStringLiteral("K1ZZ"));
    QLineEdit* check = sent->fieldForTag(5);
    ASSERT_TRUE(check);
    check->setFocus();
    check->selectAll();
    QTest::keyClicks(check, QStringLiteral("99"));
    QTest::keyClick(check, Qt::Key_Return);
    drain();
    EXPECT_EQ(currentLog()->summary().sentInfoTemplate, QStringLiteral("# A K1ZZ 99 CT"));
    EXPECT_EQ(sent->templateField()->text(), QStringLiteral("# A K1ZZ 99 CT"));
    EXPECT_EQ(w->sentExchangePromptField()->text(), QStringLiteral("001 A K1ZZ 99 CT"));
    savePicture(sent, QStringLiteral("sent-exchange-editor"));
    sent->close();

    LogWindow* party = newLog(QStringLiteral("Arizona QSO Party Outside Arizona"));
    ASSERT_TRUE(party);
    EXPECT_TRUE(party->sentExchangePromptField()->text().endsWith(QStringLiteral(" MA")))
        << party->sentExchangePromptField()->text().toStdString();
}

// The partial pane lists a fragment's closest calls first, so the station meant is not crowded
// out by longer calls, and it is emptied once the QSO is logged.
TEST_F(FirstHour, ThePartialPaneFollowsTheLoggingSteps)
{
    Partials::resetForTesting();
    if (!install(QStringLiteral("MASTER.SCP"), QStringLiteral("MASTER.SCP")))
        GTEST_SKIP() << "MASTER.SCP is not in the shared data folder";
    start();
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    PartialCheckController* check = PartialCheckProgram::controller();
    ASSERT_TRUE(check);
    QsoEntryLineView* run = w->entryLines()->runLine();
    PartialMatchesPane* pane = w->entryLines()->runMatches();
    auto paneCalls = [&] {
        check->waitForIdle();
        drain();
        QString text = pane->toPlainText();
        text.replace(QChar(0x00A0), u' ');
        return text.simplified().split(u' ', Qt::SkipEmptyParts);
    };
    const struct {
        const char* typed;
        const char* meant;
    } fragments[] = {{"6xx", "K6XX"}, {"2bh", "OH2BH"}, {"3lp", "W3LPL"}};
    for (const auto& f : fragments) {
        SCOPED_TRACE(f.typed);
        run->field(0)->setFocus();
        RunningProgram::typeKeys(QString::fromLatin1(f.typed));
        const QStringList calls = paneCalls();
        EXPECT_LE(calls.size(), 8);
        EXPECT_TRUE(calls.contains(QString::fromLatin1(f.meant))) << calls.join(u' ').toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
        drain();
        EXPECT_TRUE(paneCalls().isEmpty());
    }

    RunningProgram::typeKeys(QStringLiteral("oh2bh 15\n"));
    ASSERT_EQ(currentLog()->qsoCount(), 1);
    EXPECT_TRUE(run->field(0)->text().isEmpty());
    EXPECT_TRUE(paneCalls().isEmpty()) << pane->toPlainText().toStdString();
}

// Help ▸ QuorvelLogger Guide opens the guide shipped in the resource folder in the desktop's
// viewer; a link without an address is shown disabled with the reason as its tooltip.
TEST_F(FirstHour, HelpOpensTheGuideAndShowsWhichLinksHaveNoAddress)
{
    const QString shipped = QStringLiteral(QL_SOURCE_DATA_DIR) + QStringLiteral("/QuorvelLoggerGuide.html");
    ASSERT_TRUE(QFile::exists(shipped)) << shipped.toStdString();
    ASSERT_TRUE(QFile::copy(shipped, profile.resourceFolder() + QStringLiteral("/QuorvelLoggerGuide.html")));
    start();
    QList<QUrl> opened;
    AppController::setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    program->menu(QStringLiteral("Help"), QStringLiteral("QuorvelLogger Guide"))->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().isLocalFile());
    EXPECT_EQ(QFileInfo(opened.first().toLocalFile()).fileName(), QStringLiteral("QuorvelLoggerGuide.html"));

    QAction* support = program->menu(QStringLiteral("Help"), QStringLiteral("Support"));
    ASSERT_TRUE(support);
    EXPECT_FALSE(support->isEnabled());
    EXPECT_TRUE(support->toolTip().contains(QStringLiteral("ProgramWebSiteAddress")));
    QAction* weekly = program->menu(QStringLiteral("Help"), QStringLiteral("Weekly Contests"));
    ASSERT_TRUE(weekly);
    EXPECT_TRUE(weekly->isEnabled());
    // An address set later enables the link.
    UserDefaults::standard().setString(QStringLiteral("ProgramWebSiteAddress"), QStringLiteral("https://example.org"));
    EXPECT_TRUE(support->isEnabled());
    support->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://example.org/QuorvelLogger/support.html")));
    AppController::setUrlOpener(nullptr);
}

// The guide written for this program covers the first steps a contester takes.
TEST(UserGuide, CoversStartingLoggingRadiosAndExporting)
{
    QFile guide(QStringLiteral(QL_SOURCE_DATA_DIR) + QStringLiteral("/QuorvelLoggerGuide.html"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    for (const char* heading : {"Starting a log", "Logging QSOs", "Radios", "Exporting"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
}

// At the default font no column title is cut in the Score window, the check sheets and the
// time window, nor any label of the message editors.
TEST_F(FirstHour, TextsFitTheirColumnsAndFields)
{
    start();
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    QStringList opened;
    for (QAction* a : program->app->menuRouter().actions(QStringLiteral("Window")))
        if (a->isEnabled() && (a->text() == QLatin1String("Show Score") ||
                               a->text() == QLatin1String("Show Time Tracker") ||
                               a->text().contains(QLatin1String("Checksheet")))) {
            a->trigger();
            opened << a->text();
        }
    program->menu(QStringLiteral("Messages"), QStringLiteral("CW Messages Editor"))->trigger();
    drain();
    EXPECT_GE(opened.size(), 3) << opened.join(u'|').toStdString();

    int tables = 0, labels = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == w)
            continue;
        for (QTableView* table : top->findChildren<QTableView*>()) {
            QHeaderView* header = table->horizontalHeader();
            const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c) || (header->stretchLastSection() && c == header->count() - 1))
                    continue;
                const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
                EXPECT_LE(header->fontMetrics().horizontalAdvance(title) + margin, header->sectionSize(c))
                    << top->windowTitle().toStdString() << ": " << title.toStdString();
            }
            // The Score window is as wide as its columns.
            if (top->windowTitle() == QLatin1String("Score"))
                EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
            ++tables;
        }
        for (QLineEdit* field : top->findChildren<QLineEdit*>()) {
            if (!field->objectName().startsWith(QLatin1String("label")))
                continue;
            const int room = field->contentsRect().width() - field->textMargins().left() - field->textMargins().right();
            EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), room)
                << top->windowTitle().toStdString() << ": " << field->text().toStdString();
            ++labels;
        }
        // The message editors show their labels and messages whole, without scrolling sideways.
        if (top->objectName().endsWith(QLatin1String("MessagesEditor")))
            for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>())
                if (area->isVisible() && !qobject_cast<QTableView*>(area))
                    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << top->windowTitle().toStdString();
        savePicture(top, QStringLiteral("window-") + top->windowTitle().toLower().replace(u' ', u'-'));
    }
    EXPECT_GE(tables, 3);
    EXPECT_GT(labels, 10);
}
