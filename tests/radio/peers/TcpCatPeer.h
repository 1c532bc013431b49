#pragma once
// A scripted radio for text CAT protocols over loopback TCP: a QTcpServer on 127.0.0.1 (port
// 0) that accepts the driver's connection, cuts what it writes into commands ended by ";",
// answers each query from a state model and lets each set command change that model. The
// protocol is the test's (longest name wins, so "MD$" and "#FXT" stand beside "MD"); the peer
// knows no radio. It can stay silent, stop reading (deaf: what the driver writes then piles up
// in the system's buffers), close the connection, or send each reply in two writes.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

#include "support/EventWait.h"

namespace radiopeers {

class TcpCatPeer {
public:
    enum class Behaviour { Answer, Silent, Deaf };
    using Answer = std::function<QByteArray(TcpCatPeer&, const QByteArray& command)>;

    TcpCatPeer()
    {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                m_client = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { p_read(s); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    bool waitForConnection() { return testsupport::waitUntil([this] { return connected(); }); }

    // A query (the name followed by ";") answered by the function; a name without an answer
    // is answered from the state: name + value + ";". Set commands store their arguments.
    void define(const QByteArray& name, Answer answer = {}) { m_answers.insert(name, std::move(answer)); }
    void defineValue(const QByteArray& name, const QByteArray& value)
    {
        define(name);
        state.insert(name, value);
    }
    QHash<QByteArray, QByteArray> state;

    void setBehaviour(Behaviour b)
    {
        m_behaviour = b;
        if (b == Behaviour::Deaf && m_client)
            m_client->setReadBufferSize(1);
    }
    void setSplitReplies(bool on) { m_split = on; }

    // Everything the driver wrote, and each command heard (without ";"), in order.
    QByteArray received;
    QList<QByteArray> heard;
    int connections = 0;

    void send(const QByteArray& bytes)
    {
        if (!m_client)
            return;
        if (m_split && bytes.size() > 1) {
            m_client->write(bytes.first(bytes.size() / 2));
            m_client->flush();
            m_client->write(bytes.sliced(bytes.size() / 2));
        } else {
            m_client->write(bytes);
        }
        m_client->flush();
    }
    // The radio ends the connection.
    void close()
    {
        if (m_client)
            m_client->disconnectFromHost();
    }
    bool waitForReceived(const QByteArray& bytes, int limitMs = 3000)
    {
        return testsupport::waitUntil([&] { return received.contains(bytes); }, limitMs);
    }
    bool waitForHeard(qsizetype count, int limitMs = 3000)
    {
        return testsupport::waitUntil([&] { return heard.size() >= count; }, limitMs);
    }

private:
    void p_read(QTcpSocket* s)
    {
        if (m_behaviour == Behaviour::Deaf)
            return;
        const QByteArray fresh = s->readAll();
        received += fresh;
        m_pending += fresh;
        qsizetype end;
        while ((end = m_pending.indexOf(';')) >= 0) {
            const QByteArray command = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (!command.isEmpty())
                p_handle(command);
        }
    }
    void p_handle(const QByteArray& command)
    {
        heard.append(command);
        if (m_behaviour == Behaviour::Silent)
            return;
        QByteArray name;
        for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
            if (command.startsWith(it.key()) && it.key().size() > name.size())
                name = it.key();
        if (name.isEmpty())
            return;
        if (command.size() > name.size()) { // a set command
            state.insert(name, command.sliced(name.size()));
            return;
        }
        const Answer& answer = m_answers.value(name);
        const QByteArray reply = answer ? answer(*this, command) : name + state.value(name) + ';';
        if (!reply.isEmpty())
            send(reply);
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    QHash<QByteArray, Answer> m_answers;
    Behaviour m_behaviour = Behaviour::Answer;
    bool m_split = false;
};

} // namespace radiopeers
