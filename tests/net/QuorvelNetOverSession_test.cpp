// Two stations' network controllers over the real session on loopback sockets (multicast
// announcements on the loopback interface, the contest's passphrase, sealed frames): a QSO
// logged at one is held at the other under its identifier, a chat line arrives, status rows
// appear and go when a station leaves.
#include "net/QuorvelNetStations.h"

#include <QRandomGenerator>
#include <QUdpSocket>

#include "platform/SecretStore.h"

using testsupport::waitUntil;

namespace {
class QuorvelNetOverSession : public QuorvelNetStations {
protected:
    QuorvelNetOverSession()
    {
        // A service, group and port of this test alone: other tests on this machine announce too.
        auto* rng = QRandomGenerator::global();
        m_service = QStringLiteral("quorvel-network-test-%1").arg(rng->generate(), 0, 16);
        m_endpoints.listenAddress = QHostAddress::LocalHost;
        m_endpoints.multicastGroup = QHostAddress(quint32(0xEFFF0000u | (rng->generate() & 0xFFFF)));
        QUdpSocket probe;
        probe.bind(QHostAddress::AnyIPv4, 0);
        m_endpoints.multicastPort = probe.localPort();
        m_endpoints.interfaceName = QStringLiteral("lo");
    }
    ~QuorvelNetOverSession() override
    {
        for (auto& s : stations)
            if (s->controller->isJoined())
                s->controller->leaveQuorvelNet();
        testsupport::drainEvents();
        stations.clear(); // before the secret stores the sessions read
        testsupport::drainEvents();
    }

    Station& addOverSession(const QString& name, const QString& passphrase)
    {
        m_secrets.push_back(std::make_unique<InMemorySecretStore>());
        InMemorySecretStore& secrets = *m_secrets.back();
        auto session = std::make_unique<QuorvelNetSession>(m_service, QString(), QuorvelNetController::kMaxPeers, name,
                                                           nullptr, secrets, profile.clock());
        session->setEndpoints(m_endpoints);
        session->setDiscoveryMethod(QuorvelNetDiscoveryMethod::multicast);
        Station& s = add(name, kWpx, std::make_unique<QuorvelNetSessionLink>(std::move(session)));
        // The key of the contest the log names.
        if (!passphrase.isNull())
            secrets.writeSecret(QuorvelNetSession::passphraseKey(s.log->contestRules()->contestName()), passphrase, {});
        return s;
    }
    // Moves time on by announcement periods until pred holds.
    bool settleOn(const std::function<bool()>& pred, int rounds = 12)
    {
        for (int i = 0; i < rounds; ++i) {
            if (waitUntil(pred, 300))
                return true;
            profile.clock().advance(2.0);
        }
        return waitUntil(pred, 1000);
    }

    QString m_service;
    QuorvelNetEndpoints m_endpoints;
    std::vector<std::unique_ptr<InMemorySecretStore>> m_secrets;
};
} // namespace

TEST_F(QuorvelNetOverSession, AQsoAChatLineAndTheStatusCrossTheRealSession)
{
    Station& a = addOverSession(QStringLiteral("A"), QStringLiteral("correct horse"));
    Station& b = addOverSession(QStringLiteral("B"), QStringLiteral("correct horse"));
    a->joinQuorvelNet();
    b->joinQuorvelNet();
    ASSERT_TRUE(a->isJoined());
    ASSERT_TRUE(settleOn([&] { return a->hasConnectedPeers() && b->hasConnectedPeers(); }));

    // A QSO typed into A's run line is held at B under A's identifier.
    logQso(a, QStringLiteral("K1ABC"));
    ASSERT_TRUE(waitUntil([&] { return b.log->qsoCount() == 1; }));
    EXPECT_EQ(b.log->persistentQsos().first().identifier, a.log->persistentQsos().first().identifier);

    a->sendGabMessage(QStringLiteral("hello"));
    ASSERT_TRUE(waitUntil([&] { return !b->gabLines().isEmpty(); }));
    EXPECT_TRUE(b->gabLines().first().endsWith(QStringLiteral(" A: hello")));

    // Statuses every 5 s: each table shows both stations.
    profile.clock().advance(5.0);
    ASSERT_TRUE(waitUntil([&] { return b->peerTable()->rowOf(QStringLiteral("A")).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return a->peerTable()->rowOf(QStringLiteral("B")).has_value(); }));

    a->leaveQuorvelNet();
    ASSERT_TRUE(waitUntil([&] { return !b->peerTable()->rowOf(QStringLiteral("A")).has_value(); }));
    EXPECT_FALSE(b->hasConnectedPeers());
}

TEST_F(QuorvelNetOverSession, AStationWithAnotherPassphraseChangesNothing)
{
    Station& a = addOverSession(QStringLiteral("A"), QStringLiteral("correct horse"));
    Station& b = addOverSession(QStringLiteral("B"), QStringLiteral("wrong horse"));
    a->joinQuorvelNet();
    b->joinQuorvelNet();
    ASSERT_TRUE(a->isJoined());
    ASSERT_TRUE(settleOn([&] { return hasStatusLine(QStringLiteral("QuorvelNet refused")); }));
    EXPECT_FALSE(a->hasConnectedPeers());
    logQso(a, QStringLiteral("K1ABC"));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(b.log->qsoCount(), 0);
}

TEST_F(QuorvelNetOverSession, AnEmptyPassphraseCannotJoin)
{
    Station& a = addOverSession(QStringLiteral("A"), QStringLiteral(""));
    a->joinQuorvelNet();
    EXPECT_FALSE(a->isJoined());
    EXPECT_FALSE(a->isConnected());
    EXPECT_EQ(a->activeButtonTitle(), QStringLiteral("Join QuorvelNet"));
}
