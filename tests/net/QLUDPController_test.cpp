// The local UDP sender and listener on 127.0.0.1: a datagram sent reaches a test socket, the
// listener logs what it hears (text only when it is UTF-8, escaped and cut), the sender ignores
// datagrams, and a port in use is reported.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "io/DeviceNetworkTransport.h"
#include "net/QLUDPController.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
// Binding to port 0 lets the system choose an unused port. The probe closes on return, which
// releases the number so that a listener can bind to it.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}
} // namespace

TEST(QLUDPController, ADatagramSentReachesItsPort)
{
    TestProfile profile;
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    QLUDPController udp;
    EXPECT_EQ(udp.host(), QStringLiteral("localhost"));
    EXPECT_EQ(udp.port(), 0);
    // The peer is bound to the IPv4 loopback address. The numeric form names exactly that address,
    // whereas the default "localhost" depends on how the name resolves.
    udp.setHost(QStringLiteral("127.0.0.1"));
    udp.setPort(peer.localPort());
    ASSERT_TRUE(udp.broadcastMessage("hello peer"));
    ASSERT_TRUE(waitUntil([&] { return peer.hasPendingDatagrams(); }));
    // The datagram also carries the address and port it came from, which is how the test later
    // answers the sending socket directly.
    const QNetworkDatagram d = peer.receiveDatagram();
    EXPECT_EQ(d.data(), QByteArray("hello peer"));
    EXPECT_EQ(udp.sender()->threadName(), QStringLiteral("UDP Broadcaster"));

    // A datagram back to the sending socket is not logged; one to the listener, sent after it, is.
    DiagnosticCapture log;
    // Heard datagrams are logged at info level, so the category is switched on for the capture.
    // The rules apply to the whole process, hence the reset at the end of the test.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvellogger.net.udp.info=true"));
    QLUDPController listening;
    listening.setPort(freePort());
    listening.listenToBroadcast(true);
    ASSERT_TRUE(listening.isListening());
    peer.writeDatagram(QByteArray("answer"), d.senderAddress(), d.senderPort());
    peer.writeDatagram(QByteArray("marker"), QHostAddress::LocalHost, listening.port());
    // Absence can't be waited for, so the marker sets the moment to look: once it is logged, the
    // earlier answer has had its chance, and draining the events lets a late one show up.
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("marker")); }));
    testsupport::drainEvents();
    EXPECT_FALSE(log.contains(QStringLiteral("answer")));
    QLoggingCategory::setFilterRules(QString());
}

// The sender broadcasts: the loopback network's broadcast address reaches a program listening on
// the port.
TEST(QLUDPController, ItSendsToABroadcastAddress)
{
    TestProfile profile;
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::AnyIPv4, 0));
    QLUDPController udp;
    udp.setHost(QStringLiteral("127.255.255.255"));
    udp.setPort(peer.localPort());
    ASSERT_TRUE(udp.broadcastMessage("to all programs"));
    ASSERT_TRUE(waitUntil([&] { return peer.hasPendingDatagrams(); }));
    EXPECT_EQ(peer.receiveDatagram().data(), QByteArray("to all programs"));
    // Pending events run first, so that an error reported through the event loop is counted before
    // the alerts are checked.
    testsupport::drainEvents();
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
}

TEST(QLUDPController, TheListenerLogsWhatItHears)
{
    TestProfile profile;
    QLoggingCategory::setFilterRules(QStringLiteral("quorvellogger.net.udp.info=true"));
    DiagnosticCapture log;
    QLUDPController udp;
    udp.listenToBroadcast(false); // before listening: nothing
    EXPECT_FALSE(udp.isListening());
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    udp.setPort(freePort());
    udp.listenToBroadcast(true);
    ASSERT_TRUE(udp.isListening());
    EXPECT_EQ(udp.listener()->threadName(), QStringLiteral("UDP Listener"));
    QUdpSocket peer;
    peer.writeDatagram(QByteArray("QSO K1ABC\n"), QHostAddress::LocalHost, udp.port());
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("data length = 10")); }));
    // The length counts the ten bytes received. The real newline divides the heading from the
    // text, while the datagram's own newline is logged as a backslash and an n, so a sender can't
    // start a log line of its own.
    EXPECT_TRUE(log.contains(QStringLiteral("didReceiveData from host localhost data length = 10\nQSO K1ABC\\n")));

    // The byte 0xff never occurs in UTF-8, so these three bytes are reported by length alone.
    peer.writeDatagram(QByteArray("\xff\xfe\x01", 3), QHostAddress::LocalHost, udp.port());
    ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("data length = 3")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("data length = 3\n")));
    // The contains check above would also pass if the bytes followed the heading; the line must
    // end there to show that nothing was added.
    for (const QString& line : log.captured())
        if (line.contains(QLatin1String("data length = 3")))
            EXPECT_TRUE(line.endsWith(QLatin1String("data length = 3\n"))) << qPrintable(line);

    // The same port again, from a second listener: in use.
    QLUDPController second;
    // The first listener still holds the port at this point, so it must not be stopped before this
    // attempt. The single alert counts the whole test, which shows that the first listener raised
    // none.
    second.setPort(udp.port());
    second.listenToBroadcast(true);
    EXPECT_FALSE(second.isListening());
    ASSERT_EQ(profile.alerts().errors.size(), 1);

    udp.listenToBroadcast(false);
    EXPECT_FALSE(udp.isListening());
    QLoggingCategory::setFilterRules(QString());
}

TEST(QLUDPController, LoggedTextIsEscapedAndCut)
{
    // The prefix is nine bytes, which with 3000 more gives the 3009 in the heading: the full size
    // is reported even though the text is cut.
    const QString line = QLUDPController::describeDatagram(QStringLiteral("localhost"),
                                                           QByteArray("a\x1b[2Jb\tc\x7f") + QByteArray(3000, 'x'));
    EXPECT_TRUE(line.startsWith(QLatin1String("didReceiveData from host localhost data length = 3009\n")));
    const QString text = line.section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(text.startsWith(QLatin1String("a\\x1b[2Jb\\tc\\x7f"))) << qPrintable(text.left(30));
    // The limit applies after escaping. The nine-byte prefix grows to 16 characters, so cutting
    // the raw bytes first would leave the text seven characters over the limit.
    EXPECT_EQ(text.size(), QLUDPController::kLoggedTextLimit);
    EXPECT_FALSE(text.contains(QChar(0x1b)));
}
