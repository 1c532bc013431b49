#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;

// Listens for TCP connections on the main thread and hands each accepted connection on as its
// socket descriptor, for a DeviceTcpTransport to take over (adoptConnection). Whoever hears
// connectionAccepted owns the descriptor: it adopts it or closes it.
class TcpListener : public QObject {
    Q_OBJECT
public:
    explicit TcpListener(QObject* parent = nullptr);
    ~TcpListener() override;

    // Starts listening; false with the system's message in error when the address cannot be used.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    void close();
    bool isListening() const;
    quint16 port() const; // 0 when not listening
    QHostAddress address() const;

signals:
    void connectionAccepted(qintptr descriptor);

private:
    class Server;
    Server* m_server = nullptr;
};
