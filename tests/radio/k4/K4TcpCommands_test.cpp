// What the network K4 makes of its replies and writes for the operations: the text buffer,
// the pile-up mode, tuning, attenuator, gain and bandwidth steps, the recorder, keyed text,
// modes and transmit focus; and its panadapter side (mapping, span and centre, tracking,
// subscriptions, window status).
#include "K4TestSupport.h"

#include "platform/NotificationCenter.h"
#include "radio/RadioController.h"
#include "io/K4Packet.h"
#include "support/DiagnosticCapture.h"
#include "support/NotificationLog.h"

#include <QAtomicInt>
#include <atomic>
#include <optional>
#include <thread>

using namespace k4test;
using namespace radiotest;

namespace {
struct K4Commands : HubFixture {
    LoopbackOnlyConnector loopback;
    std::unique_ptr<NetworkLink<ElecraftK4Tcp>> link;
    ElecraftK4Tcp* k4 = nullptr;

    void SetUp() override
    {
        HubFixture::SetUp();
        setConfig(1);
        link = std::make_unique<NetworkLink<ElecraftK4Tcp>>("K4 TCP");
        k4StateModel(link->peer);
        k4 = link->radio.get();
        k4->enable();
        ASSERT_TRUE(link->peer.waitForReceived("AI5;"));
        // The last answer of the opening ("#FXA1": tracking 2) and the focus re-applied on the
        // new band have arrived.
        ASSERT_TRUE(waitUntil([&] { return k4->trackingMode() == 2; }));
        ASSERT_TRUE(link->peer.waitForReceived("RT$1;"));
        drainEvents();
        link->delegate.calls.clear();
    }
    void TearDown() override
    {
        link.reset();
        HubFixture::TearDown();
    }
    // The bytes one operation writes (commands counted by their ";").
    QByteArray writes(const std::function<void()>& op, int commands)
    {
        link->peer.received.clear();
        link->peer.heard.clear();
        op();
        if (commands > 0) {
            EXPECT_TRUE(link->peer.waitForHeard(commands));
        }
        drainEvents();
        return link->peer.received;
    }
    // Replies as the socket delivers them (through the framer and the model's updates).
    void reply(const QByteArray& replies) { emit k4->transport()->bytesReceived(replies); }
};
} // namespace

TEST_F(K4Commands, TheTextBufferHandsOnTextAndOnlyTB000EndsDataPlay)
{
    NotificationLog notes({RadioController::kDidEndDataPlay});
    writes([&] { k4->sendDataMessage("CQ TEST"); }, 1);
    ASSERT_TRUE(k4->isPlayingData());
    link->peer.send("TB005HELLO;");
    ASSERT_TRUE(waitUntil([&] { return link->delegate.calls.contains("text HELLO"); }));
    EXPECT_TRUE(k4->isPlayingData());
    link->peer.send("TB000;TB000;");
    ASSERT_TRUE(waitUntil([&] { return !k4->isPlayingData(); }));
    drainEvents();
    EXPECT_EQ(notes.names(), QStringList{RadioController::kDidEndDataPlay});
}

TEST_F(K4Commands, PileupModeFollowsVfoAOnTheSubReceiverOnce)
{
    reply("SB1;DV0;XT1;RT$1;");
    k4->toggleCWSplitPileupMode();
    EXPECT_TRUE(defaults().boolean("CWSplitPileupMode"));
    // Both marks were set by the opening's replies: the next reply re-sends both.
    EXPECT_EQ(writes([&] { reply("FA00014026000;"); }, 2), "FB00014026000;RO$+0000;");
    EXPECT_EQ(writes([&] { reply("MD3;"); }, 0), "");
    EXPECT_EQ(writes([&] { reply("FA00014026500;"); }, 1), "FB00014026500;");
    k4->toggleCWSplitPileupMode();
    EXPECT_EQ(writes([&] { reply("FA00014027000;"); }, 0), "");
}

