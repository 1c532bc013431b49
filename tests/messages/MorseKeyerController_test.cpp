// The CW keyer manager over a real log and message engine, with a recording keyer: the "WK"
// defaults, keying whole messages and the call by type-ahead, speeds per radio or line, the
// keyer's reports, the lifecycle and the failures.
#include <gtest/gtest.h>

#include "messages/KeyerTestSupport.h"
#include "messages/MessageIds.h"
#include "messages/MessagesTestSupport.h"
#include "messages/MorseKeyerController.h"
#include "radio/RadioTestSupport.h"
#include "support/Positions.h"

namespace {

// Puts the real keyer manager between the engine and a recording device. Items go from the engine
// through the manager to the device, and the device's echoes and end reports travel back the same
// way, so both halves are tested together.
class KeyerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        keyer = std::make_unique<MorseKeyerController>();
        keyer->setEngine(engine.get());
        keyer->setWinKeyer(&device);
        // Read at each request, so a test changes the transmitting radio just by setting
        // radio.transmit.
        keyer->setTransmitRadioProvider([this] { return radio.transmit; });
        // Takes the place of the cw fake from the base fixture, whose lists therefore stay empty
        // here.
        engine->setCwKeyer(keyer.get());
        set(QStringLiteral("WinKeyerIsEnabled"), true);
        set(QStringLiteral("RadioConfiguration"), 1);
        // take returns the recorded calls and empties the list; this drops what the wiring and the
        // defaults caused, so each test starts from nothing.
        device.take();
    }
    void TearDown() override
    {
        // The engine lets go of the manager before it is destroyed; the base TearDown still uses
        // the engine afterwards.
        engine->setCwKeyer(nullptr);
        keyer.reset();
        EngineTest::TearDown();
    }
    // Makes an item for handing straight to the manager. The engine does not know such an item, so
    // its current slot stays empty; radioNumber decides where the sent call is cached.
    MessageQueueItemPtr item(const QString& text, qint64 id = 1, qint64 radioNumber = 0)
    {
        auto i = std::make_shared<MessageQueueItem>();
        i->message = text;
        i->messageID = id;
        i->radio = radioNumber;
        return i;
    }
    // Sends an item through the engine's current slot, so its end is the engine's real path.
    MessageQueueItemPtr sendF(int key)
    {
        engine->sendFunctionKeyMessage(key);
        // Null when the item has already ended inside the call, for example because it was
        // refused, so callers check it first.
        return engine->currentItem();
    }
    qint64 speed(int radioNumber) const
    {
        // Radio 0 reads the first key and any other number the second, because the stored names
        // count from 1.
        return UserDefaults::standard().integer(radioNumber == 0 ? QStringLiteral("WKRadio1Speed")
                                                                  : QStringLiteral("WKRadio2Speed"));
    }

    RecordingKeyer device;
    std::unique_ptr<MorseKeyerController> keyer;
};

} // namespace

