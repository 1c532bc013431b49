// The radios' TCP byte transports over the device package's TCP transport, against a loopback
// peer: each open a connection of its own, failures in the socket's words, polls in turn, and
// writes made while connecting.
#include "io/ByteTransport.h"
#include "io/DeviceNetworkTransport.h"
#include "platform/UserDefaults.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/LoopbackOnlyConnector.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// A loopback peer that accepts every connection and keeps what each one sent.
class LoopbackPeer {
public:
    // Each instance keeps its own server and records, so two fixtures never share connections or
    // bytes.
    LoopbackPeer()
    {
        // Port 0 has the system pick a free port, so the tests need no fixed one; port() tells
        // which it was.
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection may stand for several waiting connections, so the loop runs until
            // none is left. The sockets are children of m_server, which deletes them with itself.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // Taken before the append and captured by value, n is the same index in m_clients
                // and m_received, so late bytes still land under their own connection.
                const int n = int(m_clients.size());
                m_clients.append(s);
                m_received.append(QByteArray());
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, n] { m_received[n] += s->readAll(); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return int(m_clients.size()); }
    QTcpSocket* client(int n) const { return m_clients.value(n); }
    QByteArray received(int n) const { return m_received.value(n); }
    bool waitForConnections(int n) { return waitUntil([&] { return connections() >= n; }); }
    bool waitForReceived(int n, const QByteArray& bytes)
    {
        // Bytes may come in pieces, so the wait looks in everything connection n has sent so far.
        return waitUntil([&] { return received(n).contains(bytes); });
    }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QList<QByteArray> m_received;
};

// What a byte transport tells its family, in order.
struct Heard {
    QStringList events;
    QByteArray bytes;
    // The handlers write into this object through a plain pointer, so it must outlive the
    // transport. In the fixture it is a member, while the transports are locals of the tests and
    // go first. Assigning {} empties the record and leaves the connections standing.
    void listen(ByteTransport& t)
    {
        QObject::connect(&t, &ByteTransport::opened, [this] { events << "opened"; });
        QObject::connect(&t, &ByteTransport::closed, [this] { events << "closed"; });
        QObject::connect(&t, &ByteTransport::failed, [this](const QString& m) { events << "failed: " + m; });
        QObject::connect(&t, &ByteTransport::bytesReceived, [this](const QByteArray& b) { bytes += b; });
    }
};

struct RadioTcpLink : ::testing::Test {
    TestProfile profile;
    LoopbackOnlyConnector loopback;
    LoopbackPeer peer;
    Heard heard;

    // The slot counts from 0. The port is a qint64 so that a test can store values no port can
    // have, such as 70000 or -1.
    void pointAt(const QString& type, int which, qint64 port)
    {
        UserDefaults::standard().setString(TcpByteTransport::tcpIPKey(type, which), "127.0.0.1");
        UserDefaults::standard().setInteger(TcpByteTransport::tcpPortKey(type, which), port);
    }
    // Listening starts before the caller can open the transport, so no event is missed. Naming the
    // base class as T lets a ThreadedTcpTransport be held as a TcpByteTransport.
    template <class T>
    std::unique_ptr<T> make(std::unique_ptr<T> t)
    {
        heard.listen(*t);
        return t;
    }
    // An event heard earlier satisfies this at once; waiting for a second one of the same name
    // needs a count or an emptied record.
    bool waitForEvent(const QString& e) { return waitUntil([&] { return heard.events.contains(e); }); }
};

} // namespace

