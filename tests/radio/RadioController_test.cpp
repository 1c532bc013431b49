/*
 * Checks the hub's main duties: turning driver reports into log calls and notifications, building
 * and replacing drivers as the enabled flags change, keeping network passwords in the keyring, and
 * restoring radios after quit or sleep. Most tests act by writing a setting, which the hub
 * observes, and then read the driver, the alerts, the status log and the recorded calls. A
 * driver's first reports and its removal go through the event loop, so several tests drain events
 * before they look. Timed steps run on the fake clock.
 */
#include "RadioHubFixture.h"

#include "radio/ICOMRadio.h"

#include <QFile>

using namespace radiotest;

namespace {
using Hub = HubFixture;

// Builds the expected map from short literal pairs. A key given twice keeps its last value.
QVariantMap info(std::initializer_list<std::pair<const char*, QVariant>> pairs)
{
    QVariantMap m;
    for (const auto& [k, v] : pairs)
        m.insert(QLatin1String(k), v);
    return m;
}

// userInfo values are numbers; compare them as numbers.
QVariantMap normalized(const QVariantMap& in)
{
    QVariantMap out;
    // toLongLong gives 0 for a value that is not a number, so this comparison suits maps that hold
    // numbers alone.
    for (auto it = in.cbegin(); it != in.cend(); ++it)
        out.insert(it.key(), it.value().toLongLong());
    return out;
}
} // namespace

