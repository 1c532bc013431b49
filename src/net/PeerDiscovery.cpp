/*
 * Lets stations find each other by UDP multicast, by DNS-SD through avahi, or by several ways at
 * once, and reports what is heard through peerFound. The multicast way sends a CBOR announcement
 * from a timer and checks received datagrams with readAnnouncement. The avahi way works through
 * callbacks on a poll thread: browsed starts a resolver, and resolved posts its result to the
 * owner's thread. State shared with those callbacks is changed under Private::Lock. Advertising
 * and browsing start and stop independently, and the station's own ID is kept to drop its own
 * announcements.
 */
#include "net/PeerDiscovery.h"

#include <algorithm>
#include <QCborMap>
#include <QCborValue>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QUdpSocket>

#include "platform/Clock.h"

#ifdef QL_HAVE_AVAHI
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/address.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#endif

Q_LOGGING_CATEGORY(lcDiscovery, "quorvel.net.discovery")

QByteArray PeerDiscovery::announcement(const QString& service, const QuorvelPeerID& peer, quint16 port)
{
    QCborMap m;
    // readAnnouncement accepts a map of exactly these four entries, so a key added only here would
    // make receivers drop the whole announcement.
    m.insert(QStringLiteral("service"), service);
    m.insert(QStringLiteral("version"), 1);
    m.insert(QStringLiteral("peer"), peer.toCbor());
    m.insert(QStringLiteral("port"), port);
    return m.toCborValue().toCbor();
}

std::optional<PeerDiscovery::Announcement> PeerDiscovery::readAnnouncement(const QByteArray& data,
                                                                           const QString& service)
{
    // Checked before parsing, so an oversized datagram costs no CBOR work.
    if (data.size() > kMaxAnnouncementBytes)
        return std::nullopt;
    QCborParserError error;
    const QCborValue v = QCborValue::fromCbor(data, &error);
    if (error.error != QCborError::NoError || !v.isMap())
        return std::nullopt;
    const QCborMap m = v.toMap();
    // The four expected keys are all checked here and below, so a size of four leaves no room for
    // an extra one. A missing or non-integer version reads as -1 and fails the comparison with 1.
    if (m.size() != 4 || m.value(QStringLiteral("service")).toString() != service ||
        m.value(QStringLiteral("version")).toInteger(-1) != 1)
        return std::nullopt;
    const QCborValue port = m.value(QStringLiteral("port"));
    // The range is tested on the 64-bit integer, before the cast to quint16: 70000 would otherwise
    // wrap to 4464 and name a wrong port.
    if (!port.isInteger() || port.toInteger() <= 0 || port.toInteger() > 65535)
        return std::nullopt;
    const auto peer = QuorvelPeerID::fromCbor(m.value(QStringLiteral("peer")));
    if (!peer)
        return std::nullopt;
    return Announcement{*peer, quint16(port.toInteger())};
}

// ---- multicast ----

MulticastPeerDiscovery::MulticastPeerDiscovery(const QString& service, const QuorvelNetEndpoints& endpoints,
                                               Clock& clock, QObject* parent)
    : PeerDiscovery(parent), m_service(service), m_endpoints(endpoints), m_clock(clock)
{
}

MulticastPeerDiscovery::~MulticastPeerDiscovery()
{
    // Stops the timer first, because its callback holds a pointer to this object. The sockets are
    // children of this object, so QObject deletes whatever is still left of them.
    stopAdvertising();
    stopBrowsing();
}

bool MulticastPeerDiscovery::startAdvertising(const QuorvelPeerID& me, quint16 port)
{
    // Stored before anything is sent, because announce reads both. A second call while advertising
    // keeps the socket and the timer, and the next datagram carries the new ID and port.
    m_me = me;
    m_port = port;
    if (!m_sender) {
        m_sender = new QUdpSocket(this);
        m_sender->setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system pick a free source port. Receivers take the station's port from
        // the announcement, not from the datagram.
        if (!m_sender->bind(QHostAddress::AnyIPv4, 0)) {
            qCWarning(lcDiscovery, "Warning: cannot open the announcement socket: %s",
                      qUtf8Printable(m_sender->errorString()));
            delete m_sender;
            // Back to null, so that the next call builds a fresh socket instead of using an
            // unbound one.
            m_sender = nullptr;
            return false;
        }
        // The local network only.
        m_sender->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        // Loopback lets other programs on this computer hear the announcement. This station hears
        // it too when browsing, and readDatagrams drops it by its UUID.
        m_sender->setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
        if (!m_endpoints.interfaceName.isEmpty())
            m_sender->setMulticastInterface(QNetworkInterface::interfaceFromName(m_endpoints.interfaceName));
    }
    if (!m_timer) {
        m_timer = m_clock.createTimer();
        m_timer->setCallback([this] { announce(); });
    }
    // Set before announce, which does nothing while the flag is false. The direct call sends the
    // first datagram at once, so others need not wait a whole interval.
    m_advertising = true;
    m_timer->start(m_endpoints.announceInterval, true);
    announce();
    return true;
}

