/*
 * Tests the TCP transport against a local QTcpServer, and flush() on the UDP transport as well.
 * connect() starts an attempt and returns; the outcome comes later as a "connected" callback whose
 * success flag says whether it worked. Tests therefore accept the peer, wait on the Recorder and
 * settle before checking the full event list. HangingListener supplies a port that never answers,
 * which the time-out tests need.
 */
#include "devices/DevicesTestSupport.h"

#include "io/DeviceNetworkTransport.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace devicetest;

namespace {
// A listening socket whose one-place accept queue is already full: a further connection to it
// hangs until the client gives up.
struct HangingListener {
    int fd = -1;
    // Stays 0 when setup fails, so tests check it before they rely on the listener.
    quint16 port = 0;
    QTcpSocket filler;
    HangingListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The address has port 0, so the system picks a free one and getsockname() reads it back.
        // A backlog of 0 still leaves room for one connection on Linux.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 0) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        // Takes the single place in the queue. It must stay connected and is never accepted,
        // otherwise a later connection would get through.
        filler.connectToHost(QHostAddress::LocalHost, port);
        filler.waitForConnected(2000);
    }
    ~HangingListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct TcpTransport : ::testing::Test {
    TestProfile profile; // installs the fake clock the connect time-out runs on
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    void SetUp() override { ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0)); }
    void TearDown() override { settle(); }
    // Without a timeout the transport uses its own default; the time-out tests pass theirs in
    // seconds.
    std::shared_ptr<DeviceTcpTransport> make(quint16 port, std::optional<double> timeout = {})
    {
        auto t = std::make_shared<DeviceTcpTransport>(
            NetworkTcpSettings::make(QString("127.0.0.1"), port, {}, {}, timeout, {}, {}, false));
        t->setDelegate(rec);
        return t;
    }
    bool acceptPeer()
    {
        if (!waitUntil([&] { return server.hasPendingConnections(); }))
            return false;
        // The server remains the owner of the socket, and a later call replaces the pointer with
        // the newest connection.
        peer = server.nextPendingConnection();
        return peer != nullptr;
    }
    // Collects until n bytes are there or the wait gives up, so a shortfall shows up as a failed
    // comparison in the caller. It can return more than n if more has arrived.
    QByteArray peerRead(int n)
    {
        QByteArray got;
        waitUntil([&] {
            got += peer->readAll();
            return got.size() >= n;
        });
        return got;
    }
};

int intOption(int fd, int level, int name)
{
    // Stays -1 if the option cannot be read, which none of the expected values match.
    int v = -1;
    socklen_t len = sizeof v;
    ::getsockopt(fd, level, name, &v, &len);
    return v;
}
} // namespace

TEST_F(TcpTransport, ConnectsCarriesBytesAndHearsThePeerClose)
{
    auto t = make(server.serverPort());
    {
        DiagnosticCapture log;
        // Before connect() a write is refused and logged, whereas right after connect() it is
        // accepted and held until the link is up.
        EXPECT_FALSE(t->sendData("too soon"));
        EXPECT_TRUE(anyLineContains(log.captured(), QStringLiteral("TCP 127.0.0.1:%1: Trying to write, but no connection is open")
                                                        .arg(server.serverPort())));
    }
    ASSERT_TRUE(t->connect());
    EXPECT_TRUE(t->sendData("early")); // accepted before the link is ready
    ASSERT_TRUE(acceptPeer());
    ASSERT_TRUE(rec->waitFor("connected"));
    EXPECT_TRUE(rec->named("connected")[0].success);
    EXPECT_TRUE(t->connected());
    EXPECT_EQ(t->status(), "Connected");
    EXPECT_EQ(peerRead(5), "early");

    const int fd = int(t->socketDescriptor());
    ASSERT_GE(fd, 0);
    // Probing starts after 2 s of silence and repeats every 2 s, and two unanswered probes end the
    // link, so a dead peer is noticed after about 2 + 2 * 2 = 6 s.
    EXPECT_EQ(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), 2);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), 2);
    EXPECT_EQ(intOption(fd, IPPROTO_TCP, TCP_KEEPCNT), 2);

    peer->write("PC00001;");
    // TCP may deliver the text in pieces, so the joined bytes are compared and not a single
    // callback.
    ASSERT_TRUE(waitUntil([&] { return rec->received() == "PC00001;"; }));
    EXPECT_TRUE(t->sendData("FA;"));
    EXPECT_EQ(peerRead(3), "FA;");
    t->flush();
    EXPECT_EQ(t->pendingBytes(), 0);

    // Data sent just before the close must still reach the delegate, which is why "bye" is
    // expected in the received bytes below.
    peer->write("bye");
    peer->flush();
    peer->close();
    ASSERT_TRUE(rec->waitFor("disconnected"));
    settle();
    EXPECT_EQ(rec->received(), "PC00001;bye");
    EXPECT_EQ(rec->events(), (QStringList{"connected", "disconnected"}));
    EXPECT_EQ(t->status(), "Remote end closed connection");
    EXPECT_FALSE(t->connected());
    EXPECT_FALSE(t->disconnectWithoutStatus()); // nothing left to disconnect
}

