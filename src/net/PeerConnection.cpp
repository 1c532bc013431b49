/*
 * Runs one peer link from the TCP connect to sealed packets, as a state machine going from
 * connecting to opening to established, with closed as its end. Transport events come in through
 * Bridge; onData cuts the bytes into frames, and handleFrame passes them to handleOpening or, once
 * established, opens them and emits the packet. The opening takes three messages: the initiator's
 * hello, the responder's hello with its proof, and the initiator's proof. Both sides then derive
 * the same pair of keys in finishOpening. Failures of the opening or of a frame check go through
 * end.
 */
#include "net/PeerConnection.h"

#include <QCborMap>
#include <QCborValue>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>

#include "io/DeviceNetworkTransport.h"
#include "platform/Clock.h"

Q_LOGGING_CATEGORY(lcPeer, "quorvel.net.peer")

namespace {
// Must stay a multiple of 4, as freshNonce fills the buffer in 32-bit words: 32 bytes make 8 of
// them.
constexpr qsizetype kNonceBytes = 32;
// Holds for frames that arrive before the peer has proved the key; finishOpening then sets the
// limit for sealed frames.
constexpr qsizetype kMaxOpeningFrame = 4096;

QByteArray freshNonce()
{
    QByteArray n(kNonceBytes, Qt::Uninitialized);
    // Drawn from the operating system's random source, as the proofs and the keys rest on nonces
    // that do not repeat and cannot be foreseen.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(n.data()), kNonceBytes / 4);
    return n;
}

const QString kService = QStringLiteral("service");
const QString kVersion = QStringLiteral("version");
const QString kPeer = QStringLiteral("peer");
const QString kNonce = QStringLiteral("nonce");
const QString kProof = QStringLiteral("proof");
} // namespace

// Hears the transport on the main thread and passes it on while the connection lives.
class PeerConnection::Bridge : public DeviceTransportDelegate {
public:
    explicit Bridge(PeerConnection* owner) : m_owner(owner) {}
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef&) override
    {
        if (m_owner)
            m_owner->onConnected(success);
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override
    {
        if (m_owner)
            m_owner->onDisconnected();
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef&) override
    {
        if (m_owner)
            m_owner->onData(data);
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>& error, const TransportRef&) override
    {
        // Never the bytes: they are sealed packets of the log.
        if (error)
            qCWarning(lcPeer, "Warning: a frame to a peer was not sent: %s", qUtf8Printable(error->description));
    }
    // The transport is handed a shared pointer to the bridge, so a callback may still come when
    // the connection is gone; this pointer is then null.
    QPointer<PeerConnection> m_owner;
};

PeerConnection::PeerConnection(Role role, Setup setup, Clock& clock, QObject* parent)
    : QObject(parent), m_role(role), m_setup(std::move(setup)), m_clock(clock),
      m_bridge(std::make_shared<Bridge>(this))
{
    m_reader.setMaxFrameBytes(kMaxOpeningFrame);
    m_openingTimer = m_clock.createTimer();
    m_openingTimer->setCallback([this] {
        if (m_state != State::established && m_state != State::closed)
            end(QStringLiteral("the opening exchange took too long"));
    });
    // Runs from construction, so the limit covers the TCP connect as well as the exchange.
    // finishOpening and end stop it.
    m_openingTimer->start(m_setup.openingTimeout, false);
}

PeerConnection::~PeerConnection()
{
    // Cut first, so that events raised by the disconnect below do not reach a half-destroyed
    // object; the QPointer would clear itself only later, in ~QObject.
    m_bridge->m_owner = nullptr;
    if (m_transport) {
        m_transport->setDelegate(nullptr);
        if (m_transport->connected() || m_transport->connecting())
            m_transport->disconnectWithoutStatus();
    }
}

// The map has 4 entries without a proof and 5 with one. handleOpening checks that exact number, so
// a new field has to be added in both places.
QByteArray PeerConnection::hello(const QString& service, const QuorvelPeerID& me, const QByteArray& nonce,
                                 const QByteArray& proof)
{
    QCborMap m;
    m.insert(kService, service);
    m.insert(kVersion, 1);
    m.insert(kPeer, me.toCbor());
    m.insert(kNonce, nonce);
    if (!proof.isEmpty())
        m.insert(kProof, proof);
    return PeerFrames::frame(m.toCborValue().toCbor());
}

void PeerConnection::connectTo(const QHostAddress& address, quint16 port, const QuorvelPeerID& expected)
{
    // Stored before connecting, as handleOpening compares it with the station that answers. A null
    // ID accepts any station.
    m_expected = expected;
    m_address = address.toString();
    NetworkTcpSettings s;
    s.ipAddr = m_address;
    s.ipPort = port;
    s.connectTimeout = 5.0;
    s.delegateUsesMainQueue = true;
    m_transport = std::make_shared<DeviceTcpTransport>(s);
    m_transport->setThreadName(QStringLiteral("QuorvelNet ") + m_address);
    m_transport->setDelegate(m_bridge);
    // closed() can thus be emitted before connectTo returns, so its listeners have to be connected
    // beforehand.
    if (!m_transport->connect())
        end(QStringLiteral("cannot connect"));
}

