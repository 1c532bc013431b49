// The CI-V serial driver: ICOM radios addressed directly over a serial line. Frames are cut by
// the program's CI-V stream parser and built by its frame builder; this file keeps the bus
// rules, the queues and the state machine that reads a frame's bytes.
#include "radio/families/IcomGeneric.h"

#include "devices/civ/CivCommand.h"
#include "devices/civ/CivValues.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/families/ICOMFamily.h"
#include "radio/families/ReportOnChange.h"

#include <QLoggingCategory>
#include <utility>

namespace {

// Shares one CI-V bus between a steady round of reads and a queue of commands. p_tick sends the
// reads straight to the port, while the operations go through placeRadioCmdInQue into m_commands,
// from which sendCommandToRadio releases one frame whenever p_busFree allows. Incoming chunks pass
// from handleReply through m_parser to handlePacket and p_parseByte, which collects decoded values
// in m_updates. Once the chunk is parsed, p_apply moves them into the driver's state and p_report
// passes the frequencies on. transportDidOpen sets all this state back for each opening.
constexpr quint8 kBroadcast = 0x00;
constexpr quint8 kOtherController = 0xE0;
constexpr quint8 kAmplifier = 0x54;
constexpr quint8 kFC = 0xFC;
constexpr quint8 kFF = 0xFF;
// Seconds. The same time serves as the wait for a reply and as the retry while the bus is busy,
// since both run on m_sendTimer.
constexpr double kSendRetry = 0.5;
constexpr double kAmplifierSearch = 12.0;
// Counted in poll ticks: 16 ticks of 32 ms are about half a second.
constexpr int kBroadcastHoldTicks = 16;
constexpr int kPartialFrameHoldTicks = 16;
// How long a radio may stay silent before it counts as gone (the watchdog's period).
constexpr double kSilenceLimit = 10.0;

// A frame of the driver's own: command, sub-command and data bytes as given.
class RawRequest final : public CIV::BaseCommand {
public:
    // The base class gets no sub-command; where there is one, it is simply the first data byte.
    // The read "2100" is command 0x21 with the data byte 0x00.
    RawRequest(quint8 command, QByteArray data)
        : BaseCommand(command, std::nullopt, CIV::CommandFunction::other, false), m_data(std::move(data))
    {
    }
    CIV::Encoded commandData(const CIV::CIVDevice&) const override { return m_data; }

private:
    QByteArray m_data;
};

// The rig as the frame builder sees it: only its address matters here.
class BusRig final : public CIV::CIVDevice {
public:
    // Frames are only built with this object, never sent by it, so both sendCommand methods
    // refuse.
    explicit BusRig(quint8 address) : m_address(address) {}
    QString description() const override { return QStringLiteral("CI-V serial radio"); }
    double retryTimeout() const override { return kSendRetry; }
    void setRetryTimeout(double) override {}
    quint8 deviceAddr() const override { return m_address; }
    quint8 defaultDeviceAddr() const override { return m_address; }
    bool sendCommand(const CIV::CommandPtr&) override { return false; }
    bool sendCommand(const CIV::CommandPtr&, CIV::CommandCompletion) override { return false; }

private:
    quint8 m_address;
};

QString captured(const QByteArray& frame, int upTo)
{
    // The byte at index upTo is included, so the log line ends with the byte that caused it.
    return QLatin1Char('<') + QString::fromLatin1(frame.left(upTo + 1).toHex(' ')) + QLatin1Char('>');
}

} // namespace

quint8 IcomGeneric::addressForType(const QString& typeName)
{
    return IcomFamily::rowOrDefault(typeName).civAddress;
}

