/*
 * Carries bytes between a radio driver and either a serial port or a TCP connection, and tells the
 * driver of openings, data and failures through signals. The serial side leaves the port, the
 * polling and the watchdog to its device base and adds the signals and the family's claim on a
 * tick. The TCP side makes a fresh device transport on each open() and compares the sender of each
 * report with the current one before acting on it. Its connections end through close(), which
 * resets flags, timers and write counters together, so the next open() starts from nothing.
 */
#include "io/ByteTransport.h"

#include "io/DeviceNetworkTransport.h"
#include "io/SerialPortRegistry.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcByteTransport, "quorvel.radio.transport")

// ---- serial ----

SerialByteTransport::SerialByteTransport(const PolledLine& line, const QString& portKey, QObject* parent)
    : ByteTransport(parent)
{
    // This is the settings key under which the port's name is kept, not the name itself; open()
    // looks the name up for its message.
    portNameKey = portKey;
    portSpeed = line.line.baudRate;
    portDataBits = line.line.dataBits;
    // Clamped before the cast, because a negative value would wrap: -1 would become
    // 18446744073709551615. Stop bits are held to at least 1 in the same way.
    portParity = quint64(qMax(0, line.line.parity));
    portStopBits = quint64(qMax(1, line.line.stopBits));
    portRts = line.line.rts;
    portDtr = line.line.dtr;
    portFlowControl = line.line.flowControl;
    pollInterval = line.pollInterval;
    pollCommands = line.pollCommands;
    dontPoll = line.pollCommands.isEmpty();
}

SerialByteTransport::~SerialByteTransport() = default;

void SerialByteTransport::open()
{
    SerialDeviceBase::enable();
    // A port that is still null after enabling means the registry had none to give, and that is
    // the failure reported here.
    if (!m_port)
        emit failed(QStringLiteral("There is no serial port named %1")
                        .arg(UserDefaults::standard().string(portNameKey)));
}

void SerialByteTransport::close()
{
    SerialDeviceBase::disable();
}

bool SerialByteTransport::isOpen() const
{
    // An open port may be in use by another delegate, so it counts as ours only while its delegate
    // is this object.
    return m_port && m_port->isOpen() && m_port->delegate() == this;
}

bool SerialByteTransport::write(const QByteArray& bytes)
{
    if (!isOpen()) {
        putBytes(bytes); // writes the diagnostic
        return false;
    }
    return m_port->write(bytes);
}

QString SerialByteTransport::connectionProperties() const
{
    return lineSettingsText();
}

void SerialByteTransport::serialPortWasOpened(SerialPort* port)
{
    // Heard first, so that a driver's opening bytes leave before the first poll.
    emit opened();
    SerialDeviceBase::serialPortWasOpened(port);
}

void SerialByteTransport::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    SerialDeviceBase::serialPortDidReceiveData(port, data);
    emit bytesReceived(data);
}

void SerialByteTransport::serialPortWasRemovedFromSystem(SerialPort* port)
{
    // Polling ends before the signal goes out, so no tick falls between the loss of the port and
    // the listener's answer to it.
    stopPolling();
    emit removedFromSystem(port);
}

void SerialByteTransport::serialPortDidEncounterError(SerialPort* port, const QString& message)
{
    stopPolling();
    emit failed(QStringLiteral("Serial port %1: %2").arg(port ? port->name() : QString(), message));
}

void SerialByteTransport::poll()
{
    // With polling off, neither the family nor the base is asked, so a direct call to poll() sends
    // nothing.
    if (!m_pollTimer || !m_pollTimer->isActive())
        return;
    if (tickTakenByFamily())
        return;
    SerialDeviceBase::poll();
}

void SerialByteTransport::deviceStoppedResponding()
{
    emit stoppedResponding(pollResponseTimeoutInterval);
}

// ---- TCP ----

// Hears the device transport on the main thread and hands each report to its byte transport
// with the transport it came from, so that reports of a connection already let go are dropped.
class TcpByteTransport::Bridge : public DeviceTransportDelegate {
public:
    // The pointer does not keep the owner alive, so the owner's destructor lets go of the bridge
    // before the device transport.
    explicit Bridge(TcpByteTransport* owner) : m_owner(owner) {}
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        m_owner->p_connected(t.get(), success);
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef& t) override
    {
        m_owner->p_disconnected(t.get());
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        m_owner->p_received(t.get(), data);
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        // A failed write is in the transport's log already; it still counts as gone.
        m_owner->p_written(t.get());
    }
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}