// Each open is a connection of its own: what the one before still does is not heard.
TEST_F(RadioTcpLink, AConnectionLetGoIsNotHeardAgain)
{
    pointAt("TEST", 0, peer.port());
    auto t = make(std::make_unique<TcpByteTransport>(PolledLine{}, "TEST", 0));
    t->open();
    ASSERT_TRUE(waitForEvent("opened"));
    ASSERT_TRUE(peer.waitForConnections(1));
    // A close by the caller is silent: the list compared below holds two "opened" and no "closed".
    t->close();
    t->open();
    ASSERT_TRUE(peer.waitForConnections(2));
    ASSERT_TRUE(waitUntil([&] { return heard.events.count("opened") == 2; }));
    peer.client(0)->write("FA00014025000;");
    peer.client(0)->flush();
    peer.client(0)->close(); // the first connection ends at the peer
    peer.client(1)->write("FA00007025000;");
    ASSERT_TRUE(waitUntil([&] { return heard.bytes.contains("FA00007025000;"); }));
    // Gives anything late from the first connection its turn before the exact comparisons.
    drainEvents();
    EXPECT_EQ(heard.bytes, "FA00007025000;");
    EXPECT_EQ(heard.events, (QStringList{"opened", "opened"}));
    EXPECT_TRUE(t->isOpen());
    EXPECT_TRUE(t->write("IF;"));
    EXPECT_TRUE(peer.waitForReceived(1, "IF;"));
    EXPECT_EQ(peer.received(0), "");
}

