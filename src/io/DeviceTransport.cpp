/*
 * Holds the parts the device transports have in common: error values, the tagged choice of
 * settings, and delivery of delegate calls. A DeviceTransportType keeps one kind of settings, or
 * none, in a variant, and its type, queue and archive form follow from the alternative held.
 * Delegate calls go through scheduleDelegateFor, which keeps just a weak reference while a call is
 * pending, so queued work does not prolong the life of a transport.
 */
#include "io/DeviceTransport.h"


#include "io/DeviceArchive.h"
#include "io/DeviceThreads.h"
#include "io/DeviceUtilities.h"
#include "platform/Dispatch.h"

namespace DeviceTransportError {
// The code text appears in the description of unknownError alone and is ignored for the other
// kinds. The numeric code of the result is the enumerator itself, so reordering the enumerators
// changes the reported codes.
DeviceError make(DeviceTransportErrorKind kind, const QString& code)
{
    QString text;
    switch (kind) {
    case DeviceTransportErrorKind::unknownError:
        text = QStringLiteral("Unknown error (code=") + code + QLatin1Char(')');
        break;
    case DeviceTransportErrorKind::deviceInUse:
        text = QStringLiteral("Device is already in use");
        break;
    case DeviceTransportErrorKind::deviceNotFound:
        text = QStringLiteral("Device not found");
        break;
    case DeviceTransportErrorKind::invalidCredentials:
        text = QStringLiteral("Invalid username or password");
        break;
    case DeviceTransportErrorKind::connectionFailed:
        text = QStringLiteral("Failed to connect to device");
        break;
    }
    DeviceError e;
    e.domain = kDomain;
    e.code = int(kind);
    e.description = text;
    return e;
}
} // namespace DeviceTransportError

// ---- DeviceTransportType ----

const QList<DeviceTransportType::TypeID>& DeviceTransportType::allTypeIDs()
{
    static const QList<TypeID> all{TypeID::none, TypeID::usb, TypeID::serial, TypeID::tcp, TypeID::udp, TypeID::midi};
    return all;
}

// These texts are the keys of the archived form, so changing one makes stored archives unreadable.
// The text meant for display comes from description.
QString DeviceTransportType::rawText(TypeID id)
{
    switch (id) {
    case TypeID::none:
        return QStringLiteral("none");
    case TypeID::usb:
        return QStringLiteral("usb");
    case TypeID::serial:
        return QStringLiteral("serial");
    case TypeID::tcp:
        return QStringLiteral("tcp");
    case TypeID::udp:
        return QStringLiteral("udp");
    case TypeID::midi:
        return QStringLiteral("midi");
    }
    return {};
}

// Searches the list of kinds and compares exactly, so "tcp" is found while "TCP" gives nullopt. A
// new kind must be added to allTypeIDs as well, or it cannot be decoded.
std::optional<DeviceTransportType::TypeID> DeviceTransportType::typeIDFromRaw(const QString& raw)
{
    for (TypeID id : allTypeIDs())
        if (rawText(id) == raw)
            return id;
    return std::nullopt;
}

DeviceTransportType::TypeID DeviceTransportType::typeID() const
{
    // The table is indexed by the variant's position, so its order must follow the order of the
    // alternatives in m_value.
    static constexpr TypeID byIndex[] = {TypeID::none, TypeID::usb, TypeID::serial, TypeID::tcp, TypeID::udp, TypeID::midi};
    return byIndex[m_value.index()];
}

QString DeviceTransportType::description() const
{
    switch (typeID()) {
    case TypeID::none:
        return QStringLiteral("None");
    case TypeID::usb:
        return QStringLiteral("USB");
    case TypeID::serial:
        return QStringLiteral("Serial");
    case TypeID::tcp:
        return QStringLiteral("TCP/IP");
    case TypeID::udp:
        return QStringLiteral("UDP");
    case TypeID::midi:
        return QStringLiteral("MIDI");
    }
    return {};
}

namespace {
// Gives a copy of the settings when the variant holds T, and nullopt when it holds another kind.
// Changing the copy does not affect the transport type; the setters do that.
template <class T, class V>
std::optional<T> alternative(const V& v)
{
    if (const T* p = std::get_if<T>(&v))
        return *p;
    return std::nullopt;
}
} // namespace

std::optional<UsbSettings> DeviceTransportType::usbSettings() const { return alternative<UsbSettings>(m_value); }
std::optional<SerialPortSettings> DeviceTransportType::serialSettings() const
{
    return alternative<SerialPortSettings>(m_value);
}
std::optional<NetworkTcpSettings> DeviceTransportType::tcpSettings() const
{
    return alternative<NetworkTcpSettings>(m_value);
}
std::optional<NetworkUdpSettings> DeviceTransportType::udpSettings() const
{
    return alternative<NetworkUdpSettings>(m_value);
}
std::optional<MidiSettings> DeviceTransportType::midiSettings() const { return alternative<MidiSettings>(m_value); }

// Passing nullopt clears whatever is held, not just the named kind: setUsbSettings(nullopt) on a
// value holding TCP settings leaves it at none.
#define QL_SETTER(Name, Type)                                                                                          \
    void DeviceTransportType::Name(std::optional<Type> s)                                                              \
    {                                                                                                                  \
        if (s)                                                                                                         \
            m_value = *s;                                                                                              \
        else                                                                                                           \
            m_value = std::monostate{};                                                                                \
    }
QL_SETTER(setUsbSettings, UsbSettings)
QL_SETTER(setSerialSettings, SerialPortSettings)
QL_SETTER(setTcpSettings, NetworkTcpSettings)
QL_SETTER(setUdpSettings, NetworkUdpSettings)
QL_SETTER(setMidiSettings, MidiSettings)
#undef QL_SETTER

