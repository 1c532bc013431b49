#pragma once
#include "radio/Radio.h"
#include "radio/RadioDelegate.h"
#include "io/SerialDeviceBase.h"

// The base of every radio driver on a serial line (and of the simulated radio): the radio's
// state as plain fields, the connection text, and the serial layer's events turned into
// reports to the radio hub.
class RadioBaseSerial : public Radio, public SerialDeviceBase {
    Q_OBJECT
public:
    RadioBaseSerial(const QString& typeName, const QString& portKey, int which, RadioDelegate* delegate,
                    QObject* parent = nullptr);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void enable() override { SerialDeviceBase::enable(); }
    void disable() override { SerialDeviceBase::disable(); }
    QString connectionProperties() const override;
    bool isTcp() const override { return false; }

    void serialPortWasOpened(SerialPort* port) override;
    void deviceStoppedResponding() override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    // A port that cannot be opened or written is a communication error of the radio, so the
    // radio never looks enabled while nothing talks to it.
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
};
