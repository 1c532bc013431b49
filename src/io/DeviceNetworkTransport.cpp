/*
 * Runs TCP and UDP links to a device, and multicast listening, with the sockets on a thread of the
 * transport's own. Public calls change flags in a mutex-guarded Core, then queue a task to the
 * Worker, which owns the sockets and hands outcomes to the delegate's queue. connect() therefore
 * returns before a link is up; sendData() may follow at once, as early writes wait for it. Each
 * connection has a link number, so late timers and sockets of an earlier one leave its successor
 * alone. Listening takes another path: the group is joined during the call itself, without a link
 * number.
 */
#include "io/DeviceNetworkTransport.h"

#include <chrono>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "io/DeviceThreads.h"
#include "io/DeviceUtilities.h"
#include "io/TcpConnector.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#define TLOG Devices::transportLogger()


// State shared between the callers and the worker, guarded by mutex once the worker runs. Both
// sides hold it by shared_ptr, so it lasts as long as either of them.
struct DeviceNetworkTransport::Core {
    mutable std::mutex mutex;
    // Signalled when pending goes down, which lets flush() look at it again.
    std::condition_variable pendingDone;
    DeviceTransportType settings;
    QString status = QStringLiteral("Disconnected");
    bool connecting = false;
    bool ready = false;
    bool hasConnection = false; // from connect() until the connection is cancelled
    // Set by disconnect() and cleared when the worker has cancelled. In between, hasConnection is
    // still true, but new data and a second disconnect() are refused.
    bool cancelRequested = false;
    // The number of the last connection asked for. The flags above are that connection's: the
    // socket's thread may still be ending an earlier one when connect() is called again.
    quint64 link = 0;
    bool groupActive = false;
    // Bytes accepted by sendData() whose outcome is still open. Each write has to be taken off
    // exactly once, on success as on failure, or flush() waits until its limit.
    qint64 pending = 0;
    qintptr descriptor = -1;
    QString lastError;    // the socket's text of what ended the last connection
    QString socketThread; // the thread that heard the last connection come up
};

// Owns the sockets and works on them in its own thread, so its members need no lock, while Core
// does. The transport reaches it by queued tasks, which keeps start, write and cancel in the order
// they were asked for.
class DeviceNetworkTransport::Worker : public QObject {
public:
    // One sendData() call on its way out. For TCP, remaining counts down from the full size as the
    // socket reports bytes written.
    struct Write {
        QByteArray data;
        qint64 remaining = 0;
        bool sensitive = false;
    };

    Worker(std::shared_ptr<Core> core, SerialQueue* queue)
        : m_core(std::move(core)), m_queue(queue), m_sink(new Devices::TaskSink(this))
    {
    }
    Devices::TaskSink* sink() const { return m_sink; }

    void start(std::weak_ptr<DeviceTransport> transport, const QString& desc, bool tcp, const EndpointParameters& p,
               quint64 link)
    {
        if (m_socket)
            cancel(); // a connection still held ends as any other
        // Changed only after the cancel above, so the old connection's end is judged by its own
        // number and logged under its own description.
        m_link = link;
        m_transport = std::move(transport);
        m_desc = desc;
        m_tcp = tcp;
        if (tcp)
            m_socket = new QTcpSocket(this);
        else
            m_socket = new QUdpSocket(this);
        QAbstractSocket* s = m_socket;
        s->setProxy(QNetworkProxy::NoProxy); // a device on the station's network, never through a proxy
        // The handlers are in place before the connection is asked for, so an early error is not
        // lost.
        attach(s);
        m_port = p.port;
        m_host = p.host;
        {
            std::unique_lock lock(m_core->mutex);
            m_core->lastError.clear();
        }
        if (tcp) {
            TcpConnector::connectToHost(static_cast<QTcpSocket*>(s), p.host, p.port);
            return;
        }
        // Broadcast addresses are IPv4 ones, written as such.
        if (p.broadcast && QHostAddress(p.host).protocol() == QAbstractSocket::IPv4Protocol
            && !allowBroadcast(static_cast<QUdpSocket*>(s)))
            return;
        // For UDP this only fixes the peer's address and sends nothing. The socket still signals
        // connected, so both kinds go on in onConnected().
        s->connectToHost(p.host, p.port);
    }

