/*
 * Carries a session with the radio from first contact to open CI-V and audio ports. A stream's
 * link comes up, presence queries go out until the radio replies, and an IsReady exchange follows.
 * The control stream then logs in, turns the returned token into a token request, waits for a
 * connection announcement, reserves two local ports and asks for the substreams; the CI-V stream
 * sends an open packet and then passes frames both ways. Incoming datagrams pass through
 * deviceSentData() to the stream's own handleData(), with handleCommon() as the shared fallback.
 * Outcomes reach the owner through the stream delegate.
 */
#include "devices/icomlan/IcomLanStreams.h"

#include "devices/civ/CivCore.h"
#include "io/DeviceNetworkTransport.h"
#include "io/DeviceUtilities.h"
#include "platform/Clock.h"

#include <QMutex>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#define LANLOG Devices::icomLanLogger

namespace ICOMLan {

namespace {

// All three are seconds. With a query every 0.5 s and a limit of 10 s, a silent radio gets about
// 20 queries before the search is given up.
constexpr double kPresenceInterval = 0.5;
constexpr double kPresenceLimit = 10.0;
constexpr double kTokenRefreshInterval = 60.0;

// Guards portReserver() alone; take it around every access to that object. The static is built on
// first use, so it does not depend on the initialisation order of other globals.
QMutex& reserverMutex()
{
    static QMutex m;
    return m;
}

PortReserver& portReserver()
{
    static PortReserver reserver;
    return reserver;
}

// The reserver is copied under the lock and called after the lock is released. A reserver that
// itself calls setPortReserver() therefore cannot deadlock on this mutex, and replacing it during
// the call does not destroy the copy that is running. An empty reserver falls back to real
// sockets.
std::optional<quint16> reservePort()
{
    PortReserver r;
    {
        QMutexLocker lock(&reserverMutex());
        r = portReserver();
    }
    return r ? r() : reserveLocalPortWithSockets();
}

qint64 nowMs() { return Clock::shared().now().toMSecsSinceEpoch(); }

DeviceError lostError(const QString& text) { return QLError::make(text); }

} // namespace

// ---- local ports ----

std::optional<quint16> reserveLocalPortWithSockets()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        return std::nullopt;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 asks bind() for a free port; getsockname() below writes the chosen number back into
    // addr, which the client connection and the result both read.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::listen(listener, 1) != 0) {
        ::close(listener);
        return std::nullopt;
    }
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0) {
        ::close(listener);
        return std::nullopt;
    }
    // The copy carries the chosen port, still in network byte order. Only the address changes,
    // because INADDR_ANY is meant for binding and the client needs a concrete local destination.
    sockaddr_in to = addr;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // This can finish before accept() is called on the same thread: the kernel completes the
    // handshake for a listening socket and queues the connection in its backlog.
    if (::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(client);
        ::close(listener);
        return std::nullopt;
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    if (accepted < 0) {
        ::close(client);
        ::close(listener);
        return std::nullopt;
    }
    // The accepted end is closed before the client, which makes it the active closer, so TCP's
    // TIME_WAIT state lands on the chosen port. The kernel's automatic choice then normally passes
    // that port over for a while, which helps two reservations in a row to differ. Keep this
    // closing order.
    const quint16 port = ntohs(addr.sin_port);
    ::close(accepted);
    ::close(client);
    ::close(listener);
    return port;
}

// Swaps under the lock and hands back the former reserver, so a caller can restore it later.
// Passing an empty one brings back the socket method.
PortReserver setPortReserver(PortReserver reserver)
{
    QMutexLocker lock(&reserverMutex());
    PortReserver previous = std::move(portReserver());
    portReserver() = std::move(reserver);
    return previous;
}

// ---- the stream base ----

BaseStream::BaseStream(QString description, StreamType type, std::shared_ptr<DeviceTransport> transport)
    : m_type(type), m_description(std::move(description)), m_descriptionUtf8(m_description.toUtf8()),
      m_transport(std::move(transport))
{
}

BaseStream::~BaseStream() = default;

bool BaseStream::presenceTimerRunning() const { return m_waitForRadioTimer && m_waitForRadioTimer->isActive(); }

// Text for log lines only. Without UDP settings it is empty; without an address it is just a colon
// and the port.
QString BaseStream::endpointText() const
{
    const auto udp = m_transport->settings().udpSettings();
    if (!udp)
        return QString();
    return QStringLiteral("%1:%2").arg(udp->ipAddr.value_or(QString())).arg(udp->ipPort);
}

