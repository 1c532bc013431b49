// FlexRadio's SmartSDR CAT port over loopback TCP: the one-request poll loop, the replies, the
// frequency and mode derivation, tuning commands, and the read limit.
#include "K4TestSupport.h"

#include "radio/RadioController.h"
#include "support/DiagnosticCapture.h"

using namespace k4test;
using namespace radiotest;

namespace {
// An "IF" reply of the Kenwood-style protocol: the VFO frequency, the offset (six characters
// from column 17), RIT, XIT, the mode digit (29) and split (32).
QByteArray ifReply(quint64 hz, qint64 offset, bool rit, bool xit, char mode, bool split)
{
    // Fields are written over 37 blanks at fixed columns, so each replacement must keep its
    // length. An offset of -200 becomes "-00200" in columns 17 to 22; one beyond 99999 would take
    // seven characters and push the later columns along.
    QByteArray r(37, ' ');
    r.replace(0, 2, "IF");
    r.replace(2, 11, QByteArray::number(hz).rightJustified(11, '0'));
    r.replace(17, 6, ((offset < 0 ? "-" : "+") + QByteArray::number(qAbs(offset)).rightJustified(5, '0')));
    r[23] = rit ? '1' : '0';
    r[24] = xit ? '1' : '0';
    r[29] = mode;
    r[32] = split ? '1' : '0';
    r[36] = ';';
    return r;
}

void flexStateModel(TcpCatPeer& peer)
{
    // The reply is built at each request from the current FA and MD, so it agrees with what the
    // radio was last tuned to. MD must never be empty, because its first character is taken.
    peer.define("IF", [](TcpCatPeer& p, const QByteArray&) {
        return ifReply(p.state.value("FA").toULongLong(), 0, false, false, p.state.value("MD").at(0), false);
    });
    peer.defineValue("FA", "00014025000");
    peer.defineValue("FB", "00014030000");
    peer.defineValue("MD", "3");
}

// Runs the radio through the hub and its settings, as radio 1, which the hub addresses as index 0.
struct FlexHub : HubFixture {
    LoopbackOnlyConnector loopback;
    TcpCatPeer peer;
    void SetUp() override
    {
        HubFixture::SetUp();
        flexStateModel(peer);
        // Address, port, connection type and model are stored before the enabling flag, so they
        // are in place when the radio is switched on.
        defaults().setString("SmartSDR 1 TCPIP", "127.0.0.1");
        defaults().setInteger("SmartSDR 1 TCPPort", peer.port());
        defaults().setInteger("Radio1ConnectionType", 1);
        defaults().setString("Radio1TypeName", "SmartSDR");
        defaults().setBool("Radio1IsEnabled", true);
    }
    void TearDown() override
    {
        // Switched off and drained while the hub and the peer both still exist.
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
        HubFixture::TearDown();
    }
    RadioFlex* flex() { return qobject_cast<RadioFlex*>(hub->radio(0)); }
    // One turn of the loop: the request is heard, answered and handled; then the pause.
    void turn(qsizetype heardBefore)
    {
        // heardBefore is the number of requests already heard. A negative outstanding tag means
        // that no reply is awaited, so the clock moves past the pause only after the answer has
        // been handled. A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(peer.waitForHeard(heardBefore + 1));
        ASSERT_TRUE(waitUntil([&] { return flex()->outstandingTag() < 0; }));
        profile.clock().advance(RadioFlex::kPollPause);
    }
};
} // namespace

TEST_F(FlexHub, OneRequestAtATimeWithAPauseAfterEachReply)
{
    ASSERT_TRUE(flex());
    ASSERT_TRUE(peer.waitForHeard(1));
    EXPECT_EQ(peer.heard, QList<QByteArray>{"IF"});
    ASSERT_TRUE(waitUntil([&] { return flex()->outstandingTag() < 0; }));
    profile.clock().advance(0.05);
    drainEvents();
    EXPECT_EQ(peer.heard.size(), 1); // the pause is not over
    // The second half of the pause releases "FA"; the turns then go on through "FB" and back to
    // "IF".
    profile.clock().advance(0.05);
    turn(1);
    turn(2);
    turn(3);
    EXPECT_EQ(peer.heard, (QList<QByteArray>{"IF", "FA", "FB", "IF"}));
    ASSERT_TRUE(waitUntil([&] { return links.calls.contains("log.mainRx 14025000 0"); }))
        << links.calls.join(" | ").toStdString();
    EXPECT_EQ(flex()->vfoB(), 14030000u);
    EXPECT_EQ(flex()->radioMode(), 3u);
    EXPECT_TRUE(hub->radioIsEnabled(0));
}

