/*
 * Checks the hub with two radios: which one transmits, how focus, bumps and swaps act on them, and
 * which radio receives messages, PTT and stop requests. Most tests choose a station configuration
 * first, because the same call behaves differently in each: 0 lets either radio transmit, while 1
 * and 2 keep radio 1 transmitting. The hub's outgoing calls are recorded as text in order, so the
 * sequence is checked as well as the content. Tests that need driver commands use scripted
 * drivers, which keep their own list.
 */
#include "RadioHubFixture.h"

using namespace radiotest;

namespace {
using TwoRadio = HubFixture;

// Radio 1 (and radio 2 when asked) enabled as scripted serial radios in the given mode, each on
// a pseudo-terminal named by its path.
struct ScriptedHub : HubFixture {
    std::unique_ptr<ScriptedDriverScope> scope;
    PtyPeer peer1, peer2;
    void useScripted(QSet<RadioOp> ops, bool both = false)
    {
        // The scope comes before the enable flag because the driver is built when the radio is
        // enabled. Type and port must be stored by then for the same reason.
        scope = std::make_unique<ScriptedDriverScope>(ops);
        defaults().setString("Radio1TypeName", "K3");
        defaults().setString("Radio1PortName", peer1.path());
        defaults().setBool("Radio1IsEnabled", true);
        if (both) {
            defaults().setString("Radio2TypeName", "K3");
            defaults().setString("Radio2PortName", peer2.path());
            defaults().setBool("Radio2IsEnabled", true);
        }
        // Enabling produces calls and notifications of its own. They are dropped here so that a
        // test sees what its own steps cause.
        links.calls.clear();
        notes->seen.clear();
    }
    // The cast is unchecked, so it holds only for a radio that useScripted has enabled; radio 2
    // needs both set to true. Enabling a radio again builds another driver, so an earlier pointer
    // must not be kept across it.
    ScriptedRadio* scripted(int n) { return static_cast<ScriptedRadio*>(hub->radio(n)); }
};
} // namespace

TEST_F(TwoRadio, TransmitRadioFollowsTheStationConfiguration)
{
    setConfig(0);
    hub->changeTransmitRadio(1);
    // The keyer and log calls count radios from 0 and the so2r call from 1. The keyer's second
    // number is the speed, 32 for radio 2 and 28 for radio 1.
    EXPECT_EQ(links.take(), (QStringList{"keyer 1 32", "so2r 2", "log.setTransmitFocus 1"}));
    EXPECT_EQ(hub->whichRadioIsTransmit(), 1);
    EXPECT_TRUE(hub->transmittingOnRadio2);
    EXPECT_FALSE(hub->transmittingOnRadio1);
    hub->changeTransmitRadio(0);
    EXPECT_EQ(links.take(), (QStringList{"keyer 0 28", "so2r 1", "log.setTransmitFocus 0"}));

    for (int config : {1, 2}) {
        SCOPED_TRACE(config);
        setConfig(config);
        // With the log's transmit focus on 1, the keyer is expected to get speed 32, the one used
        // for radio 2 above, although its radio index stays 0.
        links.txFocus = 1;
        notes->seen.clear();
        hub->changeTransmitRadio(1);
        EXPECT_EQ(hub->whichRadioIsTransmit(), 0); // one transmitter: radio 1 always transmits
        // Index 2 stands for whichever radio transmits, here radio 1.
        EXPECT_EQ(hub->radio(2), hub->radio(0));
        QStringList expectedNotes{RadioController::kMainReceiveNotification,
                                  RadioController::kTransmitNotification};
        if (config == 2)
            expectedNotes << RadioController::kSubReceiveNotification;
        expectedNotes << RadioController::kModeNotification;
        EXPECT_EQ(notes->names(), expectedNotes);
        const QStringList calls = links.take();
        ASSERT_GE(calls.size(), 2);
        EXPECT_EQ(calls.mid(0, 2), (QStringList{"so2r 1", "keyer 0 32"}));
        for (const Notification& n : notes->seen)
            EXPECT_EQ(n.userInfo.value("WhichRadio").toInt(), 0);
    }
}

TEST_F(TwoRadio, KeyboardFocusAndTransmitRadioAgreement)
{
    struct Case {
        int config, focus, transmit;
        bool matches;
    };
    // Configuration 1 disagrees when focus is 1, and configuration 0 agrees only when focus and
    // transmit radio are equal. Configuration 7 is none of the three used elsewhere here and
    // counts as agreeing even with focus 1 and transmit 0.
    const QList<Case> cases{{1, 0, 0, true},  {1, 1, 0, false}, {2, 0, 0, true},  {0, 0, 0, true},
                            {0, 1, 0, false}, {0, 1, 1, true},  {0, 0, 1, false}, {7, 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.config << "/" << c.focus << "/" << c.transmit);
        // The transmit radio is chosen under configuration 0, the one that lets radio 2 transmit,
        // and the case's configuration is applied afterwards.
        setConfig(0);
        hub->changeTransmitRadio(c.transmit);
        setConfig(c.config);
        links.kbFocus = c.focus;
        EXPECT_EQ(hub->keyboardFocusMatchesTransmitRadio(), c.matches);
    }
    setConfig(0);
    hub->changeTransmitRadio(0);
    links.kbFocus = 1;
    links.calls.clear();
    hub->possiblySwitchTransmitRadio();
    EXPECT_EQ(hub->whichRadioIsTransmit(), 1);
    // Messages must stop before the transmit radio changes, or the rest of a message would go out
    // on the other radio.
    EXPECT_EQ(links.calls.first(), "messages.stop");
}

