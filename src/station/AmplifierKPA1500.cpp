/*
 * Speaks the KPA1500's semicolon-ended protocol over a serial port or a network connection. Both
 * drivers cut incoming bytes with a framer and pass the replies to the shared handleReply, which
 * updates the amplifier's state and tells the delegate. The network driver connects in steps:
 * enable sends a wake-on-LAN packet, its completion opens the TCP connection, and only that
 * opening marks the amplifier enabled. The m_connecting flag spans these steps, so a cancel or
 * failure on the way is noticed once. With the YornFeature setting on, antenna commands go out
 * through the same connection.
 */
#include "station/AmplifierKPA1500.h"

#include <QVariant>

#include "io/ByteTransport.h"
#include "io/DeviceNetworkTransport.h"
#include "io/DeviceSettings.h"
#include "model/Bands.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/YXAntennaController.h"

namespace {
const QString kYornFeature = QStringLiteral("YornFeature");
const QList<QByteArray> kQueries{QByteArrayLiteral("^ON;"), QByteArrayLiteral("^OS;"), QByteArrayLiteral("^PWK;"),
                                 QByteArrayLiteral("^BN;")};

// The amplifier's antenna number of an antenna it can use: 1 to 32, never a receive antenna.
std::optional<qint64> amplifierAntennaNumber(const YXAntenna& antenna)
{
    if (antenna.receiveOnly || !antenna.kpa1500AntennaID)
        return std::nullopt;
    const qint64 id = *antenna.kpa1500AntennaID;
    if (id < 1 || id > 32)
        return std::nullopt;
    return id;
}

std::optional<int> bandIndexForSegment(const BandSegment& segment)
{
    return Kpa1500Protocol::bandIndexForBandNumber(int(Bands::bandForBandName(segment.bandName)));
}

QString wakeDestinationHost;
quint16 wakeDestinationPort = 0;
} // namespace

// ---- the protocol ----

std::optional<int> Kpa1500Protocol::bandIndexForBandNumber(int band)
{
    // The position in this list is the amplifier's band index: 20 metres is 5 and 6 metres is 10.
    // The order must not change, and the loop from 0 to 10 for "Any" in antennaTableCommands
    // depends on its length.
    static const int bands[] = {160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6};
    for (int i = 0; i < int(std::size(bands)); ++i)
        if (bands[i] == band)
            return i;
    return std::nullopt;
}

QStringList Kpa1500Protocol::antennaTableCommands(const QList<YXAntenna>& antennas)
{
    QStringList commands{QStringLiteral("^AEABINIT;")};
    const auto entry = [](int bandIndex, qint64 antenna, qint64 port) {
        // Band and antenna are padded to two digits, the port is not: 20 metres, antenna 3 and
        // port 1 give "^AE05031;".
        return QStringLiteral("^AE%1%2%3;")
            .arg(bandIndex, 2, 10, QLatin1Char('0'))
            .arg(antenna, 2, 10, QLatin1Char('0'))
            .arg(port);
    };
    for (const YXAntenna& antenna : antennas) {
        const auto number = amplifierAntennaNumber(antenna);
        if (!number)
            continue;
        const qint64 port = antenna.kpa1500AntennaPort.value_or(1);
        for (const BandSegment& segment : antenna.bandSegments) {
            if (segment.bandName == QLatin1String("Any")) {
                for (int index = 0; index <= 10; ++index)
                    commands << entry(index, *number, port);
            } else if (const auto index = bandIndexForSegment(segment)) {
                commands << entry(*index, *number, port);
            }
            // A band the amplifier does not cover (2 m and up) has no entry.
        }
    }
    return commands;
}

// Selects the antenna only if it covers the band the amplifier last reported in "^BN", or is
// marked "Any". Otherwise the list is empty, nothing is sent and the amplifier keeps its antenna.
QStringList Kpa1500Protocol::antennaSelectionCommands(const YXAntenna& antenna, qint64 ampBand)
{
    QStringList commands;
    const auto number = amplifierAntennaNumber(antenna);
    if (!number)
        return commands;
    const QString select = QStringLiteral("^AN%1;").arg(*number);
    for (const BandSegment& segment : antenna.bandSegments) {
        if (segment.bandName == QLatin1String("Any")) {
            commands << select;
            continue;
        }
        const auto index = bandIndexForSegment(segment);
        if (index && *index == ampBand) {
            commands << select;
            break;
        }
    }
    return commands;
}

