/*
 * Tests the log settings sheet at two levels: LogSettingsController, which edits the log's
 * operators and decides which choices to hide, and LogSettingsSheetDialog, which shows them in
 * widgets. Edits go through either one into the Log, and some are checked again after reopening
 * the file. Closing the sheet with endSheet() runs a fixed chain of follow-up steps, recorded here
 * through replaceable CurrentLogActions callbacks.
 */
#include <gtest/gtest.h>

#include "LogTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "log/CurrentLogActions.h"
#include "log/LogSettingsSheet.h"
#include "ui/log/LogSettingsSheetDialog.h"

namespace {

class LogSettingsSheetTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { CurrentLogActions::resetToDefaults(); }
    // The callbacks are global, and one test installs lambdas that capture its local variables by
    // reference. Resetting them here keeps a later test from calling into variables that are gone.
    void TearDown() override { CurrentLogActions::resetToDefaults(); }
};

TEST_F(LogSettingsSheetTest, OnlyTheContestsModesAndBandsAreOffered)
{
    struct Case {
        const char* name;
        QStringList modes;
        QList<uint> bands;
        QStringList modeChoices;
        QStringList bandChoices;
    };
    // Mixed needs two contest modes, All two bands and Three Bands three. These counts use the
    // contest's own lists, including entries the sheet cannot offer: {20, 30, 17} shows only 20m,
    // yet still All and Three Bands, and the unknown XYZ still makes Mixed available.
    const Case cases[] = {
        {"CW only", {"CW"}, {80, 40}, {"CW"}, {"All", "80m", "40m"}},
        {"CW and SSB", {"CW", "SSB"}, {160}, {"CW", "SSB", "Mixed"}, {"160m"}},
        {"every mode",
         {"CW", "SSB", "FSK", "PSK", "Data", "FM", "NS"},
         {80, 40, 20, 15, 10, 222, 1200},
         {"CW", "SSB", "FSK", "PSK", "Data", "FM", "Mixed"},
         {"All", "Three Bands", "80m", "40m", "20m", "15m", "10m", "125cm", "23cm"}},
        {"an unknown mode name hides CW",
         {"SSB", "XYZ"},
         {20, 30, 17},
         {"SSB", "Mixed"},
         {"All", "Three Bands", "20m"}},
    };
    for (const Case& c : cases) {
        // The rules must be set before newLog(), and prepareToShow() must run before the hide
        // flags are read.
        rulesTemplate->modes = c.modes;
        rulesTemplate->bands = c.bands;
        auto log = newLog(QString(c.name) + ".ql-binary");
        ASSERT_TRUE(log);
        LogSettingsController controller(log.get());
        controller.prepareToShow();
        EXPECT_EQ(controller.hideMixedMode, c.modes.size() < 2) << c.name;
        EXPECT_EQ(controller.hideAll, c.bands.size() < 2) << c.name;
        EXPECT_EQ(controller.hideThreeBands, c.bands.size() < 3) << c.name;
        LogSettingsSheetDialog sheet(&controller, nullptr);
        EXPECT_EQ(sheet.visibleModeChoices(), c.modeChoices) << c.name;
        EXPECT_EQ(sheet.visibleBandChoices(), c.bandChoices) << c.name;
        log->close();
    }
}

TEST_F(LogSettingsSheetTest, OperatorCallsAreUpperCaseAndTheLastOneStays)
{
    auto log = newLog();
    LogSettingsController c(log.get());
    ASSERT_EQ(c.numberOfRows(), 1);
    c.setValueForRow(0, QStringLiteral("n2qxz"));
    EXPECT_EQ(c.valueForRow(0), "N2QXZ");
    c.setValueForRow(0, 42); // not a text: ignored
    EXPECT_EQ(c.valueForRow(0), "N2QXZ");
    // A row past the end gives an empty text instead of failing.
    EXPECT_EQ(c.valueForRow(5), "");

    // The return value is the row of the new operator. Its placeholder stays in lower case, unlike
    // a call typed through setValueForRow().
    EXPECT_EQ(c.addOperatorCall(), 1);
    EXPECT_EQ(c.valueForRow(1), "new operator call");
    EXPECT_FALSE(c.removeOperatorCall(-1)); // no selection
    EXPECT_EQ(c.numberOfRows(), 2);
    // Removing row 0 moves the placeholder up, which leaves it as the single operator that the
    // next call refuses to remove.
    EXPECT_TRUE(c.removeOperatorCall(0));
    EXPECT_EQ(c.valueForRow(0), "new operator call");
    EXPECT_FALSE(c.removeOperatorCall(0)); // the last operator is refused
    EXPECT_EQ(log->operators().size(), 1);

    // What the sheet did is in the file.
    const QString file = log->filePath();
    log->close();
    log.reset();
    QLError error;
    auto reopened = Log::openFile(file, env(), &error);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->operators().size(), 1);
    EXPECT_EQ(reopened->operators().first().call, "new operator call");
}

