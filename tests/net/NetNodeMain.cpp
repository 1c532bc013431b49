// ql-netnode: one station of the multi-operator network for the tests that run each station in a
// network namespace of its own. It joins with the real session on the system clock, takes
// commands on stdin, one a line, and writes events on stdout as JSON, one a line.
//
// With --log DIR the station is a whole one: its network controller over the session and a log
// of the CQ WPX CW contest in DIR (its contest names the passphrase); join and leave go through
// the controller, and the log's QSOs travel as the program sends them.
//
// Commands: contest NAME START-ISO | passphrase TEXT | discovery automatic|multicast|dns-sd |
// interface NAME | join | leave | sleep | awake | send TEXT | peers | quit
// With --log: log CALL (a QSO logged here) | delete CALL (its QSOs deleted here) | qsos (also
// reported whenever the log's QSOs change)
// Events: {"event":"ready"} {"event":"joined","uuid":...,"port":N,"discovery":...}
// {"event":"left"} {"event":"connected"|"disconnected","name":...,"uuid":...}
// {"event":"packet","text":...} {"event":"refused","name":...,"reason":...}
// {"event":"couldNotStart","reason":...} {"event":"peers","names":[...],"advertising":b,"browsing":b,
// "uuid":...} {"event":"qsos","count":N,"hash":TEXT,"contest":NAME,"calls":[...],"ids":[...]}
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include <QDir>
#include <QTimeZone>
#include <QUuid>
#include <memory>

