/*
 * Sends datagrams to a set host and port and, on request, listens on the port and writes what
 * arrives to the log. Sending and listening use two separate UDP transports that share one Sink as
 * delegate; the sink tells them apart by comparing pointers. The sender is opened by the first
 * broadcastMessage and dropped when the host or port changes, so the next message opens a new one.
 * The listener is opened and closed by listenToBroadcast alone, with the port that is set at that
 * moment.
 */
#include "net/QLUDPController.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

#include "io/DeviceNetworkTransport.h"
#include "platform/AlertPresenter.h"

Q_LOGGING_CATEGORY(lcUdp, "quorvellogger.net.udp")

// Hears both transports on the main thread: only the listener's datagrams are logged.
class QLUDPController::Sink : public DeviceTransportDelegate {
public:
    explicit Sink(QLUDPController* owner) : m_owner(owner) {}
    void deviceConnected(bool ok, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        // The sending socket could not be made ready (broadcast refused, a host that does not
        // resolve): the operator hears of it.
        auto* sender = m_owner ? m_owner->m_sender.get() : nullptr;
        // A failing listener is left out here because listenToBroadcast reports it. Without an
        // owner or a sender the pointer is null and cannot equal the non-null t, so the lines
        // below may use both.
        if (ok || !t || t.get() != static_cast<DeviceTransport*>(sender))
            return;
        const QString why = sender->lastError();
        AlertPresenter::shared().showError(QLError::make(
            QStringLiteral("Unable to send to %1:%2.").arg(m_owner->m_host).arg(m_owner->m_port), why));
    }
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef&) override
    {
        if (error)
            qCWarning(lcUdp, "%s %s", "udpSocketDidClose", qPrintable(error->localizedDescription()));
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (!m_owner || !t || t.get() != static_cast<DeviceTransport*>(m_owner->m_listener.get()))
            return; // what reaches the sending socket is not ours to hear
        // The callback's parameters bring no sender address, so the host is a fixed word.
        qCInfo(lcUdp, "%s", qPrintable(describeDatagram(QStringLiteral("localhost"), data)));
    }
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>& error, const TransportRef&) override
    {
        if (error)
            qCWarning(lcUdp, "%s %s", "didNotSendData", qPrintable(error->localizedDescription()));
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}

private:
    // Turns null when the controller is destroyed, so a callback that still reaches the sink finds
    // no owner.
    QPointer<QLUDPController> m_owner;
};

QLUDPController::QLUDPController(QObject* parent) : QObject(parent), m_sink(std::make_shared<Sink>(this)) {}

QLUDPController::~QLUDPController()
{
    // The delegate goes first, so closing the transport does not call back into a controller that
    // is being destroyed.
    for (auto* t : {m_sender.get(), m_listener.get()}) {
        if (t) {
            t->setDelegate(nullptr);
            t->disconnectWithoutStatus();
        }
    }
}

void QLUDPController::setHost(const QString& host)
{
    if (host == m_host)
        return;
    m_host = host;
    m_sender.reset(); // the next datagram goes the new way
}

void QLUDPController::setPort(quint16 port)
{
    if (port == m_port)
        return;
    m_port = port;
    m_sender.reset();
}

// Builds the sender from the host and port of this moment. It does not follow later changes, which
// is why setHost and setPort drop it.
void QLUDPController::p_openSender()
{
    NetworkUdpSettings s;
    s.ipAddr = m_host;
    s.ipPort = m_port;
    s.delegateUsesMainQueue = true;
    s.broadcast = true; // the host may be a broadcast address
    m_sender = std::make_shared<DeviceUdpTransport>(s);
    m_sender->setThreadName(QStringLiteral("UDP Broadcaster"));
    m_sender->setDelegate(m_sink);
    if (!m_sender->connect())
        AlertPresenter::shared().showError(QLError::make(QStringLiteral("Unable to send to %1:%2.").arg(m_host).arg(m_port)));
}

bool QLUDPController::broadcastMessage(const QByteArray& data)
{
    // Port 0 is the initial value and means that none is set: nothing is opened and no alert
    // appears.
    if (m_port == 0)
        return false;
    if (!m_sender)
        p_openSender();
    return m_sender && m_sender->sendData(data);
}

void QLUDPController::listenToBroadcast(bool listen)
{
    if (!listen) {
        if (m_listener) {
            m_listener->setDelegate(nullptr);
            m_listener->disconnectWithoutStatus();
            m_listener.reset();
        }
        return;
    }
    // A repeated call with true restarts the listening: the old listener is closed before a new
    // one is made for the current port.
    listenToBroadcast(false);
    NetworkUdpSettings s;
    s.ipPort = m_port;
    s.listenOnly = true;
    s.multicastAddress = QStringLiteral("127.0.0.1"); // this computer only
    s.delegateUsesMainQueue = true;
    m_listener = std::make_shared<DeviceUdpTransport>(s);
    m_listener->setThreadName(QStringLiteral("UDP Listener"));
    m_listener->setDelegate(m_sink);
    if (!m_listener->connect()) {
        // isListening() only tests this pointer, so it has to be empty after a failure.
        m_listener.reset();
        AlertPresenter::shared().showError(QLError::make(
            QStringLiteral("Unable to listen to UDP port %1.").arg(m_port),
            QStringLiteral("Another program may be using the port. Choose another port and try again.")));
    }
}

bool QLUDPController::isListening() const
{
    return bool(m_listener);
}

QString QLUDPController::describeDatagram(const QString& host, const QByteArray& data)
{
    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being held
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // One bad sequence empties the whole text; the log line then shows just the length.
    if (utf8.hasError())
        text.clear();
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), kLoggedTextLimit) + 16);
    for (QChar c : text) {
        // The limit counts escaped characters. After 999 plain characters a line feed still fits
        // the test and makes 1001; the truncation below cuts that to 1000 and leaves the lone
        // backslash.
        if (shown.size() >= kLoggedTextLimit)
            break;
        const ushort u = c.unicode();
        // The backslash is doubled so that a typed backslash and n cannot be mistaken for an
        // escaped line feed.
        if (c == QLatin1Char('\\'))
            shown += QStringLiteral("\\\\");
        else if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\r')
            shown += QStringLiteral("\\r");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            shown += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (shown.size() > kLoggedTextLimit)
        shown.truncate(kLoggedTextLimit);
    // The text goes in last: a percent sign with a digit in it would otherwise be taken as a place
    // marker by a later arg().
    return QStringLiteral("%1 from host %2 data length = %3\n%4")
        .arg(QStringLiteral("didReceiveData"), host)
        .arg(data.size())
        .arg(shown);
}
