// The amplifier controller on the radio hub: its settings and type table, the simulated
// amplifier, drive power per amplifier state, band and mode, the forward-power peak, and both
// amplifiers through quit, re-enabling, sleep, wake, a pulled cable and a change of type.
#include <gtest/gtest.h>

#include <QVariantMap>

#include "platform/AlertPresenter.h"
#include "platform/StatusLog.h"
#include "radio/PhantomRadio.h"
#include "station/AmplifierBases.h"
#include "station/AmplifierDrivers.h"
#include "station/AmplifierTestSupport.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"

using namespace amptest;

namespace {

using AmplifierControllerTest = AmplifierFixture;

// Indexes count from 0 while settings and alerts count from 1: hub radio 0 belongs to amplifier 0,
// whose keys begin with "Amplifier1".
Radio* radio1(radiotest::HubFixture& f)
{
    return f.hub->radio(0);
}

} // namespace

TEST_F(AmplifierControllerTest, AFreshProfileHasEveryKeyOfBothAmplifiersAndTheTypeMenuListsEightTypes)
{
    // Eleven suffixes, sampled below from one amplifier or the other, exist for both, and the
    // DrivePowers table is shared: 2 × 11 + 1 = 23. A new setting per amplifier raises the number
    // by two.
    EXPECT_EQ(AmplifierController::defaults().size(), 23);
    const struct {
        const char* key;
        QVariant value;
    } expected[] = {
        {"Amplifier1IsOpen", false},
        {"Amplifier1Type", QStringLiteral("Phantom")},
        {"Amplifier2PortName", QStringLiteral("None")},
        {"Amplifier2IsConnectedAtQuit", false},
        {"Amplifier1IsConnectedAtSleep", false},
        {"Amplifier2AutomaticallySetDrivePowerIsEnabled", false},
        {"Amplifier1PowerOnState", false},
        {"Amplifier2OperateModeState", false},
        {"Amplifier1HasATUTune", false},
        {"Amplifier2HasForwardPower", false},
        {"Amplifier1ForwardPower", 0.0},
        {"DrivePowers", QVariantMap()},
    };
    for (const auto& e : expected)
        EXPECT_EQ(defaults().value(QString::fromLatin1(e.key)), e.value) << e.key;
    // The comparison is exact, order included, and "KPA1500" sorts before "KPA500" because the
    // text is compared and not the number. These names are also what the Type setting stores, so
    // renaming one makes profiles that hold the old name unrecognized.
    EXPECT_EQ(AmplifierController::amplifierTypeNames(),
              (QStringList{"ACOM 2000A", "Alpha 87A", "KPA1500 Serial", "KPA1500 TCP", "KPA500", "Phantom",
                           "Phantom One", "Phantom Two"}));
}

TEST_F(AmplifierControllerTest, TheSimulatedAmplifierNeedsNoPortAndEnablingSaysSo)
{
    // The settings have to be written before the first controller() call, because SetUp discarded
    // the shared controller and that call makes a new one, with its drivers, from what is stored.
    configure(0, "Phantom One", "None");
    controller()->toggleEnable(0, true);
    EXPECT_TRUE(controller()->amplifier(0)->isOpen());
    EXPECT_TRUE(flag(0, "IsOpen"));
    EXPECT_TRUE(alertTexts().isEmpty());
    EXPECT_TRUE(status().contains("Enabled Amplifier 1 of type Phantom One")) << status().join('\n').toStdString();
    // "Phantom One" is a type name of its own but is served by the same driver class as "Phantom".
    EXPECT_NE(dynamic_cast<PhantomAmplifier*>(controller()->driver(0)), nullptr);
}

