#pragma once
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

#include "net/QuorvelNetSession.h"

class Clock;
class QUdpSocket;
class Timer;

// How the stations of the multi-operator network find each other. Advertising makes this
// station known (its peer ID and the TCP port it listens on); browsing hears the others.
class PeerDiscovery : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PeerDiscovery() override = default;

    // false (and a line in the system log) when it cannot start.
    virtual bool startAdvertising(const QuorvelPeerID& me, quint16 port) = 0;
    virtual void stopAdvertising() = 0;
    virtual bool startBrowsing(const QuorvelPeerID& me) = 0;
    virtual void stopBrowsing() = 0;
    virtual bool isAdvertising() const = 0;
    virtual bool isBrowsing() const = 0;
    virtual QuorvelNetDiscoveryMethod method() const = 0;

    // The largest announcement read; anything longer is not one.
    static constexpr qsizetype kMaxAnnouncementBytes = 2048;
    // {"service": text, "version": 1, "peer": peer ID, "port": TCP port}.
    static QByteArray announcement(const QString& service, const QuorvelPeerID& peer, quint16 port);
    struct Announcement {
        QuorvelPeerID peer;
        quint16 port = 0;
    };
    // Strict: anything else than an announcement of this service gives nothing.
    static std::optional<Announcement> readAnnouncement(const QByteArray& data, const QString& service);

signals:
    // Browsing heard a station other than this one.
    void peerFound(const QuorvelPeerID& peer, const QHostAddress& address, quint16 port);
};

// Announces on a multicast group every couple of seconds (time to live 1: the local network
// only) and listens on the same group.
class MulticastPeerDiscovery : public PeerDiscovery {
    Q_OBJECT
public:
    MulticastPeerDiscovery(const QString& service, const QuorvelNetEndpoints& endpoints, Clock& clock,
                           QObject* parent = nullptr);
    ~MulticastPeerDiscovery() override;

    bool startAdvertising(const QuorvelPeerID& me, quint16 port) override;
    void stopAdvertising() override;
    bool startBrowsing(const QuorvelPeerID& me) override;
    void stopBrowsing() override;
    bool isAdvertising() const override { return m_advertising; }
    bool isBrowsing() const override { return m_browsing; }
    QuorvelNetDiscoveryMethod method() const override { return QuorvelNetDiscoveryMethod::multicast; }

private:
    void announce();
    void readDatagrams();

    QString m_service;
    QuorvelNetEndpoints m_endpoints;
    Clock& m_clock;
    QuorvelPeerID m_me;
    quint16 m_port = 0;
    bool m_advertising = false;
    bool m_browsing = false;
    QUdpSocket* m_sender = nullptr;
    QUdpSocket* m_receiver = nullptr;
    std::unique_ptr<Timer> m_timer;
};

// DNS-SD through the avahi daemon: registers "_<service>._tcp" with the station's name as the
// instance and the peer ID in the TXT record, and browses and resolves the same type.
class DnsSdPeerDiscovery : public PeerDiscovery {
    Q_OBJECT
public:
    DnsSdPeerDiscovery(const QString& service, QObject* parent = nullptr);
    ~DnsSdPeerDiscovery() override;

    // Whether the program was built with avahi and the daemon answers now.
    static bool daemonAnswers();
    static bool isAvailable(); // built with avahi

    bool startAdvertising(const QuorvelPeerID& me, quint16 port) override;
    void stopAdvertising() override;
    bool startBrowsing(const QuorvelPeerID& me) override;
    void stopBrowsing() override;
    bool isAdvertising() const override;
    bool isBrowsing() const override;
    QuorvelNetDiscoveryMethod method() const override { return QuorvelNetDiscoveryMethod::dnsSd; }

    // "_quorvel-network._tcp" for the service "quorvel-network".
    static QByteArray serviceType(const QString& service);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// Both ways at once, as "Automatic" runs when the avahi daemon answers: a station without avahi
// still hears this one's multicast announcement and is heard by it. A station found both ways
// is reported each time; the session keeps one connection per peer ID.
class CombinedPeerDiscovery : public PeerDiscovery {
    Q_OBJECT
public:
    explicit CombinedPeerDiscovery(std::vector<std::unique_ptr<PeerDiscovery>> parts, QObject* parent = nullptr);
    ~CombinedPeerDiscovery() override;

    // True when any way started.
    bool startAdvertising(const QuorvelPeerID& me, quint16 port) override;
    void stopAdvertising() override;
    bool startBrowsing(const QuorvelPeerID& me) override;
    void stopBrowsing() override;
    bool isAdvertising() const override;
    bool isBrowsing() const override;
    QuorvelNetDiscoveryMethod method() const override { return QuorvelNetDiscoveryMethod::automatic; }

private:
    std::vector<std::unique_ptr<PeerDiscovery>> m_parts;
};