private:
    TcpByteTransport* m_owner;
};

namespace {
// The limit is inclusive: with 65000 bytes waiting, a write of 536 still fits and one of 537 does
// not.
constexpr qsizetype kMaxWaiting = 64 * 1024;
// The device transport's own connect time-out, out of the way of the radio's.
constexpr double kDeviceConnectTimeout = 3600;
} // namespace

// The default manner sets no connect limit of its own, refuses writes until connected, and follows
// a failure with closed().
TcpByteTransport::TcpByteTransport(const PolledLine& polls, const QString& typeName, int which, QObject* parent)
    : TcpByteTransport(polls, typeName, which, Manner{}, parent)
{
}

TcpByteTransport::TcpByteTransport(const PolledLine& polls, const QString& typeName, int which, Manner manner,
                                   QObject* parent)
    : ByteTransport(parent),
      m_type(typeName),
      m_which(which),
      m_manner(manner),
      m_pollInterval(polls.pollInterval),
      m_polls(polls.pollCommands),
      m_bridge(std::make_shared<Bridge>(this))
{
    // Done first, so that address() and port() find values from the moment the object exists.
    p_establishProperties();
    m_pollTimer = Clock::shared().createTimer();
    m_pollTimer->setCallback([this] { p_poll(); });
    m_connectTimer = Clock::shared().createTimer();
    m_connectTimer->setCallback([this] {
        // The limit matters just while connecting; a tick that comes after the outcome is known is
        // ignored.
        if (!m_connecting)
            return;
        fail(QStringLiteral("The connection to %1 did not complete within %2 seconds.")
                 .arg(connectionProperties())
                 .arg(UserDefaults::standard().doubleValue(connectTimeoutKey())));
    });
    m_writeTimer = Clock::shared().createTimer();
    m_writeTimer->setCallback([this] {
        // Fails only if some write is still unreported when the limit is reached.
        if (m_connected && m_writesSent > m_writesDone)
            fail(QStringLiteral("TCP write timeout."));
    });
}

TcpByteTransport::~TcpByteTransport()
{
    m_bridge.reset(); // nothing more is heard
    m_device.reset(); // closes the socket and ends its thread
}

QString TcpByteTransport::tcpIPKey(const QString& typeName, int which)
{
    // Slot 0 is radio 1 and any other value is radio 2: type "K4" with slot 0 gives "K4 1 TCPIP".
    // The keys are where the settings are stored, so changing their spelling would lose the saved
    // ones.
    return typeName + (which == 0 ? QStringLiteral(" 1 TCPIP") : QStringLiteral(" 2 TCPIP"));
}
QString TcpByteTransport::tcpPortKey(const QString& typeName, int which)
{
    return typeName + (which == 0 ? QStringLiteral(" 1 TCPPort") : QStringLiteral(" 2 TCPPort"));
}
QString TcpByteTransport::macKey(const QString& typeName, int which)
{
    return typeName + (which == 0 ? QStringLiteral(" 1 MAC") : QStringLiteral(" 2 MAC"));
}

void TcpByteTransport::p_establishProperties()
{
    auto& d = UserDefaults::standard();
    // Fills gaps and leaves stored values alone. A stored port of 0 counts as unset. The MAC is
    // tested for presence instead, since an empty one is a valid entry.
    if (d.string(tcpIPKey(m_type, m_which)).isEmpty())
        d.setString(tcpIPKey(m_type, m_which), QString::fromLatin1(kDefaultAddress));
    if (d.integer(tcpPortKey(m_type, m_which)) == 0)
        d.setInteger(tcpPortKey(m_type, m_which), kDefaultPort);
    if (!d.value(macKey(m_type, m_which)).isValid())
        d.setString(macKey(m_type, m_which), QString());
}

