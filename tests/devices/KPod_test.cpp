// The Elecraft K-Pod over the USB HID transport and a scripted HID system: the command queue
// paced by a hand-moved clock, the decoding of its answers, its settings and their packets,
// its archive, and the MIDI messages it mirrors on the virtual output "KPod".
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "DevicesTestSupport.h"
#include "devices/accessories/KPod.h"
#include "io/HidBackend.h"
#include "io/MIDIConnectionManager.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"
#include "support/FakeMidiBackend.h"

namespace {
using devicetest::DiagnosticCapture;
using devicetest::drainEvents;
using Cmd = KPod::Command;

// Drives a KPod against a scripted HID system, a fake MIDI output and a clock moved by hand.
// Commands go from the device's queue to the HID fake one per clock step, and steps() turns them
// into a string of command letters; answers go the other way through answer() and show up as lines
// in KPodReports, as MIDI messages and as log lines. HID work runs on the USB delegate queue, so
// settle() must follow each plug, unplug or report before anything is checked. Most tests first
// call drainConnectionPackets(), because connecting queues packets of its own.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Writes each callback as one line into a single list, so a test can compare the order across
// different kinds of reports.
class KPodReports : public KPodDelegate {
public:
    void kpodConnected(KPod& k) override
    {
        lines << "connected";
        // True when the callback comes while the device does not yet count itself as connected.
        connectedBeforeAvailability = k.availability() != ConnectedStatus::connected;
    }
    void kpodDisconnected(KPod&) override { lines << "disconnected"; }
    void kpodVersionRead(KPod& k) override { lines << "version " + k.firmwareVersion().value_or("none"); }
    void kpodButton(KPod&, int index, KPod::ButtonState s) override
    {
        // The index counts from 0 and the printed key from 1: index 2 is F3.
        lines << QStringLiteral("button F%1 %2").arg(index + 1).arg(KPod::text(s));
    }
    void kpodTicks(KPod&, qint16 ticks) override { lines << QStringLiteral("ticks %1").arg(ticks); }
    void kpodRocker(KPod&, KPod::RockerState s) override { lines << "rocker " + KPod::text(s); }
    QStringList lines;
    bool connectedBeforeAvailability = false;
};

class KPodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true"));
        Clock::setShared(&clock);
        // This setter and the next return what was installed before; TearDown puts it back so that
        // later tests do not meet these fakes.
        previousHid = HidBackend::setCurrent(hid);
        previousMidi = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(midi));
    }
    void TearDown() override
    {
        for (auto& k : devices) {
            // The delegate goes first, so the disconnections made here are not reported to it.
            k->setDelegate(nullptr);
            k->disconnect();
        }
        // Lets work already queued for the devices finish while they, the fakes and the clock are
        // still in place.
        settle();
        devices.clear();
        MIDIConnectionManager::setShared(previousMidi);
        HidBackend::setCurrent(previousHid);
        Clock::setShared(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }
    static void settle()
    {
        // The USB queue has to come first: its work can post events, which the second call then
        // delivers.
        DelegateQueues::usb()->waitForIdle();
        drainEvents();
    }
    std::shared_ptr<KPod> make(std::optional<bool> enableMIDI = std::nullopt)
    {
        auto k = std::make_shared<KPod>(false, enableMIDI);
        k->setDelegate(&reports);
        // Kept here so that TearDown disconnects the device even when a test ends early.
        devices.push_back(k);
        return k;
    }
    // Plugs the K-Pod (once) and connects k to it.
    void attach(const std::shared_ptr<KPod>& k)
    {
        // A test that plugs or unplugs the device itself must keep plugged up to date, or a second
        // one would be added here.
        if (!plugged)
            device = hid->plug(0x04D8, 0xF12D, 0xFF00, 1);
        plugged = true;
        // A failing ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(k->connect());
        settle();
        ASSERT_EQ(k->availability(), ConnectedStatus::connected);
    }
    std::shared_ptr<KPod> connected(std::optional<bool> enableMIDI = std::nullopt)
    {
        auto k = make(enableMIDI);
        attach(k);
        return k;
    }
    // Runs the four connection packets and the first poll out.
    void drainConnectionPackets()
    {
        // Five queue steps of a tenth of a second: four connection packets and one poll.
        clock.advance(0.5);
        hid->written();
        // From here newWrites() returns only later reports.
        seen = hid->written().size();
        reports.lines.clear();
    }
    // The output reports written since the last look, without their report number.
    QList<QByteArray> newWrites()
    {
        const QList<QByteArray> all = hid->written();
        QList<QByteArray> out;
        for (qsizetype i = seen; i < all.size(); ++i) {
            // Report number 0 and eight data bytes; the number is cut off below so that a command
            // letter is at index 0.
            EXPECT_EQ(all[i].size(), 9);
            EXPECT_EQ(all[i].at(0), 0);
            out << all[i].mid(1);
        }
        seen = all.size();
        return out;
    }
    // The command characters of the reports written over n queue steps.
    QString steps(int n)
    {
        QString out;
        for (int i = 0; i < n; ++i) {
            clock.advance(KPod::ProcessInterval);
            const QList<QByteArray> w = newWrites();
            // A dash marks a step without a write, and a command byte of 0 shows as the digit 0.
            // Two writes in one step would make the string longer, so its length also shows the
            // pacing.
            if (w.isEmpty())
                out += QLatin1Char('-');
            for (const QByteArray& r : w)
                out += r.at(0) ? QChar(QLatin1Char(r.at(0))) : QChar(QLatin1Char('0'));
        }
        return out;
    }
    void answer(const QByteArray& report)
    {
        QByteArray padded = report;
        // The device sends eight-byte reports; padding lets a test write just the bytes that
        // matter. Short reports need answerRaw().
        if (padded.size() < 8)
            padded.append(QByteArray(8 - padded.size(), '\0'));
        hid->report(device, padded);
        settle();
    }
    void answerRaw(const QByteArray& report)
    {
        hid->report(device, report);
        settle();
    }
    QList<QByteArray> played()
    {
        QList<QByteArray> out;
        for (const auto& [name, b] : midi->played())
            out << (name == "KPod" ? b : QByteArray("elsewhere"));
        // Each call thus returns just what was played since the one before.
        midi->clearPlayed();
        return out;
    }

    // Members are destroyed in reverse order, so the clock and the fakes outlive the devices
    // declared further down.
    FakeClock clock;
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<FakeMidiBackend> midi = std::make_shared<FakeMidiBackend>();
    std::shared_ptr<HidBackend> previousHid;
    std::shared_ptr<MIDIConnectionManager> previousMidi;
    KPodReports reports;
    std::vector<std::shared_ptr<KPod>> devices;
    HidDeviceInfo device;
    bool plugged = false;
    qsizetype seen = 0;
};