TEST_F(TwoRadio, BumpsVisitUpDownAndBack)
{
    setConfig(1);
    hub->radio(0)->changeReceiveFrequency(14'025'000, 14'025'000, {});
    QList<quint64> visited;
    for (int i = 0; i < 3; ++i) {
        hub->bumpRadio();
        EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), hub->radio(0)->transmitFrequency());
        visited << hub->radio(0)->transmitFrequency();
    }
    // From 14,025,000 Hz the first bump adds 100 Hz, the second goes to 100 Hz below the start and
    // the third returns to it, so three bumps have no lasting effect.
    EXPECT_EQ(visited, (QList<quint64>{14'025'100, 14'024'900, 14'025'000}));
    links.kbFocus = 1; // pounce line focused: nothing moves
    hub->bumpRadio();
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 14'025'000u);
    EXPECT_FALSE(hub->radioBumpedUp(0));
}

TEST_F(TwoRadio, SwapNeedsBothRadiosEnabled)
{
    setConfig(0);
    defaults().setBool("Radio1IsEnabled", true);
    links.calls.clear();
    // Radio 2 is still disabled, so the swap leaves both the calls and the frequency untouched.
    hub->swapRadios();
    EXPECT_TRUE(links.calls.isEmpty());
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 14'002'000u);

    defaults().setBool("Radio2IsEnabled", true);
    // A new driver queues its first reports. They are delivered here, ahead of the clear, so that
    // they do not mix with the calls of the swap.
    drainEvents();
    defaults().setInteger("Radio2Submode", 1);
    hub->listeningOnRadio1 = true;
    hub->listeningOnRadio2 = true;
    links.calls.clear();
    hub->swapRadios();
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 21'002'000u);
    EXPECT_EQ(hub->radio(1)->transmitFrequency(), 14'002'000u);
    // The transmit radio changes along with the frequencies, from radio 1 to radio 2, so
    // transmission stays on 14,002,000 Hz.
    EXPECT_EQ(hub->whichRadioIsTransmit(), 1);
    EXPECT_TRUE(links.matching("listen").isEmpty()); // listening on both stays
    EXPECT_EQ(hub->subModeForRadio(0), 1);
    EXPECT_EQ(hub->subModeForRadio(1), 0);
    // The speeds began as 28 for radio 1 and 32 for radio 2 and have changed places, as has the
    // submode 1 that was stored for radio 2.
    EXPECT_EQ(defaults().integer("WKRadio1Speed"), 32);
    EXPECT_EQ(defaults().integer("WKRadio2Speed"), 28);
    EXPECT_EQ(links.calls.mid(0, 3),
              (QStringList{"log.toggleQsoEntryFocus", "log.transmitFocusToPounce", "messages.stop"}));
}

