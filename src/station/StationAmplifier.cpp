/*
 * Ties one amplifier's settings to the driver that operates it. chooseType builds the driver from
 * the stored type and hands it this object as delegate, so the driver's power, operate, port and
 * forward power notices come back here, to be mirrored into the settings or passed to the
 * controller when one is set. Enabling takes one of two paths: phantom and TCP drivers are enabled
 * directly, others only after the base class has found their port. The other methods rely on a
 * driver being there, which is why the constructor chooses the type.
 */
#include "station/StationAmplifier.h"

#include "platform/AlertPresenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/AmplifierController.h"
#include "station/AmplifierDrivers.h"

QString StationAmplifier::key(int index, const char* suffix)
{
    return QStringLiteral("Amplifier%1").arg(index + 1) + QLatin1String(suffix);
}

QString StationAmplifier::instanceName(int index)
{
    return QStringLiteral("Amplifier%1").arg(index + 1);
}

std::unique_ptr<ExternalDevice> StationAmplifier::make(const QString& name)
{
    for (int i = 0; i < kCount; ++i)
        if (name == instanceName(i))
            return std::make_unique<StationAmplifier>(i);
    return nullptr;
}

// The braces fill StationPortDevice::Keys by position: enabled, at quit, at sleep, port name.
// Swapping two of them would still compile and mix up the settings.
StationAmplifier::StationAmplifier(int index)
    : StationPortDevice({key(index, "IsOpen"), key(index, "IsConnectedAtQuit"), key(index, "IsConnectedAtSleep"),
                         key(index, "PortName")}),
      m_index(index)
{
    chooseType();
}

StationAmplifier::~StationAmplifier()
{
    // The delegate goes first: a close notice from disable() would otherwise reach an object that
    // is already being destroyed.
    if (m_driver) {
        m_driver->amplifierDelegate = nullptr;
        m_driver->disable();
    }
}

QString StationAmplifier::typeName() const
{
    return UserDefaults::standard().string(key(m_index, "Type"));
}

void StationAmplifier::chooseType()
{
    UserDefaults& defaults = UserDefaults::standard();
    QString type = typeName();
    if (!AmplifierTypes::isKnown(type)) {
        Alert alert;
        alert.messageText = QStringLiteral("Unrecognized amplifier type %1.").arg(type);
        alert.informativeText = QStringLiteral(
            "The amplifier type name may have changed or is no longer supported. Using Phantom Amplifier.");
        AlertPresenter::shared().runModal(alert);
        type = QStringLiteral("Phantom");
        // The replacement is stored too, so the alert does not come back the next time the type is
        // read.
        defaults.setString(key(m_index, "Type"), type);
    }
    if (m_driver) {
        // The driver before lets go of its port or connection before the new one is made.
        const bool wasEnabled = m_driver->isEnabled();
        // Disabled while this object is still the delegate, so a close notice can still be logged
        // under the old driver's type name.
        m_driver->disable();
        m_driver->amplifierDelegate = nullptr;
        if (wasEnabled)
            forceDisable();
    }
    m_driver = AmplifierTypes::make(type, key(m_index, "PortName"), m_index, this);
    defaults.setBool(key(m_index, "HasATUTune"), m_driver->hasTuneATU);
    defaults.setBool(key(m_index, "HasForwardPower"), m_driver->hasForwardPower);
    updateIndicators();
    emit stateChanged(m_index);
}

void StationAmplifier::updateIndicators()
{
    UserDefaults& defaults = UserDefaults::standard();
    // Only the value 1 counts as on; any other state is stored as false.
    defaults.setBool(key(m_index, "PowerOnState"), m_driver->powerState == 1);
    defaults.setBool(key(m_index, "OperateModeState"), m_driver->operateState == 1);
}

void StationAmplifier::enable()
{
    if (isOpen())
        return;
    // These drivers skip the base class's port check, which would refuse them for an empty or
    // "None" port name.
    if (typeName().contains(QLatin1String("Phantom")) || m_driver->isTCP) {
        m_driver->enable();
        return;
    }
    StationPortDevice::enable();
}

bool StationAmplifier::isOpen() const
{
    return m_driver->isEnabled();
}

QString StationAmplifier::choosePortFirstText() const
{
    return QStringLiteral("Select an Amplifier %1 port before Enabling.").arg(m_index + 1);
}

// The port is not passed on, because the driver was given the PortName key when it was made. The
// base class's lookup still serves to refuse a port that is missing.
void StationAmplifier::openOn(SerialPort*)
{
    m_driver->enable();
}

void StationAmplifier::close()
{
    m_driver->disable();
}

void StationAmplifier::operateModeDidChange(int)
{
    UserDefaults::standard().setBool(key(m_index, "OperateModeState"), m_driver->operateState == 1);
    if (m_controller)
        m_controller->changeTransmitPowerForAmplifier(m_index);
    emit stateChanged(m_index);
}

void StationAmplifier::powerOnStateDidChange(int)
{
    UserDefaults::standard().setBool(key(m_index, "PowerOnState"), m_driver->powerState == 1);
    emit stateChanged(m_index);
}

void StationAmplifier::forwardPowerDidChange(int)
{
    if (m_controller)
        m_controller->forwardPowerDidChange(m_index);
}

void StationAmplifier::amplifierDidError(int, const QString&) {}

void StationAmplifier::amplifierPortWasRemovedFromSystem(int)
{
    // After quit() the enabled key is left as it is and no modal alert holds up the exit.
    if (isQuitting())
        return;
    forceDisable();
    Alert alert;
    alert.messageText = QStringLiteral("Amplifier %1 disappeared while in use.").arg(m_index + 1);
    alert.informativeText = QStringLiteral(
        "Perhaps the cable was unplugged or the device was turned off. Choose Enable in the Amplifiers Window after "
        "restoring the connection.");
    AlertPresenter::shared().runModal(alert);
}

void StationAmplifier::amplifierPortDidOpen(int)
{
    StatusLog::shared().informUser(
        QStringLiteral("Enabled Amplifier %1 of type %2").arg(m_index + 1).arg(m_driver->amplifierTypeName), false);
    updateIndicators();
    if (m_controller)
        m_controller->changeTransmitPowerForAmplifier(m_index);
    emit stateChanged(m_index);
}

void StationAmplifier::amplifierPortDidClose(int)
{
    StatusLog::shared().informUser(
        QStringLiteral("Disabled Amplifier %1 of type %2").arg(m_index + 1).arg(m_driver->amplifierTypeName), false);
    emit stateChanged(m_index);
}

// This overload, called with an index, also announces the change; the one without an argument only
// clears the key.
void StationAmplifier::forceDisable(int)
{
    StationPortDevice::forceDisable();
    emit stateChanged(m_index);
}
