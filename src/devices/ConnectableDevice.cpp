/*
 * Ties a device's identity, transport and event handlers together, and turns transport callbacks
 * into events for those handlers. connect() makes the device its transport's delegate; the
 * callbacks that follow update the availability where it changes and go through raise(), which
 * runs the handlers. One mutex guards the nickname, the transport and the handler table, and it is
 * released before handlers run. Archiving writes the fields to a CBOR map and sends a network
 * password to the secret store; decoding checks the whole map before changing the device, then
 * asks the store for the password.
 */
#include "devices/ConnectableDevice.h"

#include <QCborArray>

#include "io/DeviceArchive.h"
#include "io/DeviceUtilities.h"
#include "platform/SecretStore.h"

#define DLOG Devices::deviceLogger()

ConnectableDevice::ConnectableDevice() : m_id(QUuid::createUuid()) {}

ConnectableDevice::ConnectableDevice(bool) : ConnectableDevice()
{
    stopAsAbstract("ConnectableDevice");
}

ConnectableDevice::~ConnectableDevice() = default;

void ConnectableDevice::stopAsAbstract(const char* cls) const
{
    qFatal("Corvane.%s is a pure abstract class and shouldn't be initialized", cls);
}

// The key comes from the parsed id, so it is in lower case even though the archive writes the id
// in upper case: "0A1B..." there goes with "Device-0a1b..." here. Changing this form would lose
// the passwords already stored.
QString ConnectableDevice::secretKeyFor(const QUuid& id)
{
    return QStringLiteral("Device-") + id.toString(QUuid::WithoutBraces);
}

void ConnectableDevice::initialise(DeviceType deviceType, const QString& imageName, const QString& make,
                                   const QString& model, std::optional<DeviceTransportType> transportSettings,
                                   std::optional<QList<DeviceInput>> supportedInputs,
                                   std::optional<QList<DeviceOutput>> supportedOutputs,
                                   std::optional<QString> nickname, std::optional<bool> connect)
{
    m_availability = ConnectedStatus::disconnected;
    {
        // The lock must end with this block: setNickname() and setTransportSettings() below take
        // the same mutex, which is not recursive.
        std::unique_lock lock(m_mutex);
        m_transport.reset();
        m_handlers.clear();
    }
    m_id = QUuid::createUuid();
    m_deviceType = deviceType;
    m_imageName = imageName;
    m_make = make;
    m_model = model;
    m_inputs = supportedInputs.value_or(QList<DeviceInput>{});
    m_outputs = supportedOutputs.value_or(QList<DeviceOutput>{});
    // Without a nickname the device goes by make and model, so "Elecraft" and "K4" give "Elecraft
    // K4".
    setNickname(nickname.value_or(make + QLatin1Char(' ') + model));
    // The transport was reset above, so this builds a new one even for default settings.
    setTransportSettings(transportSettings.value_or(DeviceTransportType{}));
    if (connect.value_or(false))
        (void)this->connect();
}

QString ConnectableDevice::nickname() const
{
    std::unique_lock lock(m_mutex);
    return m_nickname;
}

void ConnectableDevice::setNickname(const QString& nickname)
{
    std::unique_lock lock(m_mutex);
    m_nickname = nickname;
}

const QLoggingCategory& ConnectableDevice::log() const
{
    return DLOG;
}

QList<DeviceTransportType::TypeID> ConnectableDevice::supportedTransportTypes() const
{
    return {DeviceTransportType::TypeID::none};
}

// The first kind in the list is the default, so the order matters in each override of
// supportedTransportTypes(). An empty list stops the program.
DeviceTransportType::TypeID ConnectableDevice::defaultTransportType() const
{
    const auto kinds = supportedTransportTypes();
    if (kinds.isEmpty())
        qFatal("%s lists no transport kinds", qUtf8Printable(deviceClass()));
    return kinds.constFirst();
}

// Unlike transport(), this installs no placeholder: a device without a transport just reports
// default settings.
DeviceTransportType ConnectableDevice::transportSettings() const
{
    const auto t = rawTransport();
    return t ? t->settings() : DeviceTransportType{};
}

