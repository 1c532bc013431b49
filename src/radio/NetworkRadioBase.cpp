#include "radio/NetworkRadioBase.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "io/TcpConnector.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>
#include <QThread>
#include <semaphore>
#include <utility>

// The socket side, living in the radio's thread. Every event carries the generation of the
// connection it belongs to, so that events of a connection already closed are ignored.
class TcpSocketWorker : public QObject {
    Q_OBJECT
public:
    void open(quint64 generation, const QString& host, quint16 port)
    {
        p_note();
        m_generation = generation;
        if (!m_socket) {
            m_socket = new QTcpSocket(this);
            connect(m_socket, &QTcpSocket::connected, this, [this] {
                p_note();
                emit connected(m_generation);
                // What was written while connecting goes out now, in order.
                if (!m_waiting.isEmpty())
                    m_socket->write(std::exchange(m_waiting, {}));
            });
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
                p_note();
                if (m_socket->bytesToWrite() == 0)
                    emit drained(m_generation, m_writes);
            });
            connect(m_socket, &QTcpSocket::readyRead, this, [this] {
                p_note();
                emit bytes(m_generation, m_socket->readAll());
            });
            connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
                p_note();
                if (!m_closing)
                    emit failed(m_generation, m_socket->errorString());
            });
            connect(m_socket, &QTcpSocket::disconnected, this, [this] {
                p_note();
                if (!m_closing)
                    emit closed(m_generation);
            });
        }
        m_closing = false;
        m_waiting.clear();
        m_writes = 0;
        m_socket->abort();
        TcpConnector::connectToHost(m_socket, host, port);
    }
    void write(const QByteArray& data)
    {
        if (!m_socket || m_closing)
            return;
        ++m_writes;
        if (m_socket->state() == QAbstractSocket::ConnectedState)
            m_socket->write(data);
        else if (m_waiting.size() + data.size() <= kMaxWaiting)
            m_waiting.append(data);
    }
    void close()
    {
        m_closing = true;
        if (m_socket)
            m_socket->abort();
    }
    // The last close, which the transport waits for before stopping the thread.
    void closeForExit()
    {
        close();
        m_closedForExit.release();
    }
    void waitUntilClosedForExit() { m_closedForExit.acquire(); }
    QString lastThreadName() const
    {
        QMutexLocker lock(&m_nameLock);
        return m_lastThread;
    }

signals:
    void connected(quint64 generation);
    void bytes(quint64 generation, const QByteArray& data);
    void failed(quint64 generation, const QString& message);
    void closed(quint64 generation);
    // Everything written so far (writes counts the writes handed to this worker) has left the
    // socket's buffer for the system.
    void drained(quint64 generation, quint64 writes);

private:
    void p_note()
    {
        QMutexLocker lock(&m_nameLock);
        m_lastThread = QThread::currentThread()->objectName();
    }
    static constexpr qsizetype kMaxWaiting = 64 * 1024;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_waiting; // written before the connection was up
    quint64 m_generation = 0;
    quint64 m_writes = 0;
    bool m_closing = false;
    mutable QMutex m_nameLock;
    QString m_lastThread;
    std::binary_semaphore m_closedForExit{0};
};

