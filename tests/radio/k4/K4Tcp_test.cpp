// The network radio base and the K4 over the network: settings keys, the socket's own thread,
// the opening sequence, the heartbeat, failures of the link, the reply table and the commands.
#include "K4TestSupport.h"

#include "platform/NotificationCenter.h"
#include "radio/RadioController.h"
#include "support/DiagnosticCapture.h"
#include "support/NotificationLog.h"
#include "io/TcpConnector.h"

#include <optional>

using namespace k4test;
using namespace radiotest;

namespace {
// Both lists are compared byte for byte with what the peer received, so the order of commands is
// part of the expectation. "AI5;" belongs to neither: it closes the sequence, after the panadapter
// queries when those are sent.
const QByteArray kOpening = "OM;K41;FA;FB;MD;MD$;BS;BW;BW$;RO;RO$;RT;RT$;XT;FT;DT;SB;DV;RA;RA$;RG;RG$;";
const QByteArray kPanOpening = "FI;FI$;IS;IS$;CW;#SPN;#SPN$;#SCL;#REF;#REF$;#HREF;#HREF$;#DPM;#HDPM;#AR;#FXT;#FXA;";

struct K4TcpFixture : HubFixture {
    // Constructed with the fixture, before SetUp runs. It is an optional so that a test which
    // installs its own connector can destroy this one and build it again.
    std::optional<LoopbackOnlyConnector> loopback{std::in_place};
    void SetUp() override
    {
        HubFixture::SetUp();
        setConfig(1);
    }
    // A K4 connected to its peer, the opening answered and the peer's log cleared.
    std::unique_ptr<NetworkLink<ElecraftK4Tcp>> connectedK4()
    {
        // Held by pointer because the radio is given the address of the link's delegate, which
        // must stay put when the link is returned.
        auto link = std::make_unique<NetworkLink<ElecraftK4Tcp>>("K4 TCP");
        k4StateModel(link->peer);
        link->radio->enable();
        EXPECT_TRUE(link->peer.waitForReceived("AI5;"));
        EXPECT_TRUE(waitUntil([&] { return link->radio->trackingMode() == 2; }));
        // These bytes follow "AI5;" on the wire. Without waiting for them, they could land in the
        // log after it is cleared and spoil a test that compares the received bytes exactly.
        EXPECT_TRUE(link->peer.waitForReceived("RT$1;"));
        drainEvents();
        link->peer.received.clear();
        link->peer.heard.clear();
        link->delegate.calls.clear();
        return link;
    }
    // The bytes the driver writes for an operation.
    static QByteArray writes(NetworkLink<ElecraftK4Tcp>& link, const std::function<void()>& op, int expected = 1)
    {
        link.peer.received.clear();
        link.peer.heard.clear();
        op();
        if (expected > 0) {
            link.peer.waitForHeard(expected);
        }
        drainEvents();
        return link.peer.received;
    }
    // Fills the settings of slot 1 and then turns the radio on through them. The enabled key goes
    // last, so that address, port and type are already in place when the hub acts on it.
    void enableThroughHub(const QString& type, qint64 port)
    {
        defaults().setString(type + " 1 TCPIP", "127.0.0.1");
        defaults().setInteger(type + " 1 TCPPort", port);
        defaults().setInteger("Radio1ConnectionType", 1);
        defaults().setString("Radio1TypeName", type);
        defaults().setBool("Radio1IsEnabled", true);
    }
};
} // namespace

// ---- the network base ----

TEST_F(K4TcpFixture, TheFirstRadioOfATypeWritesItsConnectionDefaults)
{
    MainThreadDelegate d;
    const RadioModel* model = RadioTypes::model("K4 TCP");
    // The slot index counts from 0 and the settings keys from 1, so index 1 writes "K4 TCP 2 ...".
    std::unique_ptr<Radio> second(RadioTypes::factoryFor("K4 TCP")(*model, {"K4 TCP", "", 1, &d, 1}));
    EXPECT_EQ(defaults().string("K4 TCP 2 TCPIP"), "192.168.136.3");
    EXPECT_EQ(defaults().integer("K4 TCP 2 TCPPort"), 9200);
    EXPECT_TRUE(defaults().hasStoredValue("K4 TCP 2 MAC"));
    EXPECT_EQ(defaults().string("K4 TCP 2 MAC"), "");
    EXPECT_EQ(second->connectionProperties(), "192.168.136.3:9200");

    // A stored port of 0 counts as not set: constructing the radio replaces it with 9200.
    defaults().setInteger("K4 TCP 1 TCPPort", 0);
    std::unique_ptr<Radio> first(RadioTypes::factoryFor("K4 TCP")(*model, {"K4 TCP", "", 0, &d, 1}));
    EXPECT_EQ(defaults().integer("K4 TCP 1 TCPPort"), 9200);
}

