#include "devices/DevicesTestSupport.h"

#include "io/DeviceNetworkTransport.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <sys/socket.h>
#include <unistd.h>

using namespace devicetest;

namespace {
std::shared_ptr<DeviceUdpTransport> udpTo(quint16 port, const std::shared_ptr<Recorder>& rec)
{
    auto t = std::make_shared<DeviceUdpTransport>(
        NetworkUdpSettings::make(QString("127.0.0.1"), port, {}, {}, {}, {}, false, {}, {}, false));
    t->setDelegate(rec);
    return t;
}

QList<QNetworkDatagram> readDatagrams(QUdpSocket& s, int n)
{
    QList<QNetworkDatagram> out;
    waitUntil([&] {
        while (s.hasPendingDatagrams())
            out.append(s.receiveDatagram());
        return out.size() >= n;
    });
    return out;
}
} // namespace

TEST(UdpTransport, EachSendIsOneDatagramAndEachDatagramOneDelivery)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    auto rec = std::make_shared<Recorder>();
    auto t = udpTo(peer.localPort(), rec);
    EXPECT_EQ(t->description(), QStringLiteral("UDP 127.0.0.1:%1").arg(peer.localPort()));
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    EXPECT_TRUE(rec->named("connected")[0].success);

    ASSERT_TRUE(t->sendData(QByteArray::fromHex("00000010")));
    const auto first = readDatagrams(peer, 1);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].data(), QByteArray::fromHex("00000010"));
    ASSERT_TRUE(rec->waitFor("sent"));
    EXPECT_EQ(rec->count("sent"), 1);
    const QHostAddress back = first[0].senderAddress();
    const quint16 backPort = quint16(first[0].senderPort());

    // An empty datagram is delivered, and reading goes on after it.
    peer.writeDatagram(QByteArray(), back, backPort);
    peer.writeDatagram("after", back, backPort);
    ASSERT_TRUE(rec->waitFor("data", 2));
    EXPECT_EQ(rec->named("data")[0].data, QByteArray());
    EXPECT_EQ(rec->named("data")[1].data, "after");
    rec->clear();

    // A thousand datagrams keep their boundaries and their order.
    QList<QByteArray> sent;
    for (int i = 0; i < 1000; ++i) {
        QByteArray d(1 + i % 97, char('a' + i % 26));
        d.prepend(QByteArray::number(i) + ':');
        sent << d;
        peer.writeDatagram(d, back, backPort);
        if (i % 50 == 49) {
            ASSERT_TRUE(rec->waitFor("data", i + 1)); // in batches the socket buffer holds
        }
    }
    const auto data = rec->named("data");
    ASSERT_EQ(data.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(data[size_t(i)].data, sent[i]) << i;

    EXPECT_TRUE(t->disconnectWithoutStatus());
    ASSERT_TRUE(rec->waitFor("disconnected"));
    EXPECT_FALSE(t->sendData("late"));
}

// Connecting again at once after a disconnect: the end of the first link, which the socket's
// thread handles after the new connect was asked for, is reported as that link's end, and the
// new link is left connected.
TEST(UdpTransport, ConnectingAgainRightAfterADisconnectGivesAWorkingLink)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    auto rec = std::make_shared<Recorder>();
    auto t = udpTo(peer.localPort(), rec);
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(t->connect());
        ASSERT_TRUE(rec->waitFor("connected"));
        settle();
        ASSERT_EQ(rec->events(), QStringList{"connected"}) << round;
        EXPECT_TRUE(rec->named("connected")[0].success) << round;
        rec->clear();
        EXPECT_TRUE(t->disconnectWithoutStatus());
        ASSERT_TRUE(t->connect());
        ASSERT_TRUE(rec->waitFor("connected"));
        settle();
        ASSERT_EQ(rec->events(), (QStringList{"disconnected", "connected"})) << round;
        EXPECT_TRUE(rec->named("connected")[0].success) << round;
        EXPECT_TRUE(t->connected()) << round;
        ASSERT_TRUE(t->sendData(QByteArray::number(round)));
        const auto got = readDatagrams(peer, 1);
        ASSERT_EQ(got.size(), 1) << round;
        EXPECT_EQ(got[0].data(), QByteArray::number(round));
        EXPECT_TRUE(t->disconnectWithoutStatus());
        ASSERT_TRUE(rec->waitFor("disconnected", 2));
        settle();
        rec->clear();
    }
    t.reset();
    settle();
}

