// The multi-operator network's session over real loopback sockets: stations find each other by
// multicast announcements on the loopback interface, prove the contest's passphrase to each
// other, and pass packets; a station with another passphrase, an empty passphrase, a frame
// altered, replayed or oversized by a relay in the middle, the three-peer cap, a leave and a
// sleep. Time is a FakeClock (announcements every 2 s of it); waits are bounded waits on events.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include <memory>

#include "net/PeerConnection.h"
#include "net/PeerFrames.h"
#include "net/QuorvelNetSession.h"
#include "platform/SecretStore.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/PeerRelay.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
const QString kContest = QStringLiteral("CQ-WW-CW");
const QDateTime kStart(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);

// Plays the application for one session and keeps what the callbacks report. The session comes
// last among the members so that it is destroyed first, while the lists its callbacks append to
// and the secret store still exist.
struct Station : QuorvelNetSessionHandler {
    QList<QByteArray> packets;
    QList<QuorvelPeerID> connected, disconnected;
    QStringList refused;
    QStringList couldNotStart;
    InMemorySecretStore secrets;
    std::unique_ptr<QuorvelNetSession> session;

    void handlePacket(const QByteArray& data) override { packets.append(data); }
    void peerChangedToConnected(const QuorvelPeerID& p) override { connected.append(p); }
    void peerChangedToDisconnected(const QuorvelPeerID& p) override { disconnected.append(p); }
    void peerWasRefused(const QString& name, const QString& reason) override { refused.append(name + QStringLiteral(": ") + reason); }
    void sessionCouldNotStart(const QString& reason) override { couldNotStart.append(reason); }
    int peerCount() const { return int(session->connectedPeers().size()); }
};

class QuorvelNetSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A service, group and port of this test alone: other tests on this machine announce too.
        auto* rng = QRandomGenerator::global();
        m_service = QStringLiteral("quorvel-network-test-%1").arg(rng->generate(), 0, 16);
        m_endpoints.listenAddress = QHostAddress::LocalHost;
        // The upper half is fixed, which keeps the group inside the administratively scoped
        // multicast range; only the low 16 bits are random.
        m_endpoints.multicastGroup = QHostAddress(quint32(0xEFFF0000u | (rng->generate() & 0xFFFF)));
        // Binding to port 0 lets the system pick a free UDP port. The probe closes when SetUp
        // returns, which leaves the number for the sessions to bind.
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        m_endpoints.multicastPort = probe.localPort();
        m_endpoints.interfaceName = QStringLiteral("lo");
    }

    Station& station(const QString& name, const QString& passphrase,
                     QuorvelNetDiscoveryMethod method = QuorvelNetDiscoveryMethod::multicast)
    {
        // The returned reference stays good while further stations are added, because the vector
        // holds pointers: it may move them when it grows, but not the Station they point to. The
        // session is set up but not started.
        auto s = std::make_unique<Station>();
        if (!passphrase.isNull())
            s->secrets.writeSecret(QuorvelNetSession::passphraseKey(kContest), passphrase, {});
        // The stations share the profile's one fake clock, so a single advance in settle or idle
        // moves time for all of them.
        s->session = std::make_unique<QuorvelNetSession>(m_service, QString(), 3, name, s.get(), s->secrets,
                                                         m_profile.clock());
        s->session->setContest(kContest, kStart);
        s->session->setEndpoints(m_endpoints);
        s->session->setDiscoveryMethod(method);
        m_stations.push_back(std::move(s));
        return *m_stations.back();
    }

    // Moves time on by announcement periods until pred holds (at most rounds periods).
    bool settle(const std::function<bool()>& pred, int rounds = 12)
    {
        // Real and fake time take turns: up to 300 ms for sockets and events, then 2 s on the
        // clock, which makes the next announcement due. Twelve rounds cover 24 s of announcements
        // in under 4 s of waiting, plus a last second for what the final advance set off.
        for (int i = 0; i < rounds; ++i) {
            if (waitUntil(pred, 300))
                return true;
            m_profile.clock().advance(2.0);
        }
        return waitUntil(pred, 1000);
    }
    // Lets time pass while nothing should happen.
    void idle(int rounds = 4)
    {
        for (int i = 0; i < rounds; ++i) {
            m_profile.clock().advance(2.0);
            // The condition never holds, so the wait runs its full 100 ms and events are handled
            // meanwhile. Four rounds let 8 s of announcements go by.
            waitUntil([] { return false; }, 100);
        }
    }

    void TearDown() override
    {
        // The sessions all leave before the first Station is destroyed, and the callbacks this
        // sets off run while their handlers still exist. Some tests have already invalidated their
        // sessions, so a second invalidate must do no harm.
        for (auto& s : m_stations)
            s->session->invalidate(false);
        testsupport::drainEvents();
        m_stations.clear();
        testsupport::drainEvents();
    }

    TestProfile m_profile;
    QString m_service;
    QuorvelNetEndpoints m_endpoints;
    std::vector<std::unique_ptr<Station>> m_stations;
};
} // namespace

