/*
 * Holds the settings of the serial, TCP, UDP, USB and MIDI transports and turns them into CBOR
 * maps and back. The make functions fill in absent values, encode writes the fields under fixed
 * text keys, and decode reads the same keys and gives nullopt as soon as one read fails. Each
 * delegateQueue picks between nullptr, meaning the main thread, and the shared queue of its
 * transport kind. A network password is not carried through an archive: encode writes an empty
 * text in its place, so a decoded value needs it supplied again. The key texts tie encode and
 * decode together and must change in both.
 */
#include "io/DeviceSettings.h"

#include <QHashFunctions>

#include "io/DeviceArchive.h"
#include "io/DeviceUtilities.h"
#include "platform/KeyedArchive.h"
#include "platform/Dispatch.h"
#include "io/SerialPortEnumerator.h"

using namespace DeviceArchive;

namespace DelegateQueues {
namespace {
// The queue has no owner that deletes it, so a pointer handed out by the functions below stays
// valid for as long as the process runs. The label is read as Latin-1.
SerialQueue* make(const char* label)
{
    return new SerialQueue(QString::fromLatin1(label)); // lives for the process
}
} // namespace
// The function-local static is initialised once even when several threads make the first call
// together, so they share one queue and their callbacks go through the same object. The other four
// functions work the same way, each with its own static.
SerialQueue* uart()
{
    static SerialQueue* q = make("DelegateQueue-UART");
    return q;
}
SerialQueue* tcp()
{
    static SerialQueue* q = make("DelegateQueue-TCP");
    return q;
}
SerialQueue* udp()
{
    static SerialQueue* q = make("DelegateQueue-UDP");
    return q;
}
SerialQueue* usb()
{
    static SerialQueue* q = make("DelegateQueue-USB");
    return q;
}
SerialQueue* midi()
{
    static SerialQueue* q = make("DelegateQueue-MIDI");
    return q;
}
} // namespace DelegateQueues

// ---- Serial ----

std::optional<SerialDataBits> serialDataBitsFromRaw(qint64 raw)
{
    // The limits are the first and last enumerators, with no gaps between them, so the cast below
    // yields a named value. 5 gives Five and 9 gives Nine, while 4 and 10 give nullopt.
    if (raw < 5 || raw > 9)
        return std::nullopt;
    return SerialDataBits(raw);
}

// Zero is a valid input here and means SerialStopBits::None, so callers must test the optional
// itself and not the number inside it. 3 or -1 gives nullopt.
std::optional<SerialStopBits> serialStopBitsFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return SerialStopBits(raw);
}

// The match is exact and case-sensitive: "E" gives Even, while "e", "Even" and an empty text give
// nullopt. It is the inverse of serialParityRaw.
std::optional<SerialParity> serialParityFromRaw(const QString& raw)
{
    if (raw == QLatin1String("N"))
        return SerialParity::None;
    if (raw == QLatin1String("O"))
        return SerialParity::Odd;
    if (raw == QLatin1String("E"))
        return SerialParity::Even;
    return std::nullopt;
}

// These letters are the archived form and must stay in step with serialParityFromRaw, or decode
// would turn down what encode wrote.
QString serialParityRaw(SerialParity parity)
{
    switch (parity) {
    case SerialParity::Odd:
        return QStringLiteral("O");
    case SerialParity::Even:
        return QStringLiteral("E");
    // None leaves the switch and shares the final return, which also gives "N" for a value outside
    // the enumerators.
    case SerialParity::None:
        break;
    }
    return QStringLiteral("N");
}

// Builds settings from optional parts without checking them; a value that is present is taken as
// it is.
SerialPortSettings SerialPortSettings::make(std::optional<QString> portDevice, std::optional<QString> portPath,
                                            std::optional<qint64> baudRate, std::optional<SerialDataBits> dataBits,
                                            std::optional<SerialParity> parity,
                                            std::optional<SerialStopBits> stopBits, bool delegateUsesMainQueue)
{
    // Giving both texts is logged but is not a failure, and both are stored. The test must come
    // before the moves below, which hand the texts over to the result.
    if (portDevice && portPath)
        qCCritical(Devices::transportLogger(),
                   "Serial settings specified both portDevice and portPath. Will prefer device name if available");
    SerialPortSettings s;
    s.portDevice = std::move(portDevice);
    s.portPath = std::move(portPath);
    // The default replaces an absent value, not a zero: a baudRate holding 0 stays 0, while
    // nullopt becomes 9600.
    s.baudRate = baudRate.value_or(9600);
    s.dataBits = dataBits.value_or(SerialDataBits::Eight);
    s.parity = parity.value_or(SerialParity::None);
    s.stopBits = stopBits.value_or(SerialStopBits::One);
    s.delegateUsesMainQueue = delegateUsesMainQueue;
    return s;
}

