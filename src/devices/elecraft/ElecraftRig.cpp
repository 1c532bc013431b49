/*
 * Keeps a radio's state in step with its text answers and sends it commands through the transport.
 * A successful connection starts the heartbeat timer and sends one block of queries. Received
 * bytes then run from deviceSentData through the parser, which hands each complete answer to
 * handleResponseBytes, where its leading letters decide which field is updated. turnKnob builds on
 * those fields, so it refuses to act until the frequency and the step of the chosen VFO have been
 * received. Transport callbacks re-post themselves to the main thread before they touch any of
 * this state.
 */
#include "devices/elecraft/ElecraftRig.h"

#include <QCoreApplication>

#include "io/DeviceArchive.h"
#include "io/DeviceUtilities.h"
#include "platform/Dispatch.h"
#include "platform/SystemBeep.h"

#define ELOG Devices::deviceLogger()

namespace {

// An optional sign, then digits only (at most 18); anything else has no value.
std::optional<qint64> decimalInteger(QByteArrayView text)
{
    // Eighteen digits always fit a qint64, so the loop needs no overflow check. Leading zeros
    // count towards that limit: "00014074000" gives 14074000, while an empty text or a lone sign
    // gives nothing.
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size() || text.size() - i > 18)
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The one character after the prefix as a decimal digit.
std::optional<int> stepDigit(QByteArrayView response, qsizetype prefix)
{
    if (response.size() <= prefix)
        return std::nullopt;
    const char c = response[prefix];
    if (c < '0' || c > '9')
        return std::nullopt;
    return c - '0';
}

// Whether the answer begins with the name (two or three letters, compared in place).
template <qsizetype N>
bool startsWith(QByteArrayView response, const char (&name)[N])
{
    // N includes the literal's terminating zero, so "FA" has N = 3 and two characters are
    // compared.
    if (response.size() < N - 1)
        return false;
    for (qsizetype i = 0; i < N - 1; ++i)
        if (response[i] != name[i])
            return false;
    return true;
}

bool isUtf8(const QByteArray& bytes)
{
    // Plain ASCII, the radio's usual answer, needs no conversion to tell.
    bool ascii = true;
    for (char c : bytes)
        ascii &= uchar(c) < 0x80;
    if (ascii)
        return true;
    // Otherwise: valid UTF-8 is exactly what survives a round trip (invalid bytes come back
    // replaced).
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

// ---- parser ----

ElecraftRigRespParser::ElecraftRigRespParser() : m_framer(FrameRule::semicolon())
{
    m_framer.setDiagnostic([](const QString& line) { qCCritical(ELOG, "%s", qUtf8Printable(line)); });
}

// The framer holds an unfinished answer until a later block completes it, so blocks must be fed in
// the order they arrived.
void ElecraftRigRespParser::parse(const QByteArray& data, ElecraftRigRespHandler& handler)
{
    // Each answer is judged on its own: bytes that are not UTF-8 cost only the answer that
    // holds them, never the answers beside it in the same block (nor the ";" that ends it).
    m_framer.feed(data, [&](const QByteArray& reply) {
        if (!isUtf8(reply)) {
            qCCritical(ELOG, "Unable to encode UTF8 from device data: %s", qUtf8Printable(Devices::hexDumpLimited(reply)));
            return;
        }
        // The view points into reply and is only good during the call, so a handler must copy
        // whatever it keeps. A lone ";" leaves an empty body and is dropped.
        const QByteArrayView body = reply.endsWith(';') ? QByteArrayView(reply).chopped(1) : QByteArrayView(reply);
        if (!body.isEmpty())
            handler.handleResponseBytes(body);
    });
}

// ---- rig ----

ElecraftRig::ElecraftRig(bool)
{
    stopAsAbstract("ElecraftRig");
}

ElecraftRig::ElecraftRig(const QString& model)
{
    initialise(DeviceType::Radio, QStringLiteral("radio"), QStringLiteral("Elecraft"), model);
}

ElecraftRig::~ElecraftRig() = default;

bool ElecraftRig::offMain()
{
    return QCoreApplication::instance() && !Dispatch::isMainThread();
}

// The functions passed in capture a bare this. Locking the weak pointer first drops the call if
// the rig is gone, and holding the lock keeps the rig alive until fn returns. The rig has to be
// owned by a shared_ptr, otherwise the weak pointer is empty and fn never runs.
void ElecraftRig::postToMain(std::function<void()> fn)
{
    std::weak_ptr<ConnectableDevice> weak = weak_from_this();
    Dispatch::onMain([weak, fn = std::move(fn)] {
        if (std::shared_ptr<ConnectableDevice> alive = weak.lock())
            fn();
    });
}

void ElecraftRig::deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport)
{
    // The arguments are captured by copy because the caller's references may have ended by the
    // time the posted call runs. That call enters this method again, now on the main thread.
    if (offMain())
        return postToMain([this, success, error, transport] { deviceConnected(success, error, transport); });
    setAvailability(success ? ConnectedStatus::connected : ConnectedStatus::disconnected);
    if (!success) {
        qCCritical(log(), "Failed to connect to the rig: %s",
                   error ? qUtf8Printable(error->localizedDescription()) : "Unknown error");
        return;
    }
    m_beepedThisConnection = false;
    // The timer is created on the first successful connection and reused afterwards. Its callback
    // may hold a bare this because the rig owns the timer.
    if (!m_heartbeatTimer) {
        m_heartbeatTimer = Clock::shared().createTimer();
        m_heartbeatTimer->setCallback([this] { sendHeartbeat(); });
    }
    m_heartbeatTimer->start(heartbeatInterval, true);
    setAutoInfo(5);
    didConnect(transport);
}

void ElecraftRig::deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport)
{
    if (offMain())
        return postToMain([this, error, transport] { deviceDisconnected(error, transport); });
    qCInfo(log(), "%s disconnected", qUtf8Printable(description()));
    setAvailability(ConnectedStatus::disconnected);
    // The version belongs to one connection: it is cleared here and filled again by the "RV"
    // answer to the next connection's queries.
    RigProperties p = properties();
    p.firmwareVersion.reset();
    setProperties(p);
    if (m_heartbeatTimer)
        m_heartbeatTimer->stop();
    didDisconnect();
}

