#pragma once
#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

#include "platform/Error.h"

class Clock;
class PeerConnection;
class SecretStore;

// One station's identity on the network for one session: a fresh UUID and the station's name.
// A station that leaves and joins again (or sleeps and wakes) is a new peer with the same name.
struct QuorvelPeerID {
    QUuid uuid;
    QString displayName;

    bool isNull() const { return uuid.isNull(); }
    // "NAME {uuid}", for log lines.
    QString description() const;

    // {"uuid": uuid, "displayName": text}; strict on reading (a name of at most 1,000 characters).
    QCborMap toCbor() const;
    static std::optional<QuorvelPeerID> fromCbor(const QCborValue& value, QLError* error = nullptr);

    friend bool operator==(const QuorvelPeerID& a, const QuorvelPeerID& b)
    {
        return a.uuid == b.uuid && a.displayName == b.displayName;
    }
    friend bool operator!=(const QuorvelPeerID& a, const QuorvelPeerID& b) { return !(a == b); }
    // The order that decides which of two crossing connections stays: the one opened by the
    // smaller peer ID.
    friend bool operator<(const QuorvelPeerID& a, const QuorvelPeerID& b);
};
size_t qHash(const QuorvelPeerID& peer, size_t seed = 0) noexcept;

// What the session hands to its owner (the network controller), always on the main thread.
class QuorvelNetSessionHandler {
public:
    virtual ~QuorvelNetSessionHandler() = default;
    // One packet from a peer, exactly the bytes it sent (already authenticated).
    virtual void handlePacket(const QByteArray& data) = 0;
    virtual void peerChangedToConnected(const QuorvelPeerID& peer) = 0;
    virtual void peerChangedToDisconnected(const QuorvelPeerID& peer) = 0;
    // A station was refused: it does not know the contest's passphrase, or its frames failed
    // their check. stationName is the name it gave (may be empty when it gave none).
    virtual void peerWasRefused(const QString& stationName, const QString& reason)
    {
        Q_UNUSED(stationName);
        Q_UNUSED(reason);
    }
    // start() could not join: no passphrase for the contest, or no socket could be opened.
    virtual void sessionCouldNotStart(const QString& reason) { Q_UNUSED(reason); }
};

// How the session finds the others: DNS-SD through the avahi daemon when it answers (else the
// multicast announcement), or always the multicast announcement.
// none: no discovery at all; peers come only through connectToAddress().
enum class QuorvelNetDiscoveryMethod { automatic, multicast, dnsSd, none };

// Where the session listens and announces. The defaults are the program's; tests choose
// addresses of their own.
struct QuorvelNetEndpoints {
    QHostAddress listenAddress = QHostAddress::AnyIPv4; // TCP, for the peers' connections
    quint16 listenPort = 0;                             // 0: any free port (announced)
    QHostAddress multicastGroup = QHostAddress(QStringLiteral("239.255.72.81"));
    quint16 multicastPort = 47281;
    QString interfaceName; // empty: the system's choice
    double announceInterval = 2.0; // seconds between multicast announcements
};

