#include "AppTestFixture.h"
#include "app/ProgramRegistry.h"

#include "ui/AuxiliaryWindowController.h"
#include "ui/application/StatusMessagesToolController.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <QWidget>

namespace {
class PlainToolWindow : public AuxiliaryWindowController {
public:
    explicit PlainToolWindow(const QString& name) : AuxiliaryWindowController(name) {}
    int made = 0;

protected:
    QWidget* makeWindow() override
    {
        ++made;
        auto* w = new QWidget;
        w->setWindowTitle(windowNibName());
        return w;
    }
};
} // namespace

TEST_F(AppTest, VisibilityIsSavedUnderTheWindowNameAndReopenedAfterTheFirstLog)
{
    PlainToolWindow score("ScorePanel"), rate("RatePanel"), unnamed("");
    app->setToolWindow(AppController::ToolWindow::Score, &score);
    app->setToolWindow(AppController::ToolWindow::RateTracker, &rate);
    app->setToolWindow(AppController::ToolWindow::TimeTracker, &unnamed);
    score.showWindow();
    rate.showWindow();
    rate.close();
    app->requestQuit(false);
    auto& d = UserDefaults::standard();
    EXPECT_TRUE(d.boolean("ScorePanelIsVisible"));
    EXPECT_TRUE(d.hasStoredValue("RatePanelIsVisible"));
    EXPECT_FALSE(d.boolean("RatePanelIsVisible"));
    EXPECT_FALSE(d.hasStoredValue("IsVisible")); // no name: nothing stored
    EXPECT_FALSE(d.boolean("StatusMessagesToolIsVisible"));

    // Next launch, with the same settings file.
    d.sync();
    AppController::resetSharedInstanceForTesting();
    UserDefaults::useSettingsFile(profile->settingsPath());
    ProgramDefaults::registerAll();
    app = AppController::sharedInstance();
    app->setTerminator([] {});
    PlainToolWindow score2("ScorePanel"), rate2("RatePanel");
    app->setToolWindow(AppController::ToolWindow::Score, &score2);
    app->setToolWindow(AppController::ToolWindow::RateTracker, &rate2);
    app->applicationDidFinishLaunching();
    profile->clock().advance(10);
    EXPECT_FALSE(score2.isWindowVisible()); // not before a log is current

    QObject log1, log2;
    app->closePreviousLogDocumentsAndSetCurrent(&log1);
    EXPECT_EQ(app->currentLog(), &log1);
    profile->clock().advance(0.9);
    EXPECT_FALSE(score2.isWindowVisible());
    profile->clock().advance(0.1);
    EXPECT_TRUE(score2.isWindowVisible());
    EXPECT_FALSE(rate2.isWindowLoaded());
    EXPECT_EQ(app->trace().count("reopenWindows"), 1);

    // A later log does not reopen them again.
    score2.close();
    app->closePreviousLogDocumentsAndSetCurrent(&log2);
    profile->clock().advance(5);
    EXPECT_FALSE(score2.isWindowVisible());
    EXPECT_EQ(app->trace().count("reopenWindows"), 1);
}

TEST_F(AppTest, StatusWindowAppendsLinesAndShowsEarlierOnes)
{
    app->informUser("before the window", false);
    drain();
    auto* status = app->statusMessagesToolController();
    EXPECT_EQ(status->uniqueWindowNibName(), "StatusMessagesTool");
    status->showWindow();
    app->informUser("after the window", false);
    drain();
    EXPECT_EQ(status->shownLineCount(), 2);
    const QString text = status->shownText();
    EXPECT_TRUE(text.contains("Z before the window\n"));
    EXPECT_TRUE(text.endsWith("Z after the window"));
}

TEST_F(AppTest, StatusLogIsCappedAndTheWindowFollows)
{
    StatusLog::shared().setMaximumLines(50);
    auto* status = app->statusMessagesToolController();
    status->showWindow();
    for (int i = 0; i < 120; ++i)
        app->informUser(QString("n%1").arg(i), false);
    drain();
    StatusLog::shared().setMaximumLines(20000);
    EXPECT_EQ(StatusLog::shared().lines().size(), 50);
    EXPECT_TRUE(StatusLog::shared().lines().first().endsWith(" n70"));
    EXPECT_EQ(status->shownLineCount(), 50);
    EXPECT_TRUE(status->shownText().endsWith(" n119"));
}

TEST_F(AppTest, EscapeInAToolWindowReachesTheApplication)
{
    int cancels = 0;
    ProgramRegistry::shared().at(ProgramPoint::Cancel, [&](const QVariantMap&) { ++cancels; });
    PlainToolWindow tool("Tool");
    tool.cancel();
    EXPECT_EQ(cancels, 1);
}
