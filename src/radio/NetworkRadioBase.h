#pragma once
// The base of the radios reached over TCP: the address, port and hardware address kept under
// the type's keys for the slot, one socket that lives in a thread of its own (named by the
// type and the slot, "K4 TCP 1"), a connect time-out, and every event handed to the main
// thread before a driver or the hub hears of it (ThreadedTcpTransport).
#include <QString>

#include "io/ByteTransport.h"
#include "radio/ModelRadio.h"

// A text-protocol radio over the network: ASCII commands ended by ";" on a ThreadedTcpTransport.
class RadioBaseTcp : public TextRadioBase {
    Q_OBJECT
public:
    RadioBaseTcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);

    void enable() override;
    void disable() override;
    // The connection settings (written to the slot's keys); the next enable uses them.
    void changeIP(const QString& address, qint64 port, const QString& mac);

    ThreadedTcpTransport* tcp() const;
    // Ends the connection and reports the error to the hub.
    void failWithError(const QString& message);
};
