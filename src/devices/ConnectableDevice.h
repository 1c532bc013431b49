#pragma once
#include <QCborMap>
#include <QHash>
#include <QList>
#include <mutex>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "devices/DeviceKinds.h"
#include "io/DeviceTransport.h"

// The opaque value addEventHandler hands back; it compares by the identifier it carries.
struct EventHandlerToken {
    QUuid id;
    bool operator==(const EventHandlerToken&) const = default;
};
inline size_t qHash(const EventHandlerToken& t, size_t seed = 0) { return qHash(t.id, seed); }

// The base of every device of the package. A device is always held by a shared pointer (the
// transport reports to it through a weak link). Construction is in two steps: a concrete
// class sets its own fields, then calls initialise(), in which virtual calls reach it.
// Handlers run on the transport's delegate queue, in the order they were added.
class ConnectableDevice : public DeviceTransportDelegate, public std::enable_shared_from_this<ConnectableDevice> {
public:
    using Handler = std::function<void(const ConnectableEventInfo&)>;
    struct DecodingTag {};

    // The base as a device of its own: a programming error that stops the program.
    explicit ConnectableDevice(bool connect);
    ~ConnectableDevice() override;

    // "Corvane." + the class name, from each class's own name (never from run-time type data).
    QString deviceClass() const { return QStringLiteral("Corvane.") + QLatin1String(className()); }
    virtual const char* className() const { return "ConnectableDevice"; }

    QUuid id() const { return m_id; }
    virtual QString description() const { return m_make + QLatin1Char(' ') + m_model; }
    virtual QString displayName() const { return description(); }
    ConnectedStatus availability() const { return m_availability.load(); }
    void setAvailability(ConnectedStatus s) { m_availability.store(s); }
    QString nickname() const;
    void setNickname(const QString& nickname);
    const QLoggingCategory& log() const;

    virtual QList<DeviceTransportType::TypeID> supportedTransportTypes() const;
    DeviceTransportType::TypeID defaultTransportType() const;

    DeviceTransportType transportSettings() const;
    // Another kind makes a new transport (the old one is let go without a disconnect); the
    // same kind goes to the current transport.
    void setTransportSettings(const DeviceTransportType& settings);
    // The current transport; the placeholder when the device has none.
    std::shared_ptr<DeviceTransport> transport();
    std::shared_ptr<DeviceTransport> rawTransport() const;
    void setRawTransport(std::shared_ptr<DeviceTransport> transport);

    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType t) { m_deviceType = t; }
    QString imageName() const { return m_imageName; }
    void setImageName(const QString& s) { m_imageName = s; }
    QString make() const { return m_make; }
    void setMake(const QString& s) { m_make = s; }
    QString model() const { return m_model; }
    void setModel(const QString& s) { m_model = s; }
    QList<DeviceInput> supportedInputs() const { return m_inputs; }
    void setSupportedInputs(const QList<DeviceInput>& v) { m_inputs = v; }
    QList<DeviceOutput> supportedOutputs() const { return m_outputs; }
    void setSupportedOutputs(const QList<DeviceOutput>& v) { m_outputs = v; }

    virtual bool connect();
    virtual bool disconnect();
    virtual bool send(const QString& text);
    virtual bool turnKnob(int ticks, DeviceKnobType knob) { return false; }
    virtual std::pair<QStringList, QList<bool>> ledStates() const { return {}; }
    virtual bool setLedStates(const QList<bool>& states) { return false; }

    EventHandlerToken addEventHandler(DeviceTransportEvent event, Handler handler);
    void removeEventHandler(DeviceTransportEvent event, const EventHandlerToken& token);

    // Transport callbacks.
    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;
    virtual void notifyDataSent(const QByteArray& data, const std::optional<DeviceError>& error,
                                const TransportRef& transport);
    void deviceSentMidiEvent(const MidiEvent& event, const std::optional<DeviceError>& error,
                             const TransportRef& transport) override;
    void spuriousEvent(DeviceSpuriousEvent event, const std::optional<DeviceError>& error,
                       const TransportRef& transport) override;

    // The keyed container of the device. A password of its network settings goes to the
    // secret store under the device's id; the archive holds it empty.
    virtual QCborMap encode();
    // Reads a device of class T; nothing (and the error) on a missing key, a wrong value or
    // an archive of another class.
    template <class T>
    static std::shared_ptr<T> decode(const QCborMap& map, QLError* error)
    {
        std::shared_ptr<T> device(new T(DecodingTag{}));
        ConnectableDevice* base = device.get();
        if (!base->decodeFields(map, error))
            return nullptr;
        base->afterDecoding();
        return device;
    }

    bool operator==(const ConnectableDevice& other) const { return m_id == other.m_id; }
    static QString secretKeyFor(const QUuid& id);