TEST_F(K4Commands, Tuning)
{
    struct Case {
        const char* name;
        quint64 rx, tx;
        int focus;
        QByteArray expected;
    };
    for (const Case& c : {
             Case{"other band: the transmit frequency alone", 14025000, 7030000, 0, "TS1;FA00007030000;TS0;"},
             Case{"same", 14030000, 14030000, 0, "TS1;FA00014030000;TS0;"},
             Case{"near, run: RIT", 14030500, 14030000, 0, "TS1;FA00014030000;RO+0500;TS0;"},
             Case{"near, pounce: XIT", 14030500, 14030000, 1, "TS1;FA00014030500;RO-0500;TS0;"},
             Case{"far: split", 14030000, 14040000, 0, "TS1;FT1;RC;FA00014030000;FB00014040000;FT1;TS0;"},
             Case{"outside the bands", 5000000, 5000000, 0, ""},
         }) {
        SCOPED_TRACE(c.name);
        links.txFocus = c.focus;
        link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
        // The transmit focus is the log's, read through the hub the driver reports to.
        k4->setRadioDelegate(hub.get());
        const QByteArray got = writes([&] { k4->changeReceiveFrequency(c.rx, c.tx, "CW"); },
                                      int(c.expected.count(';')));
        k4->setRadioDelegate(&link->delegate);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(K4Commands, AttenuatorGainAndBandwidthSteps)
{
    struct Case {
        const char* name;
        QByteArray state;
        std::function<void(ElecraftK4Tcp&)> op;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {"up from 18", "RA18;", [](ElecraftK4Tcp& r) { r.stepMainAttenuatorUp(); }, "RA211;"},
        {"up from 21 stays", "RA21;", [](ElecraftK4Tcp& r) { r.stepMainAttenuatorUp(); }, "RA211;"},
        {"sub up from 0", "RA$00;", [](ElecraftK4Tcp& r) { r.stepSubAttenuatorUp(); }, "RA$031;"},
        {"down from 9", "RA09;", [](ElecraftK4Tcp& r) { r.stepMainAttenuatorDown(); }, "RA061;"},
        {"down from 2: off, two digits", "RA02;", [](ElecraftK4Tcp& r) { r.stepMainAttenuatorDown(); }, "RA000;"},
        {"down from 0: nothing", "RA00;", [](ElecraftK4Tcp& r) { r.stepMainAttenuatorDown(); }, ""},
        {"gain up from -10", "RG-10;", [](ElecraftK4Tcp& r) { r.stepMainGainUp(); }, "RG-7;"},
        {"gain up from -2", "RG-02;", [](ElecraftK4Tcp& r) { r.stepMainGainUp(); }, "RG00;"},
        {"gain down at 21 dB attenuation", "RA21;RG-58;", [](ElecraftK4Tcp& r) { r.stepMainGainDown(); }, "RG-60;"},
        {"gain down below: attenuator up", "RA00;", [](ElecraftK4Tcp& r) { r.stepMainGainDown(); }, "RA031;"},
        {"bandwidth down at 50 Hz", "BW0005;", [](ElecraftK4Tcp& r) { r.stepBandwidthDown(); }, "BW0005;BW$0005;"},
        {"bandwidth up at 4980 Hz", "BW0498;", [](ElecraftK4Tcp& r) { r.stepBandwidthUp(); }, "BW0500;BW$0500;"},
    };
    link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply(c.state);
        EXPECT_EQ(writes([&] { c.op(*k4); }, int(c.expected.count(';'))), c.expected);
    }
    EXPECT_EQ(k4->mainAttenuation(), 3);
}

TEST_F(K4Commands, BandwidthBeforeAnyReplyIsFiftyHertz)
{
    NetworkLink<ElecraftK4Tcp> fresh("K4 TCP");
    fresh.radio->enable();
    ASSERT_TRUE(fresh.peer.waitForReceived("AI5;"));
    fresh.peer.received.clear();
    fresh.radio->stepBandwidthDown();
    ASSERT_TRUE(fresh.peer.waitForReceived("BW$0005;"));
    EXPECT_EQ(fresh.peer.received, "BW0005;BW$0005;");
}

TEST_F(K4Commands, RecorderTextModesAndFocus)
{
    link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
    EXPECT_EQ(writes([&] { k4->recordDVRMessage(0); }, 0), "");
    EXPECT_EQ(writes([&] { k4->recordDVRMessage(256); }, 0), "");
    EXPECT_EQ(writes([&] { k4->recordDVRMessage(3); }, 2), "TX;DARM3;");
    EXPECT_EQ(writes([&] { k4->saveDVRRecording(); }, 2), "RX;DAMS3;");
    EXPECT_EQ(writes([&] { k4->saveDVRRecording(); }, 0), "");
    EXPECT_EQ(writes([&] { EXPECT_TRUE(k4->playDVRMessage(2)); }, 1), "DAMP2;");
    EXPECT_EQ(writes([&] { EXPECT_FALSE(k4->playDVRMessage(9)); }, 0), "");

    // 120 characters: pieces of at most 58, the end-of-text character only after the last;
    // ";" and control characters never reach the radio.
    QString text;
    for (int i = 0; i < 120; ++i)
        text += QChar('A' + i % 26);
    const QByteArray keyed = writes([&] { k4->sendDataString(text + ";RX\x01"); }, 3);
    const QList<QByteArray> pieces = keyed.split(';');
    ASSERT_EQ(pieces.size(), 4) << keyed.toStdString();
    EXPECT_EQ(pieces[0], "KY " + text.left(58).toLatin1());
    EXPECT_EQ(pieces[1], "KY " + text.mid(58, 58).toLatin1());
    EXPECT_EQ(pieces[2], "KY " + text.mid(116).toLatin1() + "RX\x04");

    // FSK: only what is still needed; data digit 1 or 2 reads as FSK.
    reply("MD6;DT2;MD$3;DT$0;");
    EXPECT_EQ(writes([&] { k4->changeModeToFSK(); }, 3), "MD$6;DT$2;DR$0;");
    EXPECT_EQ(k4->radioMode(), 10u);
    reply("DT1;");
    EXPECT_EQ(k4->radioModeA(), 10);
    reply("MD8;");
    EXPECT_EQ(k4->radioModeA(), 0);

    // Configuration 1: the log's transmit focus through the hub.
    EXPECT_EQ(writes([&] { k4->transmitFocusDidChange(1); }, 3), "RT0;XT1;RT$0;");
    EXPECT_EQ(writes([&] { k4->transmitFocusDidChange(0); }, 3), "RT1;XT0;RT$1;");
    setConfig(0);
    EXPECT_EQ(writes([&] { k4->transmitFocusDidChange(1); }, 0), "");
}

TEST_F(K4Commands, BadRepliesChangeNothing)
{
    DiagnosticCapture log;
    const quint64 before = k4->vfoA();
    reply("FA0001402X000;FA123;FB12;?;RO$;RG-;#FXT;CW;");
    reply(QByteArray(5000, 'F') + ";");
    k4->processReply(QByteArray("\xff\xfe\x80;", 4));
    EXPECT_EQ(k4->vfoA(), before);
    EXPECT_EQ(log.count("Truncated K4 'FB' packet: FB12;"), 1);
    EXPECT_EQ(log.count("K4 Tcp error response: ?;"), 1);
}

// ---- the panadapter side ----

TEST_F(K4Commands, ScreenMapping)
{
    // The opening's answers: span 50 kHz, centre 14,025,000 on 20 m for VFO 1.
    EXPECT_EQ(k4->storedSpan(1, 20), 50000);
    EXPECT_EQ(k4->storedCenter(1, 20), 14025000);
    EXPECT_DOUBLE_EQ(k4->viewXForFrequency(14025000, 1000, u'A'), 500);
    EXPECT_EQ(k4->frequencyForViewX(0, 1000, u'A'), 14000000);
    EXPECT_EQ(k4->frequencyForViewX(750, 1000, u'A'), 14037500);

    // No centre reply yet on 40 m: the left half maps to 0.
    reply("FA00007025000;");
    EXPECT_EQ(k4->frequencyForViewX(0, 1000, u'A'), 0);
    EXPECT_EQ(k4->frequencyForViewX(499, 1000, u'A'), 0);
    // Centre 10,000, span 50,000 at x 0: 0, not negative.
    reply("FI+00000010000;");
    EXPECT_EQ(k4->frequencyForViewX(0, 1000, u'A'), 0);
    // A stored span of 0: the middle.
    reply("#SPN0;");
    EXPECT_DOUBLE_EQ(k4->viewXForFrequency(7025000, 800, u'A'), 400);
}

// The mapping remembers the band it last looked up and the frequencies seen in it: a frequency
// beyond them, in another band or in none, a new span, a receiver moved to another band and
// the other VFO must each still get their own band's view.
TEST_F(K4Commands, ScreenMappingFollowsBandAndViewChanges)
{
    // Views of VFO 1 on no band (12 MHz) and on 40 m, then back on 20 m.
    reply("FA00012000000;FI+00012000000;#SPN10;FA00007025000;FI+00007030000;#SPN20;FA00014025000;");
    ASSERT_EQ(k4->storedCenter(1, 0), 12000000);
    ASSERT_EQ(k4->storedSpan(1, 0), 10000);
    ASSERT_EQ(k4->storedCenter(1, 40), 7030000);
    ASSERT_EQ(k4->storedSpan(1, 40), 20000);
    ASSERT_EQ(k4->storedCenter(1, 20), 14025000);
    ASSERT_EQ(k4->storedSpan(1, 20), 50000);
    ASSERT_EQ(k4->storedCenter(2, 20), 14030000);
    ASSERT_EQ(k4->storedSpan(2, 20), 50000);
    struct Step {
        const char* reply; // sent first, when not empty
        char16_t type;
        double hz;         // mapped to a position of 1,000 (when x < 0)
        double x;          // mapped to a frequency of 1,000 (when >= 0)
        double expected;
    };
    const Step steps[] = {
        {"", u'A', 14000000, -1, 0},
        {"", u'A', 14050000, -1, 1000},
        {"", u'A', 14350000, -1, 7000},       // the band's top edge, far right of the view
        {"", u'A', 14350001, -1, 235500.1},   // past it: no band's view
        {"", u'A', 7025000, -1, 250},         // 40 m's view
        {"", u'A', 14025000, -1, 500},        // back on 20 m
        {"", u'A', 14000000, -1, 0},
        {"", u'B', 14000000, -1, -100},       // the sub VFO's view of 20 m
        {"#SPN100;", u'A', 14000000, -1, 250}, // a new span counts at once
        {"", u'A', 0, 0, 13975000},
        {"", u'A', 0, 1000, 14075000},
        {"FA00007025000;", u'A', 0, 0, 7020000},      // the receiver on 40 m: that band's view
        {"FI+00007040000;", u'A', 0, 1000, 7050000},  // a new centre there
        {"FA00014025000;", u'A', 0, 500, 14025000},   // back on 20 m: the 100 kHz view
        {"", u'A', 14025000, -1, 500},
    };
    int i = 0;
    for (const Step& s : steps) {
        if (*s.reply)
            reply(s.reply);
        if (s.x < 0)
            EXPECT_DOUBLE_EQ(k4->viewXForFrequency(s.hz, 1000, s.type), s.expected) << "step " << i;
        else
            EXPECT_EQ(k4->frequencyForViewX(s.x, 1000, s.type), qint64(s.expected)) << "step " << i;
        ++i;
    }
}

TEST_F(K4Commands, MiniSpanAndPassband)
{
    reply("MD3;");
    PanadapterData frame;
    frame.type = u'Y';
    frame.rawSpan = 5000;
    EXPECT_EQ(k4->adjustedMiniDataSpan(&frame), 2000);
    frame.rawSpan = 1500;
    EXPECT_EQ(k4->adjustedMiniDataSpan(&frame), 1500);
    EXPECT_EQ(k4->adjustedMiniDataSpan(nullptr), 2000);
    frame.rawCenter = 14025600;
    EXPECT_EQ(frame.center(), 14025600); // no radio
    frame.radio = k4;
    EXPECT_EQ(frame.center(), 14025600 - 600); // CW: minus the pitch

    EXPECT_DOUBLE_EQ(ElecraftK4Tcp::passbandOffsetFor(2800, 1500, 0, 2), 100);
    EXPECT_DOUBLE_EQ(ElecraftK4Tcp::passbandOffsetFor(500, 600, 600, 3), -250);
    reply("BW0050;IS0060;CW060;");
    EXPECT_DOUBLE_EQ(k4->passbandOffset(1), -250);
    EXPECT_DOUBLE_EQ(k4->passbandWidth(1), 500);
    EXPECT_DOUBLE_EQ(k4->passbandOffset(3), 0);
}

TEST_F(K4Commands, SpanCentreAndTrackingCommands)
{
    link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
    reply("FA00014012345;");
    EXPECT_EQ(writes([&] { k4->changePanadapterSpan(50000, 1, 0); }, 2), "#SPN50;FI+00014025000;");
    EXPECT_EQ(writes([&] { k4->changePanadapterSpan(20000, 1, 2); }, 2), "#SPN20;FI+00014021345;");
    EXPECT_EQ(writes([&] { k4->changePanadapterSpan(50000, 1, 7); }, 1), "#SPN50;");
    EXPECT_EQ(writes([&] { k4->changePanadapterTrackingMode(5); }, 2), "#FXT1;#FXA3;");
    EXPECT_EQ(writes([&] { k4->changePanadapterTrackingMode(6); }, 0), "");

    NotificationLog notes({ElecraftK4Tcp::trackingNotification()});
    reply("#FXA3;#FXT1;");
    EXPECT_EQ(k4->trackingMode(), 5);
    drainEvents();
    ASSERT_FALSE(notes.seen.isEmpty());
    EXPECT_EQ(notes.seen.last().userInfo.value("K4TrackingMode").toInt(), 5);

    // The "#SPN" reply is in kilohertz, like the command.
    reply("#SPN24;");
    EXPECT_EQ(k4->storedSpan(1, 20), 24000);
}

// A frame on the stream's thread reads the span stored for its band while the radio's replies
// store new spans and the views of bands not seen before: every read is a span that was stored.
TEST_F(K4Commands, FramesOnAnotherThreadReadWholeSpansWhileRepliesStoreThem)
{
    PanadapterData frame;
    frame.type = u'A';
    frame.vfo = 1;
    frame.rawCenter = 14025000;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, strange{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const qint64 span = k4->adjustedDataSpan(frame);
            if (span != 50000 && span != 10000 && span != 20000)
                ++strange;
            ++reads;
        }
    });
    // Each round moves VFO A to another band, stores a span there (a new map entry the first
    // time), and comes back to 20 m with a new span of its own.
    static const char* const bands[] = {"FA00001830000;", "FA00003530000;", "FA00007025000;", "FA00010110000;",
                                        "FA00018080000;", "FA00021025000;", "FA00024900000;", "FA00028025000;"};
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 400; ++round) {
        reply(QByteArray(bands[round % 8]) + "#SPN" + QByteArray::number(10 + round % 30) + ";");
        reply(round % 2 ? "FA00014025000;#SPN10;" : "FA00014025000;#SPN20;");
    }
    stop = true;
    reader.join();
    EXPECT_EQ(strange.load(), 0);
    EXPECT_EQ(k4->adjustedDataSpan(frame), 10000);
    EXPECT_EQ(k4->storedSpan(1, 10), 19000); // the last round on 10 m sent "#SPN19"
}

