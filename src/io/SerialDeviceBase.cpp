/*
 * Keeps a polled serial device running and notices when it falls silent. enable() takes the port,
 * becomes its delegate and opens it; the port's opened callback then starts the poll and watchdog
 * timers. Each poll raises accumulatedPollCount and received data sets it back to zero, so the
 * watchdog only has to compare that count with its limit.
 */
#include "io/SerialDeviceBase.h"

#include "platform/Logging.h"

#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"

#include <QLoggingCategory>


SerialDeviceBase::SerialDeviceBase() = default;

SerialDeviceBase::~SerialDeviceBase()
{
    stopPolling();
    // A port that has since been given another delegate is left open for it. m_port is a QPointer,
    // so a port already destroyed reads as null.
    if (m_port && m_port->delegate() == this) {
        m_port->setDelegate(nullptr);
        m_port->close();
    }
}

void SerialDeviceBase::configureSerialPort()
{
    if (!m_port)
        return;
    SerialLineSettings s;
    s.baudRate = portSpeed;
    s.dataBits = int(portDataBits);
    s.parity = int(portParity);
    s.stopBits = int(portStopBits);
    s.localEcho = false;
    s.rts = portRts;
    s.dtr = portDtr;
    s.flowControl = portFlowControl;
    // On a closed port this only stores the settings; SerialPort applies them when it opens.
    m_port->setSettings(s);
}

void SerialDeviceBase::enable()
{
    const QString stored = UserDefaults::standard().string(portNameKey);
    SerialPort* p = SerialPortRegistry::shared().serialPortForName(stored);
    // Assigned even when nothing was found, so a port from an earlier enable() is not used by
    // mistake.
    m_port = p;
    if (!p)
        return;
    // The delegate must be set before open(), because serialPortWasOpened is called from within it
    // and starts the polling.
    p->setDelegate(this);
    configureSerialPort();
    p->open();
}

void SerialDeviceBase::disable()
{
    // Timers stop first so that no poll tries to write to the closed port. m_port itself is kept,
    // which lets deviceStoppedResponding still name it.
    stopPolling();
    if (m_port) {
        m_port->close();
        if (m_port->delegate() == this)
            m_port->setDelegate(nullptr);
    }
}

void SerialDeviceBase::putBytes(const QByteArray& bytes)
{
    if (m_port && m_port->isOpen()) {
        m_port->write(bytes);
        return;
    }
    if (m_port && !m_port->name().isEmpty())
        qCWarning(lcSerialDevice,
                  "%s PROGRAMMING ERROR - attempting to write to closed serial port named: %s", "putBytes",
                  qUtf8Printable(m_port->name()));
}

QByteArray SerialDeviceBase::dataFromString(const QString& text, bool* ok)
{
    // Checked before converting, since toLatin1 would let characters from 0x80 to 0xFF through as
    // single bytes. One such character refuses the whole text.
    for (QChar c : text) {
        if (c.unicode() > 0x7f) {
            if (ok)
                *ok = false;
            return {};
        }
    }
    if (ok)
        *ok = true;
    return text.toLatin1();
}

void SerialDeviceBase::sendAsciiString(const QString& text)
{
    if (m_port && m_port->isOpen()) {
        bool ok = false;
        const QByteArray bytes = dataFromString(text, &ok);
        if (ok)
            m_port->write(bytes);
        else
            qCWarning(lcSerialDevice, "%s refused a text that is not ASCII", "sendAsciiString");
        return;
    }
    qCWarning(lcSerialDevice, "%s attempted to write %s to closed port %s", "sendAsciiString",
              qUtf8Printable(text), qUtf8Printable(m_port ? m_port->name() : QString()));
}

void SerialDeviceBase::startPolling()
{
    stopPolling();
    if (dontPoll)
        return;
    // The watchdog is armed first so that, when a tick and a poll fall due together, the
    // tick looks at the count before that poll.
    m_watchdogTimer = Clock::shared().createTimer();
    m_watchdogTimer->setCallback([this] { timeoutTest(); });
    m_watchdogTimer->start(pollResponseTimeoutInterval, true);
    m_pollTimer = Clock::shared().createTimer();
    m_pollTimer->setCallback([this] { poll(); });
    m_pollTimer->start(pollInterval, true);
    pollCommandIndex = 0;
    accumulatedPollCount = 0;
    poll(); // the first poll leaves at once; the schedule is unchanged
}

void SerialDeviceBase::stopPolling()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    if (m_watchdogTimer)
        m_watchdogTimer->stop();
}

bool SerialDeviceBase::isPolling() const
{
    return m_pollTimer && m_pollTimer->isActive();
}
bool SerialDeviceBase::isWatching() const
{
    return m_watchdogTimer && m_watchdogTimer->isActive();
}

void SerialDeviceBase::poll()
{
    // Does nothing unless polling is running; startPolling starts the timer before its own direct
    // call for this reason.
    if (!m_pollTimer || !m_pollTimer->isActive())
        return;
    if (!pollCommands.isEmpty()) {
        // The list and the index are public and may have changed since the last poll, so the index
        // is checked before use as well as after it advances. Three commands go out as 0, 1, 2, 0.
        if (pollCommandIndex >= quint64(pollCommands.size()))
            pollCommandIndex = 0;
        putBytes(pollCommands.at(int(pollCommandIndex)));
        if (++pollCommandIndex >= quint64(pollCommands.size()))
            pollCommandIndex = 0;
    }
    // Counts even when there is no command to send, so the watchdog also covers a device that is
    // only listened to.
    ++accumulatedPollCount;
}

void SerialDeviceBase::timeoutTest()
{
    // With the defaults, a device silent from the start has been polled at 0 to 9 seconds, so the
    // tick at 10 seconds sees 10 and disables it. One that falls silent at 5.5 seconds shows 4 at
    // that tick and 14 at the next, and is disabled at 20 seconds.
    if (accumulatedPollCount >= maximumAccumulatedPollCount) {
        disable();
        deviceStoppedResponding();
    }
}

void SerialDeviceBase::deviceStoppedResponding()
{
    const QString portName = m_port ? m_port->name() : QString();
    const QString device = SerialPortRegistry::shared().deviceNameForPortName(portName);
    if (device == portName)
        StatusLog::shared().informUser(
            QStringLiteral("The serial device using port %1 stopped responding").arg(portName), true);
    else
        StatusLog::shared().informUser(QStringLiteral("The serial device %1 stopped responding").arg(device),
                                       true);
}

void SerialDeviceBase::serialPortWasOpened(SerialPort*)
{
    startPolling();
}

void SerialDeviceBase::serialPortDidReceiveData(SerialPort*, const QByteArray&)
{
    // Any data counts as an answer, whatever it holds. A subclass that overrides this must call it
    // or clear the count itself, or the watchdog will disable a working device.
    accumulatedPollCount = 0;
}

void SerialDeviceBase::serialPortWasRemovedFromSystem(SerialPort* port)
{
    StatusLog::shared().informUser(
        QStringLiteral("Serial port %1 disappeared").arg(port ? port->name() : QString()), true);
}

QString SerialDeviceBase::lineSettingsText() const
{
    // Indexed by portParity; values above 2 are shown as N, just as SerialPort treats them as no
    // parity.
    static const char* const parity[] = {"N", "O", "E"};
    return QStringLiteral("%1 %2%3%4")
        .arg(portSpeed)
        .arg(portDataBits)
        .arg(QLatin1String(portParity <= 2 ? parity[portParity] : "N"))
        .arg(portStopBits);
}
