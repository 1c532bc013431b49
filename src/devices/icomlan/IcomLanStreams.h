#pragma once
// The streams of the ICOM network protocol: one per UDP port of the radio, each the delegate
// of its own transport. A stream finds the radio (presence queries every half second, at most
// ten seconds), answers its pings, and hands what it cannot finish alone to the connection
// manager: the control stream logs in, keeps the token and asks for the CI-V stream; the CI-V
// stream opens and carries CI-V frames. Once the radio's id is known, datagrams that carry
// another sender id are dropped.
#include "devices/icomlan/IcomLanPackets.h"
#include "io/DeviceTransport.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class Timer;

namespace ICOMLan {

enum class StreamType { control, civ, audio };

class BaseStream;

// How a stream reports to its connection manager.
class InternalStreamDelegate {
public:
    virtual ~InternalStreamDelegate() = default;
    virtual void streamReady(StreamType type, bool success, std::optional<quint16> port,
                             const std::optional<DeviceError>& error) = 0;
    virtual void streamDidOpen(BaseStream& stream) = 0;
    // The CI-V stream closed by its own (not quiet) close request.
    virtual void streamDidClose(BaseStream& stream) = 0;
    // The control stream has found the radio: the login may start.
    virtual void streamFoundRadio(BaseStream& stream) = 0;
    // The connection cannot go on: a refused login, a busy radio, a request that could not be
    // sent. status is the text the transports are closed with.
    virtual void streamFailed(BaseStream& stream, const DeviceError& error, const std::optional<QString>& status) = 0;
    // The radio closed the stream or fell silent.
    virtual void streamLost(BaseStream& stream, const DeviceError& error) = 0;
};

// The local port numbers announced to the radio for its CI-V and audio streams.
using PortReserver = std::function<std::optional<quint16>()>;
// The system's: a free TCP port of this machine, found by connecting to itself.
std::optional<quint16> reserveLocalPortWithSockets();
// Installs another way (tests); an empty one restores the system's. The previous comes back.
PortReserver setPortReserver(PortReserver reserver);

class BaseStream : public DeviceTransportDelegate, public std::enable_shared_from_this<BaseStream> {
public:
    BaseStream(QString description, StreamType type, std::shared_ptr<DeviceTransport> transport);
    ~BaseStream() override;

    StreamType type() const { return m_type; }
    const QString& description() const { return m_description; }
    const std::shared_ptr<DeviceTransport>& transport() const { return m_transport; }
    ConnectionContext& context() { return m_context; }
    bool streamIsOpen() const { return m_streamIsOpen; }
    bool presenceTimerRunning() const;

    void setDelegate(std::weak_ptr<DeviceTransportDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<DeviceTransportDelegate> delegate() const { return m_delegate.lock(); }
    void setStreamDelegate(InternalStreamDelegate* delegate) { m_streamDelegate = delegate; }

    bool connect();
    // Sends Disconnect, closes the stream and its transport; true at once for a closed stream.
    bool disconnect(const std::optional<QString>& status, const std::optional<DeviceError>& error);
    // Closes the stream without a packet: timers stop, the transport is let go.
    void abandon(const std::optional<QString>& status);
    // Stops the presence handshake and the silence watch.
    virtual void stopTimers();

    bool sendControlPacket(PacketType type, std::optional<quint16> sequence);
    void sendDisconnect();
    bool sendPing(bool isReply, std::optional<quint32> time, std::optional<quint16> sequence);

    // Reports the stream lost when no datagram arrives for the given time (seconds).
    void watchSilence(double seconds);

    // DeviceTransportDelegate
    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    void dataSentToDevice(const QByteArray& data, const std::optional<DeviceError>& error,
                          const TransportRef& transport) override;

protected:
    // One datagram from the radio, its sender already checked.
    virtual void handleData(const QByteArray& data);
    // The common handling of what a subclass does not take.
    void handleCommon(const QByteArray& data, const BasePacket* header);
    // Sends bytes; a refusal is logged with what and reported as a failed connection.
    bool sendBytes(const QByteArray& bytes, bool sensitive, const char* what);
    void setStreamIsOpen(bool open) { m_streamIsOpen = open; }
    InternalStreamDelegate* streamDelegate() const { return m_streamDelegate; }
    QString endpointText() const;
    const char* desc() const { return m_descriptionUtf8.constData(); }

private:
    void presenceTick();
    void silenceTick();

    StreamType m_type;
    QString m_description;
    QByteArray m_descriptionUtf8;
    std::weak_ptr<DeviceTransportDelegate> m_delegate;
    InternalStreamDelegate* m_streamDelegate = nullptr;
    std::shared_ptr<DeviceTransport> m_transport;
    ConnectionContext m_context;
    std::unique_ptr<Timer> m_waitForRadioTimer;
    QDateTime m_presenceDeadline;
    std::unique_ptr<Timer> m_silenceTimer;
    double m_silenceLimit = 0;
    qint64 m_lastHeardMs = 0;
    bool m_streamIsOpen = false;
    bool m_abandoned = false;
    bool m_linkUp = false;
};

class ControlStream : public BaseStream {
public:
    ControlStream(QString description, QString username, QString password, QString hostID,
                  std::shared_ptr<DeviceTransport> transport);
    ~ControlStream() override;

    bool substreamsAreActive() const { return m_substreamsAreActive; }
    void setSubstreamsAreActive(bool active) { m_substreamsAreActive = active; }
    const std::optional<ConnectionInfo>& connectionInfo() const { return m_connectionInfo; }
    const std::optional<QList<RadioCapabilities>>& radioInfos() const { return m_radioInfos; }
    std::optional<quint16> civPort() const { return m_civPort; }
    std::optional<quint16> audioPort() const { return m_audioPort; }
    bool refreshTimerRunning() const;

    void sendLogin();
    bool sendTokenRequest(TokenCommand command);
    void requestStreams();
    void stopTimers() override;

protected:
    void handleData(const QByteArray& data) override;

private:
    void handleLoginResponse(const LoginResponsePacket& response);
    void handleConnectionInfo(const ConnectionInfoPacket& packet);
    void handleStreamStatus(const StreamStatusPacket& packet);

    QString m_username;
    QString m_password;
    QString m_hostID;
    std::optional<quint16> m_civPort;
    std::optional<quint16> m_audioPort;
    std::unique_ptr<Timer> m_tokenRefreshTimer;
    std::optional<QList<RadioCapabilities>> m_radioInfos;
    std::optional<ConnectionInfo> m_connectionInfo;
    bool m_substreamsAreActive = false;
    bool m_loginSent = false;
    bool m_authenticated = false;
};

class CIVStream : public BaseStream {
public:
    CIVStream(QString description, std::shared_ptr<DeviceTransport> transport);
    // Sends the open or close request; quiet leaves the state and the reports alone.
    bool sendOpenClose(OpenCloseCommand command, bool quiet);
    // One CI-V frame in a data packet; false when the stream is closed or the send refused.
    bool sendCIV(const QByteArray& frame);

protected:
    void handleData(const QByteArray& data) override;

private:
    QByteArray m_outgoing;
};

// The audio stream is never opened; it exists so that a disconnect can look for it.
class AudioStream : public BaseStream {
public:
    using BaseStream::BaseStream;
};

} // namespace ICOMLan
