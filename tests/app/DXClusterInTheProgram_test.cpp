// The DX cluster in the running program, offscreen, against a scripted node on 127.0.0.1:
// Window ▸ DX Cluster, the Log In button, a spot reaching the 20 m band map, the announce-spot
// command, a command typed into the window, and quit and the next launch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include "../net/FakeDXNode.h"
#include "app/wiring/DXClusterProgram.h"
#include "bandmap/ActivityController.h"
#include "entry/QsoEntryController.h"
#include "net/DXClusterController.h"
#include "net/RejectedCalls.h"
#include "platform/StatusLog.h"
#include "practice/Practice.h"
#include "practice/PracticeClusterStandIn.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/net/DXClusterWindowController.h"
#include "ui/preferences/PreferencesPaneControllers.h"
#include "RunningProgram.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/LoopbackOnlyConnector.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

class DXClusterInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ActivityController::resetAllForTesting();
        RejectedCalls::shared().clearForTesting();
        SecretStore::setShared(&secrets);
        profile.clock().setNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC));
        program = std::make_unique<RunningProgram>(profile.alerts());
        setNodeSettings();
    }
    void TearDown() override
    {
        DXClusterController::sharedInstance()->disconnectFromNode();
        program.reset();
        ActivityController::resetAllForTesting();
        delete RadioController::sharedInstance();
        SecretStore::setShared(nullptr);
        RunningProgram::drain();
    }
    void setNodeSettings()
    {
        settings().setValue(QStringLiteral("DXSpiderNodesDict"), QVariantMap{{QStringLiteral("TEST"), node.address()}});
        settings().setString(QStringLiteral("DXSpiderNodeChoice"), QStringLiteral("TEST"));
        settings().setString(QStringLiteral("InternetLoginCall"), QStringLiteral("N2QXZ"));
        settings().setString(QStringLiteral("MyCall"), QStringLiteral("N2QXZ"));
    }
    DXClusterWindowController* openWindow()
    {
        QAction* open = program->menu(QStringLiteral("Window"), QStringLiteral("DX Cluster"));
        if (!open)
            return nullptr;
        open->trigger();
        RunningProgram::drain();
        return DXClusterProgram::windowController();
    }

    TestProfile profile;
    LoopbackOnlyConnector loopback;
    InMemorySecretStore secrets;
    FakeDXNode node;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
};
} // namespace

TEST_F(DXClusterInTheProgram, LogInSpotsReachTheBandMapAndOwnSpotsTheNode)
{
    // The band maps fill while a log is open.
    LogWindow* logWindow = program->newLog(QStringLiteral("CQ World Wide DX Contest CW"),
                                           dir.filePath(QStringLiteral("cqww.ql-binary")));
    ASSERT_TRUE(logWindow);
    DXClusterWindowController* w = openWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isWindowVisible());
    EXPECT_EQ(w->window()->windowTitle(), QStringLiteral("DX Cluster: Not Logged In"));
    EXPECT_EQ(w->connectButton()->text(), QStringLiteral("Log In"));

    QTest::mouseClick(w->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(node.waitForReceived("N2QXZ\n"));
    EXPECT_EQ(node.received(), QByteArray("N2QXZ\n"));
    ASSERT_TRUE(waitUntil([&] { return w->connectButton()->text() == QLatin1String("Log Out"); }));
    EXPECT_EQ(w->window()->windowTitle(), QStringLiteral("Connected to DX Cluster at 127.0.0.1 as N2QXZ"));

    node.send("Hello N2QXZ\r\n<b>x</b>\r\n");
    // The spotter in 6 to 15, the frequency in 16 to 23, the call from 26, the time at 70.
    const QByteArray spot = QByteArray("DX de W3LPL:     14025.0  K1ABC").leftJustified(70, ' ') + "1158Z\r\n";
    ASSERT_EQ(spot.indexOf("14025.0"), 17);
    node.send(spot);
    ActivityController* twenty = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        twenty = ActivityController::existingControllerForBandNumber(20);
        if (!twenty)
            return false;
        twenty->waitForQueue();
        twenty->updateOnce(); // one pass of the band's update loop
        twenty->waitForQueue();
        return twenty->activityForCall(QStringLiteral("K1ABC")).has_value();
    }));
    EXPECT_EQ(twenty->activityForCall(QStringLiteral("K1ABC"))->mainReceiveFrequency, 14'025'000u);
    EXPECT_TRUE(w->transcriptView()->toPlainText().contains(QLatin1String("<b>x</b>")));
    EXPECT_TRUE(w->spotCountLabel()->text().contains(QLatin1Char('1')));

    // A command typed into the lower text, Return at its end.
    node.clearReceived();
    w->outgoingView()->setFocus();
    QTest::keyClicks(w->outgoingView(), QStringLiteral("sh/dx"));
    QTest::keyClick(w->outgoingView(), Qt::Key_Return);
    ASSERT_TRUE(node.waitForReceived("sh/dx\n"));
    EXPECT_EQ(w->outgoingView()->toPlainText(), QStringLiteral("sh/dx\n"));
    // Return inside an earlier line sends that line again and inserts nothing.
    QTest::keyClicks(w->outgoingView(), QStringLiteral("sh/wwv"));
    QTextCursor caret = w->outgoingView()->textCursor();
    caret.setPosition(2);
    w->outgoingView()->setTextCursor(caret);
    node.clearReceived();
    QTest::keyClick(w->outgoingView(), Qt::Key_Return);
    ASSERT_TRUE(node.waitForReceived("sh/dx\n"));
    EXPECT_EQ(w->outgoingView()->toPlainText(), QStringLiteral("sh/dx\nsh/wwv"));

    // The announce-spot command with a call in the run line.
    QApplication::setActiveWindow(logWindow);
    logWindow->entryLines()->runLine()->field(0)->setFocus();
    RunningProgram::drain();
    RunningProgram::typeKeys(QStringLiteral("K5ABC"));
    node.clearReceived();
    QAction* announce = program->menu(QStringLiteral("Edit"), QStringLiteral("Announce Spot"));
    ASSERT_TRUE(announce);
    announce->trigger();
    ASSERT_TRUE(node.waitForReceived("DX K5ABC "));
    EXPECT_TRUE(node.received().endsWith("\n"));
    EXPECT_TRUE(w->outgoingView()->toPlainText().contains(QLatin1String("DX K5ABC ")));
}

