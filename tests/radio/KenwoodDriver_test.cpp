// The Kenwood-style driver standing alone: its rows, the commands it writes (taken at its write
// seam, one entry per write) and what it makes of the replies of the protocol's reply table.
#include "KenwoodTestSupport.h"

#include <QRegularExpression>

using namespace kenwoodtest;

namespace {

// Checks the Kenwood driver by feeding it reply bytes or calling its radio operations, then
// comparing the commands it wrote, the calls it logged and the notifications it posted. A typical
// test builds a driver with make, uses prime to bring it to a known state with empty lists, acts,
// and reads sent() or log.calls; feed hands in bytes but keeps what they cause. Order matters,
// because most frequency commands depend on which VFO an earlier reply put the main receiver on.
// Timing runs on the profile's clock, which moves only when a test advances it. One fixture near
// the end uses a real hub instead of the call log, for the notifications that depend on its
// message engine.
TEST_F(KenwoodDriver, EveryModelHasItsRowLineAndPolls)
{
    struct Case {
        const char* name;
        unsigned code;
        qint32 speed;
        int stopBits;
        bool flowControl;
        double poll;
        QList<QByteArray> polls;
        QList<int> bands;
    };
    // One list entry can carry several requests: the polled models ask for three values in a
    // single entry, while the TS-950SDX row below has five entries of one request each.
    const QList<QByteArray> polled{"FA;FB;IF;"};
    const QList<int> hf{160, 80, 40, 20, 15, 10};
    const QList<int> codes{160, 80, 40, 30, 20, 17, 15, 12, 10, 6};
    // An empty band list means that the driver knows no bands for the model, not that it takes any
    // band. Two models share code 20, so the code alone does not identify a model: TS-890S and
    // TS-990 differ in speed.
    const Case cases[] = {
        {"TS-480", 18, 38400, 1, true, 0.1, polled, {}},
        {"TS-590S", 19, 115200, 1, true, 5.0, {"ID;"}, codes},
        {"TS-790", 7, 4800, 2, false, 0.5, polled, {2, 70}},
        {"TS-850SAT", 9, 4800, 2, true, 0.3, polled, hf},
        {"TS-870", 15, 9600, 1, true, 0.5, polled, {}},
        {"TS-890S", 20, 57600, 1, true, 5.0, {"ID;"}, codes},
        {"TS-950SDX", 12, 4800, 2, true, 5.0, {"AI0;", "FA;", "FB;", "FC;", "IF;"}, hf},
        {"TS-990", 20, 115200, 1, true, 5.0, {"ID;"}, codes},
        {"TS-2000", 17, 9600, 1, true, 0.5, polled, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RadioTypes::isBuilt(c.name));
        make(c.name);
        const RadioModel& m = radio->model();
        EXPECT_EQ(radio->modelCode(), c.code);
        EXPECT_EQ(m.line.baudRate, c.speed);
        // Holds for each row whatever the table says, so a row with no speed fails even if its
        // expected value were also entered as 0.
        EXPECT_NE(m.line.baudRate, 0);
        EXPECT_EQ(m.line.stopBits, c.stopBits);
        EXPECT_EQ(m.line.parity, 0);
        EXPECT_EQ(m.line.flowControl, c.flowControl);
        EXPECT_TRUE(m.line.rts);
        EXPECT_DOUBLE_EQ(m.pollInterval, c.poll);
        EXPECT_EQ(m.pollCommands, c.polls);
        // Goes through bands the model lacks as well as those it has, so an extra band in the
        // driver fails just as a missing one does.
        for (int band : {160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6, 2, 70})
            EXPECT_EQ(radio->hasBand(band), c.bands.contains(band)) << band;
        EXPECT_TRUE(radio->respondsTo(RadioOp::HasBand));
        // A band the radio has no entry for is never sent.
        radio->changeBand(60);
        // For a model with an empty list this tries the eight bands in turn, and for the ten-band
        // models only 2 and 70 are left. The write list must still be empty afterwards.
        for (int band : {160, 80, 40, 20, 15, 10, 2, 70})
            if (!c.bands.contains(band))
                radio->changeBand(band);
        EXPECT_TRUE(writes.isEmpty()) << sent().join("|").toStdString();
        // Capabilities.
        const bool autoInfo = c.code == 19 || c.code == 20;
        // Only codes 19 and 20 report changes by themselves, and the capabilities tied to that are
        // tested with the same flag. The sub receiver follows another grouping: code 12 has one
        // and code 19 does not.
        EXPECT_EQ(radio->hasTRDetection(), autoInfo);
        EXPECT_EQ(radio->hasRXFilterWidthControl(), autoInfo);
        EXPECT_EQ(radio->hasSubReceiver(), c.code == 12 || c.code == 20);
        EXPECT_TRUE(radio->hasDVR());
        EXPECT_FALSE(radio->hasDVRPlayRepeat());
        EXPECT_EQ(radio->respondsTo(RadioOp::RecordDVRMessage), c.code != 20);
        EXPECT_EQ(radio->respondsTo(RadioOp::MuteAudio), c.code == 19);
        EXPECT_EQ(radio->respondsTo(RadioOp::SubRxOn), c.code == 12 || c.code == 20);
        EXPECT_EQ(radio->respondsTo(RadioOp::ToggleRXInput), autoInfo);
        EXPECT_FALSE(radio->respondsTo(RadioOp::ToggleRXOutput)); // until the identity says so
        EXPECT_FALSE(radio->respondsTo(RadioOp::TransmitFocusDidChange)); // until the injector answers
    }
}

TEST_F(KenwoodDriver, AnUnknownNameIsLoggedAndPollsLikeThePolledModels)
{
    // The row is a TS-2000 with a foreign name and deliberately different polling, 3.0 seconds and
    // "ID;". The expected 0.5 and "FA;FB;IF;" can then only come from the constructor's handling
    // of an unknown name, not from the row passing through.
    RadioModel row = *RadioTypes::model("TS-2000");
    row.name = "TS-999";
    row.pollInterval = 3.0;
    row.pollCommands = {"ID;"};
    // The capture has to exist before the driver is built, because the message is logged during
    // construction.
    DiagnosticCapture capture;
    KenwoodGeneric r(row, RadioTypes::RadioSlot{"TS-999", "Radio1PortName", 0, &log, 0});
    EXPECT_EQ(capture.count("KenwoodGeneric -initWithRadioType unexpected radioType: TS-999"), 1)
        << capture.captured().join("|").toStdString();
    EXPECT_EQ(r.modelCode(), 0u);
    EXPECT_DOUBLE_EQ(r.model().pollInterval, 0.5);
    EXPECT_EQ(r.model().pollCommands, QList<QByteArray>{"FA;FB;IF;"});
}

TEST_F(KenwoodDriver, OpeningSendsTheModelsSequenceBeforeTheRadioIsEnabled)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"TS-590S", "ID;AI2;IF;FA;FB;FR;FT;RT;XT;XI;FS;PC;RX;VR;AN;_IJ;"},
        {"TS-890S", "ID;AI2;FA;FB;RT;XT;OM0;TB;RF;FS0;PC;RX;SL0;"},
        {"TS-990", "ID;AI2;FA;FB;RT;XT;OM0;TB;RF;FS0;PC;RX;SL0;"},
        {"TS-2000", "AI0;"},
        {"TS-950SDX", "AI0;"},
        {"TS-790", "AI0;"},
    };
    for (const auto& [type, sequence] : cases) {
        SCOPED_TRACE(type);
        // Built without make so that writes and the driver's own calls land in one log. Separate
        // lists could not show that the opening sequence is written before "enabled" is reported.
        radio = standalone<KenwoodGeneric>(type, &log);
        // Drops whatever construction logged, so the comparison starts at the opened signal.
        log.calls.clear();
        radio->setWriteWatcher([this](const QByteArray& b) {
            log.calls << "write " + QString::fromLatin1(b);
            return true;
        });
        // The signal is raised by hand on the transport, so no port is opened. The whole sequence
        // is expected as one write, not one write per command.
        emit radio->transport()->opened();
        EXPECT_EQ(log.calls, QStringList({"write " + QString::fromLatin1(sequence), "enabled"}));
    }
}