// True means that the transport accepted the request or was already connected, not that the radio
// answered. The search for the radio starts in deviceConnected(). A refusal is only returned and
// logged here; the delegate is not called.
bool BaseStream::connect()
{
    if (m_transport->connected())
        return true;
    if (!m_transport->connect()) {
        qCCritical(LANLOG, "%s unable to connect to server", desc());
        return false;
    }
    return true;
}

// Clearing the limit matters as much as stopping the timer: silenceTick() returns at once when the
// limit is 0, so a tick that still arrives reports nothing.
void BaseStream::stopTimers()
{
    if (m_waitForRadioTimer)
        m_waitForRadioTimer->stop();
    if (m_silenceTimer)
        m_silenceTimer->stop();
    m_silenceLimit = 0;
}

// The orderly end of an open stream. A stream that is not open returns true without touching the
// transport; abandon() is the call that also closes a link still being set up.
bool BaseStream::disconnect(const std::optional<QString>& status, const std::optional<DeviceError>& error)
{
    if (!m_streamIsOpen)
        return true;
    // The farewell must go first, while the transport can still carry it. Marking the stream
    // abandoned before the transport closes makes later data and link callbacks stay silent
    // instead of reporting our own close as a loss.
    sendDisconnect();
    m_streamIsOpen = false;
    m_abandoned = true;
    stopTimers();
    // Only the CI-V stream announces its close from here; a control stream ends without this
    // callback.
    if (m_streamDelegate && m_type == StreamType::civ)
        m_streamDelegate->streamDidClose(*this);
    (void)error;
    return m_transport->disconnect(status);
}

// Ends a stream without a farewell packet, whatever state it is in. Repeated calls stop the timers
// again but reach the transport only the first time.
void BaseStream::abandon(const std::optional<QString>& status)
{
    stopTimers();
    m_streamIsOpen = false;
    if (m_abandoned)
        return;
    m_abandoned = true;
    // A link still being opened is not yet connected but has to be cancelled too, hence the extra
    // question to network transports. Other transports give a null pointer here and are judged by
    // connected() alone.
    const auto* network = dynamic_cast<const DeviceNetworkTransport*>(m_transport.get());
    if (m_transport->connected() || (network && network->connecting()))
        m_transport->disconnect(status);
}

// Sends an already serialized packet. On failure it has told the delegate itself, unless the
// stream is abandoned, so callers only need to look at the result and must not report the failure
// a second time.
bool BaseStream::sendBytes(const QByteArray& bytes, bool sensitive, const char* what)
{
    // Requests are named with their length only: the login and the connection request carry
    // the encoded credentials.
    qCDebug(LANLOG, "%s sending %s (%lld bytes)", desc(), what, qlonglong(bytes.size()));
    if (m_transport->sendData(bytes, sensitive))
        return true;
    qCCritical(LANLOG, "%s Unable to send %s", desc(), what);
    if (m_streamDelegate && !m_abandoned)
        m_streamDelegate->streamFailed(*this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed),
                                       std::nullopt);
    return false;
}

// Sends a bare 16-byte packet. With an explicit number the packet carries that number and the
// stream's own counter stays where it is; without one the next sequenceID is taken.
bool BaseStream::sendControlPacket(PacketType type, std::optional<quint16> sequence)
{
    BasePacket packet;
    packet.type = type;
    packet.context = m_context.makePacketContext(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                 sequence);
    const QByteArray bytes = packet.serialize();
    qCDebug(LANLOG, "%s", qUtf8Printable(m_description + QStringLiteral(": Sending ") + ICOMLan::description(type)
                                          + QStringLiteral(" control packet: ") + byteListText(bytes)));
    if (m_transport->sendData(bytes, false))
        return true;
    qCCritical(LANLOG, "%s Unable to send %s control packet", desc(), qUtf8Printable(ICOMLan::description(type)));
    // Stopping the presence timer keeps a dead link from failing again, and being reported again,
    // at every half-second tick.
    if (m_waitForRadioTimer)
        m_waitForRadioTimer->stop();
    if (m_streamDelegate && !m_abandoned)
        m_streamDelegate->streamFailed(*this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed),
                                       std::nullopt);
    return false;
}

