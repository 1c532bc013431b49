// The Ten-Tec types ("TenTec Omni VII", "TenTec Eagle", "TenTec Omni VI").
#include "radio/families/TenTec.h"

#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "radio/RadioTypes.h"
#include "radio/families/ReportOnChange.h"

#include <QLoggingCategory>
#include <algorithm>
#include <utility>

namespace {

// Drives three transceivers over three protocols: binary frequencies behind ASCII letters, lines
// of decimal text, and CI-V style frames. The polls listed in rows() bring replies to each
// driver's handleReply, from which the VFO and split fields are filled and frequencies and mode
// passed on through ReportOnChange. The change and VFO methods send commands and leave those
// fields alone, so the fields move when the radio next answers. The registrations at the end join
// each driver to its row by the family string.
constexpr quint64 kUpperSidebandFrom = 14000000;
constexpr char kCR = '\r';

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Printable ASCII as it is, everything else as <HH>, so a log line never carries raw bytes.
QString shown(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes) {
        // Taken as uchar because a plain char may be signed, and bytes from 0x80 up would then be
        // negative in the tests and the hex output.
        const uchar u = uchar(c);
        if (u >= 0x20 && u < 0x7F)
            out += QLatin1Char(char(u));
        else
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

RadioModel tenTecRow(const char* name, int place, const char* family, qint32 baud, bool rtsCts, double poll,
                     QList<QByteArray> polls, FrameRule framing, QSet<RadioOp> ops)
{
    RadioModel m;
    m.name = QString::fromLatin1(name);
    m.maker = QStringLiteral("TenTec");
    m.place = place;
    m.family = QString::fromLatin1(family);
    m.line.baudRate = baud;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = 1;
    m.line.flowControl = rtsCts;
    m.pollInterval = poll;
    m.pollCommands = std::move(polls);
    m.framing = framing;
    m.ops = std::move(ops);
    return m;
}

} // namespace

// ---- Omni VII ----

TenTecOmni7::TenTecOmni7(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : BinaryRadioBase(model, slot, parent)
{
    setMainReceiveFrequency(0);
    setTransmitFrequency(0);
    // Heard after the base has cut this read at its CRs.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] { p_endOfRead(); });
}

// High byte first: 14,025,000 Hz gives 00 D6 01 28. The cast keeps the low 32 bits, so hz must
// stay below 4,294,967,296.
QByteArray TenTecOmni7::frequencyField(quint64 hz)
{
    const quint32 v = quint32(hz);
    QByteArray out(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

// Matches the digits the mode commands send: 2 and 1 are the sidebands, 3 and 5 the two kinds of
// CW. A digit not listed gives 9.
quint64 TenTecOmni7::mapModeCode(char digit)
{
    switch (digit) {
    case '1': return 2;
    case '2': return 1;
    case '3': return 4;
    case '5': return 3;
    default: return 9;
    }
}

void TenTecOmni7::transportDidOpen()
{
    m_reply.clear();
}

// A frequency byte can itself be 0x0D, as in 14,028,032 Hz, which is 00 D6 0D 00. The CR framing
// then cuts one reply into several pieces, so they are collected here and read together in
// p_endOfRead.
void TenTecOmni7::handleReply(const QByteArray& piece)
{
    m_reply += piece;
}

// Reads the joined pieces by their first letter and then reports both frequencies, whatever the
// letter was. With no piece cut from this read it returns before the reset, so a part reply stays
// in the framer for the next read.
void TenTecOmni7::p_endOfRead()
{
    if (m_reply.isEmpty())
        return;
    // One reply per read, as the radio answers one poll at a time: whatever else the buffer
    // held goes with it.
    const QByteArray r = std::exchange(m_reply, {});
    framer().reset();
    const char first = r.at(0);
    if ((first == 'A' || first == 'B') && r.size() >= 5) {
        quint64 hz = 0;
        for (int i = 1; i <= 4; ++i)
            hz = (hz << 8) | quint8(r[i]);
        (first == 'A' ? m_vfoA : m_vfoB) = hz;
    } else if (first == 'M' && r.size() >= 2) {
        ReportOnChange::mode(*this, mapModeCode(r[1]));
    } else if (first == 'N' && r.size() >= 2) {
        const bool on = r[1] == 1;
        if (on != m_splitOn)
            qCInfo(lcRadioBase, "split state changed to %d", int(on));
        m_splitOn = on;
        sendBlock(QByteArrayLiteral("?A\r"));
    } else {
        warnOncePerConnection(QString::asprintf("Unexpected Omni 7 response: %s", qUtf8Printable(shown(r))));
    }
    ReportOnChange::mainReceive(*this, m_vfoA);
    // With split on, VFO B is the transmit frequency, so a split reply alone can change it without
    // a new A or B reply.
    ReportOnChange::transmit(*this, m_splitOn ? m_vfoB : m_vfoA);
}

// A zero frequency is skipped, and a tx of 0 leaves split as it is. With both at 14,025,000 it
// sends split off, then *A; with tx at 14,030,000 it sends *A, split on, then *B.
void TenTecOmni7::changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName)
{
    const quint32 rx = quint32(rxHz), tx = quint32(txHz);
    if (rx != 0) {
        // The length 4 is given because the zero byte would otherwise end the string right after
        // *N.
        if (tx == rx)
            sendBlock(QByteArray("*N\x00\r", 4)); // split off
        const QByteArray command = "*A" + frequencyField(rx) + kCR;
        qCInfo(lcRadioBase, "setVFOA command: %s", qUtf8Printable(hexText(command)));
        sendBlock(command);
    }
    if (tx != 0 && tx != rx) {
        sendBlock(QByteArray("*N\x01\r", 4)); // split on
        sendBlock("*B" + frequencyField(tx) + kCR);
    }
    if (qsoModeName == QLatin1String("CW"))
        changeModeToCW();
    else if (qsoModeName == QLatin1String("SSB"))
        p_sideband(tx != 0 ? tx : (rx != 0 ? rx : transmitFrequency()));
}

void TenTecOmni7::changeModeToCW()
{
    const bool upper = UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
    sendBlock(upper ? QByteArrayLiteral("*M33\r") : QByteArrayLiteral("*M55\r"));
}

void TenTecOmni7::changeModeToSSB()
{
    p_sideband(transmitFrequency());
}

// The limit itself counts as upper sideband: 13,999,999 Hz sends *M22, 14,000,000 Hz sends *M11.
void TenTecOmni7::p_sideband(quint64 txHz)
{
    sendBlock(txHz < kUpperSidebandFrom ? QByteArrayLiteral("*M22\r") : QByteArrayLiteral("*M11\r"));
}

// Copies by writing the last reported B frequency to A, so a ?B reply must have come first. m_vfoA
// follows once the radio answers ?A.
void TenTecOmni7::vfoBToA()
{
    sendBlock("*A" + frequencyField(m_vfoB) + kCR);
}

// Sending does not alter the stored pair, so the second block still carries the old A frequency.
void TenTecOmni7::vfoReverse()
{
    sendBlock("*A" + frequencyField(m_vfoB) + kCR);
    sendBlock("*B" + frequencyField(m_vfoA) + kCR);
}

// ---- Eagle ----

TenTecEagle::TenTecEagle(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent)
{
    setMainReceiveFrequency(0);
    setTransmitFrequency(0);
}

// The sidebands are numbered the other way round from the Omni VI: 0 is upper and 1 is lower.
// Digits outside the table give 9.
quint64 TenTecEagle::mapModeCode(int digit)
{
    static const quint64 modes[6] = {2, 1, 9, 3, 7, 8};
    return digit >= 0 && digit <= 5 ? modes[digit] : 9;
}

void TenTecEagle::transportDidOpen()
{
    m_vfoA = 0;
    m_vfoB = 0;
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
    setRadioMode(0);
}

void TenTecEagle::handleReply(const QByteArray& reply)
{
    QByteArray line = reply;
    if (line.endsWith(kCR))
        line.chop(1);
    if (line.isEmpty())
        return;
    // Bytes outside ASCII make no reply of the radio's: the line is logged and dropped.
    const bool ascii = std::all_of(line.cbegin(), line.cend(), [](char c) { return uchar(c) < 0x80; });
    // Writes the value only when the whole run is decimal digits. It does not check the length, so
    // line.size() must be tested before the call.
    const auto digits = [&line](int from, int count, quint64* value) {
        quint64 v = 0;
        for (int i = from; i < from + count; ++i) {
            if (line[i] < '0' || line[i] > '9')
                return false;
            v = v * 10 + quint64(line[i] - '0');
        }
        *value = v;
        return true;
    };
    quint64 hz = 0;
    // Three prefix characters and eight digits make 11: @AF14025000 gives 14,025,000. A bad digit
    // fails the whole condition, so the line ends in the warning below and the VFO keeps its
    // value.
    if (ascii && (line.startsWith("@AF") || line.startsWith("@BF")) && line.size() >= 11 && digits(3, 8, &hz)) {
        (line[1] == 'A' ? m_vfoA : m_vfoB) = hz;
        handlePotentialFrequencyChanges();
    } else if (ascii && line.startsWith("@KV") && line.size() >= 6) {
        // The sixth character names the transmit VFO, as in the commands *KVAAA and *KVAAB: with A
        // the radio transmits where it receives, otherwise on B.
        m_isTransceive = line[5] == 'A';
        handlePotentialFrequencyChanges();
    } else if (ascii && line.startsWith("@RMM") && line.size() >= 5) {
        const char c = line[4];
        handlePotentialModeChange(c >= '0' && c <= '9' ? c - '0' : 0);
    } else {
        warnOncePerConnection(QString::asprintf("%s Unhandled poll response: %s", "serialPortDidReceiveData",
                  qUtf8Printable(shown(line))));
    }
}

void TenTecEagle::handlePotentialFrequencyChanges()
{
    qCDebug(lcRadioBase, "handlePotentialFrequencyChanges");
    ReportOnChange::mainReceive(*this, m_vfoA);
    ReportOnChange::transmit(*this, m_isTransceive ? m_vfoA : m_vfoB);
}

void TenTecEagle::handlePotentialModeChange(int digit)
{
    qCDebug(lcRadioBase, "handlePotentialModeChange:");
    ReportOnChange::mode(*this, mapModeCode(digit));
}

void TenTecEagle::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    // Both frequencies must lie in a known band, or nothing is sent, the mode included.
    if (RadioBands::bandForFrequency(rx) == 0 || RadioBands::bandForFrequency(tx) == 0)
        return;
    // Padded to eight digits, the width handleReply reads back: 7,030,000 goes out as *AF07030000.
    sendCommand(QStringLiteral("*AF%1\r").arg(rx, 8, 10, QLatin1Char('0')));
    if (tx != rx) {
        sendCommand(QStringLiteral("*BF%1\r").arg(tx, 8, 10, QLatin1Char('0')));
        sendCommand(QStringLiteral("*KVAAB\r"));
    } else {
        sendCommand(QStringLiteral("*KVAAA\r"));
    }
    if (qsoModeName == QLatin1String("SSB")) {
        // The values 1 and 2 are what mapModeCode gives for lower and upper sideband, so no mode
        // command goes out when the radio has already reported the right one.
        const quint64 sideband = tx < kUpperSidebandFrom ? 1 : 2;
        if (radioMode() != sideband)
            p_sideband(tx);
    } else if (radioMode() != 3) {
        changeModeToCW();
    }
}

void TenTecEagle::changeModeToCW()
{
    sendCommand(QStringLiteral("*RMM2\r"));
}

void TenTecEagle::changeModeToSSB()
{
    p_sideband(transmitFrequency());
}

void TenTecEagle::p_sideband(quint64 txHz)
{
    sendCommand(txHz < kUpperSidebandFrom ? QStringLiteral("*RMM1\r") : QStringLiteral("*RMM0\r"));
}

// ---- Omni VI ----

TenTecOmni6::TenTecOmni6(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : BinaryRadioBase(model, slot, parent)
{
    setMainReceiveFrequency(0);
    setTransmitFrequency(0);
    m_parser = std::make_unique<CIV::RespParser>();
    m_parser->setHandler(this);
}

// Takes digit pairs from the low end: 14,025,000 becomes 00 50 02 14 00. Ten digits fit; higher
// ones are dropped.
QByteArray TenTecOmni6::frequencyField(quint64 hz)
{
    QByteArray out(5, Qt::Uninitialized);
    quint64 v = hz;
    for (int i = 0; i < 5; ++i) {
        const int pair = int(v % 100);
        v /= 100;
        out[i] = char(((pair / 10) << 4) | (pair % 10));
    }
    return out;
}

quint64 TenTecOmni6::mapModeCode(quint8 code)
{
    static const quint64 modes[6] = {1, 2, 9, 3, 5, 8};
    return code <= 5 ? modes[code] : 9;
}

// The body is a command byte with its data: 0603 becomes FE FE 04 E0 06 03 FD.
QByteArray TenTecOmni6::frame(const QByteArray& body) const
{
    return QByteArray::fromHex("FEFE04E0") + body + char(0xFD);
}

QString TenTecOmni6::connectionProperties() const
{
    return BinaryRadioBase::connectionProperties() + QStringLiteral(" RTS/CTS");
}

void TenTecOmni6::transportDidOpen()
{
    m_pending.clear();
    // A fresh parser: nothing of the last session's stream is left in it.
    m_parser = std::make_unique<CIV::RespParser>();
    // The handler was set on the old parser, so the new one must be given it again or handlePacket
    // would hear nothing.
    m_parser->setHandler(this);
}

void TenTecOmni6::handleReply(const QByteArray& chunk)
{
    m_pending += chunk;
    // The radio's frames are read once 16 bytes are at hand.
    if (m_pending.size() + m_parser->pendingData().size() < 16)
        return;
    qCDebug(lcRadioBase, "Omni VI processing response from radio: %s of length %lu",
            qUtf8Printable(hexText(m_parser->pendingData() + m_pending)),
            static_cast<unsigned long>(m_parser->pendingData().size() + m_pending.size()));
    m_parser->appendData(std::exchange(m_pending, {}));
    // The reports come after the parser has been fed, because handlePacket changes the fields they
    // read.
    ReportOnChange::mainReceive(*this, m_vfoA);
    // The transmit frequency: VFO B when split, else the VFO in use.
    ReportOnChange::transmit(*this, (m_splitOn || m_activeVfo == 1) ? m_vfoB : m_vfoA);
}

// A frame is two FE bytes, receiver, sender, command, data and FD. Byte 3 is therefore 04 in the
// radio's frames and E0 in ours.
void TenTecOmni6::handlePacket(const CIV::RawPacketPtr& packet)
{
    const QByteArray& f = packet->data;
    if (f.size() < 6 || quint8(f[3]) != 0x04)
        return; // not from the radio: the echo of our own commands among them
    const quint8 command = quint8(f[4]);
    // Six bytes leave no room for data, so the command byte is itself read as a status: bit 1 is
    // the VFO in use, bit 0 is split. 0x02 means VFO B without split, 0x01 VFO A with split.
    if (f.size() == 6) {
        m_activeVfo = (command >> 1) & 1;
        m_splitOn = (command & 1) != 0;
        return;
    }
    if ((command == 0x00 || command == 0x03) && f.size() >= 10) {
        quint64 hz = 0, weight = 1;
        // Low pair first: 00 50 02 14 adds 0, 5,000, 20,000 and 14,000,000 to make 14,025,000. A
        // nibble above 9 returns before anything is stored. The result goes to the VFO that the
        // last status frame named.
        for (int i = 5; i <= 8; ++i) {
            const int high = quint8(f[i]) >> 4, low = quint8(f[i]) & 0x0F;
            if (high > 9 || low > 9)
                return; // not a frequency
            hz += quint64(low) * weight + quint64(high) * weight * 10;
            weight *= 100;
        }
        (m_activeVfo == 1 ? m_vfoB : m_vfoA) = hz;
    } else if (command == 0x04) {
        ReportOnChange::mode(*this, mapModeCode(quint8(f[5])));
    }
}

void TenTecOmni6::changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName)
{
    // Only the receive frequency is written to the radio; txHz serves just to choose the sideband.
    if (quint32(rxHz) != 0) {
        const QByteArray command = frame('\x05' + frequencyField(rxHz));
        qCInfo(lcRadioBase, "setVFO A command: %s", qUtf8Printable(hexText(command)));
        sendBlock(command);
    }
    if (qsoModeName == QLatin1String("CW"))
        changeModeToCW();
    else if (qsoModeName == QLatin1String("SSB"))
        p_sideband(txHz != 0 ? txHz : (rxHz != 0 ? rxHz : transmitFrequency()));
}

void TenTecOmni6::changeModeToCW()
{
    sendBlock(frame(QByteArray::fromHex("0603")));
}

void TenTecOmni6::changeModeToSSB()
{
    p_sideband(transmitFrequency());
}

void TenTecOmni6::p_sideband(quint64 txHz)
{
    sendBlock(frame(QByteArray::fromHex(txHz < kUpperSidebandFrom ? "0600" : "0601")));
}

// Selects VFO B, makes the two VFOs equal, and returns to A if A was in use. B must be selected
// first, or the copy would run from A to B.
void TenTecOmni6::vfoBToA()
{
    sendBlock(frame(QByteArray::fromHex("0701")));
    sendBlock(frame(QByteArray::fromHex("07A0")));
    if (m_activeVfo == 0)
        sendBlock(frame(QByteArray::fromHex("0700")));
}

// The radio does the exchange itself; the stored frequencies follow with later replies.
void TenTecOmni6::vfoReverse()
{
    sendBlock(frame(QByteArray::fromHex("07B0")));
}

// ---- the rows ----

QList<RadioModel> TenTecFamily::rows()
{
    // The operations must match what a driver overrides: the Eagle has no vfoBToA or vfoReverse of
    // its own, so its row gets the mode operations only.
    const QSet<RadioOp> modes{RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB};
    const QSet<RadioOp> vfos = modes + QSet<RadioOp>{RadioOp::VfoBToA, RadioOp::VfoReverse};
    // The Omni VI takes raw chunks because its own parser finds the frames; the other two are cut
    // at CRs.
    return {
        tenTecRow("TenTec Omni VI", 10, "TenTecOmni6", 9600, true, 1.0,
                  {QByteArray::fromHex("FEFE04E017FD"), QByteArray::fromHex("FEFE04E003FD")}, FrameRule::chunks(), vfos),
        tenTecRow("TenTec Omni VII", 20, "TenTecOmni7", 57600, true, 1.0, {"?A\r", "?B\r", "?M\r", "?N\r"},
                  FrameRule::carriageReturn(), vfos),
        tenTecRow("TenTec Eagle", 30, "TenTecEagle", 57600, false, 0.2, {"?AF\r", "?BF\r", "?KV\r", "?RMM\r"},
                  FrameRule::carriageReturn(), modes),
    };
}

namespace {
// Collects the rows whose family string equals the given name. The two spellings must agree, or
// the family ends up with no rows.
template <typename Driver>
RadioTypes::Family tenTecFamily(const char* name)
{
    RadioTypes::Family family;
    family.name = QString::fromLatin1(name);
    // The radio is made without a parent, so the caller of the factory has to own it.
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new Driver(model, slot);
    };
    for (const RadioModel& row : TenTecFamily::rows())
        if (row.family == family.name)
            family.rows.append(row);
    return family;
}
} // namespace

QL_REGISTER_RADIO_FAMILY(TenTecOmni7)
{
    return tenTecFamily<TenTecOmni7>("TenTecOmni7");
}

QL_REGISTER_RADIO_FAMILY(TenTecEagle)
{
    return tenTecFamily<TenTecEagle>("TenTecEagle");
}

QL_REGISTER_RADIO_FAMILY(TenTecOmni6)
{
    return tenTecFamily<TenTecOmni6>("TenTecOmni6");
}