ThreadedTcpTransport::ThreadedTcpTransport(const QString& typeName, int which, QObject* parent)
    : ByteTransport(parent), m_type(typeName), m_which(which), m_thread(new QThread), m_worker(new TcpSocketWorker)
{
    p_establishProperties();
    m_thread->setObjectName(m_type + (which == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2")));
    m_worker->moveToThread(m_thread);
    connect(m_worker, &TcpSocketWorker::connected, this, &ThreadedTcpTransport::p_connected, Qt::QueuedConnection);
    connect(m_worker, &TcpSocketWorker::bytes, this, &ThreadedTcpTransport::p_bytes, Qt::QueuedConnection);
    connect(m_worker, &TcpSocketWorker::failed, this, &ThreadedTcpTransport::p_failed, Qt::QueuedConnection);
    connect(m_worker, &TcpSocketWorker::closed, this, &ThreadedTcpTransport::p_closed, Qt::QueuedConnection);
    connect(m_worker, &TcpSocketWorker::drained, this, &ThreadedTcpTransport::p_drained, Qt::QueuedConnection);
    connect(this, &ThreadedTcpTransport::p_openRequested, m_worker, &TcpSocketWorker::open, Qt::QueuedConnection);
    connect(this, &ThreadedTcpTransport::p_writeRequested, m_worker, &TcpSocketWorker::write, Qt::QueuedConnection);
    connect(this, &ThreadedTcpTransport::p_closeRequested, m_worker, &TcpSocketWorker::close, Qt::QueuedConnection);
    connect(this, &ThreadedTcpTransport::p_closeForExitRequested, m_worker, &TcpSocketWorker::closeForExit,
            Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
    m_connectTimer = Clock::shared().createTimer();
    m_connectTimer->setCallback([this] {
        if (!m_connecting)
            return;
        fail(QStringLiteral("The connection to %1 did not complete within %2 seconds.")
                 .arg(connectionProperties())
                 .arg(UserDefaults::standard().doubleValue(connectTimeoutKey())));
    });
    m_writeTimer = Clock::shared().createTimer();
    m_writeTimer->setCallback([this] {
        if (m_connected && m_writesSent > m_writesDrained)
            fail(QStringLiteral("TCP write timeout."));
    });
}

ThreadedTcpTransport::~ThreadedTcpTransport()
{
    disconnect(m_worker, nullptr, this, nullptr);
    // Waits on the worker's own semaphore rather than a blocking queued call, whose hand-over
    // inside Qt the thread checker cannot see.
    emit p_closeForExitRequested(QPrivateSignal());
    m_worker->waitUntilClosedForExit();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void ThreadedTcpTransport::p_establishProperties()
{
    auto& d = UserDefaults::standard();
    const QString ipKey = TcpByteTransport::tcpIPKey(m_type, m_which);
    const QString portKey = TcpByteTransport::tcpPortKey(m_type, m_which);
    const QString macKey = TcpByteTransport::macKey(m_type, m_which);
    if (d.string(ipKey).isEmpty())
        d.setString(ipKey, QString::fromLatin1(kDefaultAddress));
    if (d.integer(portKey) == 0)
        d.setInteger(portKey, kDefaultPort);
    if (!d.value(macKey).isValid())
        d.setString(macKey, QString());
}

QString ThreadedTcpTransport::address() const
{
    return UserDefaults::standard().string(TcpByteTransport::tcpIPKey(m_type, m_which));
}
qint64 ThreadedTcpTransport::port() const
{
    return UserDefaults::standard().integer(TcpByteTransport::tcpPortKey(m_type, m_which));
}
QString ThreadedTcpTransport::mac() const
{
    return UserDefaults::standard().string(TcpByteTransport::macKey(m_type, m_which));
}
QString ThreadedTcpTransport::threadName() const
{
    return m_thread->objectName();
}
QString ThreadedTcpTransport::lastSocketThreadName() const
{
    return m_worker->lastThreadName();
}

void ThreadedTcpTransport::changeIP(const QString& address, qint64 port, const QString& mac)
{
    auto& d = UserDefaults::standard();
    d.setString(TcpByteTransport::tcpIPKey(m_type, m_which), address);
    d.setInteger(TcpByteTransport::tcpPortKey(m_type, m_which), port);
    d.setString(TcpByteTransport::macKey(m_type, m_which), mac);
}

QString ThreadedTcpTransport::connectionProperties() const
{
    return QStringLiteral("%1:%2").arg(address()).arg(port());
}

void ThreadedTcpTransport::open()
{
    const QString host = address();
    const qint64 p = port();
    ++m_generation;
    m_connected = false;
    m_writesSent = m_writesDrained = 0;
    m_writeTimer->stop();
    if (p < 1 || p > 65535) {
        // A port is never cut to its low bits: a mistyped one would reach another service.
        m_connecting = false;
        emit failed(QStringLiteral("The TCP port %1 is not between 1 and 65535.").arg(p));
        return;
    }
    m_connecting = true;
    const double limit = UserDefaults::standard().value(connectTimeoutKey()).isValid()
                             ? UserDefaults::standard().doubleValue(connectTimeoutKey())
                             : 5.0;
    m_connectTimer->start(limit > 0 ? limit : 5.0, false);
    const quint64 g = m_generation;
    emit p_openRequested(g, host, quint16(p), QPrivateSignal());
}

void ThreadedTcpTransport::close()
{
    ++m_generation;
    m_connecting = false;
    m_connected = false;
    m_connectTimer->stop();
    m_writeTimer->stop();
    emit p_closeRequested(QPrivateSignal());
}

bool ThreadedTcpTransport::write(const QByteArray& bytes)
{
    if (!m_connecting && !m_connected) {
        qCWarning(lcRadioBase, "%s attempted to write to the unconnected radio %s", "write", qUtf8Printable(m_type));
        return false;
    }
    // Written while connecting, the bytes wait in order behind the connection.
    emit p_writeRequested(bytes, QPrivateSignal());
    ++m_writesSent;
    if (m_connected)
        p_startWriteTimer();
    return true;
}

void ThreadedTcpTransport::setWriteTimeout(double seconds)
{
    m_writeTimeout = seconds;
    if (seconds <= 0)
        m_writeTimer->stop();
}

void ThreadedTcpTransport::p_startWriteTimer()
{
    // The oldest write not yet gone out sets the limit: a later one does not move it.
    if (m_writeTimeout > 0 && !m_writeTimer->isActive())
        m_writeTimer->start(m_writeTimeout, false);
}

void ThreadedTcpTransport::p_drained(quint64 generation, quint64 writes)
{
    if (generation != m_generation || writes < m_writesDrained)
        return;
    m_writesDrained = writes;
    m_writeTimer->stop();
    if (m_writesSent > m_writesDrained) // newer writes are still on their way to the worker
        p_startWriteTimer();
}

void ThreadedTcpTransport::fail(const QString& message)
{
    close();
    emit failed(message);
}

void ThreadedTcpTransport::p_connected(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_connectTimer->stop();
    m_connecting = false;
    m_connected = true;
    if (m_writesSent > m_writesDrained) // written while connecting: they go out now
        p_startWriteTimer();
    emit opened();
}

void ThreadedTcpTransport::p_bytes(quint64 generation, const QByteArray& bytes)
{
    if (generation == m_generation && m_connected)
        emit bytesReceived(bytes);
}

void ThreadedTcpTransport::p_failed(quint64 generation, const QString& message)
{
    if (generation != m_generation)
        return;
    fail(message);
}

void ThreadedTcpTransport::p_closed(quint64 generation)
{
    if (generation != m_generation)
        return;
    close();
    emit closed();
}

// ---- the radio base ----

RadioBaseTcp::RadioBaseTcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, std::make_unique<ThreadedTcpTransport>(slot.typeName, slot.which), parent)
{
}

ThreadedTcpTransport* RadioBaseTcp::tcp() const
{
    return static_cast<ThreadedTcpTransport*>(transport());
}

void RadioBaseTcp::enable()
{
    TextRadioBase::enable();
    UserDefaults::standard().setBool(ThreadedTcpTransport::enabledKey(radioTypeName()), true);
}

void RadioBaseTcp::disable()
{
    TextRadioBase::disable();
    UserDefaults::standard().setBool(ThreadedTcpTransport::enabledKey(radioTypeName()), false);
}

void RadioBaseTcp::changeIP(const QString& address, qint64 port, const QString& mac)
{
    tcp()->changeIP(address, port, mac);
}

void RadioBaseTcp::failWithError(const QString& message)
{
    tcp()->fail(message);
}

#include "NetworkRadioBase.moc"