// The explicit 0 leaves the sequence counter untouched. The flush is there because callers may
// close the transport straight afterwards, and a packet still queued then could be lost.
void BaseStream::sendDisconnect()
{
    qCDebug(LANLOG, "%s sending disconnect packet", desc());
    BasePacket packet;
    packet.type = PacketType::Disconnect;
    packet.context = m_context.makePacketContext(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    // A stream that ends cannot report a refused farewell: it is only logged.
    if (!m_transport->sendData(packet.serialize(), false))
        qCCritical(LANLOG, "%s Unable to send %s control packet", desc(), "Disconnect");
    m_transport->flush();
}

// A ping of our own passes neither time nor sequence, so it is stamped with the current time and
// the next sequenceID. A reply passes both values from the request. The ping counter advances in
// either case.
bool BaseStream::sendPing(bool isReply, std::optional<quint32> time, std::optional<quint16> sequence)
{
    const PacketContext c = m_context.makePacketContext(std::nullopt, std::nullopt, true, std::nullopt, std::nullopt,
                                                        sequence);
    const PingPacket packet = PingPacket::make(isReply, time, c);
    qCDebug(LANLOG, "%s sending %s", desc(), isReply ? "PONG" : "PING");
    if (m_transport->sendData(packet.serialize(), false))
        return true;
    qCCritical(LANLOG, "%s Unable to send ping packet", desc());
    if (m_waitForRadioTimer)
        m_waitForRadioTimer->stop();
    if (m_streamDelegate && !m_abandoned)
        m_streamDelegate->streamFailed(*this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed),
                                       std::nullopt);
    return false;
}

// Starts or restarts the watch for a radio that has gone quiet. The negated comparison turns away
// zero, negative and NaN values alike, and leaves a watch already running as it was.
void BaseStream::watchSilence(double seconds)
{
    if (!(seconds > 0))
        return;
    m_silenceLimit = seconds;
    m_lastHeardMs = nowMs();
    if (!m_silenceTimer) {
        m_silenceTimer = Clock::shared().createTimer();
        m_silenceTimer->setCallback([this] { silenceTick(); });
    }
    m_silenceTimer->start(seconds, false);
}

// Incoming data only moves m_lastHeardMs and does not restart the timer, so each tick works out
// how much quiet time is left. With a 5 s limit and a datagram 3 s after the start, the tick at 5
// s sees 2000 ms of quiet and waits another 3 s.
void BaseStream::silenceTick()
{
    if (!(m_silenceLimit > 0) || m_abandoned)
        return;
    const qint64 quiet = nowMs() - m_lastHeardMs;
    const qint64 limit = qint64(m_silenceLimit * 1000);
    if (quiet < limit) {
        m_silenceTimer->start(double(limit - quiet) / 1000.0, false);
        return;
    }
    qCCritical(LANLOG, "%s heard nothing from the radio for %g s", desc(), m_silenceLimit);
    // Cleared before the delegate is called, so one silence gives one report. The message
    // therefore takes its figure from the local limit: 2.5 s was kept as 2500 ms and prints as
    // 2.5.
    m_silenceLimit = 0;
    if (m_streamDelegate)
        m_streamDelegate->streamLost(
            *this, lostError(QStringLiteral("The radio sent nothing for %1 s").arg(double(limit) / 1000.0)));
}

// ---- transport callbacks ----

void BaseStream::deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef&)
{
    if (m_abandoned)
        return;
    if (!m_transport->settings().udpSettings())
        return;
    if (!success) {
        qCCritical(LANLOG, "%s could not open its link to %s", desc(), qUtf8Printable(endpointText()));
        if (m_streamDelegate)
            m_streamDelegate->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
        return;
    }
    qCInfo(LANLOG, "Connected to %s %s", desc(), qUtf8Printable(endpointText()));
    // From here on deviceDisconnected() treats the end of the link as this stream's own.
    m_linkUp = true;
    m_presenceDeadline = Clock::shared().now().addMSecs(qint64(kPresenceLimit * 1000));
    // One presence timer per stream, restarted, never doubled.
    if (!m_waitForRadioTimer) {
        m_waitForRadioTimer = Clock::shared().createTimer();
        m_waitForRadioTimer->setCallback([this] { presenceTick(); });
    }
    m_waitForRadioTimer->start(kPresenceInterval, true);
}