TEST_F(K4TcpFixture, ChangedSettingsReachTheConnectionTextAndTheNextEnable)
{
    TcpCatPeer peer;
    MainThreadDelegate d;
    const RadioModel* model = RadioTypes::model("K4 TCP");
    std::unique_ptr<ElecraftK4Tcp> k4(
        qobject_cast<ElecraftK4Tcp*>(RadioTypes::factoryFor("K4 TCP")(*model, {"K4 TCP", "", 0, &d, 1})));
    k4->changeIP("127.0.0.1", peer.port(), "00:11:22:33:44:55");
    EXPECT_EQ(k4->connectionProperties(), QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    EXPECT_EQ(defaults().string("K4 TCP 1 MAC"), "00:11:22:33:44:55");
    k4->enable();
    EXPECT_TRUE(peer.waitForConnection());
    // Exactly one request, to the new address: the default one from construction was not tried.
    EXPECT_EQ(loopback->requests(), QStringList{QStringLiteral("127.0.0.1:%1").arg(peer.port())});
    EXPECT_TRUE(defaults().boolean("K4 TCP Enabled"));

    // Both slots of a type share the enabled key.
    std::unique_ptr<Radio> second(RadioTypes::factoryFor("K4 TCP")(*model, {"K4 TCP", "", 1, &d, 1}));
    // This radio was never enabled, yet its disable clears the key while the first radio is still
    // running. The first therefore needs its own disable below.
    second->disable();
    EXPECT_FALSE(defaults().boolean("K4 TCP Enabled"));
    k4->disable();
}

// The socket lives in its own thread, named by type and slot; every report reaches the
// delegate on the main thread (the delegate fails the test otherwise).
TEST_F(K4TcpFixture, TheSocketRunsInItsOwnThreadAndReportsOnTheMainThread)
{
    auto link = connectedK4();
    EXPECT_EQ(link->radio->tcp()->threadName(), "K4 TCP 1");
    EXPECT_EQ(link->radio->tcp()->lastSocketThreadName(), "K4 TCP 1");
    // Sent without a command from the radio, so the report starts on the socket's side. The eleven
    // digits 00007030000 read as 7030000 Hz.
    link->peer.send("FA00007030000;MD$7;");
    ASSERT_TRUE(waitUntil([&] { return link->delegate.calls.contains("main 7030000"); }));
    NetworkLink<ElecraftK4Tcp> second("K4 TCP", 1);
    EXPECT_EQ(second.radio->tcp()->threadName(), "K4 TCP 2");
}

// Every command gets its reply, in the order the commands went.
TEST_F(K4TcpFixture, RepliesArriveInTheOrderOfTheCommands)
{
    auto link = connectedK4();
    // All three values differ from the state model's 14025000, 14030000 and mode 3, so a report
    // left over from the opening cannot pass for a new one.
    link->peer.state["FA"] = "00021025000";
    link->peer.state["FB"] = "00021030000";
    link->peer.state["MD"] = "2";
    link->peer.setSplitReplies(true);
    link->radio->sendCommand("FA;");
    link->radio->sendCommand("FB;");
    link->radio->sendCommand("MD;");
    // Three replies make four calls, because FA reports the transmit frequency as well as the main
    // one.
    ASSERT_TRUE(waitUntil([&] { return link->delegate.calls.size() >= 4; }));
    EXPECT_EQ(link->delegate.calls, (QStringList{"tx 21025000 20 15", "main 21025000", "sub 21030000", "mode 2"}));
}

// ---- opening and heartbeat ----

TEST_F(K4TcpFixture, OpensWithTheSequenceAfterTheHubHearsTheRadioIsEnabled)
{
    for (bool pan : {true, false}) {
        SCOPED_TRACE(pan);
        defaults().setBool("EnableK4Panadapter", pan);
        NetworkLink<ElecraftK4Tcp> link("K4 TCP");
        k4StateModel(link.peer);
        QStringList callsAtFirstByte;
        link.radio->enable();
        ASSERT_TRUE(waitUntil([&] { return !link.peer.received.isEmpty(); }));
        // Copied as soon as the peer has any bytes. If the radio wrote before reporting itself
        // enabled, the first entry would be something else, or empty text for an empty list.
        callsAtFirstByte = link.delegate.calls;
        EXPECT_EQ(callsAtFirstByte.value(0), "enabled");
        ASSERT_TRUE(link.peer.waitForReceived("AI5;"));
        const QByteArray opening = kOpening + (pan ? kPanOpening : QByteArray()) + "AI5;";
        // Only the start is compared, since more commands may follow "AI5;".
        EXPECT_EQ(link.peer.received.left(opening.size()), opening);
        EXPECT_EQ(link.radio->hasPanadapter(), pan);
        // The radio's answers build the model: OM says a K4D (sub receiver and diversity).
        ASSERT_TRUE(waitUntil([&] { return link.radio->hasDiversity(); }));
        // Read without a wait of its own, so it must hold once diversity is known. The peer's
        // reply here is "OM ---S----4;".
        EXPECT_TRUE(link.radio->hasSubReceiver());
    }
}

TEST_F(K4TcpFixture, AHeartbeatEverySecondAndFiveUnansweredOnesAreAnError)
{
    auto link = connectedK4();
    for (int beat = 1; beat <= 3; ++beat) {
        // The test moves the clock by hand, one beat at a time. The next step waits until this
        // beat is answered, so unanswered beats cannot pile up.
        profile.clock().advance(1.0);
        ASSERT_TRUE(link->peer.waitForHeard(beat));
        // Each is answered, and the answer counts as life.
        ASSERT_TRUE(waitUntil([&] { return link->radio->silentHeartbeats() == 0; }));
    }
    EXPECT_EQ(link->peer.received, "ID;ID;ID;");

    link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
    // Restarts the count of heard commands, so that the waits below run from 1 to 5 again.
    link->peer.heard.clear();
    for (int beat = 1; beat <= 5; ++beat) {
        profile.clock().advance(1.0);
        ASSERT_TRUE(link->peer.waitForHeard(beat));
    }
    // Five beats are out and unanswered, but that alone is no error yet. The sixth second raises
    // it instead of sending another "ID;", which is why the peer still counts five at the end.
    EXPECT_TRUE(link->delegate.errors.isEmpty());
    profile.clock().advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return !link->delegate.errors.isEmpty(); }));
    EXPECT_EQ(link->delegate.errors, QStringList{"The radio did not answer 5 heartbeats."});
    EXPECT_EQ(link->peer.heard.size(), 5);
}

