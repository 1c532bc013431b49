/*
 * Carries a device's bytes over one registry port and turns that port's callbacks into delegate
 * calls. connect() picks a port from the settings, makes this object its delegate, applies the
 * line settings and opens it. Success is announced from serialPortWasOpened(), not from connect()
 * itself. Every delegate call goes through scheduleDelegate() with the queue from the current
 * settings, and the lambdas capture only values, taking the transport as an argument. Ending a
 * connection forgets the port, so the next connect() looks it up again from the settings.
 */
#include "io/DeviceSerialTransport.h"

#include "io/DeviceUtilities.h"
#include "platform/Dispatch.h"
#include "io/SerialPortRegistry.h"

namespace {
#define TLOG Devices::transportLogger()

// The text is taken as given and not derived from the code, so callers must pass a pair that
// belongs together.
DeviceError posixError(int code, const QString& text)
{
    DeviceError e;
    e.domain = QStringLiteral("posix");
    e.code = code;
    e.description = text;
    return e;
}

// Names are compared exactly and the first match wins; null means that the registry's present list
// has no such port.
SerialPort* listedPort(const QString& name)
{
    for (SerialPort* p : SerialPortRegistry::shared().portsArray())
        if (p->name() == name)
            return p;
    return nullptr;
}
} // namespace

DeviceSerialTransport::DeviceSerialTransport(DeviceTransportType settings) : m_settings(std::move(settings)) {}

DeviceSerialTransport::~DeviceSerialTransport()
{
    // Transports are released on the main thread (see DeviceTransport::scheduleDelegate), where
    // their port lives: an open port is closed, and a scheduled callback finds no transport.
    QPointer<SerialPort> port = m_port;
    if (!port)
        return;
    const void* self = this;
    // When this is handed to the main thread it may run after the destructor has ended, so it must
    // use only its captures and no members. The port is tested again because it may have been
    // deleted in the meantime, which turns the QPointer null.
    auto release = [port, self] {
        if (!port)
            return;
        if (port->delegate() == self)
            port->setDelegate(nullptr);
        port->close();
    };
    if (Dispatch::isMainThread())
        release();
    else
        Dispatch::onMain(release);
}

QString DeviceSerialTransport::description() const
{
    // The pointer is null before the first connect(), after dropPort() and once the port object is
    // deleted; all three give "UART Unknown".
    return QStringLiteral("UART ") + (m_port ? m_port->name() : QStringLiteral("Unknown"));
}

DeviceTransportType DeviceSerialTransport::settings() const
{
    std::unique_lock lock(m_mutex);
    return m_settings;
}

void DeviceSerialTransport::setSettings(const DeviceTransportType& settings)
{
    std::unique_lock lock(m_mutex);
    m_settings = settings;
}

QString DeviceSerialTransport::status() const
{
    std::unique_lock lock(m_mutex);
    return m_status;
}

// Takes m_mutex, which is not recursive: calling this, settings(), status() or queue() with the
// mutex already held would deadlock.
void DeviceSerialTransport::setStatus(const QString& text)
{
    std::unique_lock lock(m_mutex);
    m_status = text;
}

bool DeviceSerialTransport::connected() const
{
    // m_port is not covered by m_mutex, so unlike status() and settings() this relies on being
    // called on the main thread.
    return m_port && m_port->isOpen();
}

// Read afresh for each delegate call, so a change through setSettings() redirects later calls but
// not those already scheduled. Settings that are not serial give null.
SerialQueue* DeviceSerialTransport::queue() const
{
    std::unique_lock lock(m_mutex);
    return m_settings.serialSettings() ? m_settings.delegateQueue() : nullptr;
}

QString DeviceSerialTransport::portPath() const
{
    return m_port ? m_port->systemLocation() : QStringLiteral("nil");
}

