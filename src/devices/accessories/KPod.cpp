/*
 * Drives the K-Pod over a transport by polling. Setters store a value and put a full packet in
 * m_queue; a timer started in deviceConnected runs processCommandQueue, which sends at most one
 * packet a step and weaves status polls between the others. Answers come back through
 * deviceSentData to processReport, which updates buttons, rocker and encoder count and passes them
 * to the delegate and to a virtual MIDI output. Encoder steps are gathered in m_encoderTicks and
 * handed on by a second timer. encode and decodeFields store and restore the settings.
 */
#include "devices/accessories/KPod.h"

#include <QCborMap>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>

#include "io/DeviceArchive.h"
#include "io/DeviceUtilities.h"
#include "io/MIDIConnectionManager.h"

namespace {

QString byteList(const QByteArray& bytes)
{
    return QLatin1Char('[') + Devices::hexByteList(bytes).join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString decimalList(const std::array<quint8, 7>& data)
{
    QStringList parts;
    for (quint8 b : data)
        parts << QString::number(b);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString boolList(const QList<bool>& list)
{
    QStringList parts;
    for (bool b : list)
        parts << (b ? QStringLiteral("true") : QStringLiteral("false"));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A list of exactly n entries: extra ones dropped, missing ones off.
QList<bool> sized(QList<bool> list, qsizetype n)
{
    list.resize(n, false);
    return list;
}

// A forced update does not count as plain, so it is never dropped as a repeat of the poll before
// it.
bool isPlainUpdate(const KPod::CmdPkt& p)
{
    return p.cmd == KPod::Command::Update && !p.force;
}

const QString kLedctl = QStringLiteral("ledctl");
const QString kMuted = QStringLiteral("muted");
const QString kScaleFactor = QStringLiteral("scaleFactor");
const QString kBeepFrequency = QStringLiteral("beepFrequency");
const QString kBeepVolume = QStringLiteral("beepVolume");
const QString kBeepDuration = QStringLiteral("beepDuration");
const QString kEnableMIDI = QStringLiteral("enableMIDI");
const QString kSuper = QStringLiteral("super");

} // namespace

// ---- names ----

std::optional<KPod::Command> KPod::commandFromByte(char byte)
{
    for (Command c : {Command::Update, Command::GetID, Command::GetVersion, Command::JumpToBootloader, Command::Reset,
                      Command::Configure, Command::LedAuxCtl, Command::BeepCtl, Command::NoUpdate})
        if (char(c) == byte)
            return c;
    return std::nullopt;
}

QString KPod::text(Command command)
{
    switch (command) {
    case Command::Update: return QStringLiteral("Update");
    case Command::GetID: return QStringLiteral("GetID");
    case Command::GetVersion: return QStringLiteral("GetVersion");
    case Command::JumpToBootloader: return QStringLiteral("JumpToBootloader");
    case Command::Reset: return QStringLiteral("Reset");
    case Command::Configure: return QStringLiteral("Configure");
    case Command::LedAuxCtl: return QStringLiteral("LedAuxCtl");
    case Command::BeepCtl: return QStringLiteral("BeepCtl");
    case Command::NoUpdate: return QStringLiteral("NoUpdate");
    }
    return {};
}

QString KPod::CmdPkt::description() const
{
    QByteArray bytes;
    for (quint8 b : data)
        bytes.append(char(b));
    return QStringLiteral("CMD=%1, FORCE=%2, DATA=%3")
        .arg(text(cmd), force ? QStringLiteral("true") : QStringLiteral("false"), byteList(bytes));
}

QString KPod::text(ButtonState s)
{
    switch (s) {
    case ButtonState::Tapped: return QStringLiteral("Tap");
    case ButtonState::Held: return QStringLiteral("Hold");
    case ButtonState::Inactive: return QStringLiteral("Released");
    }
    return {};
}

QString KPod::text(RockerState s)
{
    switch (s) {
    case RockerState::Center: return QStringLiteral("VFO B");
    case RockerState::Right: return QStringLiteral("RIT/XIT");
    case RockerState::Left: return QStringLiteral("VFO A");
    }
    return {};
}

QString KPod::text(EncoderCountsPerRev v)
{
    switch (v) {
    case EncoderCountsPerRev::Count100: return QStringLiteral("100");
    case EncoderCountsPerRev::Count200: return QStringLiteral("200");
    case EncoderCountsPerRev::Count400: return QStringLiteral("400");
    case EncoderCountsPerRev::Count800: return QStringLiteral("800");
    }
    return {};
}

QString KPod::text(BeepFreq v)
{
    switch (v) {
    case BeepFreq::Freq1000Hz: return QStringLiteral("1kHz");
    case BeepFreq::Freq1500Hz: return QStringLiteral("1.5kHz");
    case BeepFreq::Freq2000Hz: return QStringLiteral("2kHz");
    case BeepFreq::Freq500Hz: return QStringLiteral("500Hz");
    }
    return {};
}

QString KPod::text(BeepVolume v)
{
    switch (v) {
    case BeepVolume::Low: return QStringLiteral("Low");
    case BeepVolume::Medium: return QStringLiteral("Medium");
    case BeepVolume::High: return QStringLiteral("High");
    }
    return {};
}

QString KPod::text(MuteEnable v)
{
    return v == MuteEnable::Muted ? QStringLiteral("Muted") : QStringLiteral("Unmuted");
}

QString KPod::text(LEDControl v)
{
    return v == LEDControl::Rocker ? QStringLiteral("Rocker") : QStringLiteral("Software");
}

// ---- making ----

KPod::KPod(bool connect, std::optional<bool> enableMIDI)
{
    m_buttons.fill(ButtonState::Inactive);
    // Without a value the member keeps its default. The choice must be settled before connecting,
    // since deviceConnected reads it.
    if (enableMIDI)
        m_enableMIDI = *enableMIDI;
    initialise(DeviceType::KPod, QStringLiteral("dial.medium"), QStringLiteral("Elecraft"), QStringLiteral("KPod"),
               DeviceTransportType(usbSettings()), std::nullopt, QList<DeviceOutput>{DeviceOutput::Led});
    if (connect)
        (void)this->connect();
}

KPod::KPod(DecodingTag tag) : ConnectableDevice(tag)
{
    m_buttons.fill(ButtonState::Inactive);
}

KPod::~KPod() = default;

// ---- settings ----

void KPod::setLeds(const QList<bool>& leds)
{
    // Sizing comes before the comparison, so {true} equals a stored {true, false, false, false}
    // and queues nothing. It also keeps m_leds at four entries, which ledMask relies on.
    const QList<bool> now = sized(leds, 4);
    if (now == m_leds)
        return;
    qCDebug(log(), "LEDS %s -> %s", qUtf8Printable(boolList(m_leds)), qUtf8Printable(boolList(now)));
    m_leds = now;
    // LEDs, aux outputs and the control mode share one packet, so each of their three setters
    // sends the present state of all three.
    enqueue(makeLedAuxPacket(m_ledctl, m_leds, m_aux));
}

void KPod::setAux(const QList<bool>& aux)
{
    const QList<bool> now = sized(aux, 3);
    if (now == m_aux)
        return;
    qCDebug(log(), "LEDS %s -> %s", qUtf8Printable(boolList(m_aux)), qUtf8Printable(boolList(now)));
    m_aux = now;
    enqueue(makeLedAuxPacket(m_ledctl, m_leds, m_aux));
}

void KPod::setLedctl(LEDControl v)
{
    if (v == m_ledctl)
        return;
    qCDebug(log(), "LEDCtl %s -> %s", qUtf8Printable(text(m_ledctl)), qUtf8Printable(text(v)));
    m_ledctl = v;
    enqueue(makeLedAuxPacket(m_ledctl, m_leds, m_aux));
}

void KPod::setMuted(MuteEnable v)
{
    if (v == m_muted)
        return;
    qCDebug(log(), "Muted %s -> %s", qUtf8Printable(text(m_muted)), qUtf8Printable(text(v)));
    m_muted = v;
    // Mute and scale factor travel in the same byte, so a change of either sends both.
    enqueue(makeConfigurePacket(m_scaleFactor, m_muted));
}

void KPod::setScaleFactor(EncoderCountsPerRev v)
{
    if (v == m_scaleFactor)
        return;
    qCDebug(log(), "ScaleFactor %s -> %s", qUtf8Printable(text(m_scaleFactor)), qUtf8Printable(text(v)));
    m_scaleFactor = v;
    enqueue(makeConfigurePacket(m_scaleFactor, m_muted));
}

void KPod::setBeepFrequency(BeepFreq v)
{
    if (v == m_beepFrequency)
        return;
    qCDebug(log(), "BeepFrequency %s -> %s", qUtf8Printable(text(m_beepFrequency)), qUtf8Printable(text(v)));
    m_beepFrequency = v;
    enqueue(makeBeepPacket(m_beepFrequency, m_beepVolume, m_beepDuration));
}

void KPod::setBeepVolume(BeepVolume v)
{
    if (v == m_beepVolume)
        return;
    qCDebug(log(), "BeepVolume %s -> %s", qUtf8Printable(text(m_beepVolume)), qUtf8Printable(text(v)));
    m_beepVolume = v;
    enqueue(makeBeepPacket(m_beepFrequency, m_beepVolume, m_beepDuration));
}

void KPod::setBeepDuration(quint8 v)
{
    if (v == m_beepDuration)
        return;
    qCDebug(log(), "BeepDuration %hhu -> %hhu", m_beepDuration, v);
    m_beepDuration = v;
    enqueue(makeBeepPacket(m_beepFrequency, m_beepVolume, m_beepDuration));
}

quint8 KPod::ledMask() const
{
    quint8 mask = 0;
    for (int i = 0; i < 4; ++i)
        if (m_leds.at(i))
            mask |= quint8(1 << i);
    return mask;
}

void KPod::setLedMask(quint8 mask)
{
    QList<bool> leds;
    for (int i = 0; i < 4; ++i)
        leds << bool(mask & (1 << i));
    setLeds(leds);
}

quint8 KPod::auxMask() const
{
    quint8 mask = 0;
    for (int i = 0; i < 3; ++i)
        if (m_aux.at(i))
            mask |= quint8(1 << i);
    return mask;
}

void KPod::setAuxMask(quint8 mask)
{
    QList<bool> aux;
    for (int i = 0; i < 3; ++i)
        aux << bool(mask & (1 << i));
    setAux(aux);
}

std::pair<QStringList, QList<bool>> KPod::ledStates() const
{
    return {QStringList{"D1", "D2", "D3", "D4"}, m_leds};
}

bool KPod::setLedStates(const QList<bool>& states)
{
    // A list of the wrong length is refused here, whereas setLeds would cut or fill it.
    if (states.size() != 4) {
        qCCritical(log(), "Expected %ld LED states, but found %s", 4L, qUtf8Printable(boolList(states)));
        return false;
    }
    quint8 mask = 0;
    for (int i = 0; i < 4; ++i)
        if (states.at(i))
            mask |= quint8(1 << i);
    setLedMask(mask);
    return true;
}

// ---- packets ----

KPod::CmdPkt KPod::makePacket(Command command)
{
    CmdPkt p{command, false, {}};
    if (command != Command::Update)
        qCDebug(Devices::deviceLogger(), "MAKE[%s]=%s", qUtf8Printable(text(command)), qUtf8Printable(decimalList(p.data)));
    return p;
}

KPod::CmdPkt KPod::makeLedAuxPacket(LEDControl ledctl, const QList<bool>& leds, const QList<bool>& aux)
{
    const QList<bool> l = sized(leds, 4);
    const QList<bool> a = sized(aux, 3);
    // Bit 7 holds the control mode, bits 3 to 6 the LEDs and bits 0 to 2 the aux outputs. With a
    // control value of 1, the first and third LED and the first aux on, that is 0x80 + 0x08 + 0x20
    // + 0x01 = 0xA9.
    quint8 b = quint8(quint8(ledctl) << 7);
    for (int i = 0; i < 4; ++i)
        if (l.at(i))
            b |= quint8(1 << (3 + i));
    for (int i = 0; i < 3; ++i)
        if (a.at(i))
            b |= quint8(1 << i);
    CmdPkt p{Command::LedAuxCtl, false, {b}};
    qCDebug(Devices::deviceLogger(), "MAKE[LEDAUX]=%s", qUtf8Printable(decimalList(p.data)));
    return p;
}

KPod::CmdPkt KPod::makeConfigurePacket(EncoderCountsPerRev scaleFactor, MuteEnable muted)
{
    // The scale factor sits above the mute bit: a raw scale of 2 with a mute value of 1 gives 2 *
    // 2 + 1 = 5.
    CmdPkt p{Command::Configure, false, {quint8((quint8(scaleFactor) << 1) | quint8(muted))}};
    qCDebug(Devices::deviceLogger(), "MAKE[CFG]=%s", qUtf8Printable(decimalList(p.data)));
    return p;
}

KPod::CmdPkt KPod::makeBeepPacket(BeepFreq frequency, BeepVolume volume, quint8 duration)
{
    CmdPkt p{Command::BeepCtl, false, {quint8(frequency), quint8(volume), duration}};
    qCDebug(Devices::deviceLogger(), "MAKE[BEEP]=%s", qUtf8Printable(decimalList(p.data)));
    return p;
}

// ---- queue ----

void KPod::enqueue(const CmdPkt& packet)
{
    // Nothing is sent here. The packet waits for a step of the timer that deviceConnected starts,
    // so a setting changed before that goes out once the K-Pod is connected.
    m_queue.push_back(packet);
}

void KPod::reset()
{
    if (availability() != ConnectedStatus::connected) {
        qCCritical(log(), "No KPod is connected. Unable to reset");
        return;
    }
    enqueue(makePacket(Command::Reset));
}

void KPod::pollForKPodStatus()
{
    enqueue(makePacket(Command::Update));
}

void KPod::insertPolls()
{
    // Packets join at the back, so at marks the border between those left over from the last step
    // and those queued since. The count is capped at the queue's present size so that it stays a
    // valid position.
    const qsizetype at = std::min<qsizetype>(m_queuedBeforeLastStep, qsizetype(m_queue.size()));
    const auto plainAt = [&](qsizetype i) {
        return i >= 0 && i < qsizetype(m_queue.size()) && isPlainUpdate(m_queue[size_t(i)]);
    };
    // New packets get a poll in front of them unless one already stands on either side of the
    // border. Starting from an empty queue, one Configure becomes Update, Configure and, with the
    // check below, a closing Update; three steps send them in that order.
    if (at < qsizetype(m_queue.size()) && !plainAt(at - 1) && !plainAt(at))
        m_queue.insert(m_queue.begin() + at, makePacket(Command::Update));
    // A plain update at the end means the queue is not empty afterwards, so a step with no
    // commands still polls.
    if (m_queue.empty() || !isPlainUpdate(m_queue.back()))
        pollForKPodStatus();
}

void KPod::processCommandQueue()
{
    insertPolls();
    if (!m_queue.empty()) {
        const CmdPkt head = m_queue.front();
        m_queue.pop_front();
        // Plain updates straight behind an update would repeat it, so they are dropped; a forced
        // one stays.
        if (head.cmd == Command::Update)
            while (!m_queue.empty() && isPlainUpdate(m_queue.front()))
                m_queue.pop_front();
        send(head);
    }
    // Counted after the send, this is the border that insertPolls uses at the next step.
    m_queuedBeforeLastStep = qsizetype(m_queue.size());
}

void KPod::send(const CmdPkt& packet)
{
    // A packet that gets here while unconnected is dropped, as it has already left the queue.
    if (availability() != ConnectedStatus::connected)
        return;
    // The report is the command byte and the seven data bytes, eight in all. The force flag is not
    // sent; it just keeps the queue from dropping the packet.
    QByteArray report;
    report.append(char(packet.cmd));
    for (quint8 b : packet.data)
        report.append(char(b));
    if (!transport()->sendData(report))
        qCCritical(log(), "KPod failed to send data: %s", qUtf8Printable(packet.description()));
}

// ---- connection ----

void KPod::deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (!success) {
        qCCritical(log(), "KPod failed to connect: %s",
                   error ? qUtf8Printable(error->localizedDescription()) : "Unknown error");
        return;
    }
    // A repeated success must not start second timers or tell the delegate again.
    if (availability() == ConnectedStatus::connected)
        return;
    // No poll timer: each queue step makes the poll it would have folded.
    m_processTimer = Clock::shared().createTimer();
    m_processTimer->setCallback([this] { processCommandQueue(); });
    m_processTimer->start(ProcessInterval, true);
    m_postTicksTimer.reset();
    if (m_enableMIDI)
        startMIDI();
    if (m_delegate)
        m_delegate->kpodConnected(*this);
    setAvailability(ConnectedStatus::connected);
    // Packets queued earlier stand ahead of these. The plain update goes first and the forced one
    // after it; being forced, it is sent as a poll of its own.
    enqueue(makePacket(Command::Update));
    CmdPkt forced = makePacket(Command::Update);
    forced.force = true;
    enqueue(forced);
    enqueue(makePacket(Command::GetID));
    enqueue(makePacket(Command::GetVersion));
    // Counting these as already seen keeps insertPolls from putting a poll among them; at the
    // first step it adds one at the end.
    m_queuedBeforeLastStep = qsizetype(m_queue.size());
    // Steps left from before the connection have no timer yet. Adding 0 changes no count but
    // starts it, which works only now that availability is connected.
    if (m_encoderTicks != 0)
        addTicks(0);
}

void KPod::deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&)
{
    qCInfo(log(), "KPod disconnected");
    // The delegate hears of the end only when a connection was up, and is called before the
    // availability changes.
    if (availability() == ConnectedStatus::connected && m_delegate)
        m_delegate->kpodDisconnected(*this);
    MIDIConnectionManager::shared()->removeVirtualOutput(midiOutputName);
    setAvailability(ConnectedStatus::disconnected);
    m_firmwareVersion.reset();
    m_processTimer.reset();
    m_postTicksTimer.reset();
}

bool KPod::disconnect()
{
    const bool ok = ConnectableDevice::disconnect();
    // When the base call has already led to deviceDisconnected, availability is no longer
    // connected and the delegate is not told twice; otherwise the same steps are run from here.
    if (availability() == ConnectedStatus::connected)
        deviceDisconnected(std::nullopt, nullptr);
    return ok;
}

// ---- receiving ----

void KPod::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (error) {
        qCCritical(log(), "Error detected reading data from KPod: %s", qUtf8Printable(error->localizedDescription()));
        return;
    }
    if (data.isEmpty()) {
        qCCritical(log(), "Unexpected KPod data of length 0");
        return;
    }
    // A report starting with zero is left out of the log, yet processed like any other.
    if (data.at(0) != 0) {
        const auto c = commandFromByte(data.at(0));
        qCDebug(log(), "DATA: %s=%s", c ? qUtf8Printable(text(*c)) : "??", qUtf8Printable(byteList(data)));
    }
    processReport(data);
}