    // Binds the sending socket to a free port and lets it reach broadcast addresses before it
    // connects: the system refuses a connection to a broadcast address otherwise. A failure ends
    // the attempt as a refused connection would.
    bool allowBroadcast(QUdpSocket* s)
    {
        QString failure;
        if (!s->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
            failure = s->errorString();
        } else {
            // bind() has created the system socket, so there is a descriptor to set the option on.
            const int on = 1;
            if (::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
                failure = QStringLiteral("Unable to enable broadcast: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        }
        if (failure.isEmpty())
            return true;
        qCCritical(TLOG, "%s: Unable to make connection: %s", qUtf8Printable(m_desc), qUtf8Printable(failure));
        setLastError(failure);
        // connecting is still set, so cancel() reports a failed connection, unless a newer one has
        // been asked for.
        cancel();
        return false;
    }

    // Takes over a connection a listener accepted: the socket is set up on this thread and
    // reports as one this transport opened.
    void adopt(std::weak_ptr<DeviceTransport> transport, const QString& desc, qintptr descriptor, quint64 link)
    {
        if (m_socket)
            cancel();
        m_link = link;
        m_transport = std::move(transport);
        m_desc = desc;
        m_tcp = true;
        auto* socket = new QTcpSocket(this);
        m_socket = socket;
        socket->setProxy(QNetworkProxy::NoProxy);
        attach(socket);
        {
            std::unique_lock lock(m_core->mutex);
            m_core->lastError.clear();
        }
        if (!socket->setSocketDescriptor(descriptor)) {
            qCCritical(TLOG, "%s: Unable to take the accepted connection: %s", qUtf8Printable(m_desc),
                       qUtf8Printable(socket->errorString()));
            // The socket did not take the descriptor over, so it is closed by hand below, once the
            // error text is saved.
            setLastError(socket->errorString());
            ::close(int(descriptor));
            cancel();
            return;
        }
        m_host = socket->peerAddress().toString();
        m_port = socket->peerPort();
        // The connection exists already, so there is no signal to wait for and the common path is
        // entered directly.
        onConnected();
    }

    // Ends the attempt numbered link if it is still running. When the timer of connection 1 fires
    // after connection 2 has started, link is 1 and m_link is 2, and nothing happens.
    void timedOut(quint64 link)
    {
        if (!m_socket || link != m_link)
            return;
        {
            // Even with a matching number, the attempt may have succeeded meanwhile, or connect()
            // may have asked for a new one that this thread has not started yet.
            std::unique_lock lock(m_core->mutex);
            if (m_core->link != m_link || !m_core->connecting)
                return;
        }
        qCCritical(TLOG, "%s: Unable to make connection: %s", qUtf8Printable(m_desc), "Connection timed out");
        setLastError(QStringLiteral("Connection timed out"));
        cancel();
    }

    // Ends the current connection, whether by request, error, time-out or a new start. It clears
    // the flags, lets go of the socket, fails the open writes and reports the end last, so the
    // lost writes are queued to the delegate before the disconnection. Without a socket it does
    // nothing, which makes a repeated call harmless.
    void cancel()
    {
        if (!m_socket)
            return;
        bool wasConnecting = false;
        bool superseded = false;
        QString status;
        {
            std::unique_lock lock(m_core->mutex);
            // A connection asked for since this one is left as it is: its own end is reported
            // by its socket.
            superseded = m_core->link != m_link;
            if (!superseded) {
                // Kept before it is cleared, because it decides below between a failed connection
                // and an ended one.
                wasConnecting = m_core->connecting;
                m_core->connecting = false;
                m_core->ready = false;
                m_core->hasConnection = false;
                m_core->cancelRequested = false;
                m_core->descriptor = -1;
            }
            status = m_core->status;
        }
        const bool wasUp = m_up;
        m_up = false;
        qCDebug(TLOG, "%s: Connection state is now %s", qUtf8Printable(m_desc),
                qUtf8Printable(Devices::connectionStateDescription(Devices::ConnectionState::Cancelled)));
        qCDebug(TLOG, "%s: Connection cancelled: %s", qUtf8Printable(m_desc), qUtf8Printable(status));
        QAbstractSocket* s = m_socket;
        // Cleared before abort(), so a signal raised meanwhile no longer matches m_socket and
        // cannot enter this path again.
        m_socket = nullptr;
        s->disconnect(this);
        s->abort();
        // Deleted later because cancel() may be running inside a signal of this very socket, as
        // when onError() calls it.
        s->deleteLater();
        failWrites(QStringLiteral("The connection was closed"), true);
        if (superseded) {
            // The end of an earlier connection is never the failure of the one asked for since:
            // a link that came up is reported ended, an attempt that never did goes unreported.
            if (wasUp)
                deliver([](DeviceTransportDelegate& d, const auto& t) { d.deviceDisconnected(std::nullopt, t); });
        } else if (wasConnecting) {
            // An attempt that did not come up is reported as a failed connection, even when
            // disconnect() was what ended it.
            deliver([](DeviceTransportDelegate& d, const auto& t) { d.deviceConnected(false, std::nullopt, t); });
        } else {
            deliver([](DeviceTransportDelegate& d, const auto& t) { d.deviceDisconnected(std::nullopt, t); });
        }
    }

    // Takes on data that sendData() has already counted. Without a socket the write fails at once;
    // before the link is ready it waits in m_waiting, which onConnected() empties in order.
    void write(const QByteArray& data, bool sensitive)
    {
        Write w{data, data.size(), sensitive};
        if (!m_socket) {
            complete(w, networkError(QStringLiteral("No connection is open")));
            return;
        }
        bool ready = false;
        {
            std::unique_lock lock(m_core->mutex);
            ready = m_core->ready;
        }
        if (!ready) {
            m_waiting.push_back(std::move(w));
            return;
        }
        writeNow(std::move(w));
    }

    // Replaces the group listened to and returns whether the new one is active. The old one is
    // left first, so a failure on the way leaves the transport listening to nothing.
    bool join(std::weak_ptr<DeviceTransport> transport, const QString& desc, const QString& kindText,
              const EndpointParameters& p, const QString& iface, const QString& onlyFrom)
    {
        leaveGroup();
        m_transport = std::move(transport);
        m_desc = desc;
        m_kindText = kindText;
        m_host = p.host;
        m_port = p.port;
        m_maxMessage = p.maxMessageSize;
        // Only a literal address works here: a host name gives a null address and is refused
        // below.
        const QHostAddress group(p.host);
        // A loopback address instead of a group: the transport listens on this computer only,
        // to datagrams sent to that port; the port is its alone.
        const bool local = !group.isNull() && group.isLoopback();
        if (group.isNull() || (!group.isMulticast() && !local)) {
            qCCritical(TLOG, "%s: Unable to make %s group on port %u", qUtf8Printable(m_desc), qUtf8Printable(kindText),
                       unsigned(p.port));
            return false;
        }
        // Staying null lets onGroupReadyRead() accept datagrams from any sender.
        m_onlyFrom = QHostAddress();
        if (!onlyFrom.isEmpty()) {
            m_onlyFrom = QHostAddress(onlyFrom);
            if (m_onlyFrom.isNull()) {
                // The lookup blocks this thread, and with it the caller, who waits for join(). If
                // the name has several addresses, only the first is accepted as a sender.
                const QHostInfo info = QHostInfo::fromName(onlyFrom);
                if (!info.addresses().isEmpty())
                    m_onlyFrom = info.addresses().constFirst();
            }
            if (m_onlyFrom.isNull()) {
                qCCritical(TLOG, "%s: Cannot find the address of %s", qUtf8Printable(m_desc), qUtf8Printable(onlyFrom));
                return false;
            }
        }
        auto* socket = new QUdpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy);
        // Sharing lets other sockets on this computer listen to the same group and port.
        const QAbstractSocket::BindMode mode = local ? QAbstractSocket::DefaultForPlatform
                                                     : QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
        if (!socket->bind(group, p.port, mode)) {
            qCCritical(TLOG, "%s: Unable to listen to multicast %s socket on port %u", qUtf8Printable(m_desc),
                       qUtf8Printable(kindText), unsigned(p.port));
            delete socket;
            return false;
        }
        bool joined = local;
        if (!local && iface.isEmpty()) {
            joined = socket->joinMulticastGroup(group);
        } else if (!local) {
            // An unknown interface name fails the join instead of falling back to the system's
            // choice.
            const QNetworkInterface ni = QNetworkInterface::interfaceFromName(iface);
            joined = ni.isValid() && socket->joinMulticastGroup(group, ni);
        }
        if (!joined) {
            qCCritical(TLOG, "%s: Unable to make %s group on port %u: %s", qUtf8Printable(m_desc),
                       qUtf8Printable(kindText), unsigned(p.port), qUtf8Printable(socket->errorString()));
            delete socket;
            return false;
        }
        QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] {
            if (socket == m_group)
                onGroupReadyRead();
        });
        m_group = socket;
        std::unique_lock lock(m_core->mutex);
        // No delegate call is made for a joined group; the caller learns of it from the return
        // value.
        m_core->groupActive = true;
        return true;
    }