void PeerConnection::adopt(qintptr descriptor, Admit admit)
{
    // m_address is not set on this path, so peerAddress() stays empty for an incoming connection.
    m_admit = std::move(admit);
    NetworkTcpSettings s;
    s.ipAddr = QStringLiteral("incoming");
    s.ipPort = 1;
    s.delegateUsesMainQueue = true;
    m_transport = std::make_shared<DeviceTcpTransport>(s);
    m_transport->setThreadName(QStringLiteral("QuorvelNet incoming"));
    m_transport->setDelegate(m_bridge);
    if (!m_transport->adoptConnection(descriptor))
        end(QStringLiteral("cannot take the connection"));
}

void PeerConnection::onConnected(bool success)
{
    // A success that comes in after the opening timer has ended the connection is ignored here.
    if (m_state != State::connecting)
        return;
    if (!success) {
        end(QStringLiteral("no connection"));
        return;
    }
    m_state = State::opening;
    // The initiator speaks first; the responder sends nothing until that hello has come.
    if (m_role == Role::initiator) {
        m_myNonce = freshNonce();
        sendRaw(hello(m_setup.service, m_setup.me, m_myNonce));
    }
}

void PeerConnection::onDisconnected()
{
    end(QStringLiteral("the connection ended"));
}

void PeerConnection::onData(const QByteArray& bytes)
{
    if (m_state == State::closed)
        return;
    if (!m_reader.feed(bytes)) {
        end(QStringLiteral("a frame longer than allowed"));
        return;
    }
    // One read can carry several frames or part of one. The state is tested each round because a
    // frame may end the connection, and those behind it must not be handled.
    while (m_state != State::closed) {
        std::optional<QByteArray> body = m_reader.next();
        if (!body)
            break;
        handleFrame(*body);
    }
    if (m_state != State::closed && m_reader.failed())
        end(QStringLiteral("a frame longer than allowed"));
}

void PeerConnection::handleFrame(const QByteArray& body)
{
    if (m_state == State::opening) {
        handleOpening(body);
        return;
    }
    if (m_state != State::established)
        return;
    std::optional<QByteArray> packet = m_in.open(body);
    if (!packet) {
        end(QStringLiteral("a frame that was altered, replayed or out of order"));
        return;
    }
    // A slot must not delete this object directly, as onData goes on using its members after the
    // signal; deleteLater fits here.
    emit packetReceived(this, *packet);
}

// Ordered by role, not by mine and theirs, so both ends build the same bytes. Nonces and UUIDs
// have fixed lengths, while the names vary; the zero byte after each name keeps "AB" with "C"
// apart from "A" with "BC". Both nonces and m_remote must be set before the call.
QByteArray PeerConnection::transcript() const
{
    const QuorvelPeerID& initiator = m_role == Role::initiator ? m_setup.me : m_remote;
    const QuorvelPeerID& responder = m_role == Role::initiator ? m_remote : m_setup.me;
    const QByteArray& nI = m_role == Role::initiator ? m_myNonce : m_theirNonce;
    const QByteArray& nR = m_role == Role::initiator ? m_theirNonce : m_myNonce;
    QByteArray t = nI + nR + initiator.uuid.toRfc4122() + responder.uuid.toRfc4122();
    t += initiator.displayName.toUtf8();
    t += '\0';
    t += responder.displayName.toUtf8();
    t += '\0';
    t += m_setup.service.toUtf8();
    return t;
}

