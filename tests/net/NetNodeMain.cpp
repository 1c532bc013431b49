// ql-netnode: one station of the multi-operator network for the tests that run each station in a
// network namespace of its own. It joins with the real session on the system clock, takes
// commands on stdin, one a line, and writes events on stdout as JSON, one a line.
//
// Commands: contest NAME START-ISO | passphrase TEXT | discovery automatic|multicast|dns-sd |
// interface NAME | join | leave | sleep | awake | send TEXT | peers | quit
// Events: {"event":"ready"} {"event":"joined","uuid":...,"port":N,"discovery":...}
// {"event":"left"} {"event":"connected"|"disconnected","name":...,"uuid":...}
// {"event":"packet","text":...} {"event":"refused","name":...,"reason":...}
// {"event":"couldNotStart","reason":...} {"event":"peers","names":[...],"advertising":b,"browsing":b,
// "uuid":...}
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include "net/QuorvelNetSession.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"

namespace {
void emitEvent(const QJsonObject& o)
{
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
    fwrite(line.constData(), 1, size_t(line.size()), stdout);
    fflush(stdout);
}

QString methodName(QuorvelNetDiscoveryMethod m)
{
    switch (m) {
    case QuorvelNetDiscoveryMethod::dnsSd:
        return QStringLiteral("dns-sd");
    case QuorvelNetDiscoveryMethod::multicast:
        return QStringLiteral("multicast");
    case QuorvelNetDiscoveryMethod::none:
        return QStringLiteral("none");
    default:
        return QStringLiteral("automatic");
    }
}

class Node : public QuorvelNetSessionHandler {
public:
    Node(const QString& name, SecretStore& secrets, double announceInterval)
        : session(QStringLiteral("quorvel-network"), QString(), 3, name, this, secrets, Clock::shared())
    {
        m_secrets = &secrets;
        endpoints.announceInterval = announceInterval;
        session.setEndpoints(endpoints);
        QObject::connect(&session, &QuorvelNetSession::started, [this] {
            emitEvent({{"event", "joined"},
                       {"uuid", session.myPeerID().uuid.toString()},
                       {"port", int(session.listeningPort())},
                       {"discovery", methodName(session.activeDiscoveryMethod())}});
        });
        QObject::connect(&session, &QuorvelNetSession::stopped, [] { emitEvent({{"event", "left"}}); });
    }
    void handlePacket(const QByteArray& data) override
    {
        emitEvent({{"event", "packet"}, {"text", QString::fromUtf8(data)}});
    }
    void peerChangedToConnected(const QuorvelPeerID& p) override
    {
        emitEvent({{"event", "connected"}, {"name", p.displayName}, {"uuid", p.uuid.toString()}});
    }
    void peerChangedToDisconnected(const QuorvelPeerID& p) override
    {
        emitEvent({{"event", "disconnected"}, {"name", p.displayName}, {"uuid", p.uuid.toString()}});
    }
    void peerWasRefused(const QString& name, const QString& reason) override
    {
        emitEvent({{"event", "refused"}, {"name", name}, {"reason", reason}});
    }
    void sessionCouldNotStart(const QString& reason) override
    {
        emitEvent({{"event", "couldNotStart"}, {"reason", reason}});
    }

    void command(const QString& line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("contest")) {
            contest = rest.section(QLatin1Char(' '), 0, 0);
            session.setContest(contest,
                               QDateTime::fromString(rest.section(QLatin1Char(' '), 1, 1), Qt::ISODate).toUTC());
        } else if (verb == QLatin1String("passphrase")) {
            secrets().writeSecret(QuorvelNetSession::passphraseKey(contest), rest, {});
        } else if (verb == QLatin1String("discovery")) {
            session.setDiscoveryMethod(rest == QLatin1String("dns-sd")      ? QuorvelNetDiscoveryMethod::dnsSd
                                       : rest == QLatin1String("multicast") ? QuorvelNetDiscoveryMethod::multicast
                                                                            : QuorvelNetDiscoveryMethod::automatic);
        } else if (verb == QLatin1String("interface")) {
            endpoints.interfaceName = rest;
            session.setEndpoints(endpoints);
        } else if (verb == QLatin1String("join")) {
            session.start(false);
        } else if (verb == QLatin1String("leave")) {
            session.invalidate(false);
        } else if (verb == QLatin1String("sleep")) {
            session.invalidate(true);
        } else if (verb == QLatin1String("awake")) {
            session.start(true);
        } else if (verb == QLatin1String("send")) {
            session.sendDataToAllPeers(rest.toUtf8());
        } else if (verb == QLatin1String("peers")) {
            QJsonArray names;
            for (const QuorvelPeerID& p : session.connectedPeers())
                names.append(p.displayName);
            emitEvent({{"event", "peers"},
                       {"names", names},
                       {"advertising", session.isAdvertising()},
                       {"browsing", session.isBrowsing()},
                       {"uuid", session.myPeerID().uuid.toString()}});
        } else if (verb == QLatin1String("quit")) {
            session.invalidate(false);
            QCoreApplication::quit();
        }
    }
    SecretStore& secrets() { return *m_secrets; }

    QuorvelNetEndpoints endpoints;
    QuorvelNetSession session;
    QString contest;

private:
    SecretStore* m_secrets = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString name = QStringLiteral("node");
    double interval = 2.0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--name"))
            name = args[++i];
        else if (args[i] == QLatin1String("--announce-interval"))
            interval = args[++i].toDouble();
    }
    InMemorySecretStore secrets;
    Node node(name, secrets, interval);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            node.command(QStringLiteral("quit"));
            return;
        }
        pending.append(buffer, n);
        qsizetype eol;
        while ((eol = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(eol)).trimmed();
            pending.remove(0, eol + 1);
            if (!line.isEmpty())
                node.command(line);
        }
    });
    emitEvent({{"event", "ready"}});
    return app.exec();
}
