// Stations of the multi-operator network, each a ql-netnode in a network namespace of its own on
// one bridge (tests/support/quorvelnet_namespaces.sh makes them; ctest runs these tests as
// net.namespaces and net.namespaces_dnssd). Five stations find each other by multicast: four
// fill up at three peers each and stop looking, the fifth waits until one leaves; a leave keeps
// the leaver out; sleep and wake rejoin as a new peer with the same name. Three stations find
// each other through their own avahi daemons (DNS-SD); whole stations (controller and log) share
// their QSOs; "Automatic" stations find those that only
// announce by multicast.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "support/EventWait.h"

using testsupport::waitUntil;

namespace {
constexpr int kWaitMs = 30000;

struct Node {
    QString name;
    QString ns;
    std::unique_ptr<QProcess> process;
    QList<QJsonObject> events;
    QByteArray buffer;
    QSet<QString> peers; // names, from the connected and disconnected events
    QStringList packets;

    void read()
    {
        buffer += process->readAllStandardOutput();
        qsizetype eol;
        while ((eol = buffer.indexOf('\n')) >= 0) {
            const QJsonObject o = QJsonDocument::fromJson(buffer.left(eol)).object();
            buffer.remove(0, eol + 1);
            events.append(o);
            const QString e = o.value(QStringLiteral("event")).toString();
            if (e == QLatin1String("connected"))
                peers.insert(o.value(QStringLiteral("name")).toString());
            else if (e == QLatin1String("disconnected"))
                peers.remove(o.value(QStringLiteral("name")).toString());
            else if (e == QLatin1String("left"))
                peers.clear();
            else if (e == QLatin1String("packet"))
                packets.append(o.value(QStringLiteral("text")).toString());
        }
    }
    void send(const QString& line) { process->write((line + QLatin1Char('\n')).toUtf8()); }
    int count(const QString& event) const
    {
        int n = 0;
        for (const QJsonObject& o : events)
            n += o.value(QStringLiteral("event")).toString() == event;
        return n;
    }
    QJsonObject last(const QString& event) const
    {
        for (auto it = events.crbegin(); it != events.crend(); ++it)
            if (it->value(QStringLiteral("event")).toString() == event)
                return *it;
        return {};
    }
    // Asks for the session's state and waits for the answer.
    QJsonObject state()
    {
        const int before = count(QStringLiteral("peers"));
        send(QStringLiteral("peers"));
        waitUntil([&] { return count(QStringLiteral("peers")) > before; }, kWaitMs);
        return last(QStringLiteral("peers"));
    }
};

class NamespaceNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString list = qEnvironmentVariable("QL_NETNS_NODES");
        if (list.isEmpty())
            GTEST_SKIP() << "runs under tests/support/quorvelnet_namespaces.sh (ctest -R net.namespaces)";
        for (const QString& entry : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            m_namespaces.append(entry.section(QLatin1Char('='), 0, 0));
    }
    void TearDown() override
    {
        for (auto& n : m_nodes) {
            n->send(QStringLiteral("quit"));
            n->process->closeWriteChannel();
        }
        for (auto& n : m_nodes)
            if (!n->process->waitForFinished(10000))
                n->process->kill();
    }

    // With a log folder the station is a whole one: controller and log (ql-netnode --log).
    Node& start(int index, const QString& discovery, const QString& logFolder = {})
    {
        auto n = std::make_unique<Node>();
        n->name = QString(QLatin1Char('A' + index));
        n->ns = m_namespaces.value(index);
        n->process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString bus = qEnvironmentVariable(qPrintable(QStringLiteral("QL_NETNS_BUS_%1").arg(QChar(QLatin1Char('a' + index)))));
        if (!bus.isEmpty())
            env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus);
        n->process->setProcessEnvironment(env);
        // The station's own lines (connections, refusals) go with the test's output.
        n->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Node* raw = n.get();
        QObject::connect(n->process.get(), &QProcess::readyReadStandardOutput, [raw] { raw->read(); });
        n->process->start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), n->ns,
                                                 QStringLiteral(QL_NETNODE_PATH), QStringLiteral("--name"), n->name,
                                                 QStringLiteral("--announce-interval"), QStringLiteral("0.25"),
                                                 QStringLiteral("--log"), logFolder.isEmpty() ? QString() : logFolder + u'/' + n->name});
        EXPECT_TRUE(waitUntil([raw] { return raw->count(QStringLiteral("ready")) == 1; }, kWaitMs)) << raw->name.toStdString();
        n->send(QStringLiteral("contest CQ-WW-CW 2026-11-28T00:00:00Z"));
        n->send(QStringLiteral("passphrase contest words"));
        n->send(QStringLiteral("discovery ") + discovery);
        m_nodes.push_back(std::move(n));
        return *m_nodes.back();
    }
    bool join(Node& n)
    {
        const int before = n.count(QStringLiteral("joined"));
        n.send(QStringLiteral("join"));
        return waitUntil([&] { return n.count(QStringLiteral("joined")) > before; }, kWaitMs);
    }

    QStringList m_namespaces;
    std::vector<std::unique_ptr<Node>> m_nodes;
};

