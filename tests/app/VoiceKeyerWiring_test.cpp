// The voice keyer in the running program, offscreen, as a new user meets it: the simulated
// radio in SSB, speech chosen for radio 1, and a speech engine from the program's factory.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "app/wiring/MessagesProgram.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "log/Score.h"
#include "messages/MessagesController.h"
#include "messages/VoiceKeyer.h"
#include "platform/Dispatch.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "support/AlertRecorder.h"
#include "support/DrivenSpeaker.h"
#include "support/TestProfile.h"
#include "ui/AuxiliaryWindowController.h"
#include "ui/MenuRouter.h"
#include "ui/messages/MessagesEditorWindow.h"

namespace {

// Launches the program with a speech engine that the test steps by hand, and follows a voice
// message from function key to transmitter. A key's message goes to MessagesController and is
// spoken through radio 1's VoiceKeyer; it counts as playing until the test calls finish(), so the
// state can be checked between steps. Keying is observed through the Qt message log, from which a
// handler collects the PTT lines in this list. The list is global because the handler is a plain
// function that cannot reach the fixture.
QStringList g_ptt;

void recordPtt(QtMsgType, const QMessageLogContext&, const QString& text)
{
    // "PTT O" is the common start of "PTT ON!" and "PTT OFF!". Other messages are dropped while
    // this handler is installed; none are passed on to the previous one.
    if (text.contains(QLatin1String("PTT O")))
        g_ptt << text;
}

class VoiceKeyerWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        // Has to come before the program is wired and launched, so that the keyer's speaker is a
        // DrivenSpeaker; the cast in speaker() depends on it.
        Speaker::setFactory([] { return std::make_unique<DrivenSpeaker>(); });
        UserDefaults& d = UserDefaults::standard();
        d.setString("MyCall", "W1XYZ");
        d.setInteger("Radio1VoiceKeyerType", 1);
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        app->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
        // The list outlives each fixture, so lines from an earlier test are cleared. Messages
        // logged during launch come before the handler and are not recorded.
        g_ptt.clear();
        previous = qInstallMessageHandler(recordPtt);
    }
    void TearDown() override
    {
        // Put back first, so messages from the rest of the teardown go to the usual handler.
        qInstallMessageHandler(previous);
        MessagesController::sharedMessagesController()->stopTransmitting();
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser({});
        // Score work has a queue of its own; waiting lets it end before the shared program
        // instance is reset.
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        Speaker::setFactory({});
    }
    // Both answers, contest and file name, are set up before the command runs, because the command
    // asks for them while it is being triggered. Callers assert the result, since a failed command
    // need not leave a log open.
    Log* newLog(const QString& name)
    {
        LogDocumentController::shared().setContestChooser([] { return QStringLiteral("Generic Info Contest"); });
        profile.alerts().answerNextFile(dir.filePath(name));
        trigger("File", QStringLiteral("New Log"));
        return LogDocumentController::shared().currentLog();
    }
    void trigger(const char* menu, const QString& title)
    {
        QAction* a = app->menuRouter().action(QString::fromLatin1(menu), title);
        // A failed ASSERT returns from this helper only and the calling test goes on, so callers
        // check the outcome themselves.
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
        QCoreApplication::processEvents();
    }
    DrivenSpeaker* speaker() const
    {
        // The cast is unchecked and holds only with the factory from SetUp. Radio 1's keyer must
        // exist already, which the test asserts before calling this.
        return static_cast<DrivenSpeaker*>(VoiceKeyer::sharedInstanceForRadio1()->speaker());
    }

    TestProfile profile;
    QTemporaryDir dir;
    AppController* app = nullptr;
    QtMessageHandler previous = nullptr;
};