void MulticastPeerDiscovery::stopAdvertising()
{
    // The socket and the timer are kept for the next start. The flag alone already makes announce
    // return early.
    m_advertising = false;
    if (m_timer)
        m_timer->stop();
}

void MulticastPeerDiscovery::announce()
{
    if (!m_advertising || !m_sender)
        return;
    const QByteArray data = announcement(m_service, m_me, m_port);
    // writeDatagram returns -1 on failure. That does not end advertising: a later announcement can
    // get through once the network is back.
    if (m_sender->writeDatagram(data, m_endpoints.multicastGroup, m_endpoints.multicastPort) != data.size())
        qCDebug(lcDiscovery, "Announcement not sent: %s", qUtf8Printable(m_sender->errorString()));
}

bool MulticastPeerDiscovery::startBrowsing(const QuorvelPeerID& me)
{
    m_me = me;
    if (!m_receiver) {
        // Kept in a local variable until bind and join have both worked, so a failed start leaves
        // m_receiver null and can be tried again.
        auto* socket = new QUdpSocket(this);
        socket->setProxy(QNetworkProxy::NoProxy);
        // Sharing the port lets several programs on one computer listen for announcements; without
        // it the second bind would fail.
        if (!socket->bind(QHostAddress::AnyIPv4, m_endpoints.multicastPort,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            qCWarning(lcDiscovery, "Warning: cannot listen for announcements on port %u: %s",
                      unsigned(m_endpoints.multicastPort), qUtf8Printable(socket->errorString()));
            delete socket;
            return false;
        }
        // Has to follow bind, since Qt joins a group only on a bound socket. With no interface
        // name the system chooses the interface.
        const bool joined = m_endpoints.interfaceName.isEmpty()
                                ? socket->joinMulticastGroup(m_endpoints.multicastGroup)
                                : socket->joinMulticastGroup(m_endpoints.multicastGroup,
                                                             QNetworkInterface::interfaceFromName(m_endpoints.interfaceName));
        if (!joined) {
            qCWarning(lcDiscovery, "Warning: cannot join the announcement group %s: %s",
                      qUtf8Printable(m_endpoints.multicastGroup.toString()), qUtf8Printable(socket->errorString()));
            delete socket;
            return false;
        }
        connect(socket, &QUdpSocket::readyRead, this, &MulticastPeerDiscovery::readDatagrams);
        m_receiver = socket;
    }
    m_browsing = true;
    return true;
}

void MulticastPeerDiscovery::stopBrowsing()
{
    m_browsing = false;
    if (m_receiver) {
        // This can be called from a peerFound handler, while the socket is still delivering
        // readyRead, so the socket is deleted later and not here. The null pointer ends the loop
        // in readDatagrams and makes the next startBrowsing open a new socket.
        m_receiver->disconnect(this);
        m_receiver->close();
        m_receiver->deleteLater();
        m_receiver = nullptr;
    }
}

void MulticastPeerDiscovery::readDatagrams()
{
    // One readyRead can stand for several datagrams, so the queue is read until it is empty.
    // m_receiver is tested on each turn because a peerFound handler may have called stopBrowsing.
    while (m_receiver && m_receiver->hasPendingDatagrams()) {
        // Asks for 2049 bytes: a longer datagram is cut to that size and still fails the 2048-byte
        // limit, whereas one cut to 2048 could pass as whole.
        const QNetworkDatagram dg = m_receiver->receiveDatagram(kMaxAnnouncementBytes + 1);
        if (!m_browsing)
            continue;
        const auto a = readAnnouncement(dg.data(), m_service);
        if (!a || a->peer.uuid == m_me.uuid)
            continue;
        QHostAddress from = dg.senderAddress();
        bool ok = false;
        // Also succeeds for an IPv4 address mapped into IPv6, so such a sender is reported as
        // plain IPv4.
        const quint32 v4 = from.toIPv4Address(&ok);
        if (ok)
            from = QHostAddress(v4);
        emit peerFound(a->peer, from, a->port);
    }
}

// ---- DNS-SD ----

QByteArray DnsSdPeerDiscovery::serviceType(const QString& service)
{
    return "_" + service.toUtf8() + "._tcp";
}

#ifdef QL_HAVE_AVAHI

// State of the avahi way. The callbacks get a pointer to this struct as userdata, so it must
// outlive the client.
struct DnsSdPeerDiscovery::Private {
    DnsSdPeerDiscovery* owner = nullptr;
    QByteArray type;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    QuorvelPeerID me;
    QByteArray instanceName;
    quint16 port = 0;
    bool advertising = false;
    bool browsing = false;

    // Holds the poll's lock for one scope. avahi runs the callbacks with this lock already held
    // and forbids taking it on the poll thread, so a callback must not create a Lock. The poll
    // must exist, hence the ensureClient call or null test before each use.
    struct Lock {
        AvahiThreadedPoll* p;
        explicit Lock(AvahiThreadedPoll* poll) : p(poll) { avahi_threaded_poll_lock(p); }
        ~Lock() { avahi_threaded_poll_unlock(p); }
    };

    bool ensureClient()
    {
        // The poll and the client are made on first use and then shared by advertising and
        // browsing until the destructor. On failure both stay null, so a later start tries again.
        if (client)
            return true;
        poll = avahi_threaded_poll_new();
        if (!poll)
            return false;
        int error = 0;
        // avahi may call clientChanged from inside this call, before client is assigned, so that
        // callback must not rely on the member. The poll thread starts only afterwards, which is
        // why no lock is needed here.
        client = avahi_client_new(avahi_threaded_poll_get(poll), AvahiClientFlags(0), &Private::clientChanged, this,
                                  &error);
        if (!client) {
            qCWarning(lcDiscovery, "Warning: the avahi daemon does not answer: %s", avahi_strerror(error));
            avahi_threaded_poll_free(poll);
            poll = nullptr;
            return false;
        }
        avahi_threaded_poll_start(poll);
        return true;
    }

    static void clientChanged(AvahiClient*, AvahiClientState state, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        if (state == AVAHI_CLIENT_FAILURE)
            qCWarning(lcDiscovery, "Warning: the avahi daemon went away");
        Q_UNUSED(self);
    }

    // On the poll thread, with its lock held.
    void registerService()
    {
        // Reached from startAdvertising under Lock, or from groupChanged through rename. A
        // collision reported after stopAdvertising ends here, because advertising is false.
        if (!client || !advertising)
            return;
        if (!group)
            group = avahi_entry_group_new(client, &Private::groupChanged, this);
        if (!group)
            return;
        // Empties the group so that it can be filled again with a new name or port, without
        // entries left from an earlier registration.
        avahi_entry_group_reset(group);
        // resolved looks for these two prefixes. A TXT string holds at most 255 bytes, and "name="
        // with 200 bytes of text makes 205.
        const QByteArray peerText = "peer=" + me.uuid.toByteArray(QUuid::WithoutBraces);
        const QByteArray nameText = "name=" + me.displayName.toUtf8().left(200);
        AvahiStringList* txt = avahi_string_list_new(peerText.constData(), nameText.constData(), nullptr);
        const int r = avahi_entry_group_add_service_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
                                                           instanceName.constData(), type.constData(), nullptr,
                                                           nullptr, port, txt);
        avahi_string_list_free(txt);
        // A name clash can show up here, or later in groupChanged when another station on the
        // network holds the name. Both go on through rename.
        if (r == AVAHI_ERR_COLLISION) {
            rename();
            return;
        }
        if (r < 0 || avahi_entry_group_commit(group) < 0)
            qCWarning(lcDiscovery, "Warning: cannot register the station with the avahi daemon: %s", avahi_strerror(r));
    }

    void rename()
    {
        // "Station" becomes "Station #2", then "Station #3". avahi allocates the result, so it is
        // copied into instanceName before it is freed. The peer ID in the TXT record stays the
        // same, so others still recognise the station.
        char* alt = avahi_alternative_service_name(instanceName.constData());
        instanceName = alt;
        avahi_free(alt);
        registerService();
    }

    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        if (state == AVAHI_ENTRY_GROUP_COLLISION)
            self->rename();
    }

    static void browsed(AvahiServiceBrowser*, AvahiIfIndex iface, AvahiProtocol protocol, AvahiBrowserEvent event,
                        const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        // Only new services are followed up; a removal is ignored, as peerFound has no counterpart
        // for a station that leaves.
        if (event != AVAHI_BROWSER_NEW || !self->client)
            return;
        // The pointer is not stored, because resolved frees the resolver itself. A station seen on
        // two interfaces is resolved once for each.
        avahi_service_resolver_new(self->client, iface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                   AvahiLookupFlags(0), &Private::resolved, self);
    }

    static void resolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                         const char*, const char*, const char*, const AvahiAddress* address, uint16_t port,
                         AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
    {
        auto* self = static_cast<Private*>(userdata);
        if (event == AVAHI_RESOLVER_FOUND && address && port > 0) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            QUuid uuid;
            QString name;
            // The entries may come in any order, and others are skipped. mid(5) drops the five
            // characters of "peer=" or "name=".
            for (AvahiStringList* p = txt; p; p = avahi_string_list_get_next(p)) {
                const QByteArray entry(reinterpret_cast<const char*>(avahi_string_list_get_text(p)),
                                       qsizetype(avahi_string_list_get_size(p)));
                if (entry.startsWith("peer="))
                    uuid = QUuid::fromString(QLatin1String(entry.mid(5)));
                else if (entry.startsWith("name="))
                    name = QString::fromUtf8(entry.mid(5)).left(1000);
            }
            const QHostAddress host(QString::fromLatin1(text));
            if (!uuid.isNull() && !host.isNull()) {
                // This runs on the poll thread, so the signal is queued to the owner's thread.
                // browsing and me are tested only there, when the call is delivered: a result
                // still queued when stopBrowsing is called is dropped, and so is this station's
                // own service.
                QPointer<DnsSdPeerDiscovery> owner(self->owner);
                const QuorvelPeerID peer{uuid, name};
                QMetaObject::invokeMethod(
                    self->owner,
                    [owner, peer, host, port] {
                        if (owner && owner->d->browsing && peer.uuid != owner->d->me.uuid)
                            emit owner->peerFound(peer, host, port);
                    },
                    Qt::QueuedConnection);
            }
        }
        // Reached on failure too, since each resolver is used for one result and nothing else
        // would free it.
        avahi_service_resolver_free(r);
    }
};