// Connecting again at once after a disconnect opens a second connection that stays up: the end
// of the first is reported as its own, never as the second's failure.
TEST_F(TcpTransport, ConnectingAgainRightAfterADisconnectGivesAWorkingConnection)
{
    auto t = make(server.serverPort());
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(acceptPeer());
    ASSERT_TRUE(rec->waitFor("connected"));
    settle();
    rec->clear();
    // Kept only to prove that the second accept returned a different socket.
    QTcpSocket* first = peer;

    EXPECT_TRUE(t->disconnectWithoutStatus());
    // Called without settling in between, so the end of the first connection is still on its way
    // when the second starts.
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(acceptPeer());
    ASSERT_NE(peer, first);
    ASSERT_TRUE(rec->waitFor("connected"));
    settle();
    // The old connection's end has to come before the new one's start; the other order would look
    // like the new link dropping.
    EXPECT_EQ(rec->events(), (QStringList{"disconnected", "connected"}));
    EXPECT_TRUE(rec->named("connected")[0].success);
    EXPECT_TRUE(t->connected());
    EXPECT_TRUE(t->sendData("FA;"));
    EXPECT_EQ(peerRead(3), "FA;");
    EXPECT_TRUE(t->disconnectWithoutStatus());
    ASSERT_TRUE(rec->waitFor("disconnected", 2));
}

TEST_F(TcpTransport, ARefusedPortIsOneFailedConnect)
{
    // Taking the port from a live server and then closing it gives a port where nothing listens.
    const quint16 port = server.serverPort();
    server.close();
    auto t = make(port);
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    settle();
    // One failed "connected" and no "disconnected", because no link ever existed.
    EXPECT_EQ(rec->events(), QStringList{"connected"});
    EXPECT_FALSE(rec->named("connected")[0].success);
    EXPECT_FALSE(t->connected());
}

TEST_F(TcpTransport, TheConnectTimeOutTakesWholeSecondsOfTheClock)
{
    HangingListener hang;
    ASSERT_GT(hang.port, 0);
    ASSERT_EQ(hang.filler.state(), QAbstractSocket::ConnectedState);
    DiagnosticCapture log;
    // 2.9 is cut to 2 and not rounded to 3: nothing happens at 1.9 s, and the attempt fails when
    // the clock reaches 2.0 s.
    auto t = make(hang.port, 2.9);
    ASSERT_TRUE(t->connect());
    profile.clock().advance(1.9);
    // Gives a time-out that fired too early the chance to show itself before the checks.
    settle();
    EXPECT_TRUE(t->connecting());
    EXPECT_TRUE(rec->calls().empty());
    profile.clock().advance(0.1);
    ASSERT_TRUE(rec->waitFor("connected"));
    settle();
    EXPECT_EQ(rec->events(), QStringList{"connected"});
    EXPECT_FALSE(rec->named("connected")[0].success);
    EXPECT_TRUE(anyLineContains(log.captured(), "Unable to make connection: Connection timed out"));
}

TEST_F(TcpTransport, FlushIsBoundedByTheConnectTimeOut)
{
    // Idle: at once.
    auto idle = make(server.serverPort());
    // With nothing pending, flush() returns even though this transport never connected.
    idle->flush();

    // A write waiting for a link that never comes: flush gives up after the time-out.
    HangingListener hang;
    ASSERT_GT(hang.port, 0);
    DiagnosticCapture log;
    auto t = make(hang.port, 0.2);
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(t->sendData("x"));
    t->flush();
    // Giving up does not discard the write; its one byte still counts as pending.
    EXPECT_EQ(t->pendingBytes(), 1);
    EXPECT_TRUE(anyLineContains(log.captured(), "flush() gave up after 0.2 s"));
}

TEST(UdpFlush, ReturnsOnceAllWritesCompletedOneFailing)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    auto rec = std::make_shared<Recorder>();
    auto t = std::make_shared<DeviceUdpTransport>(
        NetworkUdpSettings::make(QString("127.0.0.1"), peer.localPort(), {}, {}, {}, {}, false, {}, {}, false));
    t->setDelegate(rec);
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(t->sendData("a"));
    // IPv4 allows at most 65507 bytes of UDP payload, so 70000 cannot be sent. sendData() still
    // accepts it, and the error comes with the "sent" callback.
    ASSERT_TRUE(t->sendData(QByteArray(70000, 'b'))); // larger than any datagram
    ASSERT_TRUE(t->sendData("c"));
    t->flush();
    // A failed write counts as completed too; if it did not, flush() would wait on it until its
    // limit.
    EXPECT_EQ(t->pendingBytes(), 0);
    ASSERT_TRUE(rec->waitFor("sent", 3));
    const auto sent = rec->named("sent");
    // The reports come in the order of the writes, so the error belongs to the middle one, and "c"
    // still goes out after it.
    EXPECT_FALSE(sent[0].error.has_value());
    EXPECT_TRUE(sent[1].error.has_value());
    EXPECT_FALSE(sent[2].error.has_value());
    settle();
}
