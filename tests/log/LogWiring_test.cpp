/*
 * Drives the running program through its menus and keyboard and checks that log windows, stored
 * logs and the application window agree. The fixture starts the application controller, queues
 * answers for the file dialogs, triggers menu actions and then reads the outcome from the shared
 * document controller and the recorded alerts. Because both controllers are process-wide, the open
 * log has to be closed and the application controller reset between tests, and a log pointer has
 * to be fetched again after a restart.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QLineEdit>
#include <QTest>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "entry/LogDocumentController.h"
#include "ui/ApplicationWindow.h"
#include "ui/log/LogPlaceholderWindow.h"
#include "LogTestSupport.h"

namespace {

class LogWiringTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override
    {
        // The log is closed while the application controller still exists; left open, it would
        // carry over into the next test through the shared document controller.
        LogDocumentController::shared().closeCurrentLog();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    void start()
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        // An empty terminator goes in before awakeFromNib(), so a request to quit cannot end the
        // test process.
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installPlaceholderCommands();
    }
    // Imitates quitting and starting again within one process. The profile and the temporary
    // folder are members and outlive it, so a file saved before can be opened after; app is
    // fetched anew by start().
    void restart()
    {
        LogDocumentController::shared().closeCurrentLog();
        AppController::resetSharedInstanceForTesting();
        start();
    }
    // A missing action ends this helper but not the calling test, since ASSERT_TRUE returns from
    // the function it stands in. Callers therefore check the resulting log themselves.
    void trigger(const char* menu, const QString& title)
    {
        QAction* a = app->menuRouter().action(QString::fromLatin1(menu), title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
    }

    TestProfile profile;
    QTemporaryDir dir;
    AppController* app = nullptr;
};

// Enter in the small window's call field logs the run line once, through the field's own key
// command (the window has no second Enter road of its own).
TEST_F(LogWiringTest, EnterInThePlaceholderWindowLogsExactlyOneQso)
{
    // The answer has to be queued first, because the file is asked for while trigger() is still
    // running.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("enter")));
    trigger("File", QStringLiteral("New Log"));
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);
    auto* window = qobject_cast<LogPlaceholderWindow*>(LogDocumentController::shared().currentWindow());
    ASSERT_TRUE(window);
    for (const char* call : {"k1abc", "w2xy"}) {
        // Taken afresh for each call, so the count must go from 0 to 1 and then from 1 to 2; an
        // Enter handled twice would give 2 in the first round.
        const int before = log->qsoCount();
        window->callField()->setFocus();
        QTest::keyClicks(window->callField(), QString::fromLatin1(call));
        QTest::keyClick(window->callField(), Qt::Key_Return);
        ASSERT_EQ(log->qsoCount(), before + 1) << call;
        EXPECT_EQ(log->persistentQsos().last().receivedExchange.call(), QString::fromLatin1(call).toUpper());
        EXPECT_TRUE(window->callField()->text().isEmpty());
        LogFixtureBase::settle();
    }
}

TEST_F(LogWiringTest, NewLogLogsARunQsoAndReopensAfterARestart)
{
    const QString file = dir.filePath(QStringLiteral("field day"));
    profile.alerts().answerNextFile(file);
    trigger("File", QStringLiteral("New Log"));
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(app->currentLog(), log);
    EXPECT_EQ(log->summary().contestName, LogDocumentController::selectedContestName());
    ASSERT_EQ(profile.alerts().fileChoices.size(), 1);
    EXPECT_EQ(profile.alerts().fileChoices.first().kind, FileChoice::Kind::Save);

    auto* window = qobject_cast<LogPlaceholderWindow*>(LogDocumentController::shared().currentWindow());
    ASSERT_TRUE(window);
    QTest::keyClicks(window->callField(), QStringLiteral("k1abc"));
    trigger("Edit", QStringLiteral("Log QSO"));
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(window->callField()->text().isEmpty());
    LogFixtureBase::settle();

    restart();
    // The name chosen on saving had no extension, so this also proves that saving added one.
    profile.alerts().answerNextFile(file + QStringLiteral(".ql-binary"));
    trigger("File", QStringLiteral("Open Log…"));
    Log* reopened = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(app->currentLog(), reopened);
    ASSERT_EQ(reopened->qsoCount(), 1);
    EXPECT_EQ(reopened->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_EQ(reopened->persistentQsos().first().sentExchange.serial(), QStringLiteral("1"));
    // Serial 1 was used before the restart, so a next number of 2 must have come from the file.
    EXPECT_EQ(reopened->summary().nextSerialNumber, 2);
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
    LogFixtureBase::settle();
}

// The application window never says no log is open while one is.
TEST_F(LogWiringTest, TheApplicationWindowNamesTheOpenLog)
{
    ApplicationWindow window(app->menuRouter());
    // Attached before a log exists, so the same window has to follow both the opening and the
    // closing.
    LogWindowProgram::followCurrentLog(window);
    EXPECT_TRUE(window.hintText().startsWith(QStringLiteral("No log is open.")));
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("cqww")));
    trigger("File", QStringLiteral("New Log"));
    ASSERT_TRUE(LogDocumentController::shared().currentLog());
    EXPECT_EQ(window.hintText(), QStringLiteral("The log cqww.ql-binary is open in its own window."));
    LogDocumentController::shared().closeCurrentLog();
    EXPECT_TRUE(window.hintText().startsWith(QStringLiteral("No log is open.")));
}

TEST_F(LogWiringTest, ABadFileIsRefusedAndTheProgramRunsOn)
{
    const QString file = dir.filePath(QStringLiteral("bad.ql-binary"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a log");
    // Closing flushes the bytes to disk before the program reads them.
    f.close();
    profile.alerts().answerNextFile(file);
    trigger("File", QStringLiteral("Open Log…"));
    EXPECT_FALSE(LogDocumentController::shared().currentLog());
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_TRUE(profile.alerts().errors.first().recoverySuggestion.contains(QStringLiteral("bad.ql-binary")));
}

} // namespace
