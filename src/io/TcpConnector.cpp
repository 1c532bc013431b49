#include "io/TcpConnector.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>

namespace {
// Sockets connect from their own threads while the main thread may install a connector.
QMutex& connectorLock()
{
    static QMutex lock;
    return lock;
}
TcpConnector::Connect& connector()
{
    static TcpConnector::Connect c;
    return c;
}
} // namespace

void TcpConnector::connectToHost(QTcpSocket* socket, const QString& host, quint16 port)
{
    Connect c;
    {
        QMutexLocker lock(&connectorLock());
        c = connector();
    }
    if (c)
        c(socket, host, port);
    else
        socket->connectToHost(host, port);
}

void TcpConnector::setShared(Connect connect)
{
    QMutexLocker lock(&connectorLock());
    connector() = std::move(connect);
}
