#include "AppTestFixture.h"
#include "app/ProgramRegistry.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QUrl>

#include "ui/MenuRouter.h"
#include "contest/ContestInformation.h"
#include "log/LogContestRules.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

// Rules of any name: what the commands do to the log does not depend on the contest's class.
std::shared_ptr<ContestRulesBase> namedRules(RulesLogContext* log, const QString& name)
{
    return ContestRulesBase::create<ContestRulesBase>(log, name);
}

// Holds the temporary folder for log files and the list of links the commands tried to open. Tests
// that need a log call newLog(); the others work on the controller alone.
class AppActionsTest : public AppTest {
protected:
    // The base SetUp must come first, because app is used right after it.
    void SetUp() override
    {
        AppTest::SetUp();
        app->awakeFromNib();
        ContestInformation::sharedContestInformation();
        LogDocumentController& documents = LogDocumentController::shared();
        documents.setRulesFactory(&namedRules);
        // The lambda captures this and records the link instead of opening a browser, so it must
        // not stay installed once the fixture is gone.
        AppController::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The log is closed first, while its folder still exists: dir is a member and is removed only
    // when the fixture is destroyed, after TearDown.
    void TearDown() override
    {
        LogDocumentController& documents = LogDocumentController::shared();
        documents.closeCurrentLog();
        documents.setContestChooser(nullptr);
        // Unlike the choosers and the opener, which are reset to null, the factory gets a real
        // function back, the one that builds rules from the catalogue.
        documents.setRulesFactory(&LogContestRules::fromCatalogue);
        AppController::setContestChooser(nullptr);
        AppController::setUrlOpener(nullptr);
        AppTest::TearDown();
    }
    // Makes a log without any dialog: the contest name and the file are both supplied before
    // newLog() asks for them. The chooser captures the name by value because it stays installed
    // after this function returns. Callers check the result for null before using it.
    Log* newLog(const QString& contest, const QString& file)
    {
        LogDocumentController::shared().setContestChooser([contest] { return contest; });
        profile->alerts().answerNextFile(dir.filePath(file));
        return LogDocumentController::shared().newLog();
    }
    // Drains before reading, so a count taken before a command and the lines read after it both
    // come from a settled state.
    QStringList statusLines()
    {
        drain();
        return StatusLog::shared().lines();
    }
    static UserDefaults& defaults() { return UserDefaults::standard(); }

    QTemporaryDir dir;
    QList<QUrl> opened;
};

TEST_F(AppActionsTest, MenuTitlesFollowTheOperatingMode)
{
    // The field stored is the preference expected after the update. Where it differs from
    // configuration, the value was out of range and had to be repaired.
    struct Case {
        int configuration;
        const char* run;
        const char* copy;
        const char* toggle;
        int stored;
    };
    // Values 0, 1 and 2 are kept, while 7 and -1 both become 1. Modes 1 and 2 share their titles,
    // so only the stored value tells them apart.
    const Case cases[] = {
        {0, "Focus Radio 1 QSO Entry", "Copy Radio 1 to Radio 2", "Toggle Transmit Radio", 0},
        {1, "Focus Run QSO Entry", "Copy Run to Pounce", "Toggle Transmit Focus", 1},
        {2, "Focus Run QSO Entry", "Copy Run to Pounce", "Toggle Transmit Focus", 2},
        {7, "Focus Run QSO Entry", "Copy Run to Pounce", "Toggle Transmit Focus", 1},
        {-1, "Focus Run QSO Entry", "Copy Run to Pounce", "Toggle Transmit Focus", 1},
    };
    for (const Case& c : cases) {
        defaults().setInteger(QStringLiteral("RadioConfiguration"), c.configuration);
        // The count is taken after the bad value is stored but before the update, so lines from
        // earlier cases are left out.
        const qsizetype before = statusLines().size();
        app->p_updateMenuItemTitles();
        EXPECT_EQ(app->menuItemTitle(QStringLiteral("focusRunQsoEntryMenuItemTitle")), QLatin1String(c.run));
        EXPECT_EQ(app->menuItemTitle(QStringLiteral("doCopyRunToPounceMenuItemTitle")),
                  QLatin1String(c.copy));
        EXPECT_EQ(app->menuItemTitle(QStringLiteral("focusTransmitToggleMenuItemTitle")),
                  QLatin1String(c.toggle));
        EXPECT_EQ(defaults().integer(QStringLiteral("RadioConfiguration")), c.stored) << c.configuration;
        const QStringList lines = statusLines().mid(before);
        // A repair must be reported exactly once and a valid value not at all: 7 is stored as 1
        // and gives one line, 2 stays 2 and gives none.
        EXPECT_EQ(lines.filter(QStringLiteral("Encountered corrupted OperatingMode preference value")).size(),
                  c.stored != c.configuration ? 1 : 0)
            << c.configuration;
    }
}

TEST_F(AppActionsTest, MagicMessageVersionIsStoredAndABadTagIsRepaired)
{
    // Tags 1 and 2 are stored as they are; 5 and -1 fall back to 0, which shows as off and adds
    // one status line.
    const struct {
        int tag;
        int stored;
        const char* title;
    } cases[] = {{2, 2, "Magic Message V2"},
                 {1, 1, "Magic Message V1"},
                 {5, 0, "Magic Message Off"},
                 {-1, 0, "Magic Message Off"}};
    for (const auto& c : cases) {
        const qsizetype before = statusLines().size();
        app->didChangeMagicMessageVersion(c.tag);
        EXPECT_EQ(defaults().integer(QStringLiteral("MagicMessageProtocolVersion")), c.stored) << c.tag;
        EXPECT_EQ(app->menuItemTitle(QStringLiteral("magicMessageMenuItemTitle")), QLatin1String(c.title));
        EXPECT_EQ(statusLines()
                      .mid(before)
                      .filter(QStringLiteral("Encountered corrupted Magic Message Version preference value"))
                      .size(),
                  c.tag == c.stored ? 0 : 1)
            << c.tag;
    }
}

TEST_F(AppActionsTest, SettingsTagsOpenTheirPaneAndOtherTagsNothing)
{
    QStringList shown;
    ProgramRegistry::shared().at(ProgramPoint::ShowPreferences, [&shown](const QVariantMap& info) {
        shown << info.value("identifier").toString();
    });
    // Eight tags go in and six panes come out: 0 to 5 each open one, in the order listed below,
    // while 6 and -1 add nothing.
    for (int tag : {0, 1, 2, 3, 4, 5, 6, -1})
        app->showSettingsForTag(tag);
    EXPECT_EQ(shown, (QStringList{"ActivityPreferences", "DXClusterPreferences", "LoggingPreferences",
                                  "MessagesPreferences", "NewLogPreferences", "OperatingPreferences"}));
}

TEST_F(AppActionsTest, OperatorsMenuMarksTheSelectedCall)
{
    // Two dashes are the text for no selected operator, given both before the menu is built and
    // for an empty list.
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("--"));
    app->rebuildOperatorsMenu({});
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("--"));

    app->rebuildOperatorsMenu({QStringLiteral("K1AA"), QStringLiteral("K1BB")});
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("K1AA")) << "the first when none is chosen";
    // The stored call takes precedence over the first in the list when the menu is rebuilt.
    defaults().setString(QStringLiteral("SelectedOperatorCall"), QStringLiteral("K1BB"));
    app->rebuildOperatorsMenu({QStringLiteral("K1AA"), QStringLiteral("K1BB")});
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("K1BB"));

    app->chooseOperator(app->operatorsMenu()->actions().first());
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("K1AA"));
    EXPECT_EQ(defaults().string(QStringLiteral("SelectedOperatorCall")), QStringLiteral("K1AA"));
    app->changeOperator(QStringLiteral("K1BB"));
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("K1BB"));
    // A call that is not in the menu leaves nothing marked, yet the stored preference keeps the
    // last valid choice, K1BB.
    app->changeOperator(QStringLiteral("N0NE"));
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("--"));
    EXPECT_EQ(defaults().string(QStringLiteral("SelectedOperatorCall")), QStringLiteral("K1BB"));
}