RadioModel IcomGeneric::modelFor(const QString& typeName)
{
    const IcomFamily::Row row = IcomFamily::rowOrDefault(typeName);
    const quint8 a = row.civAddress;
    RadioModel m = IcomFamily::typeRow(row);
    m.name = typeName;
    // Replaces the general default speed that typeRow put in.
    m.line.baudRate = row.serialDriverBaud;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = 1;
    m.pollInterval = 0.032;
    const BusRig rig(a);
    // The first byte of each text is the command and the rest its data. The six reads are built
    // once here and sent one per tick, so a full round takes about 0.19 seconds.
    for (const QByteArray& read : {QByteArray::fromHex("03"), QByteArray::fromHex("2100"), QByteArray::fromHex("04"),
                                   QByteArray::fromHex("2101"), QByteArray::fromHex("2102"), QByteArray::fromHex("0F")})
        m.pollCommands.append(*rig.frameData(RawRequest(quint8(read[0]), read.mid(1)), kOwnAddress, a));
    // The port hands over bytes as they come, because m_parser finds the frame limits itself.
    m.framing = FrameRule::chunks();
    // The bands of the row are replaced by those that have a band stack code, since changeBand can
    // reach a band only through its code.
    m.bands.clear();
    for (const auto& [band, code] : row.bandStackCodes)
        m.bands.append(band);
    m.ops = {RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB, RadioOp::ChangeModeToFSK, RadioOp::ChangeModeToFM,
             RadioOp::VfoAUp,         RadioOp::VfoADown,        RadioOp::VfoBUp,          RadioOp::VfoBDown,
             RadioOp::VfoAToB,        RadioOp::VfoBToA,         RadioOp::VfoReverse,      RadioOp::ChangeBand,
             RadioOp::ToggleSplit,    RadioOp::ToggleRIT,       RadioOp::ToggleXIT,       RadioOp::RitXitReverse,
             RadioOp::RitXitClear,    RadioOp::RitXitUp,        RadioOp::RitXitDown,      RadioOp::TransmitMode,
             RadioOp::ReceiveMode};
    return m;
}

quint64 IcomGeneric::radioModeForCivMode(quint8 code)
{
    // Only the low five bits count, so 0x23 is read as 0x03. A code not listed gives 0.
    switch (code & 0x1F) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: return 7;
    case 0x03: return 3;
    case 0x04: return 10;
    case 0x05: return 8;
    case 0x07: return 4;
    case 0x08: return 10;
    case 0x0C: case 0x0D: case 0x12: case 0x13: return 11;
    default: return 0;
    }
}

quint8 IcomGeneric::civModeForRadioMode(quint64 radioMode)
{
    // The index is the program's radio mode. This is not the exact reverse of radioModeForCivMode,
    // where several codes share one mode: mode 5 is sent as 0x04, which reads back as 10.
    static const quint8 codes[12] = {0x03, 0x00, 0x01, 0x03, 0x07, 0x04, 0x08, 0x02, 0x05, 0x03, 0x04, 0x12};
    return radioMode < 12 ? codes[radioMode] : 0x03;
}

IcomGeneric::IcomGeneric(const RadioTypes::RadioSlot& slot, QObject* parent)
    : IcomGeneric(IcomFamily::rowOrDefault(slot.typeName), slot, parent)
{
}

IcomGeneric::IcomGeneric(const IcomFamily::Row& row, const RadioTypes::RadioSlot& slot, QObject* parent)
    : BinaryRadioBase(modelFor(slot.typeName), slot, parent),
      m_radioAddr(row.civAddress),
      m_dualWatch(row.mainAndSub),
      m_parser(std::make_unique<CIV::RespParser>())
{
    // A flat list of pairs, band then code, which is why the searches step by two.
    for (const auto& [band, code] : row.bandStackCodes)
        m_bandCodes << band << code;
    m_parser->setHandler(this);
    setMainReceiveFrequency(0);
    setTransmitFrequency(0);
    setRadioMode(0);
    m_sendTimer = Clock::shared().createTimer();
    m_sendTimer->setCallback([this] {
        // No end of frame within the wait: the reply is taken as lost and the bus as free.
        m_awaitingReply = false;
        sendCommandToRadio();
    });
    m_ampTimer = Clock::shared().createTimer();
    // Ends the amplifier hold. The timer is started once per opening, and until it fires a hold
    // set by an amplifier's frame stops both the reads and the queue.
    m_ampTimer->setCallback([this] {
        m_waitingForAmp = false;
        m_ampFound = false;
    });
    transport()->setTickHandler([this] { return p_tick(); });
}

IcomGeneric::~IcomGeneric()
{
    // Both callbacks hold this object, so the timers must not outlive it running.
    m_sendTimer->stop();
    m_ampTimer->stop();
}

QString IcomGeneric::connectionProperties() const
{
    return BinaryRadioBase::connectionProperties() + QString::asprintf(" civ:0x%02X", m_radioAddr);
}

bool IcomGeneric::hasBand(int band) const
{
    for (int i = 0; i < m_bandCodes.size(); i += 2)
        if (m_bandCodes[i] == band)
            return true;
    return false;
}

bool IcomGeneric::isSupportedFrequency(quint64 hz) const
{
    const int band = RadioBands::bandForFrequency(hz);
    return band != 0 && hasBand(band);
}

void IcomGeneric::p_log(const QString& line)
{
    if (m_diagnostic)
        m_diagnostic(line);
    else
        qCWarning(lcRadioBase, "%s", qUtf8Printable(line));
}