TEST_F(QuorvelNetSessionTest, StationsWithThePassphraseFindEachOtherAndPassPackets)
{
    Station& a = station(QStringLiteral("A"), QStringLiteral("correct horse"));
    Station& b = station(QStringLiteral("B"), QStringLiteral("correct horse"));
    a.session->start();
    b.session->start();
    ASSERT_TRUE(a.session->isStarted());
    EXPECT_TRUE(a.session->isAdvertising());
    EXPECT_TRUE(a.session->isBrowsing());
    EXPECT_NE(a.session->listeningPort(), 0);
    ASSERT_TRUE(settle([&] { return a.peerCount() == 1 && b.peerCount() == 1; }));
    EXPECT_EQ(a.session->connectedPeers().first(), b.session->myPeerID());
    EXPECT_EQ(b.session->connectedPeers().first(), a.session->myPeerID());
    EXPECT_EQ(a.connected.size(), 1);
    EXPECT_EQ(b.connected.size(), 1);

    // Packets of every size up to a few megabytes arrive whole and in order.
    const QByteArray big(3 * 1024 * 1024 + 17, 'q');
    ASSERT_TRUE(a.session->sendDataToAllPeers("first"));
    ASSERT_TRUE(a.session->sendData(big, {b.session->myPeerID()}));
    ASSERT_TRUE(b.session->sendDataToAllPeers(QByteArray()));
    ASSERT_TRUE(waitUntil([&] { return b.packets.size() == 2 && a.packets.size() == 1; }, 10000));
    EXPECT_EQ(b.packets[0], QByteArray("first"));
    EXPECT_EQ(b.packets[1], big);
    EXPECT_TRUE(a.packets[0].isEmpty());
    // A packet for a station not connected goes nowhere.
    EXPECT_FALSE(a.session->sendData("x", {QuorvelPeerID{QUuid::createUuid(), QStringLiteral("Z")}}));
}

TEST_F(QuorvelNetSessionTest, AnotherPassphraseIsRefusedBothWaysAndNamed)
{
    Station& a = station(QStringLiteral("Alpha station"), QStringLiteral("alpha"));
    Station& b = station(QStringLiteral("Bravo station"), QStringLiteral("bravo"));
    a.session->start();
    b.session->start();
    ASSERT_TRUE(settle([&] { return !a.refused.isEmpty() && !b.refused.isEmpty(); }));
    // Four more announcement periods after the first refusal; a station that reported each meeting
    // anew would have more than one entry by now.
    idle();
    EXPECT_EQ(a.peerCount(), 0);
    EXPECT_EQ(b.peerCount(), 0);
    EXPECT_TRUE(a.connected.isEmpty());
    EXPECT_TRUE(b.connected.isEmpty());
    // Each names the other station, once, however often it announces.
    ASSERT_EQ(a.refused.size(), 1);
    ASSERT_EQ(b.refused.size(), 1);
    EXPECT_TRUE(a.refused[0].startsWith(QStringLiteral("Bravo station: ")));
    EXPECT_TRUE(b.refused[0].startsWith(QStringLiteral("Alpha station: ")));
    EXPECT_FALSE(a.session->sendDataToAllPeers("nothing"));
    EXPECT_TRUE(a.packets.isEmpty());
    EXPECT_TRUE(b.packets.isEmpty());
}