TEST_F(RadioTcpLink, FailuresAreToldInTheSocketsWordsOnceOrWithTheClosing)
{
    // The probe frees its port at the end of the block, so a connection to that port finds no
    // listener.
    qint64 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.1"), 0));
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* what;
        bool threaded;
        qint64 port;
        bool peerCloses;
        QStringList events;
    };
    const QString peerClosed = "failed: The remote host closed the connection";
    // When the peer closes, the polled line tells "failed" and then "closed", the network radio
    // "failed" alone. A port out of range fails without "opened"; cut to 16 bits, 70000 would have
    // passed as 4464.
    const QList<Case> cases{
        {"refused", false, closedPort, false, {"failed: Connection refused"}},
        {"refused, network radio", true, closedPort, false, {"failed: Connection refused"}},
        {"the peer closes", false, peer.port(), true, {"opened", peerClosed, "closed"}},
        {"the peer closes, network radio", true, peer.port(), true, {"opened", peerClosed}},
        {"port 70000", false, 70000, false, {"failed: The TCP port 70000 is not between 1 and 65535."}},
        {"port 0", false, 0, false, {"failed: The TCP port 0 is not between 1 and 65535."}},
        {"port -1, network radio", true, -1, false, {"failed: The TCP port -1 is not between 1 and 65535."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The transport of the case before is already destroyed, so nothing of it can enter the
        // emptied record.
        heard = {};
        pointAt("TEST", 0, 1); // the first use writes the defaults; the case's port then stands
        std::unique_ptr<TcpByteTransport> t =
            c.threaded ? make<TcpByteTransport>(std::make_unique<ThreadedTcpTransport>("TEST", 0))
                       : make(std::make_unique<TcpByteTransport>(PolledLine{}, "TEST", 0));
        pointAt("TEST", 0, c.port);
        // The peer lives through all the cases, so its count so far is the index this case's
        // connection will get: 0 for the first case that reaches it, 1 for the next.
        const int before = peer.connections();
        t->open();
        if (c.peerCloses) {
            ASSERT_TRUE(waitForEvent("opened"));
            ASSERT_TRUE(peer.waitForConnections(before + 1));
            peer.client(before)->close();
        }
        ASSERT_TRUE(waitUntil([&] { return heard.events.size() >= c.events.size(); }));
        // The wait above ends at the expected number of events; draining lets one too many show.
        drainEvents();
        EXPECT_EQ(heard.events, c.events);
        EXPECT_FALSE(t->isOpen());
    }
}

TEST_F(RadioTcpLink, PollsGoOutInTurnOnlyWhileOpenAndAFamilyMayTakeATick)
{
    pointAt("TEST", 1, peer.port());
    auto t = make(std::make_unique<TcpByteTransport>(PolledLine{{}, 0.5, {"FA;", "IF;"}}, "TEST", 1));
    bool familyTakes = false;
    // Returning true takes the tick: no poll goes out and the turn is not used up. After FA; and
    // IF; the turn is back at FA;, so the taken tick sends TX; and the next one FA;, not IF;.
    t->setTickHandler([&] {
        if (familyTakes)
            t->write("TX;");
        return familyTakes;
    });
    t->open();
    ASSERT_TRUE(peer.waitForReceived(0, "FA;")); // the first at once
    profile.clock().advance(0.5);
    ASSERT_TRUE(peer.waitForReceived(0, "FA;IF;"));
    familyTakes = true;
    profile.clock().advance(0.5);
    ASSERT_TRUE(peer.waitForReceived(0, "FA;IF;TX;"));
    familyTakes = false;
    profile.clock().advance(0.5);
    ASSERT_TRUE(peer.waitForReceived(0, "FA;IF;TX;FA;"));
    t->close();
    // Four intervals of 0.5 pass after the close; a poll still running would lengthen the text
    // compared below.
    profile.clock().advance(2.0);
    drainEvents();
    EXPECT_EQ(peer.received(0), "FA;IF;TX;FA;");
}

// A network radio's opening may be written while connecting: it goes out first, in order. A
// family of the polled kind writes only to an open connection.
TEST_F(RadioTcpLink, WritesWhileConnectingWaitForTheConnectionOrAreRefused)
{
    pointAt("TEST", 0, peer.port());
    auto threaded = make<TcpByteTransport>(std::make_unique<ThreadedTcpTransport>("TEST", 0));
    threaded->open();
    ASSERT_FALSE(threaded->isOpen());
    EXPECT_TRUE(threaded->write("AI0;"));
    EXPECT_TRUE(threaded->write("K41;"));
    // Bytes that wait for the connection count as being written.
    EXPECT_TRUE(threaded->isWriting());
    ASSERT_TRUE(waitForEvent("opened"));
    EXPECT_TRUE(threaded->write("FA;"));
    ASSERT_TRUE(peer.waitForReceived(0, "AI0;K41;FA;"));
    ASSERT_TRUE(waitUntil([&] { return !threaded->isWriting(); }));
    threaded->close();

    // Without this, the "opened" of the first transport would end the next wait at once.
    heard = {};
    auto polled = make(std::make_unique<TcpByteTransport>(PolledLine{}, "TEST", 0));
    polled->open();
    ASSERT_FALSE(polled->isOpen());
    EXPECT_FALSE(polled->write("AI0;"));
    ASSERT_TRUE(waitForEvent("opened"));
    EXPECT_TRUE(polled->write("FA;"));
    ASSERT_TRUE(peer.waitForReceived(1, "FA;"));
    // The whole text is compared, which shows that the refused "AI0;" was not kept and sent later.
    EXPECT_EQ(peer.received(1), "FA;");
}

// The socket runs in a thread named by the type and the slot, each connection's anew.
TEST_F(RadioTcpLink, TheSocketsThreadIsNamedByTypeAndSlot)
{
    pointAt("K4 TCP", 1, peer.port());
    auto t = make<TcpByteTransport>(std::make_unique<ThreadedTcpTransport>("K4 TCP", 1));
    EXPECT_EQ(t->threadName(), "K4 TCP 2");
    t->open();
    ASSERT_TRUE(waitForEvent("opened"));
    ASSERT_NE(t->deviceTransport(), nullptr);
    EXPECT_EQ(t->deviceTransport()->threadName(), "K4 TCP 2");
    EXPECT_EQ(t->lastSocketThreadName(), "K4 TCP 2");
    EXPECT_EQ(loopback.requests(), QStringList{QStringLiteral("127.0.0.1:%1").arg(peer.port())});
    t->close();
    // Closing lets go of the device transport, but the name of its thread can still be read.
    EXPECT_EQ(t->deviceTransport(), nullptr);
    EXPECT_EQ(t->lastSocketThreadName(), "K4 TCP 2");
}
