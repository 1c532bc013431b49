#pragma once
// The K4's spectrum stream of one radio: a second TCP connection to the radio, on the port one
// above its control port, over which the displays' streams ("A", "B", "Y", "Z") are subscribed
// with two-character commands ("A1" on, "A0" off). Listeners per display type; the connection
// is opened with the first subscription, closed when nothing is subscribed, and reopened after
// a read time-out. The socket is the device package's TCP transport (a thread of its own,
// "K4dBPerBinStream Socket"); packets are cut and checked on the stream's own thread
// ("K4dBPerBinStream") and handed to the listeners of their type there. Listener changes made
// while a connection comes up wait and are applied, one by one in the order made, once it is
// up. Made through a replaceable factory.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "io/DeviceTransport.h"
#include "io/K4Packet.h"
#include "radio/panadapter/K4DbBinPacket.h"

class DeviceTcpTransport;
class QThread;
class Timer;

class K4PanadapterDataStream : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const K4DbBinPacket& packet)>;
    using Token = quint64;
    using Factory =
        std::function<std::unique_ptr<K4PanadapterDataStream>(const PanadapterDataAdjuster* radio, int radioNumber)>;

    static constexpr double kDefaultReadTimeoutSeconds = 60.0;

    K4PanadapterDataStream(const PanadapterDataAdjuster* radio, int radioNumber);
    ~K4PanadapterDataStream() override;

    // The stream of a new K4 driver, through the installed factory (an empty one restores
    // the program's own).
    static std::unique_ptr<K4PanadapterDataStream> create(const PanadapterDataAdjuster* radio, int radioNumber);
    static void setFactory(Factory factory);

    // "A", "B", "Y" or "Z" map to 0..3; any other type logs and gives -1.
    static int indexForStreamType(char16_t type);
    // The settings keys of the radio's address and control port ("K4 TCP 1 TCPIP").
    static QString addressKey(int radioNumber);
    static QString portKey(int radioNumber);

    // Main thread. The token stands for the listener until it is removed. The first listener
    // of a type subscribes it (and connects when needed); removing the last one unsubscribes
    // it, telling the radio at once only when asked to (else when its next packet comes), and
    // disconnects when no type is left.
    Token addListener(Listener listener, char16_t type);
    void removeListener(Token token, char16_t type, bool immediateUnsubscribe = false);

    // Main thread: reads the address and port; reconnects when they changed while connected.
    void updateSettings();
    QString address() const;
    int dataPort() const;
    bool connected() const { return m_connected.load(); }
    bool connecting() const;
    // No packet for this long (while subscribed) or no connection after as long: reconnect.
    void setReadTimeout(double seconds) { m_readTimeout = seconds; }

    int radioNumber() const { return m_radioNumber; }
    int listenerCount(char16_t type) const;
    bool isSubscribed(char16_t type) const;
    QString threadName() const;
    // Bytes waiting for a packet's sync (stream thread's buffer; tests).
    qsizetype bufferedBytes() const { return m_buffered.load(); }
    // Listener changes waiting for the connection to come up (tests).
    int pendingListenerChanges() const;
    // The transport of the connection now open or opening (tests).
    DeviceTcpTransport* transport() const { return m_transport.get(); }

    // Bytes as read from the radio's data port: cut and delivered on the stream's thread.
    void pushBytes(const QByteArray& bytes);

private:
    class Bridge;
    struct PendingListenerOp {
        bool add = true;
        char16_t type = 0;
        Token token = 0;
        Listener listener;
    };
    void p_addNow(Token token, Listener listener, char16_t type);
    void p_removeNow(Token token, char16_t type, bool immediateUnsubscribe);
    void p_applyPendingWithoutConnection();
    void p_connectionEvent(bool success);
    void p_disconnectionEvent();
    void p_bytesEvent(const QByteArray& bytes);
    void p_writtenEvent(DeviceTransport* from);
    void p_dropTransport();
    void p_configure(char16_t type, bool enable, bool immediate);
    void p_connectIfNeeded();
    bool p_disconnectIfNeeded();
    void p_restartStream();
    void p_send(const QByteArray& command);
    void p_deliver(const QByteArray& bytes); // stream thread
    void p_errorEvent(const QString& error);
    void p_timedOut();
    bool p_anySubscribed() const; // under m_lock

    const PanadapterDataAdjuster* m_radio;
    int m_radioNumber;
    mutable QMutex m_lock;
    QHash<char16_t, QList<std::pair<Token, Listener>>> m_listeners;
    bool m_subscribed[4] = {false, false, false, false};
    Token m_nextToken = 1;
    K4Packet::Framer m_framer; // stream thread only
    std::atomic<qsizetype> m_buffered{0};
    QThread* m_thread;
    QObject* m_worker;

    // Main thread.
    QString m_address;
    int m_port = 0;
    bool m_connecting = false;
    bool m_restarting = false;
    QList<PendingListenerOp> m_pending;
    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<DeviceTcpTransport> m_transport;
    // A connection being closed once its last unsubscribe command has gone out.
    std::shared_ptr<DeviceTcpTransport> m_closing;
    std::atomic<bool> m_connected{false};
    double m_readTimeout = kDefaultReadTimeoutSeconds;
    std::unique_ptr<Timer> m_timeout;
};