    void leaveGroup()
    {
        if (!m_group)
            return;
        QUdpSocket* g = m_group;
        // Cleared first, so a readyRead still to come fails the comparison in the handler set by
        // join().
        m_group = nullptr;
        g->disconnect(this);
        g->close();
        g->deleteLater();
        qCDebug(TLOG, "%s [%s:%u] entered state %s", qUtf8Printable(m_kindText), qUtf8Printable(m_host),
                unsigned(m_port), "Cancelled");
        std::unique_lock lock(m_core->mutex);
        m_core->groupActive = false;
    }

    // The destructor's last task for the worker. Sockets are deleted at once, on the thread they
    // belong to, and the delegate is told nothing, since the transport is going away. Open writes
    // are only taken off the count.
    void shutdown()
    {
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
            delete m_socket;
            m_socket = nullptr;
        }
        if (m_group) {
            delete m_group;
            m_group = nullptr;
        }
        failWrites(QStringLiteral("The transport was closed"), false);
    }

private:
    // Each handler compares its own socket with m_socket, so a signal of a socket already replaced
    // or dropped is ignored.
    void attach(QAbstractSocket* s)
    {
        QObject::connect(s, &QAbstractSocket::connected, this, [this, s] {
            if (s == m_socket)
                onConnected();
        });
        QObject::connect(s, &QIODevice::readyRead, this, [this, s] {
            if (s == m_socket)
                onReadyRead();
        });
        QObject::connect(s, &QAbstractSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
            if (s == m_socket)
                onError(e);
        });
        QObject::connect(s, &QIODevice::bytesWritten, this, [this, s](qint64 n) {
            if (s == m_socket)
                onBytesWritten(n);
        });
        // A TCP close may come as an error, as this signal, or as both. The first to arrive ends
        // in cancel(), which clears m_socket, so the second finds no match.
        QObject::connect(s, &QAbstractSocket::disconnected, this, [this, s] {
            if (s == m_socket && m_tcp)
                onError(QAbstractSocket::RemoteHostClosedError);
        });
    }

    static DeviceError networkError(const QString& text)
    {
        DeviceError e;
        e.domain = QStringLiteral("network");
        e.description = text;
        return e;
    }

    // fn runs later on the delegate's queue, so whatever it needs has to be captured by value.
    void deliver(DelegateCall fn) { DeviceNetworkTransport::scheduleDelegateFor(m_transport, m_queue, std::move(fn)); }

    void onConnected()
    {
        {
            std::unique_lock lock(m_core->mutex);
            // A link that comes up after another connection was asked for is ended as the new
            // one starts.
            if (m_core->link != m_link)
                return;
            m_core->connecting = false;
            m_core->ready = true;
            m_core->status = QStringLiteral("Connected");
            m_core->descriptor = m_socket->socketDescriptor();
            m_core->socketThread = QThread::currentThread()->objectName();
        }
        qCDebug(TLOG, "%s: Connection state is now %s", qUtf8Printable(m_desc),
                qUtf8Printable(Devices::connectionStateDescription(Devices::ConnectionState::Ready)));
        qCInfo(TLOG, "%s: Connected to device at %s:%u", qUtf8Printable(m_desc), qUtf8Printable(m_host),
               unsigned(m_port));
        if (m_tcp) {
            m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            const int fd = int(m_socket->socketDescriptor());
            // Two seconds of silence bring the first probe, and two probes two seconds apart may
            // go unanswered, so a vanished peer on an idle link is noticed after about 2 + 2 * 2 =
            // 6 seconds.
            const int two = 2;
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &two, sizeof two);
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &two, sizeof two);
            ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &two, sizeof two);
        }
        // Tells cancel() that the delegate has heard of this link, so its end is reported even if
        // a newer connection has been asked for.
        m_up = true;
        deliver([](DeviceTransportDelegate& d, const auto& t) { d.deviceConnected(true, std::nullopt, t); });
        // Sends what was accepted while connecting, in order. A write can raise an error that
        // leads to cancel(), hence the test of m_socket on each round.
        while (!m_waiting.empty() && m_socket) {
            Write w = std::move(m_waiting.front());
            m_waiting.pop_front();
            writeNow(std::move(w));
        }
        // Data may have been buffered before this point, so it is read now instead of waiting for
        // another signal.
        if (m_socket && m_socket->bytesAvailable() > 0)
            onReadyRead();
    }

    void onReadyRead()
    {
        if (!m_tcp) {
            auto* udp = static_cast<QUdpSocket*>(m_socket);
            // Every datagram is delivered whole, an empty one too; reading goes on.
            while (m_socket == udp && udp->hasPendingDatagrams()) {
                const QNetworkDatagram dg = udp->receiveDatagram();
                const QByteArray data = dg.data();
                qCDebug(TLOG, "%s: Read data: %s", qUtf8Printable(m_desc), qUtf8Printable(Devices::hexDump(data)));
                deliver([data](DeviceTransportDelegate& d, const auto& t) { d.deviceSentData(data, std::nullopt, t); });
            }
            return;
        }
        // TCP keeps no message boundaries: one delivery holds whatever has arrived, be it part of
        // a message or several.
        const QByteArray data = m_socket->readAll();
        if (data.isEmpty())
            return;
        qCDebug(TLOG, "%s: Read data: %s", qUtf8Printable(m_desc), qUtf8Printable(Devices::hexDump(data)));
        deliver([data](DeviceTransportDelegate& d, const auto& t) { d.deviceSentData(data, std::nullopt, t); });
    }

    void onGroupReadyRead()
    {
        while (m_group && m_group->hasPendingDatagrams()) {
            // Asked before the datagram is taken, as afterwards it would give the size of the next
            // one.
            const qint64 size = m_group->pendingDatagramSize();
            // Taken off the socket's queue even if it is dropped below; otherwise the loop would
            // meet the same datagram again.
            const QNetworkDatagram dg = m_group->receiveDatagram();
            // A negative limit means none. With a limit of 1024, a message of 1024 bytes passes
            // and one of 1025 is dropped.
            if (m_maxMessage >= 0 && size > m_maxMessage) {
                qCDebug(TLOG, "%s: Dropped a message of %lld bytes, over the limit", qUtf8Printable(m_desc),
                        qlonglong(size));
                continue;
            }
            // Tolerant, so an IPv4 sender also matches when the socket reports it in its
            // IPv6-mapped form.
            if (!m_onlyFrom.isNull() && !dg.senderAddress().isEqual(m_onlyFrom, QHostAddress::TolerantConversion)) {
                qCDebug(TLOG, "%s: Ignored a message from %s", qUtf8Printable(m_desc),
                        qUtf8Printable(dg.senderAddress().toString()));
                continue;
            }
            const QByteArray data = dg.data();
            deliver([data](DeviceTransportDelegate& d, const auto& t) { d.deviceSentData(data, std::nullopt, t); });
            qCDebug(TLOG, "%s: Received %s message from %s: %s", qUtf8Printable(m_kindText),
                    qUtf8Printable(dg.senderAddress().toString()), qUtf8Printable(QString::number(dg.senderPort())),
                    qUtf8Printable(Devices::hexDump(data)));
        }
    }

    void setStatus(const QString& text)
    {
        std::unique_lock lock(m_core->mutex);
        m_core->status = text;
    }

    void setLastError(const QString& text)
    {
        std::unique_lock lock(m_core->mutex);
        m_core->lastError = text;
    }

    // Sorts a socket error by the state of the link: an outdated connection, an attempt that
    // failed, a peer that closed, a datagram that did not get through, or a broken link. All but
    // the datagram case end in cancel().
    void onError(QAbstractSocket::SocketError e)
    {
        if (!m_socket)
            return;
        bool ready = false;
        bool superseded = false;
        {
            std::unique_lock lock(m_core->mutex);
            ready = m_core->ready;
            superseded = m_core->link != m_link;
        }
        // The flags belong to a newer connection, so ready says nothing about this one; cancel()
        // decides whether its end is reported.
        if (superseded) {
            cancel();
            return;
        }
        // Read now, since cancel() gives up the socket.
        const QString text = m_socket->errorString();
        if (!ready) {
            qCCritical(TLOG, "%s: Unable to make connection: %s", qUtf8Printable(m_desc), qUtf8Printable(text));
            setLastError(text);
            cancel();
            return;
        }
        if (m_tcp && e == QAbstractSocket::RemoteHostClosedError) {
            onReadyRead(); // what the peer sent before closing
            qCInfo(TLOG, "%s: Remote end closed connection", qUtf8Printable(m_desc));
            // Set before cancel(), which logs the status it finds.
            setStatus(QStringLiteral("Remote end closed connection"));
            setLastError(text);
            cancel();
            return;
        }
        if (!m_tcp && (e == QAbstractSocket::ConnectionRefusedError || e == QAbstractSocket::DatagramTooLargeError
                       || e == QAbstractSocket::NetworkError)) {
            // A datagram the device did not take; the link itself stays.
            qCCritical(TLOG, "%s: %s", qUtf8Printable(m_desc), qUtf8Printable(text));
            return;
        }
        qCCritical(TLOG, "%s: Error receiving data: %s", qUtf8Printable(m_desc), qUtf8Printable(text));
        setStatus(QStringLiteral("Error receiving data"));
        setLastError(text);
        cancel();
    }

    // Hands one write to the socket, which must be open. A short or refused write is completed
    // with the socket's error; an accepted TCP write is completed later by onBytesWritten().
    void writeNow(Write w)
    {
        const qint64 n = m_socket->write(w.data);
        if (n != w.data.size()) {
            complete(w, networkError(m_socket->errorString()));
            return;
        }
        // No bytes would be reported for an empty TCP write, so it would stay queued; it is
        // complete at once, as a datagram is.
        if (!m_tcp || w.data.isEmpty()) {
            complete(w, std::nullopt);
            return;
        }
        m_writing.push_back(std::move(w));
    }

    void onBytesWritten(qint64 n)
    {
        if (!m_tcp)
            return;
        // Spreads the reported bytes over the queued writes, oldest first. With 10 and 5 bytes
        // queued and n = 12, the first write completes and the second is left with 3, to be
        // finished by a later signal.
        while (n > 0 && !m_writing.empty()) {
            Write& front = m_writing.front();
            const qint64 take = std::min(n, front.remaining);
            front.remaining -= take;
            n -= take;
            if (front.remaining == 0) {
                // Moved out before pop_front(), which destroys the element that front refers to.
                Write done = std::move(front);
                m_writing.pop_front();
                complete(done, std::nullopt);
            }
        }
    }

    // Settles whatever is not yet written out. Writes already handed to the socket come first,
    // then the waiting ones, which keeps the order they were sent in. Without report they are only
    // taken off the count.
    void failWrites(const QString& why, bool report)
    {
        std::deque<Write> all;
        all.swap(m_writing);
        for (Write& w : m_waiting)
            all.push_back(std::move(w));
        m_waiting.clear();
        for (const Write& w : all) {
            if (report)
                complete(w, networkError(why));
            else
                uncount(w.data.size());
        }
    }

    void uncount(qint64 bytes)
    {
        std::unique_lock lock(m_core->mutex);
        m_core->pending -= bytes;
        m_core->pendingDone.notify_all();
    }

    void complete(const Write& w, const std::optional<DeviceError>& error)
    {
        // Counted off before the delegate is told: flush() waits for the bytes to be settled, not
        // for dataSentToDevice() to run.
        uncount(w.data.size());
        // Sensitive data shows only its size in the log; the delegate still gets the bytes.
        auto shown = [&w] {
            return w.sensitive ? QStringLiteral("%1 bytes").arg(w.data.size()) : Devices::hexDumpLimited(w.data);
        };
        if (!error)
            qCDebug(TLOG, "%s: Sent data: %s", qUtf8Printable(m_desc), qUtf8Printable(shown()));
        else
            qCCritical(TLOG, "%s: Unable to send packet %s: %s", qUtf8Printable(m_desc), qUtf8Printable(shown()),
                       qUtf8Printable(error->localizedDescription()));
        // A copy for the queued call, as w does not outlive this function.
        const QByteArray data = w.data;
        deliver([data, error](DeviceTransportDelegate& d, const auto& t) { d.dataSentToDevice(data, error, t); });
    }

    std::shared_ptr<Core> m_core;
    SerialQueue* m_queue = nullptr;
    std::weak_ptr<DeviceTransport> m_transport;
    QString m_desc;
    QString m_kindText;
    QString m_host;
    quint16 m_port = 0;
    bool m_tcp = true;
    qint64 m_maxMessage = -1;
    QHostAddress m_onlyFrom;
    QAbstractSocket* m_socket = nullptr;
    quint64 m_link = 0; // the connection m_socket is
    bool m_up = false;  // whether m_socket's connection was reported up
    QUdpSocket* m_group = nullptr;
    std::deque<Write> m_waiting; // accepted before the link was ready
    std::deque<Write> m_writing; // handed to the socket, not yet written out
    Devices::TaskSink* m_sink = nullptr;
};

