// The Yaesu text drivers behind the radio hub, over pty pairs: the port's settings, the
// opening, the items the Radios window offers, and a scripted radio answering the polls.
#include "YaesuTestSupport.h"

#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace yaesutest;
using elecrafttest::ElecraftHub;

namespace {

using YaesuHub = ElecraftHub;

TEST_F(YaesuHub, ThePortTheOpeningAndTheWindowFollowTheRows)
{
    struct Case {
        const char* type;
        qint32 baud;
        QSerialPort::StopBits stop;
        QByteArray opening; // then the polls
        QStringList on, off;
    };
    const Case cases[] = {
        {"FT-991", 4800, QSerialPort::OneStop, "", {"HasOffsetStep", "Has70", "HasFMMode"}, {"HasChangeBand", "HasPTT"}},
        {"FT-891", 38400, QSerialPort::OneStop, "AI1;IF;OI;EX0518;CF0;ST;", {"HasChangeBand", "Has160"}, {"HasToggleRIT"}},
        {"FTdx-5000", 19200, QSerialPort::TwoStop, "", {"HasPlayDVRMessage", "Has20"},
         {"HasChangeBand", "HasRecordDVRMessage"}},
        {"FT-950", 19200, QSerialPort::OneStop, "ID;", {"HasSpotToneToggle"}, {"HasChangeBand"}},
        {"FT-2000", 38400, QSerialPort::OneStop, "FA;", {"HasChangeBand", "HasSpotToneToggle", "HasRecordDVRMessage"},
         {"HasPTT", "HasToggleMainRXAntenna"}},
        {"FT-710", 38400, QSerialPort::OneStop, "",
         {"HasCWMode", "HasSSBMode"},
         {"HasChangeBand", "Has20", "HasOffsetStep", "HasOffsetClear", "HasRITXITControls", "HasPlayDVRMessage",
          "HasVfoControls", "HasPTT"}},
        {"FTdx101D", 38400, QSerialPort::OneStop, "FA;",
         {"HasPTT", "HasToggleMainRXAntenna", "HasToggleSubRXAntenna", "HasChangeBand", "Has4", "HasSubReceiver",
          "HasToggleRIT", "HasToggleXIT", "HasRecordDVRMessage"},
         {"HasFSKMode", "HasToggleSplit"}},
        {"FTdx-3000", 38400, QSerialPort::TwoStop, "AI1;MD0;EX151;EX155;_0;",
         {"HasChangeSetPower", "HasFSKMode", "HasVfoAToB", "HasPlayDVRMessage"}, {"HasPTT"}},
        {"FTdx-3000 NO DVR", 38400, QSerialPort::TwoStop, "AI1;MD0;EX151;EX155;_0;", {"HasChangeBand"},
         {"HasPlayDVRMessage", "HasRecordDVRMessage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        PtyPeer pty;
        enable(c.type, pty);
        ticks(1, RadioTypes::model(c.type)->pollInterval);
        const QByteArray first = pty.waitForBytes(int(c.opening.size()) + 3);
        EXPECT_TRUE(first.startsWith(c.opening + RadioTypes::model(c.type)->pollCommands.first())) << first.constData();
        QSerialPort* port = device();
        ASSERT_TRUE(port);
        EXPECT_EQ(port->baudRate(), c.baud);
        EXPECT_EQ(port->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(port->parity(), QSerialPort::NoParity);
        EXPECT_EQ(port->stopBits(), c.stop);
        // The line settings asked of the port (a pty has no modem lines to read back).
        const SerialLineSettings& asked = radioPort()->settings();
        EXPECT_TRUE(asked.rts);
        EXPECT_TRUE(asked.dtr);
        EXPECT_EQ(asked.baudRate, c.baud);
        for (const QString& f : c.on)
            EXPECT_TRUE(hub->capability(0, f)) << f.toStdString();
        for (const QString& f : c.off)
            EXPECT_FALSE(hub->capability(0, f)) << f.toStdString();
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

// The answer cut by a poll tick: the models that empty their buffer before each poll lose
// its first part.
TEST_F(YaesuHub, APollTickBetweenTwoPartsOfAnAnswerLosesTheFirst)
{
    struct Case {
        const char* type;
        QByteArray first, rest;
        bool tick;
        quint64 vfoA;
        int unexpected;
    };
    const Case cases[] = {
        {"FTdx101D", "FA0140", "25000;", false, 14025000, 0},
        {"FTdx101D", "FA0140", "25000;", true, 0, 1},
        {"FTdx-1200", "FA1402", "5000;", true, 0, 1},
        {"FT-2000", "FA1402", "5000;", true, 14025000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.tick ? " with a tick" : ""));
        PtyPeer pty;
        enable(c.type, pty);
        auto* radio = qobject_cast<YaesuTextRadio*>(hub->radio(0));
        ASSERT_TRUE(radio);
        ASSERT_TRUE(pty.waitForBytes(3).size() >= 3);
        DiagnosticCapture diagnostics;
        pty.send(c.first);
        ASSERT_TRUE(waitUntil([&] { return radio->framer().buffered() == c.first.size(); }));
        if (c.tick)
            ticks(1, 0.2);
        pty.send(c.rest);
        ASSERT_TRUE(waitUntil([&] { return radio->framer().buffered() == 0; }));
        drainEvents();
        EXPECT_EQ(radio->vfoA(), c.vfoA);
        EXPECT_EQ(diagnostics.count("Unexpected or garbled response: " + QString::fromLatin1(c.rest.chopped(1))),
                  c.unexpected);
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

// A scripted radio for each way of cutting answers and each frequency width: the hub hears
// the frequency and mode, tunes the radio, switches its band and plays a message to its end.
TEST_F(YaesuHub, AScriptedRadioIsFollowedTunedAndPlaysItsMessages)
{
    struct Case {
        const char* type;
        int width;
        QByteArray band20; // what the 20 m band item sends, empty: no band item
    };
    const Case cases[] = {
        {"FTdx101D", 9, "BS05"}, {"FT-2000", 8, "BS05"}, {"FT-950", 8, {}}, {"FTdx-1200", 8, "BS05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TextCatPeer peer;
        yaesuStateModel(peer, c.width);
        enable(c.type, peer.pty());
        auto* radio = qobject_cast<YaesuTextRadio*>(hub->radio(0));
        ASSERT_TRUE(radio);
        const double interval = RadioTypes::model(c.type)->pollInterval;
        const auto cycle = [&](int polls) {
            for (int i = 0; i < polls; ++i) {
                ticks(1, interval);
                peer.settle();
            }
        };
        cycle(8);
        EXPECT_EQ(radio->mainReceiveFrequency(), 7025000u);
        EXPECT_EQ(radio->radioMode(), 3u);
        EXPECT_EQ(hub->radio(0)->transmitFrequency(), 7025000u);
        EXPECT_FALSE(notes->named(RadioController::kMainReceiveNotification).isEmpty());

        // Tuned to a spot on 20 m in SSB: the radio follows.
        hub->radio(0)->changeReceiveFrequency(14250000, 14250000, "SSB");
        cycle(8);
        EXPECT_EQ(radio->mainReceiveFrequency(), 14250000u);
        EXPECT_EQ(peer.value("MD0"), "2");

        // The band item.
        peer.heard.clear();
        hub->changeBandTo(20, std::nullopt);
        peer.settle();
        EXPECT_EQ(peer.heard.contains(c.band20), !c.band20.isEmpty());

        // A message: the radio plays it until the test lowers its flag.
        notes->seen.clear();
        ASSERT_TRUE(radio->playDVRMessage(1));
        cycle(8);
        EXPECT_EQ(peer.value("RI4"), "1");
        EXPECT_TRUE(notes->named(RadioController::kDidEndDVRPlay).isEmpty());
        peer.state["RI4"] = "0";
        cycle(8);
        EXPECT_EQ(notes->named(RadioController::kDidEndDVRPlay).size(), 1);

        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

// The FTdx-3000 reports on its own: answers that arrive between polls move the hub.
TEST_F(YaesuHub, TheFTdx3000FollowsItsAutomaticReports)
{
    PtyPeer pty;
    enable("FTdx-3000", pty);
    ASSERT_TRUE(pty.waitForBytes(20).startsWith("AI1;MD0;EX151;EX155;"));
    auto* radio = qobject_cast<YaesuFTDX3000*>(hub->radio(0));
    ASSERT_TRUE(radio);
    pty.send("MD07;EX1512;EX1552;FR0;FT0;" + if8(21025000) + fb(21030000, 8));
    ASSERT_TRUE(waitUntil([&] { return radio->mainReceiveFrequency() == 21025000u; }));
    EXPECT_EQ(radio->radioMode(), 3u);
    EXPECT_EQ(radio->transmitFrequency(), 21025000u);
    pty.send("FT1;");
    ASSERT_TRUE(waitUntil([&] { return radio->transmitFrequency() == 21030000u; }));
    pty.clearReceived();
    hub->radio(0)->changeReceiveFrequency(21025000, 21026000, "CW");
    EXPECT_EQ(pty.waitForBytes(35), QByteArray("FR0;FT2;FA21026000;RT1;RD1000;MD07;"));
}

} // namespace
