// The Kenwood-style drivers on a real pty pair through the hub: the line each model gets, what
// it sends on opening and on its poll ticks, and the RGO One and TX-500 tuned and followed by a
// scripted radio typed from their command table.
#include "KenwoodTestSupport.h"

using namespace kenwoodtest;

namespace {

struct KenwoodOnALine : ElecraftHub {
    void SetUp() override
    {
        ElecraftHub::SetUp();
        KenwoodGeneric::resetAccelerationCounters();
    }
    void TearDown() override
    {
        KenwoodGeneric::resetAccelerationCounters();
        ElecraftHub::TearDown();
    }
    void release()
    {
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
};

TEST_F(KenwoodOnALine, EveryModelOpensItsLineSendsItsSequenceAndPolls)
{
    struct Case {
        const char* type;
        qint32 speed;
        QSerialPort::StopBits stop;
        QSerialPort::FlowControl flow;
        double poll;
        int ticks;
        QByteArray polls; // the polls of the ticks
    };
    const QByteArray open590 = "ID;AI2;IF;FA;FB;FR;FT;RT;XT;XI;FS;PC;RX;VR;AN;_IJ;";
    const QByteArray open20 = "ID;AI2;FA;FB;RT;XT;OM0;TB;RF;FS0;PC;RX;SL0;";
    const Case cases[] = {
        {"TS-480", 38400, QSerialPort::OneStop, QSerialPort::HardwareControl, 0.1, 2, "FA;FB;IF;FA;FB;IF;"},
        {"TS-590S", 115200, QSerialPort::OneStop, QSerialPort::HardwareControl, 5.0, 2, "ID;ID;"},
        {"TS-790", 4800, QSerialPort::TwoStop, QSerialPort::NoFlowControl, 0.5, 1, "FA;FB;IF;"},
        {"TS-850SAT", 4800, QSerialPort::TwoStop, QSerialPort::HardwareControl, 0.3, 1, "FA;FB;IF;"},
        {"TS-870", 9600, QSerialPort::OneStop, QSerialPort::HardwareControl, 0.5, 1, "FA;FB;IF;"},
        {"TS-890S", 57600, QSerialPort::OneStop, QSerialPort::HardwareControl, 5.0, 1, "ID;"},
        {"TS-950SDX", 4800, QSerialPort::TwoStop, QSerialPort::HardwareControl, 5.0, 5, "FA;FB;FC;IF;AI0;"},
        {"TS-990", 115200, QSerialPort::OneStop, QSerialPort::HardwareControl, 5.0, 1, "ID;"},
        {"TS-2000", 9600, QSerialPort::OneStop, QSerialPort::HardwareControl, 0.5, 1, "FA;FB;IF;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PtyPeer pty;
        enable(c.type, pty);
        ASSERT_TRUE(hub->radioIsEnabled(0));
        ASSERT_TRUE(qobject_cast<KenwoodGeneric*>(hub->radio(0)));
        QSerialPort* port = device();
        ASSERT_TRUE(port);
        EXPECT_EQ(port->baudRate(), c.speed);
        EXPECT_EQ(port->stopBits(), c.stop);
        EXPECT_EQ(port->parity(), QSerialPort::NoParity);
        EXPECT_EQ(port->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(port->flowControl(), c.flow);
        // The opening goes first (the hub then tells the radio its two-radio sub-mode).
        const unsigned code = KenwoodGeneric::modelCodeFor(c.type);
        const QByteArray opening = code == 19 ? open590 : code == 20 ? open20 : QByteArray("AI0;");
        drainEvents();
        const QByteArray first = pty.received();
        EXPECT_TRUE(first.startsWith(opening)) << first.toStdString();
        pty.clearReceived();
        // The polls go out one write per tick (the first went with the opening), five in turn
        // on the TS-950SDX.
        ticks(c.ticks, c.poll);
        EXPECT_EQ(pty.waitForBytes(int(c.polls.size())), c.polls);
        release();
    }
}

// What the radio reports of itself reaches the hub's capabilities: the receive-antenna output
// of its identity and the missing voice unit.
TEST_F(KenwoodOnALine, TheHubSeesWhatTheRadioReportsOfItself)
{
    PtyPeer pty;
    enable("TS-590S", pty);
    ASSERT_TRUE(hub->radioIsEnabled(0));
    auto* radio = qobject_cast<KenwoodGeneric*>(hub->radio(0));
    ASSERT_TRUE(radio);
    EXPECT_FALSE(hub->capability(0, "HasToggleRXOutput"));
    EXPECT_TRUE(hub->capability(0, "HasPlayDVRMessage"));
    pty.send("ID023;VR0;");
    ASSERT_TRUE(waitUntil([&] { return radio->foundDVR() == 1; }));
    EXPECT_TRUE(hub->capability(0, "HasToggleRXOutput"));
    EXPECT_FALSE(hub->capability(0, "HasPlayDVRMessage"));
    release();
}

// ---- RGO One and TX-500 ----

// The RGO One's and TX-500's commands as a state model: VFO A and B, the information reply
// (offset, RIT, XIT and mode at their columns) and the transmit VFO.
void rgoStateModel(TextCatPeer& peer)
{
    peer.defineValue("FA", "00014025000");
    peer.defineValue("FB", "00014030000");
    peer.defineValue("FT", "0");
    peer.defineValue("MD", "3");
    peer.state["RIT"] = "0";
    peer.state["OFS"] = "+0000";
    peer.define("IF", TextCatPeer::answering([](TextCatPeer& p) {
        return "IF" + p.value("FA") + "00000" + p.value("OFS") + p.value("RIT") + "0000" + "0" + p.value("MD") +
               "0000000;";
    }));
    peer.define("RX", TextCatPeer::silent());
}

struct RgoOnALine : KenwoodOnALine {
    std::unique_ptr<TextCatPeer> peer;
    qsizetype seen = 0;
    void start(const char* type)
    {
        peer = std::make_unique<TextCatPeer>();
        rgoStateModel(*peer);
        enable(type, peer->pty());
        ASSERT_TRUE(qobject_cast<RgoTx500Radio*>(hub->radio(0)));
        serve(3);
    }
    void serve(int n)
    {
        for (int i = 0; i < n; ++i) {
            profile.clock().advance(0.1);
            peer->settle();
        }
    }
    // The commands heard since the last call, the polls left out.
    QStringList fresh()
    {
        QStringList out;
        for (; seen < peer->heard.size(); ++seen) {
            const QByteArray& h = peer->heard[seen];
            if (h != "FA" && h != "FB" && h != "IF" && h != "FT")
                out << QString::fromLatin1(h);
        }
        return out;
    }
    RgoTx500Radio* radio() { return qobject_cast<RgoTx500Radio*>(hub->radio(0)); }
};

TEST_F(RgoOnALine, TheRadioIsFollowedAndTuned)
{
    for (const char* type : {"RGO One", "TX-500"}) {
        SCOPED_TRACE(type);
        start(type);
        EXPECT_EQ(device()->baudRate(), QString(type) == "RGO One" ? 38400 : 9600);
        EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14025000u);
        EXPECT_EQ(hub->radio(0)->transmitFrequency(), 14025000u);
        EXPECT_EQ(hub->radio(0)->radioMode(), 4u);
        EXPECT_EQ(hub->radio(0)->hasBand(6), QString(type) == "TX-500");
        EXPECT_FALSE(hub->radio(0)->hasBand(60));
        fresh();

        Radio* r = hub->radio(0);
        r->changeReceiveFrequency(14025000, 14025000, "CW");
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FA00014025000", "FT0", "MD7"}));
        r->changeReceiveFrequency(14025000, 14026000, "");
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FA00014025000", "FB00014026000", "FT1"}));
        serve(2);
        EXPECT_EQ(r->transmitFrequency(), 14026000u);
        EXPECT_TRUE(radio()->splitIsOn());
        r->vfoAUp();
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FA00014025050"}));
        serve(2);
        EXPECT_EQ(r->mainReceiveFrequency(), 14025050u);
        r->vfoReverse();
        r->stopTransmitting();
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FA00014026000", "FB00014025050", "RX"}));

        // RIT on at +100 Hz: the receive frequency asked for is VFO A plus the offset.
        peer->state["RIT"] = "1";
        peer->state["OFS"] = "+0100";
        serve(2);
        r->changeReceiveFrequency(14025100, 14025100, "SSB");
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FA00014025000", "FB00014025100", "FT1", "MD2"}));
        // A receive frequency that leaves nothing for VFO A still sets the transmit side.
        r->changeReceiveFrequency(100, 7025000, "");
        peer->settle();
        EXPECT_EQ(fresh(), QStringList({"FB00007025000", "FT1"}));
        release();
        seen = 0;
    }
}

TEST(RgoReplies, RepliesAreReadWholeAndUnknownOnesLogged)
{
    TestProfile profile;
    DelegateLog log;
    auto r = standalone<RgoTx500Radio>("RGO One", &log);
    // Two replies in one read; an information reply of 28 characters sets the offset only.
    feed(*r, "FA00007025000;FB00007030000;");
    EXPECT_EQ(log.calls, QStringList({"main 7025000", "tx 7025000 0 40"}));
    log.calls.clear();
    feed(*r, "IF0000702500000000+00501000");
    EXPECT_TRUE(log.calls.isEmpty());
    feed(*r, ";FT1;");
    EXPECT_EQ(log.calls, QStringList({"main 7025050", "tx 7030000 40 40"}));
    EXPECT_EQ(r->offset(), 50);
    EXPECT_EQ(r->radioMode(), 0u); // no mode in a short reply
    log.calls.clear();
    feed(*r, "IF0000702500000000+005010000020000000;");
    EXPECT_EQ(log.calls, QStringList({"mode 2"}));
    DiagnosticCapture capture;
    feed(*r, "ZZ12;FA123;FT;\xff;");
    EXPECT_EQ(capture.count(" Unexpected response = ZZ12"), 1) << capture.captured().join("|").toStdString();
    EXPECT_EQ(capture.count(" Unexpected response = FA123"), 1);
    EXPECT_EQ(capture.count(" Unexpected response = FT"), 1);
    EXPECT_EQ(r->mainReceiveFrequency(), 7025050u);
    // Bad input: bounded, never 0 Hz.
    QByteArray junk;
    quint32 x = 99;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        junk += char(x >> 24);
    }
    for (const QByteArray& bad : {junk, QByteArray(64 * 1024, 'I'), QByteArray("FA00000000000;FB0000000000x;")}) {
        DiagnosticCapture quiet;
        feed(*r, bad, 101);
        EXPECT_LE(r->framer().buffered(), ReplyFramer::kDefaultCap);
    }
    EXPECT_NE(r->mainReceiveFrequency(), 0u);
}

} // namespace
