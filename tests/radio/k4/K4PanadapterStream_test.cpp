// The K4's spectrum connection against a data server on 127.0.0.1 (the port above the control
// port): subscriptions in the order they are made, packets cut out of any split of the byte
// stream, unsubscribing, time-outs and refusals.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QSet>
#include <QThread>

#include "io/DeviceNetworkTransport.h"

#include "io/K4Packet.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/panadapter/K4PanadapterDataStream.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/LoopbackOnlyConnector.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
// The radio's data port: takes one client, records what it sends, sends what it is given.
class DataServer {
public:
    DataServer()
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                client = s;
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
                QObject::connect(s, &QTcpSocket::disconnected, [this] { ++disconnections; });
            }
        });
    }
    int dataPort() const { return server.serverPort(); }
    void send(const QByteArray& bytes)
    {
        ASSERT_TRUE(client);
        client->write(bytes);
        client->flush();
    }
    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray received;
    int connections = 0;
    int disconnections = 0;
};

QByteArray packet(char type, quint8 sequence)
{
    return K4Packet::build(type, sequence, "050000", "00014025000", "-1100", {});
}

struct Received {
    QList<QPair<char16_t, int>> packets; // type, sequence
    QSet<QString> threads;               // the threads the listener was called on
};

class K4Stream : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(K4PanadapterDataStream::addressKey(0), QStringLiteral("127.0.0.1"));
        // The control port is one below the data server's.
        UserDefaults::standard().setInteger(K4PanadapterDataStream::portKey(0), server.dataPort() - 1);
        stream = std::make_unique<K4PanadapterDataStream>(nullptr, 0);
    }
    K4PanadapterDataStream::Token listen(char16_t type)
    {
        return stream->addListener(
            [this](const K4DbBinPacket& p) {
                QMutexLocker lock(&mutex);
                got.packets.append({p.packetType(), int(p.panadapterData().sequenceID)});
                got.threads.insert(QThread::currentThread()->objectName());
            },
            type);
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return int(got.packets.size());
    }
    QList<QPair<char16_t, int>> packets()
    {
        QMutexLocker lock(&mutex);
        return got.packets;
    }
    bool statusHas(const QString& text)
    {
        return waitUntil([&] {
            for (const QString& line : StatusLog::shared().lines())
                if (line.contains(text))
                    return true;
            return false;
        });
    }

    TestProfile profile;
    LoopbackOnlyConnector loopback;
    DataServer server;
    std::unique_ptr<K4PanadapterDataStream> stream;
    QMutex mutex;
    Received got;
};
} // namespace

TEST_F(K4Stream, FirstListenerConnectsAndSendsTheStateThenLaterChangesInOrder)
{
    listen(u'A');
    EXPECT_TRUE(stream->connecting());
    // Made while the connection comes up: they wait, and follow the state one by one in the
    // order they were made (B on and off again: "B1" only, the radio hears of "B0" with its
    // next B packet).
    const auto b = listen(u'B');
    stream->removeListener(b, u'B');
    listen(u'Y');
    EXPECT_EQ(stream->pendingListenerChanges(), 3);
    EXPECT_EQ(stream->listenerCount(u'Y'), 0);
    ASSERT_TRUE(waitUntil([&] { return server.received.size() >= 12; }));
    EXPECT_EQ(server.received, "A1B0Y0Z0B1Y1");
    EXPECT_EQ(stream->pendingListenerChanges(), 0);
    EXPECT_EQ(stream->listenerCount(u'B'), 0);
    EXPECT_EQ(stream->listenerCount(u'Y'), 1);
    EXPECT_TRUE(statusHas(QStringLiteral("Connected to K4 panadapter at 127.0.0.1:%1").arg(server.dataPort())));
    EXPECT_EQ(loopback.requests(), QStringList{QStringLiteral("127.0.0.1:%1").arg(server.dataPort())});
    // The connection is the device package's transport, on a thread of its own.
    ASSERT_NE(stream->transport(), nullptr);
    EXPECT_EQ(stream->transport()->socketThreadName(), QStringLiteral("K4dBPerBinStream Socket"));
    // After the connection, each change goes out as it is made.
    listen(u'Z');
    stream->removeListener(b, u'B'); // already gone: logged, nothing sent
    ASSERT_TRUE(waitUntil([&] { return server.received.endsWith("Z1"); }));
    EXPECT_EQ(server.received, "A1B0Y0Z0B1Y1Z1");
}