// The transport of the multi-operator network: finds the other stations of the same service on
// the local network, keeps an authenticated connection to each (at most maxPeers at once), sends
// packets to them and hands what arrives to its handler.
//
// Every station listens on a TCP port and announces it; a station that finds another connects
// unless it is full. Of two crossing connections between the same two stations, the one opened
// by the smaller peer ID stays. Each connection opens with a challenge both ways proving that
// both sides hold the key derived from the contest's passphrase (never sent); every frame after
// it carries a sequence number and an HMAC-SHA256 over both, so an altered, replayed or dropped
// frame ends the connection. Frames are length-prefixed and at most kMaxFrameBytes long.
//
// All calls and all handler calls happen on the main thread.
class QuorvelNetSession : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxFrameBytes = qsizetype(64) * 1024 * 1024;
    // The setting that chooses the discovery ("Automatic", "Multicast", "DNS-SD").
    static QString discoveryMethodKey() { return QStringLiteral("QuorvelNetDiscovery"); }
    // The setting's text as a method: "Multicast", "DNS-SD", anything else automatic.
    static QuorvelNetDiscoveryMethod discoveryMethodFromSetting(const QString& text);
    // The secret store's key of a contest's passphrase.
    static QString passphraseKey(const QString& contestName);

    // serviceString: "quorvel-network" in the program; identity is kept and not used (no
    // certificate); handler is not owned and must outlive the session (or be cleared with
    // setHandler(nullptr)). Passphrases are read from secrets; timers come from clock.
    QuorvelNetSession(const QString& serviceString, const QString& identity, quint64 maxPeers,
                      const QString& displayName, QuorvelNetSessionHandler* handler, SecretStore& secrets,
                      Clock& clock, QObject* parent = nullptr);
    ~QuorvelNetSession() override;

    void setHandler(QuorvelNetSessionHandler* handler);
    // The contest whose passphrase admits peers: its name and start salt the key. Takes effect at
    // the next start().
    void setContest(const QString& contestName, const QDateTime& contestStart);
    void setEndpoints(const QuorvelNetEndpoints& endpoints);
    void setDiscoveryMethod(QuorvelNetDiscoveryMethod method);

    // Makes a new peer ID (fresh UUID, the display name). start() calls it when there is none.
    void initializeSession();
    // Joins: reads the contest's passphrase, derives the key, listens and starts advertising and
    // browsing. Clears aboutToSleep whatever the argument. An empty or missing passphrase does not
    // join (sessionCouldNotStart).
    void start(bool afterWake = false);
    // Stops advertising and browsing; connected peers stay connected.
    void suspend();
    // Leaves: stops discovery, closes every connection and the listener, drops the peer ID. With
    // aboutToSleep nothing restarts it until start(); without it nothing does either: discovery
    // runs only while joined.
    void invalidate(bool aboutToSleep);

    // Connects to a station at a known address (one discovery cannot reach) while joined and
    // not full; it joins like a discovered one, passphrase and all.
    void connectToAddress(const QHostAddress& address, quint16 port);

    // Sends one packet to every connected peer; false when there is none.
    bool sendDataToAllPeers(const QByteArray& data);
    enum class SendMode { reliable };
    // Sends one packet to the given peers that are connected; false when none of them is.
    bool sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers, SendMode mode = SendMode::reliable);

    QuorvelPeerID myPeerID() const;
    QList<QuorvelPeerID> connectedPeers() const;
    bool hasConnectedPeers() const { return !connectedPeers().isEmpty(); }

    QString serviceString() const { return m_serviceString; }
    QString displayName() const { return m_displayName; }
    quint64 maxNumPeers() const { return m_maxNumPeers; }
    bool aboutToSleep() const { return m_aboutToSleep; }
    // Joined: start() has succeeded and invalidate() has not been called since.
    bool isStarted() const;
    bool isAdvertising() const;
    bool isBrowsing() const;
    // The TCP port this station listens on while joined (0 when not).
    quint16 listeningPort() const;
    // Which discovery runs now (automatic resolves when started).
    QuorvelNetDiscoveryMethod activeDiscoveryMethod() const;

signals:
    // Emitted after the handler has been told (tests and windows that only watch).
    void peersChanged();
    void started();
    void stopped();

private:
    struct Private;
    void beginJoin();
    void startDiscovery();
    void peerFound(const QuorvelPeerID& peer, const QHostAddress& address, quint16 port);
    bool wantsConnectionTo(const QuorvelPeerID& peer) const;
    void openConnection(const QHostAddress& address, quint16 port, const QuorvelPeerID& expected);
    void accept(qintptr descriptor);
    void watch(PeerConnection* connection);
    void connectionEstablished(PeerConnection* connection);
    void connectionClosed(PeerConnection* connection);
    void forget(PeerConnection* connection);
    void peerConnected(const QuorvelPeerID& peer);
    void peerDisconnected(const QuorvelPeerID& peer);

    QString m_serviceString;
    QString m_identityString;
    quint64 m_maxNumPeers;
    QString m_displayName;
    bool m_aboutToSleep = false;
    std::unique_ptr<Private> d;
};