// What each station holds, for a wait that runs out: its peers and its last events.
std::string describe(const std::vector<Node*>& nodes)
{
    std::string out;
    for (const Node* n : nodes) {
        QStringList peers(n->peers.cbegin(), n->peers.cend());
        peers.sort();
        QStringList last;
        for (qsizetype i = qMax(qsizetype(0), n->events.size() - 8); i < n->events.size(); ++i)
            last << QString::fromUtf8(QJsonDocument(n->events.at(i)).toJson(QJsonDocument::Compact));
        out += QStringLiteral("\n%1 has peers [%2]; its last events:\n  %3")
                   .arg(n->name, peers.join(u' '), last.join(QStringLiteral("\n  ")))
                   .toStdString();
    }
    return out;
}

QSet<QString> names(std::initializer_list<const char*> list)
{
    QSet<QString> s;
    for (const char* n : list)
        s.insert(QString::fromLatin1(n));
    return s;
}
} // namespace

TEST_F(NamespaceNetwork, MulticastFourFillUpTheFifthWaitsForALeave)
{
    ASSERT_GE(m_namespaces.size(), 5);
    Node& a = start(0, QStringLiteral("multicast"));
    Node& b = start(1, QStringLiteral("multicast"));
    Node& c = start(2, QStringLiteral("multicast"));
    Node& d = start(3, QStringLiteral("multicast"));
    Node& e = start(4, QStringLiteral("multicast"));
    for (Node* n : {&a, &b, &c, &d}) {
        ASSERT_TRUE(join(*n));
        EXPECT_EQ(n->last(QStringLiteral("joined")).value(QStringLiteral("discovery")).toString(), QStringLiteral("multicast"));
    }
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 3 && b.peers.size() == 3 && c.peers.size() == 3 && d.peers.size() == 3; },
                          kWaitMs))
        << describe({&a, &b, &c, &d});
    EXPECT_EQ(a.peers, names({"B", "C", "D"}));
    for (Node* n : {&a, &b, &c, &d}) {
        const QJsonObject s = n->state();
        EXPECT_FALSE(s.value(QStringLiteral("advertising")).toBool()) << n->name.toStdString();
        EXPECT_FALSE(s.value(QStringLiteral("browsing")).toBool()) << n->name.toStdString();
    }
    ASSERT_TRUE(join(e));
    // Twelve announcement periods: nobody takes E.
    EXPECT_FALSE(waitUntil([&] { return !e.peers.isEmpty(); }, 3000));
    EXPECT_TRUE(e.state().value(QStringLiteral("advertising")).toBool());

    // D leaves: E joins A, B and C; D neither looks nor hears.
    d.send(QStringLiteral("leave"));
    ASSERT_TRUE(waitUntil([&] { return e.peers.size() == 3; }, kWaitMs));
    EXPECT_EQ(e.peers, names({"A", "B", "C"}));
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 3 && b.peers.size() == 3 && c.peers.size() == 3; }, kWaitMs));
    EXPECT_EQ(a.peers, names({"B", "C", "E"}));
    a.send(QStringLiteral("send after D left"));
    ASSERT_TRUE(waitUntil([&] { return e.packets.contains(QStringLiteral("after D left")); }, kWaitMs));
    const QJsonObject ds = d.state();
    EXPECT_TRUE(ds.value(QStringLiteral("names")).toArray().isEmpty());
    EXPECT_FALSE(ds.value(QStringLiteral("advertising")).toBool());
    EXPECT_FALSE(ds.value(QStringLiteral("browsing")).toBool());
    EXPECT_TRUE(d.packets.isEmpty());

    // A sleeps: the others lose it; A wakes: it comes back under a new peer ID and the same name.
    const QString before = a.last(QStringLiteral("joined")).value(QStringLiteral("uuid")).toString();
    a.send(QStringLiteral("sleep"));
    ASSERT_TRUE(waitUntil([&] { return !e.peers.contains(QStringLiteral("A")) && !b.peers.contains(QStringLiteral("A")); }, kWaitMs));
    EXPECT_FALSE(a.state().value(QStringLiteral("browsing")).toBool());
    ASSERT_TRUE(waitUntil([&] { return a.count(QStringLiteral("left")) >= 1; }, kWaitMs));
    a.send(QStringLiteral("awake"));
    ASSERT_TRUE(waitUntil([&] { return a.count(QStringLiteral("joined")) == 2; }, kWaitMs));
    EXPECT_NE(a.last(QStringLiteral("joined")).value(QStringLiteral("uuid")).toString(), before);
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 3 && e.peers.contains(QStringLiteral("A")); }, kWaitMs));
}

