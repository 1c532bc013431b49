/*
 * Checks which entry line, run or pounce, holds the keyboard and the transmitter in a log, and who
 * is told when transmit focus is set. The fixture listens through an environment hook, two
 * notifications and a Qt signal, and keeps a separate count or list for each, so a test can tell
 * which listeners heard a call. The hook has to be in the environment before the log is created;
 * the other listeners need the finished log. Further tests cover the check for an empty line and
 * the copies of the sent exchange held by the two lines.
 */
#include <gtest/gtest.h>

#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/Positions.h"

namespace {

class LogFocusTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        auto e = env();
        e.transmitRadioFocusDidChange = [this](qint64 f) { radioCalls.append(f); };
        QLError error;
        log = Log::createNew(path(), rulesTemplate->name, e, &error);
        ASSERT_TRUE(log);
        // The hook is already live while the log is being created. Whatever it heard until now is
        // dropped, so the tests count from zero.
        radioCalls.clear();
        NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("TransmitFocusDidChange"),
                                                        [this](const Notification&) { focusPosts++; });
        NotificationCenter::defaultCenter().addObserver(
            &owner, QStringLiteral("Radio1T2RRunPounceSwapNotification"),
            [this](const Notification& n) { swapPosts.append(n.userInfo); });
        QObject::connect(positionOf(log), &OperatingPosition::transmitFocusChanged, [this](qint64) { observed++; });
    }
    void TearDown() override { settle(); }

    LogSession log;
    QObject owner;
    QList<qint64> radioCalls;
    QList<QVariantMap> swapPosts;
    int focusPosts = 0;
    int observed = 0;
};

TEST_F(LogFocusTest, SettingTheSameTransmitFocusTellsEveryoneButPostsNothing)
{
    // A new log transmits on run, so 0 is no change. The hook and the signal still fire and the
    // serial is marked red; just the notification is held back.
    positionOf(log)->setTransmitFocus(0);
    EXPECT_EQ(focusPosts, 0);
    EXPECT_EQ(radioCalls, (QList<qint64>{0}));
    EXPECT_EQ(observed, 1);
    EXPECT_TRUE(positionOf(log)->entryControllerForRun()->serialIsRed());

    // A real change: the notification count goes from 0 to 1 and the signal count from 1 to 2.
    positionOf(log)->setTransmitFocus(1);
    EXPECT_EQ(focusPosts, 1);
    EXPECT_EQ(observed, 2);
    // Red marks the serial of the line that transmits. The position's colours and the controllers'
    // own flags are both checked, since they have to move together.
    EXPECT_EQ(positionOf(log)->pounceSentSerialColor(), QColor(Qt::red));
    EXPECT_NE(positionOf(log)->runSentSerialColor(), QColor(Qt::red));
    EXPECT_TRUE(positionOf(log)->entryControllerForPounce()->serialIsRed());
    EXPECT_FALSE(positionOf(log)->entryControllerForRun()->serialIsRed());
}

TEST_F(LogFocusTest, FocusValuesNameLinesOnlyForZeroAndOne)
{
    // 2 and -1 name no line. They must give a null controller and an empty call, not fall back to
    // run or pounce.
    const struct {
        qint64 focus;
        QsoEntryController* line;
    } cases[] = {
        {0, positionOf(log)->entryControllerForRun()}, {1, positionOf(log)->entryControllerForPounce()}, {2, nullptr}, {-1, nullptr}};
    // The lines hold different calls, so hisCall() shows which line it was read from.
    positionOf(log)->entryControllerForPounce()->qso().receivedExchange.setCall(QStringLiteral("K1P"));
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("K1R"));
    for (const auto& c : cases) {
        positionOf(log)->setKeyboardFocus(c.focus);
        positionOf(log)->setTransmitFocus(c.focus);
        EXPECT_EQ(positionOf(log)->entryControllerWithKeyboardFocus(), c.line) << c.focus;
        EXPECT_EQ(positionOf(log)->entryControllerWithTransmitFocus(), c.line) << c.focus;
        EXPECT_EQ(positionOf(log)->hisCall(), c.line ? c.line->qso().receivedExchange.call() : QString()) << c.focus;
    }
    // The focus is still -1 from the last case: the pairing of radio one with run and radio two
    // with pounce does not depend on it.
    EXPECT_EQ(positionOf(log)->entryControllerForRadioOne(), positionOf(log)->entryControllerForRun());
    EXPECT_EQ(positionOf(log)->entryControllerForRadioTwo(), positionOf(log)->entryControllerForPounce());
}

