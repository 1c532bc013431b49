/*
 * Checks the Elecraft drivers of the K3 family in layers, from the model table up to a radio that
 * answers. Parsing tests feed bytes to a standalone radio and compare its reports. Command tests
 * run the hub on a pseudo terminal: most operations only add an entry to the radio's queue, and
 * each poll tick writes one entry in place of a poll, so a test reports a state, performs an
 * operation, then ticks the queue empty. While the radio transmits, the queue waits. The last
 * tests let a model of the radio answer the polls, so that tuning can be judged by what reads
 * back.
 */
#include "ElecraftTestSupport.h"

#include "platform/NotificationCenter.h"

using namespace elecrafttest;

namespace {

// ---- the rows ----

TEST(ElecraftRows, TheModelsAreTheirRows)
{
    struct Case {
        const char* type;
        const char* line;
        double interval;
        int polls;
        const char* firstPoll;
        const char* lastPoll;
        int bands;
        bool panadapter;
    };
    const Case cases[] = {
        {"K3", "38400 8N1", 0.1, 3, "TQ;FB;IF;TB;PC;", "TQ;FB;IF;TB;SB;DV;", 19, false},
        {"K3 + P3", "38400 8N1", 0.1, 9, "TQ;FB;IF;TB;", "TQ;FB;IF;TB;SB;DV;#FXT;", 19, true},
        {"K3 Remote", "9600 8N1", 0.1, 3, "TQ;FB;IF;TB;PC;", "TQ;FB;IF;TB;SB;DV;", 19, false},
        {"KX3", "38400 8N1", 0.2, 12, "TQ;FB;IF;TB;", "PC;IC;SB;", 10, false},
        {"KX2", "38400 8N1", 0.2, 12, "TQ;FB;IF;TB;", "PC;IC;SB;", 8, false},
        {"K2", "4800 8N1", 0.5, 2, "FB;", "IF;", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const RadioModel* m = RadioTypes::model(c.type);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->maker, "Elecraft");
        EXPECT_EQ(m->lineText(), c.line);
        EXPECT_DOUBLE_EQ(m->pollInterval, c.interval);
        ASSERT_EQ(m->pollCommands.size(), c.polls);
        EXPECT_EQ(m->pollCommands.first(), c.firstPoll);
        EXPECT_EQ(m->pollCommands.last(), c.lastPoll);
        EXPECT_EQ(m->bands.size(), c.bands);
        DelegateLog log;
        // The radio is built from its row without being opened. It already knows whether it has a
        // panadapter, but not of a voice recorder, which depends on the radio's own option report.
        std::unique_ptr<Radio> r(RadioTypes::factoryFor(c.type)(*m, {c.type, "Radio1PortName", 0, &log, 0}));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->hasPanadapter(), c.panadapter);
        EXPECT_FALSE(r->hasDVR());
        EXPECT_FALSE(r->hasTRDetection());
    }
    // The menu keeps the Elecraft order.
    EXPECT_EQ(RadioTypes::menuGroups().value(0).leaves,
              QStringList({"K2", "K3", "K3 + P3", "K3 Remote", "K4 Serial", "K4 TCP", "KX3", "KX2"}));
    // 60 m has no band code; the KX2 has neither 160 nor 6 m.
    EXPECT_EQ(ElecraftRadio::bandCode(60), -1);
    EXPECT_EQ(ElecraftRadio::bandCode(5650), 24);
    EXPECT_FALSE(RadioTypes::model("KX2")->bands.contains(160));
    EXPECT_FALSE(RadioTypes::model("KX2")->bands.contains(6));
}