TEST_F(FlexHub, SilenceAfterARequestDisablesTheRadio)
{
    ASSERT_TRUE(flex());
    // The first "IF" is answered normally and its pause passed, so the silence falls on the second
    // request, "FA", which carries tag 1.
    turn(0);
    peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
    ASSERT_TRUE(peer.waitForHeard(2));
    EXPECT_EQ(peer.heard.last(), "FA");
    // The peer may hear "FA;" before the socket's thread has reported it written: once it has,
    // only the read is outstanding.
    ASSERT_TRUE(waitUntil([&] { return !flex()->tcp()->isWriting(); }));
    // The test clock stands at 0.9 s without an alert, then at 1.1 s, so the read limit must fall
    // between the two.
    profile.clock().advance(0.9);
    drainEvents();
    EXPECT_TRUE(alertTexts().isEmpty());
    profile.clock().advance(0.2);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (SmartSDR) encountered a communication error."});
    EXPECT_TRUE(profile.alerts().alerts.value(0).informativeText.contains("TCP read timeout for tag 1."))
        << profile.alerts().alerts.value(0).informativeText.toStdString();
    EXPECT_FALSE(hub->radioIsEnabled(0));
}

TEST_F(FlexHub, AWriteThatDoesNotGoOutWithinASecondDisablesTheRadio)
{
    ASSERT_TRUE(flex());
    turn(0);
    ASSERT_TRUE(peer.waitForHeard(2)); // "FA;" answered: no read is outstanding
    ASSERT_TRUE(waitUntil([&] { return flex()->outstandingTag() < 0 && !flex()->tcp()->isWriting(); }));
    // The radio stops taking bytes: a block larger than the system's buffers stays unsent.
    peer.setBehaviour(TcpCatPeer::Behaviour::Deaf);
    // A true result means only that the 32 MiB block was accepted; the alert below shows that it
    // never finished going out.
    ASSERT_TRUE(flex()->tcp()->write(QByteArray(32 * 1024 * 1024, 'x')));
    profile.clock().advance(0.9);
    drainEvents();
    EXPECT_TRUE(alertTexts().isEmpty());
    profile.clock().advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (SmartSDR) encountered a communication error."});
    EXPECT_TRUE(profile.alerts().alerts.value(0).informativeText.contains("TCP write timeout."))
        << profile.alerts().alerts.value(0).informativeText.toStdString();
    EXPECT_FALSE(hub->radioIsEnabled(0));
}

TEST_F(FlexHub, TheRadioClosingDisablesIt)
{
    ASSERT_TRUE(flex());
    ASSERT_TRUE(peer.waitForConnection());
    peer.close();
    ASSERT_TRUE(waitUntil([&] { return !hub->radioIsEnabled(0); }));
    // Five more seconds on the clock bring no second connection: the radio stays off and does not
    // dial again.
    profile.clock().advance(5.0);
    drainEvents();
    EXPECT_EQ(peer.connections, 1);
}

namespace {
// Drives the radio object directly, without the hub. The peer never answers the first "IF;" and
// the clock is not advanced, so polling stands still and the bytes captured later come from the
// tested call alone.
struct FlexLink : HubFixture {
    LoopbackOnlyConnector loopback;
    std::unique_ptr<NetworkLink<RadioFlex>> link;
    RadioFlex* flex = nullptr;
    void SetUp() override
    {
        HubFixture::SetUp();
        link = std::make_unique<NetworkLink<RadioFlex>>("SmartSDR");
        // Borrowed from link, which owns the radio; the pointer is dead once TearDown() resets
        // link.
        flex = link->radio.get();
        link->peer.setBehaviour(TcpCatPeer::Behaviour::Silent);
        flex->enable();
        ASSERT_TRUE(link->peer.waitForHeard(1)); // the first "IF;" stays unanswered
    }
    void TearDown() override
    {
        link.reset();
        HubFixture::TearDown();
    }
    // Returns the raw bytes that op sends. commands is how many to wait for; with 0 there is
    // nothing to wait for, and only pending events are run.
    QByteArray writes(const std::function<void()>& op, int commands)
    {
        link->peer.received.clear();
        link->peer.heard.clear();
        op();
        if (commands > 0) {
            // EXPECT rather than ASSERT, since ASSERT needs a function that returns void.
            EXPECT_TRUE(link->peer.waitForHeard(commands));
        }
        drainEvents();
        return link->peer.received;
    }
    // Feeds a reply straight to the parser, then calls by hand the two steps that derive frequency
    // and mode.
    void reply(const QByteArray& r)
    {
        flex->processResponse(r, 0);
        flex->handleFrequencyChanges();
        flex->handleModeChange();
    }
};
} // namespace

