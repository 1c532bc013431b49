/*
 * Holds the text CAT drivers to tables, with a row per radio model or situation. A row usually
 * makes a driver of its own, feeds it answer bytes or calls an operation, and compares writes,
 * delegate reports, diagnostics or posted notifications with literal text. The FTdx101 family
 * comes first, then the ways the other models differ from it, then how answers are cut from reads,
 * how voice messages end, and bad input. The logs of writes and reports are emptied when read, so
 * what an expectation covers depends on the reads before it. Time is moved by advancing the fake
 * clock.
 */
#include "YaesuTestSupport.h"

#include <gtest/gtest.h>

using namespace yaesutest;

namespace {

const QStringList kTextTypes{"FT-2000",  "FT-450",    "FT-710",   "FT-891",    "FT-950",    "FT-991",   "FTdx-1200",
                             "FTdx-5000", "FTdx10",   "FTdx101D", "FTdx101MP"};
// Must stay below kTextTypes, from which it is built: objects at namespace scope in one file are
// initialised in the order they are defined. The two types added here have the YaesuFTDX3000
// driver.
const QStringList kAllTypes = kTextTypes + QStringList{"FTdx-3000", "FTdx-3000 NO DVR"};

// Holds no driver: each test makes its own as a local, so the profile, with its settings and
// clock, is there before the driver and outlives it.
struct Driverless : ::testing::Test {
    TestProfile profile;
    void SetUp() override { UserDefaults::standard().setBool("PreferCwUpperSideband", false); }
};

// ---- rows ----

TEST_F(Driverless, EveryTypeIsItsRow)
{
    struct Case {
        const char* type;
        const char* family;
        const char* line;
        double interval;
        QByteArray polls;
        QByteArray tuneWrite; // r = t = 7,000,000 Hz: the digits the model sends
        bool dvr, sub;
    };
    // The polls are the model's commands joined without a separator. The FTdx-3000 rows leave
    // tuneWrite empty because the cast to YaesuTextRadio below gives null for them and the tuning
    // check is skipped.
    const Case cases[] = {
        {"FT-2000", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;FT;RI4;", "FA07000000;", true, false},
        {"FT-450", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;FT;RI4;", "FA07000000;", true, false},
        {"FT-710", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;FT;", "FA007000000;", false, false},
        {"FT-891", "YaesuText", "38400 8N1", 0.1, "IF;OI;", "FA007000000;", true, false},
        {"FT-950", "YaesuText", "19200 8N1", 0.2, "FA;FB;IF;FT;RI4;", "FA07000000;", true, false},
        {"FT-991", "YaesuText", "4800 8N1", 0.2, "FA;FB;IF;FT;", "FA007000000;", true, false},
        {"FTdx-1200", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;FT;RI4;", "FA07000000;", true, false},
        {"FTdx-5000", "YaesuText", "19200 8N2", 0.2, "FA;FB;IF;FT;", "FA07000000;", true, false},
        {"FTdx10", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;ST;RI4;AN0;AN1;", "FA007000000;RC;ST0;", true, true},
        {"FTdx101D", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;ST;RI4;AN0;AN1;", "FA007000000;RC;ST0;", true, true},
        {"FTdx101MP", "YaesuText", "38400 8N1", 0.2, "FA;FB;IF;ST;RI4;AN0;AN1;", "FA007000000;RC;ST0;", true, true},
        {"FTdx-3000", "YaesuFTDX3000", "38400 8N2", 0.2, "IF;FB;FT;FR;XT;RT;PC;", "", true, false},
        {"FTdx-3000 NO DVR", "YaesuFTDX3000", "38400 8N2", 0.2, "IF;FB;FT;FR;XT;RT;PC;", "", false, false},
    };
    QStringList menu;
    for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups())
        if (g.title == "Yaesu")
            menu = g.leaves;
    // The text CAT types keep their places in the Yaesu menu.
    QStringList ours;
    for (const QString& leaf : menu)
        if (kAllTypes.contains(leaf))
            ours << leaf;
    EXPECT_EQ(ours, (QStringList{"FT-450", "FT-710", "FT-891", "FT-950", "FT-991", "FTdx-1200", "FT-2000", "FTdx10",
                                 "FTdx101D", "FTdx101MP", "FTdx-3000", "FTdx-3000 NO DVR", "FTdx-5000"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const RadioModel* m = RadioTypes::model(c.type);
        ASSERT_TRUE(m);
        EXPECT_TRUE(menu.contains(c.type));
        EXPECT_EQ(m->family, c.family);
        EXPECT_TRUE(RadioTypes::isBuilt(c.type));
        EXPECT_EQ(m->lineText(), c.line);
        EXPECT_DOUBLE_EQ(m->pollInterval, c.interval);
        EXPECT_EQ(m->pollCommands.join(), c.polls);
        EXPECT_TRUE(m->line.rts);
        DelegateLog log;
        std::unique_ptr<Radio> r(RadioTypes::factoryFor(c.type)(*m, {c.type, "Radio1PortName", 0, &log, 0}));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->hasDVR(), c.dvr);
        EXPECT_EQ(r->hasSubReceiver(), c.sub);
        EXPECT_EQ(r->radioMode(), 4u);
        EXPECT_EQ(r->connectionProperties(),
                  QByteArray(c.type) == "FT-710" ? QStringLiteral("38400 8N1 (CAT-1)") : QString::fromLatin1(c.line));
        if (auto* y = qobject_cast<YaesuTextRadio*>(r.get())) {
            QList<QByteArray> writes;
            y->setWriteTap([&](const QByteArray& w) { writes << w; });
            y->changeReceiveFrequency(7000000, 7000000, QString());
            ASSERT_FALSE(writes.isEmpty());
            // Just the first write is compared, since several models go on with VFO B and the
            // split command in further writes.
            EXPECT_EQ(writes.first(), c.tuneWrite);
        }
    }
}

// Part of the capability contract: the optional operations each class answers, column by
// column (FT-2000, FT-450, FT-710, FT-891, FT-950, FT-991, FTdx-1200, FTdx-5000, FTdx10/101,
// FTdx-3000, FTdx-3000 NO DVR).
TEST_F(Driverless, EachTypeAnswersExactlyItsColumnOfOperations)
{
    using O = RadioOp;
    // Character n of each string belongs to column n, counted from 0, so every string needs eleven
    // marks. For example .x....x.x.. gives ToggleRIT to columns 1, 6 and 8: the FT-450, the
    // FTdx-1200, and the FTdx10 and FTdx101 types.
    const std::pair<QList<RadioOp>, const char*> matrix[] = {
        {{O::ChangeModeToCW, O::ChangeModeToSSB}, "xxxxxxxxxxx"},
        {{O::ChangeModeToFSK}, ".........xx"},
        {{O::ChangeModeToFM}, "x..x.x....."},
        {{O::ChangeSubReceiverFrequency}, "xx....xxxxx"},
        {{O::HasBand}, "xx.xxxxxxxx"},
        {{O::ChangeBand}, "xx.x..x.xxx"},
        {{O::RitXitUp, O::RitXitDown, O::RitXitClear}, "xx.xxxxxxxx"},
        {{O::RitXitReverse}, "x..xxxxxxxx"},
        {{O::ToggleRIT}, ".x....x.x.."},
        {{O::ToggleXIT}, "......x.x.."},
        {{O::VfoAUp, O::VfoADown, O::VfoBUp, O::VfoBDown, O::VfoBToA, O::VfoReverse}, "xx.xxxxxxxx"},
        {{O::VfoAToB}, ".........xx"},
        {{O::ToggleSpotTone}, "xx..x......"},
        {{O::TransmitMode, O::ReceiveMode}, "........x.."},
        {{O::ToggleMainRXAntenna, O::ToggleSubRXAntenna}, "........x.."},
        {{O::PlayDVRMessage}, "xx.xxxxxxx."},
        {{O::RecordDVRMessage}, "xx....x.xx."},
        {{O::StopTransmitting}, "xx.xxxxxxxx"},
        {{O::ChangeSetPower}, ".........xx"},
        {{O::SubModeDidChange}, ".........xx"},
    };
    const std::pair<const char*, int> columns[] = {
        {"FT-2000", 0},   {"FT-450", 1},    {"FT-710", 2},    {"FT-891", 3},    {"FT-950", 4},
        {"FT-991", 5},    {"FTdx-1200", 6}, {"FTdx-5000", 7}, {"FTdx10", 8},    {"FTdx101D", 8},
        {"FTdx101MP", 8}, {"FTdx-3000", 9}, {"FTdx-3000 NO DVR", 10}};
    for (const auto& [type, column] : columns) {
        SCOPED_TRACE(type);
        QSet<RadioOp> expected;
        for (const auto& [ops, marks] : matrix)
            if (marks[column] == 'x')
                for (RadioOp op : ops)
                    expected.insert(op);
        DelegateLog log;
        const RadioModel* m = RadioTypes::model(type);
        std::unique_ptr<Radio> r(RadioTypes::factoryFor(type)(*m, {type, "Radio1PortName", 0, &log, 0}));
        QSet<RadioOp> answered;
        // The loop ends at HasDVRPlayRepeat, so an operation numbered after it would go unasked
        // and the bound would have to move.
        for (int i = 0; i <= int(RadioOp::HasDVRPlayRepeat); ++i)
            if (r->respondsTo(RadioOp(i)))
                answered.insert(RadioOp(i));
        // Comparing whole sets makes an operation too many fail as well as one missing, including
        // operations that no row of the matrix names.
        EXPECT_EQ(answered, expected);
    }
}

TEST_F(Driverless, BandTablesAndTheirCommands)
{
    struct Case {
        const char* type;
        QList<int> bands;
        QList<std::pair<int, QByteArray>> commands; // what changeBand writes (empty: nothing)
    };
    // Having a band and switching to it are separate: the FT-950 lists 20 m and the FT-991 2 m,
    // yet changeBand writes nothing for either, as neither type answers ChangeBand. The FT-2000
    // does, but 30 m is not in its table, so nothing is sent for it.
    const Case cases[] = {
        {"FT-2000", {160, 80, 40, 20, 15, 10, 6}, {{160, "BS00;"}, {20, "BS05;"}, {6, "BS10;"}, {30, ""}}},
        {"FT-891", {160, 80, 40, 30, 20, 17, 15, 12, 10, 6}, {{30, "BS04;"}, {12, "BS08;"}, {2, ""}}},
        {"FT-950", {160, 80, 40, 30, 20, 17, 15, 12, 10, 6}, {{20, ""}}},
        {"FT-991", {160, 80, 40, 30, 20, 17, 15, 12, 10, 6, 2, 70}, {{2, ""}}},
        {"FTdx101D", {160, 80, 40, 30, 20, 17, 15, 12, 10, 6, 4}, {{4, "BS17;"}, {20, "BS05;"}, {60, ""}}},
        {"FT-710", {}, {{20, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Text t(c.type);
        EXPECT_EQ(RadioTypes::model(c.type)->bands, c.bands);
        for (int b : {160, 60, 30, 2, 70, 4})
            EXPECT_EQ(t.radio->hasBand(b), c.bands.contains(b)) << b;
        for (const auto& [band, command] : c.commands) {
            t.radio->changeBand(band);
            EXPECT_EQ(t.taken(), command.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{command}) << band;
        }
    }
}

// ---- the FTdx101 protocol ----

TEST_F(Driverless, TheFTdx101ReadsItsAnswers)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList reports;
        QString diagnostic; // a line that must be written, or empty: none at all
        quint64 vfoA;
    };
    // With RIT on, 7010000 - 50 is reported as main 7009950 and transmit stays. With split and
    // XIT, transmit is VFO B plus the offset: 14030000 + 100 = 14030100. In that row FA brings no
    // transmit report, because ST1 has already put transmit on VFO B, whose frequency is still
    // unknown until FB arrives. An IF frequency of 0 reports no frequency, just the mode.
    const Case cases[] = {
        {"an answer in two reads", {"FA0140", "25000;"}, {"main 14025000", "tx 14025000 0 20"}, {}, 14025000},
        {"eight digits are unexpected", {"FA14025000;"}, {}, "Unexpected or garbled response: FA14025000", 0},
        {"main and transmit after the first answer, the sub after the second",
         {"FA014025000;FB014030000;"},
         {"main 14025000", "tx 14025000 0 20", "sub 14030000"}, {}, 14025000},
        {"empty answers", {";;"}, {}, {}, 0},
        {"RIT moves receive only", {fa(7010000, 9) + if9(7010000, -50, true, false, '7')},
         {"main 7010000", "tx 7010000 0 40", "mode 3", "main 7009950"}, {}, 7010000},
        {"split with XIT", {"ST1;" + fa(14025000, 9) + fb(14030000, 9) + if9(14025000, 100, false, true, '7')},
         {"main 14025000", "tx 14030000 0 20", "sub 14030000", "mode 3", "tx 14030100 20 20"}, {}, 14025000},
        {"the same mode reports once", {if9(0, 0, false, false, '7') + if9(0, 0, false, false, '7')}, {"mode 3"}, {}, 0},
        {"a frequency with a letter is dropped", {"FA01402500x;"}, {}, "Unexpected or garbled response: FA01402500x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t("FTdx101D");
        DiagnosticCapture diagnostics;
        for (const QByteArray& chunk : c.chunks)
            feed(*t.radio, chunk);
        EXPECT_EQ(t.reports(), c.reports);
        if (c.diagnostic.isEmpty())
            EXPECT_EQ(diagnostics.count("Unexpected"), 0);
        else
            EXPECT_EQ(diagnostics.count(c.diagnostic), 1) << diagnostics.captured().join('\n').toStdString();
        EXPECT_EQ(t.radio->vfoA(), c.vfoA);
    }
}

TEST_F(Driverless, TheFTdx101TunesInOneWrite)
{
    struct Case {
        const char* name;
        QByteArray before; // answers fed first
        quint64 r, t;
        const char* mode;
        QList<QByteArray> writes;
    };
    // From 10 kHz up the transmit frequency goes to VFO B with ST1. Below that VFO A takes the
    // transmit frequency and the clarifier shifts receive: 14009999 with RD9999 receives on
    // 14000000. RC clears the clarifier where it is not used. With receive outside 30000 to
    // 75000000 Hz nothing is sent, not even the mode.
    const Case cases[] = {
        {"same frequency", {}, 7000000, 7000000, "", {"FA007000000;RC;ST0;"}},
        {"exactly 10 kHz is a split", {}, 14000000, 14010000, "", {"FA014000000;FB014010000;RC;ST1;"}},
        {"just under is the clarifier", {}, 14000000, 14009999, "", {"FA014009999;RT1;ST0;RD9999;"}},
        {"receive above transmit", {}, 14001000, 14000000, "", {"FA014000000;RT1;ST0;RU1000;"}},
        {"below the range", {}, 29999, 7000000, "CW", {}},
        {"above the range", {}, 75000001, 75000001, "CW", {}},
        {"the range's ends", {}, 30000, 75000000, "", {"FA000030000;FB075000000;RC;ST1;"}},
        {"the Part's example", {}, 14025000, 14026500, "CW", {"FA014026500;RT1;ST0;RD1500;MD07;"}},
        {"split CW sets both VFOs", {}, 14025000, 14035000, "CW", {"FA014025000;FB014035000;RC;ST1;MD07;MD17;"}},
        {"SSB follows the requested frequency", fa(7000000, 9), 14025000, 14025000, "SSB",
         {"FA014025000;RC;ST0;MD02;"}},
        {"SSB down to 40 m", fa(14025000, 9), 7025000, 7025000, "SSB", {"FA007025000;RC;ST0;MD01;"}},
        {"FSK, Data, FM", {}, 7000000, 7000000, "FSK", {"FA007000000;RC;ST0;MD06;"}},
        {"no mode for NS", {}, 7000000, 7000000, "NS", {"FA007000000;RC;ST0;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t("FTdx101MP");
        // Puts VFO A on another band in the SSB rows, so a sideband chosen from the reported
        // frequency instead of the requested one would show.
        feed(*t.radio, c.before);
        t.radio->changeReceiveFrequency(c.r, c.t, QString::fromLatin1(c.mode));
        EXPECT_EQ(t.taken(), c.writes);
    }
}

TEST_F(Driverless, TheFTdx101SingleCommands)
{
    // One driver runs through the whole test, so the answers fed change what the commands after
    // them send.
    Text t("FTdx10");
    const auto sent = [&](const std::function<void()>& op) { op(); return t.taken(); };
    using L = QList<QByteArray>;
    // RT1 leads the step while RIT is not known to be on; once IF has reported it, the step down
    // is sent as RD alone.
    EXPECT_EQ(sent([&] { t.radio->ritXitUp(); }), L{"RT1;RU;"});
    EXPECT_EQ(sent([&] { t.radio->ritXitReverse(); }), (L{"RT1;", "XT1;"}));
    // The step command UP stands between two SV, which exchange the VFOs and put them back, so VFO
    // B is the one that moves.
    EXPECT_EQ(sent([&] { t.radio->vfoBUp(); }), L{"SV;UP;SV;"});
    EXPECT_EQ(sent([&] { t.radio->transmitMode(); }), L{"MX1;"});
    EXPECT_EQ(sent([&] { t.radio->receiveMode(); }), L{"MX0;"});
    EXPECT_EQ(sent([&] { t.radio->toggleMainRXAntenna(); }), L{"AN01;"});
    EXPECT_EQ(sent([&] { t.radio->changeSubReceiverFrequency(7012000, {}); }), L{"FB007012000;"});
    feed(*t.radio, "AN01;AN13;" + if9(7000000, 20, true, false) + fb(7001000, 9));
    EXPECT_EQ(sent([&] { t.radio->ritXitDown(); }), L{"RD;"});
    // The toggle goes between 1 and 3 starting from the reported value: main, reported as 1, goes
    // to 3, and sub, reported as 3, goes to 1.
    EXPECT_EQ(sent([&] { t.radio->toggleMainRXAntenna(); }), L{"AN03;"});
    EXPECT_EQ(sent([&] { t.radio->toggleSubRXAntenna(); }), L{"AN11;"});
    EXPECT_EQ(sent([&] { t.radio->vfoBToA(); }), L{"FA007001000;"});
    // With RIT on at +20 the offset is taken off before writing: 7012000 - 20 = 7011980.
    EXPECT_EQ(sent([&] { t.radio->changeSubReceiverFrequency(7012000, {}); }), L{"FB007011980;"});
    feed(*t.radio, "ST1;");
    // In split VFO B carries transmit, so a change of the sub receiver must not move it.
    EXPECT_EQ(sent([&] { t.radio->changeSubReceiverFrequency(7012000, {}); }), L{});
    // Messages: 1 to 5 play and record; a recording ends with the next stop.
    EXPECT_FALSE(t.radio->playDVRMessage(6));
    EXPECT_FALSE(t.radio->playDVRMessage(0));
    EXPECT_EQ(t.taken(), L{});
    EXPECT_TRUE(t.radio->playDVRMessage(5));
    EXPECT_EQ(t.taken(), L{"PB05;"});
    t.radio->recordDVRMessage(3);
    t.radio->stopTransmitting();
    // The first LM03 starts the recording and the second, sent after the stop, ends it. The driver
    // then no longer counts itself as recording, so the next stop sends no LM.
    EXPECT_EQ(t.taken(), (L{"LM03;", "TX0;PB00;", "LM03;"}));
    t.radio->stopTransmitting();
    EXPECT_EQ(t.taken(), L{"TX0;PB00;"});
}

// ---- the other models ----

TEST_F(Driverless, TheModelsDifferWhereTheirTablesSay)
{
    using L = QList<QByteArray>;
    // The writes expected are those the answers cause, followed by those of act. The check gets
    // the reports made while the answers were read, not those of act.
    struct Case {
        const char* name;
        const char* type;
        QByteArray answers;
        std::function<void(YaesuTextRadio&)> act;
        L writes;
        std::function<void(YaesuTextRadio&, const QStringList& reports)> check = {};
    };
    // Captures by value, because r, t and m are gone by the time the row runs the returned
    // function; m points at a string literal, which lives on.
    const auto tune = [](quint64 r, quint64 t, const char* m = "") {
        return [=](YaesuTextRadio& y) { y.changeReceiveFrequency(r, t, QString::fromLatin1(m)); };
    };
    const auto nothing = [](YaesuTextRadio&) {};
    // The first rows start with VFO A at 7010000 and the clarifier at +50 with RIT on. Receiving
    // on 7010050 needs 7010050 - 50 = 7010000 on VFO A, which is the transmit frequency as well,
    // so one VFO serves both. With XIT on too, transmit would be 50 Hz too high, so VFO B gets
    // 7010000 - 50 = 7009950 and FT3 selects it. The FT-450 ignores the XIT field and stays on one
    // VFO.
    const Case cases[] = {
        {"FT-2000 lands on receive and transmit with RIT on", "FT-2000", if8(7010000, 50, true, false),
         tune(7010050, 7010000), {"FA07010000;", "FR0;FT2;"}},
        {"FT-450 the same", "FT-450", if8(7010000, 50, true, false), tune(7010050, 7010000),
         {"FA07010000;", "FR0;FT2;"}},
        {"FT-2000 corrects transmit for XIT", "FT-2000", if8(7010000, 50, true, true), tune(7010050, 7010000),
         {"FA07010000;", "FB07009950;", "FT3;"}},
        {"FT-450 has no transmit clarifier", "FT-450", if8(7010000, 50, true, true), tune(7010050, 7010000),
         {"FA07010000;", "FR0;FT2;"},
         [](YaesuTextRadio& y, const QStringList&) { EXPECT_FALSE(y.xitIsOn()); }},
        {"FT-950 split", "FT-950", {}, tune(14025000, 14030000), {"FA14025000;", "FB14030000;", "FR0;FT3;"}},
        {"FT-950 simplex", "FT-950", {}, tune(14025000, 14025000), {"FA14025000;", "FB14025000;", "FR2;FT2;"}},
        {"FT-991 split", "FT-991", {}, tune(14025000, 14030000, "CW"),
         {"FA014025000;", "FB014030000;", "FT3;", "MD07;"}},
        {"FT-710 simplex", "FT-710", {}, tune(14025000, 14025000), {"FA014025000;", "FB014025000;", "ST0;"}},
        {"FT-891 FM", "FT-891", {}, tune(145000000, 145000000, "FM"),
         {"FA145000000;", "FB145000000;", "ST0;", "MD04;"}},
        {"FT-891 CW", "FT-891", {}, tune(7000000, 7000000, "CW"), {"FA007000000;", "FB007000000;", "ST0;", "EX07071;MD07;"}},
        {"FT-2000 FM", "FT-2000", {}, [](YaesuTextRadio& y) { y.changeModeToFM(); }, {"MD0B;"}},
        {"SSB from 7 to 14 MHz asks for USB", "FT-2000", fa(7000000, 8) + if8(7000000),
         tune(14025000, 14025000, "SSB"), {"FA14025000;", "FR0;FT2;", "MD02;"}},
        {"a lone SSB keeps the reported sideband", "FT-2000", fa(7000000, 8) + if8(7000000),
         [](YaesuTextRadio& y) { y.changeModeToSSB(); }, {"MD01;"}},
        {"FT-950 takes one answer per buffer", "FT-950", "FA14025000;FB14030000;", nothing, {},
         [](YaesuTextRadio& y, const QStringList& r) {
             EXPECT_EQ(y.vfoA(), 14025000u);
             // The FB in the same buffer is lost, not kept for the next read.
             EXPECT_EQ(y.vfoB(), 0u);
             EXPECT_EQ(r, (QStringList{"main 14025000", "tx 14025000 0 20"}));
         }},
        {"FTdx-5000 asks the next query of its chain", "FTdx-5000", "FB14030000;", nothing, {"IF;"},
         [](YaesuTextRadio& y, const QStringList&) { EXPECT_EQ(y.vfoB(), 14030000u); }},
        {"FTdx-5000 steps VFO A by 10 Hz", "FTdx-5000", "FA14025000;",
         [](YaesuTextRadio& y) { y.vfoAUp(); }, {"FB;", "FA14025010;"}},
        {"FT-891 answers both clarifiers after EX0518 2 and CF0 1", "FT-891", "EX05182;CF010;", nothing, {},
         [](YaesuTextRadio& y, const QStringList&) {
             EXPECT_TRUE(y.ritIsOn());
             EXPECT_TRUE(y.xitIsOn());
         }},
        {"FT-891 OI sets VFO B only", "FT-891", "OI" + if9(14030000, 500, true, true, '1').mid(2), nothing, {},
         [](YaesuTextRadio& y, const QStringList& r) {
             EXPECT_EQ(y.vfoB(), 14030000u);
             EXPECT_EQ(y.vfoA(), 0u);
             // The OI answer carries offset 500, both clarifiers on and mode 1, and none of it is
             // taken; 4 is the starting mode.
             EXPECT_EQ(y.offset(), 0);
             EXPECT_EQ(y.radioMode(), 4u);
             EXPECT_TRUE(r.isEmpty());
         }},
        {"FT-891 clarifier on from nothing", "FT-891", {}, [](YaesuTextRadio& y) { y.ritXitUp(); },
         {"EX05181;CF010;", "RU0050;"}},
        {"FT-450 message 3", "FT-450", {}, [](YaesuTextRadio& y) { EXPECT_FALSE(y.playDVRMessage(3)); }, {}},
        {"FT-450 message 2", "FT-450", {}, [](YaesuTextRadio& y) { EXPECT_TRUE(y.playDVRMessage(2)); }, {"PB2;"}},
        {"FT-710 plays nothing", "FT-710", {}, [](YaesuTextRadio& y) { EXPECT_FALSE(y.playDVRMessage(1)); }, {}},
        {"FTdx-5000 stops with PB10", "FTdx-5000", {}, [](YaesuTextRadio& y) { y.stopTransmitting(); }, {"PB10;"}},
        {"FT-991 mode code 4 is FM", "FT-991", if9(14025000, 0, false, false, '4'), nothing, {},
         [](YaesuTextRadio& y, const QStringList&) { EXPECT_EQ(y.radioMode(), 8u); }},
        {"FT-950 mode code 4 is other", "FT-950", if8(14025000, 0, false, false, '4'), nothing, {},
         [](YaesuTextRadio& y, const QStringList&) { EXPECT_EQ(y.radioMode(), 9u); }},
        {"the eight-digit IF is read one place earlier", "FT-2000", fa(7010000, 8) + if8(7010000, -50, true, false, '2'),
         nothing, {},
         [](YaesuTextRadio& y, const QStringList& r) {
             EXPECT_EQ(y.offset(), -50);
             EXPECT_EQ(y.radioMode(), 2u);
             // The frequencies wait for the end of the read while the mode does not, so receive
             // appears once, already with the offset of -50.
             EXPECT_EQ(r, (QStringList{"mode 2", "main 7009950", "tx 7010000 0 40"}));
         }},
        {"FT-2000 spot tone flips", "FT-2000", {},
         [](YaesuTextRadio& y) {
             // No answer arrives between the two calls, so the second can turn the tone off only
             // if the driver remembers its own command.
             y.toggleSpotTone();
             y.toggleSpotTone();
         },
         {"CS1;", "CS0;"}},
        {"FT-991 clarifier step", "FT-991", {}, [](YaesuTextRadio& y) { y.ritXitDown(); }, {"RT1;", "RD0050;"}},
        {"FT-950 clarifier reverse", "FT-950", if8(7000000, 0, true), [](YaesuTextRadio& y) { y.ritXitReverse(); },
         {"RT0;XT1;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t(c.type);
        feed(*t.radio, c.answers);
        const QStringList reports = t.reports();
        const L before = t.taken();
        c.act(*t.radio);
        EXPECT_EQ(before + t.taken(), c.writes);
        if (c.check)
            c.check(*t.radio, reports);
    }
}

TEST_F(Driverless, TheDiagnosticsOfEachModel)
{
    struct Case {
        const char* type;
        QByteArray chunk;
        const char* line;
        int count;
    };
    // Models differ in what they complain about: the FT-710 warns of an empty answer and the
    // FTdx-1200 does not, while the last four rows stay silent about an unknown word. The FT-991
    // and FT-891 rows feed answers those models do not poll for, RI4 and FA. Two empty answers
    // count 1 for the FT-710, since a repeat is not written at once.
    const Case cases[] = {
        {"FT-710", ";;", " Unexpected response = ", 1},
        {"FT-991", "RI41;", " Unexpected response = RI41", 1},
        {"FT-891", "FA014025000;", " Unexpected response = FA014025000", 1},
        {"FTdx-1200", "XX1;", "Unexpected or garbled response: XX1", 1},
        {"FTdx-1200", ";;", "Unexpected", 0},
        {"FT-2000", "XX1;;", "Unexpected", 0},
        {"FT-450", "XX1;", "Unexpected", 0},
        {"FT-950", "XX1;", "Unexpected", 0},
        {"FTdx-5000", "XX1;", "Unexpected", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Text t(c.type);
        DiagnosticCapture diagnostics;
        feed(*t.radio, c.chunk);
        EXPECT_EQ(diagnostics.count(c.line), c.count) << diagnostics.captured().join('\n').toStdString();
    }
    // The same warning again on one connection is counted; the count is written when the
    // connection ends.
    DiagnosticCapture diagnostics;
    {
        Text t("FT-710");
        feed(*t.radio, ";;");
        feed(*t.radio, ";");
        EXPECT_EQ(diagnostics.count(" Unexpected response = "), 1);
    }
    // Two spaces follow the equals sign because the empty answer stands between them. The 3
    // includes the first warning: two answers in the first feed and one in the second.
    EXPECT_EQ(diagnostics.count(" Unexpected response =  (3 times on this connection)"), 1)
        << diagnostics.captured().join('\n').toStdString();
}

// One byte stream through the three ways of cutting it.
TEST_F(Driverless, TheThreeAnswerSchemes)
{
    // The same three answers in the two widths. The FT-891 stream has IF and OI instead, where
    // mid(2) drops the letters IF so that OI takes over the rest of the layout.
    const QByteArray nine = fa(14025000, 9) + fb(14030000, 9) + if9(14025000, 0, false, false, '2');
    const QByteArray eight = fa(14025000, 8) + fb(14030000, 8) + if8(14025000, 0, false, false, '2');
    const QByteArray ft891 = if9(14025000, 0, false, false, '2') + "OI" + if9(14030000, 0, false, false, '2').mid(2);
    struct Case {
        const char* type;
        QByteArray stream;
        QStringList whole;   // the stream in one read
        QStringList chunked; // the stream in reads of 7 bytes
    };
    // Three orders tell the schemes apart. A model that reports per answer gives the frequency at
    // FA and the mode at IF; one that reports per read gives the mode first and the frequencies
    // when the read is done; a one-answer model stops after FA.
    const QStringList perAnswer{"main 14025000", "tx 14025000 0 20", "sub 14030000", "mode 2"};
    const QStringList perRead{"mode 2", "main 14025000", "tx 14025000 0 20"};
    const QStringList first{"main 14025000", "tx 14025000 0 20"};
    // In reads of 7 bytes each answer is completed in a different read, so the per-read models
    // then report in the order of the answers. For the one-answer models the second read, 000;FB1,
    // ends FA and also holds the beginning of FB, which is lost. The FT-891 has its mode and
    // frequency in the one IF, so both ways of feeding agree.
    const Case cases[] = {
        {"FTdx101D", nine, perAnswer, perAnswer},
        {"FTdx-1200", eight, {"main 14025000", "tx 14025000 0 20", "mode 2"},
         {"main 14025000", "tx 14025000 0 20", "mode 2"}},
        {"FT-2000", eight, {"mode 2", "main 14025000", "sub 14030000", "tx 14025000 0 20"},
         {"main 14025000", "tx 14025000 0 20", "sub 14030000", "mode 2"}},
        {"FT-450", eight, perRead, {"main 14025000", "tx 14025000 0 20", "mode 2"}},
        {"FT-710", nine, perRead, {"main 14025000", "tx 14025000 0 20", "mode 2"}},
        {"FT-991", nine, perRead, {"main 14025000", "tx 14025000 0 20", "mode 2"}},
        {"FT-891", ft891, perRead, perRead},
        {"FT-950", eight, first, first},
        {"FTdx-5000", eight, first, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        {
            Text t(c.type);
            feed(*t.radio, c.stream);
            EXPECT_EQ(t.reports(), c.whole);
        }
        // A second driver, because one that had seen the whole stream would not report the same
        // values again.
        Text t(c.type);
        feed(*t.radio, c.stream, 7);
        EXPECT_EQ(t.reports(), c.chunked);
    }
}

// The FTdx-5000's chained queries: one at a time, whatever the polls bring.
TEST_F(Driverless, TheFTdx5000KeepsOneChainedQuery)
{
    // The chain runs FA, FB, IF, FT and back to FA, the answer to one query asking the next.
    Text t("FTdx-5000");
    feed(*t.radio, "FA14025000;");
    EXPECT_EQ(t.taken(), QList<QByteArray>{"FB;"});
    // Poll answers of other words while the chain waits for FB: no new query.
    feed(*t.radio, "IF00114025000+00000020000;");
    feed(*t.radio, "FT0;");
    EXPECT_EQ(t.taken(), QList<QByteArray>{});
    // The chain's own answer moves it on.
    feed(*t.radio, "FB14030000;");
    EXPECT_EQ(t.taken(), QList<QByteArray>{"IF;"});
    feed(*t.radio, "IF00114025000+00000020000;");
    feed(*t.radio, "FT0;");
    EXPECT_EQ(t.taken(), (QList<QByteArray>{"FT;", "FA;"}));
    // A lost answer stops the chain; after a second the next poll answer starts it again.
    feed(*t.radio, "FB14030000;");
    EXPECT_EQ(t.taken(), QList<QByteArray>{});
    profile.clock().advance(1.0);
    // The same answer as before now counts, and the chain goes on from it with IF instead of
    // asking for FA again.
    feed(*t.radio, "FB14030000;");
    EXPECT_EQ(t.taken(), QList<QByteArray>{"IF;"});
}

// ---- every voice message ends ----

TEST_F(Driverless, EveryAcceptedMessageEndsOnce)
{
    struct Step {
        double advance = 0;
        QByteArray answer;
        int posts; // "RadioDidEndDVRPlay" posted so far
    };
    struct Case {
        const char* name;
        const char* type;
        QList<Step> steps;
    };
    // The limit is 10 s from the play. Once RI41 has been seen it no longer ends the message: in
    // the second row nothing is posted at 12.2 s, and RI40 at 13.2 s ends it. If the FTdx-1200 was
    // never seen playing, the first RI40 is not taken as the end but the second is. The FT-2000
    // counts as playing from the command, so its first RI40 ends it. Without RI4 answers the limit
    // does: nothing at 9.9 s, one post at 10.1 s.
    const Case cases[] = {
        {"falling edge before the limit", "FTdx101D", {{0.2, "RI41;", 0}, {3, "RI40;", 1}, {20, "RI40;", 1}}},
        {"falling edge after the limit", "FTdx101D", {{0.2, "RI41;", 0}, {12, "RI41;", 0}, {1, "RI40;", 1}, {20, {}, 1}}},
        {"a message shorter than the cycle", "FTdx-1200", {{1.4, "RI40;", 0}, {1.4, "RI40;", 1}, {1.4, "RI40;", 1}, {20, {}, 1}}},
        {"the FT-2000 counts it playing from the command", "FT-2000", {{0.2, "RI40;", 1}, {20, "RI40;", 1}}},
        {"no RI4 answer at all", "FT-950", {{9.9, {}, 0}, {0.2, {}, 1}, {30, {}, 1}}},
        {"FT-991 without RI4", "FT-991", {{9.9, {}, 0}, {0.2, {}, 1}, {30, {}, 1}}},
        {"FT-891 without RI4", "FT-891", {{10.1, {}, 1}, {30, {}, 1}}},
        {"FTdx-5000 without RI4", "FTdx-5000", {{10.1, {}, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t(c.type);
        NotificationLog notes({"RadioDidEndDVRPlay"});
        ASSERT_TRUE(t.radio->playDVRMessage(1));
        int i = 0;
        for (const Step& s : c.steps) {
            profile.clock().advance(s.advance);
            // A step with no answer feeds no bytes, so a post there comes from the clock alone.
            feed(*t.radio, s.answer);
            EXPECT_EQ(notes.seen.size(), s.posts) << "step " << i;
            ++i;
        }
        for (const Notification& n : notes.seen)
            EXPECT_EQ(n.object, t.radio.get());
    }
}

// The playing flag's falling edge ends a message, also one started at the radio's panel;
// answers of 0 alone end nothing unless a play is waiting for its end.
TEST_F(Driverless, TheFTdx101PlayingFlag)
{
    struct Case {
        const char* name;
        bool play;
        QList<QByteArray> answers;
        int posts;
    };
    // Two answers in one read still give an edge, since the FTdx101D handles them one by one.
    // RI400 and RI4 do not have the length of a flag answer, so after RI41 they do not count as
    // the fall to 0.
    const Case cases[] = {
        {"1 then 0", false, {"RI41;", "RI40;"}, 1},
        {"0 twice", false, {"RI40;", "RI40;"}, 0},
        {"1 then 0 in one read", false, {"RI41;RI40;"}, 1},
        {"a play, 1 then 0 twice", true, {"RI41;", "RI40;", "RI40;"}, 1},
        {"a play never seen playing", true, {"RI40;", "RI40;", "RI40;"}, 1},
        {"a flag of the wrong length", false, {"RI41;", "RI400;", "RI4;"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text t("FTdx101D");
        NotificationLog notes({"RadioDidEndDVRPlay"});
        if (c.play) {
            ASSERT_TRUE(t.radio->playDVRMessage(1));
        }
        for (const QByteArray& a : c.answers)
            feed(*t.radio, a);
        EXPECT_EQ(notes.seen.size(), c.posts);
    }
}

TEST_F(Driverless, TheMessageLimitIsASettingAndAStopEndsTheMessage)
{
    Text t("FT-991");
    EXPECT_DOUBLE_EQ(UserDefaults::standard().doubleValue("YaesuVoiceMessageSeconds"), 10.0);
    // Set after the driver was made and still obeyed, so the limit is looked up no earlier than
    // the play.
    UserDefaults::standard().setDouble("YaesuVoiceMessageSeconds", 3.0);
    NotificationLog notes({"RadioDidEndDVRPlay"});
    ASSERT_TRUE(t.radio->playDVRMessage(2));
    profile.clock().advance(2.9);
    EXPECT_EQ(notes.seen.size(), 0);
    // Nothing is fed: the end comes from the fake clock passing 3 s, between 2.9 and 3.1.
    profile.clock().advance(0.2);
    EXPECT_EQ(notes.seen.size(), 1);
    // Stopped before its end: it ends at the stop, and the limit posts nothing more.
    ASSERT_TRUE(t.radio->playDVRMessage(2));
    t.radio->stopTransmitting();
    EXPECT_EQ(notes.seen.size(), 2);
    profile.clock().advance(10);
    EXPECT_EQ(notes.seen.size(), 2);
    // A second play before the first ended: each ends once.
    ASSERT_TRUE(t.radio->playDVRMessage(1));
    // Unlike the FTdx-3000, this driver accepts a play while another runs. The total of 4 is one
    // from the limit, one from the stop and these two.
    ASSERT_TRUE(t.radio->playDVRMessage(3));
    profile.clock().advance(10);
    EXPECT_EQ(notes.seen.size(), 4);
}

// ---- bad input ----

TEST_F(Driverless, BadInputChangesNothingAndNeverGrowsTheBuffer)
{
    // The first entry gives its length because it contains a zero byte, where a plain literal
    // would end. The 64 KiB without a semicolon tries to overfill the framer. Further down are
    // answers too short for their word and ones with a letter where a digit belongs.
    const QList<QByteArray> bad{
        QByteArray("\xff\xfe\x80\x00;", 5),
        "zz;Q;\r\n;",
        QByteArray(64 * 1024, 'A'),
        ";",
        "FA123;", "FB;", "IF1;", "ST;", "FT;", "RI4;", "OI1;", "AN0;", "FR;", "MD0;", "PC;", "EX151;",
        "FB0140300x0;", "IF001014025000+00x0000200000;",
        "IF00114025000+00x000020000;", "FB140300x0;", "PC0x5;",
    };
    for (const QString& type : kAllTypes) {
        SCOPED_TRACE(type.toStdString());
        DelegateLog log;
        const RadioModel* m = RadioTypes::model(type);
        std::unique_ptr<Radio> r(RadioTypes::factoryFor(type)(*m, {type, "Radio1PortName", 0, &log, 0}));
        auto* radio = qobject_cast<ModelRadio*>(r.get());
        ASSERT_TRUE(radio);
        // FTdx1 matches the FTdx10 and FTdx101 types but not the FTdx-1200, whose hyphen comes
        // first; that one uses eight digits.
        const bool nine = type.startsWith("FTdx1") || type == "FT-710" || type == "FT-991" || type == "FT-891";
        // A known state first.
        QByteArray good = type == "FT-891" ? if9(14025000) + "OI" + if9(14030000).mid(2)
                          : type.startsWith("FTdx-3000")
                              ? "FR0;FT0;" + if8(14025000) + fb(14030000, 8)
                              : fa(14025000, nine ? 9 : 8) + fb(14030000, nine ? 9 : 8);
        // Eight-digit FA and FB answers are exactly 11 bytes, so each fills one read for the
        // one-answer models.
        for (const QByteArray& g : QList<QByteArray>{good, good})
            for (qsizetype at = 0; at < g.size(); at += 11)
                feed(*radio, g.mid(at, 11)); // one answer per read, for the one-answer models
        const quint64 main = r->mainReceiveFrequency();
        const quint64 tx = r->transmitFrequency();
        // Without this a driver that read nothing would pass, as 0 stays equal to 0.
        ASSERT_EQ(main, 14025000u);
        log.calls.clear();
        // A frequency field of the model's width with a letter in it.
        for (const QByteArray& b : bad + QList<QByteArray>{nine ? "FA01402500x;" : "FA1402500x;"}) {
            feed(*radio, b);
            EXPECT_LE(radio->framer().buffered(), radio->framer().cap());
        }
        // Ends any text still unfinished, so that it cannot run into the good answer below.
        feed(*radio, ";");
        EXPECT_EQ(r->mainReceiveFrequency(), main);
        EXPECT_EQ(r->transmitFrequency(), tx);
        // Frequency reports are ruled out here; a mode or other report may still come from these
        // answers.
        for (const QString& call : log.calls)
            EXPECT_FALSE(call.startsWith("main") || call.startsWith("tx") || call.startsWith("sub")) << call.toStdString();
        // Good answers after the bad ones are read as usual.
        const QByteArray moved = type == "FT-891" ? if9(7025000)
                                 : type.startsWith("FTdx-3000") ? if8(7025000)
                                                               : fa(7025000, nine ? 9 : 8);
        feed(*radio, moved);
        // A new frequency shows that the driver still reads, and has not merely ignored everything
        // since the bad input.
        EXPECT_EQ(r->mainReceiveFrequency(), 7025000u);
    }
}

} // namespace
