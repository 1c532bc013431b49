/*
 * Wraps a QSerialPort and passes its events on to a delegate. Each open() that reaches the system
 * builds a new QSerialPort, connects its signals and applies the stored settings, which outlast
 * any one opening. Incoming bytes go straight from onReadyRead to the delegate. onError separates
 * a lost port, which is reported and closed, from errors that leave it open.
 */
#include "io/SerialPort.h"

#include "platform/Logging.h"

#include <QLoggingCategory>
#include <QSerialPort>


namespace {
// Holds the test hook; while it is empty, open() goes straight to the system's port.
SerialPort::OpenFailureHook& openFailureHook()
{
    static SerialPort::OpenFailureHook hook;
    return hook;
}

// The text is needed beside the code because one Qt code covers both a busy port and missing
// rights.
SerialPortErrorKind kindOfOpenError(QSerialPort::SerialPortError e, const QString& text)
{
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        return SerialPortErrorKind::NotFound;
    case QSerialPort::PermissionError:
        // Qt reports a port another program holds (EBUSY, a lock) as a permission error.
        return text.contains(QLatin1String("busy"), Qt::CaseInsensitive)
                       || text.contains(QLatin1String("lock"), Qt::CaseInsensitive)
                       || text.contains(QLatin1String("in use"), Qt::CaseInsensitive)
                   ? SerialPortErrorKind::Busy
                   : SerialPortErrorKind::PermissionDenied;
    default:
        return SerialPortErrorKind::Other;
    }
}

// Supplies the wording for failures produced by the hook; those of a real port carry Qt's own
// text.
QString textOfKind(SerialPortErrorKind kind)
{
    switch (kind) {
    case SerialPortErrorKind::Busy:
        return QStringLiteral("Resource busy");
    case SerialPortErrorKind::NotFound:
        return QStringLiteral("No such file or directory");
    case SerialPortErrorKind::PermissionDenied:
        return QStringLiteral("Permission denied");
    case SerialPortErrorKind::Removed:
        return QStringLiteral("Device not configured");
    default:
        return QStringLiteral("Unknown error");
    }
}
} // namespace

void SerialPort::setOpenFailureHookForTesting(OpenFailureHook hook)
{
    openFailureHook() = std::move(hook);
}

SerialPort::SerialPort(QString name, QString systemLocation, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_location(std::move(systemLocation))
{
}

SerialPort::~SerialPort()
{
    if (m_port) {
        // Disconnected first, so that nothing the close emits reaches an object already being
        // destroyed.
        m_port->disconnect(this);
        m_port->close();
    }
}

void SerialPort::setSettings(const SerialLineSettings& settings)
{
    m_settings = settings;
    if (isOpen())
        applySettings();
}

// Qt numbers even parity 2 and odd parity 3, so the setting's 1 for odd cannot simply be cast.
int SerialPort::qtParity(int parity)
{
    switch (parity) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    default:
        return QSerialPort::NoParity;
    }
}

