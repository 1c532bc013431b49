// The real launch sequence on the offscreen platform: the application window with its menus,
// the status-message window holding the version lines, and the getting-started window.
#include "AppTestFixture.h"

#include "ui/ApplicationWindow.h"
#include "ui/application/GettingStartedWindowController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "ui/application/StatusMessagesToolController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include "platform/UserDefaults.h"

TEST_F(AppTest, LaunchShowsTheVersionLinesInTheStatusWindow)
{
    ProgramComponents::connectAll();
    app->awakeFromNib();
    ApplicationWindow window(app->menuRouter());
    window.show();
    app->applicationDidFinishLaunching();
    drain();
    auto* status = app->statusMessagesToolController();
    ASSERT_TRUE(status->isWindowVisible());
    const QStringList shown = status->shownText().split('\n');
    // Components may add lines of their own after these (no country file installed, ...).
    ASSERT_GE(shown.size(), 4);
    // The versions depend on which reference files the components find; the lines are fixed.
    const QStringList expected{"Launched QuorvelLogger " + AppController::quorvelLoggerVersion(),
                               "Countries database version: ", "SCP database version: ",
                               "RSGB Clubs database version: "};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(shown[i].contains(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\dZ )"))) << i;
        EXPECT_TRUE(shown[i].mid(21).startsWith(expected[i])) << shown[i].toStdString();
        EXPECT_GT(shown[i].size(), 21 + expected[i].size() - (i == 0 ? 1 : 0));
    }
    EXPECT_TRUE(app->gettingStartedWindowController()->isWindowVisible());
    // The message engine's setting is registered with the program's settings.
    EXPECT_TRUE(UserDefaults::standard().registeredKeys().contains(QStringLiteral("MagicMessageProtocolVersion")));
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("MagicMessageProtocolVersion")), 0);
}

TEST_F(AppTest, MenuBarFollowsTheRouterAndRoutesCommands)
{
    app->awakeFromNib();
    ApplicationWindow window(app->menuRouter());
    QMenuBar* bar = window.menuBar();
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->menu()->objectName();
    EXPECT_EQ(titles, MenuRouter::menuNames());

    // A command added later appears in the existing bar and runs its handler.
    int ran = 0;
    QAction* added = app->menuRouter().addAction("Radio", "Swap Radios", [&] { ++ran; });
    ASSERT_NE(added, nullptr);
    QMenu* radio = bar->findChild<QMenu*>("Radio");
    ASSERT_NE(radio, nullptr);
    EXPECT_TRUE(radio->actions().contains(added));
    added->trigger();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(app->menuRouter().addAction("Nonsense", "x", {}), nullptr);

    // Window > Status Messages shows the status window; File > Quit runs the quit sequence.
    app->menuRouter().action("Window", "Status Messages")->trigger();
    EXPECT_TRUE(app->statusMessagesToolController()->isWindowVisible());
    QAction* quit = app->menuRouter().action("File", "Quit QuorvelLogger");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QKeySequence::Quit));
    quit->trigger();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppTest, ClosingTheApplicationWindowAsksWhenConfirmQuitIsSet)
{
    UserDefaults::standard().setBool("ConfirmQuit", true);
    app->awakeFromNib();
    ApplicationWindow window(app->menuRouter());
    window.show();
    profile->alerts().answerNext(1); // "No"
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(terminations, 0);
    profile->alerts().answerNext(0); // "Yes"
    EXPECT_TRUE(window.close());
    EXPECT_EQ(terminations, 1);
}