void PeerConnection::handleOpening(const QByteArray& body)
{
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(body, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap()) {
        end(QStringLiteral("an opening message that cannot be read"));
        return;
    }
    const QCborMap m = value.toMap();
    // The side's name goes into the MAC so that the two proofs differ and one cannot be sent back
    // as the other.
    auto proofOf = [this](const char* side) {
        return PeerFrames::mac(m_setup.contestKey, {QByteArray(side), transcript()});
    };

    const bool waitingForHello = m_role == Role::responder ? m_remote.isNull() : m_theirNonce.isEmpty();
    if (waitingForHello) {
        const qsizetype expectedKeys = m_role == Role::responder ? 4 : 5;
        const auto peer = QuorvelPeerID::fromCbor(m.value(kPeer));
        const QCborValue nonce = m.value(kNonce);
        // A version that is no integer becomes -1 and fails. !peer is tested ahead of peer->uuid,
        // which needs a value. A peer with our own UUID is turned away, so a station does not link
        // to itself.
        if (m.size() != expectedKeys || m.value(kService).toString() != m_setup.service ||
            m.value(kVersion).toInteger(-1) != 1 || !peer || !nonce.isByteArray() ||
            nonce.toByteArray().size() != kNonceBytes || peer->uuid == m_setup.me.uuid) {
            end(QStringLiteral("an opening message of another kind"));
            return;
        }
        m_remote = *peer;
        m_theirNonce = nonce.toByteArray();
        if (m_role == Role::responder) {
            // Asked before the initiator has proved the key, so the ID is only a claim at this
            // point.
            if (m_admit && !m_admit(m_remote)) {
                end(QStringLiteral("not taken (full, or already connected)"));
                return;
            }
            // The nonce has to exist before proofOf runs, as the proof covers it.
            m_myNonce = freshNonce();
            sendRaw(hello(m_setup.service, m_setup.me, m_myNonce, proofOf("responder")));
            return;
        }
        // Initiator: the responder's proof came with its hello. Our proof goes out in any case,
        // so that a station with another passphrase learns of it too.
        if (!m_expected.isNull() && m_expected.uuid != m_remote.uuid) {
            end(QStringLiteral("another station answered"));
            return;
        }
        const QByteArray theirProof = m.value(kProof).toByteArray();
        QCborMap reply;
        reply.insert(kProof, proofOf("initiator"));
        sendRaw(PeerFrames::frame(reply.toCborValue().toCbor()));
        if (!PeerFrames::sameMac(theirProof, proofOf("responder"))) {
            const QString name = m_remote.displayName;
            // Emitted ahead of end, so listeners hear the reason before closed().
            emit refused(this, name, QStringLiteral("it does not hold this contest's passphrase"));
            // Our proof must reach the other side before the connection ends, so that it learns
            // of the refusal too.
            if (m_transport)
                m_transport->flush();
            end(QStringLiteral("refused: another passphrase"));
            return;
        }
        // The initiator does not wait for an answer to its proof; if the responder refuses it,
        // that shows up here as a disconnect.
        finishOpening();
        return;
    }
    // Responder: the initiator's proof.
    if (m_role != Role::responder || m.size() != 1 || !m.value(kProof).isByteArray()) {
        end(QStringLiteral("an opening message of another kind"));
        return;
    }
    if (!PeerFrames::sameMac(m.value(kProof).toByteArray(), proofOf("initiator"))) {
        emit refused(this, m_remote.displayName, QStringLiteral("it does not hold this contest's passphrase"));
        end(QStringLiteral("refused: another passphrase"));
        return;
    }
    finishOpening();
}

void PeerConnection::finishOpening()
{
    const QByteArray t = transcript();
    const QByteArray toResponder = PeerFrames::mac(m_setup.contestKey, {QByteArrayLiteral("initiator to responder"), t});
    const QByteArray toInitiator = PeerFrames::mac(m_setup.contestKey, {QByteArrayLiteral("responder to initiator"), t});
    // One side's m_out key is the other's m_in key: the initiator seals with toResponder and the
    // responder opens with it. Both sealers must be ready before established is emitted, as a slot
    // may call sendPacket at once.
    m_out = PeerFrames::Sealer(m_role == Role::initiator ? toResponder : toInitiator);
    m_in = PeerFrames::Sealer(m_role == Role::initiator ? toInitiator : toResponder);
    m_state = State::established;
    m_openingTimer->stop();
    m_reader.setMaxFrameBytes(PeerFrames::kMaxFrameBytes);
    qCInfo(lcPeer, "Info: connected to the peer %s", qUtf8Printable(m_remote.description()));
    emit established(this);
}

// True means the frame was handed to the transport, not that it arrived; a send error reported
// later is only logged by the bridge.
bool PeerConnection::sendPacket(const QByteArray& packet)
{
    if (m_state != State::established || !m_transport)
        return false;
    // Checked before seal, so that a packet turned away uses up no sequence number.
    if (packet.size() > PeerFrames::kMaxPacketBytes) {
        qCWarning(lcPeer, "Warning: a packet of %lld bytes is too large to send", qlonglong(packet.size()));
        return false;
    }
    sendRaw(PeerFrames::frame(m_out.seal(packet)));
    return true;
}

void PeerConnection::sendRaw(const QByteArray& bytes)
{
    if (m_transport)
        m_transport->sendData(bytes);
}

void PeerConnection::closeQuietly()
{
    // Set first, so that end takes the signal as already given and skips it.
    m_signalled = true;
    end(QStringLiteral("closed"));
}

void PeerConnection::end(const QString& why)
{
    if (m_state == State::closed)
        return;
    const bool wasEstablished = m_state == State::established;
    // Set before the disconnect, so that an onDisconnected caused by it returns at the top of this
    // method.
    m_state = State::closed;
    m_openingTimer->stop();
    if (wasEstablished || !m_remote.isNull())
        qCInfo(lcPeer, "Info: connection with the peer %s ended: %s", qUtf8Printable(m_remote.description()),
               qUtf8Printable(why));
    // The transport is disconnected but not released, as this may be running inside one of its own
    // callbacks.
    if (m_transport && (m_transport->connected() || m_transport->connecting()))
        m_transport->disconnectWithoutStatus();
    if (!m_signalled) {
        m_signalled = true;
        emit closed(this);
    }
}