QString TcpByteTransport::address() const
{
    return UserDefaults::standard().string(tcpIPKey(m_type, m_which));
}
qint64 TcpByteTransport::port() const
{
    return UserDefaults::standard().integer(tcpPortKey(m_type, m_which));
}
QString TcpByteTransport::mac() const
{
    return UserDefaults::standard().string(macKey(m_type, m_which));
}
QString TcpByteTransport::threadName() const
{
    return m_type + (m_which == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2"));
}
QString TcpByteTransport::lastSocketThreadName() const
{
    // close() remembers the name, so it can still be asked for after the transport is gone.
    return m_device ? m_device->socketThreadName() : m_lastSocketThread;
}

// Changes the settings alone: a connection already up stays as it is, and the next open() uses the
// new address. connectionProperties() reads the settings too, so it shows the new address at once.
void TcpByteTransport::changeIP(const QString& address, qint64 port, const QString& mac)
{
    auto& d = UserDefaults::standard();
    d.setString(tcpIPKey(m_type, m_which), address);
    d.setInteger(tcpPortKey(m_type, m_which), port);
    d.setString(macKey(m_type, m_which), mac);
}

QString TcpByteTransport::connectionProperties() const
{
    return QStringLiteral("%1:%2").arg(address()).arg(port());
}

void TcpByteTransport::open()
{
    // Opening while open or connecting drops the old connection silently, as close() sends no
    // signal.
    close();
    const QString host = address();
    const qint64 p = port();
    // Checked as a 64-bit number before the cast below: 74736 cut to 16 bits would be 9200.
    if (p < 1 || p > 65535) {
        // A port is never cut to its low bits: a mistyped one would reach another service.
        emit failed(QStringLiteral("The TCP port %1 is not between 1 and 65535.").arg(p));
        return;
    }
    NetworkTcpSettings settings = NetworkTcpSettings::make(host, quint16(p), {}, {}, kDeviceConnectTimeout, {}, {},
                                                           true); // reports on the main thread
    m_device = std::make_shared<DeviceTcpTransport>(std::move(settings));
    // The name and the delegate are set before connect(), so the thread starts under its name and
    // the first report has a hearer.
    m_device->setThreadName(threadName());
    m_device->setDelegate(m_bridge);
    // Set before connect(), because p_connected() ignores a success that arrives while this is
    // false.
    m_connecting = true;
    if (m_manner.connectTimeout) {
        const auto& d = UserDefaults::standard();
        // An unset, zero or negative limit becomes 5 seconds; a stored 2.5 is used as it is.
        const double limit = d.value(connectTimeoutKey()).isValid() ? d.doubleValue(connectTimeoutKey()) : 5.0;
        m_connectTimer->start(limit > 0 ? limit : 5.0, false);
    }
    if (!m_device->connect())
        fail(QStringLiteral("The connection to %1 could not be started.").arg(connectionProperties()));
}

void TcpByteTransport::p_stop()
{
    m_connecting = false;
    m_connected = false;
    m_pollTimer->stop();
    m_connectTimer->stop();
    m_writeTimer->stop();
    // Both counters go back together, as the write timer and isWriting() depend on their
    // difference.
    m_writesSent = m_writesDone = 0;
    m_waitingBytes = 0;
}

void TcpByteTransport::close()
{
    p_stop();
    if (m_device) {
        m_lastSocketThread = m_device->socketThreadName();
        m_device->setDelegate(nullptr);
        m_device.reset(); // what it still reports is not heard; its thread ends with it
    }
}

// Closed before the signal, so that a listener may call open() in answer to it; the other way
// round, close() would tear down the connection just begun.
void TcpByteTransport::fail(const QString& message)
{
    close();
    emit failed(message);
}

bool TcpByteTransport::write(const QByteArray& bytes)
{
    if (!m_connected && !(m_connecting && m_manner.writesWhileConnecting)) {
        qCWarning(lcByteTransport, "%s attempted to write to the unconnected radio %s", "write", qUtf8Printable(m_type));
        return false;
    }
    if (!m_connected) {
        // Written while connecting, the bytes wait in order behind the connection.
        if (m_waitingBytes + bytes.size() > kMaxWaiting)
            return true;
        m_waitingBytes += bytes.size();
    }
    if (!m_device->sendData(bytes))
        return false;
    // Counted once the transport has accepted the bytes; p_written() counts the other side. While
    // connecting the timer is not started, so the time spent connecting is not charged to the
    // write.
    ++m_writesSent;
    if (m_connected)
        p_startWriteTimer();
    return true;
}

// A new positive limit applies from the next start of the timer; one already running keeps its old
// limit.
void TcpByteTransport::setWriteTimeout(double seconds)
{
    m_writeTimeout = seconds;
    if (seconds <= 0)
        m_writeTimer->stop();
}

// With a limit of 3 seconds and writes at 0 s and 2 s, the timer runs out at 3 s. If the first
// write leaves at 2.5 s, p_written() starts it anew and the second has until 5.5 s.
void TcpByteTransport::p_startWriteTimer()
{
    // The oldest write not yet gone out sets the limit: a later one does not move it.
    if (m_writeTimeout > 0 && !m_writeTimer->isActive())
        m_writeTimer->start(m_writeTimeout, false);
}

void TcpByteTransport::p_connected(DeviceTransport* from, bool success)
{
    if (from != m_device.get() || !m_connecting)
        return;
    if (!success) {
        // Read before fail(), which lets go of m_device.
        const QString why = m_device->lastError();
        fail(why.isEmpty() ? QStringLiteral("The connection to %1 could not be made.").arg(connectionProperties()) : why);
        return;
    }
    m_connectTimer->stop();
    m_connecting = false;
    m_connected = true;
    m_waitingBytes = 0;
    if (m_writesSent > m_writesDone) // written while connecting: they go out now
        p_startWriteTimer();
    emit opened();
    // m_connected is tested again because a listener of opened() may have closed the connection.
    // The first poll goes out at once and the timer brings the later ones.
    if (m_connected && !m_polls.isEmpty() && m_pollInterval > 0) {
        m_pollIndex = 0;
        m_pollTimer->start(m_pollInterval, true);
        p_poll();
    }
}

void TcpByteTransport::p_ended(const QString& message)
{
    // An end without an error text is an ordinary close and gives closed() alone. With a text it
    // gives failed(), then closed() as well if the manner asks for it.
    if (message.isEmpty()) {
        close();
        emit closed();
        return;
    }
    fail(message);
    if (m_manner.closedAfterFailure)
        emit closed();
}

void TcpByteTransport::p_disconnected(DeviceTransport* from)
{
    // Only an open connection that ended by itself is heard here: close() lets go of the
    // transport before it reports.
    if (from != m_device.get())
        return;
    p_ended(m_device->lastError());
}

void TcpByteTransport::p_received(DeviceTransport* from, const QByteArray& bytes)
{
    if (from == m_device.get() && m_connected && !bytes.isEmpty())
        emit bytesReceived(bytes);
}

void TcpByteTransport::p_written(DeviceTransport* from)
{
    // A late report from an earlier connection would otherwise raise m_writesDone above
    // m_writesSent, and a waiting write would look finished.
    if (from != m_device.get())
        return;
    ++m_writesDone;
    m_writeTimer->stop();
    if (m_connected && m_writesSent > m_writesDone) // newer writes are still on their way
        p_startWriteTimer();
}

void TcpByteTransport::p_poll()
{
    if (!isOpen())
        return;
    // The family is asked before the index moves, so a tick it takes delays the next poll and does
    // not skip it.
    if (tickTakenByFamily() || m_polls.isEmpty())
        return;
    if (m_pollIndex >= m_polls.size())
        m_pollIndex = 0;
    write(m_polls.at(m_pollIndex));
    // Moves on whatever the write returned: three polls go 0, 1, 2, 0.
    m_pollIndex = (m_pollIndex + 1) % int(m_polls.size());
}

// The empty PolledLine keeps p_connected() from starting the poll timer, so a tick handler set on
// this transport is not asked either.
ThreadedTcpTransport::ThreadedTcpTransport(const QString& typeName, int which, QObject* parent)
    : TcpByteTransport(PolledLine{}, typeName, which,
                       Manner{.connectTimeout = true, .writesWhileConnecting = true, .closedAfterFailure = false}, parent)
{
}
