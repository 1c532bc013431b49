// The periphery as the running program has it: menu commands, launch hooks, speech.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesWindow.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "ui/application/SentExchangeEditorController.h"
#include "ui/application/SentExchangeEditorWindow.h"
#include "log/Score.h"
#include "ui/ValueTransformers.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "ui/log/LogSettingsSheetDialog.h"
#include "ui/log/LogWindow.h"
#include "platform/Dispatch.h"
#include "platform/Speaker.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/TestProfile.h"

#include <QTemporaryDir>

namespace {

// SetUp does not launch the program. Each test first sets the defaults or factories that launching
// reads and then calls launch() itself.
class PeripheryWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
    }
    void TearDown() override
    {
        // The log is closed first, then the score queue is left to run dry and the events it may
        // have posted are delivered. Only after that does the shared controller go, so no late
        // work meets a controller already gone.
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser({});
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    // The empty terminator is in place before anything can ask to quit. The components are
    // connected before awakeFromNib() and the launch call, because hooks registered later would
    // miss those steps; SetUp has emptied the hooks, so none is there twice.
    void launch()
    {
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        app->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
    }
    // The title is a QString because some hold "…", which Latin-1 lacks. A missing item fails the
    // test, but the assertion returns only from this helper and the test goes on.
    void trigger(const char* menu, const QString& title)
    {
        QAction* a = app->menuRouter().action(QString::fromLatin1(menu), title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
        QCoreApplication::processEvents();
    }
    QStringList statusLines()
    {
        QCoreApplication::processEvents();
        QStringList out;
        // Cuts the first 21 characters off each line so that the tests can compare the message
        // alone; events are handled first to let in lines still queued.
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(21);
        return out;
    }

    TestProfile profile;
    QTemporaryDir dir;
    AppController* app = nullptr;
};

TEST_F(PeripheryWiringTest, PreferencesOpenOnTheLastPane)
{
    UserDefaults::standard().setString("MBPreferencesSelection", "MessagesPreferences");
    launch();
    trigger("Edit", QStringLiteral("Preferences…"));
    MBPreferencesController* prefs = MBPreferencesController::sharedController();
    EXPECT_TRUE(prefs->window()->isVisible());
    ASSERT_TRUE(prefs->currentModule());
    EXPECT_EQ(prefs->currentModule()->identifier(), "MessagesPreferences");
    EXPECT_TRUE(ValueTransformer::valueTransformerForName("BoolToCheckMark"));
    EXPECT_TRUE(ValueTransformer::valueTransformerForName("HoursToHoursMinutes"));
    EXPECT_TRUE(ValueTransformer::valueTransformerForName("ZeroToEmpty"));
    // Every voice of the machine's speech engine is offered: with one, the voice keyer is
    // authorised and its window made.
    ASSERT_TRUE(app->voiceSynth());
    // Which branch runs depends on the machine, so the test passes with or without a speech
    // engine. In both, the status line and the presence of the keyer controller have to agree.
    if (!app->voiceSynth()->speechVoices().isEmpty()) {
        EXPECT_TRUE(statusLines().contains("The voice keyer can use the voices of the speech engine"));
        EXPECT_TRUE(app->voiceKeyerController());
    } else {
        EXPECT_TRUE(statusLines().contains("The voice keyer is not available: no speech engine is installed"));
        EXPECT_FALSE(app->voiceKeyerController());
    }
}

TEST_F(PeripheryWiringTest, SettingsSheetAndSentExchangeEditorReachTheCurrentLog)
{
    launch();
    // The contest and the file are answered in advance, since New Log would otherwise wait for an
    // operator to choose them.
    LogDocumentController::shared().setContestChooser([] { return QStringLiteral("Generic Info Contest"); });
    profile.alerts().answerNextFile(dir.filePath("wired"));
    trigger("File", QStringLiteral("New Log"));
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);

    trigger("File", QStringLiteral("Log Settings…"));
    auto* window = qobject_cast<QWidget*>(LogDocumentController::shared().currentWindow());
    ASSERT_TRUE(window);
    // The sheet is window-modal and does not hold up trigger(), so it can be found as a child of
    // the log window while still open. It is ended before the next menu command.
    auto* sheet = window->findChild<LogSettingsSheetDialog*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->endSheet();

    trigger("Edit", QStringLiteral("Sent Exchange…"));
    SentExchangeEditorController* editor = SentExchangeEditorController::editorForLog(log);
    ASSERT_TRUE(editor->editorWindow());
    EXPECT_TRUE(editor->isWindowVisible());
    // Tags 11 and 13 of the rules are left out by the editor. The literal list further down pins
    // the result, so the comparison cannot pass merely because both sides are empty.
    QList<int> expected;
    for (int tag : log->contestRules()->activeSentExchangeFieldTags())
        if (tag != 11 && tag != 13)
            expected << tag;
    EXPECT_EQ(editor->editorWindow()->shownTags(), expected);
    EXPECT_EQ(expected, (QList<int>{0, 10, 2}));
    Score::queue().waitForIdle();
}

TEST_F(PeripheryWiringTest, SpokenStatusWithoutAnEngineWritesOneLineAndStaysSilent)
{
    UserDefaults::standard().setBool("ShouldSpeakStatusChanges", true);
    // A machine without a speech engine, through the program's speech factory.
    class NoEngine : public Speaker {
    public:
        bool isAvailable() const override { return false; }
        void say(const QString&, const QString&) override {}
        void stop() override {}
        QStringList voices() const override { return {}; }
    };
    // Set before launch(), because the program makes its speaker while launching.
    Speaker::setFactory([] { return std::make_unique<NoEngine>(); });
    // Puts the default factory back even when an assertion leaves the test early, so later tests
    // do not get the silent engine.
    struct Restore {
        ~Restore() { Speaker::setFactory({}); }
    } restore;
    launch();
    ASSERT_TRUE(app->voiceSynth());
    EXPECT_FALSE(app->voiceSynth()->isAvailable());
    // Counted rather than searched for, so that a message repeated during launch fails too.
    EXPECT_EQ(statusLines().count("Status changes are not spoken: no speech engine is installed"), 1);
    app->p_speakString("CQ TEST");
    EXPECT_TRUE(app->voiceSynth()->currentUtterance().isEmpty());
}

} // namespace