void KPod::addTicks(int delta)
{
    // The sum is made in int and held to 32767 either way, so it cannot wrap in the 16-bit field:
    // 32760 + 20 stays at 32767.
    m_encoderTicks = qint16(std::clamp(int(m_encoderTicks) + delta, -32767, 32767));
    // The post timer runs only while steps wait to be posted.
    if (m_encoderTicks != 0 && availability() == ConnectedStatus::connected
        && !(m_postTicksTimer && m_postTicksTimer->isActive())) {
        m_postTicksTimer = Clock::shared().createTimer();
        m_postTicksTimer->setCallback([this] { postTicksToDelegate(); });
        m_postTicksTimer->start(PostTicksInterval, true);
    }
}

void KPod::processReport(const QByteArray& report)
{
    if (report.isEmpty())
        return;
    const std::optional<Command> command = commandFromByte(report.at(0));
    if (!command) {
        qCCritical(log(), "Unexpected command character '%s' returned in data %s",
                   qUtf8Printable(QString(QLatin1Char(report.at(0)))), qUtf8Printable(byteList(report)));
        return;
    }
    switch (*command) {
    case Command::Update: {
        if (report.size() < 4) {
            qCCritical(log(), "Short KPod answer to %s: %s", "Update", qUtf8Printable(byteList(report)));
            return;
        }
        // The count is little-endian and signed: the bytes 0xFE 0xFF make 0xFFFE, which is -2.
        // Going through quint8 keeps a byte above 0x7F from being sign-extended into the upper
        // half.
        const qint16 delta = qint16(quint16(quint8(report.at(1))) | quint16(quint8(report.at(2))) << 8);
        const qint16 before = m_encoderTicks;
        addTicks(delta);
        if (delta > 0)
            qCDebug(log(), "UPDATE[ENCODER]: %hd -> %hd", before, m_encoderTicks);
        const quint8 status = quint8(report.at(3));
        // The low four bits number the button, with 0x10 set for a hold and the rocker in the two
        // bits above. A status of 0x33 is button 3 held, index 2, with rocker value 1; numbers
        // outside 1 to 8 touch no button.
        const int number = status & 0x0F;
        if (number >= 1 && number <= 8) {
            const ButtonState state = (status & 0x10) ? ButtonState::Held : ButtonState::Tapped;
            const ButtonState old = m_buttons[size_t(number - 1)];
            m_buttons[size_t(number - 1)] = state;
            // The delegate and MIDI hear of the button with each report that names one, even when
            // its state is unchanged.
            if (m_delegate)
                m_delegate->kpodButton(*this, number - 1, state);
            midiButton(number - 1, state);
            if (state != old)
                qCDebug(log(), "UPDATE[BUTTON-%ld]: %s -> %s", long(number), qUtf8Printable(text(old)),
                        qUtf8Printable(text(state)));
        }
        const int rockerField = (status >> 5) & 0x03;
        // By now the steps and the button have been taken in; just the rocker is left as it was.
        if (rockerField == 3) {
            qCCritical(log(), "Invalid rocker state %s from %s", "0x3", qUtf8Printable(byteList(report)));
            return;
        }
        const RockerState rocker = RockerState(rockerField);
        // The rocker, unlike the buttons, is passed on only when it changes.
        if (rocker != m_rocker) {
            qCDebug(log(), "UPDATE[ROCKER]: %s -> %s", qUtf8Printable(text(m_rocker)), qUtf8Printable(text(rocker)));
            m_rocker = rocker;
            if (m_delegate)
                m_delegate->kpodRocker(*this, rocker);
            midiRocker(rocker);
        }
        return;
    }
    case Command::NoUpdate:
        // The release is recorded here alone; neither the delegate nor MIDI is told.
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            if (m_buttons[i] != ButtonState::Inactive)
                qCDebug(log(), "NOUPDATE[BUTTON-%ld]: %s -> %s", long(i + 1), qUtf8Printable(text(m_buttons[i])),
                        qUtf8Printable(text(ButtonState::Inactive)));
            m_buttons[i] = ButtonState::Inactive;
        }
        return;
    case Command::GetVersion: {
        if (report.size() < 2) {
            qCCritical(log(), "Short KPod answer to %s: %s", "GetVersion", qUtf8Printable(byteList(report)));
            return;
        }
        // 123 is 1.23; below 10 the two digits behind the point keep their zero (5 is .05).
        QString digits = QString::number(quint8(report.at(1))).rightJustified(2, QLatin1Char('0'));
        digits.insert(digits.size() - 2, QLatin1Char('.'));
        m_firmwareVersion = digits;
        qCInfo(log(), "KPod firmware version: %s", qUtf8Printable(digits));
        if (m_delegate)
            m_delegate->kpodVersionRead(*this);
        return;
    }
    case Command::GetID: {
        QString id = QString::fromUtf8(report.mid(1));
        // fromUtf8 keeps zero bytes as characters, and with them the comparison with "KPOD" would
        // fail.
        while (id.startsWith(QChar(0)))
            id.remove(0, 1);
        while (id.endsWith(QChar(0)))
            id.chop(1);
        if (id == QLatin1String("KPOD"))
            qCDebug(log(), "Successfully identified KPOD");
        else
            qCCritical(log(), "Invalid ID returned: %s", qUtf8Printable(id));
        return;
    }
    case Command::JumpToBootloader:
    case Command::Reset:
    case Command::Configure:
    case Command::LedAuxCtl:
    case Command::BeepCtl: return;
    }
}

