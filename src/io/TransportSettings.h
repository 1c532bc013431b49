#pragma once
#include <QString>
#include <QtGlobal>

#include <algorithm>

#include "io/DeviceTransport.h"

// How a radio built on the device package is reached: a serial port at a baud rate, or a
// network address (type 0 TCP, 1 UDP) with the LAN login. The password is held only in memory.
struct TransportSettings {
    enum class Kind { Serial, Network };
    Kind kind = Kind::Serial;
    QString device;
    qint32 baudRate = 0;
    int connectionType = 0; // network: 0 TCP, 1 UDP
    QString ipAddr;
    quint16 ipPort = 0;
    QString username;
    QString password;

    static TransportSettings serial(const QString& device, qint32 baudRate)
    {
        TransportSettings s;
        s.device = device;
        s.baudRate = baudRate;
        return s;
    }
    static TransportSettings network(int type, const QString& ip, quint16 port, const QString& user,
                                     const QString& password)
    {
        TransportSettings s;
        s.kind = Kind::Network;
        s.connectionType = type;
        s.ipAddr = ip;
        s.ipPort = port;
        s.username = user;
        s.password = password;
        return s;
    }

    // One line for the Radios window: "19200 8N1" for a serial line (the device is not named),
    // "address:port" for a LAN radio over TCP or UDP. Never the user or the password.
    QString description() const
    {
        if (kind == Kind::Serial) {
            const auto s = deviceTransportType().serialSettings();
            if (!s)
                return QString::number(baudRate);
            const char parity = s->parity == SerialParity::Odd ? 'O' : s->parity == SerialParity::Even ? 'E' : 'N';
            return QStringLiteral("%1 %2%3%4")
                .arg(s->baudRate)
                .arg(int(s->dataBits))
                .arg(QLatin1Char(parity))
                .arg(int(s->stopBits));
        }
        return QStringLiteral("%1:%2").arg(ipAddr).arg(ipPort);
    }

    // The interval of a radio's poll timer: the time of 40 characters on a serial line
    // (start bit, eight data bits, the stop bits and a parity bit when there is one), never
    // less than 0.25 s; 0.25 s on the network.
    double pollInterval() const
    {
        if (kind != Kind::Serial)
            return 0.25;
        const auto s = deviceTransportType().serialSettings();
        if (!s || s->baudRate <= 0)
            return 0.25;
        const int bits = 9 + int(s->stopBits) + (s->parity != SerialParity::None ? 1 : 0);
        const double characterTime = double(bits) / double(s->baudRate);
        return std::max(0.25, 20.0 * characterTime * 2.0);
    }

    // The device package's settings for this radio, delivered on the main thread: a serial
    // port by its name at the radio's speed, 8N1 (a device the operator typed by its path, which
    // the system does not list, goes as that path); a LAN radio's address, port and login
    // (UDP talks to the radio, it never listens to a group).
    DeviceTransportType deviceTransportType() const
    {
        if (kind == Kind::Serial) {
            if (device.startsWith(u'/'))
                return SerialPortSettings::make(std::nullopt, device, baudRate, std::nullopt, std::nullopt,
                                                std::nullopt, true);
            return SerialPortSettings::make(device, std::nullopt, baudRate, std::nullopt, std::nullopt, std::nullopt, true);
        }
        if (connectionType == 1)
            return NetworkUdpSettings::make(ipAddr, ipPort, username, password, std::nullopt, std::nullopt, false,
                                            std::nullopt, std::nullopt, true);
        return NetworkTcpSettings::make(ipAddr, ipPort, username, password, std::nullopt, std::nullopt, std::nullopt,
                                        true);
    }
};