// What a freshly made simulated amplifier reports when it is enabled: its stored power state
// and whether it was put in standby before.
TEST_F(AmplifierControllerTest, EnablingTheSimulatedAmplifierReportsOnlyWhatDiffersFromPowerOnInOperate)
{
    // A driver that comes up powered and operating has nothing to add to "open". A stored power of
    // false adds "power", and an earlier standby adds "operate", because enabling puts the
    // amplifier back in operate.
    const struct {
        bool storedPower;
        bool standbyFirst;
        QStringList calls;
    } cases[] = {
        {true, false, {"open"}},
        {false, false, {"open", "power"}},
        {true, true, {"open", "operate"}},
    };
    for (const auto& c : cases) {
        // The key is the type name followed by "PowerState", so "Phantom" gives PhantomPowerState
        // and "Phantom Two", further down, gives "Phantom TwoPowerState" with its space kept.
        defaults().setBool("PhantomPowerState", c.storedPower);
        RecordingDelegate rec;
        PhantomAmplifier amp("Phantom", "Amplifier1PortName", 0, &rec);
        if (c.standbyFirst)
            amp.toggleOperateMode();
        // toggleOperateMode() has already reported its own change. Dropping that leaves just what
        // enable() reports.
        rec.calls.clear();
        amp.enable();
        EXPECT_EQ(rec.calls, c.calls) << c.storedPower << c.standbyFirst;
        // This holds for the standby case too: enabling does not restore standby, whereas the
        // stored power state is kept as it was.
        EXPECT_EQ(amp.operateState, 1);
        EXPECT_EQ(amp.powerState, c.storedPower ? 1u : 0u);
    }
    // The power state survives under the type's own key.
    RecordingDelegate rec;
    // This driver is never enabled, so toggling the power works on a closed amplifier, stores the
    // new state and reports "power" without an "open".
    PhantomAmplifier two("Phantom Two", "Amplifier2PortName", 1, &rec);
    two.togglePoweredOn();
    EXPECT_TRUE(defaults().boolean("Phantom TwoPowerState"));
    EXPECT_EQ(rec.calls, QStringList{"power"});
}

TEST_F(AmplifierControllerTest, AnUnknownStoredTypeIsAnnouncedAndReplacedByTheSimulatedAmplifier)
{
    // The type is checked while the controller is being made, so the alert is there as soon as
    // controller() returns and no enable is needed.
    configure(0, "Foo", "None");
    AmplifierController* c = controller();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts[0].messageText, "Unrecognized amplifier type Foo.");
    EXPECT_EQ(profile.alerts().alerts[0].informativeText,
              "The amplifier type name may have changed or is no longer supported. Using Phantom Amplifier.");
    // The replacement is written back to the settings, so the next controller finds a known type
    // and has nothing to announce.
    EXPECT_EQ(defaults().string("Amplifier1Type"), "Phantom");
    EXPECT_NE(dynamic_cast<PhantomAmplifier*>(c->driver(0)), nullptr);
}

TEST_F(AmplifierControllerTest, ASerialAmplifierWithoutAPortIsRefusedAndAVanishedPortIsForgottenSilently)
{
    configure(0, "KPA500", "None");
    controller()->toggleEnable(0, true);
    EXPECT_EQ(alertTexts(), QStringList{"Select an Amplifier 1 port before Enabling."});
    EXPECT_FALSE(flag(0, "IsOpen"));

    // The second half compares the whole list of alerts, so the refusal above must not be in it.
    profile.alerts().alerts.clear();
    configure(1, "Alpha 87A", "usb-gone");
    // The controller and its second driver already exist, made with the default type. Writing the
    // settings alone would not replace that driver; choosing the type does.
    controller()->chooseAmplifierType(1, "Alpha 87A");
    controller()->toggleEnable(1, true);
    // The port registry says the port is gone; the amplifier adds nothing of its own.
    EXPECT_EQ(alertTexts(), QStringList{"The port usb-gone is not available."});
    // The vanished name is replaced by "None", the value that stands for no port chosen.
    EXPECT_EQ(defaults().string("Amplifier2PortName"), "None");
    EXPECT_FALSE(flag(1, "IsOpen"));
    EXPECT_FALSE(controller()->amplifier(1)->isOpen());
}

// ---- drive power ----

class DrivePowerTest : public AmplifierFixture {
protected:
    // The radio starts on 20 m CW with 50 as its power. That is neither of the fallback values, 25
    // and 100, so a power that was set can be told from one left alone.
    void SetUp() override
    {
        AmplifierFixture::SetUp();
        radio1(*this)->changeReceiveFrequency(14'025'000, 14'025'000, "CW");
        radio1(*this)->setTransmitPower(50);
    }
    QVariantMap table() { return defaults().dictionary("DrivePowers"); }
};

