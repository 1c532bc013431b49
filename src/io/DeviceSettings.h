#pragma once
#include <QCborMap>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

#include "platform/Error.h"

class SerialQueue;

// Where a transport delivers its delegate callbacks: the main thread (nullptr) or one of the
// process-wide serial queues, one per transport kind, made on first use and kept for good.
namespace DelegateQueues {
SerialQueue* uart(); // "DelegateQueue-UART"
SerialQueue* tcp();  // "DelegateQueue-TCP"
SerialQueue* udp();  // "DelegateQueue-UDP"
SerialQueue* usb();  // "DelegateQueue-USB"
SerialQueue* midi(); // "DelegateQueue-MIDI"
} // namespace DelegateQueues

// ---- Serial line ----

enum class SerialDataBits : quint8 { Five = 5, Six = 6, Seven = 7, Eight = 8, Nine = 9 };
enum class SerialStopBits : quint8 { None = 0, One = 1, Two = 2 };
enum class SerialParity : quint8 { None, Odd, Even };

std::optional<SerialDataBits> serialDataBitsFromRaw(qint64 raw);
std::optional<SerialStopBits> serialStopBitsFromRaw(qint64 raw);
std::optional<SerialParity> serialParityFromRaw(const QString& raw); // "N", "O", "E" exactly
QString serialParityRaw(SerialParity parity);

struct SerialPortSettings {
    std::optional<QString> portPath;
    std::optional<QString> portDevice;
    qint64 baudRate = 9600;
    SerialDataBits dataBits = SerialDataBits::Eight;
    SerialParity parity = SerialParity::None;
    SerialStopBits stopBits = SerialStopBits::One;
    bool delegateUsesMainQueue = false;

    // The application's initialiser: absent values take 9600 8N1; both texts given are kept
    // (the name is tried first) with one error line.
    static SerialPortSettings make(std::optional<QString> portDevice, std::optional<QString> portPath,
                                   std::optional<qint64> baudRate, std::optional<SerialDataBits> dataBits,
                                   std::optional<SerialParity> parity, std::optional<SerialStopBits> stopBits,
                                   bool delegateUsesMainQueue);

    SerialQueue* delegateQueue() const;
    QCborMap encode() const;
    static std::optional<SerialPortSettings> decode(const QCborMap& map, QLError* error);

    static const QList<qint64>& standardBaudRates();
    // Snapshots of the system's ports at first use.
    static const QStringList& availablePortPaths();
    static const QStringList& availablePortNames();

    bool operator==(const SerialPortSettings&) const = default;
};

// ---- Network ----

// The K4's default local network name; the application always passes an address.
inline const QString kDefaultK4HostName = QStringLiteral("k4.local");

struct NetworkTcpSettings {
    QString ipAddr = kDefaultK4HostName;
    quint16 ipPort = 9200;
    QString username;
    QString password; // held in memory; archived empty (the secret store keeps it)
    QString macAddress;
    double connectTimeout = 3.0;
    qint64 minReceiveBytes = 1;
    qint64 maxReceiveBytes = std::numeric_limits<qint64>::max();
    bool delegateUsesMainQueue = false;

    static NetworkTcpSettings make(std::optional<QString> ipAddr, std::optional<quint16> ipPort,
                                   std::optional<QString> username, std::optional<QString> password,
                                   std::optional<double> connectTimeout, std::optional<qint64> minReceiveBytes,
                                   std::optional<qint64> maxReceiveBytes, bool delegateUsesMainQueue);
    SerialQueue* delegateQueue() const;
    QCborMap encode() const;
    static std::optional<NetworkTcpSettings> decode(const QCborMap& map, QLError* error);
    bool operator==(const NetworkTcpSettings&) const = default;
};

struct NetworkUdpSettings {
    std::optional<QString> ipAddr;
    quint16 ipPort = 9200;
    QString username;
    QString password; // held in memory; archived empty (the secret store keeps it)
    QString macAddress;
    bool delegateUsesMainQueue = false;
    bool preferNoChecksum = false;
    bool allowFastOpen = true;
    // Listening to a group is asked for, never assumed: it takes datagrams from any sender.
    bool listenOnly = false;
    QString multicastAddress = QStringLiteral("224.0.1.0");
    qint64 maxMessageSize = std::numeric_limits<qint64>::max();
    qint64 minReceiveBytes = 1;
    qint64 maxReceiveBytes = std::numeric_limits<qint64>::max();
    // The one network interface a listen-only transport joins its group on (empty: the
    // system's default multicast interface). Archived only when set.
    QString multicastInterface;
    // The sending socket may reach a broadcast address (SO_BROADCAST, set before it connects to an
    // IPv4 address; a failure ends the connection attempt). Archived only when set.
    bool broadcast = false;

    static NetworkUdpSettings make(std::optional<QString> ipAddr, std::optional<quint16> ipPort,
                                   std::optional<QString> username, std::optional<QString> password,
                                   std::optional<bool> preferNoChecksum, std::optional<bool> allowFastOpen,
                                   std::optional<bool> listenOnly, std::optional<QString> multicastAddress,
                                   std::optional<qint64> maxMessageSize, bool delegateUsesMainQueue);
    SerialQueue* delegateQueue() const;
    QCborMap encode() const;
    static std::optional<NetworkUdpSettings> decode(const QCborMap& map, QLError* error);
    bool operator==(const NetworkUdpSettings&) const = default;
};

// ---- USB HID and MIDI ----

struct UsbSettings {
    qint64 vendorId = 0;
    qint64 productId = 0;
    qint64 hidPage = 0;
    qint64 usageKey = 0;
    bool delegateUsesMainQueue = false;

    SerialQueue* delegateQueue() const;
    QCborMap encode() const;
    static std::optional<UsbSettings> decode(const QCborMap& map, QLError* error);
    bool operator==(const UsbSettings&) const = default;
};

struct MidiSettings {
    QString name;
    QString tag;
    bool delegateUsesMainQueue = false;

    SerialQueue* delegateQueue() const;
    QCborMap encode() const;
    static std::optional<MidiSettings> decode(const QCborMap& map, QLError* error);
    bool operator==(const MidiSettings&) const = default;
};

size_t qHash(const UsbSettings& s, size_t seed = 0);
size_t qHash(const MidiSettings& s, size_t seed = 0);