namespace {
// Runs fn on the worker's thread. With blocking set it returns once fn is done, which allows fn to
// refer to the caller's locals.
void onWorker(DeviceNetworkTransport::Worker* w, std::function<void()> fn, bool blocking = false)
{
    Devices::runOn(w->sink(), std::move(fn), blocking);
}
} // namespace

namespace {
// Names the link for its thread. A listener on port 5000 without a sender address gives
// "UDP-<multicast>:5000".
QString labelFor(const DeviceTransportType& settings)
{
    if (const auto tcp = settings.tcpSettings())
        return QStringLiteral("TCP-%1:%2").arg(tcp->ipAddr).arg(tcp->ipPort);
    // Used without a check below: the constructor has already ended the process for settings that
    // are neither TCP nor UDP.
    const auto udp = settings.udpSettings();
    if (udp->ipAddr)
        return QStringLiteral("UDP-%1:%2").arg(*udp->ipAddr).arg(udp->ipPort);
    return (udp->listenOnly ? QStringLiteral("UDP-<multicast>:%1") : QStringLiteral("UDP-<UNKNOWN_IP>:%1")).arg(udp->ipPort);
}
} // namespace

DeviceNetworkTransport::DeviceNetworkTransport(const QString& transportDescription, DeviceTransportType settings)
    : m_transportDescription(transportDescription), m_core(std::make_shared<Core>())
{
    const auto id = settings.typeID();
    if (id != DeviceTransportType::TypeID::tcp && id != DeviceTransportType::TypeID::udp)
        qFatal("Incorrect settings applied to DeviceNetworkTransport: %s", qUtf8Printable(settings.description()));
    // Label and queue are read before settings is moved from. setSettings() does not renew them.
    m_label = labelFor(settings);
    m_delegateQueue = settings.delegateQueue();
    m_core->settings = std::move(settings);
}

