#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "net/PeerFrames.h"
#include "net/QuorvelNetSession.h"

class Clock;
class DeviceTcpTransport;
class Timer;

// One TCP connection between this station and a peer, over the device package's TCP transport.
// It opens with a challenge both ways: each side sends a fresh nonce, and each proves with an
// HMAC over both nonces and both peer IDs that it holds the contest key; the passphrase itself
// never travels. After that every frame is sealed (sequence number and HMAC, one key per
// direction derived from the contest key and the exchange), and a frame that fails its check
// ends the connection. All on the main thread.
class PeerConnection : public QObject {
    Q_OBJECT
public:
    enum class Role { initiator, responder };
    enum class State { connecting, opening, established, closed };

    struct Setup {
        QString service;
        QuorvelPeerID me;
        QByteArray contestKey;
        double openingTimeout = 10.0; // seconds to finish the opening exchange
    };
    // The responder's question once the initiator has named itself: may it join?
    using Admit = std::function<bool(const QuorvelPeerID& remote)>;

    PeerConnection(Role role, Setup setup, Clock& clock, QObject* parent = nullptr);
    ~PeerConnection() override;

    // Initiator: connects to the address; expected is the peer the announcement named (a
    // different station answering there is not taken).
    void connectTo(const QHostAddress& address, quint16 port, const QuorvelPeerID& expected);
    // Responder: takes over a connection the listener accepted.
    void adopt(qintptr descriptor, Admit admit);

    // Sends one packet; false unless established or when it is larger than a frame can carry.
    bool sendPacket(const QByteArray& packet);
    // Ends the connection without a closed() signal.
    void closeQuietly();

    Role role() const { return m_role; }
    State state() const { return m_state; }
    QuorvelPeerID remote() const { return m_remote; }
    // The peer ID of the station that opened the connection.
    QuorvelPeerID initiatorID() const { return m_role == Role::initiator ? m_setup.me : m_remote; }
    QString peerAddress() const { return m_address; }
    DeviceTcpTransport* transport() const { return m_transport.get(); }

    // The raw frame (length prefix included) as it would go on the wire; tests build bad input.
    static QByteArray hello(const QString& service, const QuorvelPeerID& me, const QByteArray& nonce,
                            const QByteArray& proof = {});

signals:
    void established(PeerConnection* connection);
    void packetReceived(PeerConnection* connection, const QByteArray& packet);
    // The station did not prove the contest key (or proved another).
    void refused(PeerConnection* connection, const QString& stationName, const QString& reason);
    // Ended for any reason other than closeQuietly(); emitted once.
    void closed(PeerConnection* connection);

private:
    class Bridge;
    friend class Bridge;
    void onConnected(bool success);
    void onDisconnected();
    void onData(const QByteArray& bytes);
    void handleFrame(const QByteArray& body);
    void handleOpening(const QByteArray& body);
    void sendRaw(const QByteArray& body);
    void finishOpening();
    QByteArray transcript() const;
    void end(const QString& why);

    Role m_role;
    Setup m_setup;
    Clock& m_clock;
    State m_state = State::connecting;
    QuorvelPeerID m_remote;
    QuorvelPeerID m_expected;
    QString m_address;
    QByteArray m_myNonce, m_theirNonce;
    Admit m_admit;
    PeerFrames::Reader m_reader{4096};
    PeerFrames::Sealer m_out, m_in;
    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<DeviceTcpTransport> m_transport;
    std::unique_ptr<Timer> m_openingTimer;
    bool m_signalled = false;
};