// Returns whether the port is open at the end. Unusable line settings or a port that cannot be
// found only return false, without a delegate call; a port in use also schedules
// deviceConnected(false). Settings of another transport type stop the program.
bool DeviceSerialTransport::connect()
{
    // One copy serves the whole attempt, so a setSettings() on another thread cannot mix old and
    // new values.
    const DeviceTransportType current = settings();
    const std::optional<SerialPortSettings> s = current.serialSettings();
    if (!s)
        qFatal("Incorrect settings applied to DeviceSerialTransport: %s", qUtf8Printable(current.description()));

    // Linux lines know 5 to 8 data bits and one or two stop bits.
    if (s->dataBits == SerialDataBits::Nine || s->stopBits == SerialStopBits::None) {
        qCCritical(TLOG, "Cannot set %d data bits and %d stop bits on a serial line", int(s->dataBits),
                   int(s->stopBits));
        return false;
    }

    // The name is tried first, and again after the registry has refreshed its list; the path is
    // the fallback. For example, an unlisted name with the path /dev/ttyUSB0 goes on to
    // portForPath(), while the same name without a path fails.
    SerialPort* port = nullptr;
    if (s->portDevice) {
        port = listedPort(*s->portDevice);
        if (!port) {
            SerialPortRegistry::shared().configureSerialPorts(); // the list as it is now
            port = listedPort(*s->portDevice);
        }
        if (!port) {
            qCInfo(TLOG, "No serial device found for name %s", qUtf8Printable(*s->portDevice));
            if (!s->portPath) {
                qCCritical(TLOG, "Internal error. Should never have nil serial port at this point");
                return false;
            }
        }
    } else if (!s->portPath) {
        qCCritical(TLOG, "Serial transport settings must specify at least one of portDevice and portPath");
        return false;
    }
    if (!port) {
        // Only character devices under /dev are opened from a stored path (pseudo-terminals
        // included); the registry keeps their port objects as it does the listed ones.
        const QString path = *s->portPath;
        qCInfo(TLOG, "Attempting to connect to device on %s", qUtf8Printable(path));
        port = SerialPortRegistry::shared().portForPath(path);
        if (!port) {
            qCCritical(TLOG, "Unable to open serial path at %s", qUtf8Printable(path));
            return false;
        }
    }

    // A port another device holds open stays with it.
    if (port->isOpen() && port->delegate() != this) {
        const QString text = DeviceTransportError::make(DeviceTransportErrorKind::deviceInUse).description;
        qCCritical(TLOG, "Received error from serial port %s: %s", qUtf8Printable(port->systemLocation()),
                   qUtf8Printable(text));
        setStatus(text);
        scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) {
            d.deviceConnected(false, DeviceTransportError::make(DeviceTransportErrorKind::deviceInUse), t);
        });
        return false;
    }

    if (m_port && m_port != port)
        dropPort();
    // The port and its delegate are set before open(), because callbacks may arrive while it opens
    // and serialPortWasClosed() ignores a port that is not m_port.
    m_port = port;
    port->setDelegate(this);
    SerialLineSettings line;
    line.baudRate = qint32(s->baudRate);
    line.rts = false;
    line.dtr = false;
    line.dataBits = int(s->dataBits);
    line.stopBits = int(s->stopBits);
    // The line settings hold parity as a number: odd is 1, even is 2 and anything else is 0,
    // meaning none.
    line.parity = s->parity == SerialParity::Odd ? 1 : s->parity == SerialParity::Even ? 2 : 0;
    line.flowControl = false;
    port->setSettings(line);
    port->open();
    // Reads m_port again instead of the local pointer, since a callback during open() can have
    // dropped the port.
    return m_port && m_port->isOpen();
}

// Forgets the port without closing it; a caller that wants it closed must do that first. The
// delegate is cleared only if it is still this object, so a transport that has since taken over
// the port keeps receiving its callbacks.
void DeviceSerialTransport::dropPort()
{
    SerialPort* port = m_port;
    m_port = nullptr;
    if (!port)
        return;
    if (port->delegate() == this)
        port->setDelegate(nullptr);
}

bool DeviceSerialTransport::disconnect(const std::optional<QString>& status)
{
    // With nothing open, the status text stays as it was and the delegate hears nothing.
    if (!m_port || !m_port->isOpen()) {
        qCCritical(TLOG, "Trying to disconnect, but no serial connection is active");
        return false;
    }
    m_port->close();
    // Without a text the previous status remains, so status() can still read "Connected" after a
    // disconnect that gave none.
    if (status)
        setStatus(*status);
    dropPort();
    scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) { d.deviceDisconnected(std::nullopt, t); });
    return true;
}

