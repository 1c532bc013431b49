#pragma once
// The ICOM transceiver as a device: its CI-V addresses, speeds and capabilities, the stream
// parser, the requests sent and not yet answered, and the dispatch that hands every frame the
// radio sends to the request it answers, to the handlers registered for its class and to the
// rig's delegate. Each model is a row of the ICOM family table; a rig is made from its row.
// LAN-capable models carry their CI-V inside the ICOM network protocol when their transport
// settings are UDP.
#include "devices/ConnectableDevice.h"
#include "devices/civ/CivCommandMap.h"
#include "devices/civ/CivParser.h"
#include "platform/Clock.h"

#include <QCborMap>
#include <QDateTime>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace IcomFamily {
struct Row;
}

namespace CIV {

class ICOMRig;

// The ICOM radio driver as the rig sees it.
class ICOMRigDelegate : public RigDelegate {
public:
    // True lets frames the radio sends to everyone (destination 00) through.
    virtual bool acceptBroadcastPacketsFromRadio(ICOMRig& rig) = 0;
    // Every decoded frame, after its request's completion and its class's handlers.
    virtual void radioSentPacket(ICOMRig& rig, const CommandPtr& packet) = 0;
};

// A feature's archive form: {"LAN": {}}. Anything but exactly one known key fails with
// "Invalid number of keys found, expected one.".
QCborMap encodeFeature(ICOMFeature feature);
std::optional<ICOMFeature> decodeFeature(const QCborMap& map, QLError* error);

// The token of a registered response handler.
struct ResponseHandlerToken {
    QUuid id;
    bool operator==(const ResponseHandlerToken&) const = default;
};

class ICOMRig : public Rig, public CIVDevice, public RespHandler {
public:
    using ResponseHandler = std::function<void(const CommandPtr&)>;

    // The base as a device of its own: a programming error that stops the program.
    explicit ICOMRig(bool connect);
    explicit ICOMRig(DecodingTag tag);
    ~ICOMRig() override;

    // The rig of a model row (the LAN-capable rig for a model with the LAN feature).
    static std::shared_ptr<ICOMRig> create(const IcomFamily::Row& row);
    // The rig of a model text ("IC-7300"); nothing for a text that names no model.
    static std::shared_ptr<ICOMRig> create(const QString& modelText);
    // Reads a rig's archive. A model's archive is refused with an error (models are made from
    // their rows, never read back).
    static std::shared_ptr<ICOMRig> decode(const QCborMap& map, QLError* error);

    const char* className() const override;
    QString description() const override;
    // The model text alone for a model's rig; make and model otherwise.
    QString name() const;
    const IcomFamily::Row* row() const { return m_row; }
    Model model() const override;
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override;

    // CIVDevice
    double retryTimeout() const override { return m_retryTimeout; }
    void setRetryTimeout(double seconds) override { m_retryTimeout = seconds; }
    quint8 deviceAddr() const override { return m_deviceAddr; }
    void setDeviceAddr(quint8 address) { m_deviceAddr = address; }
    quint8 defaultDeviceAddr() const override { return m_defaultDeviceAddr; }
    quint8 hostAddr() const { return m_hostAddr; }
    void setHostAddr(quint8 address) { m_hostAddr = address; }
    quint32 baudRate() const { return m_baudRate; }
    void setBaudRate(quint32 baud) { m_baudRate = baud; }
    quint32 defaultBaudRate() const { return m_defaultBaudRate; }
    QList<ICOMFeature> features() const { return m_features; }

    bool hasFeature(ICOMFeature f) const { return m_features.contains(f); }
    bool hasVoiceTX() const { return hasFeature(ICOMFeature::voicetx); }
    bool hasDualwatch() const { return hasFeature(ICOMFeature::dualwatch); }
    bool hasLAN() const { return hasFeature(ICOMFeature::LAN); }
    bool hasPanadapter() const { return hasFeature(ICOMFeature::panadapter); }
    std::optional<quint32> panadapterSamplesPerFrame() const;
    std::optional<quint32> scopeDataLength() const { return panadapterSamplesPerFrame(); }
    QList<::Band> bands() const;

    // Not owned: the driver sets itself and clears it before it goes.
    void setDelegate(ICOMRigDelegate* delegate) { m_delegate = delegate; }
    ICOMRigDelegate* delegate() const { return m_delegate; }
    RespParser& respParser() { return m_parser; }

    // Sending. True when the frame was built and handed to the link; then the request stays
    // pending until its reply, a later reply that overtakes it, retryTimeout or link loss. The
    // completion is called exactly once: with the reply (absent for OK and NG) and true, or
    // with nothing and false when the radio refused it (NG), it was overtaken, it expired or
    // the link went. A request that was not sent leaves nothing pending.
    bool sendCommand(const CommandPtr& command) override;
    bool sendCommand(const CommandPtr& command, CommandCompletion completion) override;
    bool send(const CommandPtr& command) { return sendCommand(command); }
    template <class T>
    bool sendCommand(const std::shared_ptr<T>& command, std::function<void(const std::shared_ptr<T>&, bool)> handler)
    {
        return sendCommand(CommandPtr(command), [handler = std::move(handler)](const CommandPtr& reply, bool ok) {
            handler(std::dynamic_pointer_cast<T>(reply), ok);
        });
    }