// With the broadcast option the sending socket may reach a broadcast address: the loopback
// network's own, 127.255.255.255, which the system refuses to a socket without SO_BROADCAST.
TEST(UdpTransport, TheBroadcastOptionReachesTheLoopbackBroadcastAddress)
{
    QUdpSocket peer; // any address: a broadcast reaches no socket bound to 127.0.0.1 alone
    ASSERT_TRUE(peer.bind(QHostAddress::AnyIPv4, 0));
    NetworkUdpSettings s =
        NetworkUdpSettings::make(QString("127.255.255.255"), peer.localPort(), {}, {}, {}, {}, false, {}, {}, false);
    EXPECT_FALSE(s.broadcast);
    EXPECT_FALSE(s.encode().contains(QStringLiteral("broadcast"))); // archives written before it stay as they were
    s.broadcast = true;
    const auto back = NetworkUdpSettings::decode(s.encode(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->broadcast);

    auto rec = std::make_shared<Recorder>();
    auto t = std::make_shared<DeviceUdpTransport>(s);
    t->setDelegate(rec);
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    ASSERT_TRUE(rec->named("connected")[0].success) << qPrintable(t->lastError());
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(::getsockopt(int(t->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, &size), 0);
    EXPECT_EQ(on, 1);
    ASSERT_TRUE(t->sendData("to everyone"));
    const auto got = readDatagrams(peer, 1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].data(), QByteArray("to everyone"));
    EXPECT_TRUE(t->disconnectWithoutStatus());
    ASSERT_TRUE(rec->waitFor("disconnected"));
    // The delegate queue hands a transport's last release to the main thread: let it run
    // here, not while the application object is being torn down.
    t.reset();
    settle();
}

namespace {
// Runs inside its own network namespace (see below): lo up with multicast, and a route for
// the multicast range.
void listenOnlyInNamespace()
{
    const QString group = QStringLiteral("239.255.77.1");
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.localPort();
    probe.close();

    auto rec = std::make_shared<Recorder>();
    NetworkUdpSettings s = NetworkUdpSettings::make({}, port, {}, {}, {}, {}, true, group, {}, false);
    s.multicastInterface = QStringLiteral("lo");
    auto t = std::make_shared<DeviceUdpTransport>(s);
    t->setDelegate(rec);
    EXPECT_EQ(t->endpointLabel(), QStringLiteral("UDP-<multicast>:%1").arg(port));

    // A second listener that takes only 127.0.0.1's datagrams.
    auto filteredRec = std::make_shared<Recorder>();
    NetworkUdpSettings only = s;
    only.ipAddr = QStringLiteral("127.0.0.1");
    auto filtered = std::make_shared<DeviceUdpTransport>(only);
    filtered->setDelegate(filteredRec);

    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(filtered->connect());
    EXPECT_FALSE(t->connected());

    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    other.setMulticastInterface(QNetworkInterface::interfaceFromName("lo"));
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    sender.setMulticastInterface(QNetworkInterface::interfaceFromName("lo"));
    ASSERT_EQ(other.writeDatagram("stranger", QHostAddress(group), port), 8);
    ASSERT_EQ(sender.writeDatagram("spot", QHostAddress(group), port), 4);

    ASSERT_TRUE(rec->waitFor("data", 2));
    ASSERT_TRUE(filteredRec->waitFor("data", 1));
    settle();
    EXPECT_EQ(rec->named("data")[0].data, "stranger");
    EXPECT_EQ(rec->named("data")[1].data, "spot");
    EXPECT_FALSE(rec->named("data")[0].error.has_value());
    EXPECT_EQ(filteredRec->named("data").size(), 1u);
    EXPECT_EQ(filteredRec->named("data")[0].data, "spot");

    DiagnosticCapture log;
    EXPECT_FALSE(t->sendData("x"));
    EXPECT_TRUE(anyLineContains(log.captured(), "Trying to write, but no connection is open"));
    EXPECT_FALSE(t->connected());
    EXPECT_EQ(rec->events(), QStringList{});
    EXPECT_TRUE(t->disconnectWithoutStatus());
    settle();
    EXPECT_FALSE(t->disconnectWithoutStatus()); // the group is gone
}
} // namespace

TEST(UdpListenOnly, JoinsItsGroupInsideANetworkNamespace)
{
    if (qEnvironmentVariableIsSet("QL_DEVICES_IN_NETNS")) {
        listenOnlyInNamespace();
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a network namespace of its own needs root";
    // The same test again, in a network namespace of its own, so the group traffic stays
    // on that namespace's loopback.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QL_DEVICES_IN_NETNS", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare", {"-n", "sh", "-c",
                            "ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo && "
                            "exec \"$0\" --gtest_filter=UdpListenOnly.JoinsItsGroupInsideANetworkNamespace",
                            QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForStarted(10000)) << "unshare could not be started";
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
