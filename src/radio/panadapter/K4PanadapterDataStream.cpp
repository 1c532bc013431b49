/*
 * Receives panadapter packets from a K4 over TCP and hands them to listeners registered by display
 * type. The first listener of a type subscribes it and opens the connection if there is none;
 * removing the last one clears the subscription, and the connection closes once no type is
 * subscribed. Connection work runs on the main thread, while packets are cut and delivered on the
 * stream's own thread, so m_lock guards the listener table, the subscription flags and the queued
 * changes. Listener changes made while connecting wait in that queue. One timer covers both a
 * connection that does not come up and one that falls silent.
 */
#include "radio/panadapter/K4PanadapterDataStream.h"

#include "io/DeviceNetworkTransport.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

namespace {
// Kept inside a function so that it exists from its first use, whatever the order in which static
// objects are set up.
K4PanadapterDataStream::Factory& factory()
{
    static K4PanadapterDataStream::Factory f;
    return f;
}
// The order must match indexForStreamType: p_connectionEvent pairs entry i here with
// m_subscribed[i].
constexpr char16_t kTypes[4] = {u'A', u'B', u'Y', u'Z'};

// The type letter followed by the flag, with no separator: 'A' and 1 give "A1", so several
// commands can be joined into one write.
QByteArray command(char16_t type, int flag)
{
    return QByteArray(1, char(type)) + QByteArray::number(flag);
}
} // namespace

// Hears the transport on the main thread and hands on to the stream while it lives; what an
// earlier connection still reports is not heard.
class K4PanadapterDataStream::Bridge : public DeviceTransportDelegate {
public:
    explicit Bridge(K4PanadapterDataStream* owner) : m_owner(owner) {}
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_connectionEvent(success);
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_disconnectionEvent();
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_bytesEvent(data);
    }
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        // Not tested with current(): the transport waited for here is usually the one in
        // m_closing, which is no longer m_transport. p_writtenEvent does its own comparison.
        if (m_owner && t)
            m_owner->p_writtenEvent(t.get());
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}

private:
    // True only for the transport in use now. p_dropTransport empties m_transport first, so late
    // reports of a dropped connection fail here and cannot change the state of its successor.
    bool current(const TransportRef& t) const
    {
        return m_owner && t && t.get() == static_cast<DeviceTransport*>(m_owner->m_transport.get());
    }
    QPointer<K4PanadapterDataStream> m_owner;
};

K4PanadapterDataStream::K4PanadapterDataStream(const PanadapterDataAdjuster* radio, int radioNumber)
    : m_radio(radio), m_radioNumber(radioNumber), m_thread(new QThread), m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("K4dBPerBinStream"));
    // The worker has no parent, because Qt does not move an object that has one to another thread.
    // Calls invoked on it from the main thread are queued and run on m_thread.
    m_worker->moveToThread(m_thread);
    m_thread->start();
    m_bridge = std::make_shared<Bridge>(this);
    m_timeout = Clock::shared().createTimer();
    m_timeout->setCallback([this] { p_timedOut(); });
    // Only stores the address and port here, since a restart happens just for a connection that is
    // up or coming up. The first subscription opens the connection.
    updateSettings();
}