void ElecraftRig::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                                 const TransportRef& transport)
{
    // Moving to the main thread also protects the parser, whose buffer of partial answers has no
    // lock.
    if (offMain())
        return postToMain([this, data, error, transport] { deviceSentData(data, error, transport); });
    if (error) {
        qCCritical(log(), "Error receiving data from rig: %s", qUtf8Printable(error->localizedDescription()));
        return;
    }
    m_respParser.parse(data, *this);
}

void ElecraftRig::sendHeartbeat()
{
    if (!transport()->connected())
        return;
    qCDebug(log(), "➡️ ❤️");
    // Nothing waits for the answer: handleResponseBytes merely logs an "ID" reply.
    if (!send(QStringLiteral("K41;ID;")))
        qCCritical(log(), "Failed to send heartbeat command to rig");
}

void ElecraftRig::setAutoInfo(qint64 level)
{
    // Levels 0 to 5 exist; anything else would reach the radio as a malformed command.
    if (level > 5 || level < 0) {
        qCCritical(log(), "Invalid AI level: %lld", qint64(level));
        return;
    }
    const std::shared_ptr<DeviceTransport> t = transport();
    if (!t->connected()) {
        qCCritical(log(), "Cannot enable AutoInfo. Transport isn't connected");
        return;
    }
    qCInfo(log(), "Sending AutoInfo=%lld request to rig", qint64(level));
    // The queries and the AI command go out as a single block, which for level 5 ends in
    // "OM;AI5;". The FA, FB, VT and VT$ answers supply what turnKnob needs, and OM supplies the
    // model.
    const QByteArray block = "RV;FA;FB;VT;VT$;OM;AI" + QByteArray::number(level) + ';';
    if (!t->sendData(block))
        qCCritical(log(), "Error sending AutoInfo command to rig");
}

// Works out the new frequency from the last known one and stores it before sending, so quick turns
// add up without waiting for the radio; a later FA or FB answer replaces it. With VFO A at
// 14074000 and step code 3, -2 ticks give 14073994, sent as "FA00014073994;".
bool ElecraftRig::turnKnob(int ticks, DeviceKnobType knob)
{
    std::optional<qint64>* frequency = nullptr;
    std::optional<int> step;
    const char* name = nullptr;
    const char* prefix = nullptr;
    switch (knob) {
    case DeviceKnobType::VFOA:
        frequency = &m_frequencyVFOA;
        step = m_frequencyStepVFOA;
        name = "VFOA";
        prefix = "FA";
        break;
    case DeviceKnobType::VFOB:
        frequency = &m_frequencyVFOB;
        step = m_frequencyStepVFOB;
        name = "VFOB";
        prefix = "FB";
        break;
    default:
        SystemBeep::beep();
        qCCritical(log(), "Unsupported knob type for %s: %s", qUtf8Printable(description()),
                   qUtf8Printable(deviceKnobTypeText(knob)));
        return false;
    }
    if (!frequency->has_value() || !step) {
        qCCritical(log(), "Trying to turn knob, but haven't received %s info from the rig", name);
        return false;
    }
    // The step is added as the radio reports it (its code, not hertz).
    const qint64 next = **frequency + qint64(ticks) * qint64(*step);
    if (next < 0 || next > kMaxFrequency) {
        qCCritical(log(), "Turning %s by %d steps gives %lld Hz, which the radio cannot take", name, ticks, next);
        return false;
    }
    *frequency = next;
    // The number is padded with zeros to 11 digits, and the kMaxFrequency check above keeps it
    // from growing longer.
    const QString command = QStringLiteral("%1%2;").arg(QLatin1String(prefix)).arg(next, 11, 10, QLatin1Char('0'));
    if (!send(command)) {
        qCCritical(log(), "Failed to send command %s", qUtf8Printable(command));
        return false;
    }
    return true;
}

