#pragma once
// The base of the radios reached over TCP: the address, port and hardware address kept under
// the type's keys for the slot, one socket that lives in a thread of its own (named by the
// type and the slot, "K4 TCP 1"), a connect time-out, and every event handed to the main
// thread before a driver or the hub hears of it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "io/ByteTransport.h"
#include "radio/ModelRadio.h"

class QThread;
class Timer;
class TcpSocketWorker;

// A TCP connection whose socket runs in its own thread; opened, written and heard on the
// main thread like every transport. No polls and no watchdog: drivers keep their own time.
class ThreadedTcpTransport : public ByteTransport {
    Q_OBJECT
public:
    static constexpr const char* kDefaultAddress = "192.168.136.3";
    static constexpr int kDefaultPort = 9200;

    ThreadedTcpTransport(const QString& typeName, int which, QObject* parent = nullptr);
    ~ThreadedTcpTransport() override;

    static QString connectTimeoutKey() { return QStringLiteral("RadioTcpConnectTimeout"); }
    static QString enabledKey(const QString& typeName) { return typeName + QStringLiteral(" Enabled"); }

    void open() override;
    void close() override;
    bool isOpen() const override { return m_connected; }
    bool write(const QByteArray& bytes) override;
    QString connectionProperties() const override;
    bool isTcp() const override { return true; }

    // Ends the connection and reports the message as the radio's communication error.
    void fail(const QString& message);
    // A write whose bytes have not all left for the system within this many seconds fails the
    // connection with "TCP write timeout."; 0 (the default) waits without limit.
    void setWriteTimeout(double seconds);
    // Whether bytes written are still waiting to go out (tests).
    bool isWriting() const { return m_writesSent > m_writesDrained; }
    void changeIP(const QString& address, qint64 port, const QString& mac);

    QString address() const;
    qint64 port() const;
    QString mac() const;
    // The socket's thread ("K4 TCP 1").
    QString threadName() const;
    // The name of the thread the socket last reported from (tests).
    QString lastSocketThreadName() const;

signals:
    // The requests to the socket's thread. Signals rather than posted lambdas: the arguments
    // then cross in Qt's own copies, a hand-over the thread checker does not misread.
    void p_openRequested(quint64 generation, const QString& host, quint16 port, QPrivateSignal);
    void p_writeRequested(const QByteArray& bytes, QPrivateSignal);
    void p_closeRequested(QPrivateSignal);
    void p_closeForExitRequested(QPrivateSignal);

private:
    void p_establishProperties();
    void p_connected(quint64 generation);
    void p_bytes(quint64 generation, const QByteArray& bytes);
    void p_failed(quint64 generation, const QString& message);
    void p_closed(quint64 generation);
    void p_drained(quint64 generation, quint64 writes);
    void p_startWriteTimer();

    QString m_type;
    int m_which;
    QThread* m_thread;
    TcpSocketWorker* m_worker;
    std::unique_ptr<Timer> m_connectTimer;
    std::unique_ptr<Timer> m_writeTimer;
    double m_writeTimeout = 0;
    quint64 m_writesSent = 0, m_writesDrained = 0;
    quint64 m_generation = 0;
    bool m_connecting = false;
    bool m_connected = false;
};

// A text-protocol radio over the network: ASCII commands ended by ";" on a ThreadedTcpTransport.
class RadioBaseTcp : public TextRadioBase {
    Q_OBJECT
public:
    RadioBaseTcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    void enable() override;
    void disable() override;
    // The connection settings (written to the slot's keys); the next enable uses them.
    void changeIP(const QString& address, qint64 port, const QString& mac);

    ThreadedTcpTransport* tcp() const;
    // Ends the connection and reports the error to the hub.
    void failWithError(const QString& message);
};