TEST(MorseKeyerDefaults, TheWKFamilyIsRegisteredWithItsDefaults)
{
    TestProfile profile;
    MorseKeyerController::registerDefaults();
    // The type of each value picks the getter used below: bool, int or, for the rest, string.
    const QList<QPair<QString, QVariant>> table{
        {"WKPortName", "None"},          {"WinKeyerIsEnabled", false},     {"WKDisablePaddleWatchdog", false},
        {"WKPaddleEchoback", false},     {"WKKeyMode", "Iambic A"},        {"WKPaddleSwap", false},
        {"WKSerialEchoback", true},      {"WKAutospace", false},           {"WKContestSpacing", true},
        {"WKRadio1Speed", 30},           {"WKRadio2Speed", 30},            {"WKSpeedBumpStepSize", 1},
        {"WKPaddleOnlySidetone", true},  {"WKSidetoneFrequency", "400 Hz"}, {"WKWeighting", 0},
        {"WKPTTLeadTime", 0},            {"WKPTTTailTime", 10},            {"WKSpeedPotMinimum", 13},
        {"WKSpeedPotRange", 32},         {"WKFirstExtension", 0},          {"WKKeyingCompensation", 0},
        {"WKFarnsworthSpeed", 10},       {"WKPaddleSwitchpoint", 50},      {"WKEnableDitDahMemory", true},
        {"WKRatioAsByte", 50},           {"WKDitDahPriority", "Normal"},   {"WKPaddleHang", "1.0"},
        {"WKKeyOut1Enable", true},       {"WKKeyOut2Enable", false},       {"WKSidetoneEnable", true},
        {"WKPTTEnable", false},          {"WKHSCWSpeed", "1000 lpm"},
    };
    // The table has 32 rows and each must be present, so an equal size shows that there are no
    // further keys.
    EXPECT_EQ(MorseKeyerController::defaults().size(), 32);
    auto& d = UserDefaults::standard();
    for (const auto& [key, value] : table) {
        ASSERT_TRUE(MorseKeyerController::defaults().contains(key)) << key.toStdString();
        if (value.typeId() == QMetaType::Bool)
            EXPECT_EQ(d.boolean(key), value.toBool()) << key.toStdString();
        else if (value.typeId() == QMetaType::Int)
            EXPECT_EQ(d.integer(key), value.toInt()) << key.toStdString();
        else
            EXPECT_EQ(d.string(key), value.toString()) << key.toStdString();
    }
    // These three are written on quitting and sleeping and have no registered default; they read
    // false simply because they are absent.
    for (const char* key : {"KeyerIsConnectedAtQuit", "KeyerIsConnectedAtSleep", "MorseKeyerWindowIsOpenAtQuit"}) {
        EXPECT_FALSE(MorseKeyerController::defaults().contains(QString::fromLatin1(key))) << key;
        EXPECT_FALSE(d.boolean(QString::fromLatin1(key))) << key;
    }
}

TEST_F(KeyerTest, AWholeMessageGoesUpperCasedInOneSendAndEndsOnce)
{
    auto cq = item(QStringLiteral("cq test w1xyz"));
    keyer->sendMessageString(cq);
    // A text without a star goes to this keyer whole, as one call and not character by character.
    EXPECT_EQ(device.take(), QStringList{"message CQ TEST W1XYZ"});
    EXPECT_TRUE(keyer->cwMessageIsPlaying());

    // Through the engine: its item ends on the keyer's report, once.
    keyer->stopSending();
    device.take();
    ASSERT_TRUE(sendF(1));
    EXPECT_EQ(device.matching("message").size(), 1);
    EXPECT_TRUE(engine->messageIsTransmitting());
    device.endMessage();
    EXPECT_FALSE(engine->currentItem());
    EXPECT_FALSE(keyer->cwMessageIsPlaying());
    EXPECT_EQ(log->score()->cqCount(), 1);
    // A repeated end report finds no item in hand, so the CQ is not counted twice.
    device.endMessage();
    EXPECT_EQ(log->score()->cqCount(), 1);
}

TEST_F(KeyerTest, AStarAloneTypesTheCallAheadAndTheEngineHearsTheKeyedCallFirst)
{
    typeCall(run(), QStringLiteral("K1ABC"));
    auto it = item(QStringLiteral("*"));
    keyer->sendMessageString(it);
    EXPECT_TRUE(keyer->typeAheadIsActive());
    // Only the first character goes out; each later one waits for the echo of the one before,
    // which leaves time to edit the call.
    EXPECT_EQ(device.take(), QStringList{"char K"});
    // Four echoes release 1, A, B and C after the K, so all five characters are keyed while the
    // echo of the C is still to come.
    for (int i = 0; i < 4; ++i)
        device.echo();
    EXPECT_EQ(device.keyed, QStringLiteral("K1ABC"));
    EXPECT_TRUE(keyer->cwMessageIsPlaying());
    device.echo(); // the last character's echo ends the call and the message
    EXPECT_FALSE(keyer->typeAheadIsActive());
    EXPECT_FALSE(keyer->cwMessageIsPlaying());
    // The engine learns the call as it was keyed, and the manager keeps the same text.
    EXPECT_EQ(engine->sentCall(0), QStringLiteral("K1ABC"));
    EXPECT_EQ(keyer->hisCallAsSent(), QStringLiteral("K1ABC"));

    // The rest of the message follows the call in one send.
    device.take();
    // The keyed text is kept apart from the list that take empties, so it has to be cleared
    // separately.
    device.keyed.clear();
    keyer->sendMessageString(item(QStringLiteral("* 5nn")));
    for (int i = 0; i < 5; ++i)
        device.echo();
    // The first space belongs to the recorder's own "message " prefix and the second to the text "
    // 5NN" that follows the star.
    EXPECT_EQ(device.take().last(), QStringLiteral("message  5NN"));
}

