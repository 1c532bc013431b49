/*
 * Joins this station to its contest's network, keeps one connection per peer and passes packets
 * between the peers and the handler. start() reads the passphrase and beginJoin() then listens and
 * starts discovery; peerFound() opens outgoing connections and accept() takes incoming ones. Both
 * kinds go through watch(), and connectionEstablished() enters them in the shared maps that
 * sending and the peer limit rely on. connectionClosed() takes them out again, while invalidate()
 * drops everything at once and makes callbacks still waiting from that join do nothing.
 */
#include "net/QuorvelNetSession.h"

#include <QHashFunctions>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include "io/TcpListener.h"
#include "net/PeerConnection.h"
#include "net/PeerDiscovery.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"

Q_LOGGING_CATEGORY(lcSession, "quorvel.net.session")

namespace {
constexpr qsizetype kMaxNameLength = 1000;
}

QString QuorvelPeerID::description() const
{
    return QStringLiteral("%1 %2").arg(displayName, uuid.toString());
}

QCborMap QuorvelPeerID::toCbor() const
{
    QCborMap m;
    m.insert(QStringLiteral("uuid"), QCborValue(uuid));
    m.insert(QStringLiteral("displayName"), displayName);
    return m;
}

std::optional<QuorvelPeerID> QuorvelPeerID::fromCbor(const QCborValue& value, QLError* error)
{
    if (!value.isMap()) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The peer ID is not a record."));
        return std::nullopt;
    }
    const QCborMap m = value.toMap();
    if (m.size() != 2) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The peer ID holds unknown keys."));
        return std::nullopt;
    }
    // A map with two other keys passes the size check, but value() then gives an undefined value,
    // which is neither a UUID nor a string and so fails the next test.
    const QCborValue uuid = m.value(QStringLiteral("uuid"));
    const QCborValue name = m.value(QStringLiteral("displayName"));
    // A null UUID is rejected because isNull() means "no peer" in the session. A name of 1,000
    // characters passes, one of 1,001 does not, and an empty name is allowed.
    if (!uuid.isUuid() || uuid.toUuid().isNull() || !name.isString() || name.toString().size() > kMaxNameLength) {
        failWith(error, QStringLiteral("Invalid archive"), QStringLiteral("The peer ID cannot be read."));
        return std::nullopt;
    }
    return QuorvelPeerID{uuid.toUuid(), name.toString()};
}

bool operator<(const QuorvelPeerID& a, const QuorvelPeerID& b)
{
    // Both stations must reach the same order, or each could keep a different one of two crossing
    // connections. The 16 RFC 4122 bytes are the same on every platform; the name counts only
    // between equal UUIDs.
    const QByteArray x = a.uuid.toRfc4122(), y = b.uuid.toRfc4122();
    if (x != y)
        return x < y;
    return a.displayName < b.displayName;
}

size_t qHash(const QuorvelPeerID& peer, size_t seed) noexcept
{
    // Uses the same two fields as operator==, so equal IDs hash alike.
    return qHashMulti(seed, peer.uuid, peer.displayName);
}

QString QuorvelNetSession::passphraseKey(const QString& contestName)
{
    return QStringLiteral("QuorvelNetPassphrase ") + contestName;
}

QuorvelNetDiscoveryMethod QuorvelNetSession::discoveryMethodFromSetting(const QString& text)
{
    if (text.compare(QLatin1String("Multicast"), Qt::CaseInsensitive) == 0)
        return QuorvelNetDiscoveryMethod::multicast;
    if (text.compare(QLatin1String("DNS-SD"), Qt::CaseInsensitive) == 0)
        return QuorvelNetDiscoveryMethod::dnsSd;
    // "None" also ends up here: discovery can be turned off only through setDiscoveryMethod().
    return QuorvelNetDiscoveryMethod::automatic;
}

struct QuorvelNetSession::Private {
    QuorvelNetSessionHandler* handler = nullptr;
    SecretStore* secrets = nullptr;
    Clock* clock = nullptr;
    QString contestName;
    QDateTime contestStart;
    QuorvelNetEndpoints endpoints;
    QuorvelNetDiscoveryMethod method = QuorvelNetDiscoveryMethod::automatic;
    QuorvelPeerID me;
    QByteArray contestKey;
    bool started = false;
    quint64 generation = 0; // a passphrase read that comes back after a leave is dropped
    TcpListener* listener = nullptr;
    std::unique_ptr<PeerDiscovery> discovery;
    QList<PeerConnection*> connections;     // every connection, in any state
    QHash<QUuid, PeerConnection*> active;    // the one connection per connected peer
    QList<QuorvelPeerID> order;              // connected peers in the order they came
    QSet<QUuid> refused;                     // stations that failed the passphrase: not again
    QSet<QUuid> deferred;                    // stations this one connects to a little later

