// The SO2R switch boxes: the controller in front of them, the USB box and its keyer against a
// scripted HID backend, the Mini and its keyer over a pseudo-terminal, the keyer manager's
// choice of keyer, and what happens when a box or port goes away.
#include <gtest/gtest.h>

#include <thread>

#include "io/HidBackend.h"
#include "messages/MorseKeyerController.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioTestSupport.h"
#include "station/YcccSo2rController.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"
#include "support/TestProfile.h"

using namespace radiotest;

namespace {

// Spaces only group the bytes for the reader, so hex("00 25") is the two bytes 0x00 and 0x25.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Keeps the keyer's callbacks as text in the order they came, so a test can compare a whole
// sequence at once, including that nothing else was reported.
class Reports : public MorseKeyerDelegate {
public:
    QStringList seen;
    void stopSending() override { seen << "stop"; }
    void didSendCharacter() override { seen << "char"; }
    void didSendMessage() override { seen << "message"; }
    void didBeginPaddleBreak() override { seen << "break begin"; }
    void didEndPaddleBreak() override { seen << "break end"; }
    void didPressButton(int b) override { seen << QStringLiteral("button %1").arg(b); }
    void updateSpeedPreferenceValue(qint64 w) override { seen << QStringLiteral("speed %1").arg(w); }
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override { seen << "removed"; }
    QStringList take()
    {
        // Returns what was recorded and empties the list, so the next check starts from here.
        QStringList out = seen;
        seen.clear();
        return out;
    }
};

// Runs a real controller with its box on the scripted HID backend and its Mini on a
// pseudo-terminal. Tests mostly act through settings, then compare the bytes sent since a mark.
class So2rTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorseKeyerController::registerDefaults();
        YcccSo2rController::registerDefaults();
        // The backend and the port registry are replaced before the controller is made, so that it
        // finds these and not the machine's devices. The former backend is kept for TearDown.
        previousBackend = HidBackend::setCurrent(hid);
        registry = std::make_unique<SerialPortRegistry>(); // the Mini's port is named by its path
        SerialPortRegistry::setShared(registry.get());
        controller.reset(static_cast<YcccSo2rController*>(YcccSo2rController::make({}).release()));
        controller->launch();
        // Clears the log after the launch, so a test sees only the lines it causes itself.
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        // The controller goes first, while the scripted backend and the registry are still
        // installed, and the drain lets events it left behind run before those are taken away.
        controller.reset();
        drainEvents();
        SerialPortRegistry::setShared(nullptr);
        HidBackend::setCurrent(previousBackend);
    }
    void set(const char* key, const QVariant& v) { UserDefaults::standard().setValue(QString::fromLatin1(key), v); }
    QVariant get(const char* key) { return UserDefaults::standard().value(QString::fromLatin1(key)); }

    // The box handles an arrival on this thread within the call, so tests can check its state and
    // its reports straight away without draining events.
    HidDeviceInfo plugBox() { return hid->plug(0x16C0, 0x065E, 0xFF00, 3, FakeHidBackend::vendorDescriptor(2)); }
    // The box's reports since the mark, each "cc vv" (the report-ID byte left off).
    QStringList boxSince(qsizetype mark)
    {
        QStringList out;
        const QList<QByteArray> all = hid->written();
        for (qsizetype i = mark; i < all.size(); ++i) {
            // Checked here so that each test reading box traffic also proves the framing: a zero
            // report ID and two bytes.
            EXPECT_EQ(all[i].size(), 3);
            EXPECT_EQ(all[i].at(0), 0);
            out << QString::fromLatin1(all[i].mid(1).toHex(' '));
        }
        return out;
    }
    qsizetype boxMark() { return hid->written().size(); }
    void boxSays(const HidDeviceInfo& box, const char* bytes) { hid->report(box, hex(bytes)); }

    // Opens the Mini on the pty; the opening completes at once unless delayed.
    bool enableMini(bool atOnce = true)
    {
        set("NeoInsteadOfMini", atOnce ? 1 : 0);
        set("MiniPortName", peer.path());
        set("MiniIsEnabled", true);
        // Writing the last setting is what opens the port, so the delay choice and the port name
        // have to be stored before it.
        return controller->mini()->isOpen();
    }
    // Bytes cross a real pseudo-terminal, so this waits for the first one to arrive instead of
    // relying on the fake clock. When nothing is expected, the whole waiting time passes before
    // the empty result.
    QByteArray miniSince(qsizetype mark)
    {
        drainEvents();
        waitUntil([&] { return peer.received().size() > mark; }, 300);
        drainEvents();
        return peer.received().mid(mark);
    }
    qsizetype miniMark()
    {
        // Takes in bytes still under way first; otherwise output of an earlier step would be
        // counted after the mark.
        drainEvents();
        return peer.received().size();
    }

    TestProfile profile;
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<HidBackend> previousBackend;
    std::unique_ptr<SerialPortRegistry> registry;
    std::unique_ptr<YcccSo2rController> controller;
    PtyPeer peer;
};

} // namespace