TEST_F(K4Stream, ChangesMadeWhileConnectingReachTheListenersInTheirOrder)
{
    listen(u'A');
    // Added and removed while connecting: the listener never hears a packet; the one added
    // after it does.
    const auto gone = stream->addListener([](const K4DbBinPacket&) { ADD_FAILURE() << "a removed listener heard"; },
                                          u'A');
    stream->removeListener(gone, u'A');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A1B0Y0Z0"; }));
    EXPECT_EQ(stream->listenerCount(u'A'), 1);
    server.send(packet('A', 1));
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
}

TEST_F(K4Stream, ChangesMadeWhileReconnectingFollowTheResubscription)
{
    const auto b = listen(u'B');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A0B1Y0Z0"; }));
    profile.clock().advance(60); // silent: the stream connects again
    ASSERT_TRUE(stream->connecting());
    listen(u'Z');
    stream->removeListener(b, u'B', true);
    ASSERT_TRUE(waitUntil([&] { return server.connections == 2 && server.received.size() >= 18; }))
        << server.connections << " " << server.received.constData();
    // The state carries what was subscribed before; then Z on. B's removal is applied as a
    // plain one: the radio hears "B0" with its next B packet.
    EXPECT_EQ(server.received, "A0B1Y0Z0A0B1Y0Z0Z1");
    EXPECT_TRUE(stream->isSubscribed(u'Z'));
    EXPECT_FALSE(stream->isSubscribed(u'B'));
    server.send(packet('B', 1));
    ASSERT_TRUE(waitUntil([&] { return server.received.endsWith("B0"); }));
    EXPECT_TRUE(stream->connected());
    EXPECT_EQ(count(), 0);
}

TEST_F(K4Stream, ARefusedConnectionKeepsTheChangesMadeMeanwhile)
{
    const int port = server.dataPort();
    server.server.close();
    UserDefaults::standard().setInteger(K4PanadapterDataStream::portKey(0), port - 1);
    listen(u'A');
    const auto y = listen(u'Y');
    EXPECT_TRUE(statusHas(QStringLiteral("K4PanadapterDataStream disconnected with error: Connection refused")));
    EXPECT_EQ(stream->pendingListenerChanges(), 0);
    EXPECT_EQ(stream->listenerCount(u'Y'), 1);
    EXPECT_TRUE(stream->isSubscribed(u'Y'));
    DiagnosticCapture log;
    stream->removeListener(y, u'Y'); // known, so no complaint
    EXPECT_EQ(log.count("which doesn't exist"), 0);
    EXPECT_FALSE(stream->isSubscribed(u'Y'));
}

