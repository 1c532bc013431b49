// The K4 panadapter device's stream: packets as the radio sends them, handed to the device in
// the deliveries its transport makes, cut by the K4 packet codec and decoded for subscribers.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "DevicesTestSupport.h"
#include "devices/elecraft/K4Panadapter.h"

namespace {
using devicetest::DiagnosticCapture;

// Feeds raw deliveries to a K4Panadapter and checks which decoded packets reach its subscribers,
// what is logged and how many bytes stay pending. The fixture registers one recording sink per
// stream; deliver() plays the transport, and since decoded data arrives before it returns, the
// tests compare at once. Packets come either from goldenPacket(), written out byte by byte as a
// check independent of the codec's builder, or from packet(), which uses that builder. The parser
// keeps leftover bytes and the expected sequence number between deliveries, so the order within a
// test matters. A last test reads the device sources as text.
class Sink : public K4PanadapterSubscriber {
public:
    void handle(const K4PanadapterData& d) override { got.append(d); }
    QList<quint8> sequences() const
    {
        QList<quint8> out;
        for (const auto& d : got)
            out << d.sequenceNum;
        return out;
    }
    QList<K4PanadapterData> got;
};

// The packet of the K4's layout written out byte by byte: marker, version, sequence, stream,
// the three decimal fields, reserved bytes, the header sum, samples FB 50 and 00 64, the CRC.
QByteArray goldenPacket(quint8 sequence = 7, const QByteArray& center = "00014074000")
{
    // The header must come to 64 bytes: 4 for the marker, 3 for version, sequence and stream, 6 +
    // 11 + 5 for the decimal fields, 34 reserved and 1 for the sum. A replacement centre therefore
    // needs exactly 11 characters.
    QByteArray p;
    p += QByteArray::fromHex("FFFE0100");
    p += char(0x02);
    p += char(sequence);
    p += 'A';
    p += "024000";
    p += center;
    p += "-1200";
    p += QByteArray(34, '\0');
    int sum = 0;
    for (char c : p)
        sum += quint8(c);
    // Makes the 64 header bytes add up to 0 modulo 256; the outer remainder turns 256 into 0 when
    // the sum is already a multiple.
    p += char((256 - sum % 256) % 256);
    // Big-endian signed tenths: 0xFB50 is -1200, read as -120.0, and 0x0064 is 100, read as 10.0.
    p += QByteArray::fromHex("FB500064");
    p += QByteArray(4096 - 4, '\0');
    // Taken over header and samples together, so it must come after every other byte; it is stored
    // high byte first.
    const quint16 crc = K4Packet::crc16X25(p);
    p += char(crc >> 8);
    p += char(crc & 0xFF);
    return p;
}

QByteArray packet(quint8 sequence, char stream = 'A')
{
    // The single sample repeats the sequence number, so packets with different numbers also differ
    // in their data.
    return K4Packet::build(stream, sequence, "024000", "00014074000", "-1200", {qint16(sequence)});
}

class K4PanadapterStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests look for debug lines of the device, which this rule lets through; rules
        // hold for the whole process, so TearDown clears them.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true"));
        // The stream type's number is the index into sinks, so sinks[0] hears MainPanA.
        for (K4PanadapterStreamType t : allK4PanadapterStreamTypes())
            pan->addSubscriber(sinks[int(t)], t);
    }
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
    // One delivery of the transport.
    void deliver(const QByteArray& bytes) { pan->deviceSentData(bytes, std::nullopt, nullptr); }
    Sink& a() { return *sinks[0]; }

    std::shared_ptr<K4Panadapter> pan = std::make_shared<K4Panadapter>();
    std::shared_ptr<Sink> sinks[4] = {std::make_shared<Sink>(), std::make_shared<Sink>(), std::make_shared<Sink>(),
                                      std::make_shared<Sink>()};
};

