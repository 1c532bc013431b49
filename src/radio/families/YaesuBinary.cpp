// The binary-CAT Yaesu types ("FT-100", "FT-817", "FT-818", "FT-847", "FT-857", "FT-897",
// "FT-1000D", "FT-1000MP"): one family per protocol variant, all in this file.
#include "radio/families/YaesuBinary.h"

#include "platform/UserDefaults.h"
#include "radio/RadioTypes.h"
#include "radio/families/ReportOnChange.h"

namespace {

// Talks to several generations of radios in blocks of five bytes, four parameters and then an
// opcode. The base class turns a tuning or mode request into blocks and sends them in order, while
// the drivers supply the mode blocks at construction and the tuning sequence through
// frequencyBlocks. Status replies, asked for by the poll block in the row, go to handleReply,
// where each layout is decoded and passed on through ReportOnChange. One driver can serve two
// rows, as YaesuFT817 and YaesuFT897 do.
constexpr quint64 kUpperSidebandFrom = 14000000;

RadioModel yaesuRow(const char* name, int place, const char* family, qint32 baud, int stopBits, double poll,
                    QByteArray pollBlock, FrameRule framing, QList<int> bands, QSet<RadioOp> ops)
{
    RadioModel m;
    m.name = QString::fromLatin1(name);
    m.maker = QStringLiteral("Yaesu");
    m.place = place;
    m.family = QString::fromLatin1(family);
    m.line.baudRate = baud;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = stopBits;
    m.pollInterval = poll;
    m.pollCommands = {std::move(pollBlock)};
    m.framing = framing;
    m.bands = std::move(bands);
    m.ops = std::move(ops);
    return m;
}

QByteArray hexBlock(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Joins up to four bytes, high byte first. Nothing is checked here, so b must hold at least from +
// count bytes.
quint32 bigEndian(QByteArrayView b, int from, int count)
{
    quint32 v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | quint8(b[from + i]);
    return v;
}

} // namespace

// ---- the protocol ----

YaesuBinaryRadio::YaesuBinaryRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, bool bigEndian,
                                   ModeBlocks blocks, QObject* parent)
    : BinaryRadioBase(model, slot, parent), m_bigEndian(bigEndian), m_blocks(std::move(blocks))
{
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
}

QByteArray YaesuBinaryRadio::block(quint8 p1, quint8 p2, quint8 p3, quint8 p4, quint8 opcode)
{
    QByteArray b(5, Qt::Uninitialized);
    b[0] = char(p1);
    b[1] = char(p2);
    b[2] = char(p3);
    b[3] = char(p4);
    b[4] = char(opcode);
    return b;
}

// Eight BCD digits in units of 10 Hz: 14,025,000 Hz is 01402500, sent as 01 40 25 00 when
// bigEndian is true and as 00 25 40 01 when not. The last digit of hz is cut off, not rounded.
QByteArray YaesuBinaryRadio::frequencyBytes(quint64 hz, bool bigEndian)
{
    quint64 tens = (hz / 10) % 100000000ull;
    QByteArray out(4, Qt::Uninitialized);
    for (int i = 3; i >= 0; --i) {
        const int pair = int(tens % 100);
        tens /= 100;
        out[bigEndian ? i : 3 - i] = char(((pair / 10) << 4) | (pair % 10));
    }
    return out;
}

// Reverses the big-endian form of frequencyBytes: 01 40 25 00 gives 14,025,000. On a short record
// or a nibble above 9 it returns false and leaves *hz alone. It asks for four bytes only, so a
// caller that also reads the mode at index 4 must make sure of the fifth.
bool YaesuBinaryRadio::decodeBcdRecord(QByteArrayView record, quint64* hz)
{
    if (record.size() < 4)
        return false;
    quint64 tens = 0;
    for (int i = 0; i < 4; ++i) {
        const int high = quint8(record[i]) >> 4, low = quint8(record[i]) & 0x0F;
        if (high > 9 || low > 9)
            return false;
        tens = tens * 100 + quint64(high * 10 + low);
    }
    *hz = tens * 10;
    return true;
}