TEST_F(KeyerTest, TheStarTakesTheStackedCallThenTheLinesCallThenThePreviousQso)
{
    // No call to send: "*" stays.
    keyer->sendMessageString(item(QStringLiteral("TU *")));
    // A star further inside the text is not typed ahead: the whole text goes in one send, with the
    // star replaced when there is a call for it.
    EXPECT_EQ(device.take(), (QStringList{"message TU *"}));
    keyer->stopSending();

    // The line empty after a QSO: the previous QSO's call.
    typeCall(run(), QStringLiteral("K3LR"));
    run()->qso().receivedExchange.setSerial(QStringLiteral("5"));
    engine->sendExchangeAndLogit();
    // The device's end report completes the message, which logs the QSO and empties the line; that
    // is the state the next step needs.
    device.endMessage();
    ASSERT_EQ(log->qsoCount(), 1);
    ASSERT_TRUE(run()->hisCallIsEmpty());
    device.take();
    keyer->sendMessageString(item(QStringLiteral("TU *")));
    EXPECT_EQ(device.take(), QStringList{"message TU K3LR"});
    // A call taken from the previous QSO is cached as sent as well, just like one from the line.
    EXPECT_EQ(engine->sentCall(0), QStringLiteral("K3LR"));
    keyer->stopSending();

    // Message 11 with a stacked call: the stacked call is keyed and cached for the item's radio.
    typeCall(run(), QStringLiteral("K1ABC,W2XYZ"));
    ASSERT_TRUE(positionOf(log)->hasStackedCall());
    device.take();
    // The item names radio 1 while radio 0 transmits, so the check below shows that the cache
    // follows the item and not the transmitting radio.
    keyer->sendMessageString(item(QStringLiteral("TU *"), MessageIds::Unstack, 1));
    EXPECT_EQ(device.take(), QStringList{"message TU W2XYZ"});
    EXPECT_EQ(engine->sentCall(1), QStringLiteral("W2XYZ"));
    // Any other message takes the line's call.
    keyer->stopSending();
    device.take();
    // The stacked call is still there, but the item has ID 1, so the star takes the first call.
    keyer->sendMessageString(item(QStringLiteral("TU *")));
    EXPECT_EQ(device.take(), QStringList{"message TU K1ABC"});
}

TEST_F(KeyerTest, AnEmptyMessageOrNoKeyerEndsAtOnce)
{
    // An empty text ends quietly: nothing is keyed and no alert is shown, unlike a missing keyer.
    keyer->sendMessageString(item(QString()));
    EXPECT_TRUE(device.take().isEmpty());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    EXPECT_FALSE(keyer->cwMessageIsPlaying());

    set(QStringLiteral("WinKeyerIsEnabled"), false);
    engine->sendFunctionKeyMessage(1);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Cannot send CW"));
    EXPECT_EQ(profile.alerts().alerts.first().informativeText, QStringLiteral("You need to enable an external keyer."));
    EXPECT_FALSE(engine->currentItem());
    EXPECT_TRUE(device.take().isEmpty());

    // Enabled but its device not open: the item ends with a status line, nothing is keyed.
    set(QStringLiteral("WinKeyerIsEnabled"), true);
    // The preference says enabled but the device is not ready. This case writes a status line
    // where the disabled keyer raised an alert, and the engine is freed in both.
    device.ready = false;
    engine->sendFunctionKeyMessage(1);
    EXPECT_FALSE(engine->currentItem());
    EXPECT_TRUE(device.take().isEmpty());
    EXPECT_TRUE(statusLines().last().contains(QStringLiteral("CW not sent")));
}