    // Handlers per exact class of the decoded object, called in the order added.
    ResponseHandlerToken addHandler(std::type_index type, ResponseHandler handler);
    template <class T>
    ResponseHandlerToken addHandler(std::function<void(const std::shared_ptr<T>&)> handler)
    {
        return addHandler(std::type_index(typeid(T)), [handler = std::move(handler)](const CommandPtr& object) {
            handler(std::static_pointer_cast<T>(object));
        });
    }
    template <class T>
    ResponseHandlerToken addResponseHandler(std::function<void(const std::shared_ptr<T>&)> handler)
    {
        return addHandler<T>(std::move(handler));
    }
    void removeHandler(const ResponseHandlerToken& token);
    void removeResponseHandler(const ResponseHandlerToken& token) { removeHandler(token); }

    // The requests sent and not answered yet, oldest first.
    std::vector<CommandPtr> commandQueue() const;
    int pendingCount() const { return int(m_pending.size()); }

    // RespHandler: one frame from the parser.
    void handlePacket(const RawPacketPtr& packet) override;

    // Transport callbacks.
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;

    QCborMap encode() override;

protected:
    ICOMRig(const IcomFamily::Row& row, std::optional<quint8> hostAddr = std::nullopt);
    bool decodeFields(const QCborMap& map, QLError* error) override;
    // Hands a built frame to the link; the LAN rig sends through its network manager.
    virtual bool transmitFrame(const QByteArray& frame);
    // Every pending request completes with (nothing, false) and goes.
    void failAllPending();
    quint8 tableAddress() const;

private:
    struct Pending {
        CommandPtr request;
        CommandCompletion completion;
        qint64 deadline = 0; // ms since 1970, by the shared clock
    };
    struct HandlerEntry {
        QUuid id;
        ResponseHandler handler;
    };
    // The request a reply answers, removed from the queue; requests older than it complete
    // with (nothing, false) and go.
    std::optional<Pending> dequeueRequest(const BaseCommand& reply);
    void expireOverdue();
    void expireOverdue(qint64 now);
    void armExpiry();

    const IcomFamily::Row* m_row = nullptr;
    double m_retryTimeout = 5.0;
    quint8 m_deviceAddr = 0;
    quint8 m_defaultDeviceAddr = 0;
    quint8 m_hostAddr = 0xe0;
    quint32 m_baudRate = 0;
    quint32 m_defaultBaudRate = 0;
    QList<ICOMFeature> m_features;
    ICOMRigDelegate* m_delegate = nullptr;
    RespParser m_parser;
    // Each type's list is replaced, never changed in place: a dispatch holds the list it
    // started with while handlers add or remove others.
    using HandlerList = std::shared_ptr<const std::vector<HandlerEntry>>;
    std::unordered_map<std::type_index, HandlerList> m_handlers;
    // The list of the type dispatched last (frames of one type come in runs, a scope sweep
    // above all); entries of the map are never erased, so the pointer stays good until a
    // handler of a new type is added.
    const std::type_info* m_lastType = nullptr;
    const HandlerList* m_lastList = nullptr;
    const HandlerList* handlersOf(const std::type_info& type);
    std::deque<Pending> m_pending;
    std::unique_ptr<Timer> m_expiry;
    qint64 m_armedFor = 0;
};

// The ICOM network protocol's manager as the LAN rig uses it: it carries CI-V frames in its
// CI-V stream and hands received CI-V bytes to its delegate's deviceSentData.
class LanManager {
public:
    struct Login {
        std::shared_ptr<DeviceTransport> transport;
        QString username;
        QString password;
        QString hostName;
        bool wantCIV = true;
        bool wantAudio = false;
    };
    using Factory = std::function<std::unique_ptr<LanManager>(const Login& login)>;

    virtual ~LanManager();
    virtual void setDelegate(const std::weak_ptr<DeviceTransportDelegate>& delegate) = 0;
    // False when the CI-V stream is not open or the link refused the packet.
    virtual bool sendCIV(const QByteArray& frame) = 0;
    // True only when every stream closed.
    virtual bool disconnect(const std::optional<QString>& status) = 0;

    // The maker of managers (the network protocol installs it); the previous one comes back.
    // Without one, a LAN rig on UDP has no manager and sends nothing.
    static Factory setFactory(Factory factory);
    static std::unique_ptr<LanManager> make(const Login& login);
};

class ICOMLanEnabledRig : public ICOMRig {
public:
    explicit ICOMLanEnabledRig(bool connect); // abstract, as the base
    explicit ICOMLanEnabledRig(DecodingTag tag) : ICOMRig(tag) {}
    ~ICOMLanEnabledRig() override;

    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override;
    LanManager* lanManager() const { return m_lanManager.get(); }
    QString hostID() const { return m_hostID; }
    void setHostID(const QString& id) { m_hostID = id; }

    bool connect() override;
    bool disconnect() override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;

protected:
    friend class ICOMRig;
    explicit ICOMLanEnabledRig(const IcomFamily::Row& row) : ICOMRig(row) {}
    bool transmitFrame(const QByteArray& frame) override;

private:
    std::unique_ptr<LanManager> m_lanManager;
    std::unique_ptr<LanManager> m_retiredLanManager; // the last connection's, kept until the next
    QString m_hostID = QStringLiteral("Corvane");
};

// The model texts of the 24 models and their rows; nullptr for a text that is none.
const IcomFamily::Row* radioByName(const QString& modelText);

} // namespace CIV
