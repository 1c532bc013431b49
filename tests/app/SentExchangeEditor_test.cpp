/*
 * Drives the sent exchange editor against a real log whose rules list the exchange tags to be
 * sent. Each test calls open(), which builds the rules and the log, makes the log current and has
 * the editor lay out its window. Edits then go in through the controller or the window's fields,
 * and the checks read the log, the user defaults and the window back. A message handler collects
 * the editor's diagnostics in a list shared by the whole process, so it is cleared before each
 * use.
 */
#include "entry/QsoEntryController.h"
#include "AppTestFixture.h"
#include "PeripheryTestSupport.h"

#include <QLabel>
#include <QLineEdit>

#include "log/CurrentLogActions.h"
#include "ui/application/SentExchangeEditorController.h"
#include "ui/application/SentExchangeEditorWindow.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

class SentExchangeEditorTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        CurrentLogActions::resetToDefaults();
        // The handler is process-wide, so the earlier one is kept for TearDown to put back.
        previous = qInstallMessageHandler(&SentExchangeEditorTest::capture);
        diagnostics().clear();
    }
    void TearDown() override
    {
        // Restored before the log closes, so nothing said while closing is collected.
        qInstallMessageHandler(previous);
        if (log) {
            // The app was given a bare pointer to this log, so it must let go before the session
            // is released.
            app->closePreviousLogDocumentsAndSetCurrent(nullptr);
            log.reset();
        }
        // A test may have replaced one of these shared actions; the replacement must not carry
        // over to the next test.
        CurrentLogActions::resetToDefaults();
        AppTest::TearDown();
    }
    // Static because the message handler is a plain function with no fixture object to reach.
    static QStringList& diagnostics()
    {
        static QStringList lines;
        return lines;
    }
    // The editor's own lines; the log it edits may say other things (a missing country file).
    static void capture(QtMsgType, const QMessageLogContext&, const QString& m)
    {
        if (m.startsWith(QLatin1String("-[SentExchangeEditorController")))
            diagnostics() << m;
    }

    // The tags go into the rules before the log and editor are made, since the layout is read from
    // them. The returned editor belongs to this log, so it must not be used after the log is
    // reset.
    SentExchangeEditorController* open(QList<int> tags)
    {
        shape = std::make_shared<PeripheryRulesShape>();
        shape->sentTags = std::move(tags);
        log = newPeripheryLog(dir, shape);
        EXPECT_TRUE(log);
        app->closePreviousLogDocumentsAndSetCurrent(log.get(), positionOf(log));
        auto* editor = SentExchangeEditorController::editorForLog(log.get());
        editor->window(); // loads and lays it out
        return editor;
    }

    QTemporaryDir dir;
    std::shared_ptr<PeripheryRulesShape> shape;
    LogSession log;
    QtMessageHandler previous = nullptr;
};

TEST_F(SentExchangeEditorTest, FieldsFollowTheRulesTagsInOrder)
{
    // The tags the rules list, the tags the editor should show, and its exact diagnostics.
    struct Case {
        QList<int> tags;
        QList<int> shown;
        QStringList errors;
    };
    // The second case shows that rule order is kept, not sorted. In the last, 13 and 14 both drop
    // out of {13, 0, 14}, yet only one line is expected.
    const Case cases[] = {
        {{0, 10, 12}, {0, 10, 12}, {}},
        {{7, 0, 3, 6}, {7, 0, 3, 6}, {}},
        {{0, 11, 2},
         {0, 2},
         {"-[SentExchangeEditorController configureWindow] error: active sent exchange tags array contains "
          "received report tag"}},
        {{13, 0, 14},
         {0},
         {"-[SentExchangeEditorController configureWindow] error: active sent exchange tags array contains "
          "notes "
          "tag"}},
    };
    for (const Case& c : cases) {
        diagnostics().clear();
        if (log) {
            app->closePreviousLogDocumentsAndSetCurrent(nullptr);
            log.reset();
            // The cases share one directory, so the last log's file goes before open() makes
            // another.
            QFile::remove(dir.filePath("periphery.ql-binary"));
        }
        SentExchangeEditorController* editor = open(c.tags);
        EXPECT_EQ(editor->fieldTags(), c.shown);
        EXPECT_EQ(editor->editorWindow()->shownTags(), c.shown);
        EXPECT_EQ(diagnostics(), c.errors); // once per layout
        EXPECT_EQ(editor->editorWindow()->descriptionLabel()->text(), "Call   Report   Grid");
    }
}

