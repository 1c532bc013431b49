#pragma once
#include <QString>
#include <QtGlobal>

// How a radio built on the device package is reached: a serial port at a baud rate, or a
// network address (type 0 TCP, 1 UDP) with the LAN login. The password is held only in memory.
struct TransportSettings {
    enum class Kind { Serial, Network };
    Kind kind = Kind::Serial;
    QString device;
    qint32 baudRate = 0;
    int connectionType = 0;  // network: 0 TCP, 1 UDP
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
};