TEST_F(DrivePowerTest, TheKeyNamesTypeStateBandAndModeAndAMissingEntryGivesTwentyFiveOrAHundred)
{
    configure(0, "KPA500", "None");
    AmplifierController* c = controller();
    Amplifier* amp = c->driver(0);
    // The key is built from the driver's present operateState, so the test can set the field on a
    // closed amplifier and needs no peer.
    amp->operateState = 1;
    EXPECT_EQ(c->drivePowerKey(0), "KPA500_Operate_20m_CW");
    // Without an entry the state decides: operate falls back to 25, standby to 100. A wrong state
    // would therefore give four times the intended drive.
    EXPECT_EQ(c->drivePowerForKey(c->drivePowerKey(0), 0), QVariant(25));
    amp->operateState = 0;
    EXPECT_EQ(c->drivePowerKey(0), "KPA500_Standby_20m_CW");
    EXPECT_EQ(c->drivePowerForKey(c->drivePowerKey(0), 0), QVariant(100));
    // The entry is written behind the controller's back and still found, so the table is read from
    // the settings at each lookup and not kept from when the controller was made.
    defaults().setValue("DrivePowers", QVariantMap{{"KPA500_Standby_20m_CW", 60}});
    EXPECT_EQ(c->drivePowerForKey(c->drivePowerKey(0), 0), QVariant(60));
}

TEST_F(DrivePowerTest, SavingStoresTheRadiosPowerAndARadioWithoutOneRemovesTheEntry)
{
    configure(0, "Phantom", "None");
    // The amplifier has to be on, since one that is switched off has nothing saved for it.
    defaults().setBool("PhantomPowerState", true);
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    c->saveAmplifierDrivePower(0);
    EXPECT_EQ(table(), (QVariantMap{{"Phantom_Operate_20m_CW", 50}}));
    // An invalid QVariant stands for a radio that gives no power. Saving then removes the old 50
    // for this key instead of leaving a stale value behind.
    radio1(*this)->setTransmitPower(QVariant());
    c->saveAmplifierDrivePower(0);
    EXPECT_TRUE(table().isEmpty());

    // Outside every band there is no key: nothing is saved and nothing is set.
    radio1(*this)->setTransmitPower(70);
    // 12 MHz lies between the 30 m and 20 m bands, so the key has no band part and comes out
    // empty.
    static_cast<PhantomRadio*>(radio1(*this))->setTransmitFrequency(12'000'000);
    EXPECT_TRUE(c->drivePowerKey(0).isEmpty());
    c->saveAmplifierDrivePower(0);
    EXPECT_TRUE(table().isEmpty());
    // Automatic setting is turned on here so that the unchanged 70 is due to the empty key and not
    // to a disabled option.
    defaults().setBool("Amplifier1AutomaticallySetDrivePowerIsEnabled", true);
    c->changeTransmitPowerForAmplifier(0);
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(70));
}

TEST_F(DrivePowerTest, AnAmplifierSwitchedOffHasItsDrivePowerNeitherSavedNorSet)
{
    configure(0, "Phantom", "None");
    defaults().setBool("PhantomPowerState", false);
    defaults().setBool("Amplifier1AutomaticallySetDrivePowerIsEnabled", true);
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    c->saveAmplifierDrivePower(0);
    EXPECT_TRUE(table().isEmpty());
    // Automatic setting is on and the band does change, yet the 50 stays, because the amplifier is
    // off.
    radio1(*this)->changeReceiveFrequency(7'025'000, 7'025'000, "CW");
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(50));
    // Switched on, the next band change sets the operate power.
    c->changePowerOn(0);
    // Switching on is stored in the PowerOnState flag. Going back to 20 m then looks up
    // Phantom_Operate_20m_CW, which has no entry because nothing was saved while the amplifier was
    // off, and so gives 25.
    EXPECT_TRUE(flag(0, "PowerOnState"));
    radio1(*this)->changeReceiveFrequency(14'025'000, 14'025'000, "CW");
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(25));
}

