/*
 * Checks the two entry lines of a log, run and pounce, together with the partial-match panes under
 * them and the log table, by sending key presses to real widgets over a log made for the test.
 * Text typed in a line goes to its entry controller, which fills the QSO and sets the status
 * label; with a check controller installed it also starts a partial-call check, whose results
 * reach the line's pane and may filter the table. The entry services, the exchange history and the
 * partials are shared by the whole process, so the fixtures reset them around the tests. Results
 * of a check can be read once it is idle and the event loop has run.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "ui/entry/EntryLinesPane.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/PartialCheckController.h"
#include "ui/entry/PartialMatchesPane.h"
#include "entry/Partials.h"
#include "ui/entry/QsoEntryLineView.h"
#include "log/LogTestSupport.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogWindow.h"

#include <QTableView>
#include "support/Positions.h"

namespace {
// Resets the shared services and sets the contest rules before a test body opens a log. The one
// multiplier kind is the country, which is why a second call from a worked country is merely
// needed and not a multiplier.
struct PaneTest : LogFixtureBase, ::testing::Test {
    PaneTest()
    {
        EntryServices::shared().reset();
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
        rulesTemplate->kinds = {QStringLiteral("Country")};
        rulesTemplate->entryTags = {0, 11, 10, 6, 2};
    }
};

// A log window over a real log with a few QSOs, its lines checked by a real partial-call check.
struct MatchPaneTest : PaneTest {
    MatchPaneTest()
    {
        Partials::resetForTesting();
        // The base constructor has just reset the services, so the controller has to be installed
        // here, after it. The fixture keeps its own pointer to the same object so that it can wait
        // for it.
        EntryServices::shared().partials = check;
        log = newLog();
        // The calls overlap on purpose: W1A is in W1AW and W1AB, 1AB is in K1ABC and W1AB, and DL1
        // is in DL1ZZ alone.
        for (const char* call : {"W1AW", "K1ABC", "W1AB", "DL1ZZ"})
            logQso(*log, QString::fromLatin1(call));
        settle();
    }
    ~MatchPaneTest() override
    {
        // A running check may still use the log, so it has to finish first. The window goes next
        // because it was built on the log's position, and the shared objects are reset when both
        // are gone.
        check->waitForIdle();
        window.reset();
        log.reset();
        EntryServices::shared().reset();
        Partials::resetForTesting();
    }
    // Replaces whatever the field holds, as a user would, and returns when the check started by
    // the typing has been delivered.
    void type(QsoEntryLineView* line, const char* text)
    {
        QsoEntryTextField* field = line->field(0);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromLatin1(text));
        drain();
    }
    void drain()
    {
        // Waiting ends the check itself; the event loop must then run for its results to show in
        // the widgets. The second pass handles events queued during the first.
        check->waitForIdle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    int shownRows() const { return window->qsoTableView()->model()->rowCount(); }

    std::shared_ptr<PartialCheckController> check = std::make_shared<PartialCheckController>();
    LogSession log;
    MenuRouter menus;
    std::unique_ptr<LogWindow> window;
};
} // namespace

TEST_F(PaneTest, BothLinesOfARealLogShowDupesAndMultipliersAndLearnFromLogging)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    EntryLinesPane pane(positionOf(log));
    pane.show();
    QsoEntryLineView* run = pane.runLine();
    // The widgets follow the order of the rules' tags, 0, 11, 10, 6, 2, and not their numeric
    // order.
    EXPECT_EQ(run->shownFields(),
              (QList<QWidget*>{run->field(0), run->field(11), run->field(10), run->field(6), run->field(2)}));
    EXPECT_EQ(pane.pounceLine()->controller(), positionOf(log)->entryControllerForPounce());

    QsoEntryController* line = positionOf(log)->entryControllerForRun();
    line->qso().setTransmitFrequency(7025000);
    line->qso().mainReceiveFrequency = 7025000;
    // Typed in lower case on purpose: the name is stored as Hiram, and the history later knows the
    // call as W1AW.
    QTest::keyClicks(run->field(0), "w1aw");
    QTest::keyClicks(run->field(6), "hiram");
    EXPECT_EQ(line->qso().receivedExchange.name(), QStringLiteral("Hiram"));
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Multiplier ✦"));
    positionOf(log)->logIt();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(run->field(0)->text().isEmpty()) << "the line is wiped after logging";
    EXPECT_EQ(ExchangeArchiver::sharedExchangeArchiver().name(QStringLiteral("W1AW")),
              QStringLiteral("Hiram"))
        << "every logged QSO teaches the history";

    QTest::keyClicks(run->field(0), "w1aw");
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Duplicate QSO ✦"));
    // Backspace turns w1aw into w1a and the b makes it W1AB, a different call from the same
    // country, so the status has to leave the duplicate state.
    QTest::keyClick(run->field(0), Qt::Key_Backspace);
    QTest::keyClicks(run->field(0), "b");
    EXPECT_EQ(line->hisCall(), QStringLiteral("W1AB"));
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Needed QSO ✦")) << "worked country, not a dupe";
}

TEST_F(PaneTest, ClosingTheLogSavesWhatTheHistoryLearnt)
{
    const QString file = profile.supportFolder() + QStringLiteral("/ExchangeDatabase.json");
    {
        // The log lives in this inner block; releasing it at the closing brace is what writes the
        // history file.
        auto log = newLog();
        ASSERT_TRUE(log);
        QsoEntryController* line = positionOf(log)->entryControllerForRun();
        line->changeCallFieldContent(QStringLiteral("K1ABC"));
        line->qso().receivedExchange.setName(QStringLiteral("Joe"));
        positionOf(log)->logIt();
        EXPECT_FALSE(QFile::exists(file)) << "learning alone writes nothing";
    }
    EXPECT_TRUE(QFile::exists(file));
    ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    EXPECT_EQ(ExchangeArchiver::sharedExchangeArchiver().name(QStringLiteral("K1ABC")),
              QStringLiteral("Joe"));
}

TEST_F(MatchPaneTest, EachLineHasItsMatchPaneRightUnderIt)
{
    window = std::make_unique<LogWindow>(positionOf(log), menus);
    EntryLinesPane* lines = window->entryLines();
    ASSERT_TRUE(lines->runMatches() && lines->pounceMatches());
    EXPECT_EQ(lines->runMatches()->objectName(), QStringLiteral("runPartialCallMatchesTextView"));
    EXPECT_EQ(lines->pounceMatches()->objectName(), QStringLiteral("pouncePartialCallMatchesTextView"));
    // Top to bottom: run line, its pane, pounce line, its pane.
    const QList<QWidget*> order = {lines->runLine(), lines->runMatches(), lines->pounceLine(),
                                   lines->pounceMatches()};
    // Each widget is compared with the one above it. The positions are relative to the parent, so
    // the comparison means something for widgets in the same parent.
    for (qsizetype i = 1; i < order.size(); ++i)
        EXPECT_LE(order[i - 1]->geometry().bottom(), order[i]->geometry().top()) << i;
    EXPECT_GE(lines->runMatches()->height(), 4 * lines->runMatches()->fontMetrics().lineSpacing())
        << "room for four lines of matches";

    type(lines->runLine(), "w1a");
    const QString run = lines->runMatches()->toPlainText();
    EXPECT_TRUE(run.contains(QStringLiteral("(W1AW)")) && run.contains(QStringLiteral("(W1AB)")))
        << run.toStdString();
    EXPECT_TRUE(lines->pounceMatches()->toPlainText().isEmpty()) << "the other line's pane stays as it was";

    // 1ab stands in the middle of K1ABC, so a match need not begin at the start of the call.
    type(lines->pounceLine(), "1ab");
    EXPECT_TRUE(lines->pounceMatches()->toPlainText().contains(QStringLiteral("(K1ABC)")));
    EXPECT_EQ(lines->runMatches()->toPlainText(), run);

    type(lines->runLine(), "w1");
    EXPECT_TRUE(lines->runMatches()->toPlainText().isEmpty()) << "two characters empty the pane";
}

TEST_F(MatchPaneTest, ChecksOfAnotherLogNeverReachThisLogsPanesOrTable)
{
    UserDefaults::standard().setBool(QStringLiteral("AutomaticallySearch"), true);
    window = std::make_unique<LogWindow>(positionOf(log), menus);
    auto other = newLog(QStringLiteral("other.ql-binary"));
    ASSERT_TRUE(other);
    EntryLinesPane otherLines(positionOf(other));
    // Both lines use the one shared check controller. If this result went to the wrong log, the
    // first table would drop from four rows to the one with DL1ZZ.
    type(otherLines.runLine(), "dl1");
    EXPECT_FALSE(otherLines.runMatches()->toPlainText().contains(QStringLiteral("(DL1ZZ)")))
        << "not worked in the other log";
    EXPECT_TRUE(window->entryLines()->runMatches()->toPlainText().isEmpty());
    EXPECT_EQ(shownRows(), 4) << "the other log's check does not filter this table";
    type(window->entryLines()->runLine(), "dl1");
    EXPECT_TRUE(window->entryLines()->runMatches()->toPlainText().contains(QStringLiteral("(DL1ZZ)")));
    EXPECT_EQ(shownRows(), 1);
}

// With "AutomaticallySearch" the table shows the QSOs whose call holds the typed text; the text
// is data (no wildcard or pattern meaning), and one or two characters clear the filter.
TEST_F(MatchPaneTest, AutomaticSearchFiltersTheLogTableByPlainSubstring)
{
    window = std::make_unique<LogWindow>(positionOf(log), menus);
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    struct Case {
        bool search;
        const char* typed;
        int rows;
    } cases[] = {
        {false, "W1A", 4}, {true, "W1A", 2},   {true, "w1a", 2}, {true, "1ab", 2},
        {true, "W1", 4},   {true, "K1ABC", 1}, {true, "W%A", 0}, {true, "W_A", 0},
        {true, "W*A", 0},  {true, "W'A", 0},   {true, "1A.", 0}, {true, "", 4},
    };
    for (const Case& c : cases) {
        UserDefaults::standard().setBool(QStringLiteral("AutomaticallySearch"), c.search);
        // Asking the controller directly, in the name of the run line, passes the text on without
        // the entry field handling it first. W%A finds nothing, though as a wildcard pattern it
        // would match W1AW.
        check->doCheckPartials(QString::fromLatin1(c.typed), run);
        drain();
        EXPECT_EQ(shownRows(), c.rows) << c.typed << " search " << c.search;
    }
    // Typing in the line takes the same road; wiping the line shows every QSO again.
    UserDefaults::standard().setBool(QStringLiteral("AutomaticallySearch"), true);
    // DL1ZZ holds zz, yet all four rows stay because two characters are too few to filter; dl1z
    // then leaves one.
    type(window->entryLines()->runLine(), "zz");
    EXPECT_EQ(shownRows(), 4);
    type(window->entryLines()->runLine(), "dl1z");
    EXPECT_EQ(shownRows(), 1);
    run->wipe();
    drain();
    EXPECT_EQ(shownRows(), 4);
}