// nullptr is a real answer that stands for the main thread, not a sign of failure, so callers must
// not treat it as an error.
SerialQueue* SerialPortSettings::delegateQueue() const
{
    return delegateUsesMainQueue ? nullptr : DelegateQueues::uart();
}

// The two port texts are written when present, so an absent one leaves no key behind. The
// remaining five keys are always written, because decode reads them with the require helpers.
QCborMap SerialPortSettings::encode() const
{
    QCborMap m;
    if (portPath)
        m.insert(QStringLiteral("portPath"), *portPath);
    if (portDevice)
        m.insert(QStringLiteral("portDevice"), *portDevice);
    m.insert(QStringLiteral("baudRate"), baudRate);
    // The enumerators carry their own numbers, so Eight is archived as 8 and One as 1. Renumbering
    // them would change the meaning of stored archives.
    m.insert(QStringLiteral("dataBits"), qint64(dataBits));
    m.insert(QStringLiteral("parity"), serialParityRaw(parity));
    m.insert(QStringLiteral("stopBits"), qint64(stopBits));
    m.insert(QStringLiteral("delegateUsesMainQueue"), delegateUsesMainQueue);
    return m;
}

// Reads into a local value that is returned after the last check, so a failure never hands out
// half-filled settings.
std::optional<SerialPortSettings> SerialPortSettings::decode(const QCborMap& map, QLError* error)
{
    SerialPortSettings s;
    // The character format is read into plain values first, since the archived numbers and letter
    // may match no enumerator. They are also kept for the error text.
    qint64 data = 0, stop = 0;
    QString parity;
    // The chain stops at the first read that fails, so the keys after it are not looked at. The
    // baud rate is not compared with standardBaudRates.
    if (!optionalString(map, QStringLiteral("portPath"), s.portPath, error)
        || !optionalString(map, QStringLiteral("portDevice"), s.portDevice, error)
        || !requireInteger(map, QStringLiteral("baudRate"), s.baudRate, error)
        || !requireInteger(map, QStringLiteral("dataBits"), data, error)
        || !requireString(map, QStringLiteral("parity"), parity, error)
        || !requireInteger(map, QStringLiteral("stopBits"), stop, error)
        || !requireBool(map, QStringLiteral("delegateUsesMainQueue"), s.delegateUsesMainQueue, error))
        return std::nullopt;
    // The three conversions run before the shared test, so one message covers whichever of them
    // failed.
    const auto d = serialDataBitsFromRaw(data);
    const auto p = serialParityFromRaw(parity);
    const auto st = serialStopBitsFromRaw(stop);
    if (!d || !p || !st) {
        // The message joins the raw values in the usual short form: 8 data bits, parity "X" and 1
        // stop bit show as "8X1".
        fail(error, QStringLiteral("Cannot initialize the serial character format from %1%2%3.")
                        .arg(data)
                        .arg(parity)
                        .arg(stop));
        return std::nullopt;
    }
    s.dataBits = *d;
    s.parity = *p;
    s.stopBits = *st;
    return s;
}

// The reference points to a static list, so it stays valid after the call and can be kept by the
// caller.
const QList<qint64>& SerialPortSettings::standardBaudRates()
{
    static const QList<qint64> rates{4800, 9600, 19200, 38400, 57600, 115200};
    return rates;
}

namespace {
// The ports are enumerated once, on the first call. Both public lists are built from this one
// result, so the path and the name at the same index belong to the same port. A port plugged in
// later does not show up until the process starts again.
const QList<SerialPortDescription>& portSnapshot()
{
    static const QList<SerialPortDescription> ports = QtSerialPortEnumerator().availablePorts();
    return ports;
}
} // namespace

