/*
 * Checks how the hub reacts when a radio stays silent, loses its port, cannot open it or reports
 * an error. A pseudo-terminal stands in for the serial device and a fake clock drives the
 * timeouts, so seconds pass without waiting, while bytes on the terminal arrive in real time and
 * must be waited for. Results are read from the enabled flag in the settings, the recorded alerts,
 * the status log and the state of the port.
 */
#include "RadioHubFixture.h"

using namespace radiotest;

namespace {
struct SerialHub : HubFixture {
    std::unique_ptr<PtyPeer> peer = std::make_unique<PtyPeer>();
    std::unique_ptr<ScriptedDriverScope> scope = std::make_unique<ScriptedDriverScope>();
    void SetUp() override
    {
        HubFixture::SetUp();
        ASSERT_TRUE(peer->ok());
        ports->add("usb-k3", peer->path());
        // The registry learns of the added port only by configuring again, and that has to happen
        // before a radio is enabled on it.
        registry->configureSerialPorts();
        defaults().setString("Radio1TypeName", "K3");
        defaults().setString("Radio1PortName", "usb-k3");
    }
    void enableRadio1()
    {
        defaults().setBool("Radio1IsEnabled", true);
        // The flag is read back because the hub clears it when enabling fails. The wait for three
        // bytes lets the first poll, "IF;", reach the peer before a test goes on.
        ASSERT_TRUE(defaults().boolean("Radio1IsEnabled"));
        ASSERT_TRUE(registry->portsArray().first()->isOpen());
        peer->waitForBytes(3);
    }
    void replug()
    {
        peer = std::make_unique<PtyPeer>();
        // The port keeps its name but gets the new peer's path, as a device that is plugged in
        // again. Radio 1's port setting therefore still matches.
        ports->ports = {{"usb-k3", peer->path()}};
        registry->configureSerialPorts();
    }
};

// Answers each alert by first letting the test do something while it is open.
class ReentrantAlerts : public AlertRecorder {
public:
    std::function<void()> whileOpen;
    int runModal(const Alert& a) override
    {
        // The hook is emptied before it runs, so an alert raised from inside it is just recorded
        // and does not start the hook again.
        if (auto fn = std::exchange(whileOpen, {}))
            fn();
        return AlertRecorder::runModal(a);
    }
};
} // namespace

TEST_F(SerialHub, ASilentRadioIsDisabledWithTheTimeOfTheTimeout)
{
    enableRadio1();
    EXPECT_TRUE(status().contains("Enabled Radio 1 of type K3"));
    // The peer never answers, so moving the clock by 10 seconds reaches the timeout at once. The
    // alert's time, 00:00:10Z, comes from the same clock, which started at midnight.
    profile.clock().advance(10.0);
    ASSERT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});
    EXPECT_EQ(profile.alerts().alerts[0].informativeText,
              "The timeout occurred at 2024-01-01 00:00:10Z. The radio has been disabled.\nEnable it again in "
              "the Radios window (Radio ▸ Radios…).");
    EXPECT_EQ(profile.alerts().alerts[0].buttons, QStringList{"OK"});
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
    // Disabling must also release the port, or the device would stay occupied by a radio that is
    // off.
    EXPECT_FALSE(registry->portsArray().first()->isOpen());
    EXPECT_TRUE(status().contains("Disabled Radio 1 of type K3"));
    // A late report for the already disabled radio raises nothing more.
    hub->radioDidNotRespond(0, 10.0);
    hub->radioDidEncounterError(0, QLError::make("late"));
    EXPECT_EQ(profile.alerts().alerts.size(), 1);
}