// ---- identity and the queue ----

TEST_F(KPodTest, IdentityAndUsbSettings)
{
    KPod k(false);
    EXPECT_EQ(k.deviceType(), DeviceType::KPod);
    EXPECT_EQ(k.imageName(), "dial.medium");
    EXPECT_EQ(k.make(), "Elecraft");
    EXPECT_EQ(k.model(), "KPod");
    EXPECT_EQ(k.supportedOutputs(), QList<DeviceOutput>{DeviceOutput::Led});
    EXPECT_TRUE(k.supportedInputs().isEmpty());
    // The same numbers as in attach(); with others the transport would not find the plugged
    // device.
    EXPECT_EQ(k.transportSettings().usbSettings(), std::optional(UsbSettings{0x04D8, 0xF12D, 0xFF00, 1, true}));
    EXPECT_TRUE(k.enableMIDI());
    EXPECT_FALSE(KPod(false, false).enableMIDI());
    // The rocker starts at Left, so an answer with status 0x40 reports no rocker change on a fresh
    // device.
    EXPECT_EQ(k.rocker(), KPod::RockerState::Left);
    EXPECT_EQ(k.button(0), KPod::ButtonState::Inactive);
    EXPECT_TRUE(k.commandQueue().empty());
}

TEST_F(KPodTest, AfterConnectingItAsksUpdateUpdateIdVersionThenPollsOncePerStep)
{
    auto k = connected();
    EXPECT_EQ(reports.lines, QStringList{"connected"});
    EXPECT_TRUE(reports.connectedBeforeAvailability);
    EXPECT_TRUE(midi->hasVirtualOutput("KPod"));
    // Two updates, the identity and the version come first; after them each step brings one poll.
    EXPECT_EQ(steps(7), "uu=vuuu");
    // One poll per step: nothing piles up while the K-Pod is idle.
    EXPECT_LE(k->commandQueue().size(), 1u);
}