// ---- settings and controller ---------------------------------------------------------------

TEST_F(So2rTest, RegistersItsSevenSettings)
{
    const QList<std::pair<const char*, QVariant>> cases{
        {"UseYcccSo2rBoxKeyer", false}, {"MiniPortName", QStringLiteral("None")},
        {"UseSo2rMiniInsteadOfBox", false}, {"SO2RBoxRadio1Map", 0},
        {"SO2RBoxRadio2Map", 1},         {"SO2RBlend", false},
        {"SO2RBlendPercent", 50.0},
    };
    // Reads the registered default and not the current value, so a stored setting could not hide a
    // wrong default.
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(UserDefaults::standard().registeredValue(QString::fromLatin1(key)), value);
    }
}

TEST_F(So2rTest, RoutingGoesToTheDeviceInUseButTheMapsAlwaysToTheBox)
{
    const HidDeviceInfo box = plugBox();
    ASSERT_TRUE(controller->box()->isAvailable());
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(enableMini());
    set("UseSo2rMiniInsteadOfBox", true);
    // Both marks are taken after the box and the Mini are set up, so their opening traffic is left
    // out of the comparisons.
    qsizetype boxAt = boxMark();
    qsizetype miniAt = miniMark();
    controller->chooseReceive2();
    // 0x95 is the base 0x90 plus 4 for transmitting on radio 2, which holds before any focus is
    // chosen, plus 1 for receiving on radio 2.
    EXPECT_EQ(miniSince(miniAt).toHex(' '), "95");
    EXPECT_TRUE(boxSince(boxAt).isEmpty());
    EXPECT_TRUE(controller->receiveOnRadio2());

    miniAt = miniMark();
    controller->changeRadio1Map(2);
    // Command 0x34 carries the map number added to 0x30, so map 2 is sent as 0x32, even though the
    // Mini is the device in use.
    EXPECT_EQ(boxSince(boxAt), QStringList{"34 32"});
    EXPECT_TRUE(miniSince(miniAt).isEmpty());
    (void)box;
}

TEST_F(So2rTest, ChoosingAMapKeepsOnlyItsOwnButton)
{
    // Switches all four port buttons on, so the test shows the three others being cleared. Maps
    // count from 0 and buttons from 1, so map 2 keeps button 3.
    for (int i = 1; i <= 4; ++i)
        set(QStringLiteral("Radio1SO2RBoxPort%1").arg(i).toLatin1().constData(), true);
    controller->changeRadio1Map(2);
    EXPECT_FALSE(get("Radio1SO2RBoxPort1").toBool());
    EXPECT_FALSE(get("Radio1SO2RBoxPort2").toBool());
    EXPECT_TRUE(get("Radio1SO2RBoxPort3").toBool());
    EXPECT_FALSE(get("Radio1SO2RBoxPort4").toBool());
    EXPECT_EQ(get("SO2RBoxRadio1Map").toInt(), 2);
}

TEST_F(So2rTest, TheNotTransmittingChoiceListensAtOnceTheTransmittingOnesOnlyStore)
{
    QStringList heard;
    // Gives the controller one function per choice, in the order of the choice numbers; the fourth
    // stays empty because no choice here reaches it.
    controller->setListening({[&] { heard << "1"; }, [&] { heard << "2"; }, [&] { heard << "both"; }, {}});
    set("AudioRoutingNotTransmitting0", true);
    set("AudioRoutingNotTransmitting1", true);
    controller->changeAudioRoutingNotTransmitting(1);
    EXPECT_EQ(heard, QStringList{"2"});
    EXPECT_EQ(get("ReceiveAudioRoutingNotTransmitting").toInt(), 1);
    EXPECT_FALSE(get("AudioRoutingNotTransmitting0").toBool());
    EXPECT_TRUE(get("AudioRoutingNotTransmitting1").toBool());

    heard.clear();
    set("AudioRoutingRadio1Transmitting3", true);
    // Choice 2 must clear button 3, which was set above, and neither call may reach a listening
    // function.
    controller->changeAudioRoutingRadio1Transmitting(2);
    controller->changeAudioRoutingRadio2Transmitting(3);
    EXPECT_TRUE(heard.isEmpty());
    EXPECT_EQ(get("ReceiveAudioRoutingRadio1Transmitting").toInt(), 2);
    EXPECT_EQ(get("ReceiveAudioRoutingRadio2Transmitting").toInt(), 3);
    EXPECT_FALSE(get("AudioRoutingRadio1Transmitting3").toBool());
}

// ---- keyer choice --------------------------------------------------------------------------

