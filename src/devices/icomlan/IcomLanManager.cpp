/*
 * Runs one Icom LAN connection from login to teardown and reports it to a transport delegate. The
 * control stream works on the transport passed in; when streamReady brings the CI-V port, a second
 * UDP transport and the CI-V stream are built on it. The state goes from created to handshake when
 * a radio is found, to connected when the CI-V stream opens, and to finished on disconnect or
 * failure. Finished is final, and most callbacks return at once in that state. Errors from the
 * streams and the handshake timer meet in fail.
 */
#include "devices/icomlan/IcomLanManager.h"

#include "io/DeviceNetworkTransport.h"
#include "io/DeviceUtilities.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#define LANLOG Devices::icomLanLogger

namespace ICOMLan {

namespace {

// A value that is missing, not a number, zero or negative gives the fallback, so a bad setting
// cannot switch a timeout off.
double seconds(const QString& key, double fallback)
{
    bool ok = false;
    const double v = UserDefaults::standard().value(key).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

void registerDefaults()
{
    // The two times repeat the fallbacks passed to seconds() in this class; change them together.
    UserDefaults::standard().registerDefaults({
        {kSilenceTimeoutKey, 10.0},
        {kHandshakeTimeoutKey, 15.0},
        {kCredentialTableKey, QString()},
    });
}

LanManager::LanManager(std::shared_ptr<DeviceTransport> transport, QString username, QString password, QString hostID,
                       std::optional<bool> enableCIV, std::optional<bool> enableAudio)
    : m_transport(std::move(transport)), m_username(std::move(username)), m_password(std::move(password)),
      m_hostID(std::move(hostID)), m_enableCIV(enableCIV.value_or(true)), m_enableAudio(enableAudio.value_or(true))
{
    registerDefaults();
    m_controlStream = std::make_shared<ControlStream>(QStringLiteral("Control Stream"), m_username, m_password,
                                                      m_hostID, m_transport);
    m_controlStream->setStreamDelegate(this);
    // Network callbacks go straight to the control stream; the manager hears of them only through
    // its stream delegate methods.
    m_transport->setDelegate(m_controlStream);
}

LanManager::~LanManager()
{
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    // The streams hold the manager by plain pointer and are shared objects that may outlive it, so
    // each one is detached before its timers stop. Streams that were never made are null here.
    for (BaseStream* s : {static_cast<BaseStream*>(m_controlStream.get()), static_cast<BaseStream*>(m_civStream.get()),
                          static_cast<BaseStream*>(m_audioStream.get())}) {
        if (s) {
            s->setStreamDelegate(nullptr);
            s->stopTimers();
        }
    }
    // The CI-V link is ours alone: it ends with us.
    if (m_civStream)
        m_civStream->abandon(std::nullopt);
}

void LanManager::setDelegate(const std::weak_ptr<DeviceTransportDelegate>& delegate)
{
    m_delegate = delegate;
    // A CI-V stream made later takes its delegate from the control stream, so this call serves
    // that one too.
    m_controlStream->setDelegate(delegate);
    if (m_civStream)
        m_civStream->setDelegate(delegate);
    if (m_audioStream)
        m_audioStream->setDelegate(delegate);
}

bool LanManager::sendCIV(const QByteArray& frame)
{
    if (!m_civStream || m_state == State::finished)
        return false;
    return m_civStream->sendCIV(frame);
}

bool LanManager::disconnect(const std::optional<QString>& status)
{
    // A second call, or one after a failure, has nothing left to close and counts as success.
    if (m_state == State::finished)
        return true;
    // From here no failure of a farewell packet is reported as a failed connection.
    m_state = State::finished;
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    bool result = true;
    if (m_civStream && m_civStream->streamIsOpen()) {
        // The close command needs the stream still open, so it goes out before the stream's own
        // disconnect.
        m_civStream->sendOpenClose(OpenCloseCommand::close, true);
        result = m_civStream->disconnect(status, std::nullopt);
    }
    // The call stands left of && so that it runs even when an earlier stream failed; the result is
    // true only if every disconnect succeeded.
    if (m_audioStream)
        result = m_audioStream->disconnect(status, std::nullopt) && result;
    if (m_controlStream->streamIsOpen()) {
        m_controlStream->setSubstreamsAreActive(false);
        // The token is revoked after the other streams have ended and while the control stream can
        // still send.
        m_controlStream->sendTokenRequest(TokenCommand::Revoke);
        result = m_controlStream->disconnect(status, std::nullopt) && result;
    }
    // Also reaches streams skipped above because they were not open.
    teardown(status);
    return result;
}

void LanManager::streamReady(StreamType type, bool success, std::optional<quint16> port,
                             const std::optional<DeviceError>& error)
{
    if (m_state == State::finished)
        return;
    const auto settings = m_transport->settings().udpSettings();
    if (!settings)
        return;
    if (type == StreamType::civ && m_enableCIV) {
        // The radio's address comes from the control transport. Without a port from the radio, the
        // default port of the settings type is used.
        NetworkUdpSettings udp = NetworkUdpSettings::make(settings->ipAddr, port.value_or(NetworkUdpSettings().ipPort),
                                                          QString(), QString(), false, true, false, std::nullopt,
                                                          std::nullopt, true);
        auto civTransport = std::make_shared<DeviceUdpTransport>(udp);
        m_civStream = std::make_shared<CIVStream>(QStringLiteral("CI-V Stream"), civTransport);
        m_civStream->setDelegate(m_controlStream->delegate());
        m_civStream->setStreamDelegate(this);
        // Delegates are set in both directions before connect, so an early callback finds its
        // receiver.
        civTransport->setDelegate(m_civStream);
        qCDebug(LANLOG, "Opening the CI-V stream on port %hu", port.value_or(0));
        // The new stream is already a member, so the teardown inside fail closes it too.
        if (!civTransport->connect())
            fail(DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
        return;
    }
    if (type == StreamType::civ) {
        // Without the CI-V stream the connection goes no further: nothing is waited for.
        if (m_handshakeTimer)
            m_handshakeTimer->stop();
        return;
    }
    // A successful control report needs no action here; progress comes with the CI-V report.
    if (type == StreamType::control && !success)
        fail(error.value_or(DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed)), std::nullopt);
}

void LanManager::streamDidOpen(BaseStream& stream)
{
    // Only the CI-V stream opening makes the connection count as established.
    if (stream.type() != StreamType::civ || m_state == State::finished)
        return;
    m_state = State::connected;
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    const double silence = seconds(kSilenceTimeoutKey, 10.0);
    // Silence is watched from here on; until now the handshake timer limited the wait.
    m_controlStream->watchSilence(silence);
    m_civStream->watchSilence(silence);
    qCInfo(LANLOG, "The CI-V stream is open");
    if (const auto d = m_delegate.lock())
        d->deviceConnected(true, std::nullopt, m_transport);
}

void LanManager::streamDidClose(BaseStream& stream)
{
    // Unlike streamDidOpen this does not test for finished, so a close reported during disconnect
    // still reaches the delegate.
    if (stream.type() != StreamType::civ)
        return;
    if (const auto d = m_delegate.lock())
        d->deviceDisconnected(std::nullopt, m_transport);
}

void LanManager::streamFoundRadio(BaseStream& stream)
{
    // Only the first radio found starts the clock; later reports do not extend the deadline.
    if (stream.type() != StreamType::control || m_state != State::created)
        return;
    m_state = State::handshake;
    if (!m_handshakeTimer) {
        m_handshakeTimer = Clock::shared().createTimer();
        m_handshakeTimer->setCallback([this] { handshakeExpired(); });
    }
    m_handshakeTimer->start(seconds(kHandshakeTimeoutKey, 15.0), false);
}

void LanManager::handshakeExpired()
{
    // An expiry that arrives after the connection opened or ended does nothing.
    if (m_state != State::handshake)
        return;
    qCCritical(LANLOG, "The radio did not finish the connection within %g s", seconds(kHandshakeTimeoutKey, 15.0));
    fail(DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), std::nullopt);
}

void LanManager::streamFailed(BaseStream&, const DeviceError& error, const std::optional<QString>& status)
{
    fail(error, status);
}

void LanManager::streamLost(BaseStream& stream, const DeviceError& error)
{
    // Tested here as well as in fail, so that a link closed on purpose leaves no error in the log.
    if (m_state == State::finished)
        return;
    qCCritical(LANLOG, "%s lost: %s", qUtf8Printable(stream.description()), qUtf8Printable(error.localizedDescription()));
    fail(error, std::nullopt);
}

void LanManager::teardown(const std::optional<QString>& status)
{
    if (m_handshakeTimer)
        m_handshakeTimer->stop();
    if (m_civStream)
        m_civStream->abandon(status);
    if (m_audioStream)
        m_audioStream->abandon(status);
    // The constructor makes the control stream, so it needs no null test, unlike the other two.
    m_controlStream->abandon(status);
}

void LanManager::fail(const DeviceError& error, const std::optional<QString>& status)
{
    if (m_state == State::finished)
        return;
    // Must be read before the state is overwritten, since it picks the callback below.
    const bool wasConnected = m_state == State::connected;
    // Set before teardown, so that an error reported while the streams are being abandoned comes
    // back to fail and ends at its first test.
    m_state = State::finished;
    teardown(status);
    // The last thing done: the delegate may let the manager go.
    if (const auto d = m_delegate.lock()) {
        // A connection that had opened is reported as lost, one that had not as a failed attempt.
        if (wasConnected)
            d->deviceDisconnected(error, m_transport);
        else
            d->deviceConnected(false, error, m_transport);
    }
}

std::unique_ptr<CIV::LanManager> makeLanManager(const CIV::LanManager::Login& login)
{
    return std::make_unique<LanManager>(login.transport, login.username, login.password, login.hostName, login.wantCIV,
                                        login.wantAudio);
}

} // namespace ICOMLan
