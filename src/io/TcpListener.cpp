/*
 * Replaces QTcpServer's accept step so that the raw descriptor is emitted and no QTcpSocket is
 * built for it; the server is a child of the listener and is destroyed with it.
 */
#include "io/TcpListener.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <unistd.h>

class TcpListener::Server : public QTcpServer {
public:
    explicit Server(TcpListener* owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (m_owner->receivers(SIGNAL(connectionAccepted(qintptr))) == 0) {
            ::close(int(descriptor)); // nobody would take it
            return;
        }
        emit m_owner->connectionAccepted(descriptor);
    }

private:
    TcpListener* m_owner;
};

TcpListener::TcpListener(QObject* parent) : QObject(parent), m_server(new Server(this))
{
    // Without this the application-wide proxy, if one is set, would apply to listening too.
    m_server->setProxy(QNetworkProxy::NoProxy);
}

TcpListener::~TcpListener() = default;

bool TcpListener::listen(const QHostAddress& address, quint16 port, QString* error)
{
    // QTcpServer refuses to listen twice, so the old socket closes first; if the new address then
    // fails, the listener stays closed.
    if (m_server->isListening())
        m_server->close();
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    return true;
}

void TcpListener::close()
{
    m_server->close();
}

bool TcpListener::isListening() const
{
    return m_server->isListening();
}

quint16 TcpListener::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QHostAddress TcpListener::address() const
{
    return m_server->serverAddress();
}
