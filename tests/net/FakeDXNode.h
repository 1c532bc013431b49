/*
 * Gives a client under test a real TCP server whose behaviour the test directs. It has no thread
 * of its own: connections and incoming bytes are handled only while the test runs the event loop,
 * which the wait functions do. Sending and closing act on the newest connection, while received
 * bytes from all connections gather in one buffer.
 */
#pragma once
// A scripted DXSpider node on 127.0.0.1: it greets each connection with a prompt, sends CRLF
// lines (whole or byte by byte), goes silent or closes, and records what it receives.
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/EventWait.h"

class FakeDXNode {
public:
    explicit FakeDXNode(QByteArray greeting = "Welcome to the test node\r\nlogin: ") : m_greeting(std::move(greeting))
    {
        // Port 0 lets the system pick a free one; port() reports it.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++m_connections;
                m_socket = s;
                QObject::connect(s, &QIODevice::readyRead, [this, s] { m_received += s->readAll(); });
                // This also fires after close(), so the count covers connections ended from either
                // side.
                QObject::connect(s, &QAbstractSocket::disconnected, [this] { ++m_closedByClient; });
                if (!m_greeting.isEmpty())
                    s->write(m_greeting);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    int connections() const { return m_connections; }
    int closedByClient() const { return m_closedByClient; }
    const QByteArray& received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Sockets are not deleted on disconnecting, so after the first connection this returns at
    // once.
    bool waitForConnection() { return testsupport::waitUntil([this] { return m_socket != nullptr; }); }
    bool waitForReceived(const QByteArray& bytes)
    {
        return testsupport::waitUntil([&] { return m_received.contains(bytes); });
    }
    void send(const QByteArray& bytes)
    {
        if (m_socket) {
            m_socket->write(bytes);
            m_socket->flush();
        }
    }
    void sendByteByByte(const QByteArray& bytes)
    {
        for (char c : bytes) {
            send(QByteArray(1, c));
            // Lets the client read each byte before the next is written.
            testsupport::drainEvents();
        }
    }
    void close()
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

private:
    QTcpServer m_server;
    QByteArray m_greeting;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    int m_connections = 0;
    int m_closedByClient = 0;
};