protected:
    ConnectableDevice();
    explicit ConnectableDevice(DecodingTag) : ConnectableDevice() {}
    void initialise(DeviceType deviceType, const QString& imageName, const QString& make, const QString& model,
                    std::optional<DeviceTransportType> transportSettings = std::nullopt,
                    std::optional<QList<DeviceInput>> supportedInputs = std::nullopt,
                    std::optional<QList<DeviceOutput>> supportedOutputs = std::nullopt,
                    std::optional<QString> nickname = std::nullopt, std::optional<bool> connect = std::nullopt);
    // Reads the base keys, the class check last; subclasses read their own around it.
    virtual bool decodeFields(const QCborMap& map, QLError* error);
    void encodeFields(QCborMap& map);
    void raise(ConnectableEventInfo info);
    [[noreturn]] void stopAsAbstract(const char* cls) const;

private:
    void afterDecoding();

    struct Entry {
        QUuid id;
        Handler handler;
    };
    QUuid m_id;
    std::atomic<ConnectedStatus> m_availability{ConnectedStatus::disconnected};
    mutable std::mutex m_mutex; // nickname, transport and handlers are reached from the delegate queue
    QString m_nickname;
    std::shared_ptr<DeviceTransport> m_transport;
    DeviceType m_deviceType = DeviceType::Invalid;
    QString m_imageName;
    QString m_make;
    QString m_model;
    QList<DeviceInput> m_inputs;
    QList<DeviceOutput> m_outputs;
    std::map<DeviceTransportEvent, std::vector<Entry>> m_handlers;
};

// Devices hash by their id alone, as they compare.
inline size_t qHash(const ConnectableDevice& device, size_t seed = 0) { return qHash(device.id(), seed); }

// A device of no known kind.
class InvalidDevice : public ConnectableDevice {
public:
    explicit InvalidDevice(bool connect);
    explicit InvalidDevice(DecodingTag t) : ConnectableDevice(t) {}
    const char* className() const override { return "InvalidDevice"; }
};

struct RigProperties {
    std::optional<QString> firmwareVersion;
    QCborMap encode() const;
    static std::optional<RigProperties> decode(const QCborMap& map, QLError* error);
    bool operator==(const RigProperties&) const = default;
};

// What a rig tells its owner; nothing in the package calls these yet.
class RigDelegate {
public:
    virtual ~RigDelegate() = default;
    virtual void rigDidUpdateValue(const QVariant& value, bool complete) {}
    virtual void rigDidChangeState(const QVariant& value, bool active) {}
};

// The base of transceivers: a device with its properties.
class Rig : public ConnectableDevice {
public:
    explicit Rig(bool connect); // a programming error that stops the program
    const char* className() const override { return "Rig"; }
    RigProperties properties() const;
    void setProperties(const RigProperties& p);
    QCborMap encode() override;

protected:
    Rig() = default;
    explicit Rig(DecodingTag t) : ConnectableDevice(t) {}
    bool decodeFields(const QCborMap& map, QLError* error) override;

private:
    RigProperties m_properties;
};