// The order matters: the timer and the transports go first so that no new events arrive, then the
// thread is ended and waited for, so that no p_deliver still uses members about to be destroyed.
// The worker is deleted only after its thread has finished.
K4PanadapterDataStream::~K4PanadapterDataStream()
{
    m_timeout->stop();
    for (auto* t : {&m_transport, &m_closing}) {
        if (*t) {
            (*t)->setDelegate(nullptr);
            t->reset(); // its socket and thread end with it
        }
    }
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

std::unique_ptr<K4PanadapterDataStream> K4PanadapterDataStream::create(const PanadapterDataAdjuster* radio,
                                                                       int radioNumber)
{
    if (const Factory& f = factory())
        return f(radio, radioNumber);
    return std::make_unique<K4PanadapterDataStream>(radio, radioNumber);
}

// Affects later create() calls only; an empty factory brings back the ordinary stream.
void K4PanadapterDataStream::setFactory(Factory f)
{
    factory() = std::move(f);
}

int K4PanadapterDataStream::indexForStreamType(char16_t type)
{
    switch (type) {
    case u'A': return 0;
    case u'B': return 1;
    case u'Y': return 2;
    case u'Z': return 3;
    default:
        qCWarning(lcRadioBase, "Error: Unsupported K4PanadapterStreamType %s",
                  qUtf8Printable(QString(QChar(type))));
        return -1;
    }
}

QString K4PanadapterDataStream::addressKey(int radioNumber)
{
    // Radio number 1 reads "K4 TCP 2 TCPIP"; any other number reads "K4 TCP 1 TCPIP".
    return QStringLiteral("K4 TCP %1 TCPIP").arg(radioNumber == 1 ? 2 : 1);
}

QString K4PanadapterDataStream::portKey(int radioNumber)
{
    return QStringLiteral("K4 TCP %1 TCPPort").arg(radioNumber == 1 ? 2 : 1);
}

// ---- listeners ----

K4PanadapterDataStream::Token K4PanadapterDataStream::addListener(Listener listener, char16_t type)
{
    // The token is given out even when the change is only queued, so the caller can already remove
    // the listener again before the connection is up.
    const Token token = m_nextToken++;
    if (m_connecting) {
        // Applied once the connection is up, after the state it starts with.
        QMutexLocker lock(&m_lock);
        m_pending.append({true, type, token, std::move(listener)});
        return token;
    }
    p_addNow(token, std::move(listener), type);
    return token;
}

void K4PanadapterDataStream::p_addNow(Token token, Listener listener, char16_t type)
{
    bool first = false;
    {
        // The lock covers only the lookup, because p_configure takes it again for itself.
        QMutexLocker lock(&m_lock);
        first = !m_listeners.contains(type);
    }
    // The stream lock is taken before the listener table's, and the subscription (which may
    // start a connection) comes before the listener.
    if (first)
        p_configure(type, true, false);
    QMutexLocker lock(&m_lock);
    m_listeners[type].append({token, std::move(listener)});
}

// With immediateUnsubscribe the off command goes out at once. Without it the radio is told when
// its next packet of that type finds no subscriber, see p_deliver. A removal queued while
// connecting is later replayed without the immediate flag.
void K4PanadapterDataStream::removeListener(Token token, char16_t type, bool immediateUnsubscribe)
{
    if (m_connecting) {
        QMutexLocker lock(&m_lock);
        m_pending.append({false, type, token, {}});
        return;
    }
    p_removeNow(token, type, immediateUnsubscribe);
}

void K4PanadapterDataStream::p_removeNow(Token token, char16_t type, bool immediateUnsubscribe)
{
    bool last = false;
    {
        QMutexLocker lock(&m_lock);
        auto it = m_listeners.find(type);
        qsizetype at = -1;
        if (it != m_listeners.end())
            for (qsizetype i = 0; i < it->size() && at < 0; ++i)
                if (it->at(i).first == token)
                    at = i;
        // An unknown token, or one removed before, is logged and leaves the subscription
        // untouched.
        if (at < 0) {
            qCWarning(lcRadioBase, "Error: Trying to remove listener %s which doesn't exist for stream type %s",
                      qUtf8Printable(QString::number(token)), qUtf8Printable(QString(QChar(type))));
            return;
        }
        it->removeAt(at);
        // Empty lists are erased, because p_addNow takes the presence of the key to mean that the
        // type already has a listener.
        if (it->isEmpty()) {
            m_listeners.erase(it);
            last = true;
        }
    }
    if (last)
        p_configure(type, false, immediateUnsubscribe);
}

int K4PanadapterDataStream::pendingListenerChanges() const
{
    QMutexLocker lock(&m_lock);
    return int(m_pending.size());
}

// A connection attempt that ended without a retry: the changes made meanwhile go into the
// tables as they are, for the next connection's state to carry.
void K4PanadapterDataStream::p_applyPendingWithoutConnection()
{
    // Sends nothing and opens nothing; it only brings the table and flags up to date. Adding a
    // listener for "A" and removing it again while connecting, with no other listener for "A",
    // ends with the flag off.
    QMutexLocker lock(&m_lock);
    const QList<PendingListenerOp> ops = std::exchange(m_pending, {});
    for (const PendingListenerOp& op : ops) {
        const int index = indexForStreamType(op.type);
        if (index < 0)
            continue;
        if (op.add) {
            m_listeners[op.type].append({op.token, op.listener});
            m_subscribed[index] = true;
            continue;
        }
        auto it = m_listeners.find(op.type);
        if (it == m_listeners.end())
            continue;
        it->removeIf([&op](const auto& entry) { return entry.first == op.token; });
        if (it->isEmpty()) {
            m_listeners.erase(it);
            m_subscribed[index] = false;
        }
    }
}

int K4PanadapterDataStream::listenerCount(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    return int(m_listeners.value(type).size());
}

bool K4PanadapterDataStream::isSubscribed(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    // Maps the type itself instead of calling indexForStreamType, so asking about an unsupported
    // type gives false without a log entry.
    const int index = (type == u'A') ? 0 : (type == u'B') ? 1 : (type == u'Y') ? 2 : (type == u'Z') ? 3 : -1;
    return index >= 0 && m_subscribed[index];
}

// Takes no lock itself; the caller must hold m_lock.
bool K4PanadapterDataStream::p_anySubscribed() const
{
    return m_subscribed[0] || m_subscribed[1] || m_subscribed[2] || m_subscribed[3];
}

QString K4PanadapterDataStream::threadName() const
{
    return m_thread->objectName();
}

// ---- subscriptions and the connection (main thread) ----

void K4PanadapterDataStream::p_configure(char16_t type, bool enable, bool immediate)
{
    const int index = indexForStreamType(type);
    if (index < 0)
        return;
    if (enable) {
        {
            QMutexLocker lock(&m_lock);
            // Set before connecting, so that the state sent by p_connectionEvent already includes
            // this type.
            m_subscribed[index] = true;
        }
        p_connectIfNeeded();
        // While connecting, the state sent once connected carries it.
        if (!m_connecting)
            p_send(command(type, 1));
        // A countdown already running is left alone: another subscription does not put off the
        // detection of a silent radio.
        if (m_connected && !m_timeout->isActive())
            m_timeout->start(m_readTimeout, false);
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        m_subscribed[index] = false;
    }
    // While connecting there is nothing to switch off yet; the state sent on connection carries
    // the cleared flag as 0.
    if (immediate && !m_connecting)
        p_send(command(type, 0));
    p_disconnectIfNeeded();
}

void K4PanadapterDataStream::updateSettings()
{
    const UserDefaults& d = UserDefaults::standard();
    const QString address = d.string(addressKey(m_radioNumber)).trimmed();
    const qint64 control = d.integer(portKey(m_radioNumber));
    // The data port is the one after the stored control port: 5000 gives 5001. A stored value of 0
    // or less, or of 65535 and above, gives 0, which p_restartStream reports as no port set.
    const int port = (control > 0 && control < 65535) ? int(control) + 1 : 0;
    // Unchanged settings must not disturb a running connection.
    if (address == m_address && port == m_port)
        return;
    m_address = address;
    m_port = port;
    if (m_connected || m_connecting)
        p_restartStream();
}

QString K4PanadapterDataStream::address() const
{
    return m_address;
}

int K4PanadapterDataStream::dataPort() const
{
    return m_port;
}

bool K4PanadapterDataStream::connecting() const
{
    return m_connecting;
}

void K4PanadapterDataStream::p_connectIfNeeded()
{
    if (m_connecting || m_connected)
        return;
    // Reads the settings afresh, so an address changed since the last connection is used for this
    // one.
    updateSettings();
    if (!m_connecting && !m_connected)
        p_restartStream();
}

// The transport is let go; what it still reports is not heard. One that still has the last
// unsubscribe command to send is kept until that has gone out.
void K4PanadapterDataStream::p_dropTransport()
{
    if (!m_transport)
        return;
    std::shared_ptr<DeviceTcpTransport> t = std::exchange(m_transport, nullptr);
    // Depends on m_connected still describing the old connection, so callers drop the transport
    // before they clear that flag. The delegate stays set in this branch, because p_writtenEvent
    // has to hear when the last bytes are gone.
    if (m_connected && t->pendingBytes() > 0) {
        if (m_closing)
            m_closing->setDelegate(nullptr);
        // There is room for one closing transport; an earlier one still waiting is silenced and
        // released.
        m_closing = std::move(t);
        return;
    }
    t->setDelegate(nullptr);
    if (t->connected() || t->connecting())
        t->disconnectWithoutStatus();
}

void K4PanadapterDataStream::p_writtenEvent(DeviceTransport* from)
{
    // Reports from the transport in use, or from a closing one with bytes left, change nothing.
    if (!m_closing || from != static_cast<DeviceTransport*>(m_closing.get()) || m_closing->pendingBytes() > 0)
        return;
    // The local reference keeps the transport alive until its disconnect call has returned.
    std::shared_ptr<DeviceTcpTransport> t = std::exchange(m_closing, nullptr);
    t->setDelegate(nullptr);
    if (t->connected())
        t->disconnectWithoutStatus();
}

// Returns true whenever no type is subscribed, even if there was no connection to end; only the
// status message depends on one having been up or coming up.
bool K4PanadapterDataStream::p_disconnectIfNeeded()
{
    {
        QMutexLocker lock(&m_lock);
        if (p_anySubscribed())
            return false;
    }
    const bool wasUp = m_connected || m_connecting;
    p_dropTransport();
    m_connecting = false;
    m_restarting = false;
    m_connected = false;
    m_timeout->stop();
    if (wasUp)
        StatusLog::shared().informUser(QStringLiteral("Disconnected from K4 panadapter (all panadapter windows closed)"));
    return true;
}

void K4PanadapterDataStream::p_restartStream()
{
    p_dropTransport();
    m_connected = false;
    // Without an address or port there is no retry: the timer is stopped and the queued changes
    // are applied, so that they are not left waiting for a connection.
    if (m_address.isEmpty() || m_port <= 0) {
        m_connecting = false;
        m_timeout->stop();
        p_applyPendingWithoutConnection();
        AlertPresenter::shared().showError(QLError::make(
            QStringLiteral("Unable to connect to the K4 panadapter of radio %1").arg(m_radioNumber + 1),
            m_address.isEmpty() ? QStringLiteral("No network address is set for the K4.")
                                : QStringLiteral("No network port is set for the K4.")));
        return;
    }
    NetworkTcpSettings s;
    s.ipAddr = m_address;
    s.ipPort = quint16(m_port);
    // The stream's own timer gives up on a connection that does not come up (below); the
    // transport's limit is only a backstop.
    s.connectTimeout = 3600;
    s.delegateUsesMainQueue = true;
    m_transport = std::make_shared<DeviceTcpTransport>(s);
    m_transport->setThreadName(QStringLiteral("K4dBPerBinStream Socket"));
    m_transport->setDelegate(m_bridge);
    // The new connection's bytes start a new packet search.
    QMetaObject::invokeMethod(m_worker, [this] {
        // The framer belongs to the stream thread, so the reset is queued there. Queued calls to
        // one object run in order: bytes of the old connection posted earlier are handled before
        // the reset, those of the new one after it.
        m_framer.reset();
        m_buffered = 0;
    });
    // Set before connect() is called, so that listener changes from here on are queued.
    m_connecting = true;
    // A connection that does not come up in time is retried like a silent one.
    m_timeout->start(m_readTimeout, false);
    // A false result means that the attempt could not even start. It is reported once and not
    // retried, unlike an attempt that runs into the timer.
    if (!m_transport->connect()) {
        const QString error = QStringLiteral("Could not start a connection to %1:%2").arg(m_address).arg(m_port);
        m_connecting = false;
        m_timeout->stop();
        p_dropTransport();
        p_applyPendingWithoutConnection();
        AlertPresenter::shared().showError(QLError::make(
            QStringLiteral("Unable to connect to the K4 panadapter of radio %1").arg(m_radioNumber + 1), error));
    }
}

void K4PanadapterDataStream::p_send(const QByteArray& bytes)
{
    // Without a connection the command is dropped, not stored; the flags in m_subscribed carry the
    // wish to the next connection.
    if (m_transport && m_connected)
        m_transport->sendData(bytes);
}

void K4PanadapterDataStream::p_connectionEvent(bool success)
{
    if (!success) {
        p_errorEvent(m_transport->lastError());
        return;
    }
    // Both flags change before anything is sent: p_send drops bytes while m_connected is false,
    // and p_configure holds back its commands while m_connecting is true.
    m_connecting = false;
    m_connected = true;
    StatusLog::shared().informUser(QStringLiteral("Connected to K4 panadapter at %1:%2").arg(m_address).arg(m_port));
    QByteArray state;
    QList<PendingListenerOp> pending;
    {
        // One lock covers the flags and the queue. All four types are named, also those that are
        // off: with "A" and "Y" subscribed the state is "A1B0Y1Z0".
        QMutexLocker lock(&m_lock);
        for (int i = 0; i < 4; ++i)
            state += command(kTypes[i], m_subscribed[i] ? 1 : 0);
        pending = std::exchange(m_pending, {});
    }
    m_restarting = false;
    p_send(state);
    m_timeout->start(m_readTimeout, false);
    // The changes made while connecting, one by one in the order they were made.
    for (PendingListenerOp& op : pending) {
        if (op.add)
            p_addNow(op.token, std::move(op.listener), op.type);
        else
            p_removeNow(op.token, op.type, false);
    }
    p_disconnectIfNeeded();
}

void K4PanadapterDataStream::p_disconnectionEvent()
{
    const QString error = m_transport->lastError();
    p_errorEvent(error.isEmpty() ? QStringLiteral("The connection was closed") : error);
}

// Ends the connection without a retry; only p_timedOut reconnects by itself. Listeners and
// subscription flags are kept, so the next connection that p_connectIfNeeded starts asks for the
// same displays again.
void K4PanadapterDataStream::p_errorEvent(const QString& error)
{
    p_dropTransport();
    m_connecting = false;
    m_connected = false;
    m_restarting = false;
    m_timeout->stop();
    p_applyPendingWithoutConnection();
    StatusLog::shared().informUser(
        QStringLiteral("K4PanadapterDataStream disconnected with error: %1%2").arg(error, QString()));
}

void K4PanadapterDataStream::p_timedOut()
{
    // Chosen before p_restartStream, which sets m_connecting anew.
    const QString error = m_connecting ? QStringLiteral("Connect operation timed out")
                                       : QStringLiteral("Read operation timed out");
    StatusLog::shared().informUser(QStringLiteral("K4PanadapterDataStream disconnected with error: %1%2")
                                       .arg(error, QStringLiteral("; Attempting to reconnect")));
    m_restarting = true;
    p_restartStream();
}

void K4PanadapterDataStream::p_bytesEvent(const QByteArray& bytes)
{
    // Whatever bytes arrive put off the timeout, not only valid packets. A stopped timer is not
    // started from here.
    if (m_connected && m_timeout->isActive())
        m_timeout->start(m_readTimeout, false);
    pushBytes(bytes);
}

// ---- packets (stream thread) ----

void K4PanadapterDataStream::pushBytes(const QByteArray& bytes)
{
    // Always queued, so the caller never waits for the listeners; the lambda keeps its own
    // reference to the bytes.
    QMetaObject::invokeMethod(m_worker, [this, bytes] { p_deliver(bytes); }, Qt::QueuedConnection);
}

void K4PanadapterDataStream::p_deliver(const QByteArray& bytes)
{
    QList<char16_t> unwatched;
    // The callback returns false only for a packet that fails its checks. One of an unsupported or
    // unsubscribed type is sound and counts as taken, though no listener gets it.
    m_framer.feed(bytes, [this, &unwatched](QByteArrayView view) {
        K4DbBinPacket packet(view, m_radio);
        if (!packet.valid())
            return false;
        const char16_t type = packet.packetType();
        const int index = indexForStreamType(type);
        if (index < 0)
            return true;
        // Held while the listeners run, so a listener taken out of the table on the main thread is
        // not called after that removal returns. Listeners should be quick: main-thread calls that
        // need the lock wait for them.
        QMutexLocker lock(&m_lock);
        if (!m_subscribed[index]) {
            // Noted once per call, so several packets of one unwatched type lead to a single off
            // command.
            if (!unwatched.contains(type))
                unwatched.append(type);
            return true;
        }
        for (const auto& [token, listener] : m_listeners.value(type))
            listener(packet);
        return true;
    });
    m_buffered = m_framer.pending();
    if (unwatched.isEmpty())
        return;
    // Nobody shows these displays any more: the radio is told to stop sending them, and the
    // connection ends when nothing is left.
    QMetaObject::invokeMethod(this, [this, unwatched] {
        for (char16_t type : unwatched) {
            const int index = indexForStreamType(type);
            bool subscribed = false;
            {
                // Asked again on the main thread, because a listener may have subscribed the type
                // between the packet and this call; switching it off then would leave the new
                // display without data.
                QMutexLocker lock(&m_lock);
                subscribed = m_subscribed[index];
            }
            if (!subscribed)
                p_send(command(type, 0));
        }
        p_disconnectIfNeeded();
    });
}
