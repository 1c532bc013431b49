#pragma once
// The whole ICOM network connection of one radio as one object: it owns the control stream
// on the device's own UDP transport, opens the CI-V stream on the port the radio names, and
// reports the connection to its delegate through the ordinary transport callbacks, as if the
// connection were one transport: connected once the CI-V stream is open, failed with the
// cause when the handshake cannot finish, disconnected (with an error when the radio closed
// the link or fell silent). A manager is used once; a new connection makes a new one.
//
// The user name and password are encoded with a substitution table that hides nothing: the
// protocol belongs on a trusted LAN or a VPN.
#include "devices/civ/CivRig.h"
#include "devices/icomlan/IcomLanStreams.h"

#include <memory>
#include <optional>

class Timer;

namespace ICOMLan {

// Settings of the connection, with their registered defaults.
inline const QString kSilenceTimeoutKey = QStringLiteral("ICOMLanSilenceTimeout");     // 10 s
inline const QString kHandshakeTimeoutKey = QStringLiteral("ICOMLanHandshakeTimeout"); // 15 s
inline const QString kCredentialTableKey = QStringLiteral("ICOMLanCredentialTable");   // none
void registerDefaults();

class LanManager : public CIV::LanManager, private InternalStreamDelegate {
public:
    enum class State { created, handshake, connected, finished };

    LanManager(std::shared_ptr<DeviceTransport> transport, QString username, QString password, QString hostID,
               std::optional<bool> enableCIV = std::nullopt, std::optional<bool> enableAudio = std::nullopt);
    ~LanManager() override;

    // CIV::LanManager
    void setDelegate(const std::weak_ptr<DeviceTransportDelegate>& delegate) override;
    bool sendCIV(const QByteArray& frame) override;
    bool disconnect(const std::optional<QString>& status) override;

    State state() const { return m_state; }
    const std::shared_ptr<DeviceTransport>& transport() const { return m_transport; }
    ControlStream& controlStream() { return *m_controlStream; }
    CIVStream* civStream() { return m_civStream.get(); }
    bool enableCIV() const { return m_enableCIV; }

private:
    // InternalStreamDelegate
    void streamReady(StreamType type, bool success, std::optional<quint16> port,
                     const std::optional<DeviceError>& error) override;
    void streamDidOpen(BaseStream& stream) override;
    void streamDidClose(BaseStream& stream) override;
    void streamFoundRadio(BaseStream& stream) override;
    void streamFailed(BaseStream& stream, const DeviceError& error, const std::optional<QString>& status) override;
    void streamLost(BaseStream& stream, const DeviceError& error) override;

    // Stops every timer and closes every transport without a packet.
    void teardown(const std::optional<QString>& status);
    void fail(const DeviceError& error, const std::optional<QString>& status);
    void handshakeExpired();

    std::shared_ptr<DeviceTransport> m_transport;
    QString m_username;
    QString m_password;
    QString m_hostID;
    std::shared_ptr<ControlStream> m_controlStream;
    std::shared_ptr<CIVStream> m_civStream;
    std::shared_ptr<AudioStream> m_audioStream;
    bool m_enableCIV = true;
    bool m_enableAudio = true;
    std::weak_ptr<DeviceTransportDelegate> m_delegate;
    std::unique_ptr<Timer> m_handshakeTimer;
    State m_state = State::created;
};

// Makes this manager the one LAN rigs use (the program's default).
std::unique_ptr<CIV::LanManager> makeLanManager(const CIV::LanManager::Login& login);

} // namespace ICOMLan