DeviceNetworkTransport::~DeviceNetworkTransport()
{
    // The timer goes first, because its callback holds a plain pointer to the worker deleted
    // below.
    m_timeout.reset();
    if (m_thread) {
        Worker* w = m_worker;
        // Blocking, so the sockets are gone from their own thread before its event loop is told to
        // quit.
        onWorker(w, [w] { w->shutdown(); }, true);
        m_thread->quit();
        m_thread->wait();
        QL_HANDOFF_ACQUIRE();
        // The worker may be deleted from this thread because its own has ended by now.
        delete m_worker;
        delete m_thread;
    }
}

void DeviceNetworkTransport::setThreadName(const QString& name)
{
    m_threadName = name;
    if (m_thread)
        m_thread->setObjectName(name);
}

QString DeviceNetworkTransport::threadName() const
{
    return m_threadName.isEmpty() ? QStringLiteral("Queue-") + m_label : m_threadName;
}

QString DeviceNetworkTransport::lastError() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->lastError;
}

QString DeviceNetworkTransport::socketThreadName() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->socketThread;
}

// Creates the thread and its worker on first use. Later connections reuse both, so the tasks of
// successive connections run one after another.
void DeviceNetworkTransport::ensureThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(threadName());
    m_worker = new Worker(m_core, m_delegateQueue);
    // The sockets are created later, within the worker's tasks, and so belong to the same thread
    // as the worker.
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