TEST_F(AppActionsTest, CompatibleRulesToggleAndIncompatibleOnesDoNot)
{
    const QString a = QStringLiteral("Arizona QSO Party Outside Arizona");
    const QString b = QStringLiteral("Arizona QSO Party In Arizona");
    const QString other = QStringLiteral("CQ World Wide DX Contest CW");
    Log* log = newLog(a, QStringLiteral("az.ql-binary"));
    ASSERT_TRUE(log);
    // Start date and mode are noted now to show that changing the rules leaves the rest of the
    // log's setup alone.
    const QDateTime start = log->contestEvent().startDate;
    const QString mode = log->category().mode;

    // Cancel after a choice changes nothing.
    AppController::setContestChooser([](const QString&, const QString&) { return QStringLiteral("Cancel"); });
    app->changeContestRules();
    EXPECT_EQ(log->contestRules()->contestName(), a);
    EXPECT_TRUE(app->compatibleContestName().isEmpty());

    QString shownAsUnrecognised, windowName;
    // The chooser is told which window it serves and the name of the contest in force, here a, and
    // answers with the new one.
    AppController::setContestChooser([&](const QString& window, const QString& unrecognised) {
        windowName = window;
        shownAsUnrecognised = unrecognised;
        return b;
    });
    app->changeContestRules();
    EXPECT_EQ(windowName, QStringLiteral("ChangeRulesChooser"));
    EXPECT_EQ(shownAsUnrecognised, a);
    EXPECT_EQ(log->contestRules()->contestName(), b);
    EXPECT_EQ(log->summary().contestName, b);
    EXPECT_EQ(log->contestEvent().startDate, start);
    EXPECT_EQ(log->category().mode, mode);
    // After a change between compatible rules the former contest is remembered, which is what lets
    // the toggle swap a and b back and forth.
    EXPECT_EQ(app->compatibleContestName(), a);
    app->toggleContestRules();
    EXPECT_EQ(log->contestRules()->contestName(), a);
    app->toggleContestRules();
    EXPECT_EQ(log->contestRules()->contestName(), b);

    AppController::setContestChooser([&](const QString&, const QString&) { return other; });
    const qsizetype before = statusLines().size();
    // The log has b's rules at this point, so the status line names b first and the new contest
    // second.
    app->changeContestRules();
    EXPECT_EQ(log->contestRules()->contestName(), other) << "the change is made in either case";
    EXPECT_TRUE(app->compatibleContestName().isEmpty());
    EXPECT_EQ(statusLines()
                  .mid(before)
                  .filter(QStringLiteral("The rules for %1 are not compatible with %2").arg(b, other))
                  .size(),
              1);
    // With no compatible contest remembered, the toggle has nothing to swap to and the rules stay.
    app->toggleContestRules();
    EXPECT_EQ(log->contestRules()->contestName(), other);
}