TEST_F(So2rTest, TheKeyerManagerTakesTheKeyerTheControllerChooses)
{
    MorseKeyerController manager;
    manager.followSo2rController(controller.get());
    // The types seen in this test are 0 for the WinKeyer, 1 for the Mini's keyer and 2 for the box
    // keyer.
    EXPECT_EQ(manager.keyerType(), 0);

    set("UseYcccSo2rBoxKeyer", true);
    EXPECT_EQ(manager.keyerType(), 0) << "no box yet: the WinKeyer";
    // No setting changes here: the arrival of the box alone has to make the manager switch, just
    // as its removal further down makes it fall back.
    const HidDeviceInfo box = plugBox();
    EXPECT_EQ(manager.keyer(), controller->box()->keyer());
    EXPECT_EQ(manager.keyerType(), 2);
    EXPECT_TRUE(manager.canSendCW(false));

    set("UseSo2rMiniInsteadOfBox", true);
    // The Mini was not enabled in this test, so its keyer is chosen by the setting alone, whether
    // its port is open or not.
    EXPECT_EQ(manager.keyer(), controller->mini()->keyer());
    EXPECT_EQ(manager.keyerType(), 1);

    set("UseSo2rMiniInsteadOfBox", false);
    EXPECT_EQ(manager.keyerType(), 2);
    hid->unplug(box);
    EXPECT_EQ(manager.keyerType(), 0);
    // Without a box the controller has no keyer to offer, and the manager answers that with the
    // WinKeyer.
    EXPECT_EQ(controller->keyer(), nullptr);

    plugBox();
    EXPECT_EQ(manager.keyerType(), 2);
    set("UseYcccSo2rBoxKeyer", false);
    EXPECT_EQ(manager.keyerType(), 0);
    EXPECT_EQ(manager.keyer(), manager.winKeyer());
}

TEST_F(So2rTest, TheKeyerManagerLetsGoOfAKeyerWhoseControllerGoes)
{
    set("UseYcccSo2rBoxKeyer", true);
    set("UseSo2rMiniInsteadOfBox", true);
    {
        MorseKeyerController manager;
        manager.followSo2rController(controller.get());
        EXPECT_EQ(manager.keyerType(), 1);
        // The controller is still alive here, so this covers a manager that stops following, apart
        // from the case below where the controller itself is destroyed.
        manager.followSo2rController(nullptr); // no longer followed: its keyer is not kept
        EXPECT_EQ(manager.keyerType(), 0);
        EXPECT_EQ(manager.keyer(), manager.winKeyer());
    }
    MorseKeyerController manager;
    manager.followSo2rController(controller.get());
    EXPECT_EQ(manager.keyerType(), 1);
    // Destroyed while the manager still follows it. The calls below, stopSending() above all,
    // would reach a deleted keyer if the manager kept its pointer. TearDown finds the pointer
    // already empty.
    controller.reset(); // the keyer goes with it
    EXPECT_EQ(manager.keyerType(), 0);
    EXPECT_EQ(manager.keyer(), manager.winKeyer());
    manager.stopSending();
}

// ---- the box -------------------------------------------------------------------------------

TEST_F(So2rTest, PluggingInTheBoxQueriesItAndSetsRoutingAndMaps)
{
    EXPECT_EQ(controller->box()->firmwareVersionString(), QStringLiteral("Box is not available"));
    const HidDeviceInfo box = plugBox();
    const QStringList sent = boxSince(0);
    ASSERT_GE(sent.size(), 11);
    // Only the first eleven reports belong to the box. The settings of its keyer, made at the same
    // moment, follow from report 11 on. The last two carry the default maps 0 and 1, each added to
    // 0x30.
    EXPECT_EQ(sent.mid(0, 11), (QStringList{"00 00", "01 01", "00 30", "00 32", "00 31", "00 33", "00 34", "00 35",
                                            "30 00", "34 30", "35 31"}));

    boxSays(box, "00 25");
    // The two hex digits are the two parts of the version: 0x25 reads as 2.5. The value of command
    // 01 is then added after a dash.
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box firmware 2.5"));
    boxSays(box, "01 07");
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box firmware 2.5-7"));
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(QStringLiteral("Found YCCC SO2R Box with firmware Box firmware 2.5-7")));

    boxSays(box, "34 21");
    boxSays(box, "35 13");
    // Values reported by the box are kept as they came, without taking off the 0x30 that is added
    // when sending.
    EXPECT_EQ(controller->box()->so2rMap1(), 0x21);
    EXPECT_EQ(controller->box()->so2rMap2(), 0x13);
}

