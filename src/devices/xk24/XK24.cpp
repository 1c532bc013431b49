/*
 * Drives a USB keypad by queuing outgoing command packets and sorting incoming reports by their
 * second byte. A connection starts the timer that drains the queue and asks for the descriptor.
 * Key reports are ignored until that descriptor has been decoded, because it gives the rows and
 * columns to read. Each later key report is compared with the one before it, and the delegate
 * hears only of the differences. A disconnect clears the descriptor and key state, so the next
 * connection begins with a new request.
 */
#include "devices/xk24/XK24.h"

#include <QLoggingCategory>

#include "platform/SystemBeep.h"

using namespace XK24Reports;

QString XK24::CmdPkt::description() const
{
    return QStringLiteral("CMD=%1 DATA=%2").arg(text(cmd), byteList(data));
}

XK24::XK24(bool connect)
{
    initialise(DeviceType::XK24Keypad, QStringLiteral("keyboard"), QStringLiteral("P.I. Engineering"),
               QStringLiteral("XK-24"), DeviceTransportType(usbSettings()));
    // The parameter hides the method of the same name, hence this->.
    if (connect)
        (void)this->connect();
}

// Skips initialise() and the connection; decodeFields() connects once the base class has read its
// fields.
XK24::XK24(DecodingTag tag) : ConnectableDevice(tag) {}

XK24::~XK24() = default;

std::optional<QString> XK24::firmwareVersion() const
{
    if (!m_info)
        return std::nullopt;
    return QString::number(m_info->version);
}

// The result of connect() is ignored, so decoding succeeds even when the keypad cannot be reached.
bool XK24::decodeFields(const QCborMap& map, QLError* error)
{
    if (!ConnectableDevice::decodeFields(map, error))
        return false;
    (void)connect();
    return true;
}

// ---- sending ----

void XK24::reset()
{
    if (availability() != ConnectedStatus::connected) {
        qCCritical(log(), "No XK-24 is connected. Unable to reset");
        return;
    }
    enqueue(makePacket(Command::Reboot));
}

void XK24::processCommandQueue()
{
    if (m_queue.empty())
        return;
    // Copied because pop_front() destroys the element. The packet leaves the queue before it is
    // sent, so a failed send is not retried.
    const CmdPkt head = m_queue.front();
    m_queue.pop_front();
    send(head);
}

// Without force, a packet is dropped silently unless the keypad is connected.
void XK24::send(const CmdPkt& packet, bool force)
{
    if (availability() != ConnectedStatus::connected && !force)
        return;
    QByteArray bytes;
    bytes.reserve(packet.packetSize);
    bytes.append(char(packet.cmd));
    bytes.append(packet.data);
    if (!transport()->sendData(bytes))
        qCCritical(log(), "XK-24 failed to send data: %s", qUtf8Printable(packet.description()));
}

// ---- connection ----

void XK24::deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (!success) {
        qCCritical(log(), "XK-24 failed to connect: %s",
                   error ? qUtf8Printable(error->localizedDescription()) : "Unknown error");
        return;
    }
    // A repeated success report must not announce the keypad or request the descriptor twice.
    if (availability() == ConnectedStatus::connected)
        return;
    if (!m_processTimer) {
        m_processTimer = Clock::shared().createTimer();
        m_processTimer->setCallback([this] { processCommandQueue(); });
    }
    m_processTimer->start(commandProcessInterval, true);
    // The delegate is called before the state changes, so a reset() from inside xk24Added is still
    // refused.
    if (m_delegate)
        m_delegate->xk24Added(*this);
    setAvailability(ConnectedStatus::connected);
    enqueue(makePacket(Command::RequestDescriptor));
}

void XK24::deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&)
{
    qCInfo(log(), "XK-24 disconnected");
    if (availability() != ConnectedStatus::connected) {
        setAvailability(ConnectedStatus::disconnected);
        return;
    }
    // The delegate is told first, while the descriptor is still readable.
    if (m_delegate)
        m_delegate->xk24Removed(*this);
    setAvailability(ConnectedStatus::disconnected);
    m_info.reset();
    m_prevState.reset();
    if (m_processTimer)
        m_processTimer->stop();
}