// ---- frequency changes ----

TEST_F(KenwoodDriver, FrequencyChangesSendTheModelsCommands)
{
    // In both states the main receiver is on 14025000, but the VFO holding it differs: A in onA, B
    // in onB. The driver finds the VFO by matching the IF frequency against FA and FB, so the same
    // request must address the other VFO.
    const QByteArray onA = fa(14025000) + fb(14030000) + kenwoodIf(14025000);
    const QByteArray onB = fa(14030000) + fb(14025000) + kenwoodIf(14025000);
    struct Case {
        const char* what;
        const char* type;
        QByteArray replies;
        // A zero in either frequency makes the driver ignore the whole request, the mode included,
        // as the first two cases show.
        quint64 rx, tx;
        // An empty mode leaves the mode command out. "SSB" is resolved by frequency: 7025000 gives
        // lower sideband, MD1 or OM01, and 14000000 gives upper sideband, MD2 or OM02.
        const char* mode;
        QStringList expected;
    };
    // Below 10,000 Hz a split is done with the RIT: the VFO takes the transmit frequency and the
    // difference goes out as an offset. So 14034999 over 14025000 gives RU09999, and 14025000
    // under 14026500 gives RD01500. From 10,000 Hz on, receive and transmit get a VFO each. If the
    // main receiver is on neither VFO, there is no VFO to address and only the mode is sent; the
    // TS-950SDX sends nothing at all, since its frequency and mode share one write.
    const Case cases[] = {
        {"rx 0", "TS-2000", onA, 0, 14025000, "CW", {}},
        {"tx 0", "TS-590S", "FR0;FT0;" + fa(14025000), 14025000, 0, "CW", {}},
        {"simplex on A", "TS-2000", onA, 14025000, 14025000, "", {"RC;FA00014025000;"}},
        {"simplex on B", "TS-2000", onB, 14026000, 14026000, "", {"RC;FB00014026000;"}},
        {"9,999 Hz is a small split", "TS-2000", onA, 14034999, 14025000, "",
         {"RT1;RC;", "FA00014025000;", "RU09999;"}},
        {"10,000 Hz is a two-VFO split", "TS-2000", onA, 14035000, 14025000, "",
         {"RC;FR0;FT1;AI;AI;AI;AI;", "FA00014035000;", "FB00014025000;"}},
        {"two-VFO split on B", "TS-2000", onB, 14035000, 14025000, "",
         {"RC;FR1;FT0;AI;AI;AI;AI;", "FB00014035000;", "FA00014025000;"}},
        {"rx below tx in a small split", "TS-590S", "FR0;FT0;" + fa(14025000), 14025000, 14026500, "",
         {"RT1;RC;", "FA00014026500;", "RD01500;"}},
        {"TS-590S on B follows FR", "TS-590S", "FR1;FT1;" + fb(7020000), 7025000, 7025000, "CW",
         {"RC;FB00007025000;", "MD7;"}},
        {"TS-590S in memory: the mode only", "TS-590S", "FR2;FT2;" + fa(7020000), 7025000, 7025000, "CW", {"MD7;"}},
        {"model 20 simplex", "TS-890S", "TB0;" + fa(7020000), 7025000, 7025000, "SSB", {"RC;TB0;FA00007025000;", "OM01;"}},
        {"model 20 small split", "TS-990", "TB0;" + fa(7020000), 7025100, 7025000, "CW",
         {"RT1;XT0;TB0;FA00007025000;", "RU00100;", "OM07;"}},
        {"model 20 split", "TS-890S", "TB0;" + fa(7020000), 7025000, 7045000, "FSK",
         {"RC;TB1;", "FA00007025000;", "FB00007045000;", "OM06;"}},
        {"SSB at 7 MHz on a TS-480", "TS-480", fa(7020000) + fb(7030000) + kenwoodIf(7020000), 7025000, 7025000,
         "SSB", {"RC;FA00007025000;", "MD1;"}},
        {"SSB at 14 MHz on a TS-480", "TS-480", fa(14020000) + fb(7030000) + kenwoodIf(14020000), 14000000,
         14000000, "SSB", {"RC;FA00014000000;", "MD2;"}},
        {"SSB at 14 MHz on a TS-890S", "TS-890S", "TB0;" + fa(7020000), 14000000, 14000000, "SSB",
         {"RC;TB0;FA00014000000;", "OM02;"}},
        {"FM", "TS-2000", onA, 145500000, 145500000, "FM", {"RC;FA00145500000;", "MD4;"}},
        {"main on neither VFO: the mode only", "TS-2000", fa(14025000) + fb(14030000) + kenwoodIf(14028000),
         14025000, 14025000, "CW", {"MD7;"}},
        {"TS-950SDX: one write with the mode", "TS-950SDX", onA, 14025000, 14025000, "SSB",
         {"FA00014025000;RC;FR0;FT0;MD2;"}},
        {"TS-950SDX small split", "TS-950SDX", onB, 14025500, 14025000, "CW",
         {"FB00014025000;RU00500;RT1;RC;FR1;FT1;MD7;"}},
        {"TS-950SDX split", "TS-950SDX", onA, 14025000, 14045000, "PSK",
         {"FA00014025000;FB00014045000;RC;FR0;FT1;MD6;"}},
        {"TS-950SDX: on neither VFO nothing at all", "TS-950SDX",
         fa(14025000) + fb(14030000) + kenwoodIf(14028000), 14025000, 14025000, "CW", {}},
    };
    // Each case gets a new driver, since the VFO, split and mode learned from one case's replies
    // would steer the next one's commands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.type);
        prime(c.replies);
        radio->changeReceiveFrequency(c.rx, c.tx, c.mode);
        EXPECT_EQ(sent(), c.expected);
    }
}