const QStringList& SerialPortSettings::availablePortPaths()
{
    // The lambda runs once to fill the static list, and later calls return that same list without
    // asking the system.
    static const QStringList paths = [] {
        QStringList out;
        for (const SerialPortDescription& d : portSnapshot())
            out.append(d.systemLocation);
        return out;
    }();
    return paths;
}

const QStringList& SerialPortSettings::availablePortNames()
{
    // Walks the snapshot in the same order as availablePortPaths, which keeps the indexes of the
    // two lists aligned.
    static const QStringList names = [] {
        QStringList out;
        for (const SerialPortDescription& d : portSnapshot())
            out.append(d.name);
        return out;
    }();
    return names;
}

// ---- TCP ----

NetworkTcpSettings NetworkTcpSettings::make(std::optional<QString> ipAddr, std::optional<quint16> ipPort,
                                            std::optional<QString> username, std::optional<QString> password,
                                            std::optional<double> connectTimeout,
                                            std::optional<qint64> minReceiveBytes,
                                            std::optional<qint64> maxReceiveBytes, bool delegateUsesMainQueue)
{
    // Starts from the member defaults of the struct and overwrites the parts that were given. With
    // no port and no timeout the result keeps 9200 and 3.0. The MAC address is not a parameter and
    // stays empty until the caller sets it.
    NetworkTcpSettings s;
    if (ipAddr)
        s.ipAddr = *ipAddr;
    if (ipPort)
        s.ipPort = *ipPort;
    s.username = username.value_or(QString());
    s.password = password.value_or(QString());
    if (connectTimeout)
        s.connectTimeout = *connectTimeout;
    if (minReceiveBytes)
        s.minReceiveBytes = *minReceiveBytes;
    if (maxReceiveBytes)
        s.maxReceiveBytes = *maxReceiveBytes;
    s.delegateUsesMainQueue = delegateUsesMainQueue;
    return s;
}

SerialQueue* NetworkTcpSettings::delegateQueue() const
{
    return delegateUsesMainQueue ? nullptr : DelegateQueues::tcp();
}

// Writes the full set of keys on every call, since decode reads them all through the require
// helpers. The password key is present but empty, so a decoded copy compares unequal to an
// original that had a password.
QCborMap NetworkTcpSettings::encode() const
{
    QCborMap m;
    m.insert(QStringLiteral("ipAddr"), ipAddr);
    // The port is widened to qint64, the type in which readPort takes it back.
    m.insert(QStringLiteral("ipPort"), qint64(ipPort));
    m.insert(QStringLiteral("username"), username);
    m.insert(QStringLiteral("password"), QString()); // the secret store keeps it
    m.insert(QStringLiteral("macAddress"), macAddress);
    m.insert(QStringLiteral("connectTimeout"), connectTimeout);
    m.insert(QStringLiteral("minReceiveBytes"), minReceiveBytes);
    m.insert(QStringLiteral("maxReceiveBytes"), maxReceiveBytes);
    m.insert(QStringLiteral("delegateUsesMainQueue"), delegateUsesMainQueue);
    return m;
}

namespace {
// Shared by the TCP and UDP decoders. The output is assigned after both checks, so it keeps its
// earlier value on failure.
bool readPort(const QCborMap& map, quint16& out, QLError* error)
{
    qint64 port = 0;
    if (!requireInteger(map, QStringLiteral("ipPort"), port, error))
        return false;
    // The check must come before the narrowing cast, which would wrap: 65536 would turn into 0 and
    // 65537 into 1. The ends of the range, 0 and 65535, are accepted.
    if (port < 0 || port > 0xffff)
        return fail(error, QStringLiteral("The port %1 does not fit a port number.").arg(port));
    out = quint16(port);
    return true;
}
} // namespace