TEST_F(LogSettingsSheetTest, TheSheetScrollsANewOperatorIntoView)
{
    auto log = newLog();
    LogSettingsController c(log.get());
    QList<Operator> many;
    for (int i = 0; i < 40; ++i)
        many.append(Operator{QString("K%1ABC").arg(i)});
    QLError error;
    // The list is replaced, not extended, so the added operator makes 41 rows and sits at index
    // 40, well below what a sheet 500 pixels high can show.
    ASSERT_TRUE(log->setOperators(many, &error));
    QWidget window;
    window.resize(500, 400);
    window.show();
    auto* sheet = LogSettingsSheetDialog::showDocumentSettingsSheet(&c, &window);
    sheet->resize(400, 500);
    // Pending events are handled before the click so the table has its real size, and again after
    // it so that the scrolling has taken effect.
    QCoreApplication::processEvents();
    sheet->addButton()->click();
    QCoreApplication::processEvents();
    QTableWidget* table = sheet->operatorTable();
    ASSERT_EQ(table->rowCount(), 41);
    EXPECT_EQ(table->item(40, 0)->text(), "new operator call");
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualItemRect(table->item(40, 0))));
    // Remove with nothing selected does nothing.
    table->clearSelection();
    sheet->removeButton()->click();
    EXPECT_EQ(log->operators().size(), 41);
    sheet->close();
}

TEST_F(LogSettingsSheetTest, ClosingRederivesEverythingInOrderEvenUnchanged)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1ABC"));
    settle();
    QStringList effects;
    CurrentLogActions::actions().configureOperatorsMenu = [&](Log*) { effects << "menu"; };
    CurrentLogActions::actions().configurePanels = [&](Log*) { effects << "panels"; };
    QObject::connect(log.get(), &Log::documentSaved, [&] { effects << "save"; });
    // The count is taken before the sheet closes, because creating the log may already have
    // selected the window.
    const int selects = window->selects;
    LogSettingsController c(log.get());
    LogSettingsSheetDialog sheet(&c, nullptr);
    sheet.endSheet();
    // No field was edited, yet all seven steps run. The order matters: the score is configured
    // after the rescore, and the save follows both. The effects list confirms the three steps that
    // can be seen from outside.
    EXPECT_EQ(c.lastCloseSteps(), (QStringList{"configureOperatorsMenu", "rescoreLog", "configureScore",
                                               "configurePanels", "saveDocument", "updateScore", "select"}));
    EXPECT_EQ(effects, (QStringList{"menu", "panels", "save"}));
    EXPECT_EQ(window->selects, selects + 1);
    EXPECT_EQ(log->qsoCount(), 1);
    settle();
}

TEST_F(LogSettingsSheetTest, CategoryEditsReachTheLog)
{
    auto log = newLog();
    LogSettingsController c(log.get());
    LogSettingsSheetDialog sheet(&c, nullptr);
    // findText() gives -1 for a missing entry, which would clear the choice and make the mode or
    // band check below fail.
    sheet.modeChoice()->setCurrentIndex(sheet.modeChoice()->findText("SSB"));
    sheet.bandChoice()->setCurrentIndex(sheet.bandChoice()->findText("40m"));
    sheet.categoryField("operatorType")->setText("Multi-Op");
    sheet.categoryField("station")->setText("Portable");
    // The category is compared after endSheet(), so the test does not depend on whether an edit
    // reaches the log at once or on closing.
    sheet.endSheet();
    EXPECT_EQ(log->category().mode, "SSB");
    EXPECT_EQ(log->category().band, "40m");
    EXPECT_EQ(log->category().operatorType, "Multi-Op");
    EXPECT_EQ(log->category().station, "Portable");
    settle();
}

} // namespace
