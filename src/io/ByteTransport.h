#pragma once
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "io/SerialDeviceBase.h"
#include "io/SerialPort.h"

// The two transports of the station: ByteTransport, the main-thread face the radio families
// see, and the device package's DeviceTransport, which owns the sockets. A TCP byte transport
// is a thin adapter over a DeviceTcpTransport; a serial one runs the polled serial device over
// the registry's SerialPort, the port object the device package's serial transport uses too.

class DeviceTcpTransport;
class DeviceTransport;
class Timer;

// How a polled line is set up: its line settings (serial only), and the polls sent in turn at
// the interval while it is open (none: no polls, and no watchdog).
struct PolledLine {
    SerialLineSettings line;
    double pollInterval = 1.0; // seconds
    QList<QByteArray> pollCommands;
};

// The byte pipe under a driver family: opened, written, and heard through signals on the main
// thread. It also sends the model's poll commands in turn while open.
class ByteTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ByteTransport() override = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes the bytes whole; false (and a diagnostic) when closed.
    virtual bool write(const QByteArray& bytes) = 0;
    virtual QString connectionProperties() const = 0;
    virtual bool isTcp() const = 0;

    // A family that sends commands of its own between polls (a queue, a transmit check) is
    // asked first on every poll tick while open. Answering true means it used the tick: none
    // of the model's polls goes out and the watchdog does not count the tick.
    using TickHandler = std::function<bool()>;
    void setTickHandler(TickHandler handler) { m_tickHandler = std::move(handler); }

signals:
    void opened();
    void bytesReceived(const QByteArray& bytes);
    void failed(const QString& message);
    void closed();
    // Serial only: the watchdog found ten polls in a row unanswered (the port is closed).
    void stoppedResponding(double timeoutSeconds);
    // Serial only: the port went away from the system.
    void removedFromSystem(SerialPort* port);

protected:
    bool tickTakenByFamily() { return m_tickHandler && m_tickHandler(); }

private:
    TickHandler m_tickHandler;
};

// A serial line through the serial-port registry: the model's line settings, its polls at
// its interval and the ten-poll watchdog of the serial device base.
class SerialByteTransport : public ByteTransport, public SerialDeviceBase {
    Q_OBJECT
public:
    SerialByteTransport(const PolledLine& line, const QString& portKey, QObject* parent = nullptr);
    ~SerialByteTransport() override;

    void open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    QString connectionProperties() const override;
    bool isTcp() const override { return false; }

    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
    void deviceStoppedResponding() override;
    void poll() override;
};

// A TCP connection to the address and port kept under the type's keys (type + " 1 TCPIP",
// " 1 TCPPort" for radio 1, " 2 …" for radio 2), over the device package's TCP transport: that
// transport owns the socket and a thread of its own, named by the type and the slot ("K4 TCP 1"),
// and reports to this side on the main thread. Each open makes a new connection; whatever the
// one before still reports is not heard. Polls at the given interval while open, without a
// watchdog.
class TcpByteTransport : public ByteTransport {
    Q_OBJECT
public:
    static constexpr const char* kDefaultAddress = "192.168.136.3";
    static constexpr int kDefaultPort = 9200;

    TcpByteTransport(const PolledLine& polls, const QString& typeName, int which, QObject* parent = nullptr);
    ~TcpByteTransport() override;

    static QString tcpIPKey(const QString& typeName, int which);
    static QString tcpPortKey(const QString& typeName, int which);
    static QString macKey(const QString& typeName, int which);
    static QString connectTimeoutKey() { return QStringLiteral("RadioTcpConnectTimeout"); }

    void open() override;
    void close() override;
    bool isOpen() const override { return m_connected; }
    bool write(const QByteArray& bytes) override;
    QString connectionProperties() const override;
    bool isTcp() const override { return true; }

    // Ends the connection and reports the message as the connection's failure.
    void fail(const QString& message);
    // A write whose bytes have not all left for the system within this many seconds fails the
    // connection with "TCP write timeout."; 0 (the default) waits without limit.
    void setWriteTimeout(double seconds);
    // Whether bytes written are still waiting to go out (tests).
    bool isWriting() const { return m_writesSent > m_writesDone; }
    void changeIP(const QString& address, qint64 port, const QString& mac);

    QString address() const;
    qint64 port() const;
    QString mac() const;
    // The socket's thread ("K4 TCP 1").
    QString threadName() const;
    // The name of the thread the socket last reported from (tests).
    QString lastSocketThreadName() const;
    // The device package's transport of the connection now open or opening (tests).
    DeviceTcpTransport* deviceTransport() const { return m_device.get(); }

protected:
    // How a kind of radio wants its connection kept.
    struct Manner {
        // Give up connecting after "RadioTcpConnectTimeout" seconds (5 when unset).
        bool connectTimeout = false;
        // Take writes while connecting; they go out, in order, once connected (at most 64 KB).
        bool writesWhileConnecting = false;
        // After a failure of an open connection, also report it closed.
        bool closedAfterFailure = true;
    };
    TcpByteTransport(const PolledLine& polls, const QString& typeName, int which, Manner manner, QObject* parent);

private:
    class Bridge;
    void p_establishProperties();
    void p_connected(DeviceTransport* from, bool success);
    void p_disconnected(DeviceTransport* from);
    void p_received(DeviceTransport* from, const QByteArray& bytes);
    void p_written(DeviceTransport* from);
    void p_ended(const QString& message);
    void p_stop();
    void p_startWriteTimer();
    void p_poll();

    QString m_type;
    int m_which;
    Manner m_manner;
    double m_pollInterval;
    QList<QByteArray> m_polls;
    int m_pollIndex = 0;
    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<DeviceTcpTransport> m_device;
    QString m_lastSocketThread;
    std::unique_ptr<Timer> m_pollTimer;
    std::unique_ptr<Timer> m_connectTimer;
    std::unique_ptr<Timer> m_writeTimer;
    double m_writeTimeout = 0;
    quint64 m_writesSent = 0, m_writesDone = 0;
    qsizetype m_waitingBytes = 0;
    bool m_connecting = false;
    bool m_connected = false;
};

// The connection of the radios reached over the network (the K4, the Flex): no polls (their
// drivers keep their own time), a connect time-out, writes taken while connecting, and a failure
// reported once.
class ThreadedTcpTransport : public TcpByteTransport {
    Q_OBJECT
public:
    ThreadedTcpTransport(const QString& typeName, int which, QObject* parent = nullptr);

    static QString enabledKey(const QString& typeName) { return typeName + QStringLiteral(" Enabled"); }
};