    // Counts outgoing connections that are not yet established. They are added to the active peers
    // when the limit is checked, so that several attempts at once cannot overbook the free places.
    int pendingInitiated() const
    {
        int n = 0;
        for (PeerConnection* c : connections)
            if (c->role() == PeerConnection::Role::initiator && c->state() != PeerConnection::State::established &&
                c->state() != PeerConnection::State::closed)
                ++n;
        return n;
    }
    bool hasConnectionTo(const QUuid& uuid) const
    {
        for (PeerConnection* c : connections)
            if (c->state() != PeerConnection::State::closed && c->remote().uuid == uuid)
                return true;
        return false;
    }
};

QuorvelNetSession::QuorvelNetSession(const QString& serviceString, const QString& identity, quint64 maxPeers,
                                     const QString& displayName, QuorvelNetSessionHandler* handler,
                                     SecretStore& secrets, Clock& clock, QObject* parent)
    : QObject(parent), m_serviceString(serviceString), m_identityString(identity), m_maxNumPeers(maxPeers),
      m_displayName(displayName), d(std::make_unique<Private>())
{
    d->handler = handler;
    d->secrets = &secrets;
    d->clock = &clock;
    initializeSession();
}

QuorvelNetSession::~QuorvelNetSession()
{
    // Cleared first so that nothing during the teardown can call the handler.
    d->handler = nullptr;
    const QList<PeerConnection*> all = d->connections;
    d->connections.clear();
    for (PeerConnection* c : all) {
        // Signals are cut before the close, so connectionClosed() cannot run on a session that is
        // being destroyed.
        c->disconnect(this);
        c->closeQuietly();
        // Deleted here because the QObject base would delete its children only after the members,
        // d among them, are gone.
        delete c;
    }
}

void QuorvelNetSession::setHandler(QuorvelNetSessionHandler* handler)
{
    d->handler = handler;
}

void QuorvelNetSession::setContest(const QString& contestName, const QDateTime& contestStart)
{
    d->contestName = contestName;
    d->contestStart = contestStart;
}

void QuorvelNetSession::setEndpoints(const QuorvelNetEndpoints& endpoints)
{
    d->endpoints = endpoints;
}

void QuorvelNetSession::setDiscoveryMethod(QuorvelNetDiscoveryMethod method)
{
    d->method = method;
}

void QuorvelNetSession::initializeSession()
{
    d->me = QuorvelPeerID{QUuid::createUuid(), m_displayName};
}

void QuorvelNetSession::start(bool afterWake)
{
    Q_UNUSED(afterWake);
    m_aboutToSleep = false;
    if (d->started)
        return;
    // Of two starts made before the passphrase arrives, only the later one goes on: the earlier
    // callback finds a newer number and returns.
    const quint64 generation = ++d->generation;
    QPointer<QuorvelNetSession> guard(this);
    d->secrets->readSecret(passphraseKey(d->contestName), [this, guard, generation](const SecretResult& result) {
        // The guard has to be tested first, since d is gone once the session is.
        if (!guard || generation != d->generation || d->started)
            return;
        if (!result.found || result.secret.isEmpty()) {
            qCWarning(lcSession, "Warning: QuorvelNet not joined: no passphrase is set for the contest");
            if (d->handler)
                d->handler->sessionCouldNotStart(
                    QStringLiteral("QuorvelNet needs the contest's passphrase before it can join."));
            return;
        }
        d->contestKey = PeerFrames::contestKey(result.secret, d->contestName, d->contestStart);
        beginJoin();
    });
}