QByteArray IcomGeneric::p_frame(quint8 command, const QByteArray& data) const
{
    const BusRig rig(m_radioAddr);
    // A frame that cannot be built comes back empty.
    return rig.frameData(RawRequest(command, data), kOwnAddress, m_radioAddr).value_or(QByteArray());
}

void IcomGeneric::p_queue(const QByteArray& frame)
{
    // Keeping empty frames out lets sendCommandToRadio read the command byte of a queued frame
    // without a length check.
    if (!frame.isEmpty())
        m_commands.append(frame);
}

// The frame is built from the members as they are now, so a caller sets m_vfoA, m_newMode,
// m_newOffset or m_newBandCode first. Changing them later does not alter a frame already queued.
void IcomGeneric::placeRadioCmdInQue(int number)
{
    const auto encoded = [](const CIV::Encoded& e) { return e ? e.bytes() : QByteArray(); };
    switch (number) {
    case SetVfoA:
    case SetVfoB: {
        const QByteArray f = encoded(CIV::Frequency{number == SetVfoA ? m_vfoA : m_vfoB}.encode());
        // A frequency that cannot be encoded queues nothing.
        if (!f.isEmpty())
            p_queue(p_frame(0x05, f));
        break;
    }
    case SetMode: p_queue(p_frame(0x06, QByteArray(1, char(m_newMode)))); break;
    case CopyVfo: p_queue(p_frame(0x07, QByteArray(1, char(m_dualWatch ? 0xB1 : 0xA0)))); break;
    // Radios with a main and a sub receiver are selected with 0xD0 and 0xD1, the others with 0x00
    // and 0x01. sendCommandToRadio recognises both pairs.
    case SelectA: p_queue(p_frame(0x07, QByteArray(1, char(m_dualWatch ? 0xD0 : 0x00)))); break;
    case SelectB: p_queue(p_frame(0x07, QByteArray(1, char(m_dualWatch ? 0xD1 : 0x01)))); break;
    case SplitOn: p_queue(p_frame(0x0F, QByteArray::fromHex("01"))); break;
    case SplitOff: p_queue(p_frame(0x0F, QByteArray::fromHex("00"))); break;
    case ReadBandStack: p_queue(p_frame(0x1A, QByteArray::fromHex("01") + char(m_newBandCode) + char(0x01))); break;
    case SetOffset: {
        const QByteArray o = encoded(CIV::RitXitOffset{m_newOffset}.encode());
        // The leading zero byte is the sub-command for the offset; 0x01 and 0x02 in the cases
        // below are RIT and XIT.
        if (!o.isEmpty())
            p_queue(p_frame(0x21, QByteArray(1, '\0') + o));
        break;
    }
    case RitOn: p_queue(p_frame(0x21, QByteArray::fromHex("0101"))); break;
    case XitOn: p_queue(p_frame(0x21, QByteArray::fromHex("0201"))); break;
    case RitOff: p_queue(p_frame(0x21, QByteArray::fromHex("0100"))); break;
    case XitOff: p_queue(p_frame(0x21, QByteArray::fromHex("0200"))); break;
    case Receive: p_queue(p_frame(0x1C, QByteArray::fromHex("0000"))); break;
    case Transmit: p_queue(p_frame(0x1C, QByteArray::fromHex("0001"))); break;
    default: return;
    }
    // Tried after every queued command: the first leaves at once on a free bus, and the rest of a
    // sequence follow one by one.
    sendCommandToRadio();
}

bool IcomGeneric::p_receivingFrame() const
{
    // Two 0xFE bytes still pending in the parser mean a frame has begun and not yet ended.
    return m_parser->pendingData().contains(QByteArrayView("\xFE\xFE", 2));
}

bool IcomGeneric::p_busFree() const
{
    return !m_awaitingReply && !m_waitingForAmp && m_broadcastWait == 0 && !p_receivingFrame();
}

void IcomGeneric::sendCommandToRadio()
{
    if (m_commands.isEmpty())
        return;
    if (!p_busFree()) {
        // A running timer is left alone. Restarting it with each new command would push back the
        // end of the wait for a lost reply.
        if (!m_sendTimer->isActive())
            m_sendTimer->start(kSendRetry, false);
        return;
    }
    const QByteArray frame = m_commands.takeFirst();
    if (transport()->isOpen())
        sendBlock(frame);
    // The layout is two 0xFE bytes, the radio's address, our address and then the command, so the
    // command stands at index 4.
    m_lastCommandByte = quint8(frame[4]);
    // Seven bytes mean a single data byte. The VFO we selected is noted here because a frequency
    // reply does not name its VFO and p_apply files it by this flag. The copy and swap codes leave
    // the flag alone.
    if (m_lastCommandByte == 0x07 && frame.size() == 7) {
        const quint8 which = quint8(frame[5]);
        if (which == 0x00 || which == 0xD0)
            m_selectedB = false;
        else if (which == 0x01 || which == 0xD1)
            m_selectedB = true;
    }
    m_awaitingReply = true;
    // One command on the bus at a time: the next goes after the end of a frame, or after
    // the wait if none comes.
    m_sendTimer->start(kSendRetry, false);
}