void ConnectableDevice::setTransportSettings(const DeviceTransportType& settings)
{
    std::shared_ptr<DeviceTransport> current = rawTransport();
    // Settings of the same kind go to the existing transport, which keeps its delegate and its
    // place in the device. Only a change of kind replaces the object.
    if (current && current->settings().typeID() == settings.typeID()) {
        current->setSettings(settings);
        return;
    }
    std::shared_ptr<DeviceTransport> made = settings.makeTransport();
    // Declared outside the locked block so that the last reference to the old transport is dropped
    // after the mutex is free; a destructor calling back into the device would otherwise deadlock.
    std::shared_ptr<DeviceTransport> old;
    {
        std::unique_lock lock(m_mutex);
        old = std::exchange(m_transport, made);
    }
    // old is let go here, without a disconnect.
}

// The returned pointer shares ownership, so the caller's transport stays alive even if another
// thread replaces it after the lock is released.
std::shared_ptr<DeviceTransport> ConnectableDevice::rawTransport() const
{
    std::unique_lock lock(m_mutex);
    return m_transport;
}

void ConnectableDevice::setRawTransport(std::shared_ptr<DeviceTransport> transport)
{
    std::unique_lock lock(m_mutex);
    m_transport = std::move(transport);
}

std::shared_ptr<DeviceTransport> ConnectableDevice::transport()
{
    std::unique_lock lock(m_mutex);
    // The placeholder is stored, not just returned, so later calls get the same object and
    // rawTransport() is no longer null.
    if (!m_transport)
        m_transport = std::make_shared<DeviceInvalidTransport>();
    return m_transport;
}

// A true result means only that the transport accepted the request. The status stays "connecting"
// until deviceConnected() reports how it ended.
bool ConnectableDevice::connect()
{
    // Set before the transport is asked, so that a callback arriving during t->connect() is not
    // overwritten with "connecting".
    m_availability = ConnectedStatus::connecting;
    std::shared_ptr<DeviceTransport> t = transport();
    // The delegate is attached on the first connect and kept for later ones. A transport made by a
    // change of kind gets its own the next time connect() runs.
    if (!t->hasDelegate()) {
        std::shared_ptr<ConnectableDevice> self = weak_from_this().lock();
        if (!self) {
            qCCritical(DLOG, "%s: a device must be held by a shared pointer to connect", qUtf8Printable(description()));
            m_availability = ConnectedStatus::disconnected;
            return false;
        }
        t->setDelegate(self);
    }
    const bool ok = t->connect();
    if (!ok)
        m_availability = ConnectedStatus::disconnected;
    return ok;
}

// The availability is not touched here; it changes when the transport calls deviceDisconnected().
bool ConnectableDevice::disconnect()
{
    return transport()->disconnectWithoutStatus();
}

bool ConnectableDevice::send(const QString& text)
{
    // Qt would write an unpaired surrogate as a replacement character: refuse it instead.
    bool valid = true;
    // A high surrogate must be followed at once by a low one, and ++i steps over that partner.
    // D83D DE00 passes as one pair, while D83D followed by "A", D83D at the end of the text or a
    // lone DE00 is refused. The size test comes first, so at() is not called past the end.
    for (qsizetype i = 0; i < text.size() && valid; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate())
            valid = i + 1 < text.size() && text.at(++i).isLowSurrogate();
        else if (c.isLowSurrogate())
            valid = false;
    }
    const QByteArray bytes = text.toUtf8();
    if (!valid) {
        qCCritical(DLOG, "Cannot convert string to data: %s", qUtf8Printable(text));
        return false;
    }
    return transport()->sendData(bytes);
}

// Each call makes its own entry and token, so a handler added twice runs twice and has to be
// removed twice.
EventHandlerToken ConnectableDevice::addEventHandler(DeviceTransportEvent event, Handler handler)
{
    const QUuid id = QUuid::createUuid();
    std::unique_lock lock(m_mutex);
    m_handlers[event].push_back({id, std::move(handler)});
    return {id};
}

