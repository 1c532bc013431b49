// The message engine in the running program: the Messages menu over the open log, and a CW
// message while no keyer is enabled.
#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "entry/LogDocumentController.h"
#include "log/LogTestSupport.h"
#include "messages/MessagesController.h"
#include "app/wiring/MessagesProgram.h"
#include "platform/StatusLog.h"

namespace {

// Runs the program's shared objects instead of fakes, so whatever a test leaves in them would
// reach the next one; SetUp and TearDown therefore prepare and clear them in a fixed order.
class MessagesProgramTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        // An empty terminator, so that nothing the program ends through it can end the test
        // process.
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        {
            // Writes a log with its sent call and closes it again, because the document controller
            // has to open the file itself, as the running program does.
            auto made = newLog();
            ASSERT_TRUE(made);
            Exchange sent;
            sent.setCall(QStringLiteral("N1MM"));
            QLError error;
            ASSERT_TRUE(made->setCategorySentExchange(sent, &error));
            made->close();
        }
        LogDocumentController& documents = LogDocumentController::shared();
        auto tmpl = rulesTemplate;
        // The template is captured by value because the shared controller keeps the factory after
        // SetUp returns. A rules name other than the template's gives null.
        documents.setRulesFactory([tmpl](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return name == tmpl->name ? TestRules::make(log, *tmpl) : nullptr;
        });
        log = documents.openLog(path());
        ASSERT_TRUE(log);
        // Drops the lines written while connecting and opening, so a test sees only its own.
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        // The engine is stopped while its log is still open; the log is closed next, and the
        // application object goes after both.
        MessagesController::sharedMessagesController()->stopTransmitting();
        LogDocumentController::shared().closeCurrentLog();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    QAction* menuItem(const QString& title) const
    {
        return app->menuRouter().action(QStringLiteral("Messages"), title);
    }
    bool statusHas(const QString& text) const
    {
        QCoreApplication::processEvents();
        return StatusLog::shared().text().contains(text);
    }

    AppController* app = nullptr;
    Log* log = nullptr;
};

} // namespace

TEST_F(MessagesProgramTest, TheMessagesMenuShowsTheOpenLogsLabels)
{
    const QStringList expected{"CQ",      "Exchange",    "Acknowledge",
                               "My Call", "His Call",    "Call?",
                               "Again?",  "Number?",     "Short Acknowledge",
                               "Defend",  "Unstack QSO", "User 1",
                               "User 2",  "User 3",      "User 4",
                               "User 5"};
    // Keys count from 1 and the list from 0. The Qt codes for F1 to F16 are consecutive, so n = 12
    // gives Qt::Key_F1 + 11, which is F12.
    for (int n = 1; n <= 16; ++n) {
        QAction* a = MessagesProgram::functionKeyAction(n);
        ASSERT_TRUE(a) << n;
        EXPECT_EQ(a->text(), expected.at(n - 1)) << n;
        EXPECT_EQ(a->shortcut(), QKeySequence(Qt::Key_F1 + (n - 1)));
    }
    ASSERT_TRUE(log->setMessageLabel(12, QStringLiteral("Name?")));
    // The menu follows a label change in the open log at once, with no reopening.
    EXPECT_EQ(MessagesProgram::functionKeyAction(12)->text(), QStringLiteral("Name?"));
    for (const char* title :
         {"Send Exchange and Log", "Send Acknowledge and Log", "Send His Call and Acknowledge and Log",
          "Send Short Acknowledge and Log", "Magic Message"})
        EXPECT_TRUE(menuItem(QString::fromLatin1(title))) << title;
}

TEST_F(MessagesProgramTest, WithNoKeyerEnabledF1AnswersCannotSendCWAndTheQueueMovesOn)
{
    MessagesController* engine = MessagesController::sharedMessagesController();
    MessagesProgram::functionKeyAction(1)->trigger();
    // The failure is shown as an alert, and the engine still receives the end of the item, which
    // leaves it free.
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Cannot send CW"));
    EXPECT_EQ(profile.alerts().alerts.first().informativeText, QStringLiteral("You need to enable an external keyer."));
    EXPECT_FALSE(engine->currentItem());
    EXPECT_TRUE(engine->queueIsEmpty());
    // CQs are counted when their item ends, and the refused F1 goes through that same end, so it
    // counts although nothing was keyed.
    EXPECT_EQ(log->score()->cqCount(), 1);

    // The next request is taken at once.
    MessagesProgram::functionKeyAction(4)->trigger();
    // The second alert shows that F4 was really taken up and not held back behind F1.
    EXPECT_EQ(profile.alerts().alerts.size(), 2);
    EXPECT_FALSE(engine->currentItem());
}