TEST_F(LogFocusTest, SwapNotificationOnlyOnAOneTransmitterTwoReceiverStation)
{
    // Three calls that differ in the configuration alone give one post. The focus and the pending
    // flag in it are the arguments as passed.
    for (qint64 config : {0, 1, 2}) {
        UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), config);
        positionOf(log)->post1T2RSwapNotification(1, true);
    }
    ASSERT_EQ(swapPosts.size(), 1);
    EXPECT_EQ(swapPosts.first().value(QStringLiteral("TransmitFocus")).toLongLong(), 1);
    EXPECT_EQ(swapPosts.first().value(QStringLiteral("1T2RSwapPending")).toBool(), true);
}

TEST_F(LogFocusTest, ActiveLineIsEmptyWithDefaultReportsOnly)
{
    // 59 and 599 both count as untouched defaults, in either direction and even mixed, so 599/59
    // is empty. A 579 received or a 449 sent counts as typed, and so does a call or a note beside
    // default reports.
    const struct {
        QString rcvd, sent, call, notes;
        bool empty;
    } cases[] = {
        {"579", "599", "", "", false},    {"599", "59", "", "", true},       {"59", "599", "", "", true},
        {"599", "599", "K1A", "", false}, {"599", "599", "", "note", false}, {"599", "449", "", "", false},
    };
    QsoEntryController* e = positionOf(log)->entryControllerForRun();
    for (const auto& c : cases) {
        // Without the wipe, the call from the fourth case would still be in the line and could
        // hide what the fifth one tests.
        e->wipe();
        e->qso().receivedExchange.setReport(c.rcvd);
        e->qso().sentExchange.setReport(c.sent);
        e->qso().receivedExchange.setCall(c.call);
        e->qso().notes = c.notes;
        EXPECT_EQ(positionOf(log)->activeEntryBoxIsEmpty(), c.empty)
            << c.rcvd.toStdString() << "/" << c.sent.toStdString();
    }
}

TEST_F(LogFocusTest, EntryLinesGetSeparateCopiesOfTheSentExchange)
{
    Exchange sent;
    sent.setInfo(QStringLiteral("MA"));
    sent.setName(QStringLiteral("Ann"));
    QLError e;
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    // The mode is set before the exchange is handed out, because the report follows each line's
    // mode: 599 for run on CW and 59 for pounce on SSB, from one category exchange.
    positionOf(log)->entryControllerForPounce()->qso().setModeKeepingReports(QStringLiteral("SSB"));
    positionOf(log)->configureEntryControllers();
    Exchange& run = positionOf(log)->entryControllerForRun()->qso().sentExchange;
    Exchange& pounce = positionOf(log)->entryControllerForPounce()->qso().sentExchange;
    EXPECT_EQ(run.info(), QStringLiteral("MA"));
    EXPECT_EQ(pounce.name(), QStringLiteral("Ann"));
    EXPECT_EQ(run.report(), QStringLiteral("599"));
    EXPECT_EQ(pounce.report(), QStringLiteral("59"));
    // run and pounce refer to the live lines. A change in one must reach neither the other line
    // nor the category's exchange, whose report stays empty because reports are filled in on the
    // lines' copies.
    run.setReport(QStringLiteral("579"));
    EXPECT_EQ(pounce.report(), QStringLiteral("59"));
    EXPECT_EQ(log->category().sentExchange.report(), QString());
}

} // namespace