// A group may be short or overlong: "A" gives 0x0A and "1FF" gives 0xFF. Groups after the sixth
// are ignored, while fewer than six, or one of the six not beginning with a hexadecimal digit,
// gives nothing.
std::optional<QByteArray> Kpa1500Protocol::wakeOnLanPacket(const QString& mac)
{
    const QStringList groups = mac.split(QLatin1Char(':'));
    if (groups.size() < 6)
        return std::nullopt;
    QByteArray address;
    for (int i = 0; i < 6; ++i) {
        // Each group begins with a hexadecimal number; its low eight bits are the byte.
        const QString& group = groups.at(i);
        qsizetype digits = 0;
        while (digits < group.size() && isxdigit(group.at(digits).toLatin1()) && group.at(digits).unicode() < 128)
            ++digits;
        if (digits == 0)
            return std::nullopt;
        bool ok = false;
        const quint64 value = group.left(std::min<qsizetype>(digits, 16)).toULongLong(&ok, 16);
        address.append(char(value & 0xff));
    }
    // Six 0xFF bytes and sixteen copies of the address make 6 + 16 * 6 = 102 bytes, the pattern
    // that wakes a network card in standby.
    QByteArray packet(6, char(0xff));
    for (int i = 0; i < 16; ++i)
        packet += address;
    return packet;
}

// ---- what both drivers share ----

Kpa1500Replies::~Kpa1500Replies() = default;

bool Kpa1500Replies::handleReply(QByteArrayView reply)
{
    AmplifierDelegate* delegate = m_amp.amplifierDelegate;
    const int which = m_amp.whichAmplifier;
    // The reported flag is set even if the state is unchanged, because a first answer equal to the
    // starting value still counts as told. The delegate is called only for a real change.
    const auto operate = [&](qint64 state) {
        m_amp.operateReported = true;
        if (m_amp.operateState == state)
            return;
        m_amp.operateState = state;
        if (delegate)
            delegate->operateModeDidChange(which);
    };
    const auto power = [&](quint64 state) {
        m_amp.powerReported = true;
        if (m_amp.powerState == state)
            return;
        m_amp.powerState = state;
        if (delegate)
            delegate->powerOnStateDidChange(which);
    };
    if (reply == "^OS0;") {
        operate(0);
    } else if (reply == "^OS1;") {
        operate(1);
    } else if (reply == "^ON0;") {
        power(0);
    } else if (reply == "^ON1;") {
        power(1);
    } else if (reply.startsWith("^PWK") && reply.size() >= 8) {
        // The four characters after the tag are the power, so "^PWK0750;" gives 750. Unlike the
        // states, the value is passed on even when it has not changed.
        m_amp.forwardPower = reply.sliced(4, 4).trimmed().toDouble();
        if (delegate)
            delegate->forwardPowerDidChange(which);
    } else if (reply.startsWith("^BN") && reply.size() >= 5) {
        // The two characters after the tag are an index into the list of bandIndexForBandNumber,
        // so "^BN05;" means 20 metres. antennaSelectionCommands compares antennas with it.
        ampBand = reply.sliced(3, 2).toLongLong();
    } else {
        return false;
    }
    return true;
}

// The setting is read when the driver is made, so switching the feature on later affects only a
// new driver. A selection that arrives while commands cannot be sent is dropped, not queued.
void Kpa1500Replies::observeAntennaSelection()
{
    if (!UserDefaults::standard().boolean(kYornFeature))
        return;
    m_observer = std::make_unique<QObject>();
    NotificationCenter::defaultCenter().addObserver(
        m_observer.get(), QStringLiteral("AntennaSelectionDidChangeNotification"), [this](const Notification& n) {
            const QVariant value = n.userInfo.value(QStringLiteral("Antenna"));
            if (!value.canConvert<YXAntenna>() || !canSendCommands())
                return;
            for (const QString& command : Kpa1500Protocol::antennaSelectionCommands(value.value<YXAntenna>(), ampBand))
                sendCommand(command);
        });
}

void Kpa1500Replies::loadAntennaTable()
{
    if (!UserDefaults::standard().boolean(kYornFeature))
        return;
    const QList<YXAntenna>& antennas = YXAntennaController::sharedInstance()->antennas();
    for (const QString& command : Kpa1500Protocol::antennaTableCommands(antennas))
        sendCommand(command);
}

// ---- serial ----

AmplifierKPA1500Serial::AmplifierKPA1500Serial(const QString& typeName, const QString& portKey, int which,
                                               AmplifierDelegate* delegate)
    : AmplifierBaseSerial(typeName, portKey, which, delegate), Kpa1500Replies(static_cast<Amplifier&>(*this)),
      m_framer(FrameRule::semicolon(), kMaxUnterminated)
{
    portSpeed = 230400;
    portParity = 0;
    portStopBits = 1;
    pollInterval = 0.2;
    pollCommands = kQueries;
    connectionProperties = lineSettingsText();
    hasTuneATU = true;
    hasForwardPower = true;
    m_framer.setDiagnostic([](const QString& line) { qCWarning(lcAmplifier, "%s", qUtf8Printable(line)); });
    observeAntennaSelection();
}

