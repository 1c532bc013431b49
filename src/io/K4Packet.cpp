/*
 * Checks, decodes and builds fixed-size spectrum packets and cuts them out of a byte stream.
 * Framer::feed finds candidates by their marker and leaves the judgement to its acceptor, for
 * which verify supplies the checks; header and samplesInto then read the fields and levels. build
 * is the inverse and fills in both checksums. Apart from Framer, which keeps unfinished bytes
 * between deliveries, the functions hold no state and work on the caller's bytes.
 */
#include "io/K4Packet.h"

#include <cstring>

#include <QtEndian>

namespace K4Packet {

namespace {
// The bytes of kSyncMarker in stream order; the two must stay equal, or Framer would offer packets
// that verify refuses.
constexpr char kMarker[] = {char(0xFF), char(0xFE), char(0x01), char(0x00)};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

// Right-aligns text in blanks: "48000" in a width of 6 becomes " 48000". Text that is too long
// keeps its first width characters.
void putField(char* at, qsizetype width, QByteArrayView text)
{
    const qsizetype n = qMin(width, text.size());
    std::fill(at, at + width, ' ');
    std::copy(text.data(), text.data() + n, at + (width - n));
}
} // namespace

// CRC-16/X-25 (reflected polynomial 0x8408, initial and final 0xFFFF), eight bytes a step
// ("slicing by eight"): table k holds the CRC of a byte followed by k zero bytes, so the eight
// lookups of a step are independent. Qt's qChecksum gives the same values a nibble at a time,
// several times slower; the tests hold the two equal.
namespace {
struct Crc16Tables {
    quint16 t[8][256];
};

constexpr Crc16Tables makeCrc16Tables()
{
    Crc16Tables tables{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8408u : crc >> 1;
        tables.t[0][b] = quint16(crc);
    }
    for (int k = 1; k < 8; ++k)
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned prev = tables.t[k - 1][b];
            // One more zero byte is an ordinary byte step with input 0, so each table follows from
            // the one before it.
            tables.t[k][b] = quint16((prev >> 8) ^ tables.t[0][prev & 0xFF]);
        }
    return tables;
}

constexpr Crc16Tables kCrc16 = makeCrc16Tables();
} // namespace

quint16 crc16X25(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype n = bytes.size();
    unsigned crc = 0xFFFF;
    const auto& t = kCrc16.t;
    for (; n >= 8; n -= 8, p += 8) {
        // The 16-bit CRC so far overlaps only the first two bytes of the block and is folded into
        // them. Each byte then uses the table numbered by how many bytes follow it in the block: 7
        // for the first, 0 for the last.
        const unsigned lo = (crc ^ p[0]) & 0xFF;
        const unsigned hi = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = t[7][lo] ^ t[6][hi] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]]
              ^ t[0][p[7]];
    }
    // The remaining 0 to 7 bytes go one at a time through table 0. Empty input skips both loops
    // and gives 0.
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return quint16(crc ^ 0xFFFF);
}

Verdict verify(QByteArrayView packet)
{
    Verdict v;
    if (packet.size() < kPacketSize) {
        v.check = Check::TooShort;
        return v;
    }
    const auto* p = reinterpret_cast<const uchar*>(packet.data());
    v.syncMarker = qFromBigEndian<quint32>(p);
    v.streamVersion = p[kVersionAt];
    // Byte 63 is included: it was chosen to bring the sum to a multiple of 256, so a sound header
    // leaves 0.
    int sum = 0;
    for (qsizetype i = 0; i < kHeaderSize; ++i)
        sum += p[i];
    v.headerSum = sum & 0xFF;
    v.crcComputed = crc16X25(packet.first(kCrcOffset));
    v.crcReceived = qFromBigEndian<quint16>(p + kCrcOffset);
    // The values above are filled in even when an early check fails, so a caller can report them
    // all. Only a packet that is too short leaves them at their defaults.
    if (v.syncMarker != kSyncMarker)
        v.check = Check::SyncMarker;
    else if (v.streamVersion != kStreamVersion)
        v.check = Check::StreamVersion;
    else if (v.headerSum != 0)
        v.check = Check::HeaderSum;
    else if (v.crcComputed != v.crcReceived)
        v.check = Check::PacketCrc;
    return v;
}

qint64 lenientInteger(QByteArrayView field)
{
    qsizetype i = 0;
    while (i < field.size() && isBlank(field[i]))
        ++i;
    qint64 value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0'); // at most 11 digits: no overflow
    return value;
}