TEST_F(So2rTest, BlendSendsTheConfigurationAndTheLevelRoundedToEven)
{
    const HidDeviceInfo box = plugBox();
    boxSays(box, "31 00");
    struct Case {
        bool on;
        double percent;
        QStringList sent;
    };
    // Command 0x31 carries the configuration, with 0x08 as the blend bit, and 0x33 the level,
    // where 100 percent is 255. With blend off the level is sent as 0, whatever percentage is
    // stored.
    const QList<Case> cases{
        {false, 50.0, {"31 00", "33 00"}},
        {true, 50.0, {"31 08", "33 7f"}},  // 127.4999...: down
        {true, 10.0, {"31 08", "33 1a"}},  // 25.5, a tie: to even
        {true, 100.0, {"31 08", "33 ff"}},
        {true, 0.0, {"31 08", "33 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        set("SO2RBlend", c.on);
        set("SO2RBlendPercent", c.percent);
        const qsizetype at = boxMark();
        controller->changeBlend();
        EXPECT_EQ(boxSince(at), c.sent);
    }
    // The reported configuration is kept apart from the blend bit.
    boxSays(box, "31 19");
    set("SO2RBlend", false);
    const qsizetype at = boxMark();
    controller->changeBlend();
    // 0x19 holds the blend bit; taking 0x08 off leaves 0x11, so the other reported bits survive
    // the change.
    EXPECT_EQ(boxSince(at), (QStringList{"31 11", "33 00"}));
}

TEST_F(So2rTest, HeldSwitchesAndAnAbsentBoxSendNothing)
{
    // No box is plugged in yet, so both calls must pass without sending anything.
    controller->focusRadio2ForTransmit();
    controller->chooseReceive2();
    EXPECT_TRUE(hid->written().isEmpty());

    const HidDeviceInfo box = plugBox();
    boxSays(box, "32 01"); // transmit switch held on radio 1
    qsizetype at = boxMark();
    controller->focusRadio2ForTransmit();
    // The same mark serves the next check too, so the list there proves that the blocked focus
    // sent nothing and the receive choice sent exactly one report.
    EXPECT_TRUE(boxSince(at).isEmpty());
    controller->chooseReceiveBoth();
    EXPECT_EQ(boxSince(at), QStringList{"30 04"});

    boxSays(box, "32 04"); // receive switch held on radio 1
    at = boxMark();
    controller->chooseReceive2();
    EXPECT_TRUE(boxSince(at).isEmpty());
    controller->focusRadio2ForTransmit();
    // A held receive switch blocks the receive choice but not the transmit focus, the reverse of
    // the case above.
    EXPECT_EQ(boxSince(at), QStringList{"30 03"});
}

TEST_F(So2rTest, RemovingTheBoxDropsItsKeyer)
{
    const HidDeviceInfo box = plugBox();
    ASSERT_NE(controller->box()->keyer(), nullptr);
    hid->unplug(box);
    EXPECT_FALSE(controller->box()->isAvailable());
    EXPECT_FALSE(controller->isAvailable());
    // The keyer belongs to the connection and is gone after the removal, so code using it has to
    // ask the box for it again.
    EXPECT_EQ(controller->box()->keyer(), nullptr);
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box is not available"));
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(QStringLiteral("Disabled YCCC SO2R Box")));
    const qsizetype at = boxMark();
    controller->chooseReceive1();
    EXPECT_TRUE(boxSince(at).isEmpty());
}

TEST_F(So2rTest, ReportsFromAnotherThreadReachTheBoxOnItsOwn)
{
    const HidDeviceInfo box = plugBox();
    std::thread t([&] { hid->report(box, hex("00 31")); });
    t.join();
    // The report was delivered on the other thread, which has ended, yet the box has not acted on
    // it. It waits as an event for this thread, and draining events hands it over.
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box is not available"));
    drainEvents();
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box firmware 3.1"));
}

TEST_F(So2rTest, BadBoxReportsAreLoggedAndIgnored)
{
    DiagnosticCapture log;
    const HidDeviceInfo box = plugBox();
    // One byte and then four: a box report has exactly two, and both wrong sizes must be refused,
    // although the second begins like a valid firmware report.
    hid->report(box, hex("00"));
    hid->report(box, hex("00 25 00 00"));
    EXPECT_EQ(log.count(QStringLiteral("Ignoring element with cookie = 4 and byte count")), 2);
    EXPECT_EQ(controller->firmwareVersionString(), QStringLiteral("Box is not available"));
    // The right size but an unknown command: logged with both bytes in hex.
    boxSays(box, "77 12");
    EXPECT_TRUE(log.contains(QStringLiteral("Unhandled SO2R input command = 0x77 value = 0x12")));
}

// ---- the box keyer -------------------------------------------------------------------------

TEST_F(So2rTest, TheBoxKeyerSendsItsSettingsWhenCreated)
{
    set("WKRadio1Speed", 25);
    set("WKKeyingCompensation", 10);
    set("WKSpeedPotMinimum", 13);
    set("WKSpeedPotRange", 32);
    set("WKKeyMode", QStringLiteral("Iambic B"));
    set("WKContestSpacing", false);
    set("WKAutospace", true);
    set("WKPTTLeadTime", 30);
    set("WKPTTTailTime", 40);
    set("WKWeighting", 50);
    // Plugged in after the settings are stored, because the keyer sends them when it is created.
    plugBox();
    // Most values are the settings in hex: speed 25 is 0x19 and the lead time 30 is 0x1e. The
    // compensation goes out under two commands, and the upper end of the speed pot is minimum plus
    // range, 13 + 32 = 45 = 0x2d.
    EXPECT_EQ(boxSince(11), (QStringList{"11 19", "50 0a", "51 0a", "1e 0d", "1f 2d", "12 10", "54 01", "19 1e",
                                         "1a 28", "1b ff"}));
}

TEST_F(So2rTest, TheBoxKeyerModeAndWeightBytes)
{
    struct Mode {
        QString mode, priority;
        bool ptt, swap;
        quint8 byte;
    };
    set("WKContestSpacing", true);
    // With Iambic B the paddle priority adds 2 for dots or 3 for dashes, but Bug stays at 0x04
    // although dashes are chosen.
    const QList<Mode> modes{
        {"Iambic B", "Normal", false, false, 0x00}, {"Iambic A", "Normal", false, false, 0x20},
        {"Bug", "Dashes", false, false, 0x04},      {"Iambic B", "Dashes", false, false, 0x03},
        {"Iambic B", "Dots", false, false, 0x02},   {"Ultimatic", "Normal", true, true, 0x89},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode.toStdString() + " " + m.priority.toStdString());
        set("WKKeyMode", m.mode);
        set("WKDitDahPriority", m.priority);
        set("WKPTTEnable", m.ptt);
        set("WKPaddleSwap", m.swap);
        EXPECT_EQ(YcccSo2rBoxKeyer::modeByte(), m.byte);
    }
    // The bytes fit the weight times 255 / 100, cut to a whole number, less 128, as a signed byte:
    // 25 gives 63 - 128 = -65, which is 0xBF.
    const QList<std::pair<int, quint8>> weights{{50, 0xFF}, {100, 0x7F}, {0, 0x80}, {25, 0xBF}};
    for (const auto& [w, byte] : weights) {
        set("WKWeighting", w);
        EXPECT_EQ(YcccSo2rBoxKeyer::weightByte(), byte) << w;
    }
    // A change is sent at once.
    set("WKPTTEnable", false);
    set("WKPaddleSwap", false);
    const HidDeviceInfo box = plugBox();
    // Marked after the arrival, so the settings sent at creation are left out. The loops above
    // left other values stored, so both writes below are real changes.
    const qsizetype at = boxMark();
    set("WKWeighting", 50);
    set("WKKeyMode", QStringLiteral("Bug"));
    EXPECT_EQ(boxSince(at), (QStringList{"1b ff", "12 04"}));
    (void)box;
}

