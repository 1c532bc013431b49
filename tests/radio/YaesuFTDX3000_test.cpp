/*
 * Checks a standalone YaesuFTDX3000 driver from both sides: bytes are fed in as the radio's
 * answers, and the commands it writes, the reports to its delegate and the notifications it posts
 * are compared with literal text. Both reports() and taken() empty their log as they return it, so
 * an expectation covers what happened since the previous call. Within a test the driver's state
 * builds up from step to step, while the table of tuning cases makes a new driver per row. The
 * stepping tests move a fake clock by hand, because the result of a step depends on the time
 * between calls.
 */
#include "YaesuTestSupport.h"

#include <gtest/gtest.h>

using namespace yaesutest;

namespace {

using L = QList<QByteArray>;

struct FTdx3000 : ::testing::Test {
    TestProfile profile;
    void SetUp() override { UserDefaults::standard().setBool("PreferCwUpperSideband", false); }
};

TEST_F(FTdx3000, FollowsReceiveAndTransmitVfoApart)
{
    Dx3000 t("FTdx-3000");
    // Nothing is reported until the radio has said which VFO receives and transmits.
    feed(*t.radio, if8(14025000) + fb(14030000, 8));
    EXPECT_EQ(t.reports(), QStringList{});
    feed(*t.radio, "FR0;FT0;");
    // The two numbers after the transmit frequency are the band before and the band now, in
    // metres: 0 20 on the first report, when there was none before, and 20 20 on later ones.
    EXPECT_EQ(t.reports(), (QStringList{"main 14025000", "tx 14025000 0 20"}));
    feed(*t.radio, "FT1;");
    EXPECT_EQ(t.reports(), (QStringList{"tx 14030000 20 20"}));
    feed(*t.radio, "FR2;");
    EXPECT_EQ(t.reports(), (QStringList{"main 14030000"}));
    // An RT answer asks for IF, whose answer brings the offset.
    feed(*t.radio, "FR0;FT0;RT1;");
    // No taken() was called earlier, so this also shows that the FR and FT answers above wrote
    // nothing.
    EXPECT_EQ(t.taken(), L{"IF;"});
    EXPECT_TRUE(t.radio->ritIsOn());
    t.reports();
    feed(*t.radio, if8(14025000, 120));
    // The IF answer's own RIT field is 0 here, yet 14025000 + 120 is reported: the clarifier
    // counts as on because of RT1, not because of IF.
    EXPECT_EQ(t.reports(), (QStringList{"main 14025120"}));
    feed(*t.radio, "XT1;" + if8(14025000, 120));
    EXPECT_EQ(t.reports(), (QStringList{"tx 14025120 20 20"}));
    // An unfinished answer waits for its ";".
    feed(*t.radio, "FB14031000;IF00114026");
    EXPECT_EQ(t.radio->vfoB(), 14031000u);
    EXPECT_EQ(t.radio->vfoA(), 14025000u);
    feed(*t.radio, "000+005000000000;");
    EXPECT_EQ(t.radio->vfoA(), 14026000u);
    EXPECT_EQ(t.radio->offset(), 50);
    // Modes, power and the dial steps.
    feed(*t.radio, "MD06;");
    EXPECT_EQ(t.radio->radioMode(), 5u);
    feed(*t.radio, "MD0A;");
    EXPECT_EQ(t.radio->radioMode(), 9u);
    feed(*t.radio, "PC050;");
    EXPECT_EQ(t.radio->transmitPower().toLongLong(), 50);
    feed(*t.radio, "EX1511;EX1550;");
    EXPECT_EQ(t.radio->cwStep(), 5);
    EXPECT_EQ(t.radio->ssbStep(), 1);
    feed(*t.radio, "EX1517;");
    // Setting 7 of EX151 is not one the driver knows, so the 5 Hz from EX1511 stays.
    EXPECT_EQ(t.radio->cwStep(), 5);
    t.taken();
    feed(*t.radio, "RS0;");
    EXPECT_EQ(t.taken(), L{"EX151;EX155;"});
}

TEST_F(FTdx3000, TunesOnlyWhenReceivingOnVfoA)
{
    struct Case {
        const char* name;
        QByteArray before;
        quint64 r, t;
        const char* mode;
        L writes;
    };
    // Each string in a list is one write, so the grouping is checked too. For a small gap VFO A
    // takes the transmit frequency and the clarifier moves receive: 14026000 with RD1000 receives
    // on 14025000. A gap of 15 kHz puts transmit on VFO B with FT3 instead. SSB becomes MD01 at 7
    // MHz and MD02 at 14 MHz.
    const Case cases[] = {
        {"VFO B receives: the mode only", "FR2;", 7000000, 7000000, "CW", {"MD07;"}},
        {"VFO not known yet", {}, 7000000, 7000000, "SSB", {"MD01;"}},
        {"simplex", "FR0;", 14025000, 14025000, "", {"FR0;FT2;FA14025000;"}},
        {"a small gap uses the clarifier", "FR0;", 14025000, 14026000, "", {"FR0;FT2;", "FA14026000;", "RT1;RD1000;"}},
        {"receive above transmit", "FR1;", 14026000, 14025000, "", {"FR0;FT2;", "FA14025000;", "RT1;RU1000;"}},
        {"a wide gap is a split", "FR0;", 14025000, 14040000, "SSB",
         {"FR0;FT3;", "FA14025000;", "FB14040000;", "MD02;"}},
        {"no frequency, nothing", "FR0;", 0, 14025000, "CW", {}},
        {"PSK has no mode command", "FR0;", 7040000, 7040000, "PSK", {"FR0;FT2;FA07040000;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dx3000 t("FTdx-3000");
        feed(*t.radio, c.before);
        t.radio->changeReceiveFrequency(c.r, c.t, QString::fromLatin1(c.mode));
        EXPECT_EQ(t.taken(), c.writes);
    }
}

TEST_F(FTdx3000, SingleCommands)
{
    Dx3000 t("FTdx-3000 NO DVR");
    // Both VFOs must be known for the copy and the step below: 14030000 + 40 Hz, the basic step in
    // CW, gives FB14030040.
    feed(*t.radio, if8(14025000) + fb(14030000, 8));
    const auto sent = [&](const std::function<void()>& op) { op(); return t.taken(); };
    EXPECT_EQ(sent([&] { t.radio->changeSetPower(5); }), L{"PC005;"});
    EXPECT_EQ(sent([&] { t.radio->changeSetPower(QVariant()); }), L{});
    EXPECT_EQ(sent([&] { t.radio->changeSetPower(-3); }), L{});
    EXPECT_EQ(sent([&] { t.radio->subModeDidChange(1); }), L{"_1;"});
    EXPECT_EQ(sent([&] { t.radio->subModeDidChange(2); }), L{});
    EXPECT_EQ(sent([&] { t.radio->vfoAToB(); }), L{"FB14025000;"});
    EXPECT_EQ(sent([&] { t.radio->vfoBUp(); }), L{"FB14030040;"});
    EXPECT_EQ(sent([&] { t.radio->ritXitReverse(); }), (L{"RT1;", "XT1;"}));
    EXPECT_EQ(sent([&] { t.radio->changeModeToFSK(); }), L{"MD06;"});
    EXPECT_EQ(sent([&] { t.radio->changeBand(20); }), L{"BS05;"});
    EXPECT_EQ(sent([&] { t.radio->changeBand(60); }), L{});
    // Without the recorder: no messages, and a stop is only the end of transmission.
    EXPECT_FALSE(t.radio->playDVRMessage(1));
    t.radio->recordDVRMessage(1);
    EXPECT_EQ(t.taken(), L{});
    EXPECT_EQ(sent([&] { t.radio->stopTransmitting(); }), L{"TX0;"});
    NotificationLog notes({"RadioDidEndDVRPlay"});
    feed(*t.radio, "RI40;TX0;");
    EXPECT_TRUE(notes.seen.isEmpty());
    EXPECT_EQ(t.taken(), L{});
}

TEST_F(FTdx3000, TheRecorderWithBreakIn)
{
    Dx3000 t("FTdx-3000");
    NotificationLog notes({"RadioDidEndDVRPlay"});
    EXPECT_TRUE(t.radio->playDVRMessage(2));
    EXPECT_EQ(t.taken(), (L{"BI1;", "PB02;"}));
    EXPECT_FALSE(t.radio->playDVRMessage(3)); // still playing
    EXPECT_FALSE(t.radio->playDVRMessage(6));
    EXPECT_EQ(t.taken(), L{});
    feed(*t.radio, "TX0;");
    EXPECT_EQ(t.taken(), (L{"BI0;", "BI;"}));
    // Every RI4 of 0 posts an end.
    feed(*t.radio, "RI40;");
    feed(*t.radio, "RI40;");
    // The log runs from the start of the test, so 2 also shows that neither the play nor TX0
    // posted an end.
    EXPECT_EQ(notes.seen.size(), 2);
    // Break-in stays: every later end of transmission asks again.
    feed(*t.radio, "TX0;");
    EXPECT_EQ(t.taken(), (L{"BI0;", "BI;"}));
    // Stopping a playing message.
    EXPECT_TRUE(t.radio->playDVRMessage(1));
    t.taken();
    t.radio->stopTransmitting();
    EXPECT_EQ(t.taken(), (L{"TX0;MX0;", "PB00;"}));
    // Recording: asked back until the radio says it ended.
    t.radio->recordDVRMessage(4);
    EXPECT_EQ(t.taken(), (L{"LM04;", "LM0;"}));
    EXPECT_FALSE(t.radio->playDVRMessage(1));
    feed(*t.radio, "LM01;");
    EXPECT_EQ(t.taken(), L{"LM0;"});
    feed(*t.radio, "LM00;");
    EXPECT_FALSE(t.radio->isRecording());
    // No message is playing any more, so an answer that reports one, or break-in on, is countered
    // with the command that turns it off.
    feed(*t.radio, "PB01;BI1;");
    EXPECT_EQ(t.taken(), (L{"PB00;", "BI0;"}));
}

// Stepping VFO A again and again in CW, 0.01 s apart, with the 10 Hz dial step.
TEST_F(FTdx3000, VfoAStepsFasterTheLongerItIsStepped)
{
    Dx3000 t("FTdx-3000");
    profile.clock().advance(2.2);
    QList<QByteArray> perCall;
    const auto step = [&] {
        profile.clock().advance(0.01);
        t.radio->vfoAUp();
        const L w = t.taken();
        // A call that wrote nothing leaves an empty entry and one that wrote twice a joined one,
        // so either fails the comparison.
        perCall << (w.isEmpty() ? QByteArray() : w.join('|'));
    };
    for (int i = 0; i < 700; ++i)
        step();
    // Call numbers count from 1. The basic 40 Hz is 4 dial steps of 10 Hz; call 249, 2.48 s after
    // the first, doubles it, and each further 100 calls add 4, up to 6 x 4 = 24 from call 649.
    const std::pair<int, const char*> expected[] = {{1, "EU004;"},   {248, "EU004;"}, {249, "EU008;"},
                                                    {348, "EU008;"}, {349, "EU012;"}, {449, "EU016;"},
                                                    {549, "EU020;"}, {649, "EU024;"}, {700, "EU024;"}};
    for (const auto& [call, command] : expected)
        EXPECT_EQ(perCall[call - 1], command) << "call " << call;
    // A pause starts again at the basic step.
    profile.clock().advance(2.1);
    t.radio->vfoAUp();
    EXPECT_EQ(t.taken(), L{"EU004;"});
    // Down counts apart from up; in SSB the basic step is 80 Hz.
    feed(*t.radio, "MD01;");
    profile.clock().advance(0.01);
    t.radio->vfoADown();
    EXPECT_EQ(t.taken(), L{"ED008;"});
}

TEST_F(FTdx3000, TheStepCountHasTwoDigitsAtMost)
{
    Dx3000 t("FTdx-3000");
    feed(*t.radio, "EX1510;"); // 1 Hz dial step: 40 dial steps a step
    profile.clock().advance(2.2);
    QByteArray last;
    // Multiplier 3 begins at call 349, as in the test above, so 400 calls reach it.
    for (int i = 0; i < 400; ++i) {
        profile.clock().advance(0.01);
        t.radio->vfoAUp();
        last = t.taken().value(0);
    }
    EXPECT_EQ(last, "EU099;"); // multiplier 3 would be 120
}

TEST_F(FTdx3000, ClarifierStepsTooCloseTogetherAreDropped)
{
    Dx3000 t("FTdx-3000");
    profile.clock().advance(2.3);
    t.radio->ritXitUp();
    EXPECT_EQ(t.taken(), (L{"RT1;", "RU0005;"}));
    profile.clock().advance(0.005);
    t.radio->ritXitUp();
    // 5 ms after the first step the RU is dropped, but RT1 is still sent, because the radio has
    // not yet confirmed that the clarifier is on.
    EXPECT_EQ(t.taken(), L{"RT1;"});
    profile.clock().advance(0.009);
    feed(*t.radio, "RT1;MD01;");
    t.taken();
    t.radio->ritXitDown();
    // 14 ms after the last step sent, with RIT confirmed, the step goes out alone; in SSB it is 10
    // Hz where the first was 5.
    EXPECT_EQ(t.taken(), L{"RD0010;"});
}

} // namespace