TEST_F(K4PanadapterStream, TheHandBuiltPacketDecodesToItsFields)
{
    const QByteArray golden = goldenPacket();
    // 64 header bytes, 4096 bytes of samples and 2 of CRC.
    ASSERT_EQ(golden.size(), 4162);
    deliver(golden);
    ASSERT_EQ(a().got.size(), 1);
    const K4PanadapterData& d = a().got[0];
    EXPECT_EQ(d.type, K4PanadapterStreamType::MainPanA);
    EXPECT_EQ(d.sequenceNum, 7);
    EXPECT_EQ(d.sampleRate, 24000);
    EXPECT_EQ(d.centerFrequencyHz, 14074000);
    EXPECT_FLOAT_EQ(d.autoref, -120.0f);
    ASSERT_EQ(d.samples.size(), 2048);
    EXPECT_FLOAT_EQ(d.samples[0], -120.0f);
    EXPECT_FLOAT_EQ(d.samples[1], 10.0f);
    EXPECT_FLOAT_EQ(d.samples[2047], 0.0f);
}

TEST_F(K4PanadapterStream, SoundPacketsThatDoNotDecodeAreDroppedWithALine)
{
    struct Case {
        const char* what;
        QByteArray packet;
        bool delivered;
    };
    // Changing the version leaves the header sum stale on purpose, and only the CRC is made right
    // again.
    QByteArray version3 = packet(1);
    version3[K4Packet::kVersionAt] = 3; // the checksum alone judges a packet: recomputed below
    const quint16 crc = K4Packet::crc16X25(QByteArrayView(version3).first(K4Packet::kCrcOffset));
    version3[K4Packet::kCrcOffset] = char(crc >> 8);
    version3[K4Packet::kCrcOffset + 1] = char(crc & 0xFF);
    // The first four rows carry a correct CRC too, so it is the decoding that rejects them and not
    // the framing.
    const Case cases[] = {
        {"centre with a blank", goldenPacket(1, "0001407 000"), false},
        {"unknown stream", packet(1, 'Q'), false},
        {"sample rate not a number", K4Packet::build('A', 1, "02400x", "00014074000", "-1200", {}), false},
        {"reference with a leading blank", K4Packet::build('A', 1, "024000", "00014074000", " -120", {}), false},
        {"version 3, header sum off, CRC right", version3, true},
    };
    for (const Case& c : cases) {
        a().got.clear();
        DiagnosticCapture diag;
        // The good packet 9 travels in the same delivery: a rejected packet must cost nothing but
        // itself.
        deliver(c.packet + packet(9));
        EXPECT_EQ(a().got.size(), c.delivered ? 2 : 1) << c.what;
        EXPECT_EQ(a().got.last().sequenceNum, 9) << c.what;
        EXPECT_EQ(diag.contains("does not decode"), !c.delivered) << c.what;
        EXPECT_EQ(pan->parser().pending(), 0) << c.what;
    }
}

TEST_F(K4PanadapterStream, NoiseIsDroppedAndEveryCompletePacketOfADeliveryComesOut)
{
    DiagnosticCapture diag;
    const QByteArray first = packet(7);
    deliver(QByteArray(10, '\x55') + first.first(2000));
    EXPECT_TRUE(a().got.isEmpty());
    EXPECT_EQ(pan->parser().pending(), 2000); // the 10 noise bytes are gone
    // The missing 2162 bytes complete the packet kept from the delivery before.
    deliver(first.sliced(2000));
    EXPECT_TRUE(diag.contains("Synced to K4 panadapter stream"));
    ASSERT_EQ(a().sequences(), QList<quint8>{7});

    // Three whole packets in one delivery: all three in that delivery.
    deliver(packet(8) + packet(9) + packet(10, 'Y'));
    EXPECT_EQ(a().sequences(), (QList<quint8>{7, 8, 9}));
    // The stream letter Y sends packet 10 to another sink, which is why it is absent from the
    // first one.
    EXPECT_EQ(sinks[int(K4PanadapterStreamType::MiniPanA)]->sequences(), QList<quint8>{10});
    EXPECT_EQ(pan->parser().pending(), 0);
}