QString DeviceNetworkTransport::description() const
{
    return m_transportDescription;
}

DeviceTransportType DeviceNetworkTransport::settings() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->settings;
}

void DeviceNetworkTransport::setSettings(const DeviceTransportType& settings)
{
    std::unique_lock lock(m_core->mutex);
    // An open connection is not touched; host and port are read anew by the next connect().
    m_core->settings = settings;
}

QString DeviceNetworkTransport::status() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->status;
}

bool DeviceNetworkTransport::connected() const
{
    std::unique_lock lock(m_core->mutex);
    // Stays true after disconnect() until the worker has run cancel().
    return m_core->ready && m_core->hasConnection;
}

bool DeviceNetworkTransport::connecting() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->connecting;
}

qintptr DeviceNetworkTransport::socketDescriptor() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->descriptor;
}

qint64 DeviceNetworkTransport::pendingBytes() const
{
    std::unique_lock lock(m_core->mutex);
    return m_core->pending;
}

std::optional<DeviceNetworkTransport::EndpointParameters> DeviceNetworkTransport::networkParameters(bool) const
{
    // The base class has no endpoint to offer. The TCP and UDP classes override this, and reaching
    // it ends the process.
    qFatal("%s: Subclass DeviceNetworkTransport must implement networkParameters()", qUtf8Printable(description()));
    return std::nullopt;
}