TEST_F(K4Commands, WithThePanadapterOffNoSpanCentreOrTracking)
{
    defaults().setBool("EnableK4Panadapter", false);
    NetworkLink<ElecraftK4Tcp> off("K4 TCP");
    k4StateModel(off.peer);
    off.radio->enable();
    ASSERT_TRUE(off.peer.waitForReceived("AI5;"));
    ASSERT_TRUE(waitUntil([&] { return off.radio->mainReceiveFrequency() == 14025000; }));
    ASSERT_TRUE(off.peer.waitForReceived("RT$1;")); // the focus re-applied on the new band
    drainEvents();
    off.peer.received.clear();
    off.radio->changePanadapterSpan(50000, 1, 0);
    off.radio->changePanadapterTrackingMode(1);
    off.radio->sendCommand("ID;");
    ASSERT_TRUE(off.peer.waitForReceived("ID;"));
    EXPECT_EQ(off.peer.received, "ID;");
}

namespace {
struct CountingSubscriber : PanadapterSubscriber {
    QAtomicInt frames = 0;
    std::atomic<qint64> lastCenter{0};
    void handlePanadapterData(const PanadapterData& frame) override
    {
        ++frames;
        lastCenter = frame.rawCenter;
    }
};

// Records what the panadapter windows are asked.
struct PanRecorder : RecordingLinks {
    void enablePanadapter(int radio, char16_t type) override
    {
        calls << QStringLiteral("pan.enable %1 %2").arg(radio).arg(QChar(type));
    }
    void disablePanadapter(int radio, char16_t type, const QString& reason) override
    {
        calls << QStringLiteral("pan.disable %1 %2 %3").arg(radio).arg(QChar(type)).arg(reason);
    }
    void updateReferenceLevel(int radio, char16_t type, double level, int display) override
    {
        calls << QStringLiteral("pan.ref %1 %2 %3 %4").arg(radio).arg(QChar(type)).arg(level).arg(display);
    }
    void setScale(int radio, char16_t type, double scale) override
    {
        calls << QStringLiteral("pan.scale %1 %2 %3").arg(radio).arg(QChar(type)).arg(scale);
    }
    void updateOverlays(int radio, char16_t type) override
    {
        calls << QStringLiteral("pan.overlays %1 %2").arg(radio).arg(QChar(type));
    }
};
} // namespace