TEST_F(KeyerTest, TheBoxKeyerKeysEachCharacterAfterTheEcho)
{
    // The manager tells keyers apart by this name: the box gives type 2, the mini type 1 and the
    // WinKeyer type 0.
    RecordingKeyer box(QStringLiteral("YcccSo2rBoxKeyer"));
    set(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    keyer->setSo2rBoxAvailable([] { return true; });
    keyer->changeKeyer(&box);
    EXPECT_EQ(keyer->keyerType(), 2);
    // Changing the keyer makes the manager set up the new one; those calls are dropped before the
    // message is checked.
    box.take();
    keyer->sendMessageString(item(QStringLiteral("tu")));
    EXPECT_EQ(box.take(), QStringList{"char T"});
    box.echo();
    EXPECT_EQ(box.take(), QStringList{"char U"});
    // The last character has been handed over but not echoed, so the message still counts as
    // playing.
    EXPECT_TRUE(keyer->cwMessageIsPlaying());
    box.echo();
    EXPECT_FALSE(keyer->cwMessageIsPlaying());

    RecordingKeyer mini(QStringLiteral("YcccSo2rMiniKeyer"));
    keyer->changeKeyer(&mini);
    EXPECT_EQ(keyer->keyerType(), 1);
    set(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    set(QStringLiteral("MiniIsEnabled"), true);
    mini.take();
    keyer->sendMessageString(item(QStringLiteral("tu")));
    // The mini takes the whole text at once, where the box needed one call per character.
    EXPECT_EQ(mini.take(), QStringList{"message TU"});
    // Goes back to the WinKeyer while the local keyers still exist, since the manager holds a
    // pointer to the one in use.
    keyer->changeKeyer(nullptr);
}

TEST_F(KeyerTest, TypeAheadFollowsTheCallAsItIsEdited)
{
    struct Case {
        const char* name;
        QString start;
        int sentBeforeEdit;
        QString edited;
        QString keyedAfter; // everything keyed once the call is out
    };
    // The place in the call moves with the edit. Inserting X before it shifts it from 2 to 3, so
    // KX1AB goes on with A; deleting the 1 shifts it from 3 to 2, so KABC goes on with B. In the
    // third case both characters are out but the last echo is not, so the call can still grow.
    const QList<Case> cases{
        {"insert between the first and second", "K1AB", 2, "KX1AB", "K1AB"},
        // The deleted character was already keyed; the next keyed is the one after those sent.
        {"second deleted after three", "K1ABC", 3, "KABC", "K1ABC"},
        {"characters added at the end", "K1", 2, "K1ABC", "K1ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run()->wipe();
        typeCall(run(), c.start);
        device.keyed.clear();
        keyer->sendMessageString(item(QStringLiteral("*")));
        // Starts at 1 because sending the item keys the first character without an echo: two
        // characters sent means one echo.
        for (int i = 1; i < c.sentBeforeEdit; ++i)
            device.echo();
        ASSERT_EQ(device.keyed.size(), c.sentBeforeEdit);
        typeCall(run(), c.edited);
        while (keyer->typeAheadIsActive())
            device.echo();
        EXPECT_EQ(device.keyed, c.keyedAfter);
        // The cached call is what went on the air and not what the line holds: after the second
        // case it is K1ABC although the line says KABC.
        EXPECT_EQ(engine->sentCall(0), c.keyedAfter);
    }

    // "?" is not keyed when asked.
    set(QStringLiteral("DoNotSendQMark"), true);
    run()->wipe();
    typeCall(run(), QStringLiteral("K1AB?"));
    device.keyed.clear();
    keyer->sendMessageString(item(QStringLiteral("*")));
    // The echo loop ends only when the manager itself gives up type-ahead, so a "?" left at the
    // end must not keep the call open.
    while (keyer->typeAheadIsActive())
        device.echo();
    EXPECT_EQ(device.keyed, QStringLiteral("K1AB"));
}

TEST_F(KeyerTest, SpeedsFollowTheLineOrRadioInUse)
{
    // One transmitter with the pounce line transmitting: the pounce speed.
    set(QStringLiteral("WKRadio2Speed"), 25);
    positionOf(log)->setTransmitFocus(1);
    EXPECT_EQ(keyer->speedKeyInUse(), QStringLiteral("WKRadio2Speed"));
    device.take();
    keyer->incrementSpeed();
    // The keyer's answer is stored, and the stored speed applied once more.
    EXPECT_EQ(device.matching("speed"), (QStringList{"speed 26", "speed 26"}));
    EXPECT_EQ(speed(1), 26);
    positionOf(log)->setTransmitFocus(0);
    device.take();
    set(QStringLiteral("WKRadio2Speed"), 35);
    EXPECT_TRUE(device.take().isEmpty());

    // The step stops at 99 and at 5.
    set(QStringLiteral("WKRadio1Speed"), 99);
    device.take();
    keyer->incrementSpeed();
    // value(0) gives an empty string when no speed was sent, so the test fails with a message
    // instead of reading outside the list.
    EXPECT_EQ(device.matching("speed").value(0), QStringLiteral("speed 99"));
    set(QStringLiteral("WKRadio1Speed"), 5);
    device.take();
    keyer->decrementSpeed();
    EXPECT_EQ(device.matching("speed").value(0), QStringLiteral("speed 5"));

    // Two transmitters: the transmitting radio's key.
    set(QStringLiteral("RadioConfiguration"), 0);
    radio.transmit = 1;
    EXPECT_EQ(keyer->speedKeyInUse(), QStringLiteral("WKRadio2Speed"));
    radio.transmit = 0;
    EXPECT_EQ(keyer->speedKeyInUse(), QStringLiteral("WKRadio1Speed"));
}

TEST_F(KeyerTest, ChangingRadioRestoresTheSavedPounceSpeedThenSetsSpeedAndOutputs)
{
    // Sets up a pounce speed of 32 that was saved and switched off. The radio change must put it
    // back under the second key and switch it on again.
    positionOf(log)->setProperty("pounceWordsPerMinuteEnabled", false);
    positionOf(log)->setProperty("pounceWordsPerMinuteTag", 32);
    device.take();
    keyer->changeRadioSpeed(0, 28);
    EXPECT_EQ(speed(1), 32);
    EXPECT_TRUE(positionOf(log)->property("pounceWordsPerMinuteEnabled").toBool());
    const QStringList calls = device.take();
    ASSERT_GE(calls.size(), 3);
    // The device hears the new radio's 28 first; the restored 32 is only stored, as it belongs to
    // the other key.
    EXPECT_EQ(calls.first(), QStringLiteral("speed 28"));
    EXPECT_TRUE(calls.contains(QStringLiteral("weight 28")));
    // The outputs come last. Radio 0 gives "1 0" and radio 1 gives "0 1", so just one output is on
    // at a time.
    EXPECT_EQ(calls.last(), QStringLiteral("keyOut 1 0"));
    EXPECT_EQ(speed(0), 28);

    // No speed given (the hub had no line to ask): only the outputs change.
    keyer->changeRadioSpeed(1, 0);
    EXPECT_EQ(device.take(), QStringList{"keyOut 0 1"});
    EXPECT_EQ(speed(0), 28);
}

TEST_F(KeyerTest, KeyDownTogglesAndPttOnlyActsOnAChange)
{
    keyer->pttEnable();
    EXPECT_EQ(device.take(), QStringList{"tune 1"});
    // The tune state is already 1, so the repeated call sends nothing; the same holds for the
    // second pttDisable.
    keyer->pttEnable();
    EXPECT_TRUE(device.take().isEmpty());
    keyer->pttDisable();
    EXPECT_EQ(device.take(), QStringList{"tune 0"});
    keyer->pttDisable();
    EXPECT_TRUE(device.take().isEmpty());
    keyer->keyDown();
    EXPECT_EQ(keyer->tuneState(), 1);
    // keyDown flips the state on each call, so the second one releases the key without a
    // pttDisable.
    keyer->keyDown();
    EXPECT_EQ(device.take(), (QStringList{"tune 1", "tune 0"}));
}

TEST_F(KeyerTest, TheKeyersReportsReachTheEngine)
{
    // A paddle break-in stops the engine (Escape); its end ends the item in hand.
    ASSERT_TRUE(sendF(1));
    // The break state changes at once, but the stop reaches the engine through the event loop,
    // hence the processEvents before the engine is checked.
    keyer->didBeginPaddleBreak();
    EXPECT_EQ(keyer->paddleBreakState(), 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine->currentItem());
    keyer->didEndPaddleBreak();
    EXPECT_EQ(keyer->paddleBreakState(), 0);

    // Buttons send F1 to F4.
    device.take();
    keyer->didPressButton(1);
    // A button press is delivered through the event loop too, so F1 has not started before this
    // line.
    QCoreApplication::processEvents();
    ASSERT_TRUE(engine->currentItem());
    EXPECT_EQ(engine->currentItem()->messageID, 1);
    engine->stopTransmitting();

    // The speed the keyer set is stored under the key in use only.
    keyer->updateSpeedPreferenceValue(18);
    EXPECT_EQ(speed(0), 18);
    positionOf(log)->setTransmitFocus(1);
    keyer->updateSpeedPreferenceValue(22);
    EXPECT_EQ(speed(1), 22);
    EXPECT_EQ(speed(0), 18);
}

TEST_F(KeyerTest, CharactersThatAreNotPrintableAsciiNeverReachTheKeyer)
{
    radiotest::DiagnosticCapture diagnostics;
    // The character between TU and 73 lies outside 0x20 to 0x7E. It is left out, its code point
    // goes to the diagnostics, and the rest is sent as usual.
    keyer->sendMessageString(item(QStringLiteral("TU") + QChar(0x0102) + QStringLiteral("73")));
    EXPECT_EQ(device.take(), QStringList{"message TU73"});
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("U+0102")));
    keyer->stopSending();

    run()->wipe();
    // The same rule has to hold in type-ahead, where a character that is skipped gets no echo and
    // must not hold up those after it.
    typeCall(run(), QStringLiteral("K1") + QChar(0x0102) + QStringLiteral("AB"));
    device.keyed.clear();
    keyer->sendMessageString(item(QStringLiteral("*")));
    while (keyer->typeAheadIsActive())
        device.echo();
    for (const QChar c : device.keyed)
        EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() <= 0x7E);
    EXPECT_FALSE(device.keyed.contains(QChar(0x0102)));

    device.take();
    // Single characters pass the same filter: the line feed is dropped and e goes out in upper
    // case.
    keyer->sendCharacter(QChar(0x000A));
    keyer->sendCharacter(u'e');
    EXPECT_EQ(device.take(), QStringList{"char E"});
}