void YaesuBinaryRadio::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    // Every block is written on its own, whole, in order.
    for (const QByteArray& b : frequencyBlocks(rx, tx))
        sendBlock(b);
    // The mode goes out after the frequency blocks. A name other than these three leaves the
    // radio's mode as it is.
    if (qsoModeName == QLatin1String("CW"))
        changeModeToCW();
    else if (qsoModeName == QLatin1String("SSB"))
        // The sideband of the frequency being tuned to, not of the one the radio last reported.
        sendSideband(tx != 0 ? tx : (rx != 0 ? rx : transmitFrequency()));
    else if (qsoModeName == QLatin1String("FM"))
        changeModeToFM();
}

void YaesuBinaryRadio::changeModeToCW()
{
    // Read at each call, so a changed preference applies from the next CW command.
    const bool upper = UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
    sendBlock(upper ? m_blocks.cwUpper : m_blocks.cwLower);
}

void YaesuBinaryRadio::changeModeToSSB()
{
    sendSideband(transmitFrequency());
}

// The limit itself counts as upper sideband: 13,999,999 Hz sends the lsb block, 14,000,000 Hz the
// usb block.
void YaesuBinaryRadio::sendSideband(quint64 txHz)
{
    sendBlock(txHz < kUpperSidebandFrom ? m_blocks.lsb : m_blocks.usb);
}

// Drivers built with an empty fm block, such as YaesuFT817 and YaesuFT100, send nothing here.
void YaesuBinaryRadio::changeModeToFM()
{
    if (!m_blocks.fm.isEmpty())
        sendBlock(m_blocks.fm);
}

// ---- FT-847 ----

YaesuFT847::YaesuFT847(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuBinaryRadio(model, slot, true,
                       {hexBlock("0200000007"), hexBlock("0300000007"), hexBlock("0000000007"),
                        hexBlock("0100000007"), hexBlock("8800000007")},
                       parent)
{
    // Heard after the base has cut this read's records: the rest of a read that gave one is
    // dropped.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] {
        // A read of seven bytes gives one record and its last two bytes are dropped. A read of
        // three gives none, so they stay in the framer and the next read can complete them.
        if (m_tookRecord)
            framer().reset();
        m_tookRecord = false;
    });
}

// A code with the top bit set reads as the same mode as its plain form: 0x82 as 0x02, 0x88 as
// 0x08.
quint64 YaesuFT847::mapModeCode(quint8 code)
{
    switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: case 0x82: return 4;
    case 0x03: case 0x83: return 3;
    case 0x08: case 0x88: return 8;
    default: return 9;
    }
}

// The four frequency bytes and the opcode make up the block. A zero frequency adds no block, and
// neither does a tx equal to rx.
QList<QByteArray> YaesuFT847::frequencyBlocks(quint64 rx, quint64 tx) const
{
    QList<QByteArray> out;
    if (rx != 0)
        out << bcd(rx) + char(0x01);
    if (tx != 0 && tx != rx)
        out << bcd(tx) + char(0x11);
    return out;
}

void YaesuFT847::transportDidOpen()
{
    m_tookRecord = false;
    sendBlock(QByteArray(5, '\0')); // CAT on
}

void YaesuFT847::handleReply(const QByteArray& reply)
{
    if (m_tookRecord)
        return;
    // Set before decoding, so a record with bad digits also uses up this read and the records
    // behind it are ignored.
    m_tookRecord = true;
    quint64 hz = 0;
    if (!decodeBcdRecord(reply, &hz))
        return;
    ReportOnChange::mode(*this, mapModeCode(quint8(reply[4])));
    ReportOnChange::mainReceive(*this, hz);
    ReportOnChange::transmit(*this, hz);
}

// ---- FT-857 / FT-897 ----

YaesuFT897::YaesuFT897(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuBinaryRadio(model, slot, true,
                       {hexBlock("0200000007"), hexBlock("0300000007"), hexBlock("0000000007"),
                        hexBlock("0100000007"), hexBlock("0800000007")},
                       parent)
{
    // Each poll starts from an empty buffer.
    transport()->setTickHandler([this] {
        // Records are cut by count alone, so one lost byte would shift all that follow. Dropping a
        // part record before the poll puts the next reply back at the start of a record.
        framer().reset();
        return false;
    });
}

quint64 YaesuFT897::mapModeCode(quint8 code)
{
    switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: case 0x82: return 4;
    case 0x03: case 0x83: return 3;
    case 0x06: case 0x08: return 8;
    case 0x0A: return 5;
    default: return 9;
    }
}