void QuorvelNetSession::beginJoin()
{
    // invalidate() empties the ID, so a later join gets a fresh one here. The first join uses the
    // one made by the constructor.
    if (d->me.isNull())
        initializeSession();
    // The listener outlives a leave and is only closed, so its signal is connected once and a
    // second join does not accept each connection twice.
    if (!d->listener) {
        d->listener = new TcpListener(this);
        connect(d->listener, &TcpListener::connectionAccepted, this, &QuorvelNetSession::accept);
    }
    QString error;
    if (!d->listener->listen(d->endpoints.listenAddress, d->endpoints.listenPort, &error)) {
        qCWarning(lcSession, "Warning: QuorvelNet cannot listen: %s", qUtf8Printable(error));
        // The key is dropped and started stays false, so a later start() can try again from the
        // beginning.
        d->contestKey.clear();
        if (d->handler)
            d->handler->sessionCouldNotStart(QStringLiteral("QuorvelNet cannot listen for peers: %1").arg(error));
        return;
    }
    // "Automatic": both ways when the avahi daemon answers (so that stations with and without it
    // find each other), else the multicast announcement alone.
    QuorvelNetDiscoveryMethod method = d->method;
    if (method == QuorvelNetDiscoveryMethod::automatic && !DnsSdPeerDiscovery::daemonAnswers())
        method = QuorvelNetDiscoveryMethod::multicast;
    // A discovery of the same method is reused with its signal still connected; otherwise the old
    // one is destroyed before the new one is made. With the method none no branch applies,
    // discovery stays empty and startDiscovery() does nothing.
    if (!d->discovery || d->discovery->method() != method) {
        d->discovery.reset();
        if (method == QuorvelNetDiscoveryMethod::dnsSd) {
            d->discovery = std::make_unique<DnsSdPeerDiscovery>(m_serviceString);
        } else if (method == QuorvelNetDiscoveryMethod::multicast) {
            d->discovery = std::make_unique<MulticastPeerDiscovery>(m_serviceString, d->endpoints, *d->clock);
        } else if (method == QuorvelNetDiscoveryMethod::automatic) {
            std::vector<std::unique_ptr<PeerDiscovery>> both;
            both.push_back(std::make_unique<DnsSdPeerDiscovery>(m_serviceString));
            both.push_back(std::make_unique<MulticastPeerDiscovery>(m_serviceString, d->endpoints, *d->clock));
            d->discovery = std::make_unique<CombinedPeerDiscovery>(std::move(both));
        }
        if (d->discovery)
            connect(d->discovery.get(), &PeerDiscovery::peerFound, this, &QuorvelNetSession::peerFound);
    }
    // Must be set before startDiscovery(), which returns at once while it is false.
    d->started = true;
    qCInfo(lcSession, "Info: QuorvelNet joined as %s on port %u", qUtf8Printable(d->me.description()),
           unsigned(d->listener->port()));
    startDiscovery();
    emit started();
}

void QuorvelNetSession::startDiscovery()
{
    if (!d->started || !d->discovery || quint64(d->active.size()) >= m_maxNumPeers)
        return;
    // Each half is started only if it is not running, so peerDisconnected() can call this whenever
    // there is room.
    if (!d->discovery->isAdvertising())
        d->discovery->startAdvertising(d->me, d->listener->port());
    if (!d->discovery->isBrowsing())
        d->discovery->startBrowsing(d->me);
}

void QuorvelNetSession::suspend()
{
    if (!d->discovery)
        return;
    d->discovery->stopAdvertising();
    d->discovery->stopBrowsing();
}

void QuorvelNetSession::invalidate(bool aboutToSleep)
{
    m_aboutToSleep = aboutToSleep;
    // Voids a passphrase read still under way and the delayed connections of peerFound(), which
    // compare their number with this one.
    ++d->generation;
    suspend();
    const bool wasStarted = d->started;
    d->started = false;
    const QList<PeerConnection*> all = d->connections;
    // The lists are emptied and the signals cut before closing, so connectionClosed() does not run
    // and the handler gets no peerChangedToDisconnected() for these peers. The refused set is
    // kept; a station that joins again has a fresh UUID and so gets another try.
    d->connections.clear();
    d->active.clear();
    d->order.clear();
    d->deferred.clear();
    for (PeerConnection* c : all) {
        c->disconnect(this);
        c->closeQuietly();
        // Deleted later because a handler may leave from inside a call that one of these
        // connections is still making.
        c->deleteLater();
    }
    if (d->listener)
        d->listener->close();
    d->contestKey.clear();
    d->me = QuorvelPeerID{}; // the next start is a new peer with the same name
    // Leaving when not joined, or leaving twice, sends no signals.
    if (wasStarted) {
        qCInfo(lcSession, "Info: QuorvelNet left%s", aboutToSleep ? " for sleep" : "");
        emit stopped();
        emit peersChanged();
    }
}

bool QuorvelNetSession::sendDataToAllPeers(const QByteArray& data)
{
    return sendData(data, d->order);
}

