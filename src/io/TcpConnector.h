#pragma once
#include <functional>
#include <QString>

class QTcpSocket;

// Where the program's TCP sockets connect (the network transport's, for radios and devices
// alike). Tests install a connector that only lets the loopback address through.
namespace TcpConnector {
using Connect = std::function<void(QTcpSocket* socket, const QString& host, quint16 port)>;
void connectToHost(QTcpSocket* socket, const QString& host, quint16 port);
// Installs a connector; an empty one restores the direct connection.
void setShared(Connect connect);
} // namespace TcpConnector
