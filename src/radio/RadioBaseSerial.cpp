/*
 * Gives a serial radio its starting state and passes port events to the delegate, tagged with the
 * radio's slot number. A report is skipped when no delegate is set, which is how the hub silences
 * a driver it replaces. Port removal and port errors stop polling before they report, so polling
 * has ended by the time the delegate reacts.
 */
#include "radio/RadioBaseSerial.h"

#include "platform/Logging.h"

#include <QLoggingCategory>


RadioBaseSerial::RadioBaseSerial(const QString& typeName, const QString& portKey, int which,
                                 RadioDelegate* delegate, QObject* parent)
    : Radio(parent)
{
    setRadioTypeName(typeName);
    portNameKey = portKey;
    setWhichRadio(which);
    setRadioDelegate(delegate);
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
    setRadioMode(4);
}

void RadioBaseSerial::changeReceiveFrequency(quint64, quint64, const QString&)
{
    qCWarning(lcRadioBase, "Must override %s", "changeReceiveFrequency");
}

QString RadioBaseSerial::connectionProperties() const
{
    return lineSettingsText();
}

void RadioBaseSerial::serialPortWasOpened(SerialPort* port)
{
    // The base class handles the opened port first, so the delegate hears of an enabled radio only
    // after that work.
    SerialDeviceBase::serialPortWasOpened(port);
    if (m_delegate)
        m_delegate->radioDidEnable(int(whichRadio()));
}

void RadioBaseSerial::deviceStoppedResponding()
{
    if (m_delegate)
        m_delegate->radioDidNotRespond(int(whichRadio()), pollResponseTimeoutInterval);
}

void RadioBaseSerial::serialPortWasRemovedFromSystem(SerialPort* port)
{
    // The port is gone: stop polling it, then let the hub decide what the operator sees.
    stopPolling();
    if (m_delegate)
        m_delegate->portWasRemovedFromSystem(port, int(whichRadio()));
}

void RadioBaseSerial::serialPortDidEncounterError(SerialPort* port, const QString& message)
{
    stopPolling();
    // A null port is allowed here; its name becomes an empty string.
    if (m_delegate)
        m_delegate->radioDidEncounterError(
            int(whichRadio()),
            QLError::make(QStringLiteral("Serial port %1: %2").arg(port ? port->name() : QString(), message)));
}