SerialQueue* DeviceTransportType::delegateQueue() const
{
    // The settings decide for themselves. With no settings held the answer is nullptr, which
    // scheduleDelegateFor takes as the main thread.
    return std::visit(
        [](const auto& s) -> SerialQueue* {
            if constexpr (std::is_same_v<std::decay_t<decltype(s)>, std::monostate>)
                return nullptr;
            else
                return s.delegateQueue();
        },
        m_value);
}

// Nests two maps, the outer keyed by kind: TCP gives {"tcp": {"settings": {...}}}, and an empty
// choice gives {"none": {}}.
QCborMap DeviceTransportType::encode() const
{
    QCborMap inner;
    std::visit(
        [&inner](const auto& s) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, std::monostate>)
                inner.insert(QStringLiteral("settings"), s.encode());
        },
        m_value);
    QCborMap outer;
    outer.insert(rawText(typeID()), inner);
    return outer;
}

// Finds the kind from the outer key first, then passes the nested settings to the decoder of that
// kind.
std::optional<DeviceTransportType> DeviceTransportType::decode(const QCborMap& map, QLError* error)
{
    std::optional<TypeID> found;
    int count = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Keys that are not texts, and texts that name no kind, are skipped without an error.
        if (!it.key().isString())
            continue;
        if (auto id = typeIDFromRaw(it.key().toString())) {
            found = id;
            ++count;
        }
    }
    // Exactly one known kind must be present. An empty map counts 0, a map with both "usb" and
    // "tcp" counts 2, and both fail.
    if (count != 1) {
        DeviceArchive::failKeyCount(error, QStringLiteral("DeviceTransportType"));
        return std::nullopt;
    }
    QCborMap inner;
    if (!DeviceArchive::requireMap(map, rawText(*found), inner, error))
        return std::nullopt;
    // Must come before the lookup of "settings", because encode writes no such key for none.
    if (*found == TypeID::none)
        return DeviceTransportType{};
    QCborMap settings;
    if (!DeviceArchive::requireMap(inner, QStringLiteral("settings"), settings, error))
        return std::nullopt;
    // Turns each decoder's own optional type into the common result and passes a failure on as
    // nullopt.
    auto wrap = [](auto opt) -> std::optional<DeviceTransportType> {
        if (!opt)
            return std::nullopt;
        return DeviceTransportType(*opt);
    };
    switch (*found) {
    case TypeID::usb:
        return wrap(UsbSettings::decode(settings, error));
    case TypeID::serial:
        return wrap(SerialPortSettings::decode(settings, error));
    case TypeID::tcp:
        return wrap(NetworkTcpSettings::decode(settings, error));
    case TypeID::udp:
        return wrap(NetworkUdpSettings::decode(settings, error));
    case TypeID::midi:
        return wrap(MidiSettings::decode(settings, error));
    case TypeID::none:
        break;
    }
    return DeviceTransportType{};
}

// ---- Delegate and transport defaults ----

void DeviceTransportDelegate::dataSentToDevice(const QByteArray&, const std::optional<DeviceError>& error,
                                               const TransportRef& transport)
{
    // The default handler is silent on success and logs a failure, using the transport's own
    // category when there is a transport.
    if (!error)
        return;
    const QLoggingCategory& cat = transport ? transport->log() : Devices::transportLogger();
    qCCritical(cat, "Error sending data to device: %s", qUtf8Printable(error->localizedDescription()));
}

const QLoggingCategory& DeviceTransport::log() const
{
    return Devices::transportLogger();
}

// Returns a strong reference, so the delegate stays alive while the caller uses it, even if it is
// replaced meanwhile. The result is null when none was set or it has been destroyed.
std::shared_ptr<DeviceTransportDelegate> DeviceTransport::delegate() const
{
    std::unique_lock lock(m_delegateMutex);
    return m_delegate.lock();
}

// Stores the delegate without owning it; someone else must keep it alive to go on receiving calls.
void DeviceTransport::setDelegate(const std::shared_ptr<DeviceTransportDelegate>& delegate)
{
    std::unique_lock lock(m_delegateMutex);
    m_delegate = delegate;
}

// A failed disconnect ends the attempt, so connect is not called on a transport that is still
// connected. One that is not connected goes straight to connect.
bool DeviceTransport::reconnect()
{
    if (connected() && !disconnect(std::nullopt))
        return false;
    return connect();
}

void DeviceTransport::scheduleDelegateFor(std::weak_ptr<DeviceTransport> weak, SerialQueue* queue, DelegateCall fn)
{
    // A transport destroyed before the item runs means the call is dropped. The delegate is looked
    // up at run time, so one set after scheduling gets the call. A use count of 1 means this item
    // holds the last strong reference, which is moved into an empty main-thread item whose
    // destruction releases it.
    auto work = [weak, fn = std::move(fn), onQueue = queue != nullptr] {
        std::shared_ptr<DeviceTransport> self = weak.lock();
        if (!self)
            return;
        if (std::shared_ptr<DeviceTransportDelegate> d = self->delegate())
            fn(*d, self);
        // A transport is released on the main thread, never on a delegate queue.
        if (onQueue && self.use_count() == 1)
            Devices::runOnMain([last = std::move(self)] {});
    };
    if (queue)
        queue->async(std::move(work));
    else
        Devices::runOnMain(std::move(work));
}

// Reaching this logs an error and does nothing else.
void DeviceInvalidTransport::flush()
{
    qCCritical(log(), "Should never invoke %s", "flush()");
}