// A KPA500 that has said it is on but not yet whether it operates gets no drive power: the
// standby power would overdrive it if it operated. Once it tells, the operate power is set.
TEST_F(DrivePowerTest, NoDrivePowerIsSetUntilTheAmplifierHasToldBothPowerAndOperate)
{
    ScriptedKpa peer;
    ASSERT_TRUE(peer.pty.ok());
    // A silent peer collects the driver's queries without answering, so the driver learns just
    // what the test sends by hand, one reply at a time.
    peer.silent = true;
    listPort("usb-KPA500", peer.pty);
    configure(0, "KPA500", "usb-KPA500");
    defaults().setBool("Amplifier1AutomaticallySetDrivePowerIsEnabled", true);
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    ASSERT_TRUE(c->amplifier(0)->isOpen());
    peer.pty.send("^ON1;");
    // The stored flag shows that the reply was parsed. Tuning before that would test an amplifier
    // that had told nothing yet.
    ASSERT_TRUE(waitFor([&] { return flag(0, "PowerOnState"); }, peer));
    radio1(*this)->changeReceiveFrequency(7'025'000, 7'025'000, "CW");
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(50));
    peer.pty.send("^OS1;");
    ASSERT_TRUE(waitFor([&] { return flag(0, "OperateModeState"); }, peer));
    // No band change comes between the reply and this check: learning the operate state sets the
    // power by itself. The radio is on 40 m with no entry for operate, hence 25.
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(25));
    // In standby with a stored entry, a band change sets the entry.
    defaults().setValue("DrivePowers", QVariantMap{{"KPA500_Standby_20m_CW", 80}});
    peer.pty.send("^OS0;");
    ASSERT_TRUE(waitFor([&] { return !flag(0, "OperateModeState"); }, peer));
    radio1(*this)->changeReceiveFrequency(14'025'000, 14'025'000, "CW");
    // The key is now KPA500_Standby_20m_CW, so the stored 80 is used in place of the standby
    // fallback of 100.
    EXPECT_EQ(radio1(*this)->transmitPower(), QVariant(80));
}

// ---- forward power ----

TEST_F(AmplifierControllerTest, TheForwardPowerDisplayHoldsItsPeakWhileAnythingPlaysOrTheRadioTransmits)
{
    ScriptedKpa peer;
    ASSERT_TRUE(peer.pty.ok());
    peer.silent = true;
    listPort("usb-KPA1500", peer.pty);
    configure(0, "KPA1500 Serial", "usb-KPA1500");
    bool cwPlaying = false;
    AmplifierController* c = controller();
    // The provider captures cwPlaying by reference, so assigning the variable later changes what
    // the controller is told.
    c->setCwMessageIsPlayingProvider([&] { return cwPlaying; });
    c->toggleEnable(0, true);
    ASSERT_TRUE(c->amplifier(0)->isOpen());
    EXPECT_TRUE(flag(0, "HasForwardPower"));
    EXPECT_TRUE(flag(0, "HasATUTune"));
    int reports = 0;
    QObject::connect(c, &AmplifierController::amplifierStateChanged, c, [&](int) { ++reports; });
    // Sends one reply and waits until the count of state changes has risen. The count is taken
    // before sending, so the value read afterwards already includes this reply.
    const auto report = [&](const QByteArray& reply) {
        const int before = reports;
        peer.pty.send(reply);
        return waitFor([&] { return reports > before; }, peer);
    };
    ASSERT_TRUE(report("^PWK0800;"));
    ASSERT_TRUE(report("^PWK0500;"));
    // A lower reading that is not zero does not replace the peak, even with nothing playing: 500
    // after 800 still shows 800.
    EXPECT_EQ(c->shownForwardPower(0), 800);
    cwPlaying = true;
    // From here each zero arrives with exactly one of three conditions true: a CW message playing,
    // the radio transmitting, the voice synthesizer playing. Each alone has to keep the 800.
    ASSERT_TRUE(report("^PWK0000;"));
    EXPECT_EQ(c->shownForwardPower(0), 800);
    cwPlaying = false;
    radio1(*this)->setIsTransmitting(true);
    ASSERT_TRUE(report("^PWK0000;"));
    EXPECT_EQ(c->shownForwardPower(0), 800);
    radio1(*this)->setIsTransmitting(false);
    hub->voicesynthIsPlaying = true;
    ASSERT_TRUE(report("^PWK0000;"));
    EXPECT_EQ(c->shownForwardPower(0), 800);
    hub->voicesynthIsPlaying = false;
    // With the three conditions false, the same zero ends the peak and is also stored as the
    // forward power.
    ASSERT_TRUE(report("^PWK0000;"));
    EXPECT_EQ(c->shownForwardPower(0), 0);
    EXPECT_EQ(defaults().doubleValue("Amplifier1ForwardPower"), 0.0);
}