// CW is requested as MD7, so a radio that already reports digit 7 needs no mode command. Digit 3
// is a different mode to the driver: the small split case above starts from it and does get MD7.
TEST_F(KenwoodDriver, TheTS950SkipsTheModeItIsAlreadyIn)
{
    make("TS-950SDX");
    prime(fa(14025000) + fb(14030000) + kenwoodIf(14025000, 0, false, false, '7')); // CW reverse: mode 3
    radio->changeReceiveFrequency(14025000, 14025000, "CW");
    EXPECT_EQ(sent(), QStringList({"FA00014025000;RC;FR0;FT0;"}));
}

TEST_F(KenwoodDriver, SubReceiverAndBandChangesUseTheVfoOfTheMainReceiver)
{
    make("TS-2000");
    // RIT is on with +100, so the IF frequency 14025100 less 100 matches VFO A. The sub receiver
    // is then VFO B plus the same offset, 14030000 + 100 = 14030100.
    prime(fa(14025000) + fb(14030000) + kenwoodIf(14025100, 100, true));
    EXPECT_EQ(radio->subReceiveFrequency(), 14030100u);
    radio->changeSubReceiverFrequency(14030100, "CW"); // already there
    // The offset is taken off again before writing: 14031100 - 100 = 14031000 goes to VFO B.
    // Without that the radio would add the RIT a second time and listen 100 Hz too high.
    radio->changeSubReceiverFrequency(14031100, "CW");
    radio->changeBand(20); // no band table on the TS-2000
    EXPECT_EQ(sent(), QStringList({"FB00014031000;", "MD7;"}));

    make("TS-850SAT");
    // IF matches FB here, not FA, which puts the main receiver on VFO B. Mode digit 2 selects the
    // SSB entry of the band table.
    prime(fa(14030000) + fb(14025000) + kenwoodIf(14025000, 0, false, false, '2'));
    radio->changeBand(40);
    radio->changeBand(6);
    EXPECT_EQ(sent(), QStringList({"FB00007150000;"})); // main on B, SSB table

    make("TS-590S");
    // These models take a band number instead of a frequency, so no earlier reply is needed. The
    // number is the band's place, from zero, in the ten-band list of the first test: 40 is place
    // 2, giving BD02, and 6 is place 9, giving BD009 on a model 20 radio, which uses three digits.
    radio->changeBand(40);
    radio->changeBand(60);
    EXPECT_EQ(sent(), QStringList({"BD02;"}));
    make("TS-990");
    radio->changeBand(6);
    EXPECT_EQ(sent(), QStringList({"BD009;"}));
}

// ---- steps, filter, stop ----

TEST_F(KenwoodDriver, TheFilterStepsWithinItsTable)
{
    struct Case {
        const char* type;
        QByteArray reply;
        bool widen;
        QStringList expected;
        int index;
    };
    // The TS-590S reports a width in hertz, which the driver looks up in its table: 400 widens to
    // 500 at index 8, and 1000 narrows to 600 at index 9. Model 20 reports the index itself, so
    // SL009 narrows to SL008. At either end, index 0 or 13, the step writes nothing and the index
    // stays.
    const Case cases[] = {
        {"TS-590S", "FW0400;", true, {"FW0500;"}, 8},
        {"TS-590S", "FW2500;", true, {}, 13},
        {"TS-590S", "FW0050;", false, {}, 0},
        {"TS-590S", "FW1000;", false, {"FW0600;"}, 9},
        {"TS-890S", "SL009;", false, {"SL008;"}, 8},
        {"TS-890S", "SL013;", true, {}, 13},
        {"TS-990", "SL000;", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.reply.toStdString());
        make(c.type);
        prime(c.reply);
        if (c.widen)
            radio->widenRXFilter();
        else
            radio->narrowRXFilter();
        EXPECT_EQ(sent(), c.expected);
        EXPECT_EQ(radio->rxFilterIndex(), c.index);
    }
    // A width outside the table in CW is put back to 500 Hz.
    make("TS-590S");
    // Fed rather than primed, because the correcting write happens while the reply is read and
    // priming would discard it. The mode must come before the width, so that the driver knows it
    // is in CW when 777 arrives.
    feed(*radio, "XI000140250003000;FW0777;"); // mode digit 3 at 13: CW
    EXPECT_TRUE(sent().contains("FW0500;")) << sent().join("|").toStdString();
    EXPECT_EQ(radio->rxFilterIndex(), 8);
}

TEST_F(KenwoodDriver, PolledVfoStepsWaitForTheRadiosReport)
{
    make("TS-2000");
    radio->vfoAUp();
    radio->vfoBDown();
    EXPECT_TRUE(writes.isEmpty()); // nothing reported yet
    prime(fa(14025000) + fb(14030000) + kenwoodIf(14025000)); // CW: steps of 40 Hz
    // A step is computed from the last reported frequency, so a second one before the next report
    // would start from the same stale value and repeat the first. The VFOs wait separately: B
    // still steps, from 14030000 down to 14029960.
    radio->vfoAUp();
    radio->vfoAUp(); // before the next reply: dropped
    radio->vfoBDown();
    EXPECT_EQ(sent(), QStringList({"FA00014025040;", "FB00014029960;"}));
    // Reporting VFO A frees its next step. Up and down both start from the reported 14025040,
    // giving 14025080 and 14025000, so an up step does not block a down step that follows it.
    prime(fa(14025040));
    radio->vfoAUp();
    radio->vfoADown();
    EXPECT_EQ(sent(), QStringList({"FA00014025080;", "FA00014025000;"}));
}