// Asks the radio whether it is there until handleCommon() sees a reply and stops the timer. The
// deadline test is strict, so a tick at exactly 10 s still sends a query and the next one gives
// up.
void BaseStream::presenceTick()
{
    if (m_presenceDeadline < Clock::shared().now()) {
        m_waitForRadioTimer->stop();
        if (m_streamDelegate)
            m_streamDelegate->streamReady(StreamType::control, false, std::nullopt,
                                          DeviceTransportError::make(DeviceTransportErrorKind::deviceNotFound));
        return;
    }
    // Queries use the explicit number 0, so however many are needed, the sequence counter is the
    // same when the radio is found.
    sendControlPacket(PacketType::IsPresentQuery, 0);
}

void BaseStream::deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef&)
{
    qCInfo(LANLOG, "Disconnected from %s %s error=%s", desc(), qUtf8Printable(endpointText()),
           error ? qUtf8Printable(error->localizedDescription()) : "N/A");
    // A link that ends by itself (not by our close) leaves no stream behind that looks alive.
    // The end of an earlier connection of a reused transport arrives before this stream's
    // link came up, and is not ours.
    if (!m_linkUp)
        return;
    // Cleared before the delegate runs, so a repeated callback for the same link is not reported
    // twice.
    m_linkUp = false;
    if (!m_abandoned && m_streamDelegate)
        m_streamDelegate->streamLost(*this, error ? *error : lostError(QStringLiteral("The link to the radio ended")));
}

// Reports of sends that failed after being accepted are only logged; neither the stream's state
// nor the delegate is involved.
void BaseStream::dataSentToDevice(const QByteArray& data, const std::optional<DeviceError>& error,
                                  const TransportRef& transport)
{
    if (error)
        qCCritical(LANLOG, "%s: a packet of %lld bytes did not go out: %s", desc(), qlonglong(data.size()),
                   qUtf8Printable(error->localizedDescription()));
    (void)transport;
}

void BaseStream::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    // The local shared pointer keeps the stream alive until this call returns, even if a delegate
    // callback further down drops the owner's last reference. It also means that a stream must be
    // owned by a shared_ptr before data can arrive.
    if (m_abandoned || error)
        return;
    const std::shared_ptr<BaseStream> keep = shared_from_this();
    // Once the radio is known, only its own datagrams count.
    if (m_context.targetID && data.size() >= 12) {
        // The sender id occupies bytes 8 to 11, so the size test above guarantees that the read
        // has a value. Shorter datagrams skip this filter and go on to the parser, which needs 16
        // bytes.
        const quint32 sender = *readUInt32(data, 8, true);
        if (sender != *m_context.targetID) {
            qCDebug(LANLOG, "%s dropped a datagram of %lld bytes from sender id %08x (the radio is %08x)", desc(),
                    qlonglong(data.size()), sender, *m_context.targetID);
            return;
        }
    }
    // This comes after the sender check on purpose: datagrams with a foreign sender id must not
    // make a silent radio look alive.
    if (m_silenceLimit > 0)
        m_lastHeardMs = nowMs();
    handleData(data);
}

void BaseStream::handleData(const QByteArray& data)
{
    handleCommon(data, nullptr);
}