// ---- MIDI ----

void KPod::startMIDI()
{
    std::shared_ptr<MIDIConnectionManager> manager = MIDIConnectionManager::shared();
    if (!manager->midiManager().hasVirtualOutput(midiOutputName))
        manager->addVirtualOutput(midiOutputName);
}

void KPod::sendMidi(const QByteArray& bytes, const char* failure, bool* ok)
{
    // ok is set before the first return, so having no virtual output counts as success and just a
    // refused message as failure.
    if (ok)
        *ok = true;
    std::shared_ptr<MIDIConnectionManager> manager = MIDIConnectionManager::shared();
    MidiBackend& midi = manager->midiManager();
    if (!midi.hasVirtualOutput(midiOutputName))
        return;
    if (!midi.sendThroughVirtualOutput(midiOutputName, bytes)) {
        qCCritical(log(), "%s: the output refused the message %s", failure, qUtf8Printable(byteList(bytes)));
        if (ok)
            *ok = false;
    }
}

void KPod::midiButton(int index, ButtonState state)
{
    const int channel = state == ButtonState::Held ? midiButtonHoldChannel : midiButtonTapChannel;
    const char note = char(midiButtonBaseNote + index);
    bool ok = true;
    // Starting from an empty QByteArray makes + join bytes rather than add the chars as integers.
    // The note goes on and straight off again, and the off is skipped when the on was refused; the
    // channel tells a hold from a tap.
    sendMidi(QByteArray{} + char(0x90 | channel) + note + char(127), "Failed to send MIDI noteOn", &ok);
    if (ok)
        sendMidi(QByteArray{} + char(0x80 | channel) + note + char(0), "Failed to send MIDI noteOn");
}