// Writes at once and returns the port's answer; the delegate later gets the same bytes back with
// the outcome, whether the write succeeded or failed.
bool DeviceSerialTransport::sendData(const QByteArray& data, bool sensitive)
{
    // Sensitive data is logged by its length only: 16 bytes appear as "16 bytes", never as a hex
    // dump.
    if (sensitive)
        qCDebug(TLOG, "Send data to %s: %lld bytes", qUtf8Printable(portPath()), qlonglong(data.size()));
    else
        qCDebug(TLOG, "Send data to %s: %s", qUtf8Printable(portPath()), qUtf8Printable(Devices::hexDump(data)));
    const bool ok = m_port ? m_port->write(data) : false;
    std::optional<DeviceError> error;
    // The port's own message is preferred; the general text stands in when the port has none.
    if (m_port && !ok)
        error = posixError(5, m_port->lastError().isEmpty() ? QStringLiteral("Input/output error") : m_port->lastError());
    scheduleDelegate(queue(), [data, error](DeviceTransportDelegate& d, const auto& t) { d.dataSentToDevice(data, error, t); });
    return ok;
}

void DeviceSerialTransport::serialPortWasOpened(SerialPort* port)
{
    qCDebug(TLOG, "Connected to device at %s", qUtf8Printable(port->systemLocation()));
    setStatus(QStringLiteral("Connected"));
    scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) { d.deviceConnected(true, std::nullopt, t); });
}

void DeviceSerialTransport::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    qCDebug(TLOG, "Received data from %s: %s", qUtf8Printable(port->systemLocation()),
            qUtf8Printable(Devices::hexDump(data)));
    // The bytes are captured by value because the callback's reference need not outlive this call,
    // while the delegate reads them later.
    scheduleDelegate(queue(), [data](DeviceTransportDelegate& d, const auto& t) { d.deviceSentData(data, std::nullopt, t); });
}

void DeviceSerialTransport::serialPortDidEncounterError(SerialPort* port, const QString& message)
{
    qCCritical(TLOG, "Received error from serial port %s: %s", qUtf8Printable(port->systemLocation()),
               qUtf8Printable(message));
    setStatus(message);
    // A busy port counts as a failed connection attempt, so it is reported through
    // deviceConnected(false). Other kinds become spurious events, which carry the port's message.
    // No case drops or closes the port here; m_port stays set.
    switch (port->lastErrorKind()) {
    case SerialPortErrorKind::Busy: {
        scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) {
            d.deviceConnected(false, DeviceTransportError::make(DeviceTransportErrorKind::deviceInUse), t);
        });
        break;
    }
    case SerialPortErrorKind::Removed: {
        const DeviceError e = posixError(6, message);
        scheduleDelegate(queue(), [e](DeviceTransportDelegate& d, const auto& t) {
            d.spuriousEvent(DeviceSpuriousEvent::deviceDisappeared, e, t);
        });
        break;
    }
    default: {
        const DeviceError e = posixError(0, message);
        scheduleDelegate(queue(), [e](DeviceTransportDelegate& d, const auto& t) {
            d.spuriousEvent(DeviceSpuriousEvent::unknownError, e, t);
        });
        break;
    }
    }
}

void DeviceSerialTransport::serialPortWasRemovedFromSystem(SerialPort* port)
{
    qCDebug(TLOG, "Serial port was removed: %s", qUtf8Printable(port->systemLocation()));
    // Scheduled ahead of disconnect(), which adds deviceDisconnected() only if the port still
    // counts as open. If it is already closed, disconnect() returns false, and this event is the
    // only one sent from here.
    scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) {
        d.spuriousEvent(DeviceSpuriousEvent::deviceDisappeared, std::nullopt, t);
    });
    disconnect(QStringLiteral("Serial cable was disconnected"));
}

void DeviceSerialTransport::serialPortWasClosed(SerialPort* port)
{
    qCDebug(TLOG, "Serial connection was closed to %s", qUtf8Printable(port->systemLocation()));
    // A port that was already dropped or replaced no longer matches, so its late callback cannot
    // overwrite the status or report a disconnection for the current port.
    if (m_port != port)
        return;
    // Closed on its own: the device hears of it like any other disconnection.
    setStatus(QStringLiteral("Serial connection failed"));
    dropPort();
    scheduleDelegate(queue(), [](DeviceTransportDelegate& d, const auto& t) { d.deviceDisconnected(std::nullopt, t); });
}