TEST_F(FlexLink, Tuning)
{
    struct Case {
        const char* name;
        quint64 rx, tx;
        QByteArray expected;
    };
    // The gap between receive and transmit picks the method: 99,999 Hz uses split with both VFOs,
    // 99,998 Hz an offset. With an offset, FA takes the transmit frequency and RIT moves
    // reception: RD99998 lowers 14124998 to 14025000, and RU00500 raises 14025000 to 14025500.
    for (const Case& c : {Case{"outside every band", 5000000, 5000000, ""},
                          Case{"same", 14025000, 14025000, "RC;FT0;FA00014025000;"},
                          Case{"|d| 99,999: split", 14025000, 14124999, "RC;FT1;FA00014025000;FB00014124999;"},
                          Case{"|d| 99,998: offset", 14025000, 14124998, "RC;FT0;RT1;XT0;RD99998;FA00014124998;"},
                          Case{"receive above", 14025500, 14025000, "RC;FT0;RT1;XT0;RU00500;FA00014025000;"}}) {
        SCOPED_TRACE(c.name);
        // Each command ends in a semicolon, so counting them gives the number to wait for.
        EXPECT_EQ(writes([&] { flex->changeReceiveFrequency(c.rx, c.tx, ""); }, int(c.expected.count(';'))),
                  c.expected);
    }
}

TEST_F(FlexLink, ModesAndReplies)
{
    reply(ifReply(14025000, 0, false, false, '3', false));
    EXPECT_EQ(flex->radioMode(), 3u);
    // The radio is already in mode 3, so asking for CW adds no mode command; from mode 2 below,
    // "MD3;" follows.
    EXPECT_EQ(writes([&] { flex->changeReceiveFrequency(14025000, 14025000, "CW"); }, 3), "RC;FT0;FA00014025000;");
    reply(ifReply(14025000, 0, false, false, '7', false));
    reply(ifReply(14025000, 0, false, false, '8', false));
    EXPECT_EQ(flex->radioMode(), 3u); // digits 7 and 8 keep the mode
    reply(ifReply(14025000, 0, false, false, '2', false));
    EXPECT_EQ(flex->radioMode(), 2u);
    EXPECT_EQ(writes([&] { flex->changeReceiveFrequency(14025000, 14025000, "CW"); }, 4),
              "RC;FT0;FA00014025000;MD3;");

    // Offset with RIT and XIT, split from VFO B.
    reply("FA00014025000;");
    reply("FB00014030000;");
    // The offset of -200 applies to both sides: reception is 14025000 - 200 = 14024800, and
    // transmission, taken from VFO B by split, is 14030000 - 200 = 14029800.
    reply(ifReply(14025000, -200, true, true, '2', true));
    EXPECT_EQ(flex->mainReceiveFrequency(), 14024800u);
    EXPECT_EQ(flex->transmitFrequency(), 14029800u);

    DiagnosticCapture log;
    // Short FB and IF replies are logged, a short FA is dropped without a log line. The last reply
    // has the full length but a letter among its digits, and VFO A keeps its value through all of
    // them.
    reply("FA1402;");
    reply("FB1402;");
    reply("IF0001;");
    reply("FA0001402X000;");
    EXPECT_EQ(flex->vfoA(), 14025000u);
    EXPECT_EQ(log.count("Truncated 'FB' response: FB1402;"), 1);
    EXPECT_EQ(log.count("Truncated 'IF' response: IF0001;"), 1);
    EXPECT_EQ(log.count("FA1402"), 0);
}