bool IcomGeneric::p_tick()
{
    // Every tick is the driver's own: its polls leave from here and the serial base never
    // counts them. A radio that has stopped answering is told by its silence instead: with a
    // poll every 32 ms, ten unanswered polls are only a third of a second.
    const qint64 now = Clock::shared().now().toMSecsSinceEpoch();
    // Reads and clears the mark in one step. The time kept is that of the tick, not of the
    // arrival, so it is late by one tick at most in normal running.
    if (std::exchange(m_heardSinceTick, false))
        m_lastHeardMs = now;
    if (double(now - m_lastHeardMs) / 1000.0 >= kSilenceLimit) {
        p_stoppedResponding();
        return true;
    }
    if (m_broadcastWait > 0) {
        // The hold is counted down only here, so the ticks are also what frees the queue after a
        // broadcast.
        --m_broadcastWait;
        return true;
    }
    if (m_waitingForAmp)
        return true;
    if (p_receivingFrame()) {
        // A frame the radio began and never ended holds the polls for a few ticks only; then
        // it is dropped and polling goes on.
        if (++m_partialHold <= kPartialFrameHoldTicks)
            return true;
        p_log(QStringLiteral("*** Unfinished frame dropped: %1").arg(QString::fromLatin1(m_parser->pendingData().left(kMaxFrame).toHex(' '))));
        // A new parser is how the pending bytes are thrown away. It has no handler until the
        // driver is set on it again.
        m_parser = std::make_unique<CIV::RespParser>();
        m_parser->setHandler(this);
        m_awaitingReply = false;
    }
    m_partialHold = 0;
    // The reads go round: the first is sent and moves to the end.
    const QList<QByteArray>& reads = model().pollCommands;
    if (!reads.isEmpty()) {
        if (m_nextPoll >= reads.size())
            m_nextPoll = 0;
        // The reads bypass the queue: they neither wait for m_awaitingReply nor set it.
        sendBlock(reads.at(m_nextPoll));
        m_nextPoll = (m_nextPoll + 1) % reads.size();
    }
    return true;
}

void IcomGeneric::p_stoppedResponding()
{
    disable();
    if (RadioDelegate* d = radioDelegate())
        d->radioDidNotRespond(int(whichRadio()), kSilenceLimit);
}

// ---- the port ----

void IcomGeneric::enable()
{
    BinaryRadioBase::enable();
}

void IcomGeneric::disable()
{
    m_sendTimer->stop();
    m_ampTimer->stop();
    // Queued commands are dropped, so none of them goes out to the radio at a later enable.
    m_commands.clear();
    m_updates.clear();
    BinaryRadioBase::disable();
}

void IcomGeneric::transportDidOpen()
{
    m_broadcastWait = 0;
    p_resetParse();
    // Zero stands for a VFO never read. The first frequency to arrive then fills both.
    m_vfoA = m_vfoB = 0;
    m_offset = m_newOffset = 0;
    m_newMode = 0;
    m_haveNewMode = false;
    m_newFilter = 1;
    setRadioMode(0);
    m_ritOn = m_xitOn = m_splitOn = false;
    m_ampFound = m_waitingForAmp = false;
    // Arms the one-time selection of B and A that p_apply makes on the first report of split being
    // on.
    m_startup = true;
    m_selectedB = false;
    m_awaitingReply = false;
    m_partialHold = 0;
    m_nextPoll = 0;
    // The silence is counted from the opening, so time spent closed does not make the radio seem
    // gone.
    m_lastHeardMs = Clock::shared().now().toMSecsSinceEpoch();
    m_heardSinceTick = false;
    m_commands.clear();
    m_updates.clear();
    // Each opening starts a parser of its own: nothing of an earlier stream is left in it.
    m_parser = std::make_unique<CIV::RespParser>();
    m_parser->setHandler(this);
    m_ampTimer->start(kAmplifierSearch, false);
}