// True means that an attempt was started, not that the link is up; deviceConnected() tells that
// later. For a listener the result is final, because joining waits for the worker.
bool DeviceNetworkTransport::connect()
{
    if (isListenOnly())
        return joinMulticastGroup();
    const std::optional<EndpointParameters> p = networkParameters(false);
    if (!p) {
        qCCritical(TLOG, "%s: Error determining network settings", qUtf8Printable(description()));
        return false;
    }
    ensureThread();
    quint64 link = 0;
    {
        std::unique_lock lock(m_core->mutex);
        // Set here and not on the worker, so sendData() is accepted as soon as connect() returns.
        m_core->hasConnection = true;
        m_core->connecting = true;
        m_core->ready = false;
        m_core->cancelRequested = false;
        m_core->descriptor = -1; // an earlier connection's socket may still be ending
        // From here on the worker sees a connection it still holds as superseded, and leaves these
        // flags alone when ending it.
        link = ++m_core->link;
    }
    const QString desc = description();
    qCDebug(TLOG, "%s: Attempting to connect to device on %s:%u", qUtf8Printable(desc), qUtf8Printable(p->host),
            unsigned(p->port));
    const bool tcp = settings().typeID() == DeviceTransportType::TypeID::tcp;
    Worker* w = m_worker;
    onWorker(w, [w, weak = weak_from_this(), desc, tcp, params = *p, link] { w->start(weak, desc, tcp, params, link); });
    if (tcp && p->connectTimeoutSeconds > 0) {
        m_timeout = Clock::shared().createTimer();
        // The callback only queues a task, because the socket belongs to the worker's thread. The
        // captured link ties it to this attempt.
        m_timeout->setCallback([w, link] { onWorker(w, [w, link] { w->timedOut(link); }); });
        m_timeout->start(p->connectTimeoutSeconds, false);
    }
    return true;
}

// Passes a connected descriptor to the worker, with flags and number set as in connect(). On false
// the descriptor is left open for the caller; after true the worker closes it if the socket cannot
// take it.
bool DeviceNetworkTransport::adoptConnection(qintptr descriptor)
{
    if (settings().typeID() != DeviceTransportType::TypeID::tcp || descriptor < 0)
        return false;
    ensureThread();
    quint64 link = 0;
    {
        std::unique_lock lock(m_core->mutex);
        m_core->hasConnection = true;
        m_core->connecting = true;
        m_core->ready = false;
        m_core->cancelRequested = false;
        m_core->descriptor = -1; // an earlier connection's socket may still be ending
        link = ++m_core->link;
    }
    Worker* w = m_worker;
    onWorker(w, [w, weak = weak_from_this(), desc = description(), descriptor, link] {
        w->adopt(weak, desc, descriptor, link);
    });
    return true;
}

bool DeviceNetworkTransport::joinMulticastGroup()
{
    const std::optional<EndpointParameters> p = networkParameters(true);
    if (!p) {
        qCCritical(TLOG, "%s: Error determining network settings", qUtf8Printable(description()));
        return false;
    }
    const auto udp = settings().udpSettings();
    const QString iface = udp ? udp->multicastInterface : QString();
    // For a listener, ipAddr names the one sender to accept and not a host to connect to.
    const QString onlyFrom = udp && udp->ipAddr ? *udp->ipAddr : QString();
    ensureThread();
    bool ok = false;
    Worker* w = m_worker;
    // This call has to block: ok is captured by reference and returned right after.
    onWorker(
        w,
        [&ok, w, weak = weak_from_this(), desc = description(), kind = m_transportDescription, params = *p, iface,
         onlyFrom] { ok = w->join(weak, desc, kind, params, iface, onlyFrom); },
        true);
    return ok;
}

bool DeviceNetworkTransport::disconnect(const std::optional<QString>& status)
{
    // Null before the first connection; the checks of groupActive and hasConnection return before
    // it would be used.
    Worker* w = m_worker;
    // Asked before locking, because the UDP version reads settings(), which takes the same
    // non-recursive mutex.
    const bool listenOnly = isListenOnly();
    std::unique_lock lock(m_core->mutex);
    m_core->status = status.value_or(QStringLiteral("Disconnected"));
    if (listenOnly) {
        if (!m_core->groupActive) {
            // Unlocked before logging, because description() in the subclasses reads settings()
            // under this mutex.
            lock.unlock();
            qCCritical(TLOG, "%s: Trying to disconnect listen-only network connection that isn't active",
                       qUtf8Printable(description()));
            return false;
        }
        // Cleared already here, so a second disconnect() is refused even if the worker has not
        // left the group yet.
        m_core->groupActive = false;
        lock.unlock();
        onWorker(w, [w] { w->leaveGroup(); });
        return true;
    }
    if (!m_core->hasConnection) {
        lock.unlock();
        qCCritical(TLOG, "%s: Trying to disconnect network connection that isn't connected", qUtf8Printable(description()));
        return false;
    }
    if (m_core->cancelRequested) {
        lock.unlock();
        qCCritical(TLOG, "%s: Trying to disconnect network connection that isn't active", qUtf8Printable(description()));
        return false;
    }
    // hasConnection stays set until the worker runs cancel(), which also reports the end to the
    // delegate.
    m_core->cancelRequested = true;
    lock.unlock();
    onWorker(w, [w] { w->cancel(); });
    return true;
}

// True means that the data was accepted; whether it was written comes later through
// dataSentToDevice().
bool DeviceNetworkTransport::sendData(const QByteArray& data, bool sensitive)
{
    {
        std::unique_lock lock(m_core->mutex);
        if (!m_core->hasConnection || m_core->cancelRequested) {
            lock.unlock();
            qCCritical(TLOG, "%s: Trying to write, but no connection is open", qUtf8Printable(description()));
            return false;
        }
        // Counted before the task is queued, so a flush() right after this call already sees the
        // bytes, and the worker cannot take them off first.
        m_core->pending += data.size();
    }
    Worker* w = m_worker;
    onWorker(w, [w, data, sensitive] { w->write(data, sensitive); });
    return true;
}