TEST_F(QuorvelNetSessionTest, AnEmptyOrMissingPassphraseCannotJoin)
{
    Station& empty = station(QStringLiteral("E"), QStringLiteral(""));
    Station& none = station(QStringLiteral("N"), QString());
    Station& other = station(QStringLiteral("O"), QStringLiteral("secret"));
    other.session->start();
    // start() refuses at once: the state and the single callback are checked without running the
    // event loop in between. O already runs, so there is someone to find if either of them
    // announced itself after all.
    for (Station* s : {&empty, &none}) {
        s->session->start();
        EXPECT_FALSE(s->session->isStarted());
        EXPECT_FALSE(s->session->isAdvertising());
        EXPECT_FALSE(s->session->isBrowsing());
        EXPECT_EQ(s->session->listeningPort(), 0);
        ASSERT_EQ(s->couldNotStart.size(), 1);
    }
    idle();
    EXPECT_EQ(other.peerCount(), 0);
    EXPECT_TRUE(other.refused.isEmpty());
}

namespace {
// Frames 0 and 1 from the connecting side are its opening messages; the sealed ones follow.
constexpr int kFirstSealedFrame = 2;
} // namespace

TEST_F(QuorvelNetSessionTest, AFrameAlteredOrReplayedInTransitEndsTheConnection)
{
    // rewrite gets the index and bytes of a frame going from A to B and returns what B is to
    // receive: one frame, two for a replay, none for a drop. Each case touches frame 2 alone,
    // which carries "QSO one".
    struct Case {
        const char* name;
        PeerRelay::Rewrite rewrite;
        int packetsExpected; // at B
    };
    const std::vector<Case> cases = {
        {"one byte of the packet flipped",
         [](int i, const QByteArray& f) {
             // Flips one bit at byte 13, past the 4-byte length. The length stays true, so B reads
             // a complete frame and must notice the change by its contents.
             QByteArray g = f;
             if (i == kFirstSealedFrame)
                 g[4 + 8 + 1] = char(g[4 + 8 + 1] ^ 0x20);
             return QList<QByteArray>{g};
         },
         0},
        {"the MAC changed",
         [](int i, const QByteArray& f) {
             QByteArray g = f;
             if (i == kFirstSealedFrame)
                 g[g.size() - 1] = char(g[g.size() - 1] ^ 1);
             return QList<QByteArray>{g};
         },
         0},
        {"a frame replayed",
         [](int i, const QByteArray& f) {
             // The first copy is genuine and is delivered; the second ends the connection, so "QSO
             // one" arrives once and "QSO two" not at all.
             return i == kFirstSealedFrame ? QList<QByteArray>{f, f} : QList<QByteArray>{f};
         },
         1},
        {"a frame dropped",
         [](int i, const QByteArray& f) { return i == kFirstSealedFrame ? QList<QByteArray>{} : QList<QByteArray>{f}; },
         0},
        {"a frame longer than allowed",
         [](int i, const QByteArray& f) {
             if (i != kFirstSealedFrame)
                 return QList<QByteArray>{f};
             // Just the length is replaced, by one byte more than the limit, and the body stays
             // short. B must close on the header alone: waiting for the announced bytes would
             // outlast the 5 s allowed below.
             QByteArray header(4, '\0');
             qToBigEndian<quint32>(quint32(PeerFrames::kMaxFrameBytes + 1), header.data());
             return QList<QByteArray>{header + f.mid(4)};
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticCapture log;
        // Without discovery the relay is the only way between the two; with it they could find
        // each other and connect directly, past the rewriting.
        Station& a = station(QStringLiteral("A"), QStringLiteral("shared words"), QuorvelNetDiscoveryMethod::none);
        Station& b = station(QStringLiteral("B"), QStringLiteral("shared words"), QuorvelNetDiscoveryMethod::none);
        b.session->start();
        a.session->start();
        ASSERT_TRUE(b.session->isStarted());
        PeerRelay relay(b.session->listeningPort(), c.rewrite);
        // A is the connecting side, so the relay's frame count starts with A's opening messages.
        // These pass unchanged, and both stations reach one peer before anything is altered.
        a.session->connectToAddress(QHostAddress::LocalHost, relay.port());
        ASSERT_TRUE(waitUntil([&] { return a.peerCount() == 1 && b.peerCount() == 1; }, 5000));
        a.session->sendDataToAllPeers("QSO one");
        // When "QSO one" is dropped, this intact frame comes out of turn and must not be delivered
        // either, hence 0 packets in that case.
        a.session->sendDataToAllPeers("QSO two");
        ASSERT_TRUE(waitUntil([&] { return b.peerCount() == 0 && a.peerCount() == 0; }, 5000));
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(b.packets.size(), c.packetsExpected);
        if (c.packetsExpected == 1) {
            EXPECT_EQ(b.packets[0], QByteArray("QSO one"));
        }
        EXPECT_EQ(b.disconnected.size(), 1);
        // The passphrase went nowhere: not on the wire, not in a log line.
        EXPECT_FALSE(relay.capture().contains("shared words"));
        // The same text as UTF-16, the form QString keeps in memory: 12 characters of 2 bytes are
        // 24.
        EXPECT_FALSE(relay.capture().contains(QByteArray(reinterpret_cast<const char*>(u"shared words"), 24)));
        for (const QString& line : log.captured())
            EXPECT_FALSE(line.contains(QStringLiteral("shared words"))) << line.toStdString();
        a.session->invalidate(false);
        b.session->invalidate(false);
    }
    // Nor in the settings.
    QSettings().sync();
    QFile settings(m_profile.settingsPath());
    if (settings.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(settings.readAll().contains("shared words"));
    }
}

TEST_F(QuorvelNetSessionTest, AnOversizedOrForeignOpeningIsClosedUnanswered)
{
    Station& b = station(QStringLiteral("B"), QStringLiteral("pass"), QuorvelNetDiscoveryMethod::none);
    b.session->start();
    // Each opening fails for its own reason. The first announces 4,294,967,295 bytes and sends
    // none of them. The second announces 0x1001 = 4,097, one over 4,096, and does send them all,
    // so it is the length that is refused, not a missing rest. The last is a proper hello for a
    // service name that is not B's.
    const std::vector<std::pair<const char*, QByteArray>> openings = {
        {"a length of 4 GB", QByteArray("\xff\xff\xff\xff", 4)},
        {"a length just over the opening's limit", QByteArray("\x00\x00\x10\x01", 4) + QByteArray(4097, 'a')},
        {"not CBOR", PeerFrames::frame("hello there")},
        {"an empty frame", PeerFrames::frame(QByteArray())},
        {"another service", PeerConnection::hello(QStringLiteral("other-service"),
                                                  QuorvelPeerID{QUuid::createUuid(), QStringLiteral("X")},
                                                  QByteArray(32, 'n'))},
    };
    for (const auto& [name, bytes] : openings) {
        SCOPED_TRACE(name);
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, b.session->listeningPort());
        ASSERT_TRUE(raw.waitForConnected(3000));
        raw.write(bytes);
        ASSERT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }, 5000));
        // Bytes received before the close would still be in the buffer, so 0 here means B sent
        // nothing.
        EXPECT_EQ(raw.readAll().size(), 0);
    }
    EXPECT_EQ(b.peerCount(), 0);
    EXPECT_TRUE(b.packets.isEmpty());
    EXPECT_TRUE(b.session->isStarted());
}

