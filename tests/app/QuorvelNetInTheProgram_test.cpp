// The multi-operator network in the running program, offscreen, with a second station (a real
// session, controller and log of its own) on the loopback interface: Window ▸ QuorvelNet, the
// passphrase in the keyring, "Join QuorvelNet" clicked, both stations listed, a run-line QSO
// typed as the operator types it reaches the other station, the other station's QSO appears in
// the log table, and "Leave QuorvelNet" empties the table and the chat.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUdpSocket>

#include "app/wiring/QuorvelNetProgram.h"
#include "bandmap/ActivityController.h"
#include "entry/LogSession.h"
#include "log/LogContestRules.h"
#include "ui/log/LogTableModel.h"
#include "net/QuorvelNetController.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/net/QuorvelNetWindowController.h"
#include "RunningProgram.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
const QString kCqww = QStringLiteral("CQ World Wide DX Contest CW");
const QString kPassphrase = QStringLiteral("correct horse battery");

// Runs two stations in one process. The program uses the shared QuorvelNetController and the
// keyring in secrets, while node is a separate controller with nodeSecrets and nodeLog, so
// anything that shows up on both sides has travelled through the sessions.
class QuorvelNetInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ActivityController::resetAllForTesting();
        // Installed before the program is built, so that secrets it looks up while starting come
        // from memory and not from the desktop's keyring.
        SecretStore::setShared(&secrets);
        profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC));
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("N2QXZ"));
        auto* rng = QRandomGenerator::global();
        endpoints.listenAddress = QHostAddress::LocalHost;
        endpoints.multicastGroup = QHostAddress(quint32(0xEFFF0000u | (rng->generate() & 0xFFFF)));
        // Binding to port 0 lets the system choose a free port. The probe closes at the end of
        // SetUp, which releases the port for the sessions.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        endpoints.multicastPort = probe.localPort();
        endpoints.interfaceName = QStringLiteral("lo");
        program = std::make_unique<RunningProgram>(profile.alerts());
    }
    void TearDown() override
    {
        // Both stations leave while their objects still exist, and the drain lets pending events
        // run before anything is destroyed. The node goes before nodeLog because its log provider
        // reads nodeLog.
        if (node && node->isJoined())
            node->leaveQuorvelNet();
        QuorvelNetController::sharedInstance()->quit();
        RunningProgram::drain();
        node.reset();
        nodeLog.reset();
        program.reset();
        ActivityController::resetAllForTesting();
        delete RadioController::sharedInstance();
        // The shared pointer is cleared here because secrets is a member and dies with the
        // fixture.
        SecretStore::setShared(nullptr);
        RunningProgram::drain();
    }
    // The other station: its own keyring, session, controller and log.
    void startNode()
    {
        auto session = std::make_unique<QuorvelNetSession>(QuorvelNetController::kServiceType, QString(),
                                                           QuorvelNetController::kMaxPeers, QStringLiteral("Node"),
                                                           nullptr, nodeSecrets, profile.clock());
        session->setEndpoints(endpoints);
        session->setDiscoveryMethod(QuorvelNetDiscoveryMethod::multicast);
        // The order matters from here: the log's environment takes its peers from the node, so the
        // node comes first, and the node gets its log provider only once the log has been created.
        node = std::make_unique<QuorvelNetController>(std::make_unique<QuorvelNetSessionLink>(std::move(session)),
                                                      QStringLiteral("Node"));
        LogEnvironment e;
        e.rulesFactory = &LogContestRules::fromCatalogue;
        e.stationName = [] { return QStringLiteral("Node"); };
        e.peers = node->logPeers();
        QLError error;
        nodeLog = Log::createNew(dir.filePath(QStringLiteral("node.ql-binary")), kCqww, e, &error);
        ASSERT_TRUE(nodeLog) << error.recoverySuggestion.toStdString();
        node->setProviders({[this] { return nodeLog.get(); }, {}, {}});
        // The key is derived from the contest name, which is why the log must be open already.
        // Both stations use the same contest and passphrase, and the secret has to be in place
        // before joining.
        nodeSecrets.writeSecret(QuorvelNetSession::passphraseKey(nodeLog->contestRules()->contestName()), kPassphrase,
                                {});
        node->joinQuorvelNet();
        ASSERT_TRUE(node->isJoined());
    }
    // Waits in real time for the sockets and moves the test clock between polls, so that work
    // timed by that clock can come due too. With the default of 12 rounds the clock advances by
    // 24.0 in total before one last, longer wait.
    bool settle(const std::function<bool()>& pred, int rounds = 12)
    {
        for (int i = 0; i < rounds; ++i) {
            if (waitUntil(pred, 300))
                return true;
            profile.clock().advance(2.0);
        }
        return waitUntil(pred, 1000);
    }

    // Declared first and so destroyed last: the program and the sessions use its alerts and clock
    // until they are gone.
    TestProfile profile;
    InMemorySecretStore secrets;
    InMemorySecretStore nodeSecrets;
    QuorvelNetEndpoints endpoints;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
    std::unique_ptr<QuorvelNetController> node;
    LogSession nodeLog;
};
} // namespace

