// The K4 panadapter packet codec: the CRC, a built packet read back, each check failing on its
// own, the lenient and strict field readers, and the framer over stray, split, joined, corrupt
// and endless input.
#include "io/K4Packet.h"
#include "radio/panadapter/K4DbBinPacket.h"
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QtEndian>

using namespace K4Packet;

namespace {
// The test's packet: "A", span 24000, 14,074,000 Hz, reference -120.0 dB, samples FB 50 and
// 00 64 first (-120.0 and 10.0 dB).
QByteArray samplePacket(char type = 'A', quint8 sequence = 7)
{
    QList<qint16> tenths(kSampleCount, 0);
    tenths[0] = qint16(0xFB50);
    tenths[1] = 0x0064;
    return build(type, sequence, "024000", "00014074000", "-1200", tenths);
}

QByteArray withSum(QByteArray p)
{
    // Header sum made good again after a header byte changed; CRC recomputed.
    int sum = 0;
    for (int i = 0; i < 63; ++i)
        sum += uchar(p[i]);
    p[63] = char((256 - (sum & 0xFF)) & 0xFF);
    qToBigEndian<quint16>(crc16X25(QByteArrayView(p).first(kCrcOffset)), p.data() + kCrcOffset);
    return p;
}
} // namespace

TEST(K4PacketCodec, CrcIsX25)
{
    EXPECT_EQ(crc16X25("123456789"), 0x906E);
    EXPECT_EQ(crc16X25(QByteArrayView()), 0);
}

// The eight-bytes-a-step CRC against Qt's own CRC-16/X-25: every length around the step (tails
// of 0 to 7 bytes), every start alignment, a whole packet, and all-ones input.
TEST(K4PacketCodec, CrcMatchesQtAtEveryLengthAndAlignment)
{
    QRandomGenerator random(3309);
    QByteArray bytes(kPacketSize + 8, '\0');
    for (char& c : bytes)
        c = char(random.bounded(256));
    for (qsizetype offset = 0; offset < 8; ++offset)
        for (qsizetype length = 0; length <= 40; ++length) {
            const QByteArrayView v = QByteArrayView(bytes).sliced(offset, length);
            ASSERT_EQ(crc16X25(v), qChecksum(v, Qt::ChecksumIso3309)) << offset << " " << length;
        }
    const QByteArrayView packet = QByteArrayView(bytes).first(kCrcOffset);
    EXPECT_EQ(crc16X25(packet), qChecksum(packet, Qt::ChecksumIso3309));
    const QByteArray ones(kCrcOffset + 3, char(0xFF));
    EXPECT_EQ(crc16X25(ones), qChecksum(ones, Qt::ChecksumIso3309));
}

TEST(K4PacketCodec, ABuiltPacketDecodes)
{
    const QByteArray p = samplePacket();
    ASSERT_EQ(p.size(), kPacketSize);
    // The wire layout itself, byte by byte where the Part fixes it.
    EXPECT_EQ(p.first(4), QByteArray("\xFF\xFE\x01\x00", 4));
    EXPECT_EQ(p[4], 2);
    EXPECT_EQ(p.mid(6, 1 + 6 + 11 + 5), QByteArray("A02400000014074000-1200"));
    EXPECT_EQ(p.mid(64, 4), QByteArray("\xFB\x50\x00\x64", 4));
    EXPECT_TRUE(verify(p).ok());
    const Header h = header(p);
    EXPECT_EQ(h.type, 'A');
    EXPECT_EQ(h.sequence, 7);
    EXPECT_EQ(h.sampleRate, 24000);
    EXPECT_EQ(h.center, 14074000);
    EXPECT_DOUBLE_EQ(h.reference, -120.0);
    const QList<double> s = samples(p);
    ASSERT_EQ(s.size(), kSampleCount);
    EXPECT_DOUBLE_EQ(s[0], -120.0);
    EXPECT_DOUBLE_EQ(s[1], 10.0);
    EXPECT_DOUBLE_EQ(s[2], 0.0);
}