TEST_F(KenwoodDriver, RitStepsAccelerateOnTheInjectedClock)
{
    make("TS-480");
    prime(fa(14025000) + fb(14030000) + kenwoodIf(14025000, 0, true)); // RIT on, CW: step 5 Hz
    // A step within 8 ms of the last one is dropped.
    profile.clock().advance(0.010);
    radio->ritXitUp();
    // Exactly 8 ms still counts as too soon, so the guard time includes its limit.
    profile.clock().advance(0.008);
    radio->ritXitUp();
    EXPECT_EQ(sent(), QStringList({"RU00005;"}));
    // Fast turning: the 100th fast step doubles the step, the 200th triples it.
    for (int i = 2; i <= 210; ++i) {
        profile.clock().advance(0.010);
        writes.clear();
        radio->ritXitUp();
        const char* expected = i < 100 ? "RU00005;" : i < 200 ? "RU00010;" : "RU00015;";
        ASSERT_EQ(sent(), QStringList({expected})) << "step " << i;
    }
    // One slow step returns to single steps.
    profile.clock().advance(3.0);
    writes.clear();
    radio->ritXitUp();
    EXPECT_EQ(sent(), QStringList({"RU00005;"}));
    // The other direction counts on its own; with RIT and XIT off "RT1;" goes first.
    make("TS-480");
    prime(fa(14025000) + kenwoodIf(14025000, 0, false, false, '2')); // USB: step 10 Hz
    profile.clock().advance(0.010);
    // More than 200 fast steps up have gone before, yet this first step down is a plain 10 Hz.
    radio->ritXitDown();
    EXPECT_EQ(sent(), QStringList({"RT1;", "RD00010;"}));
}

// The count of fast steps is common to the drivers of the process, not kept per radio. After 99
// fast steps on one radio, the first step on another is the 100th and is doubled from 5 to 10 Hz.
// Making the counters members of the driver would break this test.
TEST_F(KenwoodDriver, TheAccelerationCountersAreSharedByEveryDriver)
{
    make("TS-480");
    prime(fa(14025000) + kenwoodIf(14025000, 0, true));
    for (int i = 1; i <= 99; ++i) {
        profile.clock().advance(0.010);
        radio->ritXitUp();
    }
    // The second radio writes to its own list, so the 99 commands of the first do not mix with the
    // single one tested here.
    QList<QByteArray> second;
    auto other = build("TS-2000", &log, &second);
    feed(*other, fa(7025000) + kenwoodIf(7025000, 0, true));
    second.clear();
    profile.clock().advance(0.010);
    other->ritXitUp(); // the 100th fast step of the process
    EXPECT_EQ(second, QList<QByteArray>{"RU00010;"});
}

TEST_F(KenwoodDriver, TheTS590StepsItsVfoWithAcceleratedUpDown)
{
    make("TS-590S");
    // This model is stepped with UP and DN commands that carry a count, not by writing a new
    // frequency. That is why two accepted steps can follow each other below with no report between
    // them.
    prime("FR0;FT0;" + fa(14025000) + "XI000140250002000;"); // USB: step 8
    profile.clock().advance(0.010);
    radio->vfoAUp();
    // The guard time covers both directions together: a step down 7 ms after a step up is dropped
    // as well.
    profile.clock().advance(0.007); // within 7.5 ms: dropped
    radio->vfoADown();
    profile.clock().advance(0.010);
    radio->vfoADown();
    EXPECT_EQ(sent(), QStringList({"UP08;", "DN08;"}));
    // Once FS1 has been reported, the same USB step of 8 goes out as 80.
    prime("FS1;");
    profile.clock().advance(0.010);
    radio->vfoAUp();
    EXPECT_EQ(sent(), QStringList({"UP80;"}));
}

TEST_F(KenwoodDriver, TwoStopsWithinAMillisecondSendOneRx)
{
    make("TS-2000");
    radio->stopTransmitting();
    radio->stopTransmitting();
    EXPECT_EQ(sent(), QStringList({"RX;"}));
    // One millisecond after the last command is enough for a new one, so this limit is exclusive,
    // unlike the 8 ms of the RIT steps.
    profile.clock().advance(0.001);
    radio->stopTransmitting();
    EXPECT_EQ(sent(), QStringList({"RX;", "RX;"}));
    // A radio without a voice unit is stopped too; only the recorder's steps are left out.
    make("TS-590S");
    // VR0 tells the driver that no voice unit is fitted, which turns hasDVR off. The receive
    // command must not depend on that.
    prime("VR0;");
    profile.clock().advance(0.002);
    radio->stopTransmitting();
    EXPECT_EQ(sent(), QStringList({"RX;"}));
    EXPECT_FALSE(radio->hasDVR());
}

// ---- voice recorder ----

TEST_F(KenwoodDriver, VoiceMessagesPlayOrAreRefusedWithTheirEnd)
{
    struct Case {
        const char* type;
        int message;
        bool plays;
        QStringList expected;
    };
    // The message number is mapped to a channel by model. The TS-590S subtracts 3, so 6 plays PB3
    // and 5 is refused; the TS-2000 sends the number as it is; model 20 puts it inside one
    // combined command, so 2 gives PB125. The TS-850SAT refuses even message 1.
    const Case cases[] = {
        {"TS-590S", 5, false, {}},
        {"TS-590S", 6, true, {"TX;", "PB3;"}},
        {"TS-590S", 7, true, {"TX;", "PB4;"}},
        {"TS-2000", 2, true, {"TX;", "PB2;"}},
        {"TS-2000", 6, false, {}},
        {"TS-850SAT", 1, false, {}},
        {"TS-890S", 2, true, {"PB01;PB125;"}},
        {"TS-990", 6, true, {"PB01;PB165;"}},
        {"TS-990", 7, false, {}},
        {"TS-950SDX", 4, true, {"PB3;"}},
        {"TS-950SDX", 2, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.message));
        make(c.type);
        EXPECT_EQ(radio->playDVRMessage(c.message), c.plays);
        EXPECT_EQ(sent(), c.expected);
        // A refused message posts the end notification at once, so a caller waiting for the end of
        // the play still gets it. A message that does play posts nothing yet, because its end
        // comes with a later reply.
        EXPECT_EQ(notes.named("RadioDidEndDVRPlay").size(), c.plays ? 0 : 1);
        EXPECT_EQ(radio->isPlayingDVRMessage(), c.plays);
    }
}