bool XK24::disconnect()
{
    const bool ok = ConnectableDevice::disconnect();
    // If the base call has already led to deviceDisconnected(), the state is no longer connected
    // and the delegate is not told twice.
    if (availability() == ConnectedStatus::connected)
        deviceDisconnected(std::nullopt, nullptr);
    return ok;
}

// ---- receiving ----

void XK24::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (error) {
        qCCritical(log(), "Error detected reading data from XK-24: %s", qUtf8Printable(error->localizedDescription()));
        return;
    }
    if (data.isEmpty()) {
        qCCritical(log(), "Unexpected XK-24 data of length 0");
        return;
    }
    processReport(data);
}

void XK24::processReport(const QByteArray& report)
{
    qCDebug(log(), "XK-24 data: %s", qUtf8Printable(byteList(report)));
    // The command is at index 1, so a report needs at least two bytes.
    if (report.size() < 2) {
        qCCritical(log(), "Not enough data to decode a command: %s", qUtf8Printable(byteList(report)));
        return;
    }
    const std::optional<Command> command = commandFromByte(quint8(report.at(1)));
    if (!command) {
        qCCritical(log(), "Unable to decode command byte %hhu", quint8(report.at(1)));
        return;
    }
    switch (*command) {
    case Command::GeneralResp:
    case Command::GeneralRespFromReq: handleGeneralInput(report); return;
    case Command::RequestDescriptor: handleDescriptor(report); return;
    default:
        SystemBeep::beep();
        qCCritical(log(), "Unsupported command %s: %s", qUtf8Printable(text(*command)), qUtf8Printable(byteList(report)));
        return;
    }
}

void XK24::handleGeneralInput(const QByteArray& report)
{
    if (!m_info) {
        qCCritical(log(), "No Descriptor info available yet. Ignoring General Input packet");
        return;
    }
    QString why;
    const std::optional<GeneralDataResponse> state = decodeGeneralInput(report, *m_info, &why);
    if (!state) {
        qCCritical(log(), "%s", qUtf8Printable(why));
        qCCritical(log(), "Unable to parse General Input packet from %s", qUtf8Printable(byteList(report)));
        return;
    }
    qCInfo(log(), "KeyState: %s", qUtf8Printable(state->description()));
    if (m_delegate) {
        for (int r = 0; r < m_info->maxRows; ++r)
            for (int c = 0; c < m_info->maxColumns; ++c) {
                const KeyState s = state->key(r, c);
                // With no earlier report, only pressed keys count as changes. If the first report
                // has just key (0, 2) down, one event follows; an identical second report gives
                // none, and a third with the key up gives one more.
                const bool changed = m_prevState ? m_prevState->key(r, c) != s : s == KeyState::KeyDown;
                if (changed)
                    m_delegate->xk24ButtonEvent(*this, quint8(r), quint8(c), s);
            }
    }
    // Stored even without a delegate, but not after a failed decode, which returns earlier.
    m_prevState = state;
}

void XK24::handleDescriptor(const QByteArray& report)
{
    QString why;
    // Assigned directly, so a bad descriptor also discards the earlier one, and key reports are
    // ignored until a good one arrives.
    m_info = decodeDescriptor(report, &why);
    if (!m_info) {
        qCCritical(log(), "%s", qUtf8Printable(why));
        qCCritical(log(), "Unable to convert data to XK24.DeviceInfo");
        SystemBeep::beep();
        return;
    }
    // A new descriptor: key states read with an earlier one are not compared with.
    m_prevState.reset();
    qCDebug(log(), "XK-24 Descriptor: %s", qUtf8Printable(m_info->description()));
    if (m_delegate)
        m_delegate->xk24Initialized(*this, *m_info);
}