// The byte limits and the timeout are taken as read, without being compared with each other.
std::optional<NetworkTcpSettings> NetworkTcpSettings::decode(const QCborMap& map, QLError* error)
{
    NetworkTcpSettings s;
    if (!requireString(map, QStringLiteral("ipAddr"), s.ipAddr, error) || !readPort(map, s.ipPort, error)
        || !requireString(map, QStringLiteral("username"), s.username, error)
        || !requireString(map, QStringLiteral("password"), s.password, error)
        || !requireString(map, QStringLiteral("macAddress"), s.macAddress, error)
        || !requireDouble(map, QStringLiteral("connectTimeout"), s.connectTimeout, error)
        || !requireInteger(map, QStringLiteral("minReceiveBytes"), s.minReceiveBytes, error)
        || !requireInteger(map, QStringLiteral("maxReceiveBytes"), s.maxReceiveBytes, error)
        || !requireBool(map, QStringLiteral("delegateUsesMainQueue"), s.delegateUsesMainQueue, error))
        return std::nullopt;
    return s;
}

// ---- UDP ----

NetworkUdpSettings NetworkUdpSettings::make(std::optional<QString> ipAddr, std::optional<quint16> ipPort,
                                            std::optional<QString> username, std::optional<QString> password,
                                            std::optional<bool> preferNoChecksum,
                                            std::optional<bool> allowFastOpen, std::optional<bool> listenOnly,
                                            std::optional<QString> multicastAddress,
                                            std::optional<qint64> maxMessageSize, bool delegateUsesMainQueue)
{
    // Unlike the TCP version, an absent address stays absent instead of becoming a default host
    // name. The receive limits, MAC address, multicast interface and broadcast flag are not
    // parameters, so they keep their member defaults and are set on the result when needed.
    NetworkUdpSettings s;
    s.ipAddr = std::move(ipAddr);
    if (ipPort)
        s.ipPort = *ipPort;
    s.username = username.value_or(QString());
    s.password = password.value_or(QString());
    s.preferNoChecksum = preferNoChecksum.value_or(false);
    // Fast open is the one flag here that is on when absent; the two beside it are off.
    s.allowFastOpen = allowFastOpen.value_or(true);
    s.listenOnly = listenOnly.value_or(false);
    if (multicastAddress)
        s.multicastAddress = *multicastAddress;
    if (maxMessageSize)
        s.maxMessageSize = *maxMessageSize;
    s.delegateUsesMainQueue = delegateUsesMainQueue;
    return s;
}

SerialQueue* NetworkUdpSettings::delegateQueue() const
{
    return delegateUsesMainQueue ? nullptr : DelegateQueues::udp();
}

// The address, the multicast interface and the broadcast flag may be missing from the map; the
// other keys are always written.
QCborMap NetworkUdpSettings::encode() const
{
    QCborMap m;
    if (ipAddr)
        m.insert(QStringLiteral("ipAddr"), *ipAddr);
    m.insert(QStringLiteral("ipPort"), qint64(ipPort));
    m.insert(QStringLiteral("username"), username);
    m.insert(QStringLiteral("password"), QString()); // the secret store keeps it
    m.insert(QStringLiteral("macAddress"), macAddress);
    m.insert(QStringLiteral("delegateUsesMainQueue"), delegateUsesMainQueue);
    m.insert(QStringLiteral("preferNoChecksum"), preferNoChecksum);
    m.insert(QStringLiteral("allowFastOpen"), allowFastOpen);
    m.insert(QStringLiteral("listenOnly"), listenOnly);
    m.insert(QStringLiteral("multicastAddress"), multicastAddress);
    m.insert(QStringLiteral("maxMessageSize"), maxMessageSize);
    m.insert(QStringLiteral("minReceiveBytes"), minReceiveBytes);
    m.insert(QStringLiteral("maxReceiveBytes"), maxReceiveBytes);
    // Leaving out an empty interface and a false flag loses nothing, because decode gives those
    // same values when the keys are missing.
    if (!multicastInterface.isEmpty())
        m.insert(QStringLiteral("multicastInterface"), multicastInterface);
    if (broadcast)
        m.insert(QStringLiteral("broadcast"), true);
    return m;
}