TEST_F(KenwoodDriver, RecordingWritingAndPlayingEndWithTheirReplies)
{
    make("TS-2000");
    radio->recordDVRMessage(7); // no channel yet
    EXPECT_TRUE(writes.isEmpty());
    // The channel number goes into both commands, so message 2 becomes LM21 and LM22. From here
    // the recorder moves from recording to writing to idle, driven by the replies fed below.
    radio->recordDVRMessage(2);
    EXPECT_EQ(sent(), QStringList({"LM21;LM22;"}));
    EXPECT_TRUE(radio->isRecording());
    clear();
    feed(*radio, "LM20001;"); // still recording: asks again
    EXPECT_EQ(sent(), QStringList({"LM;"}));
    clear();
    radio->stopTransmitting(); // ends the recording: the radio stores it
    EXPECT_EQ(sent(), QStringList({"RX;", "LM20;"}));
    EXPECT_TRUE(radio->isWriting());
    clear();
    radio->playDVRMessage(1); // refused while the radio stores
    EXPECT_TRUE(writes.isEmpty());
    // A nonzero ME reply means that the radio is still storing, so the driver asks again; only
    // zeros end the writing state and allow the next play.
    feed(*radio, "ME500;");
    EXPECT_EQ(sent(), QStringList({"ME;"}));
    feed(*radio, "ME000;");
    EXPECT_FALSE(radio->isWriting());
    clear();
    radio->recordDVRMessage(9); // reuses no channel: the stored one went with the stop
    EXPECT_TRUE(writes.isEmpty());

    ASSERT_TRUE(radio->playDVRMessage(3));
    clear();
    // A PB reply that still names a channel keeps the play alive and is answered with another
    // request. The zeros fed next end it: the radio is put back to receive and the end is posted
    // once.
    feed(*radio, "PB1003;");
    EXPECT_EQ(sent(), QStringList({"PB;"}));
    clear();
    feed(*radio, "PB0000;");
    EXPECT_EQ(sent(), QStringList({"RX;"}));
    EXPECT_EQ(notes.names(), QStringList({"RadioDidEndDVRPlay"}));
    EXPECT_FALSE(radio->isPlayingDVRMessage());

    // The TS-590S ends a recording with its menu set back; the TS-890S reports a play's end.
    make("TS-590S");
    radio->recordDVRMessage(1);
    clear();
    feed(*radio, "ID023;LM00000;");
    // Looks for the command among the others, since the identity fed in the same read also makes
    // the driver ask for values not yet reported.
    EXPECT_TRUE(sent().contains("EX06200000;"));
    EXPECT_FALSE(radio->isRecording());
    make("TS-890S");
    radio->playDVRMessage(4);
    clear();
    feed(*radio, "PB140000;");
    EXPECT_EQ(notes.named("RadioDidEndDVRPlay").size(), 1);
    EXPECT_TRUE(sent().contains("RX;"));
}

TEST_F(KenwoodDriver, TheTS950EndsAPlayOnItsReturnToReceiveOrAtTheLimit)
{
    make("TS-950SDX");
    prime(fa(14025000) + fb(14030000));
    ASSERT_TRUE(radio->playDVRMessage(1));
    // The play ends on the change from transmitting to receiving, not on a receiving report as
    // such. The last argument of kenwoodIf is the transmit flag, and this first reply without it
    // must not end the play.
    feed(*radio, kenwoodIf(14025000, 0, false, false, '3', false, false)); // not yet on the air
    feed(*radio, kenwoodIf(14025000, 0, false, false, '3', false, true));
    EXPECT_TRUE(notes.seen.isEmpty());
    feed(*radio, kenwoodIf(14025000, 0, false, false, '3', false, false));
    EXPECT_EQ(notes.names(), QStringList({"RadioDidEndDVRPlay"}));
    EXPECT_FALSE(radio->isPlayingDVRMessage());

    // A play the polls never see on the air ends at the registered limit.
    UserDefaults::standard().setDouble(KenwoodGeneric::voiceMessageLimitKey(), 12.0);
    clear();
    ASSERT_TRUE(radio->playDVRMessage(3));
    // The clock stops just short of the 12 second limit and then passes it, at 12.1 seconds.
    profile.clock().advance(11.9);
    EXPECT_TRUE(notes.seen.isEmpty());
    profile.clock().advance(0.2);
    EXPECT_EQ(notes.names(), QStringList({"RadioDidEndDVRPlay"}));
    // The limit must not fire again for a play that has already ended.
    profile.clock().advance(30);
    EXPECT_EQ(notes.seen.size(), 1);
}

// ---- replies ----

TEST_F(KenwoodDriver, PolledRepliesGiveTheFrequenciesOfTheTable)
{
    const quint64 a = 14025000, b = 14030000;
    struct Case {
        const char* what;
        QByteArray replies;
        QStringList reports;
    };
    // IF gives the frequency with the RIT included, so the offset is taken off before comparing:
    // 14025100 less 100 is VFO A, while 14025000 less 100 matches neither VFO and reports only the
    // mode. The XIT moves only the transmit frequency, 14025000 - 200 = 14024800. While
    // transmitting in split, IF shows the transmit VFO, so a match on B puts the main receiver on
    // A. The last two numbers of a tx entry are the previous and the new band, with 0 for none
    // yet.
    const Case cases[] = {
        {"RIT +100 on A", kenwoodIf(a + 100, 100, true),
         {"mode 4", "main 14025100", "sub 14030100", "tx 14025000 0 20"}},
        {"plain VFO A with RIT +100 matches neither", kenwoodIf(a, 100, true), {"mode 4"}},
        {"on B", kenwoodIf(b, 0, false, false, '2'), {"mode 2", "main 14030000", "sub 14025000", "tx 14030000 0 20"}},
        {"split on A", kenwoodIf(a, 0, false, false, '1', true),
         {"mode 1", "main 14025000", "sub 14030000", "tx 14030000 0 20"}},
        {"split on B", kenwoodIf(b, 0, false, false, '3', true),
         {"mode 4", "main 14030000", "sub 14025000", "tx 14025000 0 20"}},
        {"XIT", kenwoodIf(a, -200, false, true, '7'), {"mode 3", "main 14025000", "sub 14030000", "tx 14024800 0 20"}},
        {"transmitting in split on B", kenwoodIf(b, 0, false, false, '3', true, true),
         {"mode 4", "main 14025000", "sub 14030000", "tx 14030000 0 20"}},
        {"transmitting on neither", kenwoodIf(14027000, 0, false, false, '3', false, true),
         {"mode 4", "tx 14027000 0 20"}},
        {"mode digits", kenwoodIf(a, 0, false, false, '6'), {"mode 5", "main 14025000", "sub 14030000",
                                                             "tx 14025000 0 20"}},
        {"wrong lengths change nothing", kenwoodIf(a).left(30) + ";FA0001402500;PC12;" + kenwoodIf(a).chopped(1) + "0;", {}},
        {"a field of non-digits drops the reply", QByteArray(kenwoodIf(a)).replace(6, 1, "O"), {}},
        {"an offset of letters drops the reply", QByteArray(kenwoodIf(a)).replace(20, 1, "A"), {}},
    };
    for (const Case& c : cases) {
        // The reports must not depend on how the serial port cuts the bytes, so the same replies
        // are also fed one byte and seven bytes at a time.
        for (int chunk : {0, 1, 7}) {
            SCOPED_TRACE(std::string(c.what) + " chunk " + std::to_string(chunk));
            make("TS-480");
            prime(fa(a) + fb(b));
            feed(*radio, c.replies, chunk);
            EXPECT_EQ(log.calls, c.reports);
        }
    }
}