bool DnsSdPeerDiscovery::isAvailable()
{
    return true;
}

bool DnsSdPeerDiscovery::daemonAnswers()
{
    // Tests with a poll and client of its own, so a running discovery is not touched. The poll
    // never has to run, because the client's state can be read right after creation. The client is
    // freed first, as it uses the poll.
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (!poll)
        return false;
    int error = 0;
    AvahiClient* client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    const bool ok = client && avahi_client_get_state(client) == AVAHI_CLIENT_S_RUNNING;
    if (client)
        avahi_client_free(client);
    avahi_simple_poll_free(poll);
    return ok;
}

DnsSdPeerDiscovery::DnsSdPeerDiscovery(const QString& service, QObject* parent)
    : PeerDiscovery(parent), d(std::make_unique<Private>())
{
    d->owner = this;
    d->type = serviceType(service);
}

DnsSdPeerDiscovery::~DnsSdPeerDiscovery()
{
    // The order matters: once the thread has stopped no callback can run, so the client can be
    // freed without the lock, and the poll it uses goes last.
    if (d->poll)
        avahi_threaded_poll_stop(d->poll);
    if (d->client)
        avahi_client_free(d->client); // frees the group and the browser
    if (d->poll)
        avahi_threaded_poll_free(d->poll);
}