TEST_F(K4Commands, SubscribersGetTheirStreamsFrames)
{
    CountingSubscriber a1, a2;
    K4PanadapterDataStream* stream = k4->dataStream();
    EXPECT_EQ(stream->threadName(), "K4dBPerBinStream");
    k4->addDbBinSubscriber(&a1, u'A');
    EXPECT_EQ(stream->listenerCount(u'A'), 1);
    EXPECT_TRUE(stream->isSubscribed(u'A'));
    stream->pushBytes(K4Packet::build('A', 1, "050000", "00014025000", "-1100", {}));
    stream->pushBytes(K4Packet::build('B', 2, "050000", "00014030000", "-1100", {}));
    ASSERT_TRUE(waitUntil([&] { return a1.frames.loadRelaxed() == 1; }));
    k4->addDbBinSubscriber(&a2, u'A');
    EXPECT_EQ(stream->listenerCount(u'A'), 1); // one stream listener per type
    EXPECT_EQ(k4->subscriberCount(u'A'), 2);
    stream->pushBytes(K4Packet::build('A', 3, "050000", "00014026000", "-1100", {}));
    ASSERT_TRUE(waitUntil([&] { return a2.frames.loadRelaxed() == 1 && a1.frames.loadRelaxed() == 2; }));
    EXPECT_EQ(a1.lastCenter.load(), 14026000);
    // Nobody listens on the data port here: once the refusal is in, changes apply at once
    // (while a connection comes up they would wait for it).
    ASSERT_TRUE(waitUntil([&] { return !stream->connecting(); }));

    DiagnosticCapture log;
    k4->removeDbBinSubscriber(&a1, u'Z');
    EXPECT_EQ(log.count("Error: Trying to unsubscribe dB/bin subscriber"), 1);
    EXPECT_EQ(log.count(", but it is not subscribed"), 1);
    k4->removeDbBinSubscriber(&a1, u'A');
    k4->removeDbBinSubscriber(&a2, u'A');
    EXPECT_FALSE(stream->isSubscribed(u'A'));
    stream->removeListener(12345, u'A');
    EXPECT_EQ(log.count("Error: Trying to remove listener 12345 which doesn't exist for stream type A"), 1);
}