// Each check fails alone, with the values each Part's message shows.
TEST(K4PacketCodec, EachCheckFailsAlone)
{
    const QByteArray good = samplePacket();

    QByteArray sum1 = good;
    sum1[63] = char(uchar(sum1[63]) + 1);
    qToBigEndian<quint16>(crc16X25(QByteArrayView(sum1).first(kCrcOffset)), sum1.data() + kCrcOffset);
    Verdict v = verify(sum1);
    EXPECT_EQ(v.check, Check::HeaderSum);
    EXPECT_EQ(v.headerSum, 1);

    QByteArray swapped = good;
    std::swap(swapped[kCrcOffset], swapped[kCrcOffset + 1]);
    v = verify(swapped);
    EXPECT_EQ(v.check, Check::PacketCrc);
    EXPECT_EQ(v.crcComputed, qFromBigEndian<quint16>(good.constData() + kCrcOffset));
    EXPECT_EQ(v.crcReceived, qFromBigEndian<quint16>(swapped.constData() + kCrcOffset));
    EXPECT_NE(v.crcComputed, v.crcReceived);

    QByteArray marker = good;
    marker[1] = char(0xFD);
    v = verify(withSum(marker));
    EXPECT_EQ(v.check, Check::SyncMarker);
    EXPECT_EQ(v.syncMarker, 0xFFFD0100u);

    QByteArray version = good;
    version[4] = 3;
    v = verify(withSum(version));
    EXPECT_EQ(v.check, Check::StreamVersion);
    EXPECT_EQ(v.streamVersion, 3);

    EXPECT_EQ(verify(good.first(kPacketSize - 1)).check, Check::TooShort);
}

