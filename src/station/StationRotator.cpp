/*
 * Connects one rotator's settings with the driver that turns it. The constructor chooses the type
 * at once, since the other methods use the driver without checking for it. Enabling runs through
 * the base class, which finds the port and calls openOn; the driver's notices come back through
 * the delegate methods and become log lines or an alert. Turning depends on the stored enabled
 * key, stopping does not.
 */
#include "station/StationRotator.h"

#include "platform/AlertPresenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/RotatorDrivers.h"

QString StationRotator::key(int index, const char* suffix)
{
    return QStringLiteral("Rotator%1").arg(index + 1) + QLatin1String(suffix);
}

QString StationRotator::instanceName(int index)
{
    return QStringLiteral("Rotator%1").arg(index + 1);
}

std::unique_ptr<ExternalDevice> StationRotator::make(const QString& name)
{
    for (int i = 0; i < kCount; ++i)
        if (name == instanceName(i))
            return std::make_unique<StationRotator>(i);
    return nullptr;
}

StationRotator::StationRotator(int index)
    : StationPortDevice({key(index, "IsEnabled"), key(index, "EnabledAtQuit"), key(index, "EnabledAtSleep"),
                         key(index, "PortName")}),
      m_index(index)
{
    chooseType();
}

// Defined here because the header only forward-declares RotatorBase, and the unique_ptr needs the
// complete type to delete it.
StationRotator::~StationRotator() = default;

QString StationRotator::typeName() const
{
    return UserDefaults::standard().string(key(m_index, "Type"));
}

void StationRotator::chooseType()
{
    if (m_driver) {
        // With the delegate cleared before the close, replacing a driver logs no "Disabled" line.
        m_driver->setDelegate(nullptr);
        m_driver->close();
    }
    // For an unknown name the Green Heron driver is made, but the Type key is not rewritten, so
    // the log lines go on showing the stored name.
    m_driver = RotatorDrivers::make(typeName());
    m_driver->setWhichRotator(m_index);
    m_driver->setDelegate(this);
    UserDefaults::standard().setString(key(m_index, "SerialProperties"), m_driver->connectionProperties());
}

void StationRotator::setBearing(double degrees)
{
    if (isEnabled())
        m_driver->changeBearing(degrees);
}

void StationRotator::stop()
{
    m_driver->stop();
}

double StationRotator::bearingDegrees() const
{
    return UserDefaults::standard().doubleValue(key(m_index, "Bearing"));
}

bool StationRotator::isOpen() const
{
    return m_driver->isOpen();
}

QString StationRotator::choosePortFirstText() const
{
    return QStringLiteral("Select a Rotator %1 port before Enabling.").arg(m_index + 1);
}

void StationRotator::openOn(SerialPort* port)
{
    m_driver->setPort(port);
    m_driver->open();
}

void StationRotator::close()
{
    m_driver->close();
}

void StationRotator::portDidOpen(int)
{
    StatusLog::shared().informUser(
        QStringLiteral("Enabled Rotator %1 of type %2").arg(m_index + 1).arg(typeName()), false);
}

void StationRotator::portDidClose(int)
{
    StatusLog::shared().informUser(
        QStringLiteral("Disabled Rotator %1 of type %2").arg(m_index + 1).arg(typeName()), false);
}

void StationRotator::portWasRemovedFromSystem(int)
{
    if (isQuitting())
        return;
    disable(); // closing tells portDidClose
    // disable() leaves the key set. Without this line the lost rotator would still count as
    // enabled, and sleep or quit would copy that.
    forceDisable();
    Alert alert;
    alert.messageText = QStringLiteral("Rotator %1 disappeared while in use.").arg(m_index + 1);
    alert.informativeText = QStringLiteral(
        "Perhaps the cable was unplugged or the device was turned off. Choose the port and then Enable in the "
        "Rotators window after restoring the connection.");
    AlertPresenter::shared().runModal(alert);
}
