// The CW and data message editors over real log files.
#include <gtest/gtest.h>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QValidator>

#include "entry/LogDocumentController.h"
#include "log/LogTestSupport.h"
#include "messages/MessagesTestSupport.h"
#include "ui/messages/MessagesEditorPanelController.h"
#include "ui/messages/MessagesEditorWindow.h"

namespace {

// The document controller is shared by the whole process, so each test sets its rules factory
// first and closes whatever log is still open at the end.
class MessagesEditorsTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        auto tmpl = rulesTemplate;
        // The factory holds a copy of tmpl and not the fixture itself, because TearDown does not
        // take it back and the shared controller may keep it longer than the fixture lives. A
        // contest name other than the template's gets null.
        LogDocumentController::shared().setRulesFactory(
            [tmpl](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
                return name == tmpl->name ? TestRules::make(log, *tmpl) : nullptr;
            });
    }
    void TearDown() override { LogDocumentController::shared().closeCurrentLog(); }
    Log* open(const QString& name)
    {
        // A new file is made once and closed, so the log always comes through the controller's
        // openLog. A name already on disk is opened with what it holds, which lets a test read
        // back what was saved.
        if (!QFile::exists(path(name))) {
            auto made = newLog(name);
            // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void;
            // hence the check of made below.
            EXPECT_TRUE(made);
            if (made)
                made->close();
        }
        return LogDocumentController::shared().openLog(path(name));
    }
};

TEST_F(MessagesEditorsTest, AnEditIsSentAtOnceAndClosingSavesIt)
{
    Log* log = open("cw.ql-binary");
    ASSERT_TRUE(log);
    MorseMessagesEditorPanelController editor;
    auto* window = qobject_cast<MessagesEditorWindow*>(editor.window());
    ASSERT_TRUE(window);
    QLineEdit* f1 = window->contentField(1);
    ASSERT_TRUE(f1);
    EXPECT_EQ(f1->text(), log->messageContent(1));
    f1->clear();
    // Key events go through the field as typing does and emit textEdited, which setText would not.
    // The lower-case letters come out as capitals in the field and in the log.
    QTest::keyClicks(f1, "tu 5nn");
    EXPECT_EQ(f1->text(), "TU 5NN");
    EXPECT_EQ(log->messageContent(1), "TU 5NN");
    // validate takes the text and the cursor position by reference, so both have to be variables.
    // A tab is Invalid, not Intermediate, so it cannot be typed at all.
    QString text = "TU\t";
    int pos = 3;
    EXPECT_EQ(f1->validator()->validate(text, pos), QValidator::Invalid);

    // The engine sends the edited text without a save.
    FakeCwKeyer cw;
    FakeRadio radio;
    MessagesController engine;
    // The engine is handed no editor, only a position made from the log, so the text it sends
    // shows that the edit reached the log.
    engine.setPositionProvider([log] { return positionOf(log); });
    engine.setCwKeyer(&cw);
    engine.setRadio(&radio);
    engine.sendFunctionKeyMessage(1);
    ASSERT_FALSE(cw.texts.isEmpty());
    EXPECT_TRUE(cw.texts.last().contains("TU 5NN"));

    // Set up after the typing and the sending, so the count covers only showing and closing the
    // editor: one save.
    QSignalSpy saved(log, &Log::documentSaved);
    editor.showWindow();
    editor.close();
    EXPECT_EQ(saved.count(), 1);
    LogDocumentController::shared().closeCurrentLog();
    Log* again = open("cw.ql-binary");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->messageContent(1), "TU 5NN");
}

TEST_F(MessagesEditorsTest, EachEditorHoldsItsRecords)
{
    // Joins the record numbers of all pages of an editor, so the checks do not depend on which tab
    // holds a record.
    auto numbers = [](const MessagesEditorPanelController& c) {
        QList<qint64> all;
        for (const auto& p : c.pages())
            all += p.numbers;
        return all;
    };
    MorseMessagesEditorPanelController cw;
    DataMessagesEditorPanelController data;
    const QList<qint64> cwNumbers = numbers(cw), dataNumbers = numbers(data);
    for (qint64 n = 1; n <= 16; ++n) {
        EXPECT_TRUE(cwNumbers.contains(n));
        EXPECT_TRUE(cwNumbers.contains(200 + n)); // the voice texts, on the CW editor's "Voice" tab
        EXPECT_TRUE(dataNumbers.contains(100 + n));
    }
    // Negative numbers land just below each base: -6 to -1 become 194 to 199 for the voice texts
    // and 94 to 99 for data. Field 97 below is therefore the data record for -3.
    for (qint64 n = -6; n <= -1; ++n) {
        EXPECT_TRUE(cwNumbers.contains(n));
        EXPECT_TRUE(cwNumbers.contains(200 + n));
        EXPECT_TRUE(dataNumbers.contains(100 + n));
    }
    EXPECT_EQ(cw.pages().at(1).title, "Voice");
    EXPECT_FALSE(cw.pages().at(1).morse); // voice texts are plain text
    EXPECT_EQ(cw.windowNibName(), "MorseMessagesEditor");
    EXPECT_EQ(data.windowNibName(), "DataMessagesEditor");

    Log* log = open("data.ql-binary");
    ASSERT_TRUE(log);
    auto* window = qobject_cast<MessagesEditorWindow*>(data.window());
    ASSERT_TRUE(window->contentField(101));
    EXPECT_EQ(window->contentField(101)->text(), log->messageContent(101));
    // setText does not emit textEdited, which Qt sends only for a user's edit, so the test emits
    // it to pass the text on to the log.
    window->contentField(97)->setText("RR");
    emit window->contentField(97)->textEdited("RR");
    EXPECT_EQ(log->messageContent(97), "RR");
    auto* cwWindow = qobject_cast<MessagesEditorWindow*>(cw.window());
    cwWindow->contentField(203)->setText("Thank you");
    emit cwWindow->contentField(203)->textEdited("Thank you");
    EXPECT_EQ(log->messageContent(203), "Thank you");
}

TEST_F(MessagesEditorsTest, EditorsFollowTheOpenLogAndCloseSafelyWithoutOne)
{
    Log* first = open("first.ql-binary");
    ASSERT_TRUE(first);
    first->setMessageContent(2, "FIRST");
    MorseMessagesEditorPanelController editor;
    auto* window = qobject_cast<MessagesEditorWindow*>(editor.window());
    EXPECT_EQ(window->contentField(2)->text(), "FIRST");
    LogDocumentController::shared().closeCurrentLog();
    Log* second = open("second.ql-binary");
    ASSERT_TRUE(second);
    // The change is made in the log and not in the window, so the field, made while the first log
    // was open, has to follow the second one.
    second->setMessageContent(2, "SECOND");
    EXPECT_EQ(window->contentField(2)->text(), "SECOND");

    LogDocumentController::shared().closeCurrentLog();
    // Listed after the log is closed, so that a file written by that closing is not taken for one
    // made by the editor.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    editor.showWindow();
    editor.close(); // no log open
    EXPECT_FALSE(LogDocumentController::shared().currentLog());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_FALSE(window->contentField(2)->isEnabled());
}

} // namespace