TEST(K4PacketCodec, FieldReaders)
{
    struct Case {
        const char* field;
        qint64 lenient;
        std::optional<qint64> strict;
    };
    for (const Case& c : {Case{" 50000", 50000, std::nullopt}, Case{"050000", 50000, 50000},
                          Case{"      ", 0, std::nullopt}, Case{"12a456", 12, std::nullopt},
                          Case{"-1200", 0, -1200}, Case{"+77", 0, 77}, Case{"", 0, std::nullopt},
                          Case{"99999999999", 99999999999, 99999999999}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(lenientInteger(c.field), c.lenient);
        EXPECT_EQ(strictInteger(c.field), c.strict);
    }
    EXPECT_DOUBLE_EQ(lenientDecimal("-1200"), -1200.0);
    EXPECT_DOUBLE_EQ(lenientDecimal(" 12.5"), 12.5);
    EXPECT_DOUBLE_EQ(lenientDecimal("x"), 0.0);
}

namespace {
struct Collected {
    QList<QByteArray> packets;
    QList<int> perDelivery;
    Framer framer;
    void feed(QByteArrayView bytes)
    {
        int n = 0;
        framer.feed(bytes, [&](QByteArrayView p) {
            if (!verify(p).ok())
                return false;
            packets << p.toByteArray();
            ++n;
            return true;
        });
        perDelivery << n;
        EXPECT_LT(framer.pending(), kPacketSize);
    }
};
} // namespace

TEST(K4PacketFramer, StraySplitAndJoinedPacketsComeOutInTheirDelivery)
{
    const QByteArray a = samplePacket('A', 1), b = samplePacket('B', 2), y = samplePacket('Y', 3),
                     z = samplePacket('Z', 4);
    Collected c;
    c.feed(QByteArray("\x01\x02\x03") + a);      // 3 stray bytes, then a packet
    c.feed(b.first(1000));                        // a packet over two deliveries
    c.feed(b.sliced(1000));
    c.feed(y + z + a);                            // three in one delivery
    EXPECT_EQ(c.perDelivery, (QList<int>{1, 0, 1, 3}));
    ASSERT_EQ(c.packets.size(), 5);
    EXPECT_EQ(QList<char>({c.packets[0][6], c.packets[1][6], c.packets[2][6], c.packets[3][6], c.packets[4][6]}),
              (QList<char>{'A', 'B', 'Y', 'Z', 'A'}));
    EXPECT_EQ(c.framer.pending(), 0);
}

TEST(K4PacketFramer, ABadPacketDoesNotStopTheNext)
{
    QByteArray bad = samplePacket('A', 1);
    bad[100] = char(~bad[100]); // payload corrupted: CRC fails
    const QByteArray cut = samplePacket('B', 2).first(2000); // a packet cut short
    Collected c;
    c.feed(bad + cut + samplePacket('Z', 3));
    ASSERT_EQ(c.packets.size(), 1);
    EXPECT_EQ(c.packets[0][6], 'Z');
}

TEST(K4PacketFramer, InputWithoutAMarkerKeepsAtMostThreeBytes)
{
    Collected c;
    const QByteArray noise(1 << 20, char(0x55));
    for (qsizetype at = 0; at < noise.size(); at += 1460) {
        c.feed(QByteArrayView(noise).sliced(at, qMin<qsizetype>(1460, noise.size() - at)));
        ASSERT_LE(c.framer.pending(), 3);
    }
    // The start of a marker at the very end is kept and completed by the next delivery.
    c.feed(QByteArray("\x55\xFF\xFE", 3));
    EXPECT_EQ(c.framer.pending(), 3);
    const QByteArray p = samplePacket('Y', 9);
    c.feed(p.sliced(2));
    ASSERT_EQ(c.packets.size(), 1);
    EXPECT_EQ(c.packets[0], p);
}

// The packet as the driver and its windows see it.
TEST(K4DbBinPacketTest, TurnsIntoAFrame)
{
    struct Case {
        char type;
        char16_t frameType;
        int vfo;
        double reference;
    };
    for (const Case& c : {Case{'A', u'A', 1, -120.0}, Case{'B', u'B', 2, -120.0}, Case{'Y', u'Y', 1, 0.0},
                          Case{'Z', u'Z', 2, 0.0}, Case{'Q', 0, 2, -120.0}}) {
        SCOPED_TRACE(c.type);
        const K4DbBinPacket packet(samplePacket(c.type, 5), nullptr);
        ASSERT_TRUE(packet.valid());
        const PanadapterData d = packet.panadapterData();
        EXPECT_EQ(d.type, c.frameType);
        EXPECT_EQ(d.vfo, c.vfo);
        EXPECT_EQ(d.sequenceID, 5);
        EXPECT_EQ(d.rawSpan, 24000);
        EXPECT_EQ(d.rawCenter, 14074000);
        EXPECT_EQ(d.center(), 14074000); // no radio: nothing to adjust
        EXPECT_DOUBLE_EQ(d.referenceLevel, c.reference);
        ASSERT_EQ(d.samples.size(), 2048);
        EXPECT_DOUBLE_EQ(d.samples[0], -120.0);
    }
    EXPECT_EQ(K4DbBinPacket::k4PanadapterType(u'Y'), u'Y');
    EXPECT_EQ(K4DbBinPacket::k4PanadapterType(u'C'), 0);
}

// The sync and version messages come once per process; checksum messages every time.
TEST(K4DbBinPacketTest, LogsEachFailedCheckInItsWords)
{
    K4DbBinPacket::resetLogGuards();
    QByteArray marker = samplePacket();
    marker[0] = char(0xFE);
    marker = withSum(marker);
    QByteArray swapped = samplePacket();
    std::swap(swapped[kCrcOffset], swapped[kCrcOffset + 1]);
    DiagnosticCapture log;
    EXPECT_FALSE(K4DbBinPacket(marker, nullptr).valid());
    EXPECT_FALSE(K4DbBinPacket(marker, nullptr).valid());
    EXPECT_FALSE(K4DbBinPacket(swapped, nullptr).valid());
    EXPECT_FALSE(K4DbBinPacket(swapped, nullptr).valid());
    const QStringList lines = log.captured();
    EXPECT_EQ(lines.filter("Error: Invalid sync marker 0xfefe0100. Expected 0xfffe0100").size(), 1)
        << lines.join("\n").toStdString();
    const QString crc = QStringLiteral("Packet checksum mismatch. Actual: 0x%1, Expected: 0x%2")
                            .arg(qFromBigEndian<quint16>(samplePacket().constData() + kCrcOffset), 0, 16)
                            .arg(qFromBigEndian<quint16>(swapped.constData() + kCrcOffset), 0, 16);
    EXPECT_EQ(lines.filter(crc).size(), 2) << lines.join("\n").toStdString();
    K4DbBinPacket::resetLogGuards();
}