// Whole stations (controller and log each): QSOs logged at any of four reach the others under
// their identifiers, a deletion at one deletes everywhere, and the QSO hashes agree.
TEST_F(NamespaceNetwork, MulticastWholeStationsShareTheirQsos)
{
    ASSERT_GE(m_namespaces.size(), 4);
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    std::vector<Node*> nodes;
    for (int i = 0; i < 4; ++i)
        nodes.push_back(&start(i, QStringLiteral("multicast"), logs.path()));
    for (Node* n : nodes)
        ASSERT_TRUE(join(*n));
    ASSERT_TRUE(waitUntil([&] { return std::all_of(nodes.begin(), nodes.end(), [](Node* n) { return n->peers.size() == 3; }); },
                          kWaitMs))
        << describe(nodes);
    const char* logged[][2] = {{"A", "K1ABC"}, {"B", "W2XYZ"}, {"A", "DL1AA"}, {"C", "JA1ZZ"}, {"D", "G4AAA"}};
    for (const auto& [station, call] : logged)
        nodes.at(size_t(station[0] - 'A'))->send(QStringLiteral("log ") + QLatin1String(call));
    auto holding = [&](int count) {
        return waitUntil([&] {
            return std::all_of(nodes.begin(), nodes.end(), [&](Node* n) {
                return n->last(QStringLiteral("qsos")).value(QStringLiteral("count")).toInt() == count;
            });
        }, kWaitMs);
    };
    auto agree = [&] {
        const QJsonObject first = nodes.front()->last(QStringLiteral("qsos"));
        for (Node* n : nodes) {
            const QJsonObject q = n->last(QStringLiteral("qsos"));
            EXPECT_EQ(q.value(QStringLiteral("hash")), first.value(QStringLiteral("hash"))) << n->name.toStdString();
            QStringList ids;
            for (const QJsonValue& v : q.value(QStringLiteral("ids")).toArray())
                ids.append(v.toString());
            QStringList firstIds;
            for (const QJsonValue& v : first.value(QStringLiteral("ids")).toArray())
                firstIds.append(v.toString());
            ids.sort();
            firstIds.sort();
            EXPECT_EQ(ids, firstIds) << n->name.toStdString();
        }
        return first;
    };
    ASSERT_TRUE(holding(5));
    // The log's own contest, whose calendar gives every station the same start (and key).
    EXPECT_EQ(nodes.front()->last(QStringLiteral("qsos")).value(QStringLiteral("contest")).toString(),
              QStringLiteral("CQ World Wide WPX Contest CW"));
    const QJsonArray calls = agree().value(QStringLiteral("calls")).toArray();
    EXPECT_TRUE(calls.contains(QStringLiteral("JA1ZZ")));

    nodes.at(3)->send(QStringLiteral("delete K1ABC"));
    ASSERT_TRUE(holding(4));
    EXPECT_FALSE(agree().value(QStringLiteral("calls")).toArray().contains(QStringLiteral("K1ABC")));
}