// ---- failures through the hub ----

TEST_F(K4TcpFixture, ALinkThatFailsDisablesTheRadioWithAnAlert)
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the probe leaves that port with no
    // listener, so a connection to it is refused.
    ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.1"), 0));
    const qint64 closedPort = probe.serverPort();
    probe.close();
    struct Case {
        const char* name;
        // Wider than a TCP port on purpose: in 16 bits, 70000 would wrap to 4464 and -1 to 65535,
        // and both would look valid.
        qint64 port;
        bool connectorNeverCompletes;
        QString description;
    };
    for (const Case& c : {Case{"closed port", closedPort, false, "refused"},
                          Case{"port 70000", 70000, false, "The TCP port 70000 is not between 1 and 65535."},
                          Case{"port -1", -1, false, "The TCP port -1 is not between 1 and 65535."},
                          Case{"connect never completes", 4000, true,
                               "The connection to 127.0.0.1:4000 did not complete within 5 seconds."}}) {
        SCOPED_TRACE(c.name);
        profile.alerts().alerts.clear();
        if (c.connectorNeverCompletes) {
            // Does nothing with the socket, so the attempt neither succeeds nor fails by itself.
            // It must be in place before the radio is enabled.
            TcpConnector::setShared([](QTcpSocket*, const QString&, quint16) {});
        }
        enableThroughHub("K4 TCP", c.port);
        drainEvents();
        if (c.connectorNeverCompletes) {
            // Only the connect timeout ends this attempt; the refusals come from the socket thread
            // whenever it gets to them, so their cases must not move the clock past the timeout.
            profile.clock().advance(4.9);
            drainEvents();
            EXPECT_TRUE(alertTexts().isEmpty());
            // The two steps straddle the 5 second limit: no alert at 4.9, one due at 5.1.
            profile.clock().advance(0.2);
        }
        ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
        EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (K4 TCP) encountered a communication error."});
        const QString info = profile.alerts().alerts.value(0).informativeText;
        // The refusal's wording comes from the socket, so only a fragment is matched, in either
        // case.
        EXPECT_TRUE(info.contains(c.description, Qt::CaseInsensitive)) << info.toStdString();
        EXPECT_FALSE(hub->radioIsEnabled(0));
        if (c.connectorNeverCompletes) {
            // The do-nothing connector displaced the shared one, so the fixture's connector is
            // built anew before anything else connects.
            loopback.reset();
            loopback.emplace();
        }
        // Turned off and processed here, so that the next case's write of true is a real change.
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
    EXPECT_EQ(defaults().doubleValue("RadioTcpConnectTimeout"), 5.0);
}

TEST_F(K4TcpFixture, ThePeerClosingDisablesTheRadioAndItDoesNotReconnect)
{
    TcpCatPeer peer;
    k4StateModel(peer);
    enableThroughHub("K4 TCP", peer.port());
    ASSERT_TRUE(peer.waitForReceived("AI5;"));
    ASSERT_TRUE(hub->radioIsEnabled(0));
    // The log's transmit focus reaches the radio through the hub (configuration 1).
    ASSERT_TRUE(waitUntil([&] { return hub->radio(0)->mainReceiveFrequency() == 14025000; }));
    // The first group must have arrived before the focus moves. The change then flips all three
    // values, from 1, 0, 1 to 0, 1, 0.
    ASSERT_TRUE(peer.waitForReceived("RT1;XT0;RT$1;"));
    hub->transmitFocusDidChange(1);
    ASSERT_TRUE(peer.waitForReceived("RT0;XT1;RT$0;"));
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return !hub->radioIsEnabled(0); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (K4 TCP) encountered a communication error."});
    // Ten seconds is twice the connect timeout, which gives a timed retry room to show up as a
    // second connection.
    profile.clock().advance(10.0);
    drainEvents();
    EXPECT_EQ(peer.connections, 1);
}
