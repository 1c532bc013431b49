#pragma once
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "io/SerialDeviceBase.h"
#include "io/SerialPort.h"

class QTcpSocket;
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
    SerialByteTransport(const PolledLine& model, const QString& portKey, QObject* parent = nullptr);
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
// " 1 TCPPort" for radio 1, " 2 …" for radio 2), polled at the model's interval without a
// watchdog. The socket lives on the main thread.
class TcpByteTransport : public ByteTransport {
    Q_OBJECT
public:
    TcpByteTransport(const PolledLine& model, const QString& typeName, int which, QObject* parent = nullptr);
    ~TcpByteTransport() override;

    static QString tcpIPKey(const QString& typeName, int which);
    static QString tcpPortKey(const QString& typeName, int which);
    static QString macKey(const QString& typeName, int which);

    void open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    QString connectionProperties() const override;
    bool isTcp() const override { return true; }
    QTcpSocket* socket() const { return m_socket; }

private:
    void p_establishProperties();
    void p_poll();
    QString m_type;
    int m_which;
    double m_pollInterval;
    QList<QByteArray> m_polls;
    int m_pollIndex = 0;
    QTcpSocket* m_socket;
    std::unique_ptr<Timer> m_pollTimer;
    bool m_closing = false;
};
