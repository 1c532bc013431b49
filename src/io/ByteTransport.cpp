#include "io/ByteTransport.h"

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"
#include "io/TcpConnector.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcByteTransport, "quorvel.radio.transport")

namespace {
// Sockets connect from their own threads while the main thread may install a connector.
QMutex& connectorLock()
{
    static QMutex lock;
    return lock;
}
TcpConnector::Connect& connector()
{
    static TcpConnector::Connect c;
    return c;
}
} // namespace

void TcpConnector::connectToHost(QTcpSocket* socket, const QString& host, quint16 port)
{
    Connect c;
    {
        QMutexLocker lock(&connectorLock());
        c = connector();
    }
    if (c)
        c(socket, host, port);
    else
        socket->connectToHost(host, port);
}

void TcpConnector::setShared(Connect connect)
{
    QMutexLocker lock(&connectorLock());
    connector() = std::move(connect);
}

// ---- serial ----

SerialByteTransport::SerialByteTransport(const PolledLine& model, const QString& portKey, QObject* parent)
    : ByteTransport(parent)
{
    portNameKey = portKey;
    portSpeed = model.line.baudRate;
    portDataBits = model.line.dataBits;
    portParity = quint64(qMax(0, model.line.parity));
    portStopBits = quint64(qMax(1, model.line.stopBits));
    portRts = model.line.rts;
    portDtr = model.line.dtr;
    portFlowControl = model.line.flowControl;
    pollInterval = model.pollInterval;
    pollCommands = model.pollCommands;
    dontPoll = model.pollCommands.isEmpty();
}

SerialByteTransport::~SerialByteTransport() = default;

void SerialByteTransport::open()
{
    SerialDeviceBase::enable();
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

TcpByteTransport::TcpByteTransport(const PolledLine& model, const QString& typeName, int which, QObject* parent)
    : ByteTransport(parent),
      m_type(typeName),
      m_which(which),
      m_pollInterval(model.pollInterval),
      m_polls(model.pollCommands),
      m_socket(new QTcpSocket(this))
{
    p_establishProperties();
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        emit opened();
        if (!m_polls.isEmpty() && m_pollInterval > 0) {
            m_pollIndex = 0;
            m_pollTimer = Clock::shared().createTimer();
            m_pollTimer->setCallback([this] { p_poll(); });
            m_pollTimer->start(m_pollInterval, true);
            p_poll();
        }
    });
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit bytesReceived(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_closing)
            return;
        if (m_pollTimer)
            m_pollTimer->stop();
        emit failed(m_socket->errorString());
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_pollTimer)
            m_pollTimer->stop();
        if (!m_closing)
            emit closed();
    });
}

TcpByteTransport::~TcpByteTransport()
{
    m_closing = true;
    m_socket->abort();
}

QString TcpByteTransport::tcpIPKey(const QString& typeName, int which)
{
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
    if (d.string(tcpIPKey(m_type, m_which)).isEmpty())
        d.setString(tcpIPKey(m_type, m_which), QStringLiteral("192.168.136.3"));
    if (d.integer(tcpPortKey(m_type, m_which)) == 0)
        d.setInteger(tcpPortKey(m_type, m_which), 9200);
    if (!d.value(macKey(m_type, m_which)).isValid())
        d.setString(macKey(m_type, m_which), QString());
}

void TcpByteTransport::open()
{
    m_closing = false;
    const auto& d = UserDefaults::standard();
    const QString host = d.string(tcpIPKey(m_type, m_which));
    const quint16 port = quint16(d.integer(tcpPortKey(m_type, m_which)) & 0xffff);
    m_socket->abort();
    TcpConnector::connectToHost(m_socket, host, port);
}

void TcpByteTransport::close()
{
    m_closing = true;
    if (m_pollTimer)
        m_pollTimer->stop();
    m_socket->abort();
}

bool TcpByteTransport::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpByteTransport::write(const QByteArray& bytes)
{
    if (!isOpen()) {
        qCWarning(lcByteTransport, "%s attempted to write to the unconnected radio %s", "write",
                  qUtf8Printable(m_type));
        return false;
    }
    return m_socket->write(bytes) == bytes.size();
}

QString TcpByteTransport::connectionProperties() const
{
    const auto& d = UserDefaults::standard();
    return QStringLiteral("%1:%2")
        .arg(d.string(tcpIPKey(m_type, m_which)))
        .arg(d.integer(tcpPortKey(m_type, m_which)));
}

void TcpByteTransport::p_poll()
{
    if (!isOpen())
        return;
    if (tickTakenByFamily() || m_polls.isEmpty())
        return;
    if (m_pollIndex >= m_polls.size())
        m_pollIndex = 0;
    write(m_polls.at(m_pollIndex));
    m_pollIndex = (m_pollIndex + 1) % int(m_polls.size());
}