void KPod::midiRocker(RockerState state)
{
    sendMidi(QByteArray{} + char(0xB0 | midiRockerChannel) + char(midiControllerID) + char(quint8(state)),
             "Failed to send MIDI cc for rocker");
}

void KPod::postTicksToDelegate()
{
    // A step with nothing to post ends the timer; addTicks starts one again at the next movement.
    if (m_encoderTicks == 0) {
        if (m_postTicksTimer)
            m_postTicksTimer->stop();
        return;
    }
    const int count = m_encoderTicks;
    const int channel = count < 0 ? midiKnobCCWChannel : midiKnobCWChannel;
    int magnitude = count < 0 ? -count : count;
    while (magnitude > 0) {
        // A message carries at most 63 steps, and the channel gives the direction: a count of 150
        // goes out on the CW channel as 63, 63 and 24.
        const int chunk = std::min(magnitude, 63);
        bool ok = true;
        sendMidi(QByteArray{} + char(0xB0 | channel) + char(midiControllerID) + char(chunk),
                 "Failed to send MIDI cc for encoder", &ok);
        // A refusal ends the MIDI messages of this round, but the delegate still gets the full
        // signed count in one call.
        if (!ok)
            break;
        magnitude -= chunk;
    }
    if (m_delegate)
        m_delegate->kpodTicks(*this, qint16(count));
    m_encoderTicks = 0;
}

