#pragma once
// One numbered device of a station controller on a serial port (rotator 2, amplifier 1): a
// named instance of the device registry with the lifecycle every such device follows. Its
// IsEnabled key is the operator's choice; quit and sleep copy it to the device's AtQuit and
// AtSleep keys, and reenable and awake enable the device again from them. Sleep closes the
// device whether it was enabled or not; quit leaves it open. Enabling asks the port registry
// for the port under the device's PortName key: "None" is refused with an alert, a port that
// is gone resets the name to "None"; either way the IsEnabled key is cleared.
// Main thread only.
#include <QObject>
#include <QString>

#include "platform/ExternalDevice.h"

class SerialPort;

class StationPortDevice : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    struct Keys {
        QString isEnabled;
        QString enabledAtQuit;
        QString enabledAtSleep;
        QString portName;
    };

    const Keys& keys() const { return m_keys; }
    // The operator's enable box: stores the choice, then enables or disables.
    void setEnabled(bool on);
    bool isEnabled() const;
    virtual void enable();
    void disable();
    // Clears the IsEnabled key.
    void forceDisable();
    bool isQuitting() const { return m_quitting; }
    virtual bool isOpen() const = 0;

    // ExternalDevice.
    void quit() override;
    void reenable() override;
    void sleep() override;
    void awake() override;

protected:
    explicit StationPortDevice(Keys keys, QObject* parent = nullptr);
    // The alert when no port is chosen ("Select a Rotator 2 port before Enabling.").
    virtual QString choosePortFirstText() const = 0;
    virtual void openOn(SerialPort* port) = 0;
    virtual void close() = 0;

private:
    Keys m_keys;
    bool m_quitting = false;
};
