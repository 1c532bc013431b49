#include "station/RotatorDrivers.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"

namespace {
// The whole number a text starts with (after blanks, with an optional sign); nothing when it
// starts with no digit.
std::optional<int> leadingInteger(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const qsizetype digitsFrom = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000)
        value = value * 10 + (text[i++] - '0');
    if (i == digitsFrom)
        return std::nullopt;
    return int(negative ? -value : value);
}

// A driver's text that arrives with no end keeps at most this much, its tail.
constexpr qsizetype kKeptTextLimit = 256;
} // namespace

// ---- RotatorBase ----

RotatorBase::RotatorBase(QString typeName, QString connectionProperties, SerialLineSettings line)
    : m_typeName(std::move(typeName)), m_connectionProperties(std::move(connectionProperties)), m_line(line)
{
}

RotatorBase::~RotatorBase()
{
    // The port belongs to the port registry and outlives the driver.
    if (m_port && m_port->delegate() == this) {
        m_port->close();
        m_port->setDelegate(nullptr);
    }
}

void RotatorBase::setPort(SerialPort* port)
{
    if (m_port && m_port != port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_port = port;
    if (!port)
        return;
    port->setDelegate(this);
    SerialLineSettings line = m_line;
    line.dataBits = 8;
    line.parity = 0;
    port->setSettings(line);
}

void RotatorBase::open()
{
    if (!m_port) {
        qCWarning(lcSerialDevice, "Tried to open nil %s port", qUtf8Printable(m_typeName));
        return;
    }
    if (m_port->isOpen())
        return;
    m_port->open(); // the port tells serialPortWasOpened
}

void RotatorBase::close()
{
    willClose();
    if (!m_port || !m_port->isOpen())
        return;
    m_port->close();
    if (m_delegate)
        m_delegate->portDidClose(m_which);
}

bool RotatorBase::isOpen() const
{
    return m_port && m_port->isOpen();
}

void RotatorBase::sendAsciiString(const QByteArray& text)
{
    if (m_port && m_port->isOpen())
        m_port->write(text);
}

void RotatorBase::serialPortWasOpened(SerialPort*)
{
    didOpen();
    if (m_delegate)
        m_delegate->portDidOpen(m_which);
}

void RotatorBase::serialPortDidReceiveData(SerialPort*, const QByteArray& data)
{
    didReceive(data);
}

void RotatorBase::serialPortWasRemovedFromSystem(SerialPort*)
{
    QPointer<RotatorBase> self(this);
    if (m_delegate)
        m_delegate->portWasRemovedFromSystem(m_which);
    if (self)
        close();
}

void RotatorBase::reportBearing(int degrees)
{
    m_bearing = degrees;
    // The map is built once; a report writes its two values in place (an observer that kept
    // the last one keeps its own copy).
    static const QString bearingKey = QStringLiteral("bearing");
    static const QString idKey = QStringLiteral("ID");
    if (!m_bearingInfo.isDetached() || !m_bearingValue) {
        // First report, or an observer still shares the last map: this one gets its own.
        m_bearingValue = &m_bearingInfo[bearingKey];
        m_idValue = &m_bearingInfo[idKey];
    }
    *m_bearingValue = degrees;
    *m_idValue = m_which;
    NotificationCenter::defaultCenter().post(Rotator::kDidChangeBearingNotification, this, m_bearingInfo);
}

// ---- PollingRotator ----

PollingRotator::PollingRotator(const Row& row)
    : RotatorBase(QString::fromLatin1(row.typeName), QString::fromLatin1(row.connectionProperties),
                  SerialLineSettings{row.baudRate, 8, 0, row.stopBits, false, true, true, false}),
      m_row(row)
{
}

PollingRotator::~PollingRotator() = default;

void PollingRotator::didOpen()
{
    if (!m_pollTimer) {
        m_pollTimer = Clock::shared().createTimer();
        m_pollTimer->setCallback([this] { sendAsciiString(QByteArray(m_row.pollCommand)); });
    }
    m_pollTimer->start(m_row.pollInterval, true);
}

void PollingRotator::willClose()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    m_responseBuffer.clear();
}

void PollingRotator::didReceive(const QByteArray& data)
{
    m_responseBuffer.append(data);
    readReports();
    if (m_responseBuffer.size() > kKeptTextLimit)
        m_responseBuffer = m_responseBuffer.right(kKeptTextLimit);
}

void PollingRotator::changeBearing(double degrees)
{
    if (!std::isfinite(degrees) || std::abs(degrees - m_bearing) <= m_row.minimumChange)
        return;
    sendAsciiString(QString::asprintf(m_row.bearingCommand, commandedBearing(degrees)).toLatin1());
}

void PollingRotator::stop()
{
    sendAsciiString(QByteArray(m_row.stopCommand));
}

// ---- EA4TX ----

const PollingRotator::Row EA4TXRotator::kRow{
    "EA4TX Rotator Controller", 9600, 1, "9600 8N1", "C\r", 1.0, "M%03.0f\r", "A\r", 2.0};