TEST_F(K4PanadapterStream, ABadChecksumIsReportedAndTheNextPacketStillArrives)
{
    DiagnosticCapture diag;
    QByteArray bad = packet(7);
    // One flipped bit among the samples: the header and its sum stay correct, so the CRC has to
    // find it.
    bad[64 + 100] = char(bad[64 + 100] ^ 0x01);
    deliver(bad + packet(8));
    EXPECT_EQ(diag.count("Found packet with invalid values: 4162 bytes"), 1);
    EXPECT_EQ(a().sequences(), QList<quint8>{8});
    EXPECT_EQ(pan->parser().pending(), 0);

    // A packet cut short does not swallow the one behind it.
    a().got.clear();
    // Counting 4162 bytes from packet 9's marker would take in the first 1162 bytes of packet 10.
    // After the failed check the search must therefore go on inside those bytes and not behind
    // them.
    deliver(packet(9).first(3000) + packet(10));
    EXPECT_EQ(a().sequences(), QList<quint8>{10});
}

TEST_F(K4PanadapterStream, ASequenceGapLosesNothing)
{
    DiagnosticCapture diag;
    // Number 9 is missing; 10 is still delivered, but the parser then expects no particular number
    // until the next packet sets one.
    for (quint8 s : {7, 8, 10})
        deliver(packet(s));
    EXPECT_EQ(a().sequences(), (QList<quint8>{7, 8, 10}));
    EXPECT_FALSE(pan->parser().nextSequence()); // forgotten at the gap
    deliver(packet(11));
    EXPECT_EQ(pan->parser().nextSequence(), quint8(12));
    // Again a gap, since 12 was expected, so the expectation is dropped once more and packet 0
    // sets it to 1.
    deliver(packet(255));
    deliver(packet(0));
    EXPECT_EQ(pan->parser().nextSequence(), quint8(1));
    EXPECT_EQ(diag.count("invalid values"), 0);
}