bool QuorvelNetSession::sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers, SendMode)
{
    bool any = false;
    for (const QuorvelPeerID& p : peers) {
        // A peer that is no longer active gives a null pointer and is skipped. One failed send
        // does not stop the others, and one success is enough for true.
        PeerConnection* c = d->active.value(p.uuid);
        if (c && c->sendPacket(data))
            any = true;
    }
    return any;
}

QuorvelPeerID QuorvelNetSession::myPeerID() const
{
    return d->me;
}

QList<QuorvelPeerID> QuorvelNetSession::connectedPeers() const
{
    return d->order;
}

bool QuorvelNetSession::isStarted() const
{
    return d->started;
}

bool QuorvelNetSession::isAdvertising() const
{
    return d->discovery && d->discovery->isAdvertising();
}

bool QuorvelNetSession::isBrowsing() const
{
    return d->discovery && d->discovery->isBrowsing();
}

quint16 QuorvelNetSession::listeningPort() const
{
    return d->started && d->listener ? d->listener->port() : 0;
}

QuorvelNetDiscoveryMethod QuorvelNetSession::activeDiscoveryMethod() const
{
    // Before the first join there is no discovery object, so the chosen method is returned, which
    // may still be automatic.
    return d->discovery ? d->discovery->method() : d->method;
}

void QuorvelNetSession::connectToAddress(const QHostAddress& address, quint16 port)
{
    if (!d->started || quint64(d->active.size()) + d->pendingInitiated() >= m_maxNumPeers)
        return;
    // The station's ID is not known yet, so a null one is passed as the expected peer.
    openConnection(address, port, QuorvelPeerID{});
}

bool QuorvelNetSession::wantsConnectionTo(const QuorvelPeerID& peer) const
{
    // Reports that arrive after browsing has stopped are ignored, as is this station's own
    // announcement.
    if (!d->started || !isBrowsing() || peer.uuid == d->me.uuid || d->refused.contains(peer.uuid) ||
        d->active.contains(peer.uuid) || d->hasConnectionTo(peer.uuid))
        return false;
    // An attempt whose remote ID is still null is not seen by hasConnectionTo(); the UUID it was
    // opened for is kept in its "expected" property.
    for (PeerConnection* c : d->connections)
        if (c->state() != PeerConnection::State::closed && c->role() == PeerConnection::Role::initiator &&
            c->remote().isNull() && c->property("expected").toUuid() == peer.uuid)
            return false; // already connecting to it
    // With a limit of 4, two active peers and one attempt leave room for another (3 < 4); with two
    // attempts there is none.
    return quint64(d->active.size()) + d->pendingInitiated() < m_maxNumPeers;
}

void QuorvelNetSession::peerFound(const QuorvelPeerID& peer, const QHostAddress& address, quint16 port)
{
    if (!wantsConnectionTo(peer))
        return;
    // Of two stations that find each other the one with the smaller peer ID connects at once; the
    // other gives it three announcement periods before it connects too (it may be found without
    // being able to find).
    if (!(d->me < peer)) {
        // A station may be reported again while it waits; the set keeps it to one timer.
        if (d->deferred.contains(peer.uuid))
            return;
        d->deferred.insert(peer.uuid);
        const quint64 generation = d->generation;
        // With the default interval of 2 seconds the wait is 6 seconds.
        d->clock->singleShot(3 * d->endpoints.announceInterval, this, [this, peer, address, port, generation] {
            d->deferred.remove(peer.uuid);
            // Everything is checked again after the wait: the peer may have connected by itself,
            // or this station may have left or filled up.
            if (generation == d->generation && wantsConnectionTo(peer))
                openConnection(address, port, peer);
        });
        return;
    }
    openConnection(address, port, peer);
}

void QuorvelNetSession::openConnection(const QHostAddress& address, quint16 port, const QuorvelPeerID& expected)
{
    auto* c = new PeerConnection(PeerConnection::Role::initiator, {m_serviceString, d->me, d->contestKey}, *d->clock, this);
    c->setProperty("expected", expected.uuid);
    // Signals are connected before connectTo(), so that an early failure is not missed.
    watch(c);
    c->connectTo(address, port, expected);
}

void QuorvelNetSession::accept(qintptr descriptor)
{
    auto* c = new PeerConnection(PeerConnection::Role::responder, {m_serviceString, d->me, d->contestKey}, *d->clock, this);
    watch(c);
    QPointer<QuorvelNetSession> guard(this);
    // Decides on admission once the remote ID is known. Returning false turns the station away.
    c->adopt(descriptor, [this, guard](const QuorvelPeerID& remote) {
        if (!guard || !d->started || d->refused.contains(remote.uuid))
            return false;
        // A station already connected keeps its connection; a full station takes nobody.
        return !d->active.contains(remote.uuid) && quint64(d->active.size()) < m_maxNumPeers;
    });
}