// Handles what the stream types have in common. A caller that has already parsed the header passes
// it in; with null it is parsed here, and a datagram without a valid header is logged and dropped.
void BaseStream::handleCommon(const QByteArray& data, const BasePacket* parsed)
{
    qCDebug(LANLOG, "BaseStream handling data from %s %s: %s", desc(), qUtf8Printable(endpointText()),
            qUtf8Printable(byteListText(data)));
    if (data.isEmpty())
        return;
    std::optional<BasePacket> own;
    if (!parsed) {
        own = BasePacket::parse(data);
        if (!own) {
            qCCritical(LANLOG, "%s: Unknown packet: %s", desc(), qUtf8Printable(byteListText(data)));
            return;
        }
        parsed = &*own;
    }
    const BasePacket header = *parsed;
    switch (header.type) {
    case PacketType::Idle:
        // A bare header is an ordinary idle packet. Anything longer got here because no
        // stream-specific parser recognised it.
        if (data.size() == 16)
            qCDebug(LANLOG, "%s connection received IDLE", desc());
        else
            qCCritical(LANLOG, "Unexpected packet: %s", qUtf8Printable(byteListText(data)));
        break;
    case PacketType::Retransmit:
        if (const auto r = RetransmitRequest::parse(data)) {
            QStringList ids;
            for (quint16 id : r->requestedIDs)
                ids << QString::number(id);
            qCCritical(LANLOG, "%s RETRANSMIT requested for IDs [%s]. Not implemented", desc(),
                       qUtf8Printable(ids.join(QStringLiteral(", "))));
        } else {
            qCCritical(LANLOG, "%s unable to parse RETRANSMIT for packet %s. Not implemented", desc(),
                       qUtf8Printable(byteListText(data)));
        }
        break;
    case PacketType::IsPresentQuery: qCCritical(LANLOG, "%s should never see IsPresentQuery", desc()); break;
    case PacketType::IsPresentReply:
        qCDebug(LANLOG, "%s connection is present", desc());
        // The first reply fixes the radio's id, and deviceSentData() filters by it from then on.
        // It is set before IsReady goes out so that the context already names the receiver.
        if (!m_context.targetID)
            m_context.targetID = header.context.sourceID;
        // Several queries may be on their way, so several replies can come back. The running timer
        // marks the search as unfinished; stopping it makes the later replies harmless and
        // streamFoundRadio() a single event per search.
        if (m_waitForRadioTimer && m_waitForRadioTimer->isActive()) {
            m_waitForRadioTimer->stop();
            if (sendControlPacket(PacketType::IsReady, 1) && m_streamDelegate)
                m_streamDelegate->streamFoundRadio(*this);
        }
        break;
    case PacketType::Disconnect:
        qCInfo(LANLOG, "%s connection disconnected", desc());
        if (m_waitForRadioTimer)
            m_waitForRadioTimer->stop();
        if (m_streamDelegate)
            m_streamDelegate->streamLost(*this, lostError(QStringLiteral("The radio closed the connection")));
        break;
    case PacketType::IsReady: qCDebug(LANLOG, "%s connection is ready", desc()); break;
    case PacketType::Ping:
        if (const auto ping = PingPacket::parse(data)) {
            qCDebug(LANLOG, "%s received %s", desc(), ping->isReply ? "PONG" : "PING");
            // Only requests are answered, otherwise two ends could reply to each other's replies
            // without end. The reply repeats the request's time and sequence number: a PING
            // numbered 7 gets a PONG numbered 7, wherever our own counter stands.
            if (!ping->isReply && m_transport->connected())
                sendPing(true, ping->time, ping->context.sequenceID);
        }
        // Counts pings and replies alike, including packets of this type that did not parse.
        ++m_context.pingCount;
        break;
    }
}

// ---- the control stream ----

ControlStream::ControlStream(QString description, QString username, QString password, QString hostID,
                             std::shared_ptr<DeviceTransport> transport)
    : BaseStream(std::move(description), StreamType::control, std::move(transport)), m_username(std::move(username)),
      m_password(std::move(password)), m_hostID(std::move(hostID))
{
    // The control stream counts as open from construction, so disconnect() sends a farewell even
    // before the login. A CI-V stream becomes open only through sendOpenClose().
    setStreamIsOpen(true);
}

ControlStream::~ControlStream() = default;

bool ControlStream::refreshTimerRunning() const { return m_tokenRefreshTimer && m_tokenRefreshTimer->isActive(); }

// Extends the base's set with the token refresh; a refresh left running would go on sending
// requests for a stream that has ended.
void ControlStream::stopTimers()
{
    BaseStream::stopTimers();
    if (m_tokenRefreshTimer)
        m_tokenRefreshTimer->stop();
}

// Sorts by header type first, since only Idle packets carry the login, capability, connection and
// status messages. Those share one type, so they are told apart by which parse() accepts the
// layout.
void ControlStream::handleData(const QByteArray& data)
{
    qCDebug(LANLOG, "%s received data from %s: %s", desc(), qUtf8Printable(endpointText()),
            qUtf8Printable(byteListText(data)));
    const auto header = BasePacket::parse(data);
    if (!header) {
        handleCommon(data, nullptr);
        return;
    }
    if (header->type != PacketType::Idle) {
        if (header->type == PacketType::IsReady) {
            qCDebug(LANLOG, "%s connection is ready", desc());
            // A repeated IsReady must not start a second login, which would take new counters and
            // send the credentials again.
            if (!m_loginSent)
                sendLogin();
            return;
        }
        handleCommon(data, &*header);
        return;
    }
    if (const auto login = LoginResponsePacket::parse(data)) {
        handleLoginResponse(*login);
        return;
    }
    // Capabilities are only stored; they trigger no step of the login sequence.
    if (const auto caps = RadioCapabilitiesPacket::parse(data)) {
        m_radioInfos = caps->radioInfos;
        return;
    }
    if (const auto info = ConnectionInfoPacket::parse(data)) {
        handleConnectionInfo(*info);
        return;
    }
    if (const auto status = StreamStatusPacket::parse(data)) {
        handleStreamStatus(*status);
        return;
    }
    handleCommon(data, &*header);
}

