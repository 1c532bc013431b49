// The binary-CAT Yaesu drivers over a pty pair: the blocks they write, byte for byte, typed
// from the radios' command tables; the records they read; their line settings and polls.
#include "OtherRadiosSupport.h"

#include "radio/families/YaesuBinary.h"

#include <QRandomGenerator>

using namespace otherradios;

namespace {

struct YaesuBinary : PtyRadio {
    YaesuBinaryRadio* yaesu = nullptr;
    void start(const QString& type)
    {
        yaesu = open<YaesuBinaryRadio>(type);
        ASSERT_TRUE(yaesu) << type.toStdString();
        ASSERT_TRUE(yaesu->transport()->isOpen());
        clear(); // the opening bytes and the first poll
    }
    // A 16-byte record with the given bytes from byte 1 on.
    static QByteArray record16(const char* fromByte1)
    {
        QByteArray r = QByteArray(1, '\0') + hex(fromByte1);
        r.resize(16, '\0');
        return r;
    }
};

TEST_F(YaesuBinary, FrequencyChangesWriteTheTableBlocksInOrder)
{
    struct Case {
        const char* type;
        quint64 rx, tx;
        const char* mode;
        const char* blocks; // hex, in sending order
    };
    const Case cases[] = {
        {"FT-847", 14025000, 14025000, "", "0140250001"},
        {"FT-847", 14025009, 14025009, "", "0140250001"}, // the units of hertz are dropped
        {"FT-847", 14025000, 14030000, "", "0140250001" "0140300011"},
        {"FT-1000D", 14025000, 14025000, "", "0000000001" "002540010A"},
        {"FT-1000D", 14025009, 14025009, "", "0000000001" "002540010A"},
        {"FT-1000MP", 14025000, 14030000, "", "002540010A" "0000000101" "003040018A"},
        {"FT-857", 7010000, 7015000, "", "0070100001" "0000000081" "0070150001" "0000000081"},
        {"FT-897", 7010000, 7010000, "", "0000000082" "0070100001"},
        {"FT-857", 7010000, 0, "", "0070100001"}, // no transmit frequency: no transmit part
        {"FT-857", 0, 7015000, "", "0000000081" "0070150001" "0000000081"},
        {"FT-100", 7010000, 7015000, "",
         "0000000005" "001070000A" "0000000101" "0000000105" "001570000A" "0000000005"},
        {"FT-100", 7010000, 7010000, "", "0000000001" "0000000005" "001070000A"},
        {"FT-817", 7010000, 7015000, "", "0000000082" "0070100001"}, // the transmit frequency is not sent
        {"FT-818", 0, 7015000, "", ""},                               // no receive frequency: nothing at all
        {"FT-817", 0, 0, "CW", "0300000007"},
        // Modes: CW on the lower sideband (the default), FM where the radio has it.
        {"FT-847", 7010000, 7010000, "FM", "0070100001" "8800000007"},
        {"FT-857", 7010000, 7010000, "FM", "0000000082" "0070100001" "0800000007"},
        {"FT-100", 7010000, 7010000, "FM", "0000000001" "0000000005" "001070000A"},
        {"FT-817", 7010000, 7010000, "FM", "0000000082" "0070100001"},
        {"FT-1000D", 7010000, 7010000, "FM", "0000000001" "001070000A"},
        {"FT-1000MP", 7010000, 7010000, "CW", "0000000001" "001070000A" "000000030C"},
        {"FT-847", 7010000, 7010000, "RTTY", "0070100001"},
        // The sideband of the frequency asked for, whatever the radio reported last.
        {"FT-857", 14025000, 14025000, "SSB", "0000000082" "0140250001" "0100000007"},
        {"FT-1000MP", 7025000, 7025000, "SSB", "0000000001" "002570000A" "000000000C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.rx) + " " + std::to_string(c.tx) + " " + c.mode);
        start(c.type);
        yaesu->changeReceiveFrequency(c.rx, c.tx, c.mode);
        EXPECT_EQ(written().toHex().toUpper(), QByteArray(c.blocks));
        radio->disable();
    }
}

// SSB asked together with a move from 7 to 14 MHz: the upper sideband, though the radio still
// reports 7 MHz. The operator's SSB command alone goes by the reported frequency.
TEST_F(YaesuBinary, SidebandFollowsTheRequestedFrequency)
{
    start("FT-857");
    feed(*yaesu, hex("0070250001"));
    ASSERT_EQ(yaesu->transmitFrequency(), 7025000u);
    clear();
    yaesu->changeReceiveFrequency(14025000, 14025000, "SSB");
    EXPECT_TRUE(written().endsWith(hex("0100000007")));
    clear();
    yaesu->changeModeToSSB();
    EXPECT_EQ(written(), hex("0000000007"));
    UserDefaults::standard().setBool("PreferCwUpperSideband", true);
    clear();
    yaesu->changeModeToCW();
    EXPECT_EQ(written(), hex("0200000007"));
}

// Every block leaves in a write of its own, whole and in order.
TEST_F(YaesuBinary, EachBlockIsOneWrite)
{
    const auto check = [this](auto* r, const QList<QByteArray>& expected) {
        adopt(r);
        clear();
        r->writes.clear();
        r->changeReceiveFrequency(7010000, 7015000, "CW");
        EXPECT_EQ(r->writes, expected);
        QByteArray joined;
        for (const QByteArray& w : expected)
            joined += w;
        EXPECT_EQ(written(), joined);
        r->disable();
    };
    const auto slot = [this](const char* type) { return RadioTypes::RadioSlot{type, "Radio1PortName", 0, &log, 0}; };
    check(new WriteRecorder<YaesuFT897>(*RadioTypes::model("FT-857"), slot("FT-857")),
          {hex("0070100001"), hex("0000000081"), hex("0070150001"), hex("0000000081"), hex("0300000007")});
    check(new WriteRecorder<YaesuFT100>(*RadioTypes::model("FT-100"), slot("FT-100")),
          {hex("0000000005"), hex("001070000A"), hex("0000000101"), hex("0000000105"), hex("001570000A"),
           hex("0000000005"), hex("000000030C")});
}

TEST_F(YaesuBinary, EachModelOpensWithItsLineSettingsAndPollsAtItsInterval)
{
    struct Case {
        const char* type;
        qint32 baud;
        QSerialPort::StopBits stop;
        double interval;
        const char* opening; // CAT on, then the first poll
    };
    const Case cases[] = {
        {"FT-847", 9600, QSerialPort::TwoStop, 0.2, "0000000000" "0000000003"},
        {"FT-857", 38400, QSerialPort::OneStop, 0.2, "0000000003"},
        {"FT-897", 38400, QSerialPort::OneStop, 0.2, "0000000003"},
        {"FT-100", 4800, QSerialPort::TwoStop, 0.2, "0000000010"},
        {"FT-817", 9600, QSerialPort::TwoStop, 0.2, "0000000003"},
        {"FT-818", 38400, QSerialPort::TwoStop, 0.2, "0000000003"},
        {"FT-1000D", 4800, QSerialPort::TwoStop, 3.0, "FFFFFF0210"},
        {"FT-1000MP", 4800, QSerialPort::TwoStop, 3.0, "FFFFFF0210"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pty.clearReceived();
        auto* r = open<YaesuBinaryRadio>(c.type);
        ASSERT_TRUE(r);
        EXPECT_EQ(written().toHex().toUpper(), QByteArray(c.opening));
        ASSERT_TRUE(device());
        EXPECT_EQ(device()->baudRate(), c.baud);
        EXPECT_EQ(device()->stopBits(), c.stop);
        EXPECT_EQ(device()->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(device()->parity(), QSerialPort::NoParity);
        EXPECT_EQ(device()->flowControl(), QSerialPort::NoFlowControl);
        clear();
        tick(c.interval);
        EXPECT_EQ(written().toHex().toUpper(), QByteArray(c.opening).right(10));
        EXPECT_EQ(r->connectionProperties(), RadioTypes::model(c.type)->lineText());
        r->disable();
    }
}

TEST_F(YaesuBinary, RecordsDecodeToFrequencyAndMode)
{
    struct Case {
        const char* type;
        QByteArray record;
        QStringList reports;
    };
    const Case cases[] = {
        {"FT-847", hex("0140250001"), {"mode 2", "main 14025000", "tx 14025000 0 20"}},
        {"FT-847", hex("0070250083"), {"mode 3", "main 7025000", "tx 7025000 0 40"}},
        {"FT-847", hex("0070250055"), {"mode 9", "main 7025000", "tx 7025000 0 40"}},
        {"FT-857", hex("0014500006"), {"main 1450000", "tx 1450000 0 0", "mode 8"}},
        {"FT-857", hex("0070250082"), {"main 7025000", "tx 7025000 0 40"}}, // 82 is CW upper, as at start
        {"FT-817", hex("003500000A"), {"main 3500000", "tx 3500000 0 80", "mode 5"}},
        {"FT-1000MP", record16("01566840000001"), {"main 14025000", "tx 14025000 0 20", "mode 2"}},
        {"FT-1000MP", record16("01566840000003"), {"main 14025000", "tx 14025000 0 20", "mode 7"}},
        {"FT-1000D", record16("15668400FF9C00"), {"main 14025000", "tx 14025000 0 20", "mode 1"}},
        {"FT-1000D", record16("15668402FF9C0A"), {"main 14024000", "tx 14024000 0 20", "mode 5"}},
        // The first record after opening reports its mode, LSB included.
        {"FT-1000D", record16("0AAE6000000000"), {"main 7000000", "tx 7000000 0 40", "mode 1"}},
        // A frequency that is no BCD changes nothing.
        {"FT-847", hex("0A40250001"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.record.toHex().toStdString());
        start(c.type);
        log.calls.clear();
        feed(*yaesu, c.record);
        EXPECT_EQ(log.calls, c.reports);
        radio->disable();
    }
}

TEST_F(YaesuBinary, ReadsAreCutAsEachModelCutsThem)
{
    // FT-847: a 7-byte read is one record; its 2 extra bytes are dropped.
    start("FT-847");
    log.calls.clear();
    feed(*yaesu, hex("01402500010070"));
    feed(*yaesu, hex("250001"));
    EXPECT_EQ(log.calls, QStringList({"mode 2", "main 14025000", "tx 14025000 0 20"}));
    EXPECT_EQ(yaesu->framer().buffered(), 3); // a new record's start, not the dropped bytes
    radio->disable();
    // Bytes short of a record wait for the rest.
    start("FT-847");
    log.calls.clear();
    feed(*yaesu, hex("0070"));
    feed(*yaesu, hex("250003"));
    EXPECT_EQ(log.calls, QStringList({"mode 3", "main 7025000", "tx 7025000 0 40"}));
    radio->disable();

    // FT-857: a 12-byte read is two records; the 2 left over go at the next poll.
    start("FT-857");
    log.calls.clear();
    feed(*yaesu, hex("0140250001" "0070250003" "0035"));
    EXPECT_EQ(log.calls, QStringList({"main 14025000", "tx 14025000 0 20", "mode 2", "main 7025000",
                                      "tx 7025000 20 40", "mode 3"}));
    tick(0.2);
    log.calls.clear();
    feed(*yaesu, hex("250003"));
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join("|").toStdString();
    radio->disable();

    // FT-100: a 32-byte read is ignored; 16-byte reads alternate VFO A and VFO B.
    start("FT-100");
    const QByteArray a = record16("00AB342001"), b = record16("00AB43C001"); // 11,220,000 and 11,224,000 × 1.25 Hz
    log.calls.clear();
    feed(*yaesu, a + b);
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_FALSE(static_cast<YaesuFT100*>(yaesu)->isSecondStatusResponse());
    feed(*yaesu, a);
    EXPECT_EQ(log.calls, QStringList({"mode 2", "main 14025000", "tx 14025000 0 20"}));
    log.calls.clear();
    feed(*yaesu, b);
    EXPECT_EQ(log.calls, QStringList({"sub 14030000"}));
    radio->disable();

    // FT-817: only a read of exactly 5 bytes is a record.
    start("FT-817");
    log.calls.clear();
    feed(*yaesu, hex("01402500"));
    feed(*yaesu, hex("01"));
    feed(*yaesu, hex("014025000100"));
    EXPECT_TRUE(log.calls.isEmpty());
    feed(*yaesu, hex("0140250001"));
    EXPECT_EQ(log.calls, QStringList({"main 14025000", "tx 14025000 0 20", "mode 2"}));
}

TEST_F(YaesuBinary, RecordsArriveThroughThePortInAnyChunking)
{
    start("FT-1000MP");
    const QByteArray r = record16("01566840000001");
    pty.send(r.left(3));
    drainEvents();
    pty.send(r.mid(3, 9));
    drainEvents();
    reply(r.mid(12), 3);
    EXPECT_EQ(log.calls.mid(log.calls.size() - 3), QStringList({"main 14025000", "tx 14025000 0 20", "mode 2"}));
}

TEST_F(YaesuBinary, ClearingTheClarifierOnTheFt1000)
{
    start("FT-1000D");
    ASSERT_TRUE(yaesu->respondsTo(RadioOp::RitXitClear));
    yaesu->ritXitClear();
    EXPECT_EQ(written(), hex("000000FF09"));
    EXPECT_TRUE(yaesu->hasBand(160));
    EXPECT_FALSE(yaesu->hasBand(6));
}

// Random bytes of random lengths at every binary model: no crash, the read buffer stays within
// the framer's cap, and bytes that decode to no BCD frequency leave the radio as it was.
TEST_F(YaesuBinary, RandomBytesNeverBreakTheDrivers)
{
    QRandomGenerator rng(33);
    for (const char* type : {"FT-847", "FT-857", "FT-100", "FT-817", "FT-1000D", "FT-1000MP"}) {
        SCOPED_TRACE(type);
        start(type);
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes(int(rng.bounded(40)), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(rng.bounded(256));
            feed(*yaesu, bytes);
            ASSERT_LE(yaesu->framer().buffered(), yaesu->framer().cap());
        }
        // A stream of 0xFF: no BCD anywhere, so the five-byte models learn nothing.
        if (QByteArrayView(type) == "FT-847" || QByteArrayView(type) == "FT-857") {
            const quint64 before = yaesu->mainReceiveFrequency();
            feed(*yaesu, QByteArray(100000, char(0xFF)));
            EXPECT_EQ(yaesu->mainReceiveFrequency(), before);
            EXPECT_LT(yaesu->framer().buffered(), 16);
        }
        radio->disable();
    }
}

} // namespace
