/*
 * Keeps a device's enabled choice in the settings and acts on it by opening or closing the device,
 * which subclasses do in openOn and close. The stored choice and the open state are separate:
 * disable closes without touching the key, and forceDisable clears the key without closing.
 */
#include "station/StationPortDevice.h"

#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"

StationPortDevice::StationPortDevice(Keys keys, QObject* parent) : QObject(parent), m_keys(std::move(keys)) {}

void StationPortDevice::setEnabled(bool on)
{
    // Stored before enable() runs, because a refusal there clears the key again; the other order
    // would leave it on.
    UserDefaults::standard().setBool(m_keys.isEnabled, on);
    if (on)
        enable();
    else
        disable();
}

bool StationPortDevice::isEnabled() const
{
    return UserDefaults::standard().boolean(m_keys.isEnabled);
}

void StationPortDevice::enable()
{
    if (isOpen())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    const QString portName = defaults.string(m_keys.portName);
    if (portName.isEmpty() || portName == QLatin1String("None")) {
        Alert alert;
        alert.messageText = choosePortFirstText();
        AlertPresenter::shared().runModal(alert);
        forceDisable();
        return;
    }
    SerialPort* port = SerialPortRegistry::shared().serialPortForName(portName);
    if (!port) {
        // No alert is shown here; the next attempt finds "None" and asks for a port.
        defaults.setString(m_keys.portName, QStringLiteral("None"));
        forceDisable();
        return;
    }
    openOn(port);
}

void StationPortDevice::disable()
{
    close();
}

void StationPortDevice::forceDisable()
{
    UserDefaults::standard().setBool(m_keys.isEnabled, false);
}

void StationPortDevice::quit()
{
    m_quitting = true;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBool(m_keys.enabledAtQuit, defaults.boolean(m_keys.isEnabled));
}

void StationPortDevice::reenable()
{
    if (UserDefaults::standard().boolean(m_keys.enabledAtQuit))
        enable();
}

void StationPortDevice::sleep()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The stored choice is copied, not isOpen(), so a device that failed to open is tried again on
    // waking.
    defaults.setBool(m_keys.enabledAtSleep, defaults.boolean(m_keys.isEnabled));
    disable();
}

void StationPortDevice::awake()
{
    if (UserDefaults::standard().boolean(m_keys.enabledAtSleep))
        enable();
}