TEST_F(KeyerTest, OpeningNeedsAPortAndTheLifecycleFollowsTheSavedState)
{
    // No port chosen.
    keyer->toggleEnable(true);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText,
              QStringLiteral("Select a WinKeyer port other before Enabling."));
    // SetUp had switched this on; the attempt to open without a port switches it off, so the
    // preference does not claim a keyer that is not open.
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));

    // A port the registry will not give.
    set(QStringLiteral("WKPortName"), QStringLiteral("usb-keyer"));
    // A port name is set but the device refuses to open, and the preference ends up false here as
    // well.
    device.opens = false;
    keyer->toggleEnable(true);
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));

    device.opens = true;
    device.take();
    keyer->toggleEnable(true);
    EXPECT_EQ(device.take(), QStringList{"open usb-keyer"});

    bool windowShown = false;
    // The first hook tells whether the window is open and the second shows it. quit asks the
    // first, and reopenWindow calls the second if the answer was saved as true.
    keyer->setWindowHooks([] { return true; }, [&] { windowShown = true; });
    keyer->quit();
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("KeyerIsConnectedAtQuit")));
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("MorseKeyerWindowIsOpenAtQuit")));
    EXPECT_TRUE(device.take().contains(QStringLiteral("close")));
    // Reopens the port because quit saved the keyer as connected.
    keyer->reenable();
    EXPECT_EQ(device.take(), QStringList{"open usb-keyer"});
    keyer->reopenWindow();
    EXPECT_TRUE(windowShown);

    // Sleeping keeps its state under a key of its own, apart from the one for quitting, and awake
    // reads it to decide on reopening.
    keyer->sleep();
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("KeyerIsConnectedAtSleep")));
    EXPECT_EQ(device.take(), QStringList{"close"});
    keyer->awake();
    EXPECT_EQ(device.take(), QStringList{"open usb-keyer"});
}