TEST_F(NamespaceNetwork, DnsSdThreeStationsFindEachOtherThroughTheirAvahiDaemons)
{
    if (qEnvironmentVariable("QL_NETNS_DNSSD") != QLatin1String("1"))
        GTEST_SKIP() << "needs the avahi daemons of quorvelnet_namespaces.sh --dns-sd (ctest -R net.namespaces_dnssd)";
    ASSERT_GE(m_namespaces.size(), 3);
    Node& a = start(0, QStringLiteral("dns-sd"));
    Node& b = start(1, QStringLiteral("dns-sd"));
    Node& c = start(2, QStringLiteral("dns-sd"));
    for (Node* n : {&a, &b, &c}) {
        ASSERT_TRUE(join(*n));
        EXPECT_EQ(n->last(QStringLiteral("joined")).value(QStringLiteral("discovery")).toString(), QStringLiteral("dns-sd"));
    }
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 2 && b.peers.size() == 2 && c.peers.size() == 2; }, kWaitMs));
    EXPECT_EQ(a.peers, names({"B", "C"}));
    b.send(QStringLiteral("send over DNS-SD"));
    ASSERT_TRUE(waitUntil([&] { return a.packets.size() == 1 && c.packets.size() == 1; }, kWaitMs));
    EXPECT_EQ(c.packets.first(), QStringLiteral("over DNS-SD"));
    // A leave keeps the leaver out here too.
    c.send(QStringLiteral("leave"));
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 1 && b.peers.size() == 1; }, kWaitMs));
    EXPECT_FALSE(waitUntil([&] { return a.peers.size() == 2; }, 2000));
    const QJsonObject cs = c.state();
    EXPECT_FALSE(cs.value(QStringLiteral("advertising")).toBool());
    EXPECT_FALSE(cs.value(QStringLiteral("browsing")).toBool());
}

// "Automatic" announces both ways when the avahi daemon answers: B, which only announces and
// listens by multicast (as a station without avahi does), and A and C find each other; A and C,
// which find each other both ways, hold one connection.
TEST_F(NamespaceNetwork, DnsSdAutomaticStationsAndAMulticastOnlyStationFindEachOther)
{
    if (qEnvironmentVariable("QL_NETNS_DNSSD") != QLatin1String("1"))
        GTEST_SKIP() << "needs the avahi daemons of quorvelnet_namespaces.sh --dns-sd (ctest -R net.namespaces_dnssd)";
    ASSERT_GE(m_namespaces.size(), 3);
    Node& a = start(0, QStringLiteral("automatic"));
    Node& b = start(1, QStringLiteral("multicast"));
    Node& c = start(2, QStringLiteral("automatic"));
    for (Node* n : {&a, &b, &c})
        ASSERT_TRUE(join(*n));
    EXPECT_EQ(a.last(QStringLiteral("joined")).value(QStringLiteral("discovery")).toString(), QStringLiteral("automatic"));
    EXPECT_EQ(b.last(QStringLiteral("joined")).value(QStringLiteral("discovery")).toString(), QStringLiteral("multicast"));
    ASSERT_TRUE(waitUntil([&] { return a.peers.size() == 2 && b.peers.size() == 2 && c.peers.size() == 2; }, kWaitMs));
    EXPECT_EQ(b.peers, names({"A", "C"}));
    for (Node* n : {&a, &b, &c})
        EXPECT_EQ(n->state().value(QStringLiteral("names")).toArray().size(), 2) << n->name.toStdString();
    b.send(QStringLiteral("send from the multicast station"));
    a.send(QStringLiteral("send from an automatic station"));
    ASSERT_TRUE(waitUntil([&] { return a.packets.size() == 1 && c.packets.size() == 2 && b.packets.size() == 1; }, kWaitMs))
        << a.packets.join(u'|').toStdString() << " / " << b.packets.join(u'|').toStdString() << " / "
        << c.packets.join(u'|').toStdString();
    EXPECT_EQ(a.packets, QStringList{QStringLiteral("from the multicast station")});
    EXPECT_EQ(b.packets, QStringList{QStringLiteral("from an automatic station")});
}