// File ▸ Open Recent lists the recent logs, most recent first, opens the one picked, and can
// be cleared; the log's own close text sends the user there.
TEST_F(AppActionsTest, OpenRecentListsAndOpensTheRecentLogs)
{
    Log* first = newLog(QStringLiteral("General Logging"), QStringLiteral("first.ql-binary"));
    ASSERT_TRUE(first);
    // The path is copied now because making the second log replaces the current one, and the
    // pointer first is not used after that.
    const QString firstPath = QFileInfo(first->filePath()).absoluteFilePath();
    ASSERT_TRUE(newLog(QStringLiteral("General Logging"), QStringLiteral("second.ql-binary")));
    drain();
    QAction* openRecent = app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Recent"));
    ASSERT_TRUE(openRecent);
    QMenu* menu = openRecent->menu();
    ASSERT_EQ(menu, app->recentLogsMenu());
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{"second.ql-binary", "first.ql-binary", "Clear Menu"}));

    // Index 1 is first.ql-binary, the older of the two, as the newest log stands at index 0.
    menu->actions().at(1)->trigger();
    drain();
    Log* now = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(now);
    EXPECT_EQ(QFileInfo(now->filePath()).absoluteFilePath(), firstPath);
    EXPECT_EQ(app->recentLogFiles().first(), firstPath);
    // Opening a log moves it to the front, so the same menu now starts with the older file.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("first.ql-binary"));

    menu->actions().last()->trigger(); // Clear Menu
    drain();
    EXPECT_TRUE(app->recentLogFiles().isEmpty());
    ASSERT_EQ(menu->actions().size(), 2); // the separator and a disabled Clear Menu
    EXPECT_FALSE(menu->actions().last()->isEnabled());
}