// ---- archive ----

QCborMap KPod::encode()
{
    QCborMap map;
    map.insert(kLedctl, int(m_ledctl));
    map.insert(kMuted, int(m_muted));
    map.insert(kScaleFactor, int(m_scaleFactor));
    map.insert(kBeepFrequency, int(m_beepFrequency));
    map.insert(kBeepVolume, int(m_beepVolume));
    map.insert(kBeepDuration, int(m_beepDuration));
    map.insert(kEnableMIDI, m_enableMIDI);
    encodeFields(map);
    // The base's fields are written twice, beside the K-Pod's own keys and under "super", where
    // decodeFields looks for them. LEDs and aux outputs are not stored.
    QCborMap base;
    encodeFields(base);
    map.insert(kSuper, base);
    return map;
}

bool KPod::decodeFields(const QCborMap& map, QLError* error)
{
    using namespace DeviceArchive;
    QCborMap base;
    // The base is decoded first, so its fields may already be set when one of the keys below
    // fails.
    if (!requireMap(map, kSuper, base, error) || !ConnectableDevice::decodeFields(base, error))
        return false;
    const auto raw = [&](const QString& key, int highest, int& out) {
        qint64 v = 0;
        if (!requireInteger(map, key, v, error))
            return false;
        // The range is checked while v still has 64 bits, before it is narrowed to int and then to
        // an enum or a byte.
        if (v < 0 || v > highest)
            return fail(error, QStringLiteral("\"%1\" holds %2, which is no valid value.").arg(key).arg(v));
        out = int(v);
        return true;
    };
    int ledctl = 0, muted = 0, scale = 0, frequency = 0, volume = 0, duration = 0;
    bool midi = true;
    // The settings are read into locals, so a bad key leaves the members below unchanged.
    if (!raw(kLedctl, 1, ledctl) || !raw(kMuted, 1, muted) || !raw(kScaleFactor, 3, scale)
        || !raw(kBeepFrequency, 3, frequency) || !raw(kBeepVolume, 2, volume) || !raw(kBeepDuration, 255, duration)
        || !requireBool(map, kEnableMIDI, midi, error))
        return false;
    // Stored directly: loading writes nothing to the K-Pod.
    m_ledctl = LEDControl(ledctl);
    m_muted = MuteEnable(muted);
    m_scaleFactor = EncoderCountsPerRev(scale);
    m_beepFrequency = BeepFreq(frequency);
    m_beepVolume = BeepVolume(volume);
    m_beepDuration = quint8(duration);
    // This must be set before connect(), since deviceConnected reads it to decide on the MIDI
    // output.
    m_enableMIDI = midi;
    (void)connect();
    return true;
}
