// The DX cluster in the running program, offscreen, against a scripted node on 127.0.0.1:
// Window ▸ DX Cluster, the Log In button, a spot reaching the 20 m band map, the announce-spot
// command, a command typed into the window, and quit and the next launch.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "../net/FakeDXNode.h"
#include "app/wiring/DXClusterProgram.h"
#include "bandmap/ActivityController.h"
#include "entry/QsoEntryController.h"
#include "net/DXClusterController.h"
#include "net/RejectedCalls.h"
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