TEST_F(AppActionsTest, SwitchingToTheOtherRecentLogCarriesThePounceCall)
{
    app->toggleRecentLog(); // fewer than two recent logs: nothing
    EXPECT_FALSE(LogDocumentController::shared().currentLog());

    Log* first = newLog(QStringLiteral("General Logging"), QStringLiteral("first.ql-binary"));
    ASSERT_TRUE(first);
    // Paths are kept for the later comparisons, since each toggle makes another log the current
    // one.
    const QString firstPath = first->filePath();
    Log* second = newLog(QStringLiteral("General Logging"), QStringLiteral("second.ql-binary"));
    ASSERT_TRUE(second);
    const QString secondPath = second->filePath();
    ASSERT_EQ(app->recentLogFiles().size(), 2);

    // The contact is put into the second log's pounce entry only; finding it in the first log
    // after the toggle proves it was carried over.
    positionOf(second)->entryControllerForPounce()->changeToQso([] {
        TransientQso q;
        q.receivedExchange.setCall(QStringLiteral("DL1ABC"));
        q.receivedExchange.setName(QStringLiteral("HANS"));
        return q;
    }());
    app->toggleRecentLog();
    Log* now = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(now);
    EXPECT_EQ(QFileInfo(now->filePath()).absoluteFilePath(), QFileInfo(firstPath).absoluteFilePath());
    EXPECT_EQ(positionOf(now)->entryControllerForPounce()->hisCall(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(positionOf(now)->entryControllerForPounce()->qso().receivedExchange.name(), QStringLiteral("HANS"));
    // The keyboard focus is checked only after draining, as it may settle later than the switch
    // itself.
    drain();
    EXPECT_EQ(positionOf(now)->keyboardFocus(), 1);

    // The first toggle made the other log the most recent, so a second one returns to where it
    // started.
    app->toggleRecentLog();
    now = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(now);
    EXPECT_EQ(QFileInfo(now->filePath()).absoluteFilePath(), QFileInfo(secondPath).absoluteFilePath());
}

TEST_F(AppActionsTest, WebLinksOpenConfiguredSitesOnly)
{
    app->openWebSite(3);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://www.contestcalendar.com/weeklycont.php")));

    const qsizetype before = statusLines().size();
    app->openWebSite(0); // the program's own site has no built-in address
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(statusLines().mid(before).filter(QStringLiteral("No web address is configured for")).size(), 1);

    defaults().setString(QStringLiteral("ProgramWebSiteAddress"), QStringLiteral("https://example.org/"));
    app->openWebSite(9);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("https://example.org/QuorvelLogger/support.html")));
    defaults().setString(QStringLiteral("ProgramWebSiteAddress"), QStringLiteral("javascript:alert(1)"));
    // With a javascript: address stored, neither the program's own page nor the other tags tried
    // here open anything, so the count stays at 2.
    for (int tag : {9, 12, 99, 100, 101, -1})
        app->openWebSite(tag);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(AppController::configureWebSiteArray().size(), 12);
}

TEST_F(AppActionsTest, TheColumnMenuItemFlipsItsMark)
{
    QMenu* menu = app->tableColumnsViewMenu();
    ASSERT_TRUE(menu);
    QAction* txfreq = nullptr;
    // The column is found by the number in the action's data, which does not depend on its title
    // or place in the menu.
    for (QAction* item : menu->actions())
        if (item->data().toInt() == 12)
            txfreq = item;
    ASSERT_TRUE(txfreq);
    // Starts from a known mark, so the flip below must end in checked.
    txfreq->setChecked(false);
    app->toggleLogTableColumnVisibility(txfreq);
    EXPECT_TRUE(txfreq->isChecked());
    // Qt flips a checkable action itself before it emits triggered. A handler that flipped the
    // mark again would leave it checked and fail the next line.
    txfreq->trigger();
    EXPECT_FALSE(txfreq->isChecked());
    ASSERT_TRUE(app->menuRouter().action(QStringLiteral("Window"), QStringLiteral("Log Table Columns")));
}

} // namespace
