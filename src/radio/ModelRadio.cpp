/*
 * Drives a radio from a model table row: the row supplies the feature flags, the supported
 * operations and bands, the reply framing and the polling of the line. Bytes from the transport
 * pass through the framer, and each reply it completes goes to handleReply; commands go the other
 * way through writeBytes. The transport's signals are turned into reports to the delegate, and
 * those that start or end a connection also close the tally of repeated warnings.
 */
#include "radio/ModelRadio.h"
#include "platform/Logging.h"

#include <QLoggingCategory>


ModelRadio::ModelRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : Radio(parent), m_model(model), m_framer(model.framing)
{
    setRadioTypeName(slot.typeName);
    setWhichRadio(slot.which);
    setRadioDelegate(slot.delegate);
    setRadioMode(4);
    setHasDVR(model.flags.hasDVR);
    setHasSubReceiver(model.flags.hasSubReceiver);
    setHasDiversity(model.flags.hasDiversity);
    setHasTRDetection(model.flags.hasTRDetection);
    setHasTextDecode(model.flags.hasTextDecode);
    const PolledLine line{model.line, model.pollInterval, model.pollCommands};
    // Connection types 1 and 2 use the network; every other value falls through to the serial port
    // named by portKey.
    if (slot.connectionType == 1 || slot.connectionType == 2)
        m_transport = std::make_unique<TcpByteTransport>(line, slot.typeName, slot.which);
    else
        m_transport = std::make_unique<SerialByteTransport>(line, slot.portKey);
    p_wire();
}

// Takes ownership of a ready transport, so the slot's connectionType and portKey are not
// consulted. The transport must not be null, since p_wire connects to it at once.
ModelRadio::ModelRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot,
                       std::unique_ptr<ByteTransport> transport, QObject* parent)
    : Radio(parent), m_model(model), m_transport(std::move(transport)), m_framer(model.framing)
{
    setRadioTypeName(slot.typeName);
    setWhichRadio(slot.which);
    setRadioDelegate(slot.delegate);
    setRadioMode(4);
    setHasDVR(model.flags.hasDVR);
    setHasSubReceiver(model.flags.hasSubReceiver);
    setHasDiversity(model.flags.hasDiversity);
    setHasTRDetection(model.flags.hasTRDetection);
    setHasTextDecode(model.flags.hasTextDecode);
    p_wire();
}

void ModelRadio::p_wire()
{
    ByteTransport* t = m_transport.get();
    connect(t, &ByteTransport::opened, this, [this] {
        p_endOfConnectionWarnings();
        // The framer is reset before transportDidOpen, so replies to anything sent there are
        // framed from a clean start. The delegate hears of the connection last.
        m_framer.reset();
        transportDidOpen();
        p_report([this](RadioDelegate* d) { d->radioDidEnable(int(whichRadio())); });
    });
    connect(t, &ByteTransport::bytesReceived, this, [this](const QByteArray& bytes) {
        m_framer.feed(bytes, [this](const QByteArray& reply) { handleReply(reply); });
    });
    connect(t, &ByteTransport::failed, this, [this](const QString& message) {
        p_endOfConnectionWarnings();
        p_report([this, message](RadioDelegate* d) {
            d->radioDidEncounterError(int(whichRadio()), QLError::make(message));
        });
    });
    connect(t, &ByteTransport::closed, this, [this] {
        p_endOfConnectionWarnings();
        p_report([this](RadioDelegate* d) { d->radioPortDidClose(int(whichRadio())); });
    });
    connect(t, &ByteTransport::stoppedResponding, this, [this](double seconds) {
        p_endOfConnectionWarnings();
        p_report([this, seconds](RadioDelegate* d) { d->radioDidNotRespond(int(whichRadio()), seconds); });
    });
    connect(t, &ByteTransport::removedFromSystem, this, [this](SerialPort* port) {
        p_endOfConnectionWarnings();
        p_report([this, port](RadioDelegate* d) { d->portWasRemovedFromSystem(port, int(whichRadio())); });
    });
}

ModelRadio::~ModelRadio()
{
    p_endOfConnectionWarnings();
    // The transport is a member and outlives this body, so a signal it emitted while being
    // destroyed would otherwise run the lambdas above on a half-destroyed radio.
    if (m_transport)
        m_transport->disconnect(this);
}

void ModelRadio::p_report(const std::function<void(RadioDelegate*)>& fn)
{
    // Without a delegate the report is dropped, not kept for later.
    if (m_delegate)
        fn(m_delegate);
}

void ModelRadio::changeReceiveFrequency(quint64, quint64, const QString&)
{
    qCWarning(lcRadioBase, "Must override %s", "changeReceiveFrequency");
}

void ModelRadio::enable()
{
    m_framer.reset();
    m_transport->open();
}

void ModelRadio::disable()
{
    p_endOfConnectionWarnings();
    m_transport->close();
}

QString ModelRadio::connectionProperties() const
{
    return m_transport->connectionProperties();
}

bool ModelRadio::isTcp() const
{
    return m_transport->isTcp();
}

bool ModelRadio::respondsTo(RadioOp op) const
{
    // Band support follows from the model's band list, so an entry for it in ops has no effect.
    if (op == RadioOp::HasBand)
        return !m_model.bands.isEmpty();
    return m_model.ops.contains(op);
}

bool ModelRadio::hasBand(int band) const
{
    return m_model.bands.contains(band);
}

void ModelRadio::handleReply(const QByteArray&) {}

// Logs a text at its first occurrence and only counts it afterwards. Three identical warnings give
// one line now and "(3 times on this connection)" when the tally closes.
void ModelRadio::warnOncePerConnection(const QString& text)
{
    for (auto& [seen, times] : m_warnings) {
        if (seen == text) {
            ++times;
            return;
        }
    }
    m_warnings.append({text, 1});
    qCWarning(lcRadioBase, "%s", qUtf8Printable(text));
}

void ModelRadio::p_endOfConnectionWarnings()
{
    // The exchange empties the list first, so a second call, as when disable is followed by the
    // closed signal, logs nothing again. A text seen once was already logged in full and is
    // skipped.
    for (const auto& [text, times] : std::exchange(m_warnings, {}))
        if (times > 1)
            qCWarning(lcRadioBase, "%s (%d times on this connection)", qUtf8Printable(text), times);
}

bool ModelRadio::writeBytes(const QByteArray& bytes)
{
    return m_transport->write(bytes);
}

// False means either that the text was not ASCII, in which case nothing is written, or that the
// transport's write returned false.
bool TextRadioBase::sendCommand(const QString& text)
{
    bool ok = false;
    const QByteArray bytes = SerialDeviceBase::dataFromString(text, &ok);
    if (!ok) {
        qCWarning(lcRadioBase, "%s refused a text that is not ASCII", "sendCommand");
        return false;
    }
    return writeBytes(bytes);
}