TEST_F(So2rTest, TheBoxKeyerChecksEveryEcho)
{
    DiagnosticCapture log;
    set("UseYcccSo2rBoxKeyer", true);
    const HidDeviceInfo box = plugBox();
    YcccSo2rBoxKeyer* keyer = controller->box()->keyer();
    Reports reports;
    keyer->setKeyerDelegate(&reports);
    qsizetype at = boxMark();
    keyer->sendCharacter(QChar('|'));
    keyer->sendCharacter(QChar('a'));
    keyer->sendCharacter(QChar(0x0102)); // would be a command byte: never sent
    // The bar is replaced by a number sign and letters go out in upper case. The message buffer
    // holds the characters as sent, which is what the echoes are compared with.
    EXPECT_EQ(boxSince(at), (QStringList{"13 23", "13 41"}));
    EXPECT_EQ(keyer->messageBuffer(), QStringLiteral("#A"));

    at = boxMark();
    boxSays(box, "1d 23");
    // The echo matches the first character, which leaves the buffer, and the next one waiting is
    // sent.
    EXPECT_EQ(boxSince(at), QStringList{"13 41"});
    boxSays(box, "1d 58");
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: SO2R+ Keyer sent 'X', but expected 'A'. Aborting current message buffer")));
    // A wrong echo sends the abort 15 00 and empties the buffer, so the correct echo that follows
    // finds nothing to match and is logged as well.
    EXPECT_EQ(boxSince(at), (QStringList{"13 41", "15 00"}));
    EXPECT_TRUE(keyer->messageBuffer().isEmpty());
    boxSays(box, "1d 41");
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: SO2R+ Keyer sent 'A', but buffer was empty. Aborting current message buffer")));

    reports.take();
    // The speed byte has its top bit set: 0x9e is 0x80 + 30.
    boxSays(box, "1c 9e");
    boxSays(box, "17 01");
    boxSays(box, "15 01");
    EXPECT_EQ(reports.take(), (QStringList{"speed 30", "char", "stop"}));
    set("UseYcccSo2rBoxKeyer", false);
    // The box keeps its keyer when the setting is switched off, so reports can still be fed to it.
    // The same speed report as before must now be ignored.
    keyer = controller->box()->keyer();
    keyer->setKeyerDelegate(&reports);
    boxSays(box, "1c 9e");
    EXPECT_TRUE(reports.take().isEmpty()) << "the speed pot is followed only while the box keyer is in use";
    boxSays(box, "15 09");
    EXPECT_TRUE(log.contains(QStringLiteral("Unexpected CMD_KEYER_ABORT value: 9")));
}