void ControlStream::sendLogin()
{
    // Looked up before any counter is taken, so a missing table leaves the sequence numbers
    // unchanged.
    const std::optional<QByteArray> table = credentialTable();
    if (!table) {
        qCCritical(LANLOG, "%s cannot log in: no credential table is set (setting ICOMLanCredentialTable)", desc());
        if (streamDelegate())
            streamDelegate()->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
        return;
    }
    LoginPacket login;
    login.type = PacketType::Idle;
    login.requestReply = 1;
    login.requestType = TokenCommand::None;
    login.username = m_username;
    login.password = m_password;
    login.hostID = m_hostID;
    login.context = context().makePacketContext(true, true);
    const std::optional<QByteArray> bytes = login.serialize(table);
    if (!bytes)
        return;
    // Set before sending, so handleLoginResponse() accepts the answer however soon it comes. It
    // stays set if the send fails, and a later IsReady then does not retry.
    m_loginSent = true;
    sendBytes(*bytes, true, "login packet");
}

// Create follows a successful login, Refresh comes from the timer, and Revoke gives the token back
// when the radio is busy. A failed send has already been reported by sendBytes() and ends the
// refreshing.
bool ControlStream::sendTokenRequest(TokenCommand command)
{
    TokenPacket packet;
    packet.type = PacketType::Idle;
    packet.requestReply = 1;
    packet.requestType = command;
    packet.context = context().makePacketContext(true, true);
    if (!sendBytes(packet.serialize(), false, "token request packet")) {
        if (m_tokenRefreshTimer)
            m_tokenRefreshTimer->stop();
        return false;
    }
    switch (command) {
    case TokenCommand::Revoke:
        if (m_tokenRefreshTimer)
            m_tokenRefreshTimer->stop();
        break;
    case TokenCommand::Create:
    case TokenCommand::Refresh:
        // One refresh timer, restarted: the refresh 60 s after each successful request.
        if (!m_tokenRefreshTimer) {
            m_tokenRefreshTimer = Clock::shared().createTimer();
            m_tokenRefreshTimer->setCallback([this] { sendTokenRequest(TokenCommand::Refresh); });
        }
        // Started for a single shot. Each refresh that goes out arms the next one, so the chain
        // breaks by itself at the first failure.
        m_tokenRefreshTimer->start(kTokenRefreshInterval, false);
        break;
    default: break;
    }
    return true;
}

// Accepts one answer to our login and checks it in order: credentials, other errors, token ID.
// Only a response that passes all of them marks the stream as authenticated.
void ControlStream::handleLoginResponse(const LoginResponsePacket& response)
{
    if (!m_loginSent || m_authenticated) {
        qCCritical(LANLOG, "%s: an unasked login response was ignored", desc());
        return;
    }
    // At least four upper-case hexadecimal digits: 0x1f becomes 001F, while larger values keep all
    // their digits.
    const QString code = QStringLiteral("%1").arg(response.error, 4, 16, QLatin1Char('0')).toUpper();
    if (response.error == 0xFEFFFFFFu) {
        qCCritical(LANLOG, "Invalid username/password");
        sendDisconnect();
        if (streamDelegate())
            streamDelegate()->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::invalidCredentials), std::nullopt);
        return;
    }
    if (response.error != 0) {
        qCCritical(LANLOG, "Unknown authentication error: %s", qUtf8Printable(code));
        if (streamDelegate())
            streamDelegate()->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::unknownError, code), std::nullopt);
        return;
    }
    // The token ID has to match the one in our context, which ties the response to this session;
    // otherwise its token is not adopted.
    if (response.context.tokenID != context().tokenID) {
        qCCritical(LANLOG, "Received login response for a different token ID %hu. Expected %s",
                   response.context.tokenID, qUtf8Printable(QString::number(context().tokenID)));
        sendDisconnect();
        if (streamDelegate()) {
            DeviceError e = QLError::make(CIV::errorName(CIV::Error::badTokenRequest), {},
                                          CIV::errorCode(CIV::Error::badTokenRequest));
            // The code above is numbered by CIV::Error, so the domain is set to match; a code only
            // has meaning within its domain.
            e.domain = QStringLiteral("CIV.Error");
            streamDelegate()->streamFailed(*this, e, std::nullopt);
        }
        return;
    }
    qCInfo(LANLOG, "Radio authentication successful");
    qCDebug(LANLOG, "Radio's network connection type is %s", qUtf8Printable(response.connectionType));
    // Both assignments precede the token request: that request is stamped from the context, and
    // connection information is ignored until m_authenticated is true. The token is kept with its
    // bytes reversed, 0x11223344 as 0x44332211.
    m_authenticated = true;
    context().token = qbswap(response.context.token);
    sendTokenRequest(TokenCommand::Create);
}