TEST_F(DXClusterInTheProgram, QuitRemembersTheSessionAndTheNextLaunchLogsInAgain)
{
    DXClusterController* client = DXClusterController::sharedInstance();
    client->changeClusterConnection();
    ASSERT_TRUE(node.waitForReceived("N2QXZ\n"));
    node.send("Hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); }));

    program->app->requestQuit(false);
    EXPECT_TRUE(settings().boolean(QStringLiteral("ClusterIsConnectedAtQuit")));
    ASSERT_TRUE(node.waitForReceived("N2QXZ\nBye\n"));
    EXPECT_FALSE(client->isConnected());

    node.clearReceived();
    program.reset();
    program = std::make_unique<RunningProgram>(profile.alerts());
    setNodeSettings();
    ASSERT_TRUE(node.waitForReceived("N2QXZ\n"));
    EXPECT_EQ(node.connections(), 2);
}

TEST_F(DXClusterInTheProgram, ThePasswordTypedInThePaneGoesToTheKeyringOnly)
{
    PreferencesDXClusterViewController pane;
    QWidget* view = pane.view(); // the pane owns it
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("InternetPasswordCall"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("pw-4711"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(secrets.contains(DXClusterController::kPasswordSecretKey));
    EXPECT_TRUE(field->text().isEmpty());
    settings().sync();
    QFile file(profile.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw-4711"));
    bool noted = false;
    for (QLabel* label : view->findChildren<QLabel*>())
        noted = noted || label->text().contains(QLatin1String("unencrypted"));
    EXPECT_TRUE(noted);
}

// While the simulator runs, Log In only pretends: no connection, the simulator's skimmer spots
// reach the band maps, own spots stay in the window; practice off logs out and empties the maps.
TEST_F(DXClusterInTheProgram, PracticeLogsInToTheSimulatedClusterAndOffEmptiesTheBandMaps)
{
    struct Restore {
        ~Restore() { Practice::sharedPractice().setEnabled(false); }
    } restore;
    LogWindow* logWindow = program->newLog(QStringLiteral("CQ World Wide DX Contest CW"),
                                           dir.filePath(QStringLiteral("cqww.ql-binary")));
    ASSERT_TRUE(logWindow);
    DXClusterWindowController* w = openWindow();
    ASSERT_TRUE(w);
    ActivityController* twenty = ActivityController::controllerForBandNumber(20);
    auto pass = [](ActivityController* store) {
        store->waitForQueue();
        store->updateOnce(); // one pass of the band's update loop
        store->waitForQueue();
        RunningProgram::drain();
    };
    auto entry = [this](const char* call, quint64 hz) {
        TransientQso q;
        q.receivedExchange.setCall(QString::fromLatin1(call));
        q.mainReceiveFrequency = hz;
        q.setTransmitFrequency(hz);
        q.setMode(QStringLiteral("CW"));
        Activity a(q);
        a.sourceCall = QStringLiteral("W3LPL");
        a.timeStamp = profile.clock().now();
        return a;
    };
    twenty->setActivitySet({entry("DL1ABC", 14'030'000)});

    // The simulator starts (as its window's Start does): a real spot has no place among simulated ones.
    Practice::sharedPractice().setEnabled(true);
    RunningProgram::drain();
    EXPECT_FALSE(twenty->activityForCall(QStringLiteral("DL1ABC")));

    QTest::mouseClick(w->connectButton(), Qt::LeftButton);
    RunningProgram::drain();
    DXClusterController* client = DXClusterController::sharedInstance();
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(client->enabledDuringPractice());
    EXPECT_EQ(w->window()->windowTitle(), QStringLiteral("Logged into DXSpider"));
    EXPECT_EQ(w->connectButton()->text(), QStringLiteral("Log In"));
    EXPECT_TRUE(loopback.requests().isEmpty());
    EXPECT_EQ(node.connections(), 0);

    // A skimmer spot of the simulated band, handed over as a node's line.
    const QByteArray spot = QByteArray("DX de W3LPL-#:   14025.0  K1ABC").leftJustified(39, ' ')
                                .append("CW  24 dB  28 WPM  CQ").leftJustified(70, ' ')
                            + "1158Z\n";
    PracticeClusterStandIn::sharedInstance().handleReceivedLine(QString::fromLatin1(spot));
    RunningProgram::drain();
    pass(twenty);
    ASSERT_TRUE(twenty->activityForCall(QStringLiteral("K1ABC")));
    EXPECT_EQ(twenty->activityForCall(QStringLiteral("K1ABC"))->mainReceiveFrequency, 14'025'000u);

    // Announce Spot: shown in the window, sent nowhere.
    QApplication::setActiveWindow(logWindow);
    logWindow->entryLines()->runLine()->field(0)->setFocus();
    RunningProgram::drain();
    RunningProgram::typeKeys(QStringLiteral("K5ABC"));
    program->menu(QStringLiteral("Edit"), QStringLiteral("Announce Spot"))->trigger();
    RunningProgram::drain();
    EXPECT_TRUE(w->outgoingView()->toPlainText().contains(QLatin1String("DX K5ABC ")));
    EXPECT_EQ(node.connections(), 0);

    // The simulator stops: the simulated log-in ends and every band map is empty.
    StatusLog::shared().clear();
    ActivityController* forty = ActivityController::controllerForBandNumber(40);
    forty->setActivitySet({entry("JA1XYZ", 7'010'000)});
    Practice::sharedPractice().setEnabled(false);
    RunningProgram::drain();
    EXPECT_FALSE(client->isConnected());
    EXPECT_FALSE(client->enabledDuringPractice());
    EXPECT_EQ(w->window()->windowTitle(), QStringLiteral("DX Cluster: Not Logged In"));
    EXPECT_TRUE(StatusLog::shared().text().contains(QLatin1String("DX Practice Cluster: Logged Out")));
    EXPECT_FALSE(twenty->activityForCall(QStringLiteral("K1ABC")));
    EXPECT_FALSE(forty->activityForCall(QStringLiteral("JA1XYZ")));
}

// The window keeps its frame and the division between its texts across launches; a Command-click
// (the Ctrl key here) on its button only brings the window forward, leaving the session alone.
TEST_F(DXClusterInTheProgram, TheWindowKeepsItsFrameAndACommandClickOnlyShowsIt)
{
    DXClusterWindowController* w = openWindow();
    ASSERT_TRUE(w);
    QWidget* window = w->window();
    window->resize(520, 360);
    RunningProgram::drain();
    auto* split = window->findChild<QSplitter*>(QStringLiteral("DXClusterWindowSplitterView"));
    ASSERT_TRUE(split);
    // The operator drags the division 40 pixels up.
    QSplitterHandle* handle = split->handle(1);
    ASSERT_TRUE(handle);
    const int topBefore = split->sizes().at(0);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(0, 40));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 40));
    const int topAfter = split->sizes().at(0);
    ASSERT_LT(topAfter, topBefore);

    window->hide();
    EXPECT_FALSE(settings().value(QStringLiteral("DXClusterWindowWindowFrame")).toByteArray().isEmpty());
    EXPECT_FALSE(settings().value(QStringLiteral("DXClusterWindowSplitterView")).toByteArray().isEmpty());

    // Ctrl-click: the window comes back, nothing goes to the node.
    QTest::mouseClick(w->connectButton(), Qt::LeftButton, Qt::ControlModifier);
    RunningProgram::drain();
    EXPECT_TRUE(w->isWindowVisible());
    EXPECT_TRUE(loopback.requests().isEmpty());
    EXPECT_EQ(w->connectButton()->text(), QStringLiteral("Log In"));
    // A plain click logs in.
    QTest::mouseClick(w->connectButton(), Qt::LeftButton);
    ASSERT_TRUE(node.waitForReceived("N2QXZ\n"));
    ASSERT_TRUE(waitUntil([&] { return w->connectButton()->text() == QLatin1String("Log Out"); }));
    // Ctrl-click while logged in: still logged in.
    QTest::mouseClick(w->connectButton(), Qt::LeftButton, Qt::ControlModifier);
    RunningProgram::drain();
    EXPECT_EQ(w->connectButton()->text(), QStringLiteral("Log Out"));
    EXPECT_FALSE(node.received().contains("Bye"));
    DXClusterController::sharedInstance()->disconnectFromNode();

    // The next launch opens the window as it was left.
    program.reset();
    program = std::make_unique<RunningProgram>(profile.alerts());
    setNodeSettings();
    DXClusterWindowController* again = openWindow();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->window()->size(), QSize(520, 360));
    auto* splitAgain = again->window()->findChild<QSplitter*>(QStringLiteral("DXClusterWindowSplitterView"));
    ASSERT_TRUE(splitAgain);
    EXPECT_EQ(splitAgain->sizes().at(0), topAfter);
}