#include "contest/ContestInformation.h"
#include "log/Log.h"
#include "log/LogContestRules.h"
#include "net/QuorvelNetController.h"
#include "net/QuorvelNetSession.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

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
    Node(const QString& name, SecretStore& secrets, double announceInterval, const QString& logFolder)
        : m_ownedSession(std::make_unique<QuorvelNetSession>(QStringLiteral("quorvel-network"), QString(), 3, name, this,
                                                             secrets, Clock::shared()))
        , m_session(m_ownedSession.get())
        , session(*m_session)
    {
        m_secrets = &secrets;
        endpoints.announceInterval = announceInterval;
        session.setEndpoints(endpoints);
        if (!logFolder.isEmpty())
            makeStation(name, logFolder);
        QObject::connect(&session, &QuorvelNetSession::started, [this] {
            emitEvent({{"event", "joined"},
                       {"uuid", session.myPeerID().uuid.toString()},
                       {"port", int(session.listeningPort())},
                       {"discovery", methodName(session.activeDiscoveryMethod())}});
        });
        QObject::connect(&session, &QuorvelNetSession::stopped, [] { emitEvent({{"event", "left"}}); });
    }
    ~Node() override
    {
        if (controller && controller->isJoined())
            controller->leaveQuorvelNet();
        controller.reset(); // before the log it reads
        log.reset();
    }
    // Every session event is reported, then handed to the controller when there is one.
    void handlePacket(const QByteArray& data) override
    {
        if (controller)
            controller->handlePacket(data);
        else
            emitEvent({{"event", "packet"}, {"text", QString::fromUtf8(data)}});
    }
    void peerChangedToConnected(const QuorvelPeerID& p) override
    {
        emitEvent({{"event", "connected"}, {"name", p.displayName}, {"uuid", p.uuid.toString()}});
        if (controller)
            controller->peerChangedToConnected(p);
    }
    void peerChangedToDisconnected(const QuorvelPeerID& p) override
    {
        emitEvent({{"event", "disconnected"}, {"name", p.displayName}, {"uuid", p.uuid.toString()}});
        if (controller)
            controller->peerChangedToDisconnected(p);
    }
    void peerWasRefused(const QString& name, const QString& reason) override
    {
        emitEvent({{"event", "refused"}, {"name", name}, {"reason", reason}});
        if (controller)
            controller->peerWasRefused(name, reason);
    }
    void sessionCouldNotStart(const QString& reason) override
    {
        emitEvent({{"event", "couldNotStart"}, {"reason", reason}});
        if (controller)
            controller->sessionCouldNotStart(reason);
    }

    // The controller over this session (which it then owns) and a new log in the folder.
    void makeStation(const QString& name, const QString& folder)
    {
        QDir().mkpath(folder);
        UserDefaults::useSettingsFile(QDir(folder).filePath(QStringLiteral("settings.ini")));
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        controller = std::make_unique<QuorvelNetController>(
            std::make_unique<QuorvelNetSessionLink>(std::move(m_ownedSession)), name);
        session.setHandler(this);
        LogEnvironment e;
        e.rulesFactory = &LogContestRules::fromCatalogue;
        e.stationName = [name] { return name; };
        e.selectedOperatorCall = [] { return QStringLiteral("K1ZZ"); };
        e.peers = controller->logPeers();
        // The contest catalogue, as the program makes it at start: without it every log would be
        // General Logging, whose event starts in the minute the log was made, so stations made
        // either side of a minute's turn would hold different contest keys.
        ContestInformation::sharedContestInformation();
        QLError error;
        log = Log::createNew(QDir(folder).filePath(name + QStringLiteral(".ql-binary")),
                             QStringLiteral("CQ World Wide WPX Contest CW"), e, &error);
        if (!log) {
            emitEvent({{"event", "couldNotStart"}, {"reason", error.description}});
            return;
        }
        contest = log->contestRules()->contestName();
        controller->setProviders({[this] { return log.get(); }, {}, {}});
        QObject::connect(log.get(), &Log::qsosChanged, [this] { reportQsos(); });
    }
    void reportQsos()
    {
        QJsonArray calls, ids;
        for (const PersistentQso& q : log->persistentQsos()) {
            calls.append(q.receivedExchange.call());
            ids.append(q.identifier.toString());
        }
        emitEvent({{"event", "qsos"},
                   {"count", int(log->qsoCount())},
                   {"hash", QString::number(log->hashOfQSOs())},
                   {"contest", contest},
                   {"calls", calls},
                   {"ids", ids}});
    }

    void command(const QString& line)
    {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (log && commandForLog(verb, rest))
            return;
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
    // The commands of a whole station; false for those the session takes as they are.
    bool commandForLog(const QString& verb, const QString& rest)
    {
        if (verb == QLatin1String("contest")) {
            return true; // the log's contest
        } else if (verb == QLatin1String("join")) {
            controller->joinQuorvelNet();
        } else if (verb == QLatin1String("leave") || verb == QLatin1String("quit")) {
            controller->leaveQuorvelNet();
            if (verb == QLatin1String("quit"))
                QCoreApplication::quit();
        } else if (verb == QLatin1String("log")) {
            TransientQso q;
            q.receivedExchange.setCall(rest);
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QStringLiteral("001"));
            q.setModeKeepingReports(QStringLiteral("CW"));
            q.setTransmitFrequency(14025000);
            q.mainReceiveFrequency = 14025000;
            QLError error;
            if (!log->logQso(q, false, &error))
                emitEvent({{"event", "failed"}, {"reason", error.description}});
        } else if (verb == QLatin1String("delete")) {
            QList<qint64> rows;
            for (const PersistentQso& q : log->persistentQsos())
                if (q.receivedExchange.call() == rest)
                    rows.append(q.rowId);
            log->deleteSelectedQsos(rows);
        } else if (verb == QLatin1String("qsos")) {
            reportQsos();
        } else {
            return false;
        }
        return true;
    }
    SecretStore& secrets() { return *m_secrets; }

    QuorvelNetEndpoints endpoints;

private:
    std::unique_ptr<QuorvelNetSession> m_ownedSession;
    QuorvelNetSession* m_session;

public:
    QuorvelNetSession& session;
    QString contest;
    std::unique_ptr<QuorvelNetController> controller;
    std::unique_ptr<Log> log;

private:
    SecretStore* m_secrets = nullptr;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString name = QStringLiteral("node");
    double interval = 2.0;
    QString logFolder;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--name"))
            name = args[++i];
        else if (args[i] == QLatin1String("--log"))
            logFolder = args[++i];
        else if (args[i] == QLatin1String("--announce-interval"))
            interval = args[++i].toDouble();
    }
    InMemorySecretStore secrets;
    Node node(name, secrets, interval, logFolder);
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
