// The K4 over a serial line: its opening and poll, the replies it uses and those it leaves,
// modes, keyed text, the end of data play, and the watchdog on a silent radio; over a pty pair
// against a scripted K4.
#include "K4TestSupport.h"

#include "radio/RadioController.h"
#include "support/DiagnosticCapture.h"
#include "support/NotificationLog.h"

using namespace elecrafttest;

namespace {
struct K4SerialHub : ElecraftHub {
    ElecraftK4Serial* k4() { return qobject_cast<ElecraftK4Serial*>(hub->radio(0)); }
    void feed(const QByteArray& bytes) { emit k4()->transport()->bytesReceived(bytes); }
};
} // namespace

TEST_F(K4SerialHub, OpensPollsAndFollowsTheReports)
{
    TextCatPeer peer;
    enable("K4 Serial", peer.pty());
    ASSERT_TRUE(k4());
    const QByteArray opening = "AI2;AID100;FA;FB;RO;RT;XT;FT;SB;DV;MD;DT$;";
    ASSERT_TRUE(peer.pty().waitForBytes(42).startsWith(opening));
    ASSERT_TRUE(device());
    EXPECT_EQ(device()->baudRate(), 38400);
    EXPECT_FALSE(k4()->hasBand(60));
    EXPECT_TRUE(k4()->hasBand(20));
    ticks(2, 0.1);
    // One poll as the port opens, then one every 0.1 s.
    EXPECT_EQ(peer.pty().waitForBytes(51), opening + "TB;TB;TB;");

    // Automatic reports, split over reads: the model follows; sub-receiver replies change nothing.
    peer.send("FA00014025000;FB0001403");
    peer.send("0000;RO+0120;RT1;MD3;RT$0;MD$2;RO$-0300;");
    ASSERT_TRUE(waitUntil([&] { return links.calls.contains("log.mainRx 14025120 0"); }))
        << links.calls.join(" | ").toStdString();
    EXPECT_EQ(k4()->offset(), 120);
    EXPECT_TRUE(k4()->ritIsOn());
    EXPECT_EQ(k4()->radioMode(), 3u);
    EXPECT_EQ(k4()->transmitFrequency(), 14025000u);
    EXPECT_EQ(k4()->subReceiveFrequency(), 14030000u);

    DiagnosticCapture log;
    feed("?;FB123;MD9;");
    EXPECT_EQ(log.count("K4 Serial error response: ?"), 1);
    EXPECT_EQ(log.count("Truncated K4 'FB' packet: FB123"), 1);
    EXPECT_EQ(k4()->vfoB(), 14030000u);
    const quint64 mode = k4()->radioMode();
    feed("RT0;RT$1;XT$1;MD$6;DT$2;");
    EXPECT_FALSE(k4()->ritIsOn()); // the sub receiver's replies change nothing
    EXPECT_FALSE(k4()->xitIsOn());
    EXPECT_EQ(k4()->radioMode(), mode);
    feed("MD6;DT1;");
    EXPECT_EQ(k4()->radioMode(), 5u); // data digit 1 is plain data on the serial K4
    feed("DT2;");
    EXPECT_EQ(k4()->radioMode(), 10u);
}

TEST_F(K4SerialHub, CommandsGoOutAsOneWriteEach)
{
    TextCatPeer peer;
    enable("K4 Serial", peer.pty());
    ASSERT_TRUE(k4());
    ASSERT_GE(peer.pty().waitForBytes(45).size(), 45);
    drainEvents();
    struct Case {
        const char* name;
        std::function<void(ElecraftK4Serial&)> op;
        QByteArray expected;
    };
    const std::vector<Case> cases{
        {"FSK", [](ElecraftK4Serial& r) { r.changeModeToFSK(); }, "MD6;DT2;MD$6;DT$2;"},
        {"band 60 m: none", [](ElecraftK4Serial& r) { r.changeBand(60); }, ""},
        {"band 40 m", [](ElecraftK4Serial& r) { r.changeBand(40); }, "BN03;BN$03;"},
        {"tune same", [](ElecraftK4Serial& r) { r.changeReceiveFrequency(7025000, 7025000, ""); },
         "FT0;RC;FA00007025000;"},
        {"tune far", [](ElecraftK4Serial& r) { r.changeReceiveFrequency(7025000, 7040000, ""); },
         "FT1;RC;RC$;FA00007025000;FB00007040000;"},
        {"tune near (RIT off, XIT off: the RIT carries it)",
         [](ElecraftK4Serial& r) { r.changeReceiveFrequency(7025500, 7025000, ""); }, "FT0;RO+0500;FA00007025000;"},
        {"tune on 60 m: nothing", [](ElecraftK4Serial& r) { r.changeReceiveFrequency(5357000, 5357000, ""); }, ""},
        {"record 0", [](ElecraftK4Serial& r) { r.recordDVRMessage(0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = peer.pty().received();
        c.op(*k4());
        if (!c.expected.isEmpty())
            peer.pty().waitForBytes(int(before.size() + c.expected.size()));
        drainEvents();
        const QByteArray got = peer.pty().received().mid(before.size());
        EXPECT_EQ(got, c.expected);
    }
}

// The radio answers "TB0…" to every poll after a text is out: the end of data play is told once
// per text, and decoded text is handed on.
TEST_F(K4SerialHub, TheEndOfDataPlayIsToldOncePerText)
{
    TextCatPeer peer;
    enable("K4 Serial", peer.pty());
    ASSERT_TRUE(k4());
    NotificationLog notes({RadioController::kDidEndDataPlay});
    k4()->sendDataMessage("cq;test\x01");
    ASSERT_TRUE(waitUntil([&] { return peer.pty().received().contains("KY CQTEST\x04;"); }))
        << peer.pty().received().toStdString();
    feed("TB000;TB000;TB000;");
    EXPECT_EQ(notes.names(), QStringList{RadioController::kDidEndDataPlay});
    feed("TB003ABC;");
    ASSERT_TRUE(waitUntil([&] { return links.calls.contains("decoded ABC"); })) << links.calls.join("|").toStdString();
}

TEST_F(K4SerialHub, ASilentRadioTripsTheWatchdog)
{
    TextCatPeer peer;
    enable("K4 Serial", peer.pty());
    ASSERT_TRUE(k4());
    ticks(12, 0.1);
    ticks(100, 0.1);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts().value(0).left(18), "Radio 1 did not re");
    EXPECT_FALSE(hub->radioIsEnabled(0));
}
