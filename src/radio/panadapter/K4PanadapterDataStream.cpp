#include "radio/panadapter/K4PanadapterDataStream.h"

#include "io/TcpConnector.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>

namespace {
K4PanadapterDataStream::Factory& factory()
{
    static K4PanadapterDataStream::Factory f;
    return f;
}
constexpr char16_t kTypes[4] = {u'A', u'B', u'Y', u'Z'};

QByteArray command(char16_t type, int flag)
{
    return QByteArray(1, char(type)) + QByteArray::number(flag);
}
} // namespace

K4PanadapterDataStream::K4PanadapterDataStream(const PanadapterDataAdjuster* radio, int radioNumber)
    : m_radio(radio), m_radioNumber(radioNumber), m_thread(new QThread), m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("K4dBPerBinStream"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
    m_timeout = Clock::shared().createTimer();
    m_timeout->setCallback([this] { p_timedOut(); });
    updateSettings();
}

K4PanadapterDataStream::~K4PanadapterDataStream()
{
    m_timeout->stop();
    ++m_generation;
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            delete m_socket;
            m_socket = nullptr;
        },
        Qt::BlockingQueuedConnection);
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
    return QStringLiteral("K4 TCP %1 TCPIP").arg(radioNumber == 1 ? 2 : 1);
}

QString K4PanadapterDataStream::portKey(int radioNumber)
{
    return QStringLiteral("K4 TCP %1 TCPPort").arg(radioNumber == 1 ? 2 : 1);
}

// ---- listeners ----

K4PanadapterDataStream::Token K4PanadapterDataStream::addListener(Listener listener, char16_t type)
{
    const Token token = m_nextToken++;
    bool first = false;
    {
        QMutexLocker lock(&m_lock);
        first = !m_listeners.contains(type);
    }
    // The stream lock is taken before the listener table's, and the subscription (which may
    // start a connection) comes before the listener.
    if (first)
        p_configure(type, true, false);
    QMutexLocker lock(&m_lock);
    m_listeners[type].append({token, std::move(listener)});
    return token;
}

void K4PanadapterDataStream::removeListener(Token token, char16_t type, bool immediateUnsubscribe)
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
        if (at < 0) {
            qCWarning(lcRadioBase, "Error: Trying to remove listener %s which doesn't exist for stream type %s",
                      qUtf8Printable(QString::number(token)), qUtf8Printable(QString(QChar(type))));
            return;
        }
        it->removeAt(at);
        if (it->isEmpty()) {
            m_listeners.erase(it);
            last = true;
        }
    }
    if (last)
        p_configure(type, false, immediateUnsubscribe);
}

int K4PanadapterDataStream::listenerCount(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    return int(m_listeners.value(type).size());
}

bool K4PanadapterDataStream::isSubscribed(char16_t type) const
{
    QMutexLocker lock(&m_lock);
    const int index = (type == u'A') ? 0 : (type == u'B') ? 1 : (type == u'Y') ? 2 : (type == u'Z') ? 3 : -1;
    return index >= 0 && m_subscribed[index];
}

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
            m_subscribed[index] = true;
        }
        p_connectIfNeeded();
        // While connecting, the state sent once connected carries it.
        if (!m_connecting)
            p_send(command(type, 1));
        if (m_connected && !m_timeout->isActive())
            m_timeout->start(m_readTimeout, false);
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        m_subscribed[index] = false;
    }
    if (immediate && !m_connecting)
        p_send(command(type, 0));
    p_disconnectIfNeeded();
}

void K4PanadapterDataStream::updateSettings()
{
    const UserDefaults& d = UserDefaults::standard();
    const QString address = d.string(addressKey(m_radioNumber)).trimmed();
    const qint64 control = d.integer(portKey(m_radioNumber));
    const int port = (control > 0 && control < 65535) ? int(control) + 1 : 0;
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
    updateSettings();
    if (!m_connecting && !m_connected)
        p_restartStream();
}

bool K4PanadapterDataStream::p_disconnectIfNeeded()
{
    {
        QMutexLocker lock(&m_lock);
        if (p_anySubscribed())
            return false;
    }
    const bool wasUp = m_connected || m_connecting;
    ++m_generation; // what the socket says about this connection is no longer heard
    m_connecting = false;
    m_restarting = false;
    m_connected = false;
    m_timeout->stop();
    QMetaObject::invokeMethod(m_worker, [this] {
        if (!m_socket)
            return;
        // A last unsubscribe command still goes out before the connection closes.
        m_socket->disconnect(m_worker);
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->flush();
            m_socket->disconnectFromHost();
        } else {
            m_socket->abort();
        }
    });
    if (wasUp)
        StatusLog::shared().informUser(QStringLiteral("Disconnected from K4 panadapter (all panadapter windows closed)"));
    return true;
}