TEST_F(Hub, FrequencyReportsBecomeLogCallsAndNotifications)
{
    struct Case {
        const char* what;
        int config;
        int radio;
        char kind; // 'r' main receive, 't' transmit, 's' sub receive, 'm' mode
        quint64 value;
        int oldBand;
        QStringList notifications;
        QStringList logCalls;
    };
    // Valid frequencies run from 1,800,000 to 5,925,000,000 Hz, both ends included; one hertz
    // outside gives neither a notification nor a log call. In configurations 1 and 2 frequency
    // reports from radio 2 are dropped, while its mode changes are still announced. The log.tx
    // text holds frequency, old band, new band and radio.
    const QList<Case> cases{
        {"below 160 m", 1, 0, 'r', 1'799'999, 0, {}, {}},
        {"above 5650", 1, 0, 'r', 5'925'000'001ULL, 0, {}, {}},
        {"lowest valid",
         1,
         0,
         'r',
         1'800'000,
         0,
         {RadioController::kMainReceiveNotification},
         {"log.mainRx 1800000 0"}},
        {"highest valid",
         0,
         1,
         't',
         5'925'000'000ULL,
         15,
         {RadioController::kTransmitNotification, RadioController::kBandNotification},
         {"log.tx 5925000000 15 5650 1", "entry.offset 1"}},
        {"radio 2 in 1T1R", 1, 1, 'r', 21'010'000, 0, {}, {}},
        {"radio 2 transmit in 1T2R", 2, 1, 't', 21'010'000, 15, {}, {}},
        {"radio 2 mode in 1T1R", 1, 1, 'm', 2, 0, {RadioController::kModeNotification}, {}},
        {"transmit within a band",
         1,
         0,
         't',
         14'030'000,
         20,
         {RadioController::kTransmitNotification},
         {"log.tx 14030000 20 20 0", "entry.offset 0"}},
        {"sub receiver outside 1T2R", 1, 0, 's', 14'030'000, 0, {}, {}},
        {"sub receiver in 1T2R",
         2,
         0,
         's',
         14'030'000,
         0,
         {RadioController::kSubReceiveNotification},
         {"log.subRx 14030000 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setConfig(c.config);
        notes->seen.clear();
        // The records are cleared after the configuration is set, so that only the report under
        // test is compared.
        links.calls.clear();
        Radio* r = hub->radio(c.radio);
        switch (c.kind) {
        case 'r':
            hub->mainReceiveFrequencyDidChange(c.value, r);
            break;
        case 't':
            // The old band comes from the case and the new one from the frequency. For 14,030,000
            // Hz both are 20, so no band notification is expected; going from 15 to 5650 adds one.
            hub->transmitFrequencyDidChange(c.value, r, c.oldBand, RadioBands::bandForFrequency(c.value));
            break;
        case 's':
            hub->subReceiveFrequencyDidChange(c.value, r);
            break;
        default:
            hub->modeDidChange(c.value, r);
            break;
        }
        EXPECT_EQ(notes->names(), c.notifications);
        EXPECT_EQ(links.calls, c.logCalls);
        for (const Notification& n : notes->seen)
            EXPECT_EQ(n.object, hub.get());
    }
}

TEST_F(Hub, NotificationsCarryTheAgreedUserInfo)
{
    setConfig(0);
    Radio* r2 = hub->radio(1);
    r2->setTransmitFrequency(21'002'000);
    hub->mainReceiveFrequencyDidChange(21'010'000, r2);
    hub->transmitFrequencyDidChange(7'010'000, r2, 15, 40);
    hub->modeDidChange(1, r2);
    // The receive and mode reports give one notification each. The transmit report gives two,
    // because it moves from band 15 to band 40.
    ASSERT_EQ(notes->seen.size(), 4);
    EXPECT_EQ(normalized(notes->seen[0].userInfo),
              normalized(info({{"WhichRadio", 1}, {"RadioNewBand", 15}, {"RadioFrequency", 21'010'000}})));
    EXPECT_EQ(
        normalized(notes->seen[1].userInfo),
        normalized(info(
            {{"WhichRadio", 1}, {"RadioFrequency", 7'010'000}, {"RadioOldBand", 15}, {"RadioNewBand", 40}})));
    EXPECT_EQ(notes->seen[2].name, RadioController::kBandNotification);
    // The mode is still 3 here, as this notification went out before the mode report.
    EXPECT_EQ(normalized(notes->seen[2].userInfo), normalized(info({{"WhichRadio", 1},
                                                                    {"RadioNewBand", 40},
                                                                    {"RadioMode", 3},
                                                                    {"RadioHasChangeTransmitPower", 1}})));
    // The band is 15 and not 40: it follows the driver's own transmit frequency, 21,002,000 Hz.
    // The report of 7,010,000 Hz was passed to the hub by hand and did not tune the driver.
    EXPECT_EQ(normalized(notes->seen[3].userInfo), normalized(info({{"WhichRadio", 1},
                                                                    {"RadioNewBand", 15},
                                                                    {"RadioMode", 1},
                                                                    {"RadioHasChangeTransmitPower", 1}})));
    EXPECT_EQ(hub->receiveFrequencyKHZString(1), "21010.000");
    // This text comes from the last reported frequency, so it shows 7010.000 although the driver
    // itself is on 21,002,000 Hz.
    EXPECT_EQ(hub->transmitFrequencyKHZString(1), "7010.000");
    EXPECT_EQ(hub->modeState(1, "SSB"), 1);
    EXPECT_EQ(hub->modeState(1, "CW"), 0);

    // Index 2 follows the transmitting radio, which is why it changes after the next call. Any
    // index outside 0 to 2 gives null and has to be checked by the caller.
    EXPECT_EQ(hub->radio(2), hub->radio(0));
    hub->changeTransmitRadio(1);
    EXPECT_EQ(hub->radio(2), hub->radio(1));
    EXPECT_EQ(hub->radio(3), nullptr);
    EXPECT_EQ(hub->radio(-1), nullptr);
}

TEST_F(Hub, EnablingMakesANewDriverAndSilencesTheOldOne)
{
    // A fresh hub: the simulated radios' first reports are still queued.
    notes.reset();
    hub = std::make_unique<RadioController>(links.links());
    // The QPointer becomes null when the driver is destroyed, which lets the test see the old one
    // go without touching freed memory.
    QPointer<Radio> first = hub->radio(0);
    NotificationLog log(HubFixture::radioNotificationNames());
    defaults().setBool("Radio1IsEnabled", true);
    ASSERT_NE(hub->radio(0), first.data());
    // The old driver had a first report waiting when it was replaced. Draining gives that report
    // its chance to arrive and also completes the old driver's removal.
    drainEvents();
    EXPECT_TRUE(first.isNull());
    // One main-receive report for radio 1 (the new driver's) and one for radio 2.
    QStringList radios;
    for (const Notification& n : log.named(RadioController::kMainReceiveNotification))
        radios << n.userInfo.value("WhichRadio").toString();
    // A second "0" in the list would mean that the replaced driver had still been heard.
    EXPECT_EQ(radios, (QStringList{"0"})) << qPrintable(log.names().join(","));
    EXPECT_TRUE(hub->isEnabledFlag(0));
    EXPECT_TRUE(status().contains("Enabled Radio 1 of type Phantom"));

    defaults().setBool("Radio1IsEnabled", false);
    EXPECT_FALSE(hub->isEnabledFlag(0));
    EXPECT_TRUE(status().contains("Disabled Radio 1 of type Phantom"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

TEST_F(Hub, SerialRadioNeedsARealPortAndUnknownTypesOpenNothing)
{
    ScriptedDriverScope scope;
    defaults().setString("Radio1TypeName", "K3");
    // No port was chosen for radio 1. The hub raises the alert and clears the flag it was just
    // given, so the setting does not claim a radio that is not running.
    defaults().setBool("Radio1IsEnabled", true);
    EXPECT_EQ(alertTexts(), QStringList{"Select a Radio 1 port other than None before Enabling."});
    EXPECT_EQ(profile.alerts().alerts[0].informativeText,
              "The None port can only be used with the Phantom amplifier and the Phantom radio.");
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));

    profile.alerts().alerts.clear();
    // The list is emptied so that the later check concerns the unknown type alone.
    ScriptedRadio::instances().clear();
    defaults().setString("Radio2TypeName", "IC-999");
    defaults().setString("Radio2PortName", "usb-rig");
    defaults().setBool("Radio2IsEnabled", true);
    EXPECT_EQ(alertTexts(), QStringList{"The radio type IC-999 is undefined."});
    EXPECT_FALSE(defaults().boolean("Radio2IsEnabled"));
    // The unknown name stays in the settings as the user entered it; just the enabled flag is
    // taken back.
    EXPECT_EQ(defaults().string("Radio2TypeName"), "IC-999");
    EXPECT_TRUE(ScriptedRadio::instances().isEmpty());
    EXPECT_EQ(hub->radio(1)->radioTypeName(), "Phantom"); // the running driver stays
}

TEST_F(Hub, IcomOnAMissingSerialPortBecomesPhantom)
{
    defaults().setString("Radio1TypeName", "IC-7300");
    defaults().setString("Radio1PortName", "usb-icom");
    // No port called usb-icom is present. Unlike the serial radio without a port, this one is not
    // disabled: its type setting is rewritten to Phantom and the simulated radio is enabled in its
    // place.
    defaults().setBool("Radio1IsEnabled", true);
    EXPECT_EQ(alertTexts(), QStringList{"The port usb-icom is not available."});
    EXPECT_EQ(defaults().string("Radio1TypeName"), "Phantom");
    EXPECT_EQ(hub->radio(0)->radioTypeName(), "Phantom");
    EXPECT_TRUE(defaults().boolean("Radio1IsEnabled"));
    EXPECT_TRUE(status().contains("Enabled Radio 1 of type Phantom"));
}

TEST_F(Hub, IcomOnTheNetworkTakesItsPasswordFromTheKeyringOnly)
{
    // The user name has a registered default but the password must have none, because a default
    // would supply a password that did not come from the keyring.
    EXPECT_FALSE(defaults().registeredValue("Radio1LanPassword").isValid());
    EXPECT_EQ(defaults().string("Radio1LanUser"), "yorn");
    hub->setLanPassword(0, "s3cret-word");
    EXPECT_EQ(secret("Radio1LanPassword"), "s3cret-word");
    defaults().setString("Radio1TypeName", "IC-705");
    defaults().setInteger("Radio1ConnectionType", 2);
    defaults().setString("IC-705 1 TCPIP", "127.0.0.1");
    // The port number is cut to 16 bits: 65536 + 50001 = 115537, and the remainder after 65536 is
    // 50001.
    defaults().setInteger("IC-705 1 TCPPort", 65536 + 50001);
    defaults().setBool("Radio1IsEnabled", true);
    // The cast gives null when a different driver was built, which the assertion below catches
    // before the settings are read.
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_NE(icom, nullptr);
    ASSERT_TRUE(icom->settings().has_value());
    // The stored connection type is one higher than the driver's: 2 in the settings becomes 1
    // here, and 1 becomes 0 for TCP in a later test.
    EXPECT_EQ(icom->settings()->connectionType, 1); // UDP
    EXPECT_EQ(icom->settings()->ipPort, 50001);
    EXPECT_EQ(icom->settings()->password, "s3cret-word");
    EXPECT_EQ(icom->settings()->username, "yorn");
    drainEvents();
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();
    // The settings are written out first, because the check reads the raw file and would otherwise
    // miss values still held in memory.
    defaults().sync();
    QFile settings(profile.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains("s3cret-word"));
    EXPECT_EQ(ICOMRadio::defaultBaudRateForRadioType("IC-7300"), 19200);
}

namespace {
// A keyring that answers reads only when told to, as a locked keyring does once unlocked.
class SlowKeyring : public InMemorySecretStore {
public:
    // The request is queued with its callback instead of being answered, so a test can change the
    // radio's state in between.
    void readSecret(const QString& key, ReadCallback done) override { m_reads.append({key, std::move(done)}); }
    int waiting() const { return int(m_reads.size()); }
    void answerAll()
    {
        // The queue is emptied before the callbacks run. A read requested by one of them waits for
        // the next call and does not alter the list being walked.
        const auto reads = std::exchange(m_reads, {});
        for (const auto& [key, done] : reads)
            InMemorySecretStore::readSecret(key, done);
    }

private:
    QList<std::pair<QString, ReadCallback>> m_reads;
};

// Swaps the shared store for the length of a scope. Neither store is owned, so both must outlive
// this object.
struct SharedSecretStoreScope {
    explicit SharedSecretStoreScope(SecretStore* store, SecretStore* restore) : m_restore(restore)
    {
        SecretStore::setShared(store);
    }
    ~SharedSecretStoreScope() { SecretStore::setShared(m_restore); }
    SecretStore* m_restore;
};
} // namespace

// The network ICOM driver is built once the keyring answers, and only for the enable that asked:
// an answer that comes after the radio was disabled, or enabled anew, builds nothing.
TEST_F(Hub, AKeyringAnswerForAnEnableThatNoLongerStandsBuildsNothing)
{
    SlowKeyring keyring;
    // Declared after the keyring, so it is destroyed first and the shared store is put back before
    // the keyring goes away.
    SharedSecretStoreScope scope(&keyring, &secrets);
    keyring.writeSecret("Radio1LanPassword", "pw-1", {});
    defaults().setString("Radio1TypeName", "IC-705");
    defaults().setInteger("Radio1ConnectionType", 1);
    defaults().setString("IC-705 1 TCPIP", "127.0.0.1");
    defaults().setInteger("IC-705 1 TCPPort", 50001);
    Radio* simulated = hub->radio(0);

    defaults().setBool("Radio1IsEnabled", true);
    ASSERT_EQ(keyring.waiting(), 1);
    EXPECT_EQ(hub->radio(0), simulated); // nothing built while the keyring is asked
    defaults().setBool("Radio1IsEnabled", false);
    // The answer belongs to an enable that has been withdrawn, so the simulated driver must still
    // be in place afterwards.
    keyring.answerAll();
    drainEvents();
    EXPECT_EQ(hub->radio(0), simulated);

    defaults().setBool("Radio1IsEnabled", true);
    defaults().setBool("Radio1IsEnabled", false);
    defaults().setBool("Radio1IsEnabled", true);
    // Each enable asked for the password once, so two reads wait. The first belongs to the enable
    // that was cancelled and the second to the one still in force.
    ASSERT_EQ(keyring.waiting(), 2);
    keyring.answerAll();
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_NE(icom, nullptr);
    EXPECT_EQ(icom->settings()->connectionType, 0); // TCP
    EXPECT_EQ(icom->settings()->password, "pw-1");
    drainEvents();
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();
}

TEST_F(Hub, AClearPasswordLeftInTheSettingsMovesToTheKeyring)
{
    defaults().setString("Radio2LanPassword", "old-clear");
    // The password is moved while a hub is being made, so a new hub is needed after the old-style
    // setting is written.
    makeHub();
    EXPECT_FALSE(defaults().hasStoredValue("Radio2LanPassword"));
    EXPECT_EQ(secret("Radio2LanPassword"), "old-clear");

    // When the keyring refuses, the clear copy is kept rather than lost.
    defaults().setString("Radio1LanPassword", "kept");
    // The keyring is set to refuse the next request, so the move made by the following hub fails.
    secrets.failNext(QLError::make("Keyring error", "locked"));
    makeHub();
    EXPECT_EQ(defaults().string("Radio1LanPassword"), "kept");
}

TEST_F(Hub, QuitReenableSleepAndAwakeRestoreTheEnabledRadios)
{
    defaults().setBool("Radio2IsEnabled", true);
    // Quitting notes the state of both radios and of the Radios window under keys of their own,
    // which the next launch reads.
    hub->quit();
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabledAtQuit"));
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabledAtQuit"));
    EXPECT_FALSE(defaults().boolean("RadiosWindowIsOpenAtQuit"));

    makeHub(); // the next launch
    // Making the hub does not bring the radios back by itself here; reenable does, and radio 1
    // stays off because it was off at quit.
    hub->reenable();
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabled"));
    EXPECT_FALSE(defaults().boolean("Radio1IsEnabled"));
    EXPECT_TRUE(status().contains("Enabled Radio 2 of type Phantom"));

    hub->sleep();
    EXPECT_FALSE(defaults().boolean("Radio2IsEnabled"));
    // The state before sleep is kept under its own key, since the enabled flag itself is cleared
    // while the machine sleeps.
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabledAtSleep"));
    // The log already holds an "Enabled Radio 2" line from reenable, which would satisfy the check
    // below without any waking.
    StatusLog::shared().clear();
    hub->awake();
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabled"));
    EXPECT_TRUE(status().contains("Enabled Radio 2 of type Phantom"));
    // The key is observed again after waking.
    defaults().setBool("Radio2IsEnabled", false);
    EXPECT_TRUE(status().contains("Disabled Radio 2 of type Phantom"));
}

TEST_F(Hub, GoToQsoReturnsAtOnceAndFinishesOnATimer)
{
    setConfig(1);
    bool done = false;
    hub->goToQso({7'005'000, 7'005'000, "CW"}, 0, [&] { done = true; });
    // The radio is tuned by the time the call returns, but the caller is told later, so done is
    // still false while the frequency is already new.
    EXPECT_FALSE(done);
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 7'005'000u);
    notes->seen.clear();
    // Moving from 20 m to 40 m takes 0.40 s: nothing after 0.39 s, finished 0.01 s later.
    profile.clock().advance(0.39);
    EXPECT_FALSE(done);
    profile.clock().advance(0.01); // the band-change delay
    EXPECT_TRUE(done);
    // The notes were cleared after the tuning call returned, so this report was sent while the
    // clock moved. It still names 20 as the band that was left.
    ASSERT_EQ(notes->named(RadioController::kTransmitNotification).size(), 1);
    EXPECT_EQ(notes->named(RadioController::kTransmitNotification)[0].userInfo.value("RadioOldBand").toInt(),
              20);
    EXPECT_TRUE(links.matching("messages.stop").size() == 1);

    done = false;
    hub->goToQso({7'006'000, 7'006'000, "CW"}, 0, [&] { done = true; });
    // From 7,005,000 to 7,006,000 Hz the band stays 40 m, so 0.2 s is enough where a band change
    // needed 0.4 s.
    profile.clock().advance(0.2);
    EXPECT_TRUE(done);

    setConfig(0);
    done = false;
    // A first frequency of zero gives nothing to tune. The callback runs before the call returns,
    // so callers must be ready for both an immediate and a delayed finish.
    hub->goToQso({0, 7'006'000, "CW"}, 0, [&] { done = true; });
    EXPECT_TRUE(done); // nothing to tune: the caller goes on
}

TEST_F(Hub, BandsModesAndReceiverMovesOfTheRadios)
{
    setConfig(2);
    Radio* r = hub->radio(0);
    r->changeReceiveFrequency(7'010'000, 7'010'000, "SSB");
    drainEvents();
    r->setSubReceiveFrequency(21'010'000);
    EXPECT_EQ(hub->bandForRadio(0), 40);
    // The receive band follows the sub receiver while it is on, 21,010,000 Hz or 15 m, and goes
    // back to the main receiver's 40 m once it is off.
    EXPECT_EQ(hub->rxBandForRadio(0), 15); // 1T2R with the sub receiver on
    r->setSubReceiverIsOn(false);
    EXPECT_EQ(hub->rxBandForRadio(0), 40);
    EXPECT_EQ(hub->qsoModeForRadio(0), 1);
    EXPECT_EQ(hub->transmitRadioModeName(), "SSB");
    links.simulatorOn = true;
    // With the simulator on, the mode name is CW whatever the radio is set to, here SSB.
    EXPECT_EQ(hub->transmitRadioModeName(), "CW");
    EXPECT_EQ(hub->transmitBand(), 40);

    // No sub-receiver notification from a radio without one, even in 1T2R.
    notes->seen.clear();
    // The configuration alone would let the report through, so this takes away the radio's own
    // ability to show that both are required.
    r->setHasSubReceiver(false);
    hub->subReceiveFrequencyDidChange(21'020'000, r);
    EXPECT_TRUE(notes->seen.isEmpty());
    r->setHasSubReceiver(true);

    hub->changeSubReceiver({14'020'000, 14'020'000, "CW"});
    EXPECT_EQ(r->subReceiveFrequency(), 14'020'000u);
    hub->changeSubReceiver({9'000'000, 9'000'000, "CW"}); // outside every band: nothing
    EXPECT_EQ(r->subReceiveFrequency(), 14'020'000u);

    // With true as the last argument the step is 50 Hz and the transmitter moves too: 7,010,000
    // becomes 7,010,050. With false it is 20 Hz and only the receiver moves, down to 7,010,030.
    hub->moveFrequencyUpOrDown(true, 0, true);
    EXPECT_EQ(r->mainReceiveFrequency(), 7'010'050u);
    hub->moveFrequencyUpOrDown(false, 0, false);
    EXPECT_EQ(r->mainReceiveFrequency(), 7'010'030u);
    EXPECT_EQ(r->transmitFrequency(), 7'010'050u);

    // With the simulator running, the offset keys also move its receiver.
    links.calls.clear();
    hub->performOp(RadioOp::RitXitUp, 1);
    hub->performOp(RadioOp::RitXitDown, 0);
    hub->performOp(RadioOp::RitXitClear, std::nullopt);
    // The simulator moves opposite to the key: up gives sim.down and down gives sim.up. Without a
    // radio number the clear goes to radio 0, which transmits in this configuration.
    EXPECT_EQ(links.matching("sim."), (QStringList{"sim.down 1", "sim.up 0", "sim.clear 0"}));
    // Clearing the offset puts the receiver back on the transmit frequency, closing the 20 Hz gap
    // left by the move above.
    EXPECT_EQ(r->mainReceiveFrequency(), r->transmitFrequency());

    EXPECT_EQ(hub->transmitPowerForRadio(0).toInt(), 25);
    hub->changeTransmitPower(100, 0);
    EXPECT_EQ(hub->transmitPowerForRadio(0).toInt(), 100);
}
