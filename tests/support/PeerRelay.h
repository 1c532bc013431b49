#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <functional>

// A man in the middle for the multi-operator network's tests: takes one connection on a loopback
// port, opens one to the target and passes the bytes both ways. The frames from the connecting
// side go through rewrite (index from 0, the whole frame with its length prefix) and may be
// changed, dropped, doubled or replaced. Everything that passes is kept in capture().
class PeerRelay : public QObject {
public:
    using Rewrite = std::function<QList<QByteArray>(int index, const QByteArray& frame)>;

    PeerRelay(quint16 targetPort, Rewrite rewrite = {}) : m_target(targetPort), m_rewrite(std::move(rewrite))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { take(); });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray capture() const { return m_capture; }
    int framesFromClient() const { return m_index; }
    bool clientClosed() const { return m_clientClosed; }

private:
    void take()
    {
        QTcpSocket* in = m_server.nextPendingConnection();
        if (!in || m_in)
            return;
        m_in = in;
        m_out = new QTcpSocket(this);
        QObject::connect(m_out, &QTcpSocket::connected, this, [this] { pump(); });
        QObject::connect(m_in, &QTcpSocket::readyRead, this, [this] { pump(); });
        QObject::connect(m_out, &QTcpSocket::readyRead, this, [this] {
            const QByteArray b = m_out->readAll();
            m_capture += b;
            if (m_in->state() == QAbstractSocket::ConnectedState)
                m_in->write(b);
        });
        QObject::connect(m_out, &QTcpSocket::disconnected, this, [this] { m_in->disconnectFromHost(); });
        QObject::connect(m_in, &QTcpSocket::disconnected, this, [this] {
            m_clientClosed = true;
            m_out->disconnectFromHost();
        });
        m_out->connectToHost(QHostAddress::LocalHost, m_target);
    }

    void pump()
    {
        if (m_out->state() != QAbstractSocket::ConnectedState)
            return;
        m_pending += m_in->readAll();
        while (m_pending.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(m_pending.constData());
            if (m_pending.size() < 4 + qsizetype(length))
                break;
            const QByteArray frame = m_pending.left(4 + length);
            m_pending.remove(0, 4 + length);
            const QList<QByteArray> out = m_rewrite ? m_rewrite(m_index, frame) : QList<QByteArray>{frame};
            ++m_index;
            for (const QByteArray& f : out) {
                m_capture += f;
                m_out->write(f);
            }
        }
    }

    quint16 m_target;
    Rewrite m_rewrite;
    QTcpServer m_server;
    QTcpSocket* m_in = nullptr;
    QTcpSocket* m_out = nullptr;
    QByteArray m_pending;
    QByteArray m_capture;
    int m_index = 0;
    bool m_clientClosed = false;
};
