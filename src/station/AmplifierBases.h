#pragma once
// The bases of the amplifier drivers: one on a polled serial line, and the simulated
// amplifier that needs no port.
// Main thread only.
#include <QString>

#include "io/SerialDeviceBase.h"
#include "station/Amplifier.h"

// An amplifier on a serial line: the port named under the port key, opened with the driver's
// line settings, polled with the driver's commands under the ten-poll watchdog. The port
// closing (by disable, or after the cable was pulled) is reported once as a closed port.
class AmplifierBaseSerial : public SerialDeviceBase, public Amplifier {
public:
    AmplifierBaseSerial(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);
    ~AmplifierBaseSerial() override;

    void enable() override;
    void disable() override;
    bool isEnabled() const override { return enabled; }

    // The watchdog gave up: the controller forgets the enable, then the line tells the operator.
    void deviceStoppedResponding() override;
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
    void serialPortWasClosed(SerialPort* port) override;

    void receiveBytes(const QByteArray& bytes) override;

protected:
    // What the driver makes of the bytes (the watchdog has been told of them already).
    virtual void handleReceivedData(const QByteArray& data) = 0;
    // Called when the port has opened, in place of starting the polls: by default the polls
    // start, then the controller hears of the open port.
    virtual void portDidOpen();
    // Sends the text (ASCII) when the port is open.
    void send(const QString& text) { sendAsciiString(text); }
    void reportPower(quint64 state);
    void reportOperate(qint64 state);
};

// The simulated amplifier ("Phantom", "Phantom One", "Phantom Two"): no port; its power
// survives restarts under the type name followed by "PowerState"; it always starts in operate.
class PhantomAmplifier : public AmplifierBaseSerial {
public:
    PhantomAmplifier(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);

    QString powerStateKey() const { return m_powerStateKey; }

    void enable() override;
    void disable() override;
    void togglePoweredOn() override;
    void toggleOperateMode() override;

protected:
    void handleReceivedData(const QByteArray&) override {}

private:
    QString m_powerStateKey;
};