QList<QByteArray> YaesuFT897::frequencyBlocks(quint64 rx, quint64 tx) const
{
    QList<QByteArray> out;
    if (rx != 0) {
        if (tx == rx)
            out << block(0, 0, 0, 0, 0x82); // split off
        out << bcd(rx) + char(0x01);
    }
    // Opcode 81 switches to the other VFO, so it must be sent twice, or the radio would stay on
    // the transmit VFO. With rx 14,025,000 and tx 14,030,000 the blocks are: tune 14,025,000,
    // toggle, tune 14,030,000, toggle.
    if (tx != 0 && tx != rx) {
        const QByteArray toggle = block(0, 0, 0, 0, 0x81);
        out << toggle << bcd(tx) + char(0x01) << toggle;
    }
    return out;
}

void YaesuFT897::handleReply(const QByteArray& reply)
{
    quint64 hz = 0;
    if (!decodeBcdRecord(reply, &hz))
        return;
    ReportOnChange::mainReceive(*this, hz);
    ReportOnChange::transmit(*this, hz);
    // Index 4 is there because the rows of this driver use fixed records of five bytes.
    ReportOnChange::mode(*this, mapModeCode(quint8(reply[4])));
}

// ---- FT-817 / FT-818 ----

YaesuFT817::YaesuFT817(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuBinaryRadio(model, slot, true,
                       {hexBlock("0200000007"), hexBlock("0300000007"), hexBlock("0000000007"),
                        hexBlock("0100000007"), {}},
                       parent)
{
}

quint64 YaesuFT817::mapModeCode(quint8 code)
{
    switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: case 0x82: return 4;
    case 0x03: case 0x83: return 3;
    case 0x0A: return 5;
    default: return 9;
    }
}

// The transmit frequency is not used: the radio is put on one frequency with split off.
QList<QByteArray> YaesuFT817::frequencyBlocks(quint64 rx, quint64) const
{
    // No receive frequency, nothing to tune: no block of zeros goes to the radio.
    if (rx == 0)
        return {};
    return {block(0, 0, 0, 0, 0x82), bcd(rx) + char(0x01)};
}

void YaesuFT817::handleReply(const QByteArray& chunk)
{
    quint64 hz = 0;
    // The rows of this driver deliver chunks as they come, so the length is checked here. A reply
    // that arrives in two parts is dropped, and a later poll brings a new one.
    if (chunk.size() != 5 || !decodeBcdRecord(chunk, &hz))
        return;
    ReportOnChange::mainReceive(*this, hz);
    ReportOnChange::transmit(*this, hz);
    ReportOnChange::mode(*this, mapModeCode(quint8(chunk[4])));
}

// ---- FT-100 ----

YaesuFT100::YaesuFT100(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuBinaryRadio(model, slot, false,
                       {hexBlock("000000020C"), hexBlock("000000030C"), hexBlock("000000000C"),
                        hexBlock("000000010C"), {}},
                       parent)
{
}

quint64 YaesuFT100::mapModeCode(quint8 code)
{
    switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 3;
    case 5: return 5;
    default: return 9;
    }
}

// Bytes 1 to 4 count steps of 1.25 Hz: 00 AB 34 20 is 11,220,000, times 5 / 4 gives 14,025,000.
// The product is formed in 64 bits, so it can't wrap.
quint64 YaesuFT100::decodeFrequency(QByteArrayView record)
{
    return quint64(bigEndian(record, 1, 4)) * 5 / 4;
}

QList<QByteArray> YaesuFT100::frequencyBlocks(quint64 rx, quint64 tx) const
{
    QList<QByteArray> out;
    if (rx != 0) {
        if (tx == rx)
            out << block(0, 0, 0, 0, 0x01); // split off
        out << block(0, 0, 0, 0, 0x05) << bcd(rx) + char(0x0A);
    }
    // Split on, select VFO B, tune it, then select A again. Opcode 0A tunes the VFO in use, so
    // without the last block later tuning would go to B.
    if (tx != 0 && tx != rx)
        out << block(0, 0, 0, 1, 0x01) << block(0, 0, 0, 1, 0x05) << bcd(tx) + char(0x0A)
            << block(0, 0, 0, 0, 0x05);
    return out;
}