bool DnsSdPeerDiscovery::startAdvertising(const QuorvelPeerID& me, quint16 port)
{
    if (!d->ensureClient())
        return false;
    Private::Lock lock(d->poll);
    d->me = me;
    d->port = port;
    // Stations without a display name share this fallback; rename then tells their instances
    // apart.
    d->instanceName = me.displayName.isEmpty() ? QByteArrayLiteral("QuorvelLogger") : me.displayName.toUtf8().left(60);
    d->advertising = true;
    d->registerService();
    return true;
}

void DnsSdPeerDiscovery::stopAdvertising()
{
    if (!d->poll)
        return;
    Private::Lock lock(d->poll);
    d->advertising = false;
    // Freeing the group withdraws the service. The client and the poll stay, so browsing goes on
    // and a later start creates a new group.
    if (d->group) {
        avahi_entry_group_free(d->group);
        d->group = nullptr;
    }
}

bool DnsSdPeerDiscovery::startBrowsing(const QuorvelPeerID& me)
{
    if (!d->ensureClient())
        return false;
    Private::Lock lock(d->poll);
    d->me = me;
    d->browsing = true;
    // A running browser is kept, as a second one would report every station again.
    if (!d->browser)
        d->browser = avahi_service_browser_new(d->client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, d->type.constData(),
                                               nullptr, AvahiLookupFlags(0), &Private::browsed, d.get());
    return d->browser != nullptr;
}

