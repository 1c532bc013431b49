#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "entry/EntryLinesPane.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryLineView.h"
#include "log/LogTestSupport.h"

namespace {
struct PaneTest : LogFixtureBase, ::testing::Test {
    PaneTest()
    {
        EntryServices::shared().reset();
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
        rulesTemplate->kinds = {QStringLiteral("Country")};
        rulesTemplate->entryTags = {0, 11, 10, 6, 2};
    }
};
} // namespace

TEST_F(PaneTest, BothLinesOfARealLogShowDupesAndMultipliersAndLearnFromLogging)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    EntryLinesPane pane(log.get());
    pane.show();
    QsoEntryLineView* run = pane.runLine();
    EXPECT_EQ(run->shownFields(), (QList<QWidget*>{run->field(0), run->field(11), run->field(10), run->field(6),
                                                   run->field(2)}));
    EXPECT_EQ(pane.pounceLine()->controller(), log->entryControllerForPounce());

    QsoEntryController* line = log->entryControllerForRun();
    line->qso().setTransmitFrequency(7025000);
    line->qso().mainReceiveFrequency = 7025000;
    QTest::keyClicks(run->field(0), "w1aw");
    QTest::keyClicks(run->field(6), "hiram");
    EXPECT_EQ(line->qso().receivedExchange.name, QStringLiteral("Hiram"));
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Multiplier ✦"));
    log->logIt();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_TRUE(run->field(0)->text().isEmpty()) << "the line is wiped after logging";
    EXPECT_EQ(ExchangeArchiver::sharedExchangeArchiver().name(QStringLiteral("W1AW")), QStringLiteral("Hiram"))
        << "every logged QSO teaches the history";

    QTest::keyClicks(run->field(0), "w1aw");
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Duplicate QSO ✦"));
    QTest::keyClick(run->field(0), Qt::Key_Backspace);
    QTest::keyClicks(run->field(0), "b");
    EXPECT_EQ(line->hisCall(), QStringLiteral("W1AB"));
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Needed QSO ✦")) << "worked country, not a dupe";
}

TEST_F(PaneTest, ClosingTheLogSavesWhatTheHistoryLearnt)
{
    const QString file = profile.supportFolder() + QStringLiteral("/ExchangeDatabase.json");
    {
        auto log = newLog();
        ASSERT_TRUE(log);
        QsoEntryController* line = log->entryControllerForRun();
        line->changeCallFieldContent(QStringLiteral("K1ABC"));
        line->qso().receivedExchange.name = QStringLiteral("Joe");
        log->logIt();
        EXPECT_FALSE(QFile::exists(file)) << "learning alone writes nothing";
    }
    EXPECT_TRUE(QFile::exists(file));
    ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    EXPECT_EQ(ExchangeArchiver::sharedExchangeArchiver().name(QStringLiteral("K1ABC")), QStringLiteral("Joe"));
}