TEST_F(KenwoodDriver, AnInformationReplyCutInTwoIsReadOnceWhole)
{
    make("TS-2000");
    prime(fa(7025000) + fb(7030000));
    const QByteArray info = kenwoodIf(7025000);
    // The first 20 bytes hold no terminating semicolon, so nothing may be reported until the rest
    // has arrived.
    feed(*radio, info.left(20));
    EXPECT_TRUE(log.calls.isEmpty());
    feed(*radio, info.mid(20));
    EXPECT_EQ(log.calls, QStringList({"mode 4", "main 7025000", "sub 7030000", "tx 7025000 0 40"}));
    feed(*radio, "PC050;");
    EXPECT_EQ(radio->transmitPower().toInt(), 50);
}

TEST_F(KenwoodDriver, TheTS950TakesItsSubReceiverFromVfoCAndLogsErrors)
{
    make("TS-950SDX");
    DiagnosticCapture capture;
    // FB and FC carry different frequencies on purpose: the sub receiver must show 14040000 from
    // FC, not 14030000 from VFO B. The error replies come last and leave the reports untouched.
    feed(*radio, fa(14025000) + fb(14030000) + "FC00014040000;" + kenwoodIf(14025000) + "?;E;");
    EXPECT_EQ(log.calls, QStringList({"mode 4", "main 14025000", "sub 14040000", "tx 14025000 0 20"}));
    EXPECT_EQ(capture.count("-[KenwoodGeneric processResponse] radio responded with error ?"), 1)
        << capture.captured().join("|").toStdString();
    EXPECT_EQ(capture.count("-[KenwoodGeneric processResponse] radio responded with error E"), 1);
}

TEST_F(KenwoodDriver, AutoInformationRepliesFollowTheRadio)
{
    struct Case {
        const char* what;
        const char* type;
        QByteArray first;
        QByteArray then;
        QStringList reports;
        QStringList writes; // of the second read, requests for the unreported left out
    };
    // The first read sets the state and the second is the one judged. FR and FT choose the VFOs:
    // after FR0 and FT1, receive follows FA and transmit follows FB. In RF10200 the leading 1 is
    // the sign, so with XIT on the transmit frequency is 7025000 - 200 = 7024800. Moving from 20
    // to 40 m also shows the previous band in the tx entry.
    const Case cases[] = {
        {"VFO A receives and transmits", "TS-590S", "FR0;FT0;", fa(14025000),
         {"main 14025000", "tx 14025000 0 20"}, {}},
        {"split across the VFOs", "TS-590S", "FR0;FT1;", fa(14025000) + fb(14026000),
         {"main 14025000", "tx 14026000 0 20"}, {}},
        {"FR2 puts the radio back on VFO A", "TS-590S", "", "FR2;", {}, {"FR0;"}},
        {"FT2 likewise", "TS-590S", "", "FT2;", {}, {"FT0;"}},
        {"TB1 from a TS-890S is split", "TS-890S", "", "TB1;" + fa(7025000) + fb(7027000),
         {"main 7025000", "sub 7025000", "tx 7027000 0 40"}, {}},
        {"RT1 after RT0 asks for the offset", "TS-590S", kenwoodIf(14025000) + "RT0;", "RT1;", {}, {"IF;"}},
        {"a repeated RT1 asks nothing", "TS-590S", kenwoodIf(14025000) + "RT1;", "RT1;", {}, {}},
        {"the RIT offset from IF", "TS-590S", "FR0;FT0;RT1;", kenwoodIf(14025000, 100, true) + fa(14025000),
         {"main 14025100", "tx 14025000 0 20"}, {}},
        {"the offset from RF on model 20", "TS-890S", "TB0;XT1;", "RF10200;" + fa(7025000),
         {"main 7025000", "sub 7025000", "tx 7024800 0 40"}, {}},
        {"20 m to 40 m", "TS-590S", "FR0;FT0;" + fa(14025000), fa(7025000),
         {"main 7025000", "tx 7025000 20 40"}, {"QR10;QD;"}},
        {"XI in CW asks for the width", "TS-590S", "", "XI000140250003000;", {"mode 4"}, {"FW;"}},
        {"OM0 in CW asks for the slope", "TS-890S", "", "OM03;", {"mode 4"}, {"SL0;"}},
        {"the injector announces itself", "TS-590S", "", "_IMIJ;", {}, {"_IJ;"}},
        {"a field of letters is dropped", "TS-590S", "FR0;FT0;", "FA000140x5000;PCabc;", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.type);
        prime(c.first);
        feed(*radio, c.then);
        EXPECT_EQ(log.calls, c.reports);
        QStringList own;
        // A read also triggers requests for values the radio has not reported yet, which would
        // clutter every case. They are filtered out unless the case expects them, as the RT1 case
        // does with "IF;".
        static const QStringList requests{"RF;", "OM0;", "TB;", "IF;", "FR;", "FT;", "XI;", "AN;", "FA;",
                                          "FB;", "RT;", "XT;", "FS;", "PC;", "ID;"};
        for (const QString& w : sent())
            if (!requests.contains(w) || c.writes.contains(w))
                own << w;
        EXPECT_EQ(own, c.writes) << sent().join("|").toStdString();
    }
}