// The radio's announcement decides what happens next: a busy radio ends the session, a free one
// gets the stream request. The information is stored before the checks, so even an ignored
// announcement replaces the previous one.
void ControlStream::handleConnectionInfo(const ConnectionInfoPacket& packet)
{
    m_connectionInfo = packet.connectionInfo;
    const ConnectionInfo& c = packet.connectionInfo;
    QString computer = c.computerNameRaw;
    computer.remove(QChar(0));
    qCDebug(LANLOG, "Received connection from %s@%s[%s] (busy=%u)", qUtf8Printable(c.name()), qUtf8Printable(c.ipAddress),
            qUtf8Printable(computer), c.busy);
    if (m_substreamsAreActive) {
        qCCritical(LANLOG, "Saw connection message while streams are active");
        return;
    }
    if (!m_authenticated) {
        qCCritical(LANLOG, "%s: connection information before the login was ignored", desc());
        return;
    }
    if (c.busy != 0) {
        qCCritical(LANLOG, "Connection is currently busy");
        // The order matters: the token is revoked while the session still exists, the farewell
        // comes after it, and the delegate hears last, when it may tear the stream down.
        sendControlPacket(PacketType::Idle, 0);
        if (streamIsOpen()) {
            m_substreamsAreActive = false;
            sendTokenRequest(TokenCommand::Revoke);
            sendDisconnect();
        }
        if (streamDelegate())
            streamDelegate()->streamFailed(*this, DeviceTransportError::make(DeviceTransportErrorKind::deviceInUse),
                                           QStringLiteral("Device is busy"));
        return;
    }
    requestStreams();
}

// Asks the radio to open the CI-V and audio streams towards two freshly reserved local ports. It
// needs a stored announcement, whose MAC address and name are sent back to say which radio is
// meant.
void ControlStream::requestStreams()
{
    if (!m_connectionInfo)
        return;
    qCDebug(LANLOG, "Activing streams for %s", qUtf8Printable(m_connectionInfo->name()));
    m_civPort = reservePort();
    m_audioPort = m_civPort ? reservePort() : std::nullopt;
    // Both ports or neither. handleStreamStatus() takes a set m_civPort as proof that a request
    // was made, so a half-finished reservation must be cleared.
    if (!m_civPort || !m_audioPort) {
        m_civPort.reset();
        m_audioPort.reset();
        qCCritical(LANLOG, "Unable to reserve a port for CI-V and audio ports: %s", "cannotReservePort");
        sendDisconnect();
        if (streamDelegate())
            streamDelegate()->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
        return;
    }
    ConnectionInfo request;
    request.commonCapabilities = 0x8010;
    request.macAddress = m_connectionInfo->macAddress;
    request.nameRaw = m_connectionInfo->name();
    // Encoded without the table only for an empty user name; the login already needed it.
    request.usernameRaw = encodeCredential(m_username).value_or(QByteArray(16, '\0'));
    request.rxEnable = 1;
    request.txEnable = 1;
    request.rxCodec = AudioCodecType::LPCM;
    request.txCodec = AudioCodecType::LPCM;
    request.rxSampleRate = AudioSampleRate::Rate48k;
    request.txSampleRate = AudioSampleRate::Rate48k;
    request.civPort = *m_civPort;
    request.audioPort = *m_audioPort;
    request.txBuffer = 150;
    request.convert = 1;
    ConnectionInfoPacket packet;
    packet.type = PacketType::Idle;
    packet.requestReply = 1;
    packet.requestType = TokenCommand::ConnectSubstreams;
    packet.connectionInfo = request;
    packet.context = context().makePacketContext(true, true);
    // Marked sensitive because the request carries the encoded user name.
    sendBytes(packet.serialize(), true, "connection packet");
}