TEST_F(KeyerTest, AnUnknownKeyerKeepsTheTypeAndNoneMakesTheWinKeyerCurrent)
{
    RecordingKeyer box(QStringLiteral("YcccSo2rBoxKeyer"));
    keyer->changeKeyer(&box);
    RecordingKeyer other(QStringLiteral("SomeKeyer"));
    radiotest::DiagnosticCapture diagnostics;
    keyer->changeKeyer(&other);
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Unknown keyer class SomeKeyer")));
    // The type stays 2 from the box, while the unknown keyer itself does become the current one.
    EXPECT_EQ(keyer->keyerType(), 2);
    EXPECT_EQ(keyer->keyer(), &other);
    EXPECT_EQ(other.keyerDelegate(), keyer.get());
    // The delegate moves along with the change: the keyer left behind loses it, so its later
    // reports no longer reach the manager.
    EXPECT_EQ(box.keyerDelegate(), nullptr);
    // Null selects the keyer given through setWinKeyer, and the type goes back to 0 with it.
    keyer->changeKeyer(nullptr);
    EXPECT_EQ(keyer->keyer(), &device);
    EXPECT_EQ(keyer->keyerType(), 0);
}

TEST_F(KeyerTest, ThePortVanishingAlertsDisablesAndStopsAMessageWithoutLoggingIt)
{
    typeCall(run(), QStringLiteral("K1ABC"));
    run()->qso().receivedExchange.setSerial(QStringLiteral("5"));
    // This item is to be logged at its end, so the test can tell a stop from a normal end.
    engine->sendExchangeAndLogit();
    ASSERT_TRUE(keyer->cwMessageIsPlaying());
    keyer->keyerPortWasRemovedFromSystem(&device);
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText,
              QStringLiteral("The port being used by WinKeyer disappeared while in use."));
    EXPECT_EQ(profile.alerts().alerts.first().informativeText,
              QStringLiteral("Perhaps the cable was unplugged or the device was turned off. Choose Enable in the "
                             "Morse Keyers window after restoring the connection."));
    EXPECT_FALSE(engine->currentItem());
    EXPECT_FALSE(keyer->cwMessageIsPlaying());
    // A late end report from the vanished device finds no item in hand, so K1ABC must not be
    // logged.
    device.endMessage();
    EXPECT_EQ(log->qsoCount(), 0);

    // While quitting, or for another keyer: nothing.
    set(QStringLiteral("WinKeyerIsEnabled"), true);
    // This keyer is not the one in use, so the loss of its port must not touch the preference or
    // raise an alert.
    RecordingKeyer other;
    keyer->keyerPortWasRemovedFromSystem(&other);
    // After quit the loss of the port is expected. The preference is set again below, so the last
    // check shows that the report left it alone.
    keyer->quit();
    set(QStringLiteral("WinKeyerIsEnabled"), true);
    keyer->keyerPortWasRemovedFromSystem(&device);
    EXPECT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
}
