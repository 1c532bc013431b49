#pragma once
// Sends datagrams to a program on this computer (or another host) and can listen on a port of
// this computer, writing what it hears to the log. Nothing uses it yet; it stands ready for a
// feature that exchanges datagrams with programs beside this one.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class DeviceUdpTransport;

class QLUDPController : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoggedTextLimit = 1000;

    explicit QLUDPController(QObject* parent = nullptr);
    ~QLUDPController() override;

    QString host() const { return m_host; }
    void setHost(const QString& host);
    quint16 port() const { return m_port; }
    void setPort(quint16 port);

    // Sends the bytes to host and port; false when they cannot go.
    bool broadcastMessage(const QByteArray& data);
    // Yes: listens on port of this computer (a failure goes to the alert presenter). No: stops.
    void listenToBroadcast(bool listen);
    bool isListening() const;

    // The log line of a datagram heard: its length, and its text when it is UTF-8, with
    // control characters escaped and at most kLoggedTextLimit characters.
    static QString describeDatagram(const QString& host, const QByteArray& data);

    // The transports (tests).
    DeviceUdpTransport* sender() const { return m_sender.get(); }
    DeviceUdpTransport* listener() const { return m_listener.get(); }

private:
    class Sink;
    void p_openSender();

    QString m_host = QStringLiteral("localhost");
    quint16 m_port = 0;
    std::shared_ptr<Sink> m_sink;
    std::shared_ptr<DeviceUdpTransport> m_sender;
    std::shared_ptr<DeviceUdpTransport> m_listener;
};
