#pragma once
#include <QByteArray>
#include <QCborMap>
#include <mutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "io/DeviceSettings.h"
#include "platform/Error.h"

class DeviceTransport;
class SerialQueue;

// The error a transport hands its delegate: a transport error below, or the system's error
// (domain "posix" with the errno, or "network").
using DeviceError = QLError;

enum class DeviceTransportErrorKind { unknownError, deviceInUse, deviceNotFound, invalidCredentials, connectionFailed };
namespace DeviceTransportError {
inline const QString kDomain = QStringLiteral("DeviceTransportError");
// "Unknown error (code=42)", "Device is already in use", ...
DeviceError make(DeviceTransportErrorKind kind, const QString& code = {});
} // namespace DeviceTransportError

enum class DeviceTransportEvent { connected, disconnected, deviceSentData, dataSentToDevice, deviceSentMidiEvent, spuriousEvent };
enum class DeviceSpuriousEvent { deviceDisappeared, unknownError };

// A MIDI message as the MIDI layer delivers it.
struct MidiEvent {
    QByteArray bytes;
    quint64 timestamp = 0;
    bool operator==(const MidiEvent&) const = default;
};

// Which transport a device uses, with that transport's settings.
class DeviceTransportType {
public:
    enum class TypeID { none, usb, serial, tcp, udp, midi };
    static const QList<TypeID>& allTypeIDs();
    static std::optional<TypeID> typeIDFromRaw(const QString& raw); // exact match
    static QString rawText(TypeID id);

    DeviceTransportType() = default;
    DeviceTransportType(UsbSettings s) : m_value(std::move(s)) {}
    DeviceTransportType(SerialPortSettings s) : m_value(std::move(s)) {}
    DeviceTransportType(NetworkTcpSettings s) : m_value(std::move(s)) {}
    DeviceTransportType(NetworkUdpSettings s) : m_value(std::move(s)) {}
    DeviceTransportType(MidiSettings s) : m_value(std::move(s)) {}
    static DeviceTransportType none() { return {}; }

    TypeID typeID() const;
    QString description() const; // "None", "USB", "Serial", "TCP/IP", "UDP", "MIDI"

    std::optional<UsbSettings> usbSettings() const;
    std::optional<SerialPortSettings> serialSettings() const;
    std::optional<NetworkTcpSettings> tcpSettings() const;
    std::optional<NetworkUdpSettings> udpSettings() const;
    std::optional<MidiSettings> midiSettings() const;
    // Writing a record makes the value that case; writing nothing makes it none.
    void setUsbSettings(std::optional<UsbSettings> s);
    void setSerialSettings(std::optional<SerialPortSettings> s);
    void setTcpSettings(std::optional<NetworkTcpSettings> s);
    void setUdpSettings(std::optional<NetworkUdpSettings> s);
    void setMidiSettings(std::optional<MidiSettings> s);

    // The queue the transport of these settings reports on (nullptr: the main thread).
    SerialQueue* delegateQueue() const;

    // A new transport of this kind, each call (see DeviceTransportFactory.cpp).
    std::shared_ptr<DeviceTransport> makeTransport() const;

    // {"serial": {"settings": {...}}}, {"none": {}}.
    QCborMap encode() const;
    static std::optional<DeviceTransportType> decode(const QCborMap& map, QLError* error);

    bool operator==(const DeviceTransportType&) const = default;

private:
    std::variant<std::monostate, UsbSettings, SerialPortSettings, NetworkTcpSettings, NetworkUdpSettings, MidiSettings>
        m_value;
};

// What a transport reports to its owner. Calls arrive on the transport's delegate queue.
class DeviceTransportDelegate {
public:
    using TransportRef = std::shared_ptr<DeviceTransport>;
    virtual ~DeviceTransportDelegate() = default;
    virtual void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) = 0;
    virtual void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) = 0;
    virtual void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                                const TransportRef& transport) = 0;
    virtual void deviceSentMidiEvent(const MidiEvent& event, const std::optional<DeviceError>& error,
                                     const TransportRef& transport) = 0;
    // Default: logs "Error sending data to device: %s" when a write failed.
    virtual void dataSentToDevice(const QByteArray& data, const std::optional<DeviceError>& error,
                                  const TransportRef& transport);
    virtual void spuriousEvent(DeviceSpuriousEvent event, const std::optional<DeviceError>& error,
                               const TransportRef& transport) = 0;
};

// A byte pipe to one device. Transports are shared objects; the delegate is held weakly
// (the device owns its transport, so a strong link back would keep both alive for ever).
class DeviceTransport : public std::enable_shared_from_this<DeviceTransport> {
public:
    virtual ~DeviceTransport() = default;

    virtual QString description() const = 0;
    virtual QString transportDescription() const = 0;
    virtual DeviceTransportType settings() const = 0;
    virtual void setSettings(const DeviceTransportType& settings) = 0;
    virtual QString status() const = 0;
    virtual bool connected() const = 0;
    const QLoggingCategory& log() const;

    std::shared_ptr<DeviceTransportDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<DeviceTransportDelegate>& delegate);
    bool hasDelegate() const { return bool(delegate()); }

    virtual bool connect() = 0;
    virtual bool disconnect(const std::optional<QString>& status) = 0;
    bool disconnectWithoutStatus() { return disconnect(std::nullopt); }
    // Disconnects when connected (giving up when that fails), then connects.
    bool reconnect();
    // A sensitive write (a login) logs its length only, never its bytes.
    virtual bool sendData(const QByteArray& data, bool sensitive) = 0;
    bool sendData(const QByteArray& data) { return sendData(data, false); }
    virtual void flush() = 0;

protected:
    // Runs fn with the delegate on queue (nullptr: the main thread), later; nothing when the
    // transport or its delegate are gone by then.
    using DelegateCall = std::function<void(DeviceTransportDelegate&, const std::shared_ptr<DeviceTransport>&)>;
    void scheduleDelegate(SerialQueue* queue, DelegateCall fn) { scheduleDelegateFor(weak_from_this(), queue, std::move(fn)); }
    static void scheduleDelegateFor(std::weak_ptr<DeviceTransport> transport, SerialQueue* queue, DelegateCall fn);

private:
    mutable std::mutex m_delegateMutex;
    std::weak_ptr<DeviceTransportDelegate> m_delegate;
};

// The transport of a device without settings: every operation answers no.
class DeviceInvalidTransport : public DeviceTransport {
public:
    explicit DeviceInvalidTransport(DeviceTransportType settings = {}) : m_settings(std::move(settings)) {}
    QString description() const override { return QStringLiteral("InvalidTransport"); }
    QString transportDescription() const override { return QStringLiteral("None"); }
    DeviceTransportType settings() const override { return m_settings; }
    void setSettings(const DeviceTransportType& settings) override { m_settings = settings; }
    QString status() const override { return QStringLiteral("Disconnected"); }
    bool connected() const override { return false; }
    bool connecting() const { return false; }
    bool connect() override { return false; }
    bool disconnect(const std::optional<QString>&) override { return false; }
    using DeviceTransport::sendData;
    bool sendData(const QByteArray&, bool) override { return false; }
    void flush() override;

private:
    DeviceTransportType m_settings;
};