TEST_F(KPodTest, WaitingPollsFoldIntoOneAndCommandsKeepTheirTurn)
{
    auto k = connected();
    drainConnectionPackets();
    k->pollForKPodStatus();
    k->pollForKPodStatus();
    k->pollForKPodStatus();
    k->setMuted(KPod::MuteEnable::Unmuted);
    k->pollForKPodStatus();
    // Three polls in a row leave as one, the mute command follows in its turn, and a poll comes
    // after it.
    EXPECT_EQ(steps(3), "uCu");

    KPod::CmdPkt forced = KPod::makePacket(Cmd::Update);
    forced.force = true;
    k->pollForKPodStatus();
    k->enqueue(forced);
    EXPECT_EQ(steps(2), "uu");
}

TEST_F(KPodTest, NothingIsWrittenWhileDisconnectedAndTheQueueWaits)
{
    auto k = make();
    DiagnosticCapture log;
    k->setBeepDuration(10);
    // Called by hand because no step runs without a connection; the beep packet must stay in the
    // queue.
    k->processCommandQueue();
    EXPECT_TRUE(hid->written().isEmpty());
    k->reset(); // not connected
    EXPECT_EQ(log.count("No KPod is connected. Unable to reset"), 1);
    attach(k);
    // Z, queued before connecting, goes out ahead of the four connection packets. No r appears, as
    // the refused reset queued nothing.
    EXPECT_EQ(steps(6), "Zuu=vu");

    // Gone and back: no steps meanwhile, the packets queued then go out after reconnection.
    hid->unplug(device);
    plugged = false;
    settle();
    EXPECT_EQ(k->availability(), ConnectedStatus::disconnected);
    EXPECT_EQ(reports.lines.count("disconnected"), 1);
    EXPECT_FALSE(midi->hasVirtualOutput("KPod"));
    EXPECT_FALSE(k->firmwareVersion().has_value());
    // Queued while the device is gone: the five steps below write nothing, and O leads after the
    // reconnection.
    k->setLedMask(0x01);
    EXPECT_EQ(steps(5), "-----");
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // Nobody calls connect() again; plugging in is enough for the device to come back.
    device = hid->plug(0x04D8, 0xF12D, 0xFF00, 1);
    plugged = true;
    settle();
    EXPECT_EQ(k->availability(), ConnectedStatus::connected);
    EXPECT_EQ(steps(6), "Ouu=vu");
}

TEST_F(KPodTest, ResetWhileConnectingQueuesNothing)
{
    auto k = make();
    DiagnosticCapture log;
    EXPECT_FALSE(k->connect()); // no K-Pod plugged: the transport waits
    EXPECT_EQ(k->availability(), ConnectedStatus::disconnected);
    // Forces the state between the two others, to show that reset() asks for a full connection and
    // not merely for something other than disconnected.
    k->setAvailability(ConnectedStatus::connecting);
    k->reset();
    EXPECT_EQ(log.count("No KPod is connected. Unable to reset"), 1);
    EXPECT_TRUE(k->commandQueue().empty());

    device = hid->plug(0x04D8, 0xF12D, 0xFF00, 1);
    plugged = true;
    // The earlier connect() returned false but left the transport waiting, so it completes now.
    settle();
    ASSERT_EQ(k->availability(), ConnectedStatus::connected);
    drainConnectionPackets();
    k->reset(); // behind the polls made since the last step
    EXPECT_EQ(steps(3), "uru");
}