void K4PanadapterDataStream::p_restartStream()
{
    const quint64 generation = ++m_generation;
    m_connected = false;
    if (m_address.isEmpty() || m_port <= 0) {
        m_connecting = false;
        m_timeout->stop();
        AlertPresenter::shared().showError(QLError::make(
            QStringLiteral("Unable to connect to the K4 panadapter of radio %1").arg(m_radioNumber + 1),
            m_address.isEmpty() ? QStringLiteral("No network address is set for the K4.")
                                : QStringLiteral("No network port is set for the K4.")));
        return;
    }
    m_connecting = true;
    // A connection that does not come up in time is retried like a silent one.
    m_timeout->start(m_readTimeout, false);
    const QString host = m_address;
    const quint16 port = quint16(m_port);
    QMetaObject::invokeMethod(m_worker, [this, generation, host, port] {
        if (m_socket) {
            m_socket->disconnect(m_worker);
            m_socket->abort();
            m_socket->deleteLater();
        }
        m_socket = new QTcpSocket(m_worker);
        m_framer.reset();
        m_buffered = 0;
        QTcpSocket* socket = m_socket;
        QObject::connect(socket, &QTcpSocket::connected, m_worker, [this, generation] {
            QMetaObject::invokeMethod(this, [this, generation] { p_connectedEvent(generation); });
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, m_worker, [this, generation, socket] {
            const QString error = socket->errorString();
            QMetaObject::invokeMethod(this, [this, generation, error] { p_errorEvent(generation, error); });
        });
        QObject::connect(socket, &QTcpSocket::readyRead, m_worker, [this, socket] { p_deliver(socket->readAll()); });
        TcpConnector::connectToHost(socket, host, port);
    });
}

void K4PanadapterDataStream::p_send(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(m_worker, [this, bytes] {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(bytes);
    });
}

void K4PanadapterDataStream::p_connectedEvent(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_connecting = false;
    m_connected = true;
    StatusLog::shared().informUser(QStringLiteral("Connected to K4 panadapter at %1:%2").arg(m_address).arg(m_port));
    QByteArray state;
    {
        QMutexLocker lock(&m_lock);
        for (int i = 0; i < 4; ++i)
            state += command(kTypes[i], m_subscribed[i] ? 1 : 0);
    }
    m_restarting = false;
    p_send(state);
    if (p_disconnectIfNeeded())
        return;
    m_timeout->start(m_readTimeout, false);
}

void K4PanadapterDataStream::p_errorEvent(quint64 generation, const QString& error)
{
    if (generation != m_generation)
        return;
    ++m_generation; // one report per ending
    m_connecting = false;
    m_connected = false;
    m_restarting = false;
    m_timeout->stop();
    StatusLog::shared().informUser(
        QStringLiteral("K4PanadapterDataStream disconnected with error: %1%2").arg(error, QString()));
    QMetaObject::invokeMethod(m_worker, [this] {
        if (m_socket)
            m_socket->abort();
    });
}

void K4PanadapterDataStream::p_timedOut()
{
    const QString error = m_connecting ? QStringLiteral("Connect operation timed out")
                                       : QStringLiteral("Read operation timed out");
    StatusLog::shared().informUser(QStringLiteral("K4PanadapterDataStream disconnected with error: %1%2")
                                       .arg(error, QStringLiteral("; Attempting to reconnect")));
    m_restarting = true;
    p_restartStream();
}

void K4PanadapterDataStream::p_dataSeen()
{
    m_dataSeenPosted = false;
    if (m_connected && m_timeout->isActive())
        m_timeout->start(m_readTimeout, false);
}

// ---- packets (stream thread) ----

void K4PanadapterDataStream::pushBytes(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(m_worker, [this, bytes] { p_deliver(bytes); }, Qt::QueuedConnection);
}

void K4PanadapterDataStream::p_deliver(const QByteArray& bytes)
{
    if (!m_dataSeenPosted.exchange(true))
        QMetaObject::invokeMethod(this, [this] { p_dataSeen(); });
    bool nothingLeft = false;
    m_framer.feed(bytes, [this, &nothingLeft](QByteArrayView view) {
        K4DbBinPacket packet(view, m_radio);
        if (!packet.valid())
            return false;
        const char16_t type = packet.packetType();
        const int index = indexForStreamType(type);
        if (index < 0)
            return true;
        QMutexLocker lock(&m_lock);
        if (!m_subscribed[index]) {
            // Nobody shows this display any more: the radio is told to stop sending it.
            if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
                m_socket->write(command(type, 0));
            nothingLeft = !p_anySubscribed();
            return true;
        }
        for (const auto& [token, listener] : m_listeners.value(type))
            listener(packet);
        return true;
    });
    m_buffered = m_framer.pending();
    if (nothingLeft)
        QMetaObject::invokeMethod(this, [this] { p_disconnectIfNeeded(); });
}
