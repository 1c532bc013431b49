#include "support/LoopbackOnlyConnector.h"

#include "io/TcpConnector.h"

#include <gtest/gtest.h>
#include <QTcpSocket>

LoopbackOnlyConnector::LoopbackOnlyConnector()
{
    TcpConnector::setShared([this](QTcpSocket* socket, const QString& host, quint16 port) {
        {
            // Held for the append alone, so no socket connects while another thread waits for the
            // list.
            QMutexLocker lock(&m_lock);
            m_requests.append(QStringLiteral("%1:%2").arg(host).arg(port));
        }
        if (!allows(host)) {
            ADD_FAILURE() << "A socket tried to reach " << host.toStdString() << ":" << port
                          << "; tests reach 127.0.0.1 only";
            // Fails as an unreachable host would, without leaving the machine.
            socket->connectToHost(QStringLiteral("127.0.0.1"), 0);
            return;
        }
        socket->connectToHost(host, port);
    });
}

LoopbackOnlyConnector::~LoopbackOnlyConnector()
{
    // The hook captures this object, so it has to go before the members do.
    TcpConnector::setShared({});
}

QStringList LoopbackOnlyConnector::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_requests;
}

bool LoopbackOnlyConnector::allows(const QString& host)
{
    // A comparison of text: "localhost" and "::1" are refused too.
    return host == QLatin1String("127.0.0.1");
}