void SerialPort::applySettings()
{
    // Needs an existing m_port; both callers make sure of it.
    QSerialPort* p = m_port.get();
    p->setBaudRate(m_settings.baudRate);
    // Out-of-range values are clamped, so 9 becomes 8 and 4 becomes 5. Likewise any stop bit count
    // other than 2 means one.
    p->setDataBits(QSerialPort::DataBits(qBound(5, m_settings.dataBits, 8)));
    p->setParity(QSerialPort::Parity(qtParity(m_settings.parity)));
    p->setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    p->setFlowControl(m_settings.flowControl ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
    // Pseudo-terminals and some adapters have no modem lines; that is not an error for us.
    p->setRequestToSend(m_settings.rts);
    p->setDataTerminalReady(m_settings.dtr);
    p->clearError();
}

bool SerialPort::open()
{
    if (isOpen())
        return true;
    if (openFailureHook()) {
        // A returned kind makes the opening fail with it; an empty optional lets the real opening
        // go ahead.
        if (const std::optional<SerialPortErrorKind> kind = openFailureHook()(m_location)) {
            m_lastErrorKind = *kind;
            m_lastError = textOfKind(*kind);
            qCWarning(lcSerial, "Error: cannot open serial port %s: %s", qUtf8Printable(m_location),
                      qUtf8Printable(m_lastError));
            if (m_delegate)
                m_delegate->serialPortDidEncounterError(this, m_lastError);
            return false;
        }
    }
    m_lastErrorKind = SerialPortErrorKind::None;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(m_location);
    connect(m_port.get(), &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(m_port.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_lastError = m_port->errorString();
        m_lastErrorKind = kindOfOpenError(m_port->error(), m_lastError);
        qCWarning(lcSerial, "Error: cannot open serial port %s: %s", qUtf8Printable(m_location),
                  qUtf8Printable(m_lastError));
        m_port->disconnect(this);
        // Dropped before the delegate is told, so a delegate that calls open() again from its
        // callback starts afresh.
        m_port.reset();
        if (m_delegate)
            m_delegate->serialPortDidEncounterError(this, m_lastError);
        return false;
    }
    // Settings go in before the delegate hears of the opening, because it may write at once, as
    // SerialDeviceBase does with its first poll.
    applySettings();
    if (m_delegate)
        m_delegate->serialPortWasOpened(this);
    return true;
}

void SerialPort::close()
{
    if (!m_port)
        return;
    // Emptying m_port first makes isOpen() false at once and turns a nested close() into a no-op.
    // The delegate is not told of a close made this way; onError sends that notice itself.
    std::unique_ptr<QSerialPort> port = std::move(m_port);
    port->disconnect(this);
    port->close();
    // The object may be inside one of its own signal emissions; let it go later.
    port.release()->deleteLater();
}

bool SerialPort::isOpen() const
{
    return m_port && m_port->isOpen();
}

bool SerialPort::write(const QByteArray& bytes)
{
    if (!isOpen())
        return false;
    if (bytes.isEmpty())
        return true;
    qint64 done = 0;
    // The port may accept only part: if 60 of 100 bytes are taken, the next turn offers the
    // remaining 40. A false result can therefore follow bytes already accepted.
    while (done < bytes.size()) {
        const qint64 n = m_port->write(bytes.constData() + done, bytes.size() - done);
        if (n < 0)
            return false;
        done += n;
    }
    // Starts sending without waiting for the event loop. True means the bytes were accepted, not
    // that the device received them.
    m_port->flush();
    return true;
}

void SerialPort::onReadyRead()
{
    if (!m_port)
        return;
    const QByteArray data = m_port->readAll();
    // The bytes have been read by now, so without a delegate they are dropped.
    if (!data.isEmpty() && m_delegate)
        m_delegate->serialPortDidReceiveData(this, data);
}

void SerialPort::onError(int error)
{
    if (!m_port || error == QSerialPort::NoError)
        return;
    // A port that can no longer be read is gone (unplugged adapter, peer hung up).
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        // Further errors that arrive while the delegate is being told add no second report.
        if (m_removing)
            return;
        m_removing = true;
        // Read before close(), which takes m_port away.
        m_lastError = m_port->errorString();
        m_lastErrorKind = SerialPortErrorKind::Removed;
        // The delegate may delete this object in the callback; the pointer then turns null and no
        // member is touched afterwards.
        QPointer<SerialPort> self(this);
        if (m_delegate)
            m_delegate->serialPortWasRemovedFromSystem(this);
        if (self) {
            // A delegate that already closed the port, for example through disable(), gets no
            // closed notice. It may also have withdrawn itself, so m_delegate is tested again.
            const bool wasOpen = isOpen();
            close();
            m_removing = false;
            if (wasOpen && m_delegate)
                m_delegate->serialPortWasClosed(this);
        }
        return;
    }
    m_lastError = m_port->errorString();
    m_lastErrorKind = SerialPortErrorKind::Other;
    // Modem-line control is unsupported on some ports; the line still works.
    if (error == QSerialPort::UnsupportedOperationError) {
        m_port->clearError();
        return;
    }
    qCWarning(lcSerial, "Warning: serial port %s: %s (%d)", qUtf8Printable(m_name),
              qUtf8Printable(m_lastError), error);
    // The text is already copied to m_lastError, so the port's error state can be cleared; the
    // port stays open.
    m_port->clearError();
    if (m_delegate)
        m_delegate->serialPortDidEncounterError(this, m_lastError);
}