void ConnectableDevice::removeEventHandler(DeviceTransportEvent event, const EventHandlerToken& token)
{
    std::unique_lock lock(m_mutex);
    auto it = m_handlers.find(event);
    if (it == m_handlers.end())
        return;
    // A token that is not registered for this event removes nothing; the same event must be given
    // as when the handler was added.
    std::erase_if(it->second, [&](const Entry& e) { return e.id == token.id; });
}

void ConnectableDevice::raise(ConnectableEventInfo info)
{
    // The shared pointer in info also keeps the device alive until the last handler has returned.
    info.device = weak_from_this().lock(); // empty for a device not held by a shared pointer
    std::vector<Entry> copy;
    {
        std::unique_lock lock(m_mutex);
        auto it = m_handlers.find(info.event);
        if (it == m_handlers.end())
            return;
        // Handlers run from a copy without the mutex, so they may add or remove handlers or call
        // nickname() without a deadlock. In return, a handler removed while an event is being
        // delivered can still get that event, and one added then waits for the next.
        copy = it->second;
    }
    for (const Entry& e : copy)
        e.handler(info);
}

void ConnectableDevice::deviceConnected(bool success, const std::optional<DeviceError>& error,
                                        const TransportRef& transport)
{
    // The status is stored before the event is raised, so a handler that asks for availability()
    // sees the new value.
    m_availability = success ? ConnectedStatus::connected : ConnectedStatus::disconnected;
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::connected;
    info.transport = transport;
    info.success = success;
    info.error = error;
    raise(std::move(info));
}

// success keeps its default of true in this event and in those below, so handlers have to look at
// error to notice a failure.
void ConnectableDevice::deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport)
{
    m_availability = ConnectedStatus::disconnected;
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::disconnected;
    info.transport = transport;
    info.error = error;
    raise(std::move(info));
}

void ConnectableDevice::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                                       const TransportRef& transport)
{
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::deviceSentData;
    info.transport = transport;
    info.data = data;
    info.error = error;
    raise(std::move(info));
}

// This is the outgoing direction: dataSentToDevice reports bytes that went to the device, while
// deviceSentData above reports bytes that came from it.
void ConnectableDevice::notifyDataSent(const QByteArray& data, const std::optional<DeviceError>& error,
                                       const TransportRef& transport)
{
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::dataSentToDevice;
    info.transport = transport;
    info.data = data;
    info.error = error;
    raise(std::move(info));
}

void ConnectableDevice::deviceSentMidiEvent(const MidiEvent& event, const std::optional<DeviceError>& error,
                                            const TransportRef& transport)
{
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::deviceSentMidiEvent;
    info.transport = transport;
    info.midiEvent = event;
    info.error = error;
    raise(std::move(info));
}

void ConnectableDevice::spuriousEvent(DeviceSpuriousEvent event, const std::optional<DeviceError>& error,
                                      const TransportRef& transport)
{
    ConnectableEventInfo info;
    info.event = DeviceTransportEvent::spuriousEvent;
    info.transport = transport;
    info.spuriousEvent = event;
    info.error = error;
    raise(std::move(info));
}

// ---- Archive ----

namespace {
// Kinds other than TCP and UDP give an empty string, which callers treat the same as having no
// password.
QString passwordOf(const DeviceTransportType& t)
{
    if (const auto tcp = t.tcpSettings())
        return tcp->password;
    if (const auto udp = t.udpSettings())
        return udp->password;
    return {};
}

// Works on its own copy of t and puts the edited settings back through the setter. Other kinds
// come back unchanged.
DeviceTransportType withPassword(DeviceTransportType t, const QString& password)
{
    if (auto tcp = t.tcpSettings()) {
        tcp->password = password;
        t.setTcpSettings(tcp);
    } else if (auto udp = t.udpSettings()) {
        udp->password = password;
        t.setUdpSettings(udp);
    }
    return t;
}
} // namespace