TEST_F(K4Stream, TheRadioClosingTheConnectionIsReportedWithoutARetry)
{
    listen(u'A');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A1B0Y0Z0"; }));
    server.client->disconnectFromHost();
    EXPECT_TRUE(statusHas(QStringLiteral("K4PanadapterDataStream disconnected with error: ")));
    EXPECT_FALSE(stream->connected());
    profile.clock().advance(120);
    EXPECT_EQ(server.connections, 1);
    for (const QString& line : StatusLog::shared().lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Attempting to reconnect")));
}

TEST_F(K4Stream, PacketsAreCutFromAnySplitOfTheByteStream)
{
    listen(u'A');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A1B0Y0Z0"; }));
    const QByteArray one = packet('A', 1), two = packet('A', 2), three = packet('A', 3), four = packet('A', 4);
    server.send(QByteArray("\x01\x02\x03", 3) + one);  // three stray bytes first
    server.send(two.first(1000));                       // a packet split over two reads
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    server.send(two.sliced(1000));
    server.send(three + four); // two in one read
    ASSERT_TRUE(waitUntil([&] { return count() == 4; }));
    QByteArray bad = packet('A', 5);
    bad[100] = char(bad[100] ^ 0x55); // the packet checksum no longer matches
    DiagnosticCapture log;
    server.send(bad + packet('A', 6));
    ASSERT_TRUE(waitUntil([&] { return count() == 5; }));
    EXPECT_EQ(packets().last().second, 6);
    EXPECT_EQ(log.count("Packet checksum mismatch"), 1);
    QList<int> sequences;
    for (const auto& p : packets())
        sequences << p.second;
    EXPECT_EQ(sequences, (QList<int>{1, 2, 3, 4, 6}));
    QMutexLocker lock(&mutex);
    EXPECT_EQ(got.threads, QSet<QString>{QStringLiteral("K4dBPerBinStream")});
}

TEST_F(K4Stream, APacketOfAnUnwatchedTypeStopsItAndTheLastTypeDisconnects)
{
    const auto a = listen(u'A');
    const auto b = listen(u'B');
    // B, added while connecting, follows the state.
    ASSERT_TRUE(waitUntil([&] { return server.received == "A1B0Y0Z0B1"; }));
    stream->removeListener(a, u'A'); // the radio is told when its next packet comes
    server.send(packet('A', 9) + packet('B', 1));
    ASSERT_TRUE(waitUntil([&] { return server.received.endsWith("A0"); }));
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    EXPECT_EQ(packets().first().first, u'B');
    stream->removeListener(b, u'B', true);
    ASSERT_TRUE(waitUntil([&] { return server.received.endsWith("B0") && server.disconnections == 1; }));
    EXPECT_TRUE(statusHas(QStringLiteral("Disconnected from K4 panadapter (all panadapter windows closed)")));
    EXPECT_FALSE(stream->connected());
}

TEST_F(K4Stream, ASilentStreamReconnectsAndResubscribes)
{
    listen(u'B');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A0B1Y0Z0"; }));
    server.send(packet('B', 1));
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    profile.clock().advance(59);
    EXPECT_EQ(server.connections, 1);
    profile.clock().advance(60);
    EXPECT_TRUE(statusHas(QStringLiteral("K4PanadapterDataStream disconnected with error: Read operation timed out; "
                                         "Attempting to reconnect")));
    ASSERT_TRUE(waitUntil([&] { return server.connections == 2 && server.received == "A0B1Y0Z0A0B1Y0Z0"; }));
    server.send(packet('B', 2));
    ASSERT_TRUE(waitUntil([&] { return count() == 2; }));
}

TEST_F(K4Stream, ARefusedConnectionIsReportedAndNotRetried)
{
    const int port = server.dataPort();
    server.server.close(); // nobody listens on the data port now
    UserDefaults::standard().setInteger(K4PanadapterDataStream::portKey(0), port - 1);
    listen(u'A');
    EXPECT_TRUE(statusHas(QStringLiteral("K4PanadapterDataStream disconnected with error: Connection refused")));
    EXPECT_FALSE(stream->connecting());
    profile.clock().advance(120);
    EXPECT_EQ(loopback.requests().size(), 1);
    for (const QString& line : StatusLog::shared().lines())
        EXPECT_FALSE(line.contains(QStringLiteral("Attempting to reconnect")));
}

TEST_F(K4Stream, WithoutAnAddressTheOperatorIsTold)
{
    UserDefaults::standard().setString(K4PanadapterDataStream::addressKey(0), QString());
    listen(u'A');
    EXPECT_FALSE(stream->connecting());
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_TRUE(profile.alerts().errors.first().description.contains(QStringLiteral("K4 panadapter")));
    EXPECT_TRUE(loopback.requests().isEmpty());
}

TEST_F(K4Stream, NoiseWithoutASyncKeepsAtMostThreeBytes)
{
    listen(u'A');
    ASSERT_TRUE(waitUntil([&] { return server.received == "A1B0Y0Z0"; }));
    server.send(QByteArray(1 << 20, '\x5a'));
    server.send(packet('A', 7)); // still found after the noise
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    server.send(QByteArray(1 << 20, '\x11'));
    ASSERT_TRUE(waitUntil([&] { return stream->bufferedBytes() > 0 && stream->bufferedBytes() <= 3; }));
}