// ---- the Mini ------------------------------------------------------------------------------

TEST_F(So2rTest, TheMiniOpensFiveSecondsAfterItsPort)
{
    ASSERT_TRUE(peer.ok());
    set("WKKeyingCompensation", 0);
    // The port itself is open at once; what waits for the five seconds is the first byte to the
    // Mini.
    ASSERT_TRUE(enableMini(false));
    EXPECT_TRUE(miniSince(0).isEmpty());
    profile.clock().advance(4.9);
    EXPECT_TRUE(miniSince(0).isEmpty());
    // Makes 5.0 s in all. The reads in between take real time but do not move the fake clock, so
    // the limit is met exactly.
    profile.clock().advance(0.1);
    const QByteArray sent = miniSince(0);
    ASSERT_GE(sent.size(), 10);
    EXPECT_EQ(sent.left(9).toHex(' '), "81 82 84 00 02 00 0b 00 f0");
    // Blend is off by default, and that goes out last, as 86.
    EXPECT_TRUE(sent.endsWith(hex("86")));
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().join('\n').contains(QStringLiteral("Enabled YCCC SO2R Mini")));
    EXPECT_TRUE(controller->isAvailable());
}

TEST_F(So2rTest, TheMiniOpeningAtOnceAndTheKeyerSettings)
{
    ASSERT_TRUE(peer.ok());
    set("WKRadio1Speed", 28);
    set("WKKeyingCompensation", 12);
    set("SO2RBlend", true);
    set("SO2RBlendPercent", 100.0);
    ASSERT_TRUE(enableMini(true));
    const QByteArray expected = hex("81 82 84 00 02 00 0b"
                                    "00 f0 02 1c 03 32 17 32 04 00 01 01 8a"
                                    "05 0d 20 ff 02 00 07 0e 15 10 00 0d 0a 09 06 12 32 12 32 11 0c"
                                    "87 cf cf");
    // The stored settings show up as 02 1c for speed 28 and 11 0c for compensation 12. The end, 87
    // cf cf, is blend on at full level, where c0 would be level 0.
    EXPECT_EQ(miniSince(0).toHex(' '), expected.toHex(' '));
}

TEST_F(So2rTest, TheMiniRoutingBytes)
{
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(enableMini());
    YcccSo2rMini* mini = controller->mini();
    set("UseSo2rMiniInsteadOfBox", true);
    qsizetype at = miniMark();
    controller->chooseReceive1();
    EXPECT_EQ(miniSince(at).toHex(' '), "94") << "before any focus, radio 2 has it";
    at = miniMark();
    controller->focusRadio1ForTransmit();
    controller->chooseReceive1();
    // Focusing radio 1 takes off the 4 that stands for transmitting on radio 2. The receive choice
    // then repeats the same byte, since receive was on radio 1 already.
    EXPECT_EQ(miniSince(at).toHex(' '), "90 90");
    at = miniMark();
    controller->chooseReceiveBoth();
    controller->focusRadio2ForTransmit();
    // Receiving on both adds 2: first 0x92 with transmit on radio 1, then 0x96 once radio 2 has
    // the focus.
    EXPECT_EQ(miniSince(at).toHex(' '), "92 96");

    set("SO2RBlend", true);
    set("SO2RBlendPercent", 0.0);
    at = miniMark();
    controller->changeBlend();
    // Sends 86 for off although the setting still says on: this call goes by its argument, while
    // changeBlend() reads the settings.
    controller->toggleBlend(false);
    EXPECT_EQ(miniSince(at).toHex(' '), "87 c0 c0 86");

    at = miniMark();
    set("MiniIsEnabled", false);
    // The closing bytes must be written before the port closes, or the Mini would not get them.
    EXPECT_EQ(miniSince(at).toHex(' '), "00 03");
    EXPECT_FALSE(mini->isOpen());
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(QStringLiteral("Disabled YCCC SO2R Mini")));

    // Closed: nothing is sent and the routing flags stay.
    at = miniMark();
    controller->chooseReceive2();
    controller->focusRadio1ForTransmit();
    controller->changeBlend();
    EXPECT_TRUE(miniSince(at).isEmpty());
    // These are the choices made before closing, both radios and the focus on radio 2, so the
    // refused calls have left no trace.
    EXPECT_TRUE(mini->receiveOnBoth());
    EXPECT_FALSE(mini->receiveOnRadio2());
    EXPECT_FALSE(mini->transmitRadio1());
}

// ---- the Mini keyer ------------------------------------------------------------------------