TEST_F(KPodTest, AnIdleSecondWakesTenTimes)
{
    auto k = connected();
    drainConnectionPackets();
    EXPECT_EQ(clock.activeTimerCount(), 1); // only the queue step; ticks are posted when there are some
    // Ten steps, one write each and no dash: the poll is the only traffic.
    EXPECT_EQ(steps(10), "uuuuuuuuuu");
}

// ---- answers ----

TEST_F(KPodTest, KnobStepsAddUpAndArePostedTogether)
{
    auto k = connected();
    drainConnectionPackets();
    DiagnosticCapture log;
    // Bytes 1 and 2 are a signed little-endian count: FB FF is 0xFFFB, or -5. Status 0x40 names no
    // button and the rocker's starting position.
    answer(bytes({'u', 0xFB, 0xFF, 0x40}));
    EXPECT_EQ(k->encoderTicks(), -5);
    // The change from 0 to -5 writes no line, while the one from -5 back to 0 does.
    EXPECT_EQ(log.count("UPDATE[ENCODER]"), 0);
    answer(bytes({'u', 0x05, 0x00, 0x40}));
    EXPECT_EQ(k->encoderTicks(), 0);
    EXPECT_EQ(log.captured().count("UPDATE[ENCODER]: -5 -> 0"), 1);
    answer(bytes({'u', 0x07, 0x00, 0x40}));
    // The clock has stood still until now, so the three answers, -5 + 5 + 7, leave as a single
    // report of 7 and the sum starts again at 0.
    clock.advance(KPod::PostTicksInterval);
    EXPECT_EQ(reports.lines, QStringList{"ticks 7"});
    EXPECT_EQ(k->encoderTicks(), 0);
}

TEST_F(KPodTest, TicksSaturateAtTheSixteenBitLimits)
{
    auto k = connected();
    drainConnectionPackets();
    for (int i = 0; i < 3; ++i)
        answer(bytes({'u', 0xFF, 0x7F, 0x40})); // +32767
    // Three times 32767 would overflow 16 bits; the sum stays at the limit instead of changing
    // sign.
    EXPECT_EQ(k->encoderTicks(), 32767);
    // Posts without the clock and sets the sum back to 0, so the negative run starts fresh.
    k->postTicksToDelegate();
    for (int i = 0; i < 3; ++i)
        answer(bytes({'u', 0x00, 0x80, 0x40})); // -32768
    // The lower limit is -32767 and not -32768, so the amount without its sign still fits in 16
    // bits.
    EXPECT_EQ(k->encoderTicks(), -32767);
    // Throws away the messages of the positive run; the sum below must count the negative one
    // alone.
    played();
    k->postTicksToDelegate();
    EXPECT_EQ(reports.lines, (QStringList{"ticks 32767", "ticks -32767"}));
    const QList<QByteArray> ccs = played();
    int total = 0;
    for (const QByteArray& m : ccs) {
        EXPECT_EQ(m.left(2), bytes({0xB0, 102}));
        total += quint8(m.at(2));
    }
    // The chunks must add up to the full amount: 32767 is 520 times 63 and a rest of 7.
    EXPECT_EQ(total, 32767);
}