std::optional<qint64> strictInteger(QByteArrayView field)
{
    qsizetype i = 0;
    bool negative = false;
    if (!field.isEmpty() && (field[0] == '+' || field[0] == '-')) {
        negative = field[0] == '-';
        i = 1;
    }
    // A lone sign or an empty field has no digits. 18 digits always fit a qint64, while 19 might
    // not.
    if (i >= field.size() || field.size() - i > 18)
        return std::nullopt;
    qint64 value = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

double lenientDecimal(QByteArrayView field)
{
    qsizetype i = 0;
    while (i < field.size() && isBlank(field[i]))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    double value = 0;
    double scale = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        // scale doubles as the "point seen" flag. In "-12.5" the digits give 12, the point sets
        // scale to 1, and the 5 adds 5 * 0.1, so the result is -12.5. A second point ends the
        // number.
        if (c == '.' && scale == 0) {
            scale = 1;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        if (scale > 0) {
            scale /= 10;
            value += (c - '0') * scale;
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return negative ? -value : value;
}

Header header(QByteArrayView packet)
{
    Header h;
    if (packet.size() < kHeaderSize)
        return h;
    h.sequence = quint8(packet[kSequenceAt]);
    h.type = packet[kTypeAt];
    h.sampleRate = lenientInteger(packet.sliced(kSampleRateAt, kSampleRateWidth));
    h.center = lenientInteger(packet.sliced(kCenterAt, kCenterWidth));
    // The field holds tenths: "-1205" becomes -120.5.
    h.reference = lenientDecimal(packet.sliced(kReferenceAt, kReferenceWidth)) / 10.0;
    return h;
}

void samplesInto(QByteArrayView packet, double* out)
{
    // The CRC bytes are not needed here. A shorter packet gives zeros, so out, which must have
    // room for kSampleCount values, is always filled.
    if (packet.size() < kCrcOffset) {
        std::fill(out, out + kSampleCount, 0.0);
        return;
    }
    const auto* p = reinterpret_cast<const uchar*>(packet.data()) + kHeaderSize;
    // The cast to qint16 restores the sign: bytes 0xFC 0x18 make 64536, which becomes -1000 and so
    // -100.0 dB.
    for (int i = 0; i < kSampleCount; ++i)
        out[i] = qint16(quint16(p[2 * i] << 8 | p[2 * i + 1])) / 10.0;
}

void samplesInto(QByteArrayView packet, float* out)
{
    if (packet.size() < kCrcOffset) {
        std::fill(out, out + kSampleCount, 0.0f);
        return;
    }
    const auto* p = reinterpret_cast<const uchar*>(packet.data()) + kHeaderSize;
    for (int i = 0; i < kSampleCount; ++i)
        out[i] = float(qint16(quint16(p[2 * i] << 8 | p[2 * i + 1]))) / 10.0f;
}

QList<double> samples(QByteArrayView packet)
{
    QList<double> out(kSampleCount);
    samplesInto(packet, out.data());
    return out;
}

QByteArray build(char type, quint8 sequence, QByteArrayView sampleRate, QByteArrayView center,
                 QByteArrayView reference, const QList<qint16>& tenthsOfDb)
{
    // Starting from zeros leaves header bytes 29 to 62 at 0 and gives 0 dB for levels missing from
    // tenthsOfDb; surplus levels are ignored.
    QByteArray p(kPacketSize, '\0');
    char* d = p.data();
    std::copy(kMarker, kMarker + 4, d);
    d[kVersionAt] = char(kStreamVersion);
    d[kSequenceAt] = char(sequence);
    d[kTypeAt] = type;
    putField(d + kSampleRateAt, kSampleRateWidth, sampleRate);
    putField(d + kCenterAt, kCenterWidth, center);
    putField(d + kReferenceAt, kReferenceWidth, reference);
    for (int i = 0; i < kSampleCount && i < tenthsOfDb.size(); ++i)
        qToBigEndian<quint16>(quint16(tenthsOfDb[i]), d + kHeaderSize + 2 * i);
    int sum = 0;
    for (qsizetype i = 0; i < kHeaderSumAt; ++i)
        sum += uchar(d[i]);
    // The complement to 256: a sum ending in 0x30 stores 0xD0. The outer mask turns 256 into 0.
    // This must precede the CRC, which covers this byte.
    d[kHeaderSumAt] = char((256 - (sum & 0xFF)) & 0xFF);
    qToBigEndian<quint16>(crc16X25(QByteArrayView(p).first(kCrcOffset)), d + kCrcOffset);
    return p;
}

void Framer::reset()
{
    m_buffer.clear();
    m_start = 0;
}

// The view passed to accept points into m_buffer, so it is valid only during that call, and accept
// must not call feed or reset on this Framer. An empty accept refuses every candidate.
void Framer::feed(QByteArrayView bytes, const Acceptor& accept)
{
    m_buffer.append(bytes);
    // The marker's first byte found with memchr, then the other three compared: noise between
    // packets is read at memory speed.
    const auto findMarker = [this](qsizetype from) -> qsizetype {
        const char* data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        while (from + 4 <= size) {
            // The search stops three bytes before the end, so the comparison of the other marker
            // bytes stays inside the buffer.
            const void* hit = std::memchr(data + from, kMarker[0], size_t(size - 3 - from));
            if (!hit)
                return -1;
            const qsizetype at = static_cast<const char*>(hit) - data;
            if (std::memcmp(data + at + 1, kMarker + 1, 3) == 0)
                return at;
            from = at + 1;
        }
        return -1;
    };
    for (;;) {
        const qsizetype at = findMarker(m_start);
        if (at < 0) {
            // The maximum keeps the position from moving back, or below 0, when fewer than three
            // bytes are left.
            m_start = qMax(m_start, m_buffer.size() - 3);
            break;
        }
        m_start = at;
        // The candidate waits at m_start for the next delivery to complete it.
        if (m_buffer.size() - m_start < kPacketSize)
            break;
        const QByteArrayView packet(m_buffer.constData() + m_start, kPacketSize);
        m_start += (accept && accept(packet)) ? kPacketSize : 1;
    }
    // Consumed bytes are removed once per delivery, not per packet, which spares moving the rest
    // of the buffer each time.
    m_buffer.remove(0, m_start);
    m_start = 0;
}

} // namespace K4Packet