// Besides filling the map this may write to the secret store, so an override of encode() has to
// call it for the password to be kept. A device without a transport gets the placeholder here and
// archives that one's settings.
void ConnectableDevice::encodeFields(QCborMap& map)
{
    const DeviceTransportType settings = transport()->settings();
    map.insert(QStringLiteral("id"), m_id.toString(QUuid::WithoutBraces).toUpper());
    map.insert(QStringLiteral("deviceType"), encodeCase(caseName(m_deviceType)));
    map.insert(QStringLiteral("imageName"), m_imageName);
    map.insert(QStringLiteral("make"), m_make);
    map.insert(QStringLiteral("model"), m_model);
    QCborArray inputs, outputs;
    for (DeviceInput i : m_inputs)
        inputs.append(encodeCase(caseName(i)));
    for (DeviceOutput o : m_outputs)
        outputs.append(encodeCase(caseName(o)));
    map.insert(QStringLiteral("supportedInputs"), inputs);
    map.insert(QStringLiteral("supportedOutputs"), outputs);
    map.insert(QStringLiteral("nickname"), nickname());
    map.insert(QStringLiteral("transportSettings"), settings.encode());
    map.insert(QStringLiteral("deviceClass"), deviceClass());

    const QString password = passwordOf(settings);
    // An empty password leaves a stored secret as it is. A device encoded before afterDecoding()
    // has got its password back therefore does not wipe it.
    if (!password.isEmpty()) {
        // Taken by value for the callback, which may run after the device is gone. A failed write
        // is only logged; the encoding goes on regardless.
        const QString description = this->description();
        SecretStore::shared().writeSecret(secretKeyFor(m_id), password, [description](bool ok, const QLError& e) {
            if (!ok)
                qCWarning(DLOG, "%s: the network password could not be stored: %s", qUtf8Printable(description),
                          qUtf8Printable(e.recoverySuggestion.isEmpty() ? e.description : e.recoverySuggestion));
        });
    }
}

QCborMap ConnectableDevice::encode()
{
    QCborMap map;
    encodeFields(map);
    return map;
}

// Everything is read into locals and assigned only after the last check, so a failed decode leaves
// the device as it was.
bool ConnectableDevice::decodeFields(const QCborMap& map, QLError* error)
{
    using namespace DeviceArchive;
    QString id, imageName, make, model, nickname, deviceClassName;
    QCborMap typeMap, transportMap;
    QCborArray inputs, outputs;
    if (!requireString(map, QStringLiteral("id"), id, error))
        return false;
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        return fail(error, QStringLiteral("The device id \"%1\" is not a UUID.").arg(id));
    if (!requireMap(map, QStringLiteral("deviceType"), typeMap, error))
        return false;
    const auto type = decodeDeviceType(typeMap, error);
    if (!type)
        return false;
    if (!requireString(map, QStringLiteral("imageName"), imageName, error)
        || !requireString(map, QStringLiteral("make"), make, error)
        || !requireString(map, QStringLiteral("model"), model, error)
        || !requireArray(map, QStringLiteral("supportedInputs"), inputs, error)
        || !requireArray(map, QStringLiteral("supportedOutputs"), outputs, error))
        return false;
    QList<DeviceInput> ins;
    for (const QCborValue& v : inputs) {
        const auto i = v.isMap() ? decodeDeviceInput(v.toMap(), error) : std::nullopt;
        // When v is a map, the decoder has already set the error, so only the non-map case writes
        // one here.
        if (!i)
            return v.isMap() ? false : fail(error, QStringLiteral("An input is not a container."));
        ins.append(*i);
    }
    QList<DeviceOutput> outs;
    for (const QCborValue& v : outputs) {
        const auto o = v.isMap() ? decodeDeviceOutput(v.toMap(), error) : std::nullopt;
        if (!o)
            return v.isMap() ? false : fail(error, QStringLiteral("An output is not a container."));
        outs.append(*o);
    }
    if (!requireString(map, QStringLiteral("nickname"), nickname, error)
        || !requireMap(map, QStringLiteral("transportSettings"), transportMap, error))
        return false;
    const auto settings = DeviceTransportType::decode(transportMap, error);
    if (!settings)
        return false;
    if (!requireString(map, QStringLiteral("deviceClass"), deviceClassName, error))
        return false;
    // deviceClass() goes through the virtual className(), so an archive must name exactly the
    // class being built; one written by a base or derived class is refused.
    if (deviceClassName != deviceClass()) {
        const QString text = QStringLiteral("Mismatch in decoded type. Expected %1, but saw %2").arg(deviceClassName, deviceClass());
        qCCritical(DLOG, "%s", qUtf8Printable(text));
        return fail(error, text);
    }
    // The archived id replaces the random one from the constructor. afterDecoding() depends on
    // this, as it looks up the password under m_id.
    m_id = uuid;
    m_deviceType = *type;
    m_imageName = imageName;
    m_make = make;
    m_model = model;
    m_inputs = ins;
    m_outputs = outs;
    setNickname(nickname);
    setTransportSettings(*settings);
    return true;
}