// Waits until accepted writes are settled, by success or by failure, or until the limit passes.
// Giving up is only logged, and the writes stay queued.
void DeviceNetworkTransport::flush()
{
    // This thread does the writing, so waiting here would hold up the very work waited for.
    if (m_thread && QThread::currentThread() == m_thread)
        return;
    double limit = 3.0;
    // A TCP connect time-out of 10 gives a limit of 10 s and 0.5 gives half a second; UDP, zero or
    // a value that is not finite keeps 3 s.
    if (const auto tcp = settings().tcpSettings(); tcp && std::isfinite(tcp->connectTimeout) && tcp->connectTimeout > 0)
        limit = std::min(tcp->connectTimeout, 3600.0);
    // One fixed deadline for the whole wait: progress on some writes does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(limit * 1000));
    std::unique_lock lock(m_core->mutex);
    // Checked again after each wake-up, since a completed write signals even when others remain.
    while (m_core->pending > 0) {
        if (m_core->pendingDone.wait_until(lock, deadline) == std::cv_status::timeout && m_core->pending > 0) {
            const qint64 left = m_core->pending;
            lock.unlock();
            qCCritical(TLOG, "%s: flush() gave up after %.1f s with %lld bytes still to be written",
                       qUtf8Printable(description()), limit, qlonglong(left));
            return;
        }
    }
}

// ---- TCP ----

DeviceTcpTransport::DeviceTcpTransport(NetworkTcpSettings settings)
    : DeviceNetworkTransport(QStringLiteral("TCP/IP"), DeviceTransportType(std::move(settings)))
{
}

DeviceTcpTransport::DeviceTcpTransport(DeviceTransportType settings)
    : DeviceNetworkTransport(QStringLiteral("TCP/IP"), std::move(settings))
{
}

QString DeviceTcpTransport::description() const
{
    const auto s = settings().tcpSettings();
    return s ? QStringLiteral("TCP %1:%2").arg(s->ipAddr).arg(s->ipPort) : QStringLiteral("TCP 0.0.0.0:0");
}

std::optional<DeviceNetworkTransport::EndpointParameters> DeviceTcpTransport::networkParameters(bool) const
{
    // UDP settings pass the base class's check as well; here they give no endpoint, so connect()
    // returns false.
    const auto s = settings().tcpSettings();
    if (!s)
        return std::nullopt;
    if (s->ipPort == 0) {
        qCCritical(TLOG, "Invalid port: %hu", s->ipPort);
        return std::nullopt;
    }
    EndpointParameters p;
    p.host = s->ipAddr;
    p.port = s->ipPort;
    p.maxMessageSize = -1;
    // Whole seconds, as the time-out option takes them; at least one, at most an hour.
    const double t = s->connectTimeout;
    // 2.9 becomes 2, 0.4 becomes 1 and 7200 becomes 3600. NaN and infinity are sorted out first
    // and become 3.
    p.connectTimeoutSeconds = std::isfinite(t) ? int(std::clamp(std::trunc(t), 1.0, 3600.0)) : 3;
    return p;
}

// ---- UDP ----

DeviceUdpTransport::DeviceUdpTransport(NetworkUdpSettings settings)
    : DeviceNetworkTransport(QStringLiteral("UDP"), DeviceTransportType(std::move(settings)))
{
}

DeviceUdpTransport::DeviceUdpTransport(DeviceTransportType settings)
    : DeviceNetworkTransport(QStringLiteral("UDP"), std::move(settings))
{
}

QString DeviceUdpTransport::description() const
{
    const auto s = settings().udpSettings();
    if (!s)
        return QStringLiteral("UDP 0.0.0.0:0");
    return QStringLiteral("UDP %1:%2").arg(s->ipAddr.value_or(QStringLiteral("0.0.0.0"))).arg(s->ipPort);
}

// Read from the current settings on each call, so connect() and disconnect() choose the listening
// path by what is set at that moment.
bool DeviceUdpTransport::isListenOnly() const
{
    const auto s = settings().udpSettings();
    return s && s->listenOnly;
}

// Gives the group to listen to when multicast is set, otherwise the device to send to. The port is
// the same setting in both cases, and zero is refused.
std::optional<DeviceNetworkTransport::EndpointParameters> DeviceUdpTransport::networkParameters(bool multicast) const
{
    const auto s = settings().udpSettings();
    if (!s)
        return std::nullopt;
    EndpointParameters p;
    if (multicast) {
        p.host = s->multicastAddress;
    } else {
        if (!s->ipAddr || s->ipAddr->isEmpty())
            return std::nullopt; // no device to talk to
        p.host = *s->ipAddr;
    }
    if (s->ipPort == 0) {
        qCCritical(TLOG, "Invalid port: %hu", s->ipPort);
        return std::nullopt;
    }
    p.port = s->ipPort;
    // Applied by join() alone; a connected UDP socket delivers datagrams without this limit.
    p.maxMessageSize = s->maxMessageSize;
    // Broadcast concerns sending, so it is left off for a listener even when the settings ask for
    // it.
    p.broadcast = s->broadcast && !multicast;
    return p;
}