// ---- lifecycle ----

TEST_F(AmplifierControllerTest, QuitRemembersTheEnabledAmplifierAndTheNextLaunchEnablesItAgain)
{
    configure(0, "Phantom", "None");
    configure(1, "Phantom Two", "None");
    controller()->toggleEnable(0, true);
    bool windowShown = true;
    controller()->setWindowHooks([&] { return windowShown; }, [] {});
    controller()->quit();
    EXPECT_TRUE(flag(0, "IsConnectedAtQuit"));
    EXPECT_FALSE(flag(1, "IsConnectedAtQuit"));
    EXPECT_TRUE(defaults().boolean("AmplifierWindowIsOpenAtQuit"));
    // The drivers stay as they are at quit.
    EXPECT_TRUE(controller()->amplifier(0)->isOpen());

    // Discarding the controller and both amplifiers stands for the end of the program. The
    // settings survive, so the next controller() call starts as a new launch would.
    discardAmplifiers();
    int shown = 0;
    controller()->setWindowHooks([] { return false; }, [&] { ++shown; });
    // The type alone does not open an amplifier: the second one is configured too, but its
    // IsConnectedAtQuit is false and it stays closed.
    controller()->reenable();
    controller()->reopenWindow();
    EXPECT_TRUE(controller()->amplifier(0)->isOpen());
    EXPECT_FALSE(controller()->amplifier(1)->isOpen());
    EXPECT_EQ(shown, 1);
}

TEST_F(AmplifierControllerTest, SleepClosesBothAmplifiersAndWakeOpensTheOnesThatWereEnabled)
{
    ScriptedKpa peer;
    ASSERT_TRUE(peer.pty.ok());
    listPort("usb-KPA500", peer.pty);
    configure(0, "KPA500", "usb-KPA500");
    configure(1, "Phantom Two", "None");
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    ASSERT_TRUE(c->amplifier(0)->isOpen());
    c->sleep();
    // The flag holds the state from before sleep closed the port. Taken after the close it would
    // be false, and waking would open nothing.
    EXPECT_TRUE(flag(0, "IsConnectedAtSleep"));
    EXPECT_FALSE(flag(1, "IsConnectedAtSleep"));
    EXPECT_FALSE(c->amplifier(0)->isOpen());
    EXPECT_TRUE(waitFor([&] { return peer.pty.hungUp(); }, peer));
    EXPECT_TRUE(status().contains("Disabled Amplifier 1 of type KPA500"));
    c->awake();
    EXPECT_TRUE(c->amplifier(0)->isOpen());
    EXPECT_FALSE(c->amplifier(1)->isOpen());
    // Empties what the peer has collected so far, so the count below is made up of commands that
    // came after waking.
    peer.clear();
    // The test clock moves by hand, so the driver's next status query falls due without a real
    // second of waiting.
    profile.clock().advance(1.0);
    EXPECT_TRUE(waitFor([&] { return peer.count("^OS") + peer.count("^ON") >= 1; }, peer));
}