// The port gets the row's settings with DTR and RTS off; the Radios window's items follow the
// rows.
TEST_F(ElecraftHub, ThePortAndTheWindowFlagsFollowTheRows)
{
    struct Case {
        const char* type;
        qint32 baud;
        QStringList on, off;
    };
    const Case cases[] = {
        {"K3", 38400,
         {"HasDiversityOn", "HasToggleMainRXAntenna", "HasChangeBand", "HasFSKMode", "HasSubRxOn", "Has6cm",
          "HasTextDecode", "HasChangeSetPower"},
         {"HasP3", "HasPlayDVRMessage", "HasTRDetection"}},
        {"K3 + P3", 38400, {"HasP3", "HasDiversityAndSubRxToggle"}, {}},
        {"K3 Remote", 9600, {"HasDiversityOff"}, {"HasP3"}},
        {"KX3", 38400, {"HasChangeBand", "Has160", "Has6", "HasSubRxOff"}, {"HasDiversityOn", "HasToggleMainRXAntenna", "Has2"}},
        {"KX2", 38400, {"Has80", "Has10"}, {"Has160", "Has6", "HasDiversityOn"}},
        {"K2", 4800, {"HasVfoAStep", "HasVfoBStep", "HasOffsetStep", "HasCWMode", "HasSSBMode"},
         {"HasChangeBand", "HasFSKMode", "HasSubRxOn", "HasSubRxOff", "HasToggleSubReceiver", "Has20",
          "HasToggleSplit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each row gets its own pseudo terminal, which is gone when the pass ends; Radio 1 is
        // therefore disabled at the bottom of the loop before the next row opens it again.
        PtyPeer pty;
        enable(c.type, pty);
        // The first bytes written show that the port is open, so its settings can be read.
        ASSERT_TRUE(pty.waitForBytes(3).size() >= 3);
        QSerialPort* port = device();
        ASSERT_TRUE(port);
        EXPECT_EQ(port->baudRate(), c.baud);
        EXPECT_EQ(port->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(port->parity(), QSerialPort::NoParity);
        EXPECT_EQ(port->stopBits(), QSerialPort::OneStop);
        if (QByteArray(c.type) != "K2") {
            EXPECT_FALSE(port->isDataTerminalReady());
            EXPECT_FALSE(port->isRequestToSend());
        }
        for (const QString& f : c.on)
            EXPECT_TRUE(hub->capability(0, f)) << f.toStdString();
        for (const QString& f : c.off)
            EXPECT_FALSE(hub->capability(0, f)) << f.toStdString();
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

// ---- opening and the queue ----

TEST_F(ElecraftHub, OpeningSendsTheGreetingThenPollsAndTheOptionReportTurnsOnTheRecorder)
{
    PtyPeer pty;
    enable("K3", pty);
    // The five greeting commands are 17 bytes; the first poll adds 15, which makes the 32 awaited
    // after one tick. Nothing is polled before that tick.
    ASSERT_EQ(pty.waitForBytes(17), QByteArray("AI0;AI;K31;K3;OM;"));
    EXPECT_TRUE(status().contains("Enabled Radio 1 of type K3"));
    ticks(1, 0.1);
    EXPECT_EQ(pty.waitForBytes(32), QByteArray("AI0;AI;K31;K3;OM;TQ;FB;IF;TB;PC;"));
    EXPECT_FALSE(hub->capability(0, "HasPlayDVRMessage"));
    // The "D" in the option report is what brings the recorder. A later report without it must
    // take the capability away again, so the flag follows the latest report.
    pty.send("OM AP----D-----;");
    ASSERT_TRUE(waitUntil([&] { return k3()->hasDVR(); }));
    EXPECT_TRUE(hub->capability(0, "HasPlayDVRMessage"));
    EXPECT_TRUE(hub->capability(0, "HasRecordDVRMessage"));
    pty.send("OM AP---------;");
    ASSERT_TRUE(waitUntil([&] { return !k3()->hasDVR(); }));
    EXPECT_FALSE(hub->capability(0, "HasPlayDVRMessage"));
}

TEST_F(ElecraftHub, QueuedCommandsTakeOneUncountedTickAndWaitWhileTransmitting)
{
    PtyPeer pty;
    enable("K3", pty);
    ASSERT_EQ(pty.waitForBytes(17), QByteArray("AI0;AI;K31;K3;OM;"));
    ElecraftRadio* r = k3();
    pty.clearReceived();
    // Keyed: every tick asks only "TQ;", and the queue waits.
    pty.send("TQ1;");
    // The driver must have read "TQ1;" before anything is queued, or the next tick would write the
    // queue instead of asking "TQ;".
    ASSERT_TRUE(waitUntil([&] { return r->isTransmitting(); }));
    r->ritXitClear();
    r->toggleSplit();
    ticks(3, 0.1);
    EXPECT_EQ(pty.waitForBytes(9), QByteArray("TQ;TQ;TQ;"));
    // Each operation is one entry, however many commands it holds. That is why three ticks after
    // unkeying write the two entries and then one full poll: 6 + 9 + 15 = 30 bytes.
    EXPECT_EQ(r->commandQueue(), QStringList({"RC;RO;", "SWH13;FT;"}));
    pty.send("TQ0;");
    ASSERT_TRUE(waitUntil([&] { return !r->isTransmitting(); }));
    pty.clearReceived();
    ticks(3, 0.1);
    EXPECT_EQ(pty.waitForBytes(30), QByteArray("RC;RO;SWH13;FT;TQ;FB;IF;TB;PC;"));
    // Queued ticks are not polls for the watchdog: ten of them in a row leave the count alone.
    const quint64 before = static_cast<SerialByteTransport*>(r->transport())->accumulatedPollCount;
    for (int i = 0; i < 10; ++i)
        r->subRxOn();
    ticks(10, 0.1);
    EXPECT_EQ(static_cast<SerialByteTransport*>(r->transport())->accumulatedPollCount, before);
    // A closed port empties the queue.
    r->subRxOff();
    r->subRxOn();
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();
    EXPECT_TRUE(r->commandQueue().isEmpty());
}

TEST_F(ElecraftHub, ASilentRadioIsDisabledAtTheTenSecondTick)
{
    PtyPeer pty;
    enable("K3", pty);
    ASSERT_EQ(pty.waitForBytes(17), QByteArray("AI0;AI;K31;K3;OM;"));
    // 99 ticks of 0.1 s make 9.9 s without an alert; the hundredth reaches the limit.
    ticks(99, 0.1);
    EXPECT_TRUE(alertTexts().isEmpty());
    ticks(1, 0.1);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});
    EXPECT_FALSE(hub->radioIsEnabled(0));
}

// ---- parsing ----

struct Parse : ::testing::Test {
    // Outlives the radio that reports to it, because members are destroyed in reverse order.
    DelegateLog log;
    std::unique_ptr<ElecraftRadio> radio = standalone<ElecraftRadio>("K3", &log);
};

// Each case's replies give the same reports whole and split at every byte offset.
TEST_F(Parse, RepliesUpdateTheRadioTheSameInAnyChunking)
{
    struct Case {
        const char* name;
        QByteArray before; // fed first, reports cleared
        QByteArray replies;
        QStringList reports;
    };
    // An "IF" reply reports its mode at once, but its frequencies wait for the "FB" reply that
    // follows; the pair is then applied together. With an offset of -500 and both RIT and XIT on,
    // 7025000 becomes 7024500 for receive and transmit. A damaged "IF" reply is dropped whole,
    // mode included, and the "FB" after it then has nothing to complete, so no report is made.
    const Case cases[] = {
        {"FB split over reads is applied once", ifReply(14025000), "FB000140300" "00;", {"tx 14025000 0 20", "main 14025000", "sub 14030000"}},
        {"IF alone updates nothing", {}, ifReply(14025000), {"mode 3"}},
        {"IF then FB", {}, ifReply(14025000, 0, false, false, '2') + fbReply(14030000),
         {"mode 2", "tx 14025000 0 20", "main 14025000", "sub 14030000"}},
        {"split transmits on VFO B", {}, ifReply(14025000, 0, false, false, '3', true) + fbReply(14030000),
         {"mode 3", "tx 14030000 0 20", "main 14025000", "sub 14030000"}},
        {"XIT moves transmit, RIT receive", {}, ifReply(7025000, -500, true, true) + fbReply(7030000),
         {"mode 3", "tx 7024500 0 40", "main 7024500", "sub 7030000"}},
        {"a transmit change reports both bands", ifReply(14025000) + fbReply(14030000),
         ifReply(7025000) + fbReply(14030000), {"tx 7025000 20 40", "main 7025000"}},
        {"m 6 with d 2 is FSK", {}, ifReply(14080000, 0, false, false, '6', false, '2'), {"mode 10"}},
        {"m 9 with d 3 is PSK", {}, ifReply(14080000, 0, false, false, '9', false, '3'), {"mode 11"}},
        {"m 7 is CW reversed", {}, ifReply(14025000, 0, false, false, '7'), {"mode 4"}},
        {"m 4 is FM, 5 AM, 6 data", {}, ifReply(29600000, 0, false, false, '4') + ifReply(29600000, 0, false, false, '5') +
         ifReply(29600000, 0, false, false, '6'), {"mode 8", "mode 7", "mode 5"}},
        {"a frequency of non-digits is dropped", {}, "IF0001402x000     +00000000300000001 ;" + fbReply(14030000), {}},
        {"a short IF is dropped", {}, "IF00014025000;" + fbReply(14030000), {}},
    };
    for (const Case& c : cases) {
        for (int chunk : {0, 1, 2, 3, 5, 7, 13}) {
            SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
            // Only changes are reported, so a radio that had already seen these replies would stay
            // quiet. The log is shared by all passes and is cleared once the starting state is in.
            radio = standalone<ElecraftRadio>("K3", &log);
            feed(*radio, c.before);
            log.calls.clear();
            feed(*radio, c.replies, chunk);
            EXPECT_EQ(log.calls, c.reports);
        }
    }
}

TEST_F(Parse, LabelsPowerAndTransmitFlags)
{
    // Feeds the bytes and returns the label they lead to. The radio keeps its state between calls,
    // so the order of the checks matters: "DIV" takes over from "SUB" while diversity is on, and
    // "SUB" returns when it goes off because the sub receiver was never switched off.
    const auto label = [&](const QByteArray& bytes, int chunk = 0) {
        feed(*radio, bytes, chunk);
        return radio->subreceiverStateLabel();
    };
    EXPECT_EQ(label("SB1;"), "SUB");
    // Characters count from 0, with "I" as the first. Here character 3 is 0x30 = 0x20 + 0x10,
    // which sets bit 16; in the next reply character 2 is 0x28 = 0x20 + 0x08, which sets bit 8.
    EXPECT_EQ(label("IC\x20\x30\x20 ;", 1), "DIV"); // bit 16 of character 3
    EXPECT_TRUE(radio->diversityIsOn());
    EXPECT_EQ(label("IC\x28\x20\x20 ;"), "SUB"); // cleared; bank 2 is bit 8 of character 2
    EXPECT_TRUE(radio->memoryBank2());
    EXPECT_EQ(label("SB0;"), "");
    feed(*radio, "PC005;");
    EXPECT_EQ(radio->transmitPower(), QVariant(5LL));
    // Right in length but not a number: the power of 5 must stay.
    feed(*radio, "PC0x5;");
    EXPECT_EQ(radio->transmitPower(), QVariant(5LL));
    feed(*radio, "TQ1;");
    EXPECT_TRUE(radio->isTransmitting());
    feed(*radio, "FT1;");
    EXPECT_TRUE(radio->splitIsOn());
    feed(*radio, "#FXT1;");
    EXPECT_EQ(radio->p3TrackingMode(), 1);
}

TEST_F(Parse, BusyUnknownAndShortRepliesAreLoggedOrDropped)
{
    struct Case {
        QByteArray reply;
        const char* logged; // nullptr: nothing
    };
    // The replies fall in three groups: the busy answer, replies logged as garbled (an unknown
    // name, or a known one of the wrong length) and replies passed over in silence. The last row
    // strings the silent ones together, so a single warning from any of them fails it.
    const Case cases[] = {
        {"?;", "processResponse Busy response"},
        {"ZZ12;", "processResponse Unexpected or garbled response: ZZ12"},
        {"DV1;", "Unexpected or garbled response: DV1"},
        {"PC12;", "Unexpected or garbled response: PC12"},
        {"#FXT;", nullptr},
        {"#SPN12;", nullptr},
        {"#FXA;", nullptr},
        {"AI0;K31;KY;BN05;#CTF+00014025000;RO+0010;MD3;DT2;", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        DiagnosticCapture capture;
        feed(*radio, c.reply);
        if (c.logged)
            EXPECT_EQ(capture.count(c.logged), 1) << capture.captured().join("|").toStdString();
        else
            EXPECT_TRUE(capture.captured().isEmpty()) << capture.captured().join("|").toStdString();
    }
    EXPECT_TRUE(log.calls.isEmpty());
}

// Random bytes, non-ASCII, wrong lengths and 64 KB without ";" change nothing, and the reply
// buffer stays within the framer's cap; the next good reply still counts.
TEST_F(Parse, BadInputChangesNothingAndTheBufferStaysBounded)
{
    feed(*radio, ifReply(14025000) + fbReply(14030000));
    log.calls.clear();
    QByteArray junk;
    quint32 x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const char c = char(x >> 24);
        junk += (c == ';' || c == 'I' || c == 'F') ? 'x' : c; // no accidental IF/FB replies
        if (i % 97 == 0)
            junk += ';';
    }
    // The third entry is bare command names, replies without data, and its last one has no ";".
    // That remainder stays in the buffer and runs into the bytes of the next entry. The last two
    // never end a reply at all, and so press against the cap.
    const QByteArray cases[] = {junk, "\xc3\xa9\xff\xfe;\x80\x81;", "IF;FB;TB;TQ;PC;IC;SB;FT;OM",
                                QByteArray(64 * 1024, 'A'), QByteArray(70000, '7')};
    for (const QByteArray& bytes : cases) {
        DiagnosticCapture quiet;
        for (int chunk : {0, 64})
            feed(*radio, bytes, chunk);
        EXPECT_LE(radio->framer().buffered(), ReplyFramer::kDefaultCap);
    }
    // Ends the unfinished tail of digits, so that the next "IF" reply starts clean and is not read
    // as part of it.
    feed(*radio, ";");
    EXPECT_EQ(radio->mainReceiveFrequency(), 14025000u);
    EXPECT_EQ(radio->transmitFrequency(), 14025000u);
    EXPECT_EQ(radio->radioMode(), 3u);
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join("|").toStdString();
    feed(*radio, ifReply(14026000) + fbReply(14030000));
    // Mode 3 and VFO B at 14030000 are as before, so only transmit and main receive are reported,
    // with 20 m as both the old and the new band.
    EXPECT_EQ(log.calls, QStringList({"tx 14026000 20 20", "main 14026000"}));
}

// ---- commands ----

struct Commands : ElecraftHub {
    PtyPeer pty;
    ElecraftRadio* r = nullptr;
    qsizetype heardBytes = 0;
    // Opens the model a test asks for and must come before report() and written(), which use `r`.
    // The greeting is the same for the models opened here, so the wait for 17 bytes serves them
    // all.
    void open(const char* type = "K3")
    {
        enable(type, pty);
        ASSERT_EQ(pty.waitForBytes(17), QByteArray("AI0;AI;K31;K3;OM;"));
        r = k3();
        ASSERT_TRUE(r);
        QObject::connect(r->transport(), &ByteTransport::bytesReceived,
                         [this](const QByteArray& b) { heardBytes += b.size(); });
    }
    // The radio reports a state; the driver has taken it in (two reads may hold it).
    void report(const QByteArray& bytes)
    {
        // Taken before sending, so that bytes arriving early are still counted towards it.
        const qsizetype target = heardBytes + bytes.size();
        pty.send(bytes);
        ASSERT_TRUE(waitUntil([&] { return heardBytes >= target; }));
        drainEvents();
    }
    // What the queue writes, tick by tick, until it is empty.
    QByteArray written()
    {
        drainEvents();
        pty.clearReceived();
        const QStringList queued = r->commandQueue();
        // One tick for each entry and no more: a further tick would write a poll and spoil the
        // comparison. An empty queue means no ticks and an empty result, which is what the rows
        // expecting "" rely on.
        ticks(int(queued.size()), r->model().pollInterval);
        const QByteArray expected = queued.join("").toLatin1();
        pty.waitForBytes(int(expected.size()));
        drainEvents();
        // Everything received is returned, not just the expected length, so surplus bytes show up
        // as a difference.
        return pty.received();
    }
};

TEST_F(Commands, TheGoldenTable)
{
    open();
    report(ifReply(14025000, 0, false, false, '2') + fbReply(14030000));
    struct Case {
        const char* name;
        std::function<void()> op;
        QByteArray bytes;
    };
    // The rows share one radio, but its state moves only when the radio reports, not when a
    // command is sent: after "band 40 from 20" it still counts as on 20 m, so the next row writes
    // nothing. Transmit 500 Hz above receive is done by XIT as "RO+0500;", while 10000 Hz takes
    // split and VFO B. A frequency on 60 m is tuned without a band command, because that band has
    // no code; one outside every band is refused whole.
    const Case cases[] = {
        {"CW", [&] { r->changeModeToCW(); }, "MD3;MD$3;MD;"},
        {"CW upper", [&] {
             // The preference is put back inside the row, because the later rows read the same
             // defaults.
             defaults().setBool("PreferCwUpperSideband", true);
             r->changeModeToCW();
             defaults().setBool("PreferCwUpperSideband", false);
         }, "MD7;MD$7;MD;"},
        {"SSB above 14 MHz", [&] { r->changeModeToSSB(); }, "MD2;MD$2;MD;"},
        {"FSK", [&] { r->changeModeToFSK(); }, "MD6;DT2;MD;DT;"},
        {"band 40 from 20", [&] { r->changeBand(40); }, "BN03;BN$03;DE030;FA;FB;"},
        {"band 20 on 20", [&] { r->changeBand(20); }, ""},
        {"band 60", [&] { r->changeBand(60); }, ""},
        {"VFO A up in SSB", [&] { r->vfoAUp(); }, "UP3;FA;"},
        {"VFO B down in SSB", [&] { r->vfoBDown(); }, "DNB3;FB;"},
        {"power 5", [&] { r->changeSetPower(5); }, "PC005;PC;"},
        {"power none", [&] { r->changeSetPower(QVariant()); }, ""},
        {"RIT up with RIT off", [&] { r->ritXitUp(); }, "RT1;RT;RU;RO;"},
        {"RIT off", [&] { r->turnRitOff(); }, "RC;RO;RT0;RT;"},
        {"reverse", [&] { r->vfoReverse(); }, "FA00014030000;FA;FB00014025000;FB;"},
        {"A to B", [&] { r->vfoAToB(); }, "FB00014025000;FB;"},
        {"sub on", [&] { r->toggleSubReceiver(); }, "SB1;SB;"},
        {"diversity", [&] { r->toggleDiversity(); }, "DVS;DV;"},
        {"mute", [&] { r->muteAudio(true); }, "SQ029;SQ;"},
        {"antenna", [&] { r->toggleMainRXAntenna(); }, "SWT25;"},
        {"spot", [&] { r->toggleSpotTone(); }, "SWT42;TQ;"},
        {"key", [&] { r->transmitMode(); }, "TX;TQ;"},
        {"simplex", [&] { r->changeReceiveFrequency(14025000, 14025000, {}); }, "FT0;FT;RC;RO;FA00014025000;FA;"},
        {"split", [&] { r->changeReceiveFrequency(14025000, 14035000, {}); },
         "FT1;FT;RC;RO;FA00014025000;FA;FB00014035000;FB;"},
        {"near split by XIT", [&] { r->changeReceiveFrequency(14025000, 14025500, {}); },
         "FT0;FT;RT0;XT1;RO+0500;RO;FA00014025000;FA;"},
        {"to 40 m in SSB", [&] { r->changeReceiveFrequency(7150000, 7150000, "SSB"); },
         "BN03;BN;MD1;MD$1;MD;FT0;FT;RC;RO;FA00007150000;FA;"},
        {"to 60 m", [&] { r->changeReceiveFrequency(5357000, 5357000, {}); }, "FT0;FT;RC;RO;FA00005357000;FA;"},
        {"outside every band", [&] { r->changeReceiveFrequency(9000000, 9000000, {}); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.op();
        EXPECT_EQ(written(), c.bytes);
    }
    // The same key steps by 2 once the radio reports CW, where the SSB row above gave 3.
    report(ifReply(14025000, 0, false, false, '3') + fbReply(14030000));
    r->vfoAUp();
    EXPECT_EQ(written(), "UP2;FA;");
}

TEST_F(Commands, TheP3SpanSendsItsCentreOnlyWhenFixed)
{
    open("K3 + P3");
    // With no tracking mode reported as fixed yet, changing the span sends the span alone. After
    // "#FXT1;" the same request also sends a centre. The narrower span gets its own centre,
    // 14016845, which is 4500 Hz above VFO A.
    report(ifReply(14012345) + fbReply(14030000));
    r->changeSpanMode(1);
    EXPECT_EQ(written(), "#SPN000500;#SPN;");
    report("#FXT1;");
    r->changeSpanMode(1);
    EXPECT_EQ(written(), "#SPN000500;#SPN;#CTF+00014025000;#CTF;");
    r->changeSpanMode(3);
    EXPECT_EQ(written(), "#SPN000100;#SPN;#CTF+00014016845;#CTF;");
    // Following the sub receiver is done by the driver, not the display: it centres on VFO B and
    // keeps the choice in the defaults.
    r->changeP3TrackingMode(2);
    EXPECT_EQ(written(), "#FXT0;#FXT;#CTF+00014030000;#CTF;");
    EXPECT_TRUE(defaults().boolean("Radio1P3TrackingModeTrackSub"));
    // No operation is called here. The report of VFO B at 14031000 alone makes the driver queue a
    // new centre, and that is what following means in this mode.
    report(ifReply(14012345) + fbReply(14031000));
    EXPECT_EQ(written(), "#CTF+00014031000;#CTF;");
    r->changeP3TrackingMode(0);
    EXPECT_EQ(written(), "#FXT1;#FXT;");
    EXPECT_FALSE(defaults().boolean("Radio1P3TrackingModeTrackSub"));
    // Removes the key altogether, so that a later test does not find a stored value.
    defaults().removeValue("Radio1P3TrackingModeTrackSub");
}

TEST_F(Commands, AKX2HasNeither160Nor6)
{
    open("KX2");
    report(ifReply(14025000) + fbReply(14030000));
    // The first two bands are missing from the KX2's row, and 60 has no band code; each must leave
    // the queue empty and not send a command for some other band.
    for (int band : {160, 6, 60}) {
        r->changeBand(band);
        EXPECT_TRUE(r->commandQueue().isEmpty()) << band;
    }
    r->changeBand(40);
    EXPECT_EQ(written(), "BN03;BN$03;DE030;FA;FB;");
    // The KX2 has its own switch code for split; the K3 is sent "SWH13;FT;".
    r->toggleSplit();
    EXPECT_EQ(written(), "SWH25;");
}

// ---- voice and text ----

TEST_F(Commands, VoiceMessagesSwitchBanksKeyAndEndOnce)
{
    open();
    report("IC\x20\x20\x20 ;"); // bank 1
    NotificationLog ends({RadioController::kDidEndDVRPlay});
    // Each bank holds four messages, so 6 is the second of bank 2. "SWH37;" changes the bank and
    // "SWT31;" presses the second key, the same key that message 2 uses in bank 1.
    EXPECT_TRUE(r->playDVRMessage(6));
    EXPECT_EQ(written(), "SWH37;TQ;SWT31;TQ;");
    EXPECT_FALSE(r->playDVRMessage(9));
    EXPECT_TRUE(r->commandQueue().isEmpty());
    report("TQ1;");
    report("TQ0;");
    // The end belongs to the change from transmitting to receiving; a repeated "TQ0;" is no second
    // end.
    report("TQ0;");
    EXPECT_EQ(ends.names().count(RadioController::kDidEndDVRPlay), 1);
    // Recording, then stopping it.
    EXPECT_TRUE(r->playDVRMessage(1)); // bank 1, as the radio reports: no switch
    EXPECT_EQ(written(), "SWT21;TQ;");
    r->recordDVRMessage(3);
    // "SWT37;" starts recording and the key after it names the message: "SWT35;" is the third.
    EXPECT_EQ(written(), "SWT37;SWT35;TQ;");
    EXPECT_TRUE(r->isRecording());
    pty.clearReceived();
    report("TQ1;");
    // Stopping does not wait for the queue: "RX;TQ;" arrives without a tick, although the radio is
    // transmitting and queued entries are held back. The "SWT37;" that ends the recording is
    // queued and goes out once "TQ0;" has come.
    r->stopTransmitting();
    EXPECT_EQ(pty.waitForBytes(6), "RX;TQ;");
    EXPECT_FALSE(r->isRecording());
    report("TQ0;");
    EXPECT_EQ(written(), "SWT37;TQ;");
    // With bank 2 selected, a bank-1 message switches first.
    report("IC\x28\x20\x20 ;");
    r->recordDVRMessage(2);
    EXPECT_EQ(written(), "SWH37;TQ;SWT37;SWT31;TQ;");
}

TEST_F(Commands, AKX3PlaysItsFirstMessageAndRefusesTheOthers)
{
    open("KX3");
    EXPECT_TRUE(r->playDVRMessage(1));
    EXPECT_EQ(written(), "SWT11;SWT19;TQ;");
    // Both messages start with the same key, and the second key tells them apart. Any other number
    // is refused before anything is queued.
    EXPECT_TRUE(r->playDVRMessage(2));
    EXPECT_EQ(written(), "SWT11;SWT27;TQ;");
    for (int n : {3, 4, 8}) {
        EXPECT_FALSE(r->playDVRMessage(n));
        EXPECT_TRUE(r->commandQueue().isEmpty());
    }
}

// Through the hub: a KX3 message other than 1 and 2 ends at once, so the queue never waits.
TEST_F(Commands, TheHubEndsAKX3MessageTheRadioRefuses)
{
    open("KX3");
    // Sets a known state in SSB before the message is asked for through the hub.
    report(ifReply(14250000, 0, false, false, '2') + fbReply(14030000));
    NotificationLog ends({RadioController::kDidEndDVRPlay});
    RadioMessageItem item;
    item.playID = 5;
    hub->playDVRMessage(item);
    EXPECT_EQ(ends.names(), QStringList{RadioController::kDidEndDVRPlay});
    EXPECT_TRUE(r->commandQueue().isEmpty());
}

// Text goes out through the radio's keyer one character a command; ";" and anything outside
// printable ASCII never reach it, so no text can end a "KY" command and run the rest.
TEST_F(Commands, DataTextIsKeyedSafelyAndEndsOncePerText)
{
    open();
    struct EngineQueue : RadioMessageEngine {
        bool empty = true;
        void stopTransmitting() override {}
        void cacheSentCall(const QString&, int) override {}
        bool queueIsEmpty() const override { return empty; }
    } engine;
    RadioHubLinks withEngine = links.links();
    // Only the engine is replaced in this copy of the links; the rest still leads to the test's
    // own log.
    withEngine.messages = &engine;
    hub->setLinks(withEngine);
    struct Case {
        QString text;
        bool engineEmpty;
        QByteArray bytes;
    };
    // With the engine's queue empty, "TU" is followed by "KY " and 0x04; with more to come, it is
    // not. Lower case is raised, so "5nn" goes out as 5, N, N. In the third row both ";" disappear
    // and the rest is keyed as plain letters and digits.
    const Case cases[] = {
        {"TU", true, QByteArray("KY T;KY U;KY \x04;")},
        {"tu", false, "KY T;KY U;"},
        {"5nn;FA00007000000;TX;", false, "KY 5;KY N;KY N;KY F;KY A;KY 0;KY 0;KY 0;KY 0;KY 7;KY 0;KY 0;KY 0;KY 0;KY 0;KY 0;KY T;KY X;"},
        {QString::fromUtf8("é\r\nK\x01"), false, "KY K;"},
    };
    NotificationLog ends({RadioController::kDidEndDataPlay});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        engine.empty = c.engineEmpty;
        pty.clearReceived();
        r->sendDataMessage(c.text);
        // No tick is given: text is written directly and not through the command queue.
        EXPECT_EQ(pty.waitForBytes(int(c.bytes.size())), c.bytes);
        drainEvents();
        EXPECT_EQ(pty.received(), c.bytes);
        EXPECT_TRUE(r->isPlayingData());
        // The radio reports its buffer empty ten times: one end for this text.
        for (int i = 0; i < 10; ++i)
            report("TB000;");
        EXPECT_FALSE(r->isPlayingData());
    }
    EXPECT_EQ(ends.names().count(RadioController::kDidEndDataPlay), 4);
    pty.clearReceived();
    // The ";" must write nothing at all, so the first five bytes to arrive are those of the "a".
    r->sendDataCharacter(QLatin1Char(';'));
    r->sendDataCharacter(QLatin1Char('a'));
    EXPECT_EQ(pty.waitForBytes(5), "KY A;");
    // The engine is a local object, so the hub must let go of it before the test returns.
    hub->setLinks(links.links());
}

TEST_F(Commands, DecodedTextReachesTheHubOneTurnLater)
{
    open();
    links.calls.clear();
    pty.send("TB002CQ;");
    ASSERT_TRUE(waitUntil([&] { return links.calls.contains("decoded CQ"); }));
    // Delivered through the event loop, not inside the parse.
    auto standaloneLog = std::make_unique<DelegateLog>();
    auto alone = standalone<ElecraftRadio>("K3", standaloneLog.get());
    // The "03" counts the trailing space too, so the text is "TU " with its space kept. "TB000;"
    // carries no text and must add no report.
    feed(*alone, "TB003TU ;TB000;");
    EXPECT_TRUE(standaloneLog->calls.isEmpty());
    drainEvents();
    EXPECT_EQ(standaloneLog->calls, QStringList{"text TU "});
}

// ---- the peer model: tuning reads back ----

struct PeerModel : ElecraftHub {
    TextCatPeer peer;
    void SetUp() override
    {
        ElecraftHub::SetUp();
        k3StateModel(peer);
    }
    // Polls until the driver's model has taken in the radio's state again.
    void pollRound()
    {
        // Three polls make a full round on the K3, so eight ticks ask each of them at least twice
        // when nothing is queued. Queued commands use up ticks first, which the spare ones leave
        // room for.
        for (int i = 0; i < 8; ++i) {
            ticks(1, 0.1);
            peer.settle();
        }
    }
};

TEST_F(PeerModel, TuningLandsWhereAskedInEveryOffsetState)
{
    enable("K3", peer.pty());
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("OM"); }));
    pollRound();
    ElecraftRadio* r = k3();
    ASSERT_EQ(r->mainReceiveFrequency(), 14025000u);
    struct Case {
        const char* name;
        QByteArray rit, xit;
        quint64 rx, tx;
    };
    // The rows run on one radio, each beginning where the last one left it. The near splits lie
    // 600 to 900 Hz apart, in both directions; the plain split is 20000 Hz.
    const Case cases[] = {
        {"simplex", "0", "0", 14030000, 14030000},
        {"near split from neither", "0", "0", 14025000, 14025600},
        {"near split under RIT", "1", "0", 14026000, 14025200},
        {"near split under XIT", "0", "1", 14020000, 14019100},
        {"near split from both", "1", "1", 7010000, 7010900},
        {"split", "0", "0", 14025000, 14045000},
        {"simplex again", "0", "0", 21025000, 21025000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offsets are switched on the radio's side and polled before tuning, so that the
        // driver plans its commands from the state the row names.
        peer.state["RT"] = c.rit;
        peer.state["XT"] = c.xit;
        pollRound();
        r->changeReceiveFrequency(c.rx, c.tx, {});
        pollRound();
        // The check is on what reads back, not on the commands sent, so it holds for any sequence
        // that brings the radio to the right place.
        EXPECT_EQ(r->mainReceiveFrequency(), c.rx);
        EXPECT_EQ(r->transmitFrequency(), c.tx);
        EXPECT_TRUE(r->commandQueue().isEmpty());
    }
}

// The peer's misbehaviour: a reply in two reads counts once; garbage changes nothing.
TEST_F(PeerModel, SplitRepliesAndGarbage)
{
    enable("K3", peer.pty());
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("OM"); }));
    peer.setSplitReplies(true);
    pollRound();
    // Releases the half of a reply the peer still holds, so that the next round can complete it.
    peer.flushHeld();
    pollRound();
    ElecraftRadio* r = k3();
    EXPECT_EQ(r->mainReceiveFrequency(), 14025000u);
    EXPECT_EQ(r->subReceiveFrequency(), 14030000u);
    peer.setSplitReplies(false);
    peer.setBehaviour(TextCatPeer::Behaviour::Garbage);
    {
        DiagnosticCapture quiet;
        // The radio really moves while its answers are garbage. The driver must keep the old
        // frequency and stay enabled, then find the new one as soon as proper answers return.
        peer.state["FA"] = "00007025000";
        pollRound();
    }
    EXPECT_EQ(r->mainReceiveFrequency(), 14025000u);
    EXPECT_TRUE(hub->radioIsEnabled(0));
    peer.setBehaviour(TextCatPeer::Behaviour::Answer);
    pollRound();
    EXPECT_EQ(r->mainReceiveFrequency(), 7025000u);
}