void AmplifierKPA1500Serial::togglePoweredOn()
{
    send(powerState == 1 ? QStringLiteral("^ON0;") : QStringLiteral(";;;^ON1;"));
}

void AmplifierKPA1500Serial::toggleOperateMode()
{
    send(operateState == 1 ? QStringLiteral("^OS0;") : QStringLiteral("^OS1;"));
}

void AmplifierKPA1500Serial::tuneATU()
{
    send(QStringLiteral("^PB;"));
}

void AmplifierKPA1500Serial::portDidOpen()
{
    // Reset before the base class begins, so the tail of an earlier session cannot join the first
    // reply of this one.
    m_framer.reset();
    AmplifierBaseSerial::portDidOpen();
    loadAntennaTable();
}

void AmplifierKPA1500Serial::handleReceivedData(const QByteArray& data)
{
    // Replies are cut at ";" whatever the chunks; noise before a reply's "^" is dropped.
    m_framer.feed(data, [this](const QByteArray& framed) {
        const qsizetype start = framed.indexOf('^');
        if (start < 0)
            return;
        const QByteArrayView reply = QByteArrayView(framed).sliced(start);
        if (!handleReply(reply))
            qCInfo(lcAmplifier, "%s: Unhandled response = %s", "AmplifierKPA1500Serial",
                   reply.toByteArray().constData());
    });
}

// ---- the network base ----

AmplifierBaseTcp::AmplifierBaseTcp(const QString& typeName, int which, AmplifierDelegate* delegate,
                                   QList<QByteArray> polls)
    : Amplifier(typeName, which, delegate), m_context(std::make_unique<QObject>())
{
    isTCP = true;
    establishTcpProperties();
    PolledLine line;
    line.pollInterval = kPollInterval;
    line.pollCommands = std::move(polls);
    m_tcp = std::make_unique<TcpByteTransport>(line, typeName, which);
    // m_context is the receiver of all four connections, so destroying it disconnects them
    // together. failed and closed both lead to connectionDidEnd, with an empty text for a plain
    // close.
    QObject::connect(m_tcp.get(), &ByteTransport::opened, m_context.get(), [this] { connectionDidOpen(); });
    QObject::connect(m_tcp.get(), &ByteTransport::bytesReceived, m_context.get(),
                     [this](const QByteArray& bytes) { bytesArrived(bytes); });
    QObject::connect(m_tcp.get(), &ByteTransport::failed, m_context.get(),
                     [this](const QString& message) { connectionDidEnd(message); });
    QObject::connect(m_tcp.get(), &ByteTransport::closed, m_context.get(), [this] { connectionDidEnd(QString()); });
}

AmplifierBaseTcp::~AmplifierBaseTcp()
{
    // The connections have to go before the transport: by now the derived driver is already
    // destroyed, and a closing signal would call into it.
    m_context.reset(); // nothing more is heard
    m_tcp.reset();
}