TEST_F(KPodTest, ButtonsAreReportedEveryTimeTheyAreNamed)
{
    auto k = connected();
    drainConnectionPackets();
    DiagnosticCapture log;
    // The low four bits name the button, 0x10 means held and bits 5 and 6 hold the rocker: 0x13 is
    // button 3, held, rocker 0.
    answer(bytes({'u', 0, 0, 0x13})); // F3 held, rocker Center
    answer(bytes({'u', 0, 0, 0x13}));
    answer(bytes({'u', 0, 0, 0x03})); // F3 tapped
    answer(bytes({'u', 0, 0, 0x40})); // no button, rocker Left
    answer(bytes({'u', 0, 0, 0x4F})); // button 15: none
    // Within one answer the button comes before the rocker. The repeated hold is reported again,
    // the unchanged rocker is not.
    EXPECT_EQ(reports.lines, (QStringList{"button F3 Hold", "rocker VFO B", "button F3 Hold", "button F3 Tap", "rocker VFO A"}));
    EXPECT_EQ(k->button(2), KPod::ButtonState::Tapped);
    // Two lines for three reports: going to Hold and from Hold to Tap; the repeated Hold changes
    // nothing and is not logged.
    EXPECT_EQ(log.count("UPDATE[BUTTON-3]"), 2);

    // Released: one line for the button that was pressed, nothing the second time.
    reports.lines.clear();
    // A zero first byte is the answer for no news, and here it releases the button.
    answer(bytes({0x00}));
    EXPECT_EQ(k->button(2), KPod::ButtonState::Inactive);
    EXPECT_EQ(log.captured().count("NOUPDATE[BUTTON-3]: Tap -> Released"), 1);
    answer(bytes({0x00}));
    EXPECT_EQ(log.count("NOUPDATE"), 1);
    EXPECT_TRUE(reports.lines.isEmpty());
}