TEST_F(QuorvelNetInTheProgram, JoinListQsosBothWaysAndLeave)
{
    LogWindow* logWindow = program->newLog(kCqww, dir.filePath(QStringLiteral("cqww.ql-binary")));
    ASSERT_TRUE(logWindow);
    // The program's session listens on loopback only, on this test's group and port.
    QuorvelNetController* net = QuorvelNetController::sharedInstance();
    // The controller exposes only the link's interface, and the concrete type is needed to reach
    // the session. Endpoints and discovery method are set before the join, so that it already uses
    // them.
    auto* link = dynamic_cast<QuorvelNetSessionLink*>(net->link());
    ASSERT_TRUE(link);
    link->session()->setEndpoints(endpoints);
    link->session()->setDiscoveryMethod(QuorvelNetDiscoveryMethod::multicast);
    // The passphrase, kept in the keyring only.
    secrets.writeSecret(QuorvelNetSession::passphraseKey(logWindow->log()->contestRules()->contestName()), kPassphrase,
                        {});

    QAction* open = program->menu(QStringLiteral("Window"), QStringLiteral("QuorvelNet"));
    ASSERT_TRUE(open);
    open->trigger();
    RunningProgram::drain();
    QuorvelNetWindowController* w = QuorvelNetProgram::windowController();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isWindowVisible());
    EXPECT_EQ(w->activeToggleButton()->text(), QStringLiteral("Join QuorvelNet"));
    QTest::mouseClick(w->activeToggleButton(), Qt::LeftButton);
    ASSERT_TRUE(net->isJoined());
    EXPECT_EQ(w->activeToggleButton()->text(), QStringLiteral("Leave QuorvelNet"));

    startNode();
    // Each side is asked separately, because one station can see the connection before the other
    // does.
    ASSERT_TRUE(settle([&] { return net->hasConnectedPeers() && node->hasConnectedPeers(); }));
    profile.clock().advance(5.0);
    // Two rows stand for both stations, so each table lists its own station as well as the peer.
    ASSERT_TRUE(waitUntil([&] { return w->peerTableView()->model()->rowCount() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return node->peerTable()->count() == 2; }));

    // A QSO typed into the run line reaches the node.
    QApplication::setActiveWindow(logWindow);
    logWindow->entryLines()->runLine()->field(0)->setFocus();
    RunningProgram::drain();
    // One string holds the call, the space, the zone and the newline that logs the contact. The
    // local count is checked at once, while the node's count needs a wait because the QSO has to
    // cross the network.
    RunningProgram::typeKeys(QStringLiteral("K5ABC 4\n"));
    ASSERT_EQ(logWindow->log()->qsoCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return nodeLog->qsoCount() == 1; }));
    // Equal identifiers prove that the node holds this very QSO and not merely some QSO.
    EXPECT_EQ(nodeLog->persistentQsos().first().identifier, logWindow->log()->persistentQsos().first().identifier);

    // The node's QSO appears in the log table.
    TransientQso q;
    // A fresh identifier keeps this contact distinct from the typed one, so the program's log
    // grows to two.
    q.identifier = QUuid::createUuid();
    q.timeStamp = profile.clock().now();
    q.setTransmitFrequency(14025000);
    q.mainReceiveFrequency = 14025000;
    q.setModeKeepingReports(QStringLiteral("CW"));
    q.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    q.receivedExchange.setZone(QStringLiteral("14"));
    q.stationName = QStringLiteral("Node");
    q.operatorCall = QStringLiteral("N2QXZ");
    QLError error;
    // Storing and sending are separate steps here: the node's own log takes the QSO first, then
    // the broadcast offers it to the program.
    ASSERT_TRUE(nodeLog->addPeerQso(q, &error)); // stored there as if logged
    node->broadcastAddQso(q);
    ASSERT_TRUE(waitUntil([&] { return logWindow->log()->qsoCount() == 2; }));
    // Lets queued updates reach the table before its rows are counted.
    RunningProgram::drain();
    EXPECT_EQ(logWindow->qsoTableView()->model()->rowCount(), 2);

    // A chat line typed into the window reaches the node.
    QApplication::setActiveWindow(w->window());
    w->messageEntryField()->setFocus();
    QTest::keyClicks(w->messageEntryField(), QStringLiteral("hello"));
    QTest::keyClick(w->messageEntryField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !node->gabLines().isEmpty(); }));
    // Only the end of the line is compared, which leaves the text in front of the colon open.
    EXPECT_TRUE(node->gabLines().first().endsWith(QStringLiteral(": hello")));
    EXPECT_TRUE(w->messagesView()->toPlainText().contains(QStringLiteral(": hello")));

    QTest::mouseClick(w->activeToggleButton(), Qt::LeftButton);
    EXPECT_FALSE(net->isJoined());
    EXPECT_EQ(w->activeToggleButton()->text(), QStringLiteral("Join QuorvelNet"));
    EXPECT_EQ(w->peerTableView()->model()->rowCount(), 0);
    EXPECT_TRUE(w->messagesView()->toPlainText().isEmpty());
    // The program's side changes with the click, but the node learns of the departure over the
    // network and needs a wait.
    ASSERT_TRUE(waitUntil([&] { return !node->hasConnectedPeers(); }));
    // The passphrase was never written to the settings.
    UserDefaults::standard().sync();
    QFile settingsFile(profile.settingsPath());
    if (settingsFile.open(QIODevice::ReadOnly))
        EXPECT_FALSE(settingsFile.readAll().contains(kPassphrase.toUtf8()));
}
