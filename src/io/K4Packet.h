#pragma once
// The K4's panadapter packets: fixed 4162-byte frames, one spectrum line of one display each,
// sent on the radio's data port. This is the codec alone (QtCore only): checking a packet,
// reading its header fields and samples, building one, and cutting packets out of a byte
// stream. Each check is reported apart so that every user words its own messages.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace K4Packet {

constexpr qsizetype kPacketSize = 4162;
constexpr qsizetype kHeaderSize = 64;
constexpr qsizetype kCrcOffset = 4160;
constexpr int kSampleCount = 2048;
constexpr quint32 kSyncMarker = 0xFFFE0100u;
constexpr quint8 kStreamVersion = 2;

// Field offsets and widths of the header.
constexpr qsizetype kVersionAt = 4, kSequenceAt = 5, kTypeAt = 6;
constexpr qsizetype kSampleRateAt = 7, kSampleRateWidth = 6;
constexpr qsizetype kCenterAt = 13, kCenterWidth = 11;
constexpr qsizetype kReferenceAt = 24, kReferenceWidth = 5;
constexpr qsizetype kHeaderSumAt = 63;

// CRC-16/X-25 (the K4's packet checksum).
quint16 crc16X25(QByteArrayView bytes);

// The checks of a packet, in the order they are made; the first that fails is reported.
enum class Check { Ok, TooShort, SyncMarker, StreamVersion, HeaderSum, PacketCrc };

struct Verdict {
    Check check = Check::Ok;
    quint32 syncMarker = 0;   // as read
    int streamVersion = 0;    // as read
    int headerSum = 0;        // sum of bytes 0..63 modulo 256 (0 when sound)
    quint16 crcComputed = 0;  // over bytes 0..4159
    quint16 crcReceived = 0;  // bytes 4160..4161, high first
    bool ok() const { return check == Check::Ok; }
};
// Checks one packet's bytes (at least kPacketSize; only the first kPacketSize count).
Verdict verify(QByteArrayView packet);

// Decimal header fields. Lenient: leading blanks skipped, digits up to the first other
// character, 0 when there are none. Strict: an optional sign and digits only, else no value.
qint64 lenientInteger(QByteArrayView field);
std::optional<qint64> strictInteger(QByteArrayView field);
// The reference field as a decimal number (lenient: leading blanks, optional sign, digits and
// one point; 0 when there are none).
double lenientDecimal(QByteArrayView field);

// The header fields of a packet already checked (no check of its own).
struct Header {
    quint8 sequence = 0;
    char type = 0;       // the display letter as sent
    qint64 sampleRate = 0; // span in Hz
    qint64 center = 0;     // Hz
    double reference = 0;  // dB (tenths / 10)
};
Header header(QByteArrayView packet);
// The 2048 levels in dB (big-endian signed tenths), lowest frequency first.
QList<double> samples(QByteArrayView packet);
void samplesInto(QByteArrayView packet, double* out);
// The same levels divided in single precision.
void samplesInto(QByteArrayView packet, float* out);

// Builds a sound packet (header sum and CRC computed): fields are written as given, right
// aligned and blank filled when shorter than their width, cut when longer.
QByteArray build(char type, quint8 sequence, QByteArrayView sampleRate, QByteArrayView center,
                 QByteArrayView reference, const QList<qint16>& tenthsOfDb);

// Cuts packets out of a byte stream. Every complete packet of a delivery comes out during that
// delivery, in order; bytes before a marker are dropped (when no marker is in sight only the
// last three bytes stay, as they may begin one); a candidate the acceptor refuses is dropped
// and the search goes on one byte after its marker, so a cut packet does not swallow the next.
// What stays pending is always less than one packet.
class Framer {
public:
    // Answers whether the packet was sound (it is then consumed whole).
    using Acceptor = std::function<bool(QByteArrayView packet)>;
    void feed(QByteArrayView bytes, const Acceptor& accept);
    qsizetype pending() const { return m_buffer.size() - m_start; }
    void reset();

private:
    QByteArray m_buffer;
    qsizetype m_start = 0;
};

} // namespace K4Packet