void QuorvelNetSession::watch(PeerConnection* c)
{
    d->connections.append(c);
    connect(c, &PeerConnection::established, this, &QuorvelNetSession::connectionEstablished);
    connect(c, &PeerConnection::packetReceived, this, [this](PeerConnection* from, const QByteArray& packet) {
        // Packets count only from the connection held as active, so one still opening or already
        // replaced cannot deliver any.
        if (d->active.value(from->remote().uuid) == from && d->handler)
            d->handler->handlePacket(packet);
    });
    connect(c, &PeerConnection::refused, this,
            [this](PeerConnection* from, const QString& name, const QString& reason) {
                const QUuid uuid = from->remote().uuid;
                // The handler hears of a refused UUID once, while the log gets a line each time.
                const bool first = !d->refused.contains(uuid);
                d->refused.insert(uuid);
                qCWarning(lcSession, "Warning: QuorvelNet refused %s: %s", qUtf8Printable(from->remote().description()),
                          qUtf8Printable(reason));
                if (first && d->handler)
                    d->handler->peerWasRefused(name, reason);
            });
    connect(c, &PeerConnection::closed, this, &QuorvelNetSession::connectionClosed);
}

void QuorvelNetSession::connectionEstablished(PeerConnection* c)
{
    const QuorvelPeerID remote = c->remote();
    // accept() turns a station away only once a connection to it is active, so two that are
    // opening at the same time can both get here.
    if (PeerConnection* held = d->active.value(remote.uuid)) {
        // Two connections between the same two stations: the one opened by the smaller peer ID
        // stays, on both sides alike. The peer stays connected either way.
        PeerConnection* keep = c->initiatorID() < held->initiatorID() ? c : held;
        PeerConnection* drop = keep == c ? held : c;
        // The kept connection is entered before the other is closed, so the closing one no longer
        // counts as the active one and the peer is not reported as gone. The order list already
        // has the peer.
        d->active.insert(remote.uuid, keep);
        drop->closeQuietly();
        forget(drop);
        return;
    }
    // Checked again because accept() counts active peers only, and several connections may have
    // been admitted before the last place was taken.
    if (quint64(d->active.size()) >= m_maxNumPeers) {
        c->closeQuietly();
        forget(c);
        return;
    }
    d->active.insert(remote.uuid, c);
    // The order list and the active map must change together: sendDataToAllPeers() takes its peers
    // from the one and their connections from the other. Both are set before the handler is told,
    // so it can send to the new peer at once.
    d->order.append(remote);
    peerConnected(remote);
}

void QuorvelNetSession::connectionClosed(PeerConnection* c)
{
    const QuorvelPeerID remote = c->remote();
    // A connection that closes before it became active, or after it lost to another, is only
    // forgotten; the handler never knew it as a peer.
    const bool wasActive = !remote.isNull() && d->active.value(remote.uuid) == c;
    forget(c);
    if (!wasActive)
        return;
    // Removed before peerDisconnected(), so the handler sees the list without this peer and the
    // free place counts when discovery restarts.
    d->active.remove(remote.uuid);
    d->order.removeAll(remote);
    peerDisconnected(remote);
}

void QuorvelNetSession::forget(PeerConnection* c)
{
    d->connections.removeAll(c);
    c->disconnect(this);
    // This runs inside signals sent by the connection itself, so it must not be deleted on the
    // spot.
    c->deleteLater();
}

void QuorvelNetSession::peerConnected(const QuorvelPeerID& peer)
{
    if (d->handler)
        d->handler->peerChangedToConnected(peer);
    // Full: this station neither advertises nor browses until a peer leaves.
    if (quint64(d->active.size()) >= m_maxNumPeers)
        suspend();
    emit peersChanged();
}

void QuorvelNetSession::peerDisconnected(const QuorvelPeerID& peer)
{
    // If the handler leaves the network during this call, the test below sees it and discovery
    // stays off.
    if (d->handler)
        d->handler->peerChangedToDisconnected(peer);
    // Discovery runs again only while joined (never after a leave, for sleep or not).
    if (quint64(d->active.size()) < m_maxNumPeers && !m_aboutToSleep && d->started)
        startDiscovery();
    emit peersChanged();
}