TEST_F(VoiceKeyerWiringTest, F1IsSpokenWithPTTAroundItAndTheNextItemFollows)
{
    Log* log = newLog("phone");
    ASSERT_TRUE(log);
    // The operator's call in the sent exchange, as the sent-exchange editor stores it.
    Exchange sent = log->category().sentExchange;
    sent.setCall(QStringLiteral("W1XYZ"));
    QLError error;
    // sent is a copy, so the changed call has no effect on the log until it is stored here.
    ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
    UserDefaults::standard().setBool("Radio1IsEnabled", true); // the operator enables the radio
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(hub->radio(0));
    hub->radio(0)->changeModeToSSB();
    QCoreApplication::processEvents();
    // Radio index 0 is radio 1. The mode must have reached the hub before F1 is pressed, hence the
    // event processing above.
    ASSERT_EQ(hub->qsoModeForRadio(0), 1);
    ASSERT_TRUE(VoiceKeyer::sharedInstanceForRadio1());
    MessagesController* engine = MessagesController::sharedMessagesController();

    MessagesProgram::functionKeyAction(1)->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(speaker()->spoken.size(), 1);
    EXPECT_EQ(speaker()->spoken.first().text, "CQ contest W1XYZ W1XYZ contest.");
    EXPECT_TRUE(hub->voicesynthIsPlaying);
    // The transmitter is keyed as soon as the text is handed to the speaker, before start()
    // reports any speech.
    EXPECT_EQ(g_ptt, QStringList{"PTT ON!"});
    speaker()->start();
    speaker()->word();
    speaker()->finish();
    EXPECT_FALSE(hub->voicesynthIsPlaying);
    EXPECT_EQ(g_ptt, (QStringList{"PTT ON!", "PTT OFF!"}));
    EXPECT_FALSE(engine->currentItem());

    // F1 and F2 at once: F2 follows on the keyed transmitter.
    MessagesProgram::functionKeyAction(1)->trigger();
    MessagesProgram::functionKeyAction(2)->trigger();
    // F1 is the current item and no longer counts as queued; only F2 waits.
    EXPECT_EQ(engine->queue().size(), 1);
    speaker()->finish();
    // The speaker's list keeps growing through the test: F1 from the first part, F1 again, then
    // F2, which started when F1 finished.
    ASSERT_EQ(speaker()->spoken.size(), 3);
    ASSERT_TRUE(engine->currentItem());
    EXPECT_EQ(engine->currentItem()->messageID, 2);
    EXPECT_TRUE(hub->voicesynthIsPlaying);
    speaker()->finish();
    EXPECT_FALSE(hub->voicesynthIsPlaying);
    EXPECT_EQ(g_ptt.last(), "PTT OFF!");
}

TEST_F(VoiceKeyerWiringTest, CtrlOnAVoiceKeyerTypeItemTogglesTheTypeAndShowsTheWindow)
{
    ASSERT_TRUE(app->voiceKeyerController());
    QAction* item = app->menuRouter().action(QStringLiteral("Messages"), QStringLiteral("Radio 1 Voice Keyer"));
    ASSERT_TRUE(item);
    item->trigger(); // no Ctrl held: nothing
    EXPECT_EQ(UserDefaults::standard().integer("Radio1VoiceKeyerType"), 1);
    EXPECT_FALSE(app->voiceKeyerController()->isWindowVisible());
    // trigger() carries no modifier, so the Ctrl case is passed in directly. Index 0 stands for
    // radio 1, whose type goes from 1 to 0.
    app->changeVoiceKeyerType(0, Qt::ControlModifier);
    EXPECT_EQ(UserDefaults::standard().integer("Radio1VoiceKeyerType"), 0);
    EXPECT_TRUE(app->voiceKeyerController()->isWindowVisible());
    app->changeVoiceKeyerType(1, Qt::ControlModifier);
    // Index 1 changes radio 2's key; each radio has its own setting.
    EXPECT_EQ(UserDefaults::standard().integer("Radio2VoiceKeyerType"), 1);
    app->voiceKeyerController()->close();
}

TEST_F(VoiceKeyerWiringTest, TheMessagesMenuOpensBothEditors)
{
    Log* log = newLog("editors");
    ASSERT_TRUE(log);
    trigger("Messages", QStringLiteral("CW Messages Editor"));
    trigger("Messages", QStringLiteral("Data Messages Editor"));
    ASSERT_TRUE(app->morseMessagesEditorPanelController());
    ASSERT_TRUE(app->dataMessagesEditorPanelController());
    EXPECT_TRUE(app->morseMessagesEditorPanelController()->isWindowVisible());
    EXPECT_TRUE(app->dataMessagesEditorPanelController()->isWindowVisible());
    auto* cw = qobject_cast<MessagesEditorWindow*>(app->morseMessagesEditorPanelController()->window());
    ASSERT_TRUE(cw);
    // The same message number addresses the field and the log, so this shows that the editor
    // displays the open log's text.
    EXPECT_EQ(cw->contentField(201)->text(), log->messageContent(201));
    app->morseMessagesEditorPanelController()->close();
    app->dataMessagesEditorPanelController()->close();
}

} // namespace