void IcomGeneric::p_resetParse()
{
    // State 0 skips everything up to the next 0xFE.
    m_state = 0;
    m_fcCount = 0;
    m_fieldLength = 0;
}

// ---- reading ----

void IcomGeneric::handleReply(const QByteArray& chunk)
{
    m_heardSinceTick = true;
    if (chunk.isEmpty()) {
        p_log(QStringLiteral("zero-length data in Icom serialPort:didReceiveData:"));
        return;
    }
    m_parser->appendData(chunk);
    // Updates are applied after the whole chunk is parsed. The swap empties m_updates before
    // p_apply runs, which can itself put commands on the bus.
    m_applying.swap(m_updates);
    for (const Update& u : m_applying)
        p_apply(u);
    m_applying.clear();
    // Nothing is reported until a mode has been read since the opening. From then on m_newMode
    // goes out with every chunk, also when one of our own mode commands has just set it.
    if (m_haveNewMode)
        ReportOnChange::mode(*this, radioModeForCivMode(m_newMode));
    p_report();
    // A frame in this chunk may have freed the bus; the next command then goes now instead of
    // waiting for the timer.
    if (!m_awaitingReply && !m_commands.isEmpty())
        sendCommandToRadio();
}

void IcomGeneric::handlePacket(const CIV::RawPacketPtr& packet)
{
    const QByteArray& frame = packet->data;
    // Each frame is read from its start; its end frees the bus.
    p_resetParse();
    // An oversized frame still ends the wait for a reply, or the queue would stand until the timer
    // fires.
    if (frame.size() > kMaxFrame) {
        p_log(QStringLiteral("*** Frame of %1 bytes dropped").arg(frame.size()));
        m_awaitingReply = false;
        return;
    }
    // Stops before the last byte, the frame's end mark, which p_parseByte must not see: from state
    // 5 on it would count as out of range.
    for (int i = 0; i + 1 < frame.size(); ++i)
        p_parseByte(quint8(frame[i]), frame, i);
    p_resetParse();
    // The echo of our own frame on the line is not the radio's answer: the bus stays ours
    // until the radio's frame (or the wait) ends it.
    if (quint8(frame[3]) != kOwnAddress)
        m_awaitingReply = false;
}