void ConnectableDevice::afterDecoding()
{
    const DeviceTransportType settings = transportSettings();
    const auto kind = settings.typeID();
    if (kind != DeviceTransportType::TypeID::tcp && kind != DeviceTransportType::TypeID::udp)
        return;
    // The archive holds no password; the secret store gives it back, when it has one.
    std::weak_ptr<ConnectableDevice> weak = weak_from_this();
    // The callback holds only a weak pointer, so a pending read does not keep a dropped device
    // alive.
    SecretStore::shared().readSecret(secretKeyFor(m_id), [weak](const SecretResult& r) {
        std::shared_ptr<ConnectableDevice> device = weak.lock();
        if (!device || !r.found)
            return;
        // The settings are read again because they may have changed while the store was answering.
        // A password set in the meantime wins over the stored one.
        const DeviceTransportType now = device->transportSettings();
        if (passwordOf(now).isEmpty())
            device->setTransportSettings(withPassword(now, r.secret));
    });
}

InvalidDevice::InvalidDevice(bool connect)
{
    // With no nickname given, this device is called "Invalid N/A".
    initialise(DeviceType::Invalid, QString(), QStringLiteral("Invalid"), QStringLiteral("N/A"), std::nullopt,
               std::nullopt, std::nullopt, std::nullopt, connect);
}

// ---- Rig ----

QCborMap RigProperties::encode() const
{
    QCborMap m;
    // An unset version leaves the key out, which keeps it distinct from a version that is set but
    // empty.
    if (firmwareVersion)
        m.insert(QStringLiteral("firmwareVersion"), *firmwareVersion);
    return m;
}

std::optional<RigProperties> RigProperties::decode(const QCborMap& map, QLError* error)
{
    RigProperties p;
    if (!DeviceArchive::optionalString(map, QStringLiteral("firmwareVersion"), p.firmwareVersion, error))
        return std::nullopt;
    return p;
}

Rig::Rig(bool)
{
    stopAsAbstract("Rig");
}

RigProperties Rig::properties() const
{
    return m_properties;
}

void Rig::setProperties(const RigProperties& p)
{
    m_properties = p;
}

QCborMap Rig::encode()
{
    // The properties sit under a key of their own beside the base keys, in the same map.
    QCborMap map;
    map.insert(QStringLiteral("properties"), m_properties.encode());
    encodeFields(map);
    return map;
}

bool Rig::decodeFields(const QCborMap& map, QLError* error)
{
    QCborMap props;
    // The rig's own key is checked first, so an archive without "properties" fails for that key
    // before its class is compared.
    if (!DeviceArchive::requireMap(map, QStringLiteral("properties"), props, error))
        return false;
    const auto p = RigProperties::decode(props, error);
    if (!p)
        return false;
    if (!ConnectableDevice::decodeFields(map, error))
        return false;
    // Stored only after the base has succeeded. Nothing can fail from here on, so a rig is never
    // left half decoded.
    m_properties = *p;
    return true;
}