void YaesuFT100::transportDidOpen()
{
    // Makes the first record of a new session count as VFO A, even if the last session ended
    // between the two.
    m_second = false;
}

void YaesuFT100::handleReply(const QByteArray& chunk)
{
    // A chunk of another length is skipped without moving m_second, so the next full chunk still
    // counts for the VFO that was due.
    if (chunk.size() != 16)
        return;
    const quint64 hz = decodeFrequency(chunk);
    // The records carry no VFO mark that is read here; they are taken in turn, A and then B. The
    // mode comes from the A record only, in the low four bits of byte 5.
    if (!m_second) {
        m_vfoA = hz;
        m_second = true;
        ReportOnChange::mode(*this, mapModeCode(quint8(chunk[5]) & 0x0F));
    } else {
        m_vfoB = hz;
        m_second = false;
    }
    ReportOnChange::mainReceive(*this, m_vfoA);
    ReportOnChange::subReceive(*this, m_vfoB);
    ReportOnChange::transmit(*this, m_vfoA);
}

// ---- FT-1000D / FT-1000MP ----

YaesuFT1000::YaesuFT1000(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuBinaryRadio(model, slot, false,
                       {hexBlock("000000020C"), hexBlock("000000030C"), hexBlock("000000000C"),
                        hexBlock("000000010C"), {}},
                       parent)
{
}

quint64 YaesuFT1000::mapModeCode(quint8 code)
{
    switch (code) {
    case 0x0: return 1;
    case 0x1: return 2;
    case 0x2: return 4;
    case 0xA: return 5;
    default: return 9;
    }
}

// Bytes 1 to 3 count steps of 10 Hz: 15 66 84 is 1,402,500, or 14,025,000 Hz. The record must
// reach byte 6, which the fixed length of 16 ensures.
quint64 YaesuFT1000::decodeFrequency(QByteArrayView record)
{
    quint32 count = bigEndian(record, 1, 3);
    // Bit 1 of byte 4 says that the signed offset in bytes 5 and 6 applies. The casts extend its
    // sign, so the unsigned sum wraps to a subtraction: FF F6 is -10 and turns 1,402,500 into
    // 1,402,490, or 14,024,900 Hz.
    if (quint8(record[4]) & 0x02)
        count += quint32(qint32(qint16(quint16(bigEndian(record, 5, 2)))));
    return quint64(quint32(count * 10u));
}

void YaesuFT1000::ritXitClear()
{
    sendBlock(block(0, 0, 0, 0xFF, 0x09));
}

QList<QByteArray> YaesuFT1000::frequencyBlocks(quint64 rx, quint64 tx) const
{
    QList<QByteArray> out;
    if (rx != 0) {
        if (tx == rx)
            out << block(0, 0, 0, 0, 0x01); // split off
        out << bcd(rx) + char(0x0A);
    }
    // Opcode 8A writes the second VFO directly, so unlike the FT-100 sequence this one needs no
    // VFO selection before or after.
    if (tx != 0 && tx != rx)
        out << block(0, 0, 0, 1, 0x01) << bcd(tx) + char(0x8A);
    return out;
}

// Clears what the last session reported, so its frequencies and mode do not stand as current until
// the first record arrives.
void YaesuFT1000::transportDidOpen()
{
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
    setRadioMode(0);
}

// The decoding is left to recordFrequency and recordMode, so the same path can serve YaesuFT1000MP
// with its own record format.
void YaesuFT1000::handleReply(const QByteArray& record)
{
    ReportOnChange::receiveAndTransmit(*this, recordFrequency(record));
    ReportOnChange::mode(*this, recordMode(record));
}

YaesuFT1000MP::YaesuFT1000MP(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : YaesuFT1000(model, slot, parent)
{
}

// The mask keeps the index within the eight entries, whatever the higher bits hold. Codes 5 and 6
// both read as mode 5.
quint64 YaesuFT1000MP::mapModeCode(quint8 code)
{
    static const quint64 modes[8] = {1, 2, 4, 7, 8, 5, 5, 9};
    return modes[code & 0x07];
}

// Steps of 0.625 Hz: 01 56 68 40 is 22,440,000, times 5 / 8 gives 14,025,000. The 32-bit product
// would wrap only above about 536 MHz, far beyond the bands of its row.
quint64 YaesuFT1000MP::decodeFrequency(QByteArrayView record)
{
    return quint64(quint32(bigEndian(record, 1, 4) * 5u) / 8u);
}

// ---- the rows ----

QList<RadioModel> YaesuBinaryFamily::rows()
{
    const QList<int> hf{160, 80, 40, 30, 20, 17, 15, 12, 10};
    const QList<int> hfVhf = hf + QList<int>{6, 2, 70};
    const QList<int> ft847 = hf + QList<int>{6, 4, 2, 70};
    const QByteArray status = hexBlock("0000000003");
    const QSet<RadioOp> modes{RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB};
    // Given only to rows whose driver has an FM block; elsewhere changeModeToFM would send
    // nothing.
    const QSet<RadioOp> withFm = modes + QSet<RadioOp>{RadioOp::ChangeModeToFM};
    const QSet<RadioOp> withClear = modes + QSet<RadioOp>{RadioOp::RitXitClear};
    // The framing must suit the driver: those with five or sixteen read the record without
    // checking its length, those with chunks check it themselves.
    const FrameRule five = FrameRule::fixed(5), sixteen = FrameRule::fixed(16), chunks = FrameRule::chunks();
    return {
        yaesuRow("FT-100", 10, "YaesuFT100", 4800, 2, 0.2, hexBlock("0000000010"), chunks, hfVhf, modes),
        yaesuRow("FT-817", 40, "YaesuFT817", 9600, 2, 0.2, status, chunks, hfVhf, modes),
        yaesuRow("FT-818", 50, "YaesuFT817", 38400, 2, 0.2, status, chunks, hfVhf, modes),
        yaesuRow("FT-847", 60, "YaesuFT847", 9600, 2, 0.2, status, five, ft847, withFm),
        yaesuRow("FT-857", 70, "YaesuFT897", 38400, 1, 0.2, status, five, hfVhf, withFm),
        yaesuRow("FT-897", 90, "YaesuFT897", 38400, 1, 0.2, status, five, hfVhf, withFm),
        yaesuRow("FT-1000D", 120, "YaesuFT1000", 4800, 2, 3.0, hexBlock("FFFFFF0210"), sixteen, hf, withClear),
        yaesuRow("FT-1000MP", 130, "YaesuFT1000MP", 4800, 2, 3.0, hexBlock("FFFFFF0210"), sixteen, hf, withClear),
    };
}

namespace {
// Picks the rows whose family string equals the name, so YaesuFT817 gets both the FT-817 and the
// FT-818. A name that matches no row gives a family without types.
template <typename Driver>
RadioTypes::Family yaesuFamily(const char* name)
{
    RadioTypes::Family family;
    family.name = QString::fromLatin1(name);
    // The radio is made without a parent, so the caller of the factory has to own it.
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new Driver(model, slot);
    };
    for (const RadioModel& row : YaesuBinaryFamily::rows())
        if (row.family == family.name)
            family.rows.append(row);
    return family;
}
} // namespace

QL_REGISTER_RADIO_FAMILY(YaesuFT847)
{
    return yaesuFamily<YaesuFT847>("YaesuFT847");
}

QL_REGISTER_RADIO_FAMILY(YaesuFT897)
{
    return yaesuFamily<YaesuFT897>("YaesuFT897");
}

QL_REGISTER_RADIO_FAMILY(YaesuFT817)
{
    return yaesuFamily<YaesuFT817>("YaesuFT817");
}

QL_REGISTER_RADIO_FAMILY(YaesuFT100)
{
    return yaesuFamily<YaesuFT100>("YaesuFT100");
}

QL_REGISTER_RADIO_FAMILY(YaesuFT1000)
{
    return yaesuFamily<YaesuFT1000>("YaesuFT1000");
}

// Needs its own registration although it derives from YaesuFT1000, since rows are matched by the
// exact family string.
QL_REGISTER_RADIO_FAMILY(YaesuFT1000MP)
{
    return yaesuFamily<YaesuFT1000MP>("YaesuFT1000MP");
}