// The radio's answer to requestStreams(). It counts once, and only after ports were reserved;
// duplicates and unasked packets are logged and ignored.
void ControlStream::handleStreamStatus(const StreamStatusPacket& packet)
{
    qCDebug(LANLOG, "Can connect to CI-V port %hu and Audio port %hu", packet.civPort, packet.audioPort);
    if (m_substreamsAreActive || !m_civPort) {
        qCCritical(LANLOG, "%s: a stream status nobody asked for was ignored", desc());
        return;
    }
    // Set before the delegate is called, so that a further status or announcement arriving
    // meanwhile finds the streams already active. The ports passed on are the radio's, not the
    // local ones reserved earlier.
    m_substreamsAreActive = true;
    if (streamDelegate()) {
        streamDelegate()->streamReady(StreamType::civ, true, packet.civPort, std::nullopt);
        streamDelegate()->streamReady(StreamType::audio, true, packet.audioPort, std::nullopt);
    }
}

// ---- the CI-V stream ----

CIVStream::CIVStream(QString description, std::shared_ptr<DeviceTransport> transport)
    : BaseStream(std::move(description), StreamType::civ, std::move(transport))
{
}

// Opens or closes the CI-V data flow. With quiet set, the packet is sent but the open flag and the
// delegate are left alone. A failed close is never reported to the delegate, only logged and
// returned.
bool CIVStream::sendOpenClose(OpenCloseCommand command, bool quiet)
{
    StreamOpenClosePacket packet;
    packet.type = PacketType::Idle;
    packet.data = 0x01C0;
    packet.sendSequence = 0;
    packet.command = command;
    packet.context = context().makePacketContext(true);
    if (!transport()->sendData(packet.serialize(), false)) {
        qCCritical(LANLOG, "%s Unable to send open/close packet", desc());
        if (!quiet && command == OpenCloseCommand::open && streamDelegate())
            streamDelegate()->streamFailed(
                *this, DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
        return false;
    }
    if (quiet)
        return true;
    // Updated before the delegate is called, so a sendCIV() made from streamDidOpen() is already
    // accepted.
    setStreamIsOpen(command == OpenCloseCommand::open);
    if (!streamDelegate())
        return true;
    if (command == OpenCloseCommand::open)
        streamDelegate()->streamDidOpen(*this);
    else
        streamDelegate()->streamDidClose(*this);
    return true;
}

// Refuses a frame while the stream is closed or when it is longer than 65535 bytes. The refusal
// comes before any counter is taken, so it leaves no gap in the numbering. A failed send is only
// returned, not reported to the delegate.
bool CIVStream::sendCIV(const QByteArray& frame)
{
    if (!streamIsOpen() || frame.size() > 0xFFFF)
        return false;
    const PacketContext c = context().makePacketContext(true, std::nullopt, std::nullopt, true);
    // The member buffer is reused from one frame to the next, so two calls on the same stream must
    // not overlap.
    CIVDataPacket::serializeInto(m_outgoing, frame, c);
    return transport()->sendData(m_outgoing, false);
}

// An exact 16-byte packet is pure control and is settled first. Longer ones are tried as CI-V
// data, and whatever that parser turns down, such as a 21-byte ping, goes to the common handling.
void CIVStream::handleData(const QByteArray& data)
{
    qCDebug(LANLOG, "%s received data from %s: %s", desc(), qUtf8Printable(endpointText()),
            qUtf8Printable(byteListText(data)));
    if (const auto header = BasePacket::parse(data, true)) {
        if (header->type == PacketType::IsReady) {
            // The radio's IsReady is the cue to open the data flow. A repeated one finds the
            // stream open and sends nothing.
            if (!streamIsOpen())
                sendOpenClose(OpenCloseCommand::open, false);
            return;
        }
        handleCommon(data, &*header);
        return;
    }
    if (const auto civ = CIVDataPacket::parse(data)) {
        qCDebug(LANLOG, "%s received CI-V data packet: %s", desc(), qUtf8Printable(civ->description()));
        // Only the CI-V frame is passed up, without the packet's 21-byte header, so the receiver
        // sees the bare protocol bytes. With no delegate the frame is dropped.
        if (const auto d = delegate())
            d->deviceSentData(civ->userData, std::nullopt, transport());
        return;
    }
    handleCommon(data, nullptr);
}

} // namespace ICOMLan