// The K3 answers its diversity query, on every third poll, with "DV0;", a reply the driver
// does not read: its warning is written once for the connection and, when the radio is
// disabled, once more with how often it came (not three lines a second); a new connection
// starts its own count.
TEST_F(PeerModel, ARepeatedUnknownReplyIsWrittenOncePerConnectionWithItsCount)
{
    peer.defineValue("DV", "0");
    const QString line = QStringLiteral("processResponse Unexpected or garbled response: DV0");
    DiagnosticCapture diagnostics;
    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        // Starts the count of queries again, because the number in the closing line is for one
        // connection only.
        peer.heard.clear();
        enable("K3", peer.pty());
        ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("OM"); }));
        for (int i = 0; i < 6; ++i)
            pollRound();
        const int replies = int(peer.heard.count("DV"));
        // Six rounds of eight ticks are 48, and every third poll asks for "DV", which gives about
        // 16 replies: enough to tell one line per connection from one line per reply.
        ASSERT_GE(replies, 10);
        // The closing line contains the first line's text, so it is counted here as well. The
        // first connection gives 1 and then 2, the second 3 and then 4.
        EXPECT_EQ(diagnostics.count(line), 2 * connection - 1) << diagnostics.captured().join('\n').toStdString();
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("%1 (%2 times on this connection)").arg(line).arg(replies)))
            << diagnostics.captured().join('\n').toStdString();
        EXPECT_EQ(diagnostics.count(QStringLiteral("times on this connection")), connection);
        EXPECT_EQ(diagnostics.count(line), 2 * connection);
    }
}

} // namespace
