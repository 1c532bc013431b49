#pragma once
#include <QString>
#include <QtGlobal>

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