TEST_F(ScriptedHub, DataMessagesTakeTheStackedCallForMessageEleven)
{
    useScripted({RadioOp::SendDataMessage});
    ScriptedRadio* r = scripted(0);
    r->setRadioMode(3);
    struct Case {
        int messageID;
        QString stacked, hisCall, sent;
    };
    const QList<Case> cases{
        {11, "DL1ABC", "K1XYZ", "TU DL1ABC 5NN"},    {11, "", "K1XYZ", "TU K1XYZ 5NN"},
        {2, "DL1ABC", "K1XYZ", "TU K1XYZ 5NN"},      {11, "", "", "TU * 5NN"},
        {11, "dl1abc;KY x", "", "TU DL1ABCKYX 5NN"}, // only A-Z, 0-9 and / reach the radio
        {11, "PA/ON4XX \r", "", "TU PA/ON4XX 5NN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        links.stacked = c.stacked;
        links.hisCall = c.hisCall;
        r->ops.clear();
        links.calls.clear();
        hub->playDataMessage({"TU * 5NN", c.messageID, 0, 0});
        EXPECT_EQ(r->ops, QStringList{"data " + c.sent});
        EXPECT_TRUE(hub->dataIsPlaying);
        EXPECT_EQ(links.calls.contains("sent " + c.sent), true);
    }
    // A semicolon ends a command on this kind of radio, so one left inside a call would let the
    // rest of the text act as a new command. The slash is kept because portable calls contain it.
    EXPECT_EQ(RadioController::sanitizedCall("w1aw/3;rm -rf"), "W1AW/3RMRF");
}

TEST_F(ScriptedHub, RefusedAndDroppedRequestsEndTheirItem)
{
    // Sending data is left out of the supported operations, which is what makes the "data without
    // encoder" case fail.
    useScripted({RadioOp::PlayDVRMessage});
    ScriptedRadio* r = scripted(0);
    struct Case {
        const char* what;
        quint64 mode;
        bool hasDVR;
        bool enabled;
        bool voice;
        QString ending;
        int alerts;
    };
    // Voice passes the mode check in modes 1 and 2, and data in mode 3. A wrong mode or a disabled
    // radio ends the item silently; a radio that lacks the needed ability also raises one alert.
    const QList<Case> cases{
        {"voice in CW", 3, true, true, true, RadioController::kDidEndDVRPlay, 0},
        {"voice, radio disabled", 1, true, false, true, RadioController::kDidEndDVRPlay, 0},
        {"voice without recorder", 2, false, true, true, RadioController::kDidEndDVRPlay, 1},
        {"data in the wrong mode", 1, true, true, false, RadioController::kDidEndDataPlay, 0},
        {"data, radio disabled", 3, true, false, false, RadioController::kDidEndDataPlay, 0},
        {"data without encoder", 3, true, true, false, RadioController::kDidEndDataPlay, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changing the flag can replace the driver, so the pointer is fetched again before mode
        // and recorder are set on it.
        if (defaults().boolean("Radio1IsEnabled") != c.enabled) {
            defaults().setBool("Radio1IsEnabled", c.enabled);
            r = scripted(0);
        }
        r->setRadioMode(c.mode);
        r->setHasDVR(c.hasDVR);
        notes->seen.clear();
        profile.alerts().alerts.clear();
        hub->dvrMessageQueueItem.reset();
        hub->dataMessageQueueItem.reset();
        const RadioMessageItem item{"CQ TEST", 1, 7, c.voice ? 1 : 0};
        c.voice ? hub->playDVRMessage(item) : hub->playDataMessage(item);
        EXPECT_EQ(notes->names(), QStringList{c.ending});
        EXPECT_EQ(profile.alerts().alerts.size(), c.alerts);
        const auto& slot = c.voice ? hub->dvrMessageQueueItem : hub->dataMessageQueueItem;
        // The item is stored even when the request is refused, so whoever handles the end
        // notification can still see which message it was.
        ASSERT_TRUE(slot.has_value());
        EXPECT_EQ(slot->message, "CQ TEST");
        EXPECT_FALSE(hub->dvrIsPlaying || hub->dataIsPlaying);
    }

    // A KX3 without the recorder flag still plays; a failed start ends the item.
    defaults().setBool("Radio1IsEnabled", true);
    r = scripted(0);
    r->setRadioMode(2);
    r->setHasDVR(false);
    r->setRadioTypeName("KX3");
    notes->seen.clear();
    hub->playDVRMessage({"", 3, 3, 1});
    EXPECT_EQ(r->ops.last(), "play 3");
    EXPECT_TRUE(hub->dvrIsPlaying);
    EXPECT_TRUE(notes->seen.isEmpty());
    // The flag is still set from the message that played. Clearing it makes the last check show
    // that a failed start leaves it off.
    hub->dvrIsPlaying = false;
    r->dvrPlays = false;
    hub->playDVRMessage({"", 4, 4, 1});
    EXPECT_EQ(notes->names(), QStringList{RadioController::kDidEndDVRPlay});
    EXPECT_FALSE(hub->dvrIsPlaying);
}

TEST_F(ScriptedHub, PttAndStoppingGoToTheRightRadios)
{
    useScripted({RadioOp::TransmitMode, RadioOp::ReceiveMode, RadioOp::StopTransmitting}, true);
    EXPECT_TRUE(hub->assertPTT());
    EXPECT_TRUE(hub->deassertPTT());
    // The last two entries are compared, so anything the driver recorded while being enabled does
    // not matter.
    EXPECT_EQ(scripted(0)->ops.mid(scripted(0)->ops.size() - 2), (QStringList{"ptt on", "ptt off"}));
    setConfig(0);
    hub->stopTransmitting();
    EXPECT_EQ(scripted(0)->ops.last(), "stop");
    EXPECT_EQ(scripted(1)->ops.last(), "stop");
    setConfig(1);
    scripted(1)->ops.clear();
    // With configuration 1 the second radio takes no part, even though it is still enabled here,
    // so it gets no stop command.
    hub->stopTransmitting();
    EXPECT_TRUE(scripted(1)->ops.isEmpty());

    defaults().setBool("Radio1IsEnabled", false);
    // PTT on a disabled radio reports failure through the return value alone, without an alert.
    EXPECT_FALSE(hub->assertPTT());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}