void IcomGeneric::p_parseByte(quint8 b, const QByteArray& frame, int at)
{
    // Collisions: five FC in a row, or the first byte after a shorter run, restart the frame.
    if (b == kFC) {
        if (++m_fcCount >= 5)
            p_resetParse();
        return;
    }
    // After one to four 0xFC the parse starts afresh, and this byte is then read in state 0.
    if (m_fcCount > 0)
        p_resetParse();
    if (b == kFF) {
        p_log(QString::asprintf("*** Blank Memory:0x%02X state:%i ", b, m_state) + captured(frame, at));
        m_state = 0;
        m_awaitingReply = false;
        return;
    }
    // These states expect two decimal digits in a byte: the frequency, the band stack frequency
    // and the offset's first two bytes.
    const bool bcdState = (m_state >= 5 && m_state <= 9) || (m_state >= 203 && m_state <= 207) ||
                          m_state == 401 || m_state == 402;
    // The highest byte with two decimal digits is 0x99. In state 6, 0xA0 fails the first test and
    // 0x1A the second; either ends the frame with no update.
    if ((m_state >= 5 && b >= 0x9A) || (bcdState && !CIV::bcdByteValue(b))) {
        p_log(QString::asprintf("*** Out of range data:0x%02X state:%i ", b, m_state) + captured(frame, at));
        m_state = 0;
        m_awaitingReply = false;
        return;
    }
    const bool toUs = m_dest == kOwnAddress || m_dest == kBroadcast;
    // States 0 to 4 read the header and command, 5 to 9 a frequency, 100 and 101 mode and filter,
    // 200 to 216 a band stack register, 300 split, and 400 to 405 offset, RIT and XIT. A finished
    // or refused frame returns to 0, where the remaining bytes are skipped.
    switch (m_state) {
    case 0:
        if (b == 0xFE) {
            m_fcCount = 0;
            m_state = 1;
        }
        return;
    case 1: m_state = b == 0xFE ? 2 : 0; return;
    case 2:
        m_dest = b;
        // Frames for the other controller address are followed as well, but toUs and the address
        // checks below keep them from making an update.
        if (b == kOwnAddress || b == kOtherController) {
            m_state = 3;
        } else if (b == kBroadcast) {
            // A broadcast holds reads and commands for some ticks, since more may follow while the
            // dial is turned.
            m_broadcastWait = kBroadcastHoldTicks;
            m_state = 3;
        } else {
            if (b == kAmplifier)
                m_waitingForAmp = true;
            // Frames for other addresses are skipped. This includes the echo of our own commands,
            // which carry the radio's address here.
            m_state = 0;
        }
        return;
    case 3:
        m_source = b;
        if (b == kAmplifier)
            m_waitingForAmp = true;
        m_state = b == m_radioAddr ? 4 : 0;
        return;
    case 4:
        m_fieldLength = 0;
        switch (b) {
        case 0x00:
        case 0x01:
            // Commands 0x00 and 0x01 are frequency and mode sent unasked, so they are accepted as
            // broadcasts only; otherwise they are logged as out of sync.
            if (m_dest == kBroadcast) {
                m_state = b == 0x00 ? 5 : 100;
                return;
            }
            break;
        case 0x03: m_state = 5; return;
        case 0x04: m_state = 100; return;
        case 0x0F: m_state = 300; return;
        case 0x1A: m_state = 200; return;
        case 0x21: m_state = 400; return;
        // Known replies with nothing to read, among them 0xFB and 0xFA, by which the radio accepts
        // or refuses a command. They pass without a log line, and their end still frees the bus.
        case 0x14: case 0x27: case 0xFA: case 0xFB: m_state = 0; return;
        default: break;
        }
        p_log(QString::asprintf("*** Out of sync data:0x%02X parse:%i ", b, m_state) + captured(frame, at));
        m_state = 0;
        return;
    case 5: case 6: case 7: case 8:
        p_fieldAppend(b);
        ++m_state;
        return;
    case 9: {
        p_fieldAppend(b);
        m_state = 0;
        // The five bytes hold two digits each, lowest first: 00 40 07 14 00 is 14074000 Hz.
        const auto f = CIV::Frequency::decode(p_field());
        if (!f || !toUs)
            return;
        const quint64 hz = f->value;
        // Done while parsing, not in p_apply, so VFO A gets a starting value even when B is the
        // selected one.
        if (m_vfoA == 0)
            m_vfoA = hz;
        const bool broadcast = m_dest == kBroadcast;
        const quint8 last = m_lastCommandByte;
        m_updates.push_back({Update::Frequency, broadcast, last, qint64(hz)});
        return;
    }
    case 100: m_newMode = b & 0x1F; m_state = 101; return;
    case 101:
        m_newFilter = b & 0x03;
        // The update is made by the filter byte, so a mode frame without one reports nothing.
        if (toUs)
            m_updates.push_back({Update::Mode});
        m_state = 0;
        return;
    case 200: m_state = b == 0x01 ? 201 : 0; return;
    case 201:
        // Band codes are decimal digits, 01 to 09 and 10 to 12, hence the gap between the two
        // ranges.
        if ((b >= 0x01 && b <= 0x09) || (b >= 0x10 && b <= 0x12)) {
            m_newBandCode = b;
            m_state = 202;
        } else {
            m_state = 0;
        }
        return;
    case 202:
        if (b != 0x01)
            p_log(QStringLiteral("Register error:%1").arg(b));
        m_fieldLength = 0;
        m_state = 203;
        return;
    case 203: case 204: case 205: case 206: case 207:
        p_fieldAppend(b);
        ++m_state;
        return;
    // Nine bytes after the frequency are passed over unread. The frequency is decoded only when
    // the last of them arrives, so a shorter register gives no update.
    case 208: case 209: ++m_state; return;
    case 210: case 211: case 212: case 213: case 214: case 215: ++m_state; return;
    case 216: {
        m_state = 0;
        const auto f = CIV::Frequency::decode(p_field());
        if (m_dest != kOwnAddress || !f)
            return;
        const quint64 hz = f->value;
        m_updates.push_back({Update::BandStack, false, 0, qint64(hz)});
        return;
    }
    case 300:
        m_state = 0;
        if (m_dest == kOwnAddress) {
            const bool on = b == 0x01;
            m_updates.push_back({Update::Split, on});
        }
        return;
    case 400:
        m_state = 0;
        if (m_dest != kOwnAddress)
            return;
        // The sub-command chooses the field: 0x00 is the offset, 0x01 RIT and 0x02 XIT. Any other
        // ends the frame.
        if (b == 0x00) {
            m_fieldLength = 0;
            m_state = 401;
        } else if (b == 0x01) {
            m_state = 404;
        } else if (b == 0x02) {
            m_state = 405;
        }
        return;
    case 401: case 402:
        p_fieldAppend(b);
        ++m_state;
        return;
    case 403: {
        m_state = 0;
        // The third byte is the sign, after two bytes of digits, lowest first: 50 01 00 is +150
        // Hz.
        p_fieldAppend(b);
        const auto o = CIV::RitXitOffset::decode(p_field());
        if (!o)
            return;
        const qint64 value = o->value;
        m_updates.push_back({Update::Offset, false, 0, value});
        return;
    }
    case 404:
    case 405: {
        const bool on = b == 0x01;
        // Must be read before the state is cleared, since the state alone tells RIT from XIT.
        const bool rit = m_state == 404;
        m_state = 0;
        m_updates.push_back({rit ? Update::Rit : Update::Xit, on});
        return;
    }
    default: m_state = 0; return;
    }
}