TEST_F(KPodTest, TheRockerFieldReportsChangesAndRefusesThree)
{
    auto k = connected();
    drainConnectionPackets();
    DiagnosticCapture log;
    struct Row {
        int status;
        KPod::RockerState rocker;
        const char* reported;
    };
    // The rows build on each other, since each one starts with the rocker as the row before left
    // it.
    const QList<Row> rows{
        {0x60, KPod::RockerState::Left, nullptr},
        {0x20, KPod::RockerState::Right, "rocker RIT/XIT"},
        {0x20, KPod::RockerState::Right, nullptr},
        {0x00, KPod::RockerState::Center, "rocker VFO B"},
        {0x60, KPod::RockerState::Center, nullptr},
        {0x40, KPod::RockerState::Left, "rocker VFO A"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        reports.lines.clear();
        // Bits 5 and 6 give 0 for 0x00, 1 for 0x20, 2 for 0x40 and 3 for 0x60; 3 is no position,
        // so the old state stays and a line is logged.
        answer(bytes({'u', 0, 0, r.status}));
        EXPECT_EQ(k->rocker(), r.rocker);
        EXPECT_EQ(reports.lines, r.reported ? QStringList{r.reported} : QStringList{});
    }
    EXPECT_EQ(log.count("Invalid rocker state 0x3 from [0x75, 0x00, 0x00, 0x60"), 2);
}

TEST_F(KPodTest, VersionIdentityAndBrokenAnswers)
{
    auto k = connected();
    drainConnectionPackets();
    DiagnosticCapture log;
    // The byte is the version times one hundred: 123 gives 1.23. Below 100 nothing stands before
    // the point, and two digits always follow it, so 5 gives .05.
    const QList<std::pair<int, QString>> versions{{255, "2.55"}, {123, "1.23"}, {10, ".10"}, {5, ".05"}, {0, ".00"}};
    for (const auto& [byte, text] : versions) {
        answer(bytes({'v', byte}));
        EXPECT_EQ(k->firmwareVersion(), std::optional(text));
    }
    EXPECT_EQ(reports.lines.first(), "version 2.55");
    EXPECT_EQ(log.count("KPod firmware version: 2.55"), 1);

    // Sent with three zero bytes of padding, which must not count as part of the name.
    answer(QByteArray("=KPOD", 5));
    EXPECT_EQ(log.count("Successfully identified KPOD"), 1);
    answer(QByteArray("=KPODX", 6));
    EXPECT_EQ(log.count("Invalid ID returned: KPODX"), 1);

    // Short, empty and unknown answers change nothing.
    reports.lines.clear();
    const qint16 ticks = k->encoderTicks();
    // A count of 5 but no status byte: the answer is refused as a whole, so the 5 is not added.
    answerRaw(QByteArray("u\x05\x00", 3));
    answerRaw(QByteArray("v", 1));
    answerRaw(QByteArray());
    answerRaw(QByteArray("Q1234567", 8));
    EXPECT_EQ(log.count("Short KPod answer to Update"), 1);
    EXPECT_EQ(log.count("Short KPod answer to GetVersion"), 1);
    EXPECT_EQ(log.count("Unexpected KPod data of length 0"), 1);
    EXPECT_EQ(log.count("Unexpected command character 'Q'"), 1);
    EXPECT_EQ(k->encoderTicks(), ticks);
    // The version read last stays; the lone v does not clear it.
    EXPECT_EQ(k->firmwareVersion(), std::optional<QString>(".00"));
    EXPECT_TRUE(reports.lines.isEmpty());
}

// ---- settings ----

TEST_F(KPodTest, SettingsQueueTheirPacketsOnlyWhenTheyChange)
{
    struct Row {
        KPod::MuteEnable muted;
        KPod::EncoderCountsPerRev scale;
        quint8 byte;
    };
    // Bit 0 is the mute and the scale sits above it: Count800 is 3, so muted gives 3 * 2 + 1 = 7,
    // and Count100 is 1, so unmuted gives 2.
    for (const Row& r : QList<Row>{{KPod::MuteEnable::Unmuted, KPod::EncoderCountsPerRev::Count200, 0x00},
                                   {KPod::MuteEnable::Muted, KPod::EncoderCountsPerRev::Count800, 0x07},
                                   {KPod::MuteEnable::Unmuted, KPod::EncoderCountsPerRev::Count100, 0x02},
                                   {KPod::MuteEnable::Muted, KPod::EncoderCountsPerRev::Count400, 0x05}}) {
        SCOPED_TRACE(r.byte);
        const KPod::CmdPkt p = KPod::makeConfigurePacket(r.scale, r.muted);
        EXPECT_EQ(p.cmd, Cmd::Configure);
        EXPECT_EQ(p.data, (std::array<quint8, 7>{r.byte, 0, 0, 0, 0, 0, 0}));
    }
    // Never connected, so the queue only grows and its size counts the packets each setter adds.
    KPod k(false);
    k.setMuted(KPod::MuteEnable::Unmuted); // Count200 stays: 0x00
    ASSERT_EQ(k.commandQueue().size(), 1u);
    EXPECT_EQ(k.commandQueue().back().data[0], 0x00);
    k.setMuted(KPod::MuteEnable::Unmuted);
    EXPECT_EQ(k.commandQueue().size(), 1u);

    k.setLeds({true, false, true, false});
    k.setAux({false, true, false});
    k.setLedctl(KPod::LEDControl::Rocker);
    EXPECT_EQ(k.commandQueue().back().cmd, Cmd::LedAuxCtl);
    // LEDs, auxiliary outputs and LED control share this one byte. Each setter queues the whole
    // state, so the last packet carries all three changes.
    EXPECT_EQ(k.commandQueue().back().data[0], 0xAA);
    EXPECT_EQ(k.commandQueue().size(), 4u);

    // Bit 0 is the first LED: 0x05 means the first and third, which setLeds() has already switched
    // on.
    k.setLedMask(0x05);
    EXPECT_EQ(k.commandQueue().size(), 4u); // the same LEDs: nothing queued
    k.setLedMask(0x0A);
    EXPECT_EQ(k.ledMask(), 0x0A);
    EXPECT_EQ(k.leds(), (QList<bool>{false, true, false, true}));
    k.setLedMask(0x05);
    EXPECT_EQ(k.ledMask(), 0x05);
    // Two real changes since the count of 4; the mask that changed nothing added no packet.
    EXPECT_EQ(k.commandQueue().size(), 6u);

    k.setBeepDuration(10);
    EXPECT_EQ(k.commandQueue().back().cmd, Cmd::BeepCtl);
    // The duration is the third data byte; the bytes before it belong to the same command and go
    // along with every change.
    EXPECT_EQ(k.commandQueue().back().data, (std::array<quint8, 7>{3, 0, 10, 0, 0, 0, 0}));
}

TEST_F(KPodTest, TheLedInterfaceTakesExactlyFourStates)
{
    KPod k(false);
    DiagnosticCapture log;
    EXPECT_FALSE(k.setLedStates({true, true, true}));
    EXPECT_EQ(log.captured(), QStringList{"Expected 4 LED states, but found [true, true, true]"});
    EXPECT_TRUE(k.commandQueue().empty());
    // All off is already the state: the call succeeds, yet there is nothing to send.
    EXPECT_TRUE(k.setLedStates({false, false, false, false}));
    EXPECT_TRUE(k.commandQueue().empty());
    EXPECT_TRUE(k.setLedStates({false, true, true, false}));
    EXPECT_EQ(k.commandQueue().size(), 1u);
    const auto [names, states] = k.ledStates();
    EXPECT_EQ(names, (QStringList{"D1", "D2", "D3", "D4"}));
    EXPECT_EQ(states, (QList<bool>{false, true, true, false}));
}

TEST_F(KPodTest, TheArchiveHoldsTheSettingsAndTheBaseTwice)
{
    auto k = make(false);
    k->setMuted(KPod::MuteEnable::Unmuted);
    k->setScaleFactor(KPod::EncoderCountsPerRev::Count100);
    k->setBeepDuration(7);
    const QCborMap map = k->encode();
    for (const char* key : {"ledctl", "muted", "scaleFactor", "beepFrequency", "beepVolume", "beepDuration", "enableMIDI",
                            "id", "deviceClass", "nickname", "super"})
        EXPECT_TRUE(map.contains(QString::fromLatin1(key))) << key;
    // The base fields stand at the top level and again under "super"; reading uses the second
    // copy, as the check without it shows.
    EXPECT_EQ(map.value("super").toMap().value("id"), map.value("id"));
    EXPECT_EQ(map.value("scaleFactor").toInteger(), 1);

    // Must be plugged in before decoding, because reading the archive connects at once.
    device = hid->plug(0x04D8, 0xF12D, 0xFF00, 1);
    plugged = true;
    QLError error;
    auto back = ConnectableDevice::decode<KPod>(map, &error);
    ASSERT_NE(back, nullptr) << error.description.toStdString();
    devices.push_back(back);
    back->setDelegate(&reports);
    settle();
    EXPECT_EQ(back->availability(), ConnectedStatus::connected); // reading back connects
    EXPECT_EQ(back->muted(), KPod::MuteEnable::Unmuted);
    EXPECT_EQ(back->scaleFactor(), KPod::EncoderCountsPerRev::Count100);
    EXPECT_EQ(back->beepDuration(), 7);
    EXPECT_FALSE(back->enableMIDI());
    EXPECT_EQ(back->id(), k->id());
    // Only the connection packets: the stored settings are not written.
    EXPECT_EQ(steps(5), "uu=vu");

    // The base is read from "super"; a bad setting fails the whole read.
    QCborMap noSuper = map;
    // The top level still has the id and the other base fields, but they do not stand in for the
    // missing map.
    noSuper.remove(QStringLiteral("super"));
    EXPECT_EQ(ConnectableDevice::decode<KPod>(noSuper, &error), nullptr);
    QCborMap badScale = map;
    // The four scales are numbered 0 to 3, so 4 is the first number past them.
    badScale.insert(QStringLiteral("scaleFactor"), 4);
    EXPECT_EQ(ConnectableDevice::decode<KPod>(badScale, &error), nullptr);
    QCborMap missing = map;
    missing.remove(QStringLiteral("beepVolume"));
    EXPECT_EQ(ConnectableDevice::decode<KPod>(missing, &error), nullptr);
}

// ---- MIDI ----

TEST_F(KPodTest, TicksLeaveAsControlChangesInChunksOfAtMost63)
{
    auto k = connected();
    drainConnectionPackets();
    played();
    struct Row {
        int count;
        QList<QByteArray> messages;
    };
    // The channel gives the direction, B1 for positive and B0 for negative, and the value is the
    // amount without a sign: -64 goes as 63 and 1, 130 as 63, 63 and 4.
    const QList<Row> rows{
        {5, {bytes({0xB1, 102, 5})}},
        {-64, {bytes({0xB0, 102, 63}), bytes({0xB0, 102, 1})}},
        {130, {bytes({0xB1, 102, 63}), bytes({0xB1, 102, 63}), bytes({0xB1, 102, 4})}},
        {0, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.count);
        reports.lines.clear();
        // Splits the count into two's complement bytes, low one first: -64 is 0xFFC0 and goes as
        // C0 FF.
        if (r.count != 0)
            answer(bytes({'u', r.count & 0xFF, (r.count >> 8) & 0xFF, 0x40}));
        clock.advance(KPod::PostTicksInterval);
        EXPECT_EQ(played(), r.messages);
        // The delegate gets the whole count once, however many messages it took; a count of 0 is
        // not reported.
        EXPECT_EQ(reports.lines, r.count ? QStringList{QStringLiteral("ticks %1").arg(r.count)} : QStringList{});
    }
}

TEST_F(KPodTest, ButtonsAndTheRockerPlayNotesAndControlChanges)
{
    auto k = connected();
    drainConnectionPackets();
    played();
    answer(bytes({'u', 0, 0, 0x41})); // F1 tapped
    // A tap uses the first channel and a note off follows at once. Notes count up from 60 for F1,
    // so F8 below is 67, and a hold moves to the next channel.
    EXPECT_EQ(played(), (QList<QByteArray>{bytes({0x90, 60, 127}), bytes({0x80, 60, 0})}));
    answer(bytes({'u', 0, 0, 0x18})); // F8 held, rocker Center
    EXPECT_EQ(played(), (QList<QByteArray>{bytes({0x91, 67, 127}), bytes({0x81, 67, 0}), bytes({0xB2, 102, 0})}));
    answer(bytes({'u', 0, 0, 0x40})); // rocker Left
    answer(bytes({'u', 0, 0, 0x40}));
    // Two equal answers give one message, because the rocker plays on a change only; Left is sent
    // as 2 and Center as 0.
    EXPECT_EQ(played(), QList<QByteArray>{bytes({0xB2, 102, 2})});

    // A refused note on is not followed by its note off; the delegate hears of it anyway.
    DiagnosticCapture log;
    midi->setRefuseSends(true);
    reports.lines.clear();
    answer(bytes({'u', 0, 0, 0x42}));
    // One line, not two: the note off is not even tried.
    EXPECT_EQ(log.count("Failed to send MIDI noteOn"), 1);
    EXPECT_EQ(reports.lines, QStringList{"button F2 Tap"});
}

TEST_F(KPodTest, WithoutMidiNoOutputIsMadeButDisconnectionAlwaysRemovesIt)
{
    auto k = connected(false);
    // With MIDI switched off, connecting makes no output, so the button press below has nowhere to
    // go.
    EXPECT_FALSE(midi->hasVirtualOutput("KPod"));
    answer(bytes({'u', 0, 0, 0x41}));
    EXPECT_TRUE(played().isEmpty());

    // An output of that name made elsewhere still gets the messages, and goes at disconnection.
    MIDIConnectionManager::shared()->addVirtualOutput("KPod");
    answer(bytes({'u', 0, 0, 0x41}));
    // A note on and a note off: whether messages go out depends on an output of that name
    // existing, not on the setting.
    EXPECT_EQ(played().size(), 2);
    hid->unplug(device);
    plugged = false;
    settle();
    EXPECT_EQ(k->availability(), ConnectedStatus::disconnected);
    // Disconnecting removes the output by its name, even though this device did not make it.
    EXPECT_FALSE(midi->hasVirtualOutput("KPod"));
}

TEST_F(KPodTest, DisconnectingByHandStopsTheQueueAndTheOutput)
{
    auto k = connected();
    drainConnectionPackets();
    EXPECT_TRUE(k->disconnect());
    settle();
    EXPECT_EQ(k->availability(), ConnectedStatus::disconnected);
    EXPECT_EQ(reports.lines, QStringList{"disconnected"});
    EXPECT_FALSE(midi->hasVirtualOutput("KPod"));
    // The step timer itself is gone, so no idle wake-ups remain after a disconnection.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(steps(3), "---");
}

} // namespace