TEST_F(K4PanadapterStream, BytesWithoutAMarkerNeverPileUp)
{
    QByteArray noise(1 << 20, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char(i % 7 == 0 ? 0xFF : i % 11 == 0 ? 0xFE : i % 13);
    // FF FE does occur, for example at i = 21 and 22, but the marker's 01 00 cannot follow: values
    // of i mod 13 rise by one, and here they are 10 and 11. The parser meets false starts but no
    // complete marker.
    for (int chunk = 0; chunk < 16; ++chunk) {
        deliver(noise.sliced(chunk * (noise.size() / 16), noise.size() / 16));
        // Less than one packet may stay behind, however much noise has come in.
        EXPECT_LT(pan->parser().pending(), 4162);
    }
    // Markers everywhere, none followed by a sound packet.
    QByteArray markers;
    // Complete markers 4 to 53 bytes apart: each one starts a candidate packet whose check fails.
    for (int i = 0; i < 5000; ++i)
        markers += QByteArray::fromHex("FFFE0100") + QByteArray(i % 50, 'x');
    deliver(markers);
    EXPECT_LT(pan->parser().pending(), 4162);
    EXPECT_TRUE(a().got.isEmpty());
    // The real packet arrives behind leftovers that may still hold markers and has to be found all
    // the same.
    deliver(packet(3));
    EXPECT_EQ(a().sequences(), QList<quint8>{3});
}

TEST_F(K4PanadapterStream, SubscribersAreKeptPerStreamAndRemovedTogether)
{
    auto twice = std::make_shared<Sink>();
    pan->addSubscriber(twice, K4PanadapterStreamType::MainPanB);
    // The same object subscribes twice to one stream and is then called twice per packet.
    pan->addSubscriber(twice, K4PanadapterStreamType::MainPanB);
    // B has three subscriptions by now and still shows 1: the digit says whether there are
    // subscribers, not how many.
    EXPECT_EQ(pan->statusText(), "A1B1Y1Z1");
    deliver(packet(1, 'B'));
    EXPECT_EQ(twice->got.size(), 2);
    // One call removes both subscriptions of this object.
    pan->removeSubscriber(*twice, K4PanadapterStreamType::MainPanB);
    deliver(packet(2, 'B'));
    EXPECT_EQ(twice->got.size(), 2);
    for (K4PanadapterStreamType t : allK4PanadapterStreamTypes())
        pan->removeSubscriber(*sinks[int(t)], t);
    EXPECT_EQ(pan->statusText(), "A0B0Y0Z0");

    // A panadapter can subscribe to another.
    auto outer = std::make_shared<K4Panadapter>();
    auto sink = std::make_shared<Sink>();
    outer->addSubscriber(sink, K4PanadapterStreamType::MiniPanB);
    // The outer device receives the decoded packet as a subscriber and passes it on to its own.
    pan->addSubscriber(outer, K4PanadapterStreamType::MiniPanB);
    deliver(packet(5, 'Z'));
    EXPECT_EQ(sink->sequences(), QList<quint8>{5});

    EXPECT_EQ(k4PanadapterStreamTypeFromRaw("Y"), K4PanadapterStreamType::MiniPanA);
    // The letter is case-sensitive and must stand alone.
    EXPECT_FALSE(k4PanadapterStreamTypeFromRaw("a"));
    EXPECT_FALSE(k4PanadapterStreamTypeFromRaw("AB"));
}

TEST_F(K4PanadapterStream, ReceiveErrorsAreLoggedAndTheStreamGoesOn)
{
    DiagnosticCapture diag;
    // The bytes are a complete packet, but a delivery that comes with an error is logged and its
    // data ignored.
    pan->deviceSentData(packet(1), QLError::make("Connection reset by peer"), nullptr);
    EXPECT_TRUE(diag.contains("Error receiving data from K4 panadapter: Connection reset by peer"));
    EXPECT_TRUE(a().got.isEmpty());
    pan->deviceConnected(false, std::nullopt, nullptr);
    EXPECT_TRUE(diag.contains("Unable to connect to K4 panadapter: Unknown error"));
    deliver(packet(2));
    EXPECT_EQ(a().sequences(), QList<quint8>{2});
}

// No device code of the package cuts or checks K4 packets by itself: the codec does.
TEST(K4PanadapterCodec, TheDevicePackageHoldsNoPacketParserOfItsOwn)
{
    const QString root = QStringLiteral(QL_TEST_SOURCE_DIR "/../src/devices");
    // The look-ahead spares the codec's own crc16X25; the files are searched as plain text, so a
    // match in a comment counts as well.
    const QRegularExpression own(QStringLiteral(R"(0x8408|0x1021|0x1081|CRC16_TABLE|crc16(?!X25)|\\xFF\\xFE|0xFF,\s*0xFE|startMarker|streamVersion)"),
                                 QRegularExpression::CaseInsensitiveOption);
    int files = 0;
    for (QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++files;
        EXPECT_FALSE(text.contains(own)) << f.fileName().toStdString() << ": " << own.match(text).captured().toStdString();
    }
    // A wrong path would give an empty listing and let the loop pass without checking anything.
    EXPECT_GT(files, 10);
    QFile pan(root + "/elecraft/K4Panadapter.h");
    ASSERT_TRUE(pan.open(QIODevice::ReadOnly));
    const QByteArray header = pan.readAll();
    EXPECT_TRUE(header.contains("K4Packet::Framer"));
    QFile impl(root + "/elecraft/K4Panadapter.cpp");
    ASSERT_TRUE(impl.open(QIODevice::ReadOnly));
    EXPECT_TRUE(impl.readAll().contains("K4Packet::verify"));
}

} // namespace