void IcomGeneric::p_apply(const Update& u)
{
    switch (u.kind) {
    case Update::Frequency:
        // The frequency read or broadcast is the selected VFO's; VFO B takes it too while it
        // was never set.
        if (m_selectedB)
            m_vfoB = quint64(u.value);
        else
            m_vfoA = quint64(u.value);
        if (m_vfoB == 0)
            m_vfoB = quint64(u.value);
        break;
    case Update::Mode: m_haveNewMode = true; break;
    case Update::BandStack:
        // Reading the register does not tune the radio, so its frequency is written back as a
        // command. The VFO is set first because SetVfoA builds its frame from m_vfoA.
        m_vfoA = m_vfoB = quint64(u.value);
        p_select(false);
        placeRadioCmdInQue(SetVfoA);
        break;
    case Update::Split:
        m_splitOn = u.flag;
        // VFO B's frequency can be read only while B is selected. Selecting B and then A once lets
        // a read in between pick it up and leaves A selected.
        if (u.flag && m_startup) {
            placeRadioCmdInQue(SelectB);
            placeRadioCmdInQue(SelectA);
            m_startup = false;
        }
        break;
    case Update::Offset: m_offset = u.value; break;
    case Update::Rit: m_ritOn = u.flag; break;
    case Update::Xit: m_xitOn = u.flag; break;
    }
}

void IcomGeneric::p_report()
{
    // The sum is signed so that a negative offset lowers the frequency: 14025000 with -200 and RIT
    // on is reported as 14024800.
    ReportOnChange::mainReceive(*this, quint64(qint64(m_vfoA) + (m_ritOn ? m_offset : 0)));
    ReportOnChange::transmit(*this, quint64(qint64(m_splitOn ? m_vfoB : m_vfoA) + (m_xitOn ? m_offset : 0)));
}

// ---- operations ----

void IcomGeneric::p_select(bool b)
{
    placeRadioCmdInQue(b ? SelectB : SelectA);
    p_resendModeAfterSelect();
}

void IcomGeneric::p_resendModeAfterSelect()
{
    // Sends the mode again so that the newly selected VFO has it too. It is left out while
    // m_newMode differs from the reported mode, as it does before the first mode is read.
    if (m_haveNewMode && radioModeForCivMode(m_newMode) == radioMode())
        placeRadioCmdInQue(SetMode);
}

void IcomGeneric::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (!isSupportedFrequency(rx) || !isSupportedFrequency(tx))
        return;
    m_vfoA = rx;
    // Subtracting the smaller from the larger keeps the unsigned result from wrapping.
    const quint64 apart = rx > tx ? rx - tx : tx - rx;
    if (tx == rx) {
        m_newOffset = 0;
        placeRadioCmdInQue(SetOffset);
        p_select(false);
        placeRadioCmdInQue(SetVfoA);
        if (m_splitOn)
            placeRadioCmdInQue(SplitOff);
    } else if (apart > 999) {
        m_vfoB = tx;
        m_newOffset = 0;
        placeRadioCmdInQue(SetOffset);
        if (m_ritOn)
            placeRadioCmdInQue(RitOff);
        if (m_xitOn)
            placeRadioCmdInQue(XitOff);
        // B is selected and set before A, so the sequence ends with A selected and split is
        // switched on with both frequencies in place. The split, RIT and XIT flags themselves
        // change only when the radio reports them.
        p_select(true);
        placeRadioCmdInQue(SetVfoB);
        p_select(false);
        placeRadioCmdInQue(SetVfoA);
        if (!m_splitOn)
            placeRadioCmdInQue(SplitOn);
    } else {
        m_newOffset = qint64(tx) - qint64(rx);
        placeRadioCmdInQue(SetOffset);
        if (!m_ritOn)
            placeRadioCmdInQue(RitOn);
        if (m_xitOn)
            placeRadioCmdInQue(XitOff);
        p_select(false);
        placeRadioCmdInQue(SetVfoA);
        if (m_splitOn)
            placeRadioCmdInQue(SplitOff);
    }
    if (!qsoModeName.isEmpty()) {
        // Comes after the frequency steps, whose p_select may resend the old mode and which leave
        // VFO A selected. The sideband choice goes by the transmit frequency.
        m_newMode = civModeForRadioMode(RadioModes::radioModeFromQsoMode(RadioModes::qsoModeFromName(qsoModeName), tx));
        placeRadioCmdInQue(SetMode);
    }
}