void DnsSdPeerDiscovery::stopBrowsing()
{
    if (!d->poll)
        return;
    Private::Lock lock(d->poll);
    d->browsing = false;
    if (d->browser) {
        avahi_service_browser_free(d->browser);
        d->browser = nullptr;
    }
}

bool DnsSdPeerDiscovery::isAdvertising() const
{
    return d->advertising;
}

bool DnsSdPeerDiscovery::isBrowsing() const
{
    return d->browsing;
}

#else

// Empty but complete, as unique_ptr needs to destroy it. d stays null in this build, so the stub
// methods must not follow it.
struct DnsSdPeerDiscovery::Private {
};

bool DnsSdPeerDiscovery::isAvailable()
{
    return false;
}
bool DnsSdPeerDiscovery::daemonAnswers()
{
    return false;
}
DnsSdPeerDiscovery::DnsSdPeerDiscovery(const QString&, QObject* parent) : PeerDiscovery(parent) {}
DnsSdPeerDiscovery::~DnsSdPeerDiscovery() = default;
bool DnsSdPeerDiscovery::startAdvertising(const QuorvelPeerID&, quint16)
{
    return false;
}
void DnsSdPeerDiscovery::stopAdvertising() {}
bool DnsSdPeerDiscovery::startBrowsing(const QuorvelPeerID&)
{
    return false;
}
void DnsSdPeerDiscovery::stopBrowsing() {}
bool DnsSdPeerDiscovery::isAdvertising() const
{
    return false;
}
bool DnsSdPeerDiscovery::isBrowsing() const
{
    return false;
}
#endif

// ---- both ways ----

CombinedPeerDiscovery::CombinedPeerDiscovery(std::vector<std::unique_ptr<PeerDiscovery>> parts, QObject* parent)
    : PeerDiscovery(parent)
    , m_parts(std::move(parts))
{
    // Signal to signal: whatever a part hears is passed on unchanged, without removing duplicates.
    for (const auto& part : m_parts)
        connect(part.get(), &PeerDiscovery::peerFound, this, &PeerDiscovery::peerFound);
}

CombinedPeerDiscovery::~CombinedPeerDiscovery() = default;

bool CombinedPeerDiscovery::startAdvertising(const QuorvelPeerID& me, quint16 port)
{
    bool any = false;
    // A part already running is left alone and counts as started, so a repeated call retries only
    // those that failed; a new port reaches a running part only after stopAdvertising. The call
    // stands left of || because "any || start" would skip the remaining parts after the first
    // success.
    for (const auto& part : m_parts)
        if (!part->isAdvertising())
            any = part->startAdvertising(me, port) || any;
        else
            any = true;
    return any;
}

void CombinedPeerDiscovery::stopAdvertising()
{
    for (const auto& part : m_parts)
        part->stopAdvertising();
}

bool CombinedPeerDiscovery::startBrowsing(const QuorvelPeerID& me)
{
    bool any = false;
    // Same pattern as startAdvertising: every idle part is tried even after one has started. With
    // no parts the result is false.
    for (const auto& part : m_parts)
        if (!part->isBrowsing())
            any = part->startBrowsing(me) || any;
        else
            any = true;
    return any;
}

void CombinedPeerDiscovery::stopBrowsing()
{
    for (const auto& part : m_parts)
        part->stopBrowsing();
}

bool CombinedPeerDiscovery::isAdvertising() const
{
    // True as soon as one part advertises, so it does not tell whether all of them do.
    return std::any_of(m_parts.begin(), m_parts.end(), [](const auto& p) { return p->isAdvertising(); });
}

bool CombinedPeerDiscovery::isBrowsing() const
{
    return std::any_of(m_parts.begin(), m_parts.end(), [](const auto& p) { return p->isBrowsing(); });
}