TEST_F(K4Commands, WindowStatusReferenceScaleAndOverlaysGoThroughTheHubsLink)
{
    PanRecorder pans;
    RadioHubLinks l = links.links();
    l.panadapters = &pans;
    hub->setLinks(l);
    // The K4 reaches its windows through the hub it reports to.
    NetworkLink<ElecraftK4Tcp> viaHub("K4 TCP");
    viaHub.radio->setRadioDelegate(hub.get());
    ElecraftK4Tcp& r = *viaHub.radio;
    r.processReply("OM ---------;"); // no sub receiver: no diversity
    r.processReply("SB0;");
    EXPECT_EQ(pans.calls, (QStringList{"pan.enable 0 A", "pan.enable 0 B", "pan.enable 0 Y",
                                       "pan.disable 0 Z Requires K4D or K4HD"}));
    QByteArray om = "OM ---------;";
    om[6] = 'S';
    om[11] = '4';
    pans.calls.clear();
    r.processReply(om);
    r.processReply("#DPM2;");
    EXPECT_EQ(pans.calls, (QStringList{"pan.enable 0 A", "pan.enable 0 B", "pan.disable 0 Y SUB is off",
                                       "pan.disable 0 Z SUB is off"}));
    EXPECT_FALSE(r.suppliesDbBinDataForType(u'Z'));
    EXPECT_TRUE(r.suppliesDbBinDataForType(u'A'));
    pans.calls.clear();
    r.processReply("#REF$-112;");
    r.processReply("#HREF-90;");
    r.processReply("#SCL8.5;");
    r.processReply("FI$+00014030000;");
    EXPECT_EQ(pans.calls, (QStringList{"pan.ref 0 B -112 1", "pan.overlays 0 B", "pan.ref 0 A -90 2",
                                       "pan.overlays 0 A", "pan.scale 0 A 8.5", "pan.scale 0 B 8.5",
                                       "pan.overlays 0 B", "pan.overlays 0 Z"}));
    viaHub.radio->setRadioDelegate(&viaHub.delegate);
    hub->setLinks(links.links());
}