QString AmplifierBaseTcp::settingsPrefix() const
{
    return amplifierTypeName + (whichAmplifier == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2"));
}

QString AmplifierBaseTcp::tcpIP() const
{
    return UserDefaults::standard().string(settingsPrefix() + QStringLiteral(" TCPIP"));
}

qint64 AmplifierBaseTcp::tcpPort() const
{
    return UserDefaults::standard().integer(settingsPrefix() + QStringLiteral(" TCPPort"));
}

QString AmplifierBaseTcp::MAC() const
{
    return UserDefaults::standard().string(settingsPrefix() + QStringLiteral(" MAC"));
}

void AmplifierBaseTcp::establishTcpProperties()
{
    // A missing address or port takes the amplifier's own default (a port of 0 is missing).
    UserDefaults& d = UserDefaults::standard();
    const QString prefix = settingsPrefix();
    if (d.string(prefix + QStringLiteral(" TCPIP")).isEmpty())
        d.setString(prefix + QStringLiteral(" TCPIP"), QString::fromLatin1(kDefaultAddress));
    if (d.integer(prefix + QStringLiteral(" TCPPort")) == 0)
        d.setInteger(prefix + QStringLiteral(" TCPPort"), kDefaultPort);
    connectionProperties = QStringLiteral("%1:%2").arg(tcpIP()).arg(tcpPort());
}

// Only the settings and the shown text change here; a connection already open is not touched. An
// empty address is stored as given, and the next driver made replaces it with the default.
bool AmplifierBaseTcp::changeIP(const QString& address, qint64 port, const QString& mac)
{
    if (port < 1 || port > 65535)
        return false;
    UserDefaults& d = UserDefaults::standard();
    const QString prefix = settingsPrefix();
    d.setString(prefix + QStringLiteral(" TCPIP"), address);
    d.setInteger(prefix + QStringLiteral(" TCPPort"), port);
    d.setString(prefix + QStringLiteral(" MAC"), mac);
    connectionProperties = QStringLiteral("%1:%2").arg(address).arg(port);
    return true;
}

void AmplifierBaseTcp::openConnection()
{
    m_tcp->open();
}

void AmplifierBaseTcp::closeConnection()
{
    m_tcp->close();
}

bool AmplifierBaseTcp::writeText(const QString& text)
{
    return m_tcp->isOpen() && m_tcp->write(text.toLatin1());
}

// ---- network ----

// Hears the wake-on-LAN transport on the main thread.
class AmplifierKPA1500TCP::WakeSender : public DeviceTransportDelegate {
public:
    // The owner is a plain pointer, because the transport shares this object and might call it
    // after the driver has gone; the driver's destructor clears it.
    explicit WakeSender(AmplifierKPA1500TCP* owner) : m_owner(owner) {}
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        // A successful connect is not the end: the packet has still to go out, and
        // dataSentToDevice reports that. Comparing with m_udp shuts out late calls from a
        // transport that was replaced or dropped.
        if (!success && m_owner && t == m_owner->m_udp)
            m_owner->p_wakeDone(false, QStringLiteral("The wake-on-LAN packet could not be sent."));
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        if (m_owner && t == m_owner->m_udp)
            m_owner->p_wakeDone(!error, error ? error->localizedDescription() : QString());
    }
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    AmplifierKPA1500TCP* m_owner;
};

AmplifierKPA1500TCP::AmplifierKPA1500TCP(const QString& typeName, const QString&, int which,
                                         AmplifierDelegate* delegate)
    : AmplifierBaseTcp(typeName, which, delegate, kQueries), Kpa1500Replies(static_cast<Amplifier&>(*this)),
      m_framer(FrameRule::semicolon(), kMaxUnterminated), m_wakeSender(std::make_shared<WakeSender>(this))
{
    hasTuneATU = true;
    hasForwardPower = true;
    hasWakeOnLAN = true;
    m_framer.setDiagnostic([](const QString& line) { qCWarning(lcAmplifier, "%s", qUtf8Printable(line)); });
    observeAntennaSelection();
}

AmplifierKPA1500TCP::~AmplifierKPA1500TCP()
{
    m_wakeSender->m_owner = nullptr;
    if (m_udp)
        m_udp->disconnectWithoutStatus();
}

// Kept in variables outside the class instances, so it holds for both amplifiers. Host and port
// belong together: with a host set, the stored TCP port is no longer used for the packet.
void AmplifierKPA1500TCP::setWakeOnLanDestination(const QString& host, quint16 port)
{
    wakeDestinationHost = host;
    wakeDestinationPort = port;
}

void AmplifierKPA1500TCP::enable()
{
    p_wakeOnLan();
}

void AmplifierKPA1500TCP::p_wakeOnLan()
{
    const QString mac = MAC();
    const auto packet = Kpa1500Protocol::wakeOnLanPacket(mac);
    if (!packet) {
        StatusLog::shared().informUser(QStringLiteral("Wake-on-LAN encountered ill-formed MAC address: %1").arg(mac),
                                       true);
        p_gaveUp();
        return;
    }
    const qint64 port = tcpPort();
    if (port < 1 || port > 65535) {
        StatusLog::shared().informUser(QStringLiteral("KPA1500 port %1 is not between 1 and 65535.").arg(port), true);
        p_gaveUp();
        return;
    }
    m_wolPacket = *packet;
    // While no destination has been set, the packet is broadcast to the amplifier's TCP port,
    // since a sleeping device cannot answer for an address of its own.
    const QString host = wakeDestinationHost.isEmpty() ? QStringLiteral("255.255.255.255") : wakeDestinationHost;
    const quint16 destination = wakeDestinationHost.isEmpty() ? quint16(port) : wakeDestinationPort;
    if (m_udp)
        m_udp->disconnectWithoutStatus();
    m_udp = std::make_shared<DeviceUdpTransport>(NetworkUdpSettings::make(
        host, destination, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt,
        true));
    m_udp->setThreadName(QStringLiteral("KAP1500WOL"));
    m_udp->setDelegate(m_wakeSender);
    // Set before connect(), because p_wakeDone stops early while the flag is false and would
    // swallow a failure reported straight away. If the delegate and the code below both report one
    // failure, the first clears the flag and the second returns.
    m_connecting = true;
    if (!m_udp->connect() || !m_udp->sendData(m_wolPacket)) {
        p_wakeDone(false, QStringLiteral("The wake-on-LAN packet could not be sent."));
        return;
    }
}

