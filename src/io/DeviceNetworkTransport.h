#pragma once
#include <mutex>
#include <condition_variable>

#include <memory>

#include "io/DeviceTransport.h"

class QThread;
class Timer;

// The base of the TCP and UDP transports. Each transport owns a thread on which its socket
// lives and every socket event is handled; the caller's thread (the main thread) connects,
// writes and disconnects. Delegate calls arrive on the delegate queue its settings name.
class DeviceNetworkTransport : public DeviceTransport {
public:
    // What a subclass tells the base about its endpoint.
    struct EndpointParameters {
        QString host;
        quint16 port = 0;
        qint64 maxMessageSize = -1;
        int connectTimeoutSeconds = 0; // TCP only
        bool broadcast = false;        // UDP only: may send to a broadcast address
    };

    // Settings other than tcp or udp are a programming error that stops the program.
    DeviceNetworkTransport(const QString& transportDescription, DeviceTransportType settings);
    ~DeviceNetworkTransport() override;

    QString description() const override;
    QString transportDescription() const override { return m_transportDescription; }
    DeviceTransportType settings() const override;
    void setSettings(const DeviceTransportType& settings) override;
    QString status() const override;
    bool connected() const override;
    bool connecting() const;
    // "TCP-host:port", "UDP-<multicast>:port", ...; the socket thread is named "Queue-" + label
    // unless the owner names it (a radio names it by its type and slot).
    const QString& endpointLabel() const { return m_label; }
    void setThreadName(const QString& name);
    QString threadName() const;
    // What the socket said when it ended the last connection or attempt ("Connection refused",
    // "The remote host closed the connection", "Connection timed out"); empty when it was ended
    // by disconnect() or is still up. The delegate hears of the ending without it.
    QString lastError() const;
    // The name of the thread that heard the last connection come up (tests).
    QString socketThreadName() const;
    SerialQueue* delegateQueue() const { return m_delegateQueue; }

    virtual bool isListenOnly() const { return false; }
    virtual std::optional<EndpointParameters> networkParameters(bool multicast) const;

    bool connect() override;
    // TCP only: takes over a connection that a listener accepted (the descriptor is the
    // transport's from then on, closed by it). The delegate hears deviceConnected as for connect().
    bool adoptConnection(qintptr descriptor);
    bool disconnect(const std::optional<QString>& status) override;
    using DeviceTransport::sendData;
    bool sendData(const QByteArray& data, bool sensitive) override;
    // Waits until every accepted write has completed, at most the connect time-out.
    void flush() override;

    // The open socket's descriptor (-1 when none); tests read its options.
    qintptr socketDescriptor() const;
    qint64 pendingBytes() const;

    class Worker;
    struct Core;

protected:
    bool joinMulticastGroup();

private:
    void ensureThread();

    QString m_transportDescription;
    QString m_label;
    QString m_threadName;
    SerialQueue* m_delegateQueue = nullptr;
    std::shared_ptr<Core> m_core;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    std::unique_ptr<Timer> m_timeout;
};

class DeviceTcpTransport : public DeviceNetworkTransport {
public:
    explicit DeviceTcpTransport(NetworkTcpSettings settings);
    explicit DeviceTcpTransport(DeviceTransportType settings); // the factory's: must be tcp
    QString description() const override; // "TCP host:port"
    std::optional<EndpointParameters> networkParameters(bool multicast) const override;
};

class DeviceUdpTransport : public DeviceNetworkTransport {
public:
    explicit DeviceUdpTransport(NetworkUdpSettings settings);
    explicit DeviceUdpTransport(DeviceTransportType settings); // the factory's: must be udp
    QString description() const override; // "UDP host:port"
    bool isListenOnly() const override;
    std::optional<EndpointParameters> networkParameters(bool multicast) const override;
};