TEST_F(AmplifierControllerTest, APulledCableAlertsAndClearsTheEnableExceptWhileQuitting)
{
    for (bool quitting : {false, true}) {
        discardAmplifiers();
        ScriptedKpa peer;
        ASSERT_TRUE(peer.pty.ok());
        // The two rounds use different port names, because the entry listed in the first round is
        // not removed before the second.
        listPort(quitting ? "usb-KPA500-b" : "usb-KPA500-a", peer.pty);
        configure(0, "KPA500", quitting ? "usb-KPA500-b" : "usb-KPA500-a");
        profile.alerts().alerts.clear();
        AmplifierController* c = controller();
        c->toggleEnable(0, true);
        ASSERT_TRUE(c->amplifier(0)->isOpen());
        if (quitting)
            c->quit();
        // Closing the master side hangs up the driver's side of the pseudo-terminal, as a pulled
        // cable would. The peer is not pumped after this, since it has nothing left to read from.
        peer.pty.closeMaster();
        ASSERT_TRUE(waitFor([&] { return !c->amplifier(0)->isOpen(); }));
        if (quitting) {
            EXPECT_TRUE(alertTexts().isEmpty());
            // The loss must not undo what quit recorded, or the next launch would not enable the
            // amplifier again.
            EXPECT_TRUE(flag(0, "IsConnectedAtQuit"));
        } else {
            EXPECT_EQ(alertTexts(), QStringList{"Amplifier 1 disappeared while in use."});
            EXPECT_EQ(profile.alerts().alerts[0].informativeText,
                      "Perhaps the cable was unplugged or the device was turned off. Choose Enable in the "
                      "Amplifiers Window after restoring the connection.");
            EXPECT_FALSE(flag(0, "IsOpen"));
        }
    }
}

// Choosing another type lets the driver before go of its port first.
TEST_F(AmplifierControllerTest, ChangingTheTypeClosesTheDriverBeforeAndClearsTheEnable)
{
    ScriptedKpa peer;
    ASSERT_TRUE(peer.pty.ok());
    listPort("usb-KPA500", peer.pty);
    configure(0, "KPA500", "usb-KPA500");
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    ASSERT_TRUE(c->amplifier(0)->isOpen());
    // Kept for comparing addresses and not used otherwise, since the change of type replaces the
    // driver.
    Amplifier* before = c->driver(0);
    c->chooseAmplifierType(0, "Alpha 87A");
    EXPECT_NE(c->driver(0), before);
    EXPECT_NE(dynamic_cast<AmplifierAlpha87*>(c->driver(0)), nullptr);
    EXPECT_FALSE(flag(0, "IsOpen"));
    EXPECT_TRUE(status().contains("Disabled Amplifier 1 of type KPA500"));
    EXPECT_TRUE(waitFor([&] { return peer.pty.hungUp(); }, peer));
    // The port is free for the new driver.
    c->toggleEnable(0, true);
    EXPECT_TRUE(c->amplifier(0)->isOpen());
    // The port name survives the change of type, so enabling needs no new choice. The line now has
    // the Alpha's settings: 4800 baud, 8 data bits, no parity, 1 stop bit.
    EXPECT_EQ(c->driver(0)->connectionProperties, "4800 8N1");
}

// The amplifier follows its own radio: radio 1's new band reaches amplifier 1 only.
TEST_F(AmplifierControllerTest, TheAlphaFollowsTheBandOfItsOwnRadio)
{
    ScriptedAlpha alpha;
    ASSERT_TRUE(alpha.pty.ok());
    listPort("usb-Alpha", alpha.pty);
    configure(0, "Alpha 87A", "usb-Alpha");
    AmplifierController* c = controller();
    c->toggleEnable(0, true);
    ASSERT_TRUE(waitFor([&] { return flag(0, "OperateModeState") && flag(0, "PowerOnState"); }, alpha));
    // The driver first has to know the amplifier's own band, 3 as scripted, so that the move to 20
    // m is a change from a known state.
    ASSERT_TRUE(waitFor([&] { return static_cast<AmplifierAlpha87*>(c->driver(0))->band() == 3; }, alpha));
    alpha.clear();
    // The other radio is tuned first. Had its band been passed on, "BAND 7" would have gone out
    // ahead of the "BAND 5" that is waited for, so its absence afterwards means something.
    hub->radio(1)->changeReceiveFrequency(21'025'000, 21'025'000, "CW");
    radio1(*this)->changeReceiveFrequency(14'250'000, 14'250'000, "CW");
    ASSERT_TRUE(waitFor([&] { return alpha.count("BAND 5") == 1; }, alpha));
    EXPECT_EQ(alpha.count("BAND 7"), 0);
}