TEST_F(So2rTest, TheMiniKeyerCommands)
{
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(enableMini());
    YcccSo2rMiniKeyer* keyer = controller->mini()->keyer();
    Reports reports;
    keyer->setKeyerDelegate(&reports);
    set("WKSpeedPotRange", 32);
    set("WKSpeedPotMinimum", 12);
    qsizetype at = miniMark();
    set("WKSpeedPotMinimum", 13);
    // Changing the minimum from 12 to 13 sends the block with both pot values again, minimum 0x0d
    // and range 0x20.
    EXPECT_EQ(miniSince(at).toHex(' '), "05 0d 20 ff 02 00 07");

    at = miniMark();
    keyer->setSpeed(60);
    // The speed goes out as command 02 with the plain number, 60 = 0x3c, and the delegate is told
    // at once, without an answer from the Mini.
    EXPECT_EQ(miniSince(at).toHex(' '), "02 3c");
    EXPECT_EQ(reports.take(), QStringList{"speed 60"});

    // A negative compensation is not sent.
    at = miniMark();
    set("WKKeyingCompensation", -5);
    set("WKKeyingCompensation", 7);
    EXPECT_EQ(miniSince(at).toHex(' '), "11 07");

    // Break-in, then a stop: 0A still goes out.
    keyer->handleMiniResponse(hex("c2"));
    EXPECT_TRUE(keyer->paddleDidBreakIn());
    at = miniMark();
    keyer->stopSending();
    EXPECT_EQ(miniSince(at).toHex(' '), "0a");
    keyer->handleMiniResponse(hex("c0"));
    // A break begins with c2 and ends with c0. The stop in between is not reported to the
    // delegate, and it does not end the break.
    EXPECT_EQ(reports.take(), (QStringList{"break begin", "break end"}));
}

TEST_F(So2rTest, TheMiniKeyerDecodesWhatTheMiniSends)
{
    DiagnosticCapture log;
    // The keyer exists while the port is closed, so the answers can be fed in directly with no
    // pseudo-terminal.
    YcccSo2rMiniKeyer* keyer = controller->mini()->keyer();
    Reports reports;
    keyer->setKeyerDelegate(&reports);

    // The end of a whole message.
    keyer->sendMessage(QStringLiteral("TU"));
    // c4 marks the Mini as busy and c0 as idle again; the pair tells the end of a message only
    // while one is out.
    keyer->handleMiniResponse(hex("c4 c0"));
    EXPECT_EQ(reports.take(), QStringList{"message"});
    keyer->handleMiniResponse(hex("c4 c0"));
    EXPECT_TRUE(reports.take().isEmpty()) << "no message out: busy stays clear";

    // Echoes count only outside a whole message and only for the last character.
    keyer->sendCharacter(QChar('k'));
    // 4e is not the character sent and is passed over; 4b is K, the upper-case form of the k
    // handed in, and counts once.
    keyer->handleMiniResponse(hex("4e 4b"));
    EXPECT_EQ(reports.take(), QStringList{"char"});
    keyer->sendMessage(QStringLiteral("K"));
    keyer->handleMiniResponse(hex("4b"));
    EXPECT_TRUE(reports.take().isEmpty());

    // Identification, an error byte in the middle, buttons and the speed pot.
    keyer->handleMiniResponse(hex("aa 4d ff aa 69 bb 31 c9 d8 85"));
    // aa comes before each letter of the name and bb before the version, so 4d and 69 make "Mi"
    // although an error byte stands between them.
    EXPECT_EQ(keyer->deviceName(), QStringLiteral("Mi"));
    EXPECT_EQ(keyer->codeVersion(), QStringLiteral("1"));
    EXPECT_EQ(controller->miniIdentification(), QStringLiteral("Mi 1"));
    EXPECT_TRUE(log.contains(QStringLiteral("Mini Keyer error byte")));
    EXPECT_EQ(reports.take(), (QStringList{"button 1", "button 4"}));
    // Buttons are reported during the call, but the speed only once events run. 0x85 is 0x80 + 5,
    // and 5 above the pot's minimum of 13 gives 18.
    drainEvents();
    EXPECT_EQ(reports.take(), QStringList{"speed 18"});

    // A tag at the end of a block, or before 00, drops the rest.
    keyer->handleMiniResponse(hex("bb 00 bb 32"));
    keyer->handleMiniResponse(hex("bb"));
    // Had the rest of the first block been read, 32 would have changed the version to include a 2.
    EXPECT_EQ(keyer->codeVersion(), QStringLiteral("1"));
}