void ElecraftRig::handleResponse(const QString& response)
{
    // This class overrides both handler methods. The base handleResponseBytes calls
    // handleResponse, so dropping the override below would make the two call each other without
    // end.
    handleResponseBytes(response.toUtf8());
}

void ElecraftRig::handleResponseBytes(QByteArrayView response)
{
    // The view need not end in a zero byte, so its length is passed with it.
    qCDebug(log(), "<- Rig: %.*s", int(response.size()), response.data());
    if (startsWith(response, "RV")) {
        if (startsWith(response, "RV.R-")) {
            RigProperties p = properties();
            // Takes the text between the first and second "-": "RV.R-02.15" gives "02.15".
            p.firmwareVersion = QString::fromUtf8(response).section(QLatin1Char('-'), 1, 1);
            setProperties(p);
            qCInfo(log(), "Version: %.*s", int(response.size()), response.data());
        }
    } else if (startsWith(response, "ID")) {
        qCDebug(log(), "⬅️ ❤️");
    } else if (startsWith(response, "OM")) {
        handleOptions(response);
    } else if (startsWith(response, "FA")) {
        // A malformed number clears the stored frequency, and turnKnob then refuses until a good
        // answer arrives.
        m_frequencyVFOA = decimalInteger(response.sliced(2));
        if (m_frequencyVFOA)
            qCDebug(log(), "FREQ_A = %lld", *m_frequencyVFOA);
    } else if (startsWith(response, "FB")) {
        m_frequencyVFOB = decimalInteger(response.sliced(2));
        if (m_frequencyVFOB)
            qCDebug(log(), "FREQ_B = %lld", *m_frequencyVFOB);
    } else if (startsWith(response, "VT$")) {
        // "VT$" must be tested before "VT", which it also matches; stepDigit would then read the
        // "$" and clear the step of VFO A.
        m_frequencyStepVFOB = stepDigit(response, 3);
    } else if (startsWith(response, "VT")) {
        m_frequencyStepVFOA = stepDigit(response, 2);
    } else {
        // With automatic reports on, the radio sends many answers we do not follow: each is
        // logged, and one beep per connection tells the operator.
        if (!m_beepedThisConnection) {
            m_beepedThisConnection = true;
            SystemBeep::beep();
        }
        qCCritical(log(), "Unsupported command: %.*s", int(response.size()), response.data());
    }
}

// Tells the model by how the option list ends. "4---" has to be tried before "---", since it ends
// that way too and would be taken for a K3. In the K4 family an "S" anywhere means K4D, or K4HD if
// there is also an "H"; an "H" without "S" is still a K4.
void ElecraftRig::handleOptions(QByteArrayView response)
{
    qCDebug(log(), "Options: %.*s", int(response.size()), response.data());
    QString model;
    if (response.endsWith("01"))
        model = QStringLiteral("KX2");
    else if (response.endsWith("02"))
        model = QStringLiteral("KX3");
    else if (response.endsWith("R--"))
        model = QStringLiteral("K3S");
    else if (response.endsWith("4---")) {
        if (!response.contains('S'))
            model = QStringLiteral("K4");
        else
            model = response.contains('H') ? QStringLiteral("K4HD") : QStringLiteral("K4D");
    } else if (response.endsWith("---"))
        model = QStringLiteral("K3");
    // An unknown ending leaves the current model name as it was.
    if (model.isEmpty()) {
        qCCritical(log(), "Unable to determine Elecraft model from options %.*s", int(response.size()), response.data());
        return;
    }
    setModel(model);
}

// ---- models ----

ElecraftK4::ElecraftK4() : ElecraftRig(QStringLiteral("K4")) {}

void ElecraftK4::didConnect(const TransportRef&)
{
    if (transportSettings().typeID() != DeviceTransportType::TypeID::tcp)
        return;
    // The new panadapter is already in the member when the old one, left if no disconnection came
    // in between, is told to disconnect. shared_from_this requires the rig to be owned by a
    // shared_ptr.
    std::shared_ptr<K4Panadapter> old = std::exchange(m_panadapter, K4Panadapter::create(shared_from_this()));
    if (old)
        old->disconnect();
}

void ElecraftK4::didDisconnect()
{
    // Empty when the connection was not over TCP.
    if (m_panadapter) {
        m_panadapter->disconnect();
        m_panadapter.reset();
    }
}

ElecraftKX2::ElecraftKX2() : ElecraftRig(QStringLiteral("KX2")) {}

bool ElecraftKX2::decodeFields(const QCborMap&, QLError* error)
{
    return DeviceArchive::fail(error, QStringLiteral("init(from:) has not been implemented"));
}