TEST_F(QuorvelNetSessionTest, AtMostThreePeersAndTheFifthWaitsForALeave)
{
    const QString pass = QStringLiteral("five stations");
    Station& a = station(QStringLiteral("A"), pass);
    Station& b = station(QStringLiteral("B"), pass);
    Station& c = station(QStringLiteral("C"), pass);
    Station& d = station(QStringLiteral("D"), pass);
    Station& e = station(QStringLiteral("E"), pass);
    for (Station* s : {&a, &b, &c, &d})
        s->session->start();
    // Four stations with three peers each make 4 x 3 / 2 = 6 connections, hence up to 20 rounds,
    // 40 s of fake time.
    ASSERT_TRUE(settle([&] {
        return a.peerCount() == 3 && b.peerCount() == 3 && c.peerCount() == 3 && d.peerCount() == 3;
    }, 20));
    for (Station* s : {&a, &b, &c, &d}) {
        EXPECT_FALSE(s->session->isAdvertising());
        EXPECT_FALSE(s->session->isBrowsing());
    }
    e.session->start();
    idle(6);
    EXPECT_EQ(e.peerCount(), 0);
    EXPECT_TRUE(e.session->isAdvertising());
    for (Station* s : {&a, &b, &c, &d})
        EXPECT_EQ(s->peerCount(), 3);

    // D leaves: the other three look again and E joins them; D stays out of it.
    const QuorvelPeerID dWas = d.session->myPeerID();
    d.session->invalidate(false);
    EXPECT_FALSE(d.session->isAdvertising());
    EXPECT_FALSE(d.session->isBrowsing());
    ASSERT_TRUE(settle([&] {
        return e.peerCount() == 3 && a.peerCount() == 3 && b.peerCount() == 3 && c.peerCount() == 3;
    }, 20));
    for (Station* s : {&a, &b, &c})
        EXPECT_TRUE(s->disconnected.contains(dWas));
    const int dPackets = int(d.packets.size());
    a.session->sendDataToAllPeers("after D left");
    // E's copy shows that the packet really went out; only then does D's unchanged count mean
    // something.
    ASSERT_TRUE(waitUntil([&] { return !e.packets.isEmpty(); }));
    idle(3);
    EXPECT_EQ(d.packets.size(), dPackets);
    EXPECT_EQ(d.peerCount(), 0);
    EXPECT_FALSE(d.session->isAdvertising());
    EXPECT_FALSE(d.session->isBrowsing());
}