std::optional<NetworkUdpSettings> NetworkUdpSettings::decode(const QCborMap& map, QLError* error)
{
    NetworkUdpSettings s;
    // The interface is a plain text in the struct, so it is read through a local optional and an
    // absent key becomes an empty text further down.
    std::optional<QString> iface;
    if (!optionalString(map, QStringLiteral("ipAddr"), s.ipAddr, error) || !readPort(map, s.ipPort, error)
        || !requireString(map, QStringLiteral("username"), s.username, error)
        || !requireString(map, QStringLiteral("password"), s.password, error)
        || !requireString(map, QStringLiteral("macAddress"), s.macAddress, error)
        || !requireBool(map, QStringLiteral("delegateUsesMainQueue"), s.delegateUsesMainQueue, error)
        || !requireBool(map, QStringLiteral("preferNoChecksum"), s.preferNoChecksum, error)
        || !requireBool(map, QStringLiteral("allowFastOpen"), s.allowFastOpen, error)
        || !requireBool(map, QStringLiteral("listenOnly"), s.listenOnly, error)
        || !requireString(map, QStringLiteral("multicastAddress"), s.multicastAddress, error)
        || !requireInteger(map, QStringLiteral("maxMessageSize"), s.maxMessageSize, error)
        || !requireInteger(map, QStringLiteral("minReceiveBytes"), s.minReceiveBytes, error)
        || !requireInteger(map, QStringLiteral("maxReceiveBytes"), s.maxReceiveBytes, error)
        || !optionalString(map, QStringLiteral("multicastInterface"), iface, error))
        return std::nullopt;
    s.multicastInterface = iface.value_or(QString());
    // The key is tested first because its absence is normal and leaves the member at false. A key
    // that is there but cannot be read as a bool fails the whole decode.
    if (map.contains(QStringLiteral("broadcast"))
        && !KeyedArchive::readBool(map, QStringLiteral("broadcast"), s.broadcast, error))
        return std::nullopt;
    return s;
}

// ---- USB and MIDI ----

SerialQueue* UsbSettings::delegateQueue() const
{
    return delegateUsesMainQueue ? nullptr : DelegateQueues::usb();
}

// The identifiers are written as plain integers without a range check, and decode takes them back
// in the same way.
QCborMap UsbSettings::encode() const
{
    QCborMap m;
    m.insert(QStringLiteral("vendorId"), vendorId);
    m.insert(QStringLiteral("productId"), productId);
    m.insert(QStringLiteral("hidPage"), hidPage);
    m.insert(QStringLiteral("usageKey"), usageKey);
    m.insert(QStringLiteral("delegateUsesMainQueue"), delegateUsesMainQueue);
    return m;
}

std::optional<UsbSettings> UsbSettings::decode(const QCborMap& map, QLError* error)
{
    UsbSettings s;
    if (!requireInteger(map, QStringLiteral("vendorId"), s.vendorId, error)
        || !requireInteger(map, QStringLiteral("productId"), s.productId, error)
        || !requireInteger(map, QStringLiteral("hidPage"), s.hidPage, error)
        || !requireInteger(map, QStringLiteral("usageKey"), s.usageKey, error)
        || !requireBool(map, QStringLiteral("delegateUsesMainQueue"), s.delegateUsesMainQueue, error))
        return std::nullopt;
    return s;
}

SerialQueue* MidiSettings::delegateQueue() const
{
    return delegateUsesMainQueue ? nullptr : DelegateQueues::midi();
}

QCborMap MidiSettings::encode() const
{
    QCborMap m;
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("tag"), tag);
    m.insert(QStringLiteral("delegateUsesMainQueue"), delegateUsesMainQueue);
    return m;
}

// Both texts are read with requireString, and their content is not checked further.
std::optional<MidiSettings> MidiSettings::decode(const QCborMap& map, QLError* error)
{
    MidiSettings s;
    if (!requireString(map, QStringLiteral("name"), s.name, error)
        || !requireString(map, QStringLiteral("tag"), s.tag, error)
        || !requireBool(map, QStringLiteral("delegateUsesMainQueue"), s.delegateUsesMainQueue, error))
        return std::nullopt;
    return s;
}

// Hashes the same five fields that the defaulted operator== compares, so equal settings get equal
// hashes, as QHash and QSet need. A field hashed here but left out of the comparison would break
// lookups.
size_t qHash(const UsbSettings& s, size_t seed)
{
    return qHashMulti(seed, s.vendorId, s.productId, s.hidPage, s.usageKey, s.delegateUsesMainQueue);
}

// Keeps the same agreement with operator== for the three MIDI fields.
size_t qHash(const MidiSettings& s, size_t seed)
{
    return qHashMulti(seed, s.name, s.tag, s.delegateUsesMainQueue);
}