TEST_F(So2rTest, ACharacterRightAfterAStopWaitsByTimerNotBySleeping)
{
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(enableMini());
    YcccSo2rMiniKeyer* keyer = controller->mini()->keyer();
    keyer->stopSending();
    profile.clock().advance(0.05);
    // The mark comes after the stop, so its own 0a is not counted among the waiting characters.
    qsizetype at = miniMark();
    keyer->sendCharacter(QChar('T'));
    keyer->sendCharacter(QChar('E'));
    keyer->sendCharacter(QChar(0x0102));
    EXPECT_TRUE(miniSince(at).isEmpty()) << "handed over 50 ms after the stop: not yet";
    profile.clock().advance(0.099);
    EXPECT_TRUE(miniSince(at).isEmpty());
    // Completes 0.1 s since the characters were handed over and 0.15 s since the stop. Both leave
    // together, in order, without the third one, which lies outside the range that can be sent.
    profile.clock().advance(0.001);
    EXPECT_EQ(miniSince(at).toHex(' '), "54 45");

    keyer->stopSending();
    profile.clock().advance(0.2);
    at = miniMark();
    keyer->sendCharacter(QChar('R'));
    EXPECT_EQ(miniSince(at).toHex(' '), "52") << "0.2 s after the stop: at once";

    // A stop drops characters still waiting.
    keyer->stopSending();
    keyer->sendCharacter(QChar('X'));
    // X is still waiting at this point and the first stop's byte lies before the mark, so the
    // single 0a below comes from the second stop.
    at = miniMark();
    keyer->stopSending();
    profile.clock().advance(0.2);
    EXPECT_EQ(miniSince(at).toHex(' '), "0a");
}

// ---- the Mini's port -----------------------------------------------------------------------

TEST_F(So2rTest, EnablingWithoutAPortOrWithAVanishedOne)
{
    set("MiniPortName", QStringLiteral("None"));
    set("MiniIsEnabled", true);
    drainEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts[0].messageText, QStringLiteral("Select a Mini port before Enabling."));
    // The refused enabling is also taken back in the settings, so they do not claim an open Mini.
    EXPECT_FALSE(get("MiniIsEnabled").toBool());

    set("MiniPortName", QStringLiteral("/dev/ttyQL-no-such-port"));
    set("MiniIsEnabled", true);
    drainEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 2);
    EXPECT_EQ(profile.alerts().alerts[1].messageText,
              QStringLiteral("Mini port /dev/ttyQL-no-such-port isn't available."));
    EXPECT_TRUE(profile.alerts().alerts[1].informativeText.contains(QStringLiteral("/dev/serial/by-id")));
    // A port that cannot be found is forgotten as well, so the next attempt ends in the request to
    // select one.
    EXPECT_EQ(get("MiniPortName").toString(), QStringLiteral("None"));
    EXPECT_FALSE(get("MiniIsEnabled").toBool());
}

TEST_F(So2rTest, ALostPortIsReopenedAfterTheDelayOrReported)
{
    ASSERT_TRUE(peer.ok());
    set("DelayedReEnableSerial", 5.0);
    ASSERT_TRUE(enableMini());
    SerialPort* port = controller->mini()->serialPort();
    // The removal is announced by hand and the port closed afterwards, in place of a device really
    // going away. The announcement has to come first here, while the port is still open.
    controller->mini()->serialPortWasRemovedFromSystem(port);
    port->close();
    EXPECT_FALSE(get("MiniIsEnabled").toBool());
    EXPECT_FALSE(controller->mini()->isOpen());
    profile.clock().advance(4.9);
    EXPECT_FALSE(controller->mini()->isOpen());
    // Reaches the 5.0 s set above. The Mini is reopened and its setting switched back on without
    // the user being asked.
    profile.clock().advance(0.1);
    EXPECT_TRUE(controller->mini()->isOpen());
    EXPECT_TRUE(get("MiniIsEnabled").toBool());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().join('\n').contains(
        QStringLiteral("Serial port for YCCC SO2R Mini is about to restart")));

    set("DelayedReEnableSerial", 0.0);
    // Fetched again because the Mini was reopened in between; the pointer taken earlier may no
    // longer be its port.
    port = controller->mini()->serialPort();
    controller->mini()->serialPortWasRemovedFromSystem(port);
    port->close();
    // A delay of 0 means no reopening, and running the clock well past the earlier delay shows
    // that none is waiting.
    profile.clock().advance(10);
    drainEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts[0].messageText,
              QStringLiteral("The port being used by YCCC SO2R Mini disappeared while in use."));
    EXPECT_FALSE(get("MiniIsEnabled").toBool());
    EXPECT_FALSE(controller->mini()->isOpen());
}

TEST_F(So2rTest, AHungUpPtyIsAVanishedPort)
{
    ASSERT_TRUE(peer.ok());
    set("DelayedReEnableSerial", 0.0);
    ASSERT_TRUE(enableMini());
    // Here the loss comes from the system itself: closing the other end hangs up the line. The
    // port notices this in real time, so the test waits for it instead of moving the fake clock.
    peer.closeMaster();
    EXPECT_TRUE(waitUntil([&] { return !controller->mini()->isOpen(); }));
    drainEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_FALSE(get("MiniIsEnabled").toBool());
}