TEST_F(QuorvelNetSessionTest, SleepLeavesAndAwakeRejoinsAsANewPeerWithTheSameName)
{
    Station& a = station(QStringLiteral("A"), QStringLiteral("pw"));
    Station& b = station(QStringLiteral("B"), QStringLiteral("pw"));
    a.session->start();
    b.session->start();
    ASSERT_TRUE(settle([&] { return a.peerCount() == 1 && b.peerCount() == 1; }));
    const QuorvelPeerID before = b.session->myPeerID();
    b.session->invalidate(true);
    EXPECT_TRUE(b.session->aboutToSleep());
    EXPECT_FALSE(b.session->isBrowsing());
    // No time is advanced here: A has to learn of the leave from the connection itself, not from
    // announcements that stop coming.
    ASSERT_TRUE(waitUntil([&] { return a.peerCount() == 0; }));
    idle();
    EXPECT_EQ(b.peerCount(), 0);
    EXPECT_FALSE(b.session->isAdvertising());

    b.session->start(true);
    EXPECT_FALSE(b.session->aboutToSleep());
    ASSERT_TRUE(settle([&] { return a.peerCount() == 1 && b.peerCount() == 1; }));
    const QuorvelPeerID after = b.session->myPeerID();
    // A new uuid makes the rejoined station a different peer for the others, while the name shown
    // stays the same. A's list then holds the new ID alone.
    EXPECT_NE(after.uuid, before.uuid);
    EXPECT_EQ(after.displayName, before.displayName);
    EXPECT_EQ(a.session->connectedPeers().first(), after);
}

TEST_F(QuorvelNetSessionTest, CrossingConnectionsLeaveOneBetweenTwoStations)
{
    Station& a = station(QStringLiteral("A"), QStringLiteral("pw"), QuorvelNetDiscoveryMethod::none);
    Station& b = station(QStringLiteral("B"), QStringLiteral("pw"), QuorvelNetDiscoveryMethod::none);
    a.session->start();
    b.session->start();
    // Both connects are asked for before the event loop runs again, so neither station knows of
    // the other's attempt and two connections cross.
    a.session->connectToAddress(QHostAddress::LocalHost, b.session->listeningPort());
    b.session->connectToAddress(QHostAddress::LocalHost, a.session->listeningPort());
    ASSERT_TRUE(waitUntil([&] { return a.peerCount() == 1 && b.peerCount() == 1; }, 5000));
    // One peer on each side may be reached before the second connection is through, so the counts
    // are checked again after it has had time to finish.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(a.peerCount(), 1);
    EXPECT_EQ(b.peerCount(), 1);
    // Packets flow both ways over the one that stayed, each once.
    a.session->sendDataToAllPeers("to B");
    b.session->sendDataToAllPeers("to A");
    // Were both connections alive, a packet could arrive twice. The wait demands exactly one, and
    // the 200 ms after it leave room for a late copy.
    ASSERT_TRUE(waitUntil([&] { return a.packets.size() == 1 && b.packets.size() == 1; }));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(a.packets, QList<QByteArray>{"to A"});
    EXPECT_EQ(b.packets, QList<QByteArray>{"to B"});
}