TEST_F(SerialHub, APeerThatAnswersKeepsTheRadioEnabled)
{
    enableRadio1();
    // Sixty rounds of 0.5 s make 30 s of clock time, three times the 10 s after which a silent
    // radio is disabled.
    for (int i = 0; i < 60; ++i) {
        peer->send("IF00014025000;");
        // The answer travels through a real terminal while the clock is fake. Waiting until the
        // driver has reset its poll count ensures the answer was handled before time moves on.
        ASSERT_TRUE(waitUntil([&] { return ScriptedRadio::instances().last()->accumulatedPollCount == 0; }));
        profile.clock().advance(0.5);
    }
    EXPECT_TRUE(defaults().boolean("Radio1IsEnabled"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

TEST_F(SerialHub, PortRemovalFollowsDelayedReEnableSerial)
{
    struct Case {
        double delay;
        bool alert;
        bool restarted;
    };
    // A delay of 0 shows the alert and leaves the radio off, 2.5 restarts it without an alert, and
    // a negative delay does neither.
    for (const Case& c : {Case{0.0, true, false}, Case{2.5, false, true}, Case{-1.0, false, false}}) {
        SCOPED_TRACE(c.delay);
        profile.alerts().alerts.clear();
        StatusLog::shared().clear();
        defaults().setDouble("DelayedReEnableSerial", c.delay);
        enableRadio1();
        peer->closeMaster();
        // The loss of the port is noticed through real events, so the test waits for the hub to
        // clear the flag instead of moving the clock.
        ASSERT_TRUE(waitUntil([&] { return !defaults().boolean("Radio1IsEnabled"); }));
        EXPECT_EQ(!profile.alerts().alerts.isEmpty(), c.alert);
        if (c.alert) {
            EXPECT_EQ(alertTexts(), QStringList{"The port usb-k3 for K3 disappeared while in use."});
        }
        replug();
        // 2.49 s is just short of the 2.5 s delay and the next 0.01 s completes it. The radio must
        // be off before that point and, in the 2.5 case alone, on after it.
        profile.clock().advance(2.49);
        EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
        profile.clock().advance(0.01);
        EXPECT_EQ(defaults().boolean("Radio1IsEnabled"), c.restarted);
        EXPECT_EQ(status().contains("Serial port for Radio 1 of type K3 is about to restart"), c.restarted);
        if (c.restarted) {
            EXPECT_TRUE(registry->portsArray().first()->isOpen());
            EXPECT_EQ(peer->waitForBytes(3), QByteArray("IF;"));
            // The next case has to begin with a disabled radio. In the cases without a restart it
            // is already off.
            defaults().setBool("Radio1IsEnabled", false);
        }
    }
}

TEST_F(SerialHub, NoRestartForARadioThatWasNotEnabledOnThePort)
{
    defaults().setDouble("DelayedReEnableSerial", 2.5);
    // Enabled through the hub's own path but removal reported after the user disabled it.
    enableRadio1();
    defaults().setBool("Radio1IsEnabled", false);
    // The removal is handed to the hub directly, after the user's own disable. The 3 seconds that
    // follow exceed the 2.5 s delay, so a restart wrongly planned here would show up as a set
    // flag.
    hub->portWasRemovedFromSystem(registry->portsArray().first(), 0);
    profile.clock().advance(3.0);
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

TEST_F(SerialHub, APortThatCannotBeOpenedIsACommunicationError)
{
    // The port is still listed under its name but its path does not exist, so the failure comes
    // from opening it and not from looking it up.
    ports->ports = {{"usb-k3", profile.root() + "/no-such-tty"}};
    registry->configureSerialPorts();
    defaults().setBool("Radio1IsEnabled", true);
    ASSERT_EQ(alertTexts(), QStringList{"Radio 1 (K3) encountered a communication error."});
    EXPECT_TRUE(profile.alerts().alerts[0].informativeText.startsWith("The error was \"Serial port usb-k3: "));
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
    // A failed open must leave no poll or timeout timer behind, since such a timer would later
    // report on a radio that is already off.
    EXPECT_EQ(profile.clock().activeTimerCount(), 0);
}

using ErrorHub = HubFixture;

TEST_F(ErrorHub, ACommunicationErrorDuringAnOpenErrorAlertIsIgnored)
{
    ReentrantAlerts alerts;
    // Alerts now go to a local recorder, so the fixture's own recorder is put back at the end of
    // the test.
    AlertPresenter::setShared(&alerts);
    defaults().setBool("Radio1IsEnabled", true);
    defaults().setBool("Radio2IsEnabled", true);
    // This error for radio 2 arrives while radio 1's alert is still open. Had it been handled,
    // there would be two alerts and radio 2 would be off.
    alerts.whileOpen = [&] { hub->radioDidEncounterError(1, QLError::make("second")); };
    hub->radioDidEncounterError(0, QLError::make("Connection refused"));
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, "Radio 1 (Phantom) encountered a communication error.");
    EXPECT_EQ(alerts.alerts[0].informativeText, "The error was \"Connection refused\". Use Enable Radio in "
                                                "the Radios window to restore communication.");
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabled"));
    // Once the alert is closed, errors are heard again.
    hub->radioDidEncounterError(1, QLError::make("third"));
    EXPECT_EQ(alerts.alerts.size(), 2);
    AlertPresenter::setShared(&profile.alerts());
}