TEST_F(SentExchangeEditorTest, GridIsStoredOnlyWhenValid)
{
    SentExchangeEditorController* editor = open({0, 10, 12});
    UserDefaults::standard().setString("SentExchangeGrid", "FN31pr");
    // A refused grid leaves both stores alone: the default keeps FN31pr and the log's grid stays
    // empty.
    EXPECT_FALSE(editor->changeGrid("FN3"));
    EXPECT_EQ(UserDefaults::standard().string("SentExchangeGrid"), "FN31pr");
    EXPECT_TRUE(log->category().sentExchange.grid().isEmpty());
    EXPECT_TRUE(editor->changeGrid("JO62qm"));
    EXPECT_EQ(UserDefaults::standard().string("SentExchangeGrid"), "JO62qm");
    // Compared in capitals, so the log may hold either case, while the default must keep JO62qm as
    // typed.
    EXPECT_EQ(log->category().sentExchange.grid().toUpper(), "JO62QM");
    // The new grid's template reaches the editor's template field.
    EXPECT_TRUE(log->summary().sentInfoTemplate.contains("JO62")) << log->summary().sentInfoTemplate.toStdString();
    EXPECT_EQ(editor->templateText(), log->summary().sentInfoTemplate);
    auto* field = editor->editorWindow()->findChild<QLineEdit*>("sentExchangeMorseTemplateTextField");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), log->summary().sentInfoTemplate);
}

TEST_F(SentExchangeEditorTest, ClearingTheTemplateStoresEmptyText)
{
    SentExchangeEditorController* editor = open({0, 10});
    editor->changeSentExchangeMorseTemplate("{RST} {GRID}");
    EXPECT_EQ(log->summary().sentInfoTemplate, "{RST} {GRID}");
    editor->changeSentExchangeMorseTemplate(QString());
    // A null string goes in, but the stored template must be empty without being null.
    EXPECT_FALSE(log->summary().sentInfoTemplate.isNull());
    EXPECT_TRUE(log->summary().sentInfoTemplate.isEmpty());
    editor->changeMorseTemplate("599 {SERIAL}");
    EXPECT_EQ(editor->editorWindow()->templateField()->text(), "599 {SERIAL}");
}

TEST_F(SentExchangeEditorTest, AFieldEditSavesAndRefreshesBothLines)
{
    SentExchangeEditorController* editor = open({0, 10, 7});
    QStringList effects;
    QObject::connect(log.get(), &Log::documentSaved, [&] { effects << "save"; });
    CurrentLogActions::actions().updateMorseMessageExchangeTemplate = [&](Log*) { effects << "template"; };
    QLineEdit* power = editor->editorWindow()->fieldForTag(7);
    ASSERT_TRUE(power);
    power->setText("100");
    // setText() alone does not emit editingFinished, so the end of the edit is signalled by hand.
    emit power->editingFinished();
    EXPECT_EQ(log->category().sentExchange.power(), "100");
    // The list also fixes the order: the save comes before the template refresh.
    EXPECT_EQ(effects, (QStringList{"save", "template"}));
    EXPECT_EQ(positionOf(log)->entryControllerForRun()->qso().sentExchange.power(), "100");
    EXPECT_EQ(positionOf(log)->entryControllerForPounce()->qso().sentExchange.power(), "100");

    effects.clear();
    editor->window()->close(); // closing saves the log
    EXPECT_EQ(effects, (QStringList{"save"}));
}

TEST_F(SentExchangeEditorTest, EntryFieldsForceCaseAndDigits)
{
    SentExchangeEditorController* editor = open({0, 3, 6});
    QLineEdit* call = editor->editorWindow()->fieldForTag(0);
    call->setFocus();
    call->clear();
    // insert() enters text at the cursor as typing does, and clear() first leaves only that text
    // to check.
    call->insert("n2qxz");
    EXPECT_EQ(call->text(), "N2QXZ");
    QLineEdit* serial = editor->editorWindow()->fieldForTag(3);
    serial->clear();
    serial->insert("1TT");
    // Each T becomes a zero, so 1TT reads 100.
    EXPECT_EQ(serial->text(), "100");
    QLineEdit* name = editor->editorWindow()->fieldForTag(6);
    name->clear();
    name->insert("JOHN");
    EXPECT_EQ(name->text(), "John");
}

} // namespace