// Drops the UDP transport whatever the result. A false m_connecting means that the wake was
// cancelled by disable() or has already failed, so the result is ignored. After a success the flag
// stays true, since the TCP connection is still to come and its failure must count.
void AmplifierKPA1500TCP::p_wakeDone(bool sent, const QString& error)
{
    if (m_udp) {
        m_udp->disconnectWithoutStatus();
        m_udp.reset();
    }
    if (!m_connecting)
        return;
    if (!sent) {
        m_connecting = false;
        StatusLog::shared().informUser(error);
        p_gaveUp();
        return;
    }
    openConnection();
}

void AmplifierKPA1500TCP::connectionDidOpen()
{
    m_connecting = false;
    enabled = true;
    // Old reports are forgotten, so the power and operate states count as told only after this
    // connection's own replies.
    resetReports();
    m_framer.reset();
    // The antenna table goes out before the first poll.
    loadAntennaTable();
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidOpen(whichAmplifier);
}

void AmplifierKPA1500TCP::bytesArrived(const QByteArray& bytes)
{
    m_framer.feed(bytes, [this](const QByteArray& framed) {
        const qsizetype start = framed.indexOf('^');
        const QByteArrayView reply = QByteArrayView(framed).sliced(std::max<qsizetype>(start, 0));
        if (start < 0 || !handleReply(reply))
            qCInfo(lcAmplifier, "Unexpected KAP1500 response %s", reply.toByteArray().constData());
    });
}

void AmplifierKPA1500TCP::connectionDidEnd(const QString& error)
{
    // disable() clears both flags before it closes the transport, so a closing signal it causes,
    // or closed following failed, ends here. Without this test the user would be told twice.
    const bool wasUp = enabled || m_connecting;
    if (!wasUp)
        return;
    if (!error.isEmpty())
        StatusLog::shared().informUser(QStringLiteral("KPA1500 ") + error, true);
    else
        StatusLog::shared().informUser(
            QStringLiteral("KPA1500 at %1 closed the connection").arg(connectionProperties), true);
    disable();
    if (amplifierDelegate)
        amplifierDelegate->forceDisable(whichAmplifier);
}

// togglePoweredOn can ask for a wake while a connection is up; a failure then leaves that
// connection alone.
void AmplifierKPA1500TCP::p_gaveUp()
{
    // Nothing was connected: the amplifier is not enabled.
    if (!enabled && amplifierDelegate)
        amplifierDelegate->forceDisable(whichAmplifier);
}

// The states fall back to 0 without powerOnStateDidChange or operateModeDidChange; disable()
// announces the closed port instead. It can run at any point of the sequence, so it also cancels a
// wake before TCP is open.
void AmplifierKPA1500TCP::p_stop()
{
    m_connecting = false;
    if (m_udp) {
        m_udp->disconnectWithoutStatus();
        m_udp.reset();
    }
    closeConnection();
    m_framer.reset();
    powerState = 0;
    operateState = 0;
    resetReports();
}

void AmplifierKPA1500TCP::disable()
{
    const bool wasEnabled = enabled;
    // Cleared before p_stop(), since closing the transport may signal at once and connectionDidEnd
    // must then find nothing up. A wake still under way is cancelled too, but no port closing is
    // announced for it.
    enabled = false;
    p_stop();
    if (wasEnabled && amplifierDelegate)
        amplifierDelegate->amplifierPortDidClose(whichAmplifier);
}

void AmplifierKPA1500TCP::togglePoweredOn()
{
    if (powerState == 1) {
        // Written first, because writeText refuses once disable() has closed the connection.
        writeText(QStringLiteral("^ON0;"));
        disable();
    } else {
        // Switching on goes through the wake packet and a new connection, where the serial driver
        // sends "^ON1;".
        p_wakeOnLan();
    }
}

void AmplifierKPA1500TCP::toggleOperateMode()
{
    // The state is not changed here; the next "^OS" reply does that through handleReply.
    writeText(operateState == 1 ? QStringLiteral("^OS0;") : QStringLiteral("^OS1;"));
}

void AmplifierKPA1500TCP::tuneATU()
{
    writeText(QStringLiteral("^PB;"));
}