void EA4TXRotator::readReports()
{
    QByteArray& buffer = m_responseBuffer;
    // Line ends and prompts are no part of a record: line ends out in one pass, then prompts.
    {
        char* const begin = buffer.data();
        char* const end = std::remove_if(begin, begin + buffer.size(), [](char c) { return c == '\r' || c == '\n'; });
        buffer.truncate(end - begin);
    }
    if (buffer.contains("?>"))
        buffer.replace("?>", QByteArray());
    // Each record is found by its own "+": text between records is skipped.
    qsizetype at = 0;
    for (;;) {
        const qsizetype plus = buffer.indexOf('+', at);
        if (plus < 0) {
            buffer.resize(0); // no record starts in it; the room is kept
            return;
        }
        at = plus;
        if (buffer.size() - at < 5)
            break; // the rest comes with the next reception
        const std::optional<int> degrees = leadingInteger(QByteArrayView(buffer).sliced(at + 2, 3));
        if (degrees) {
            at += 5;
            if (*degrees != m_bearing)
                reportBearing(*degrees); // may empty the buffer (a closing port)
        } else {
            ++at; // not a record: look for the next
        }
    }
    buffer.remove(0, at);
}

// ---- Green Heron ----

const PollingRotator::Row GreenHeronRotator::kRow{
    "Green Heron", 4800, 1, "4800 8N1", "AI1;", 0.2, "AP1%03.0f;AM1;", ";", 0.5};

void GreenHeronRotator::open()
{
    m_bearing = kNoBearing;
    PollingRotator::open();
}

double GreenHeronRotator::commandedBearing(double degrees) const
{
    double commanded = degrees + m_slipCorrection;
    if (commanded > 360)
        commanded -= 360;
    if (commanded < 0)
        commanded += 360;
    return commanded;
}

void GreenHeronRotator::readReports()
{
    QByteArray& buffer = m_responseBuffer;
    qsizetype at = 0;
    for (qsizetype end = buffer.indexOf(';', at); end >= 0; end = buffer.indexOf(';', at)) {
        const std::optional<int> reported = leadingInteger(QByteArrayView(buffer).sliced(at, end - at));
        at = end + 1;
        if (!reported)
            continue;
        int degrees = int(std::trunc(*reported - m_slipCorrection));
        if (degrees < 0)
            degrees += 360;
        if (degrees > 360)
            degrees -= 360;
        if (degrees < 0 || degrees > 360)
            continue; // a garbled reading, off the compass even after the wrap
        if (std::abs(degrees - m_bearing) >= 3)
            reportBearing(degrees); // may empty the buffer (a closing port)
    }
    if (at >= buffer.size())
        buffer.resize(0); // all read; the room is kept
    else
        buffer.remove(0, at);
}

// ---- Easy Rotator Control ----

const PollingRotator::Row EasyRotator::kRow{
    "Easy Rotator Control", 9600, 1, "9600 8N1", "C\r", 10.0, "M%03.0f\r", "A\r", 2.0};

void EasyRotator::readReports()
{
    QByteArray& buffer = m_responseBuffer;
    const qsizetype at = buffer.indexOf("AZ=");
    if (at < 0 || buffer.size() < at + 6)
        return;
    const std::optional<int> degrees = leadingInteger(QByteArrayView(buffer).sliced(at + 3, 3));
    buffer.resize(0); // the room is kept
    if (degrees && *degrees != m_bearing)
        reportBearing(*degrees);
}

// ---- Sartek ----

SartekRotator::SartekRotator()
    : RotatorBase(kTypeName, QStringLiteral("1200 8N2"), SerialLineSettings{1200, 8, 0, 2, false, true, true, false})
{
}

void SartekRotator::stop()
{
    sendAsciiString(QByteArray("\x50\x00", 2));
}

void SartekRotator::changeBearing(double degrees)
{
    // No published description of the controller's command for turning to a bearing is at
    // hand, and its stop bytes would only stop it: nothing is sent, and the operator is told
    // once.
    (void)degrees;
    if (m_toldCannotTurn)
        return;
    m_toldCannotTurn = true;
    StatusLog::shared().informUser(
        QStringLiteral("Rotator %1 (Sartek) cannot be turned to a bearing by this program; it can only be stopped.")
            .arg(whichRotator() + 1),
        false);
}

// ---- The type table ----

namespace RotatorDrivers {

QString defaultTypeName()
{
    return QString::fromLatin1(GreenHeronRotator::kRow.typeName);
}

QStringList typeNames()
{
    QStringList names{QString::fromLatin1(EasyRotator::kRow.typeName), QString::fromLatin1(GreenHeronRotator::kRow.typeName),
                      SartekRotator::kTypeName, QString::fromLatin1(EA4TXRotator::kRow.typeName)};
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

std::unique_ptr<RotatorBase> make(const QString& typeName)
{
    if (typeName == QLatin1String(EA4TXRotator::kRow.typeName))
        return std::make_unique<EA4TXRotator>();
    if (typeName == QLatin1String(EasyRotator::kRow.typeName))
        return std::make_unique<EasyRotator>();
    if (typeName == SartekRotator::kTypeName)
        return std::make_unique<SartekRotator>();
    return std::make_unique<GreenHeronRotator>();
}

} // namespace RotatorDrivers
