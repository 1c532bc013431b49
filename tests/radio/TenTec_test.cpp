// The Ten-Tec drivers over a pty pair: what they write, byte for byte, typed from the radios'
// command tables, and how they read the radios' replies.
#include "OtherRadiosSupport.h"

#include "radio/families/TenTec.h"

#include <QRandomGenerator>

using namespace otherradios;

namespace {

struct TenTec : PtyRadio {
    template <typename Driver>
    Driver* start(const QString& type)
    {
        auto* d = open<Driver>(type);
        EXPECT_TRUE(d && d->transport()->isOpen()) << type.toStdString();
        clear();
        log.calls.clear();
        return d;
    }
};

TEST_F(TenTec, Omni7TunesSplitsAndSwitchesModes)
{
    auto* r = start<TenTecOmni7>("TenTec Omni VII");
    ASSERT_TRUE(r);
    r->changeReceiveFrequency(14025000, 14030000, "");
    EXPECT_EQ(written(), "*A" + hex("00D60128") + "\r" + hex("2A4E010D") + "*B" + hex("00D614B0") + "\r");
    clear();
    r->changeReceiveFrequency(7025000, 7025000, "CW");
    EXPECT_EQ(written(), hex("2A4E000D") + "*A" + hex("006B3168") + "\r" + "*M55\r");
    // SSB with a move from 7 to 14 MHz: the upper sideband of the frequency asked for.
    feed(*r, "A" + hex("006B3168") + "\r");
    ASSERT_EQ(r->transmitFrequency(), 7025000u);
    clear();
    r->changeReceiveFrequency(14025000, 14025000, "SSB");
    EXPECT_TRUE(written().endsWith("*M11\r"));
    UserDefaults::standard().setBool("PreferCwUpperSideband", true);
    clear();
    r->changeModeToCW();
    r->changeModeToSSB(); // by the reported frequency, 7 MHz
    EXPECT_EQ(written(), "*M33\r*M22\r");
}

TEST_F(TenTec, Omni7ReadsOneReplyPerReadAndFollowsSplit)
{
    auto* r = start<TenTecOmni7>("TenTec Omni VII");
    ASSERT_TRUE(r);
    // A reply without its CR waits.
    feed(*r, "A" + hex("00D6"));
    EXPECT_TRUE(log.calls.isEmpty());
    feed(*r, hex("0128") + "\r");
    EXPECT_EQ(log.calls, QStringList({"main 14025000", "tx 14025000 0 20"}));
    // Two replies in one read: the first is read, the buffer emptied.
    log.calls.clear();
    feed(*r, "B" + hex("00D614B0") + "\rM1\r");
    EXPECT_EQ(r->vfoB(), 14030000u);
    EXPECT_TRUE(log.calls.isEmpty());
    // Split on: "?A\r" at once, and the transmit frequency follows VFO B.
    clear();
    feed(*r, "N" + hex("01") + "\r");
    EXPECT_EQ(written(), "?A\r");
    EXPECT_TRUE(r->splitIsOn());
    EXPECT_EQ(log.calls, QStringList({"tx 14030000 20 20"}));
    // Modes.
    log.calls.clear();
    for (const char* m : {"M1\r", "M2\r", "M3\r", "M5\r", "M9\r"})
        feed(*r, m);
    EXPECT_EQ(log.calls, QStringList({"mode 2", "mode 1", "mode 4", "mode 3", "mode 9"}));
    DiagnosticCapture capture;
    feed(*r, "A\x01\r");
    EXPECT_TRUE(capture.contains("Unexpected Omni 7 response: A<01><0D>")) << capture.captured().join("|").toStdString();
    r->vfoReverse();
    EXPECT_TRUE(written().endsWith("*A" + hex("00D614B0") + "\r*B" + hex("00D60128") + "\r"));
}

TEST_F(TenTec, EagleTunesOnlyInsideABandAndReadsLines)
{
    auto* r = start<TenTecEagle>("TenTec Eagle");
    ASSERT_TRUE(r);
    r->changeReceiveFrequency(5000000, 5000000, "CW"); // outside every band
    EXPECT_TRUE(written().isEmpty());
    r->changeReceiveFrequency(3525000, 3525000, "");
    EXPECT_EQ(written(), "*AF03525000\r*KVAAA\r*RMM2\r");
    clear();
    feed(*r, "@AF14025000\r@BF14030000\r@KVAAB\r@R");
    EXPECT_EQ(r->transmitFrequency(), 14030000u);
    EXPECT_EQ(log.calls.last(), "tx 14030000 20 20");
    EXPECT_TRUE(r->framer().buffered() == 2); // "@R" waits for the rest of its line
    feed(*r, "MM3\r");
    EXPECT_EQ(log.calls.last(), "mode 3");
    // CW already: "FM" sends no mode; SSB moving up to 14 MHz picks the upper sideband.
    r->changeReceiveFrequency(14025000, 14030000, "FM");
    EXPECT_EQ(written(), "*AF14025000\r*BF14030000\r*KVAAB\r");
    clear();
    r->changeReceiveFrequency(14025000, 14025000, "SSB");
    EXPECT_EQ(written(), "*AF14025000\r*KVAAA\r*RMM0\r");
    // A frequency of non-digits and bytes outside ASCII are dropped with a line.
    DiagnosticCapture capture;
    feed(*r, "@AF1402x000\r@AF\xE9\xE9" "025000\r");
    EXPECT_EQ(capture.count("Unhandled poll response"), 2);
    EXPECT_EQ(r->mainReceiveFrequency(), 14025000u);
}

TEST_F(TenTec, Omni6FramesReplyBufferAndTransmitFrequency)
{
    auto* r = start<TenTecOmni6>("TenTec Omni VI");
    ASSERT_TRUE(r);
    r->changeReceiveFrequency(14025000, 14025000, "");
    EXPECT_EQ(written(), hex("FEFE04E0050050021400FD"));
    // The echo of that command (11 bytes) waits for 16; the radio's reply completes it.
    feed(*r, hex("FEFE04E0050050021400FD"));
    EXPECT_EQ(r->buffered(), 11);
    EXPECT_TRUE(log.calls.isEmpty());
    feed(*r, hex("FEFEE004030050021400FD"));
    EXPECT_EQ(r->vfoA(), 14025000u);
    EXPECT_EQ(r->buffered(), 0);
    EXPECT_EQ(log.calls, QStringList({"main 14025000", "tx 14025000 0 20"}));
    // An unfinished frame counts towards the 16 and stays for the next read.
    feed(*r, hex("FEFEE0040300"));
    feed(*r, hex("50021400FD" "FEFEE0"));
    EXPECT_EQ(r->buffered(), 14);
    feed(*r, hex("0402FD"));
    EXPECT_EQ(r->buffered(), 0);
    EXPECT_EQ(r->activeVfo(), 1);
    // Status: VFO B active, split off; VFO B takes the next frequency, and transmits.
    log.calls.clear();
    feed(*r, hex("FEFEE00402FD" "FEFEE004030000031400FD" "FEFEE0040401FD"));
    EXPECT_EQ(r->activeVfo(), 1);
    EXPECT_FALSE(r->splitIsOn());
    EXPECT_EQ(r->vfoB(), 14030000u);
    EXPECT_EQ(log.calls, QStringList({"mode 2", "tx 14030000 0 20"})); // from VFO B, 0 until now
    // Our own echo (source E0) changes nothing.
    log.calls.clear();
    feed(*r, hex("FEFE04E0030000501400FD" "FEFE04E0030000501400FD"));
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_EQ(r->connectionProperties(), "9600 8N1 RTS/CTS");
    r->changeModeToSSB();
    r->vfoBToA();
    EXPECT_TRUE(written().endsWith(hex("FEFE04E00601FD" "FEFE04E00701FD" "FEFE04E007A0FD")));
}

// Each command leaves in a write of its own; SSB with a move from 7 to 14 MHz picks the upper
// sideband on every Ten-Tec.
TEST_F(TenTec, EachCommandIsOneWriteAndSsbFollowsTheRequestedFrequency)
{
    const auto slot = [this](const char* type) { return RadioTypes::RadioSlot{type, "Radio1PortName", 0, &log, 0}; };
    const auto check = [this](auto* r, const QByteArray& at7MHz, const QList<QByteArray>& expected) {
        adopt(r);
        feed(*r, at7MHz); // the radio reports 7 MHz
        EXPECT_EQ(r->transmitFrequency(), 7025000u);
        clear();
        r->writes.clear();
        r->changeReceiveFrequency(14025000, 14030000, "SSB");
        EXPECT_EQ(r->writes, expected);
        r->disable();
    };
    check(new WriteRecorder<TenTecOmni7>(*RadioTypes::model("TenTec Omni VII"), slot("TenTec Omni VII")),
          "A" + hex("006B3168") + "\r",
          {"*A" + hex("00D60128") + "\r", hex("2A4E010D"), "*B" + hex("00D614B0") + "\r", "*M11\r"});
    check(new WriteRecorder<TenTecEagle>(*RadioTypes::model("TenTec Eagle"), slot("TenTec Eagle")),
          "@AF07025000\r", {"*AF14025000\r", "*BF14030000\r", "*KVAAB\r", "*RMM0\r"});
    check(new WriteRecorder<TenTecOmni6>(*RadioTypes::model("TenTec Omni VI"), slot("TenTec Omni VI")),
          hex("FEFEE004030050020700FD" "FEFEE00400FD"),
          {hex("FEFE04E0050050021400FD"), hex("FEFE04E00601FD")});
}

TEST_F(TenTec, LinesUseHardwareFlowControlWhereTheRadioWantsIt)
{
    struct Case {
        const char* type;
        qint32 baud;
        QSerialPort::FlowControl flow;
        QByteArray polls; // the poll commands in rotation
    };
    const Case cases[] = {
        {"TenTec Omni VII", 57600, QSerialPort::HardwareControl, "?A\r?B\r?M\r?N\r?A\r"},
        {"TenTec Eagle", 57600, QSerialPort::NoFlowControl, "?AF\r?BF\r?KV\r?RMM\r?AF\r"},
        {"TenTec Omni VI", 9600, QSerialPort::HardwareControl,
         hex("FEFE04E017FD" "FEFE04E003FD" "FEFE04E017FD" "FEFE04E003FD" "FEFE04E017FD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pty.clearReceived();
        Radio* r = open<Radio>(c.type);
        ASSERT_TRUE(r && device());
        EXPECT_EQ(device()->baudRate(), c.baud);
        EXPECT_EQ(device()->flowControl(), c.flow);
        EXPECT_EQ(device()->stopBits(), QSerialPort::OneStop);
        for (int i = 0; i < 4; ++i)
            tick(RadioTypes::model(c.type)->pollInterval);
        EXPECT_EQ(written(), c.polls);
        r->disable();
    }
}

TEST_F(TenTec, RandomBytesNeverBreakTheDrivers)
{
    QRandomGenerator rng(122);
    for (const char* type : {"TenTec Omni VII", "TenTec Eagle", "TenTec Omni VI"}) {
        SCOPED_TRACE(type);
        auto* r = start<ModelRadio>(type);
        ASSERT_TRUE(r);
        DiagnosticCapture quiet;
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes(int(rng.bounded(64)), Qt::Uninitialized);
            for (char& b : bytes)
                b = char(rng.bounded(256));
            feed(*r, bytes);
            ASSERT_LE(r->framer().buffered(), r->framer().cap());
        }
        // Endless data without a terminator stays bounded.
        for (int i = 0; i < 50; ++i)
            feed(*r, QByteArray(4096, 'x'));
        EXPECT_LE(r->framer().buffered(), r->framer().cap());
        if (auto* six = qobject_cast<TenTecOmni6*>(r))
            EXPECT_LT(six->buffered(), 2048);
        r->disable();
    }
}

} // namespace