void IcomGeneric::changeModeToCW()
{
    m_newMode = UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? 0x07 : 0x03;
    placeRadioCmdInQue(SetMode);
}

void IcomGeneric::changeModeToSSB()
{
    m_newMode = transmitFrequency() >= 14000000 ? 0x01 : 0x00;
    placeRadioCmdInQue(SetMode);
}

void IcomGeneric::changeModeToFSK()
{
    m_newMode = 0x04;
    placeRadioCmdInQue(SetMode);
}

void IcomGeneric::changeModeToFM()
{
    m_newMode = 0x05;
    placeRadioCmdInQue(SetMode);
}

void IcomGeneric::p_step(bool b, bool up)
{
    const quint64 step = (radioMode() == 1 || radioMode() == 2) ? 50 : 20;
    quint64& vfo = b ? m_vfoB : m_vfoA;
    // The stored frequency moves at once, so quick repeated steps add up without waiting for a
    // reply. Stepping down stops at 0 instead of wrapping.
    vfo = up ? vfo + step : (vfo > step ? vfo - step : 0);
    p_select(b);
    placeRadioCmdInQue(b ? SetVfoB : SetVfoA);
}

void IcomGeneric::vfoAUp() { p_step(false, true); }
void IcomGeneric::vfoADown() { p_step(false, false); }
void IcomGeneric::vfoBUp() { p_step(true, true); }
void IcomGeneric::vfoBDown() { p_step(true, false); }

void IcomGeneric::vfoAToB()
{
    // The copy command names no source, so the VFO to copy from is selected first.
    p_select(false);
    placeRadioCmdInQue(CopyVfo);
}

void IcomGeneric::vfoBToA()
{
    p_select(true);
    placeRadioCmdInQue(CopyVfo);
}

void IcomGeneric::vfoReverse()
{
    // The stored VFOs are not exchanged here; the new frequency comes with the next read.
    p_queue(p_frame(0x07, QByteArray::fromHex("B0")));
    sendCommandToRadio();
}

void IcomGeneric::changeBand(int band)
{
    int code = 0;
    for (int i = 0; i < m_bandCodes.size(); i += 2)
        if (m_bandCodes[i] == band)
            code = m_bandCodes[i + 1];
    // Zero means the band has no code in this radio's list, and nothing is sent.
    if (code == 0)
        return;
    if (m_splitOn)
        placeRadioCmdInQue(SplitOff);
    // The answer comes back as a BandStack update, and only p_apply then moves the VFO to the
    // frequency found in the register.
    m_newBandCode = code;
    placeRadioCmdInQue(ReadBandStack);
}

// The toggles go by the state the radio last reported, so a second call before the next report
// sends the same command again.
void IcomGeneric::toggleSplit() { placeRadioCmdInQue(m_splitOn ? SplitOff : SplitOn); }
void IcomGeneric::toggleRIT() { placeRadioCmdInQue(m_ritOn ? RitOff : RitOn); }
void IcomGeneric::toggleXIT() { placeRadioCmdInQue(m_xitOn ? XitOff : XitOn); }

void IcomGeneric::ritXitReverse()
{
    toggleRIT();
    toggleXIT();
}

void IcomGeneric::ritXitClear()
{
    m_newOffset = 0;
    placeRadioCmdInQue(SetOffset);
}

void IcomGeneric::ritXitUp()
{
    // Steps from the offset the radio last reported, not from the one last asked for: 100 Hz in
    // modes 1 and 2, otherwise 20 Hz.
    m_newOffset = m_offset + ((radioMode() == 1 || radioMode() == 2) ? 100 : 20);
    placeRadioCmdInQue(SetOffset);
}

void IcomGeneric::ritXitDown()
{
    m_newOffset = m_offset - ((radioMode() == 1 || radioMode() == 2) ? 100 : 20);
    placeRadioCmdInQue(SetOffset);
}

void IcomGeneric::transmitMode() { placeRadioCmdInQue(Transmit); }
void IcomGeneric::receiveMode() { placeRadioCmdInQue(Receive); }