TEST_F(KenwoodDriver, ATS890WhoseFirstReadHoldsOnlyItsIdentityAsksForTheRest)
{
    make("TS-890S");
    feed(*radio, "ID024;");
    // The identity starts a round of requests for what is still unknown. The next read answers
    // these nine, so the second identity asks for nothing; the slope is requested only because
    // OM03 means CW.
    EXPECT_EQ(sent(), QStringList({"RF;", "OM0;", "TB;", "FA;", "FB;", "RT;", "XT;", "FS;", "PC;"}));
    clear();
    feed(*radio, "RF00000;OM03;TB0;FA00007025000;FB00007025000;RT0;XT0;FS00;PC100;");
    EXPECT_EQ(sent(), QStringList({"SL0;"})); // in CW; everything has been reported once
    clear();
    feed(*radio, "ID024;");
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(KenwoodDriver, TheIdentityOfTheReceiveAntennaModelsTurnsItsOutputOn)
{
    // "ID2;" is too short to be an identity and must leave the output off, just like the real
    // identity ID021.
    for (const auto& [reply, has] : {std::pair{"ID023;", true}, {"ID022;", true}, {"ID021;", false}, {"ID2;", false}}) {
        SCOPED_TRACE(reply);
        make("TS-590S");
        feed(*radio, reply);
        EXPECT_EQ(radio->hasRxOutput(), has);
        EXPECT_EQ(radio->respondsTo(RadioOp::ToggleRXOutput), has);
    }
    make("TS-590S");
    prime("ID023;AN000;");
    radio->toggleRXOutput();
    // The driver keeps the output state itself: no reply arrives between the two calls, yet the
    // second sends AN990 to undo AN991.
    radio->toggleRXOutput();
    radio->toggleRXInput();
    EXPECT_EQ(sent(), QStringList({"EX08500001;AN991;", "EX08500001;AN990;", "AN919;"}));
    make("TS-890S");
    prime("ID023;");
    radio->toggleRXOutput();
    EXPECT_EQ(sent(), QStringList({"AN00991;"}));
}

// ---- the receive report, through the hub's message engine ----

struct KenwoodWithHub : HubFixture {
    // Listens next to the hub fixture's own members. The test empties it after the transmit
    // report, so only what the receive report causes is compared.
    NotificationLog kenwoodNotes{kenwoodNotificationNames()};
    QList<QByteArray> writes;
    // The second argument is the radio number, which the driver compares with the radio the
    // message engine is waiting on.
    std::unique_ptr<KenwoodGeneric> make(const QString& type, int which = 0)
    {
        defaults().setInteger("RadioConfiguration", 0);
        const RadioModel* model = RadioTypes::model(type);
        // The factory's result is cast down to the concrete driver, and the unique_ptr owns it.
        // The watcher holds this fixture's address, so the driver must not outlive the fixture; in
        // the test it is a local of the loop.
        auto r = std::unique_ptr<KenwoodGeneric>(qobject_cast<KenwoodGeneric*>(RadioTypes::factoryFor(type)(
            *model, RadioTypes::RadioSlot{type, "Radio1PortName", which, hub.get(), 0})));
        r->setWriteWatcher([this](const QByteArray& b) {
            writes << b;
            return true;
        });
        return r;
    }
};

TEST_F(KenwoodWithHub, AReturnToReceiveIsReportedWhenTheEngineWaitsOnThisRadio)
{
    struct Case {
        const char* what;
        bool transmitting;
        bool delayed;
        int engineRadio;
        QStringList posted;
    };
    // "gotRXFrom590" follows every receive report here, even when the radio was already receiving.
    // The general notification needs three things together: the radio was transmitting, a message
    // is delayed, and it is delayed on this radio's number, 0.
    const Case cases[] = {
        {"receiving", false, true, 0, {"gotRXFrom590"}},
        {"transmitting, engine on radio 0", true, true, 0, {"RadioIsNowReceivingNotification", "gotRXFrom590"}},
        {"transmitting, engine on radio 1", true, true, 1, {"gotRXFrom590"}},
        {"transmitting, nothing waits", true, false, 0, {"gotRXFrom590"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = make("TS-590S");
        links.delayedMessage = c.delayed;
        links.delayedMessageOnRadio = c.engineRadio;
        // The transmit report has to be read first, since the driver only knows of a return to
        // receive if it has seen the transmission.
        if (c.transmitting)
            emit r->transport()->bytesReceived("TX1;");
        EXPECT_EQ(r->isTransmitting(), c.transmitting);
        kenwoodNotes.seen.clear();
        emit r->transport()->bytesReceived("RX;");
        EXPECT_EQ(kenwoodNotes.names(), c.posted);
        EXPECT_FALSE(r->isTransmitting());
    }
}

// ---- injector and deferred requests ----

TEST_F(KenwoodDriver, TheInjectorIsAnsweredAndFollowsTheStation)
{
    // The configuration is set before the driver is built, and the injector's answer is then met
    // with "_1R;" for configuration 2.
    UserDefaults::standard().setInteger("RadioConfiguration", 2);
    make("TS-590S");
    EXPECT_FALSE(radio->hasSubReceiver());
    prime("FR0;FT0;" + fa(14025000) + fb(14030000));
    feed(*radio, "_IJY;");
    // Only the first two writes are compared, because requests for values not yet reported can
    // follow them.
    EXPECT_EQ(sent().mid(0, 2), QStringList({"_1R;", "_0;"}));
    EXPECT_TRUE(radio->injectorInserted());
    EXPECT_TRUE(radio->hasSubReceiver());
    EXPECT_TRUE(radio->respondsTo(RadioOp::TransmitFocusDidChange));
    clear();
    // The second VFO is the sub receiver.
    feed(*radio, fb(14031000));
    EXPECT_EQ(log.calls, QStringList({"sub 14031000"}));

    // Focus changes swap receive and transmit between the VFOs.
    clear();
    // With both on VFO A, only FR1 and the focus command go out. Later, with receive on B and
    // transmit on A, the swap takes both FR0 and FT1.
    radio->transmitFocusDidChange(1);
    radio->transmitFocusDidChange(1); // no change
    EXPECT_EQ(sent(), QStringList({"FR1;", "_1;"}));
    prime("FR1;FT0;");
    radio->transmitFocusDidChange(0);
    EXPECT_EQ(sent(), QStringList({"FR0;", "FT1;", "_0;"}));

    // A frequency change is left to the injector; a spot grabbed on the pounce side goes to
    // the VFO that is not transmitting, on the same band only.
    clear();
    prime("FR0;FT0;");
    radio->changeReceiveFrequency(14026000, 14026000, "CW");
    // Transmit is on VFO A after the replies just primed, so the spot goes to VFO B. The next one,
    // at 7027000, is on another band than the 14 MHz VFOs and is dropped.
    radio->changePounceReceiveFrequency(14027000, 14027000, "CW");
    radio->changePounceReceiveFrequency(7027000, 7027000, "CW");
    EXPECT_EQ(sent(), QStringList({"FB00014027000;"}));

    // The station's configuration changes are told to the injector.
    clear();
    // Configuration 0 is announced as "_2R;" and configuration 3 as "_1R;". The driver reads the
    // setting when the notification arrives, so the setting must be changed before posting.
    // Leaving the sub receiver behind is reported as frequency 0.
    UserDefaults::standard().setInteger("RadioConfiguration", 0);
    NotificationCenter::defaultCenter().post("OperatingModeDidChangeNotification");
    UserDefaults::standard().setInteger("RadioConfiguration", 3);
    NotificationCenter::defaultCenter().post("OperatingModeDidChangeNotification");
    EXPECT_EQ(sent(), QStringList({"_2R;", "_1R;"}));
    EXPECT_TRUE(log.calls.contains("sub 0"));
}

TEST_F(KenwoodDriver, TheInjectorInConfigurationZeroTakesTheSubMode)
{
    make("TS-590S");
    // The injector has not answered yet, but the driver still sends the sub mode and remembers it:
    // the reply to "_IJY;" below repeats "_1;" after the configuration.
    radio->subModeDidChange(1);
    EXPECT_EQ(sent(), QStringList({"_1;", "QI;"}));
    clear();
    feed(*radio, "_IJY;");
    EXPECT_EQ(sent().mid(0, 2), QStringList({"_2R;", "_1;"}));
    clear();
    radio->subModeDidChange(0);
    radio->swapRadioIsAboutToBeDone();
    EXPECT_EQ(sent(), QStringList({"_0;", "QR10;SV;QR10;QD;", "QR10;QD;"}));
}

TEST_F(KenwoodDriver, ChangesAskedWhileTransmittingWaitForAnyReceiveReport)
{
    UserDefaults::standard().setInteger("RadioConfiguration", 2);
    make("TS-590S");
    // TX1 comes last, so the driver takes in the VFOs and the injector first and then counts as
    // transmitting when the focus changes arrive.
    prime("FR0;FT0;" + fa(14025000) + fb(14030000) + "_IJY;TX1;");
    radio->transmitFocusDidChange(1);
    radio->transmitFocusDidChange(0);
    radio->transmitFocusDidChange(1); // the newest wins
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_TRUE(radio->hasHeldFocusChange());
    feed(*radio, "RX;");
    EXPECT_EQ(sent().mid(0, 2), QStringList({"FR1;", "_1;"}));
    EXPECT_FALSE(radio->hasHeldFocusChange());

    // Without the injector a frequency change waits for the receive report.
    UserDefaults::standard().setInteger("RadioConfiguration", 0);
    make("TS-590S");
    prime("FR0;FT0;" + fa(14025000) + "TX1;");
    radio->changeReceiveFrequency(7025000, 7025000, "CW");
    radio->changeReceiveFrequency(7026000, 7026000, "SSB");
    EXPECT_TRUE(writes.isEmpty());
    feed(*radio, "RX;");
    // Only the second request survives, with its own frequency and mode: 7026000 in SSB becomes
    // MD1, because it lies in a lower sideband band.
    EXPECT_EQ(sent().mid(0, 2), QStringList({"RC;FA00007026000;", "MD1;"}));
    EXPECT_FALSE(radio->hasHeldFrequencyChange());
}

// ---- bad input ----

TEST_F(KenwoodDriver, BadInputNeverCrashesOrReportsZero)
{
    QByteArray junk;
    // A fixed seed makes the junk the same on every run, so a failure can be repeated. The
    // multiplication wraps at 32 bits, and the top byte of each value is used. The added
    // semicolons cut the stream into short replies that reach the parser instead of only filling
    // the buffer.
    quint32 x = 4242;
    for (int i = 0; i < 30000; ++i) {
        x = x * 1103515245u + 12345u;
        junk += char(x >> 24);
        if (i % 41 == 0)
            junk += ';';
    }
    // Besides noise, the list holds well-known commands with missing or wrong fields, a reply that
    // never ends, and well-formed replies with frequency 0 or a minus sign. None of them may set a
    // frequency.
    const QByteArray bad[] = {
        junk,
        QByteArray("\xc3\xa9\xff;\x80;FA\xff\xff;IF;FR9;FT;TB;PB12;ID;SL0xx;FW;AN;;;"),
        QByteArray(64 * 1024, 'F'),
        "FA00000000000;FB00000000000;" + kenwoodIf(0),
        "FA-0000000001;IF-0000000001000000+000000000300000000;",
    };
    for (const char* type : {"TS-480", "TS-590S", "TS-890S", "TS-950SDX"}) {
        SCOPED_TRACE(type);
        make(type);
        for (const QByteArray& bytes : bad) {
            DiagnosticCapture quiet;
            feed(*radio, bytes, 97);
            // The buffer limit has to hold after each input, even for the 64 KB without a
            // semicolon.
            EXPECT_LE(radio->framer().buffered(), ReplyFramer::kDefaultCap);
        }
        // The pattern finds a lone 0 anywhere after the first word. It would also match a first
        // transmit report such as "tx 14025000 0 20", whose previous band is 0, so an input with a
        // usable frequency does not belong in this list.
        for (const QString& call : log.calls)
            EXPECT_FALSE(call.contains(QRegularExpression(" 0( |$)"))) << call.toStdString();
        EXPECT_EQ(radio->mainReceiveFrequency(), 0u);
        EXPECT_EQ(radio->transmitFrequency(), 0u);
    }
    // The unfinished reply of 64 KB is dropped with one line; the next reply is read.
    make("TS-2000");
    DiagnosticCapture capture;
    feed(*radio, QByteArray(64 * 1024, 'F'), 1024);
    EXPECT_EQ(capture.captured().size(), 1) << capture.captured().join("|").toStdString();
    // The leading semicolon closes the oversized reply that was dropped. Without it the FA reply
    // would be taken as the tail of that one and be lost.
    feed(*radio, ";" + fa(7025000) + fb(7030000) + kenwoodIf(7025000));
    EXPECT_EQ(radio->mainReceiveFrequency(), 7025000u);
}

} // namespace
