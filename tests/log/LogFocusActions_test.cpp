// Keyboard and transmit focus between the run and pounce lines, on a real log, with the
// message engine, radios and clock recorded.
#include <gtest/gtest.h>

#include "entry/EntryTestSupport.h"
#include "entry/RecordingMessageSender.h"
#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/Positions.h"

namespace {
// The log under test talks to recorders here: each request to the message engine or the radios
// becomes one string in a calls list. Delayed steps run when the test moves profile.clock()
// forward, so the tests control exactly when they happen.
struct FocusActions : ::testing::Test, LogFixtureBase {
    LogSession log;
    std::shared_ptr<RecordingMessageSender> messages = std::make_shared<RecordingMessageSender>();
    std::shared_ptr<RecordingRadios> radios = std::make_shared<RecordingRadios>();
    QObject owner;
    QList<QVariantMap> swaps;

    void SetUp() override
    {
        // Settings left in the shared services by an earlier test go first. The recorders are put
        // in before newLog(), so that whatever the log asks for while it is being built reaches
        // them as well.
        EntryServices::shared().reset();
        EntryServices::shared().messages = messages;
        EntryServices::shared().radios = radios;
        // The two speeds differ so that a mix-up of the radios shows: the switch to run must ask
        // for "changeRadioSpeed 0 28", not 32.
        UserDefaults::standard().setInteger("WKRadio1Speed", 28);
        UserDefaults::standard().setInteger("WKRadio2Speed", 32);
        log = newLog();
        ASSERT_TRUE(log);
        NotificationCenter::defaultCenter().addObserver(
            &owner, QStringLiteral("Radio1T2RRunPounceSwapNotification"),
            [this](const Notification& n) { swaps.append(n.userInfo); });
    }
    void TearDown() override
    {
        // The observer goes first, so a swap posted while the log closes is no longer appended to
        // swaps. The services are reset last, because work that settle() still runs should find
        // the recorders in place.
        NotificationCenter::defaultCenter().removeObserver(&owner);
        log.reset();
        settle();
        EntryServices::shared().reset();
    }
    QsoEntryController* run() const { return positionOf(log)->entryControllerForRun(); }
    QsoEntryController* pounce() const { return positionOf(log)->entryControllerForPounce(); }
    // Works on a copy of the line's QSO and hands it back through copyRadio(), the way a radio's
    // state reaches a line, instead of writing into the line in place.
    static void tuneLine(QsoEntryController* line, quint64 rx, quint64 tx,
                         const QString& mode = QStringLiteral("CW"))
    {
        TransientQso q = line->qso();
        q.mainReceiveFrequency = rx;
        q.setTransmitFrequency(tx);
        q.setModeKeepingReports(mode);
        line->copyRadio(q);
    }
    // In these tests 0 is the station with two transmitters, while 1 and 2 have one. With 2 the
    // sub receiver is used as well and swap notifications are posted.
    void configure(int c) { UserDefaults::standard().setInteger("RadioConfiguration", c); }
    void clearCalls()
    {
        // Called once a test has set up its start state, so that the expectations can compare
        // whole lists and not just look for one entry.
        messages->calls.clear();
        radios->calls.clear();
        swaps.clear();
    }
};
} // namespace

TEST_F(FocusActions, TransmitFocusToRunStopsAtOnceAndRetunesLater)
{
    // Both passes use the same log, so each one tunes the lines again and puts transmit back on
    // pounce. Without that the second pass would start on run and there would be nothing to
    // change.
    for (int config : {1, 2}) {
        SCOPED_TRACE(config);
        configure(config);
        tuneLine(run(), 14'025'000, 14'025'000);
        tuneLine(pounce(), 14'060'000, 14'060'000);
        positionOf(log)->setTransmitFocus(1);
        messages->transmitting = true;
        clearCalls();

        positionOf(log)->changeTransmitFocusToRun();
        // The focus value moves at once and the message stops at once, but the radio must not be
        // retuned while it may still be sending.
        EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
        EXPECT_EQ(messages->calls, QStringList{"stopTransmitting"});
        EXPECT_TRUE(radios->calls.isEmpty());
        // The retune is due 0.2 s after the stop: at 0.19 s nothing has been asked of the radio,
        // and the last 0.01 s sets it off.
        profile.clock().advance(0.19);
        EXPECT_TRUE(radios->calls.isEmpty());
        profile.clock().advance(0.01);
        EXPECT_EQ(messages->calls, (QStringList{"stopTransmitting", "changeRadioSpeed 0 28"}));
        QStringList expected = {"goToQso 0 14025000 14025000 CW"};
        if (config == 2)
            expected << "changeSubReceiver 14060000 14060000 CW";
        EXPECT_EQ(radios->calls, expected);
        if (config == 2) {
            // One post announces the swap when it is requested, and a second one, with pending
            // false and the new focus, follows when the delayed retune is done.
            ASSERT_EQ(swaps.size(), 2);
            EXPECT_EQ(swaps[0].value("1T2RSwapPending"), true);
            EXPECT_EQ(swaps[1].value("1T2RSwapPending"), false);
            EXPECT_EQ(swaps[1].value("TransmitFocus"), 0);
        } else {
            EXPECT_TRUE(swaps.isEmpty());
        }
        // Already on run: nothing more.
        clearCalls();
        positionOf(log)->changeTransmitFocusToRun();
        profile.clock().advance(1);
        EXPECT_TRUE(messages->calls.isEmpty());
        EXPECT_TRUE(radios->calls.isEmpty());
    }
}

TEST_F(FocusActions, TwoTransmittersOnlyAskTheHub)
{
    // With two transmitters the position passes the wish on to the radios and leaves its own
    // transmit focus alone. It is therefore still 0 at the end, although pounce, run and a toggle
    // were asked for.
    configure(0);
    positionOf(log)->changeTransmitFocusToPounce();
    positionOf(log)->changeTransmitFocusToRun();
    positionOf(log)->toggleTransmitFocus();
    profile.clock().advance(1);
    EXPECT_EQ(radios->calls, (QStringList{"transmitRadio2", "transmitRadio1", "toggleTransmitRadio"}));
    EXPECT_TRUE(messages->calls.isEmpty());
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
}

TEST_F(FocusActions, ToggleCopiesThePounceFrequenciesIntoAnUntunedRunLine)
{
    configure(1);
    // A frequency of 0 marks a line that has not been tuned. Pounce gets different receive and
    // transmit frequencies, so the checks show that both are copied and neither stands in for the
    // other.
    tuneLine(run(), 0, 0);
    tuneLine(pounce(), 7'030'000, 7'031'000);
    positionOf(log)->setTransmitFocus(1);
    clearCalls();
    positionOf(log)->toggleTransmitFocus();
    EXPECT_EQ(run()->qso().mainReceiveFrequency, 7'030'000u);
    EXPECT_EQ(run()->qso().transmitFrequency(), 7'031'000u);
    profile.clock().advance(0.2);
    EXPECT_EQ(radios->calls, QStringList{"goToQso 0 7030000 7031000 CW"});

    // A tuned pounce line keeps its own frequencies when transmit goes back to it.
    tuneLine(pounce(), 14'100'000, 14'100'000);
    // Run is now on 7030000, so this toggle would overwrite pounce if the copying did not depend
    // on the target line being untuned.
    positionOf(log)->toggleTransmitFocus();
    EXPECT_EQ(positionOf(log)->transmitFocus(), 1);
    EXPECT_EQ(pounce()->qso().mainReceiveFrequency, 14'100'000u);
}

TEST_F(FocusActions, TwoRadioAudioFollowsRepeatedRunPresses)
{
    configure(0);
    UserDefaults::standard().setBool("Enable2BSIQAudioRouting", true);
    // The keyboard is put on run first, so the presses below count as repeated ones. They step the
    // audio: both radios become radio 1 alone, radio 1 alone stays, and radio 2 alone becomes
    // both.
    positionOf(log)->changeKeyboardFocusToRun();
    radios->listening1 = radios->listening2 = true;
    positionOf(log)->focusRunQsoEntry();
    EXPECT_EQ(radios->calls, QStringList{"listenToRadio1"});
    radios->calls.clear();
    positionOf(log)->focusRunQsoEntry();
    EXPECT_TRUE(radios->calls.isEmpty()) << "radio 1 only stays";
    radios->listening1 = false;
    radios->listening2 = true;
    positionOf(log)->focusRunQsoEntry();
    EXPECT_EQ(radios->calls, QStringList{"listenToBothRadios"});

    radios->calls.clear();
    positionOf(log)->focusPounceQsoEntry();
    EXPECT_EQ(radios->calls, QStringList{"listenToBothRadios"}) << "coming from the other line";
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);
    EXPECT_TRUE(messages->calls.contains("turnOffAlternatingCQ"));

    // While a message goes out, the routing is kept or reset instead.
    messages->transmittingOrDelayed = true;
    // Transmit is on run from here on. Focusing pounce, the line that is not sending, raises the
    // counter from 2 to 3; going back to the sending line sets it to -1.
    messages->keepRouting = 2;
    positionOf(log)->setTransmitFocus(0);
    positionOf(log)->focusPounceQsoEntry();
    EXPECT_EQ(messages->keepRouting, 3);
    positionOf(log)->focusRunQsoEntry();
    EXPECT_EQ(messages->keepRouting, -1);
}

TEST_F(FocusActions, KeyboardFocusCanCarryTransmitFocusInOneTransmitterStations)
{
    configure(1);
    // Without the setting the keyboard moves alone and transmit stays on run.
    positionOf(log)->focusPounceQsoEntry();
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
    UserDefaults::standard().setBool("TransmitFocusFollowsKeyboardFocus1T1R", true);
    // Pounce already has the keyboard, so run is focused first to make the next press a real
    // change of line.
    positionOf(log)->focusRunQsoEntry();
    positionOf(log)->focusPounceQsoEntry();
    EXPECT_EQ(positionOf(log)->transmitFocus(), 1);
    positionOf(log)->toggleQsoEntryFocus();
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 0);
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
}

TEST_F(FocusActions, ClearingTheUnfocusedLineLeavesTheFocusedOne)
{
    run()->changeCallFieldContent(QStringLiteral("W1AW"));
    pounce()->changeCallFieldContent(QStringLiteral("K1ABC"));
    positionOf(log)->changeKeyboardFocusToRun();
    positionOf(log)->clearUnfocusedQsoEntry();
    EXPECT_EQ(run()->callFieldContent(), QStringLiteral("W1AW"));
    EXPECT_EQ(pounce()->callFieldContent(), QString());
    // Clearing the other line must not pull the keyboard over to it, so the focus is checked after
    // the clear in both directions.
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 0);

    pounce()->changeCallFieldContent(QStringLiteral("K1ABC"));
    positionOf(log)->changeKeyboardFocusToPounce();
    positionOf(log)->clearUnfocusedQsoEntry();
    EXPECT_EQ(pounce()->callFieldContent(), QStringLiteral("K1ABC"));
    EXPECT_EQ(run()->callFieldContent(), QString());
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);
}

TEST_F(FocusActions, FocusAndSendWaitForTheFocusChangeDelay)
{
    configure(1);
    UserDefaults::standard().setValue("FocusChangeDelay", 0.5);
    // Transmit is on run from the start, so no focus change has to be waited for and the message
    // goes out without moving the clock.
    positionOf(log)->focusRunAndSendHisCallAndExchange();
    EXPECT_EQ(messages->calls, QStringList{"sendHisCallAndExchangeMessages"})
        << "already transmitting on run";
    clearCalls();
    // Here transmit has to move. Both focus values change at once, but the message follows only
    // after the 0.5 s set above. The check uses contains() because the change itself may record
    // other calls.
    positionOf(log)->focusPounceAndSendMyCall();
    EXPECT_EQ(positionOf(log)->transmitFocus(), 1);
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);
    EXPECT_FALSE(messages->calls.contains("sendMessage 4"));
    profile.clock().advance(0.5);
    EXPECT_TRUE(messages->calls.contains("sendMessage 4"));
}

TEST_F(FocusActions, DelayedStepsOfAClosedOrDestroyedLogDoNothing)
{
    configure(1);
    tuneLine(run(), 14'025'000, 14'025'000);
    positionOf(log)->setTransmitFocus(1);
    clearCalls();
    // Two delayed steps are now waiting, the retune of run and the message on pounce. The log is
    // closed before the clock moves, so both come due on a closed log.
    positionOf(log)->changeTransmitFocusToRun();
    positionOf(log)->focusPounceAndSendMyCall();
    log->close();
    profile.clock().advance(1);
    EXPECT_TRUE(radios->calls.isEmpty());
    EXPECT_FALSE(messages->calls.contains("sendMessage 4"));

    auto second = newLog(QStringLiteral("second.ql-binary"));
    positionOf(second)->setTransmitFocus(1);
    positionOf(second)->changeTransmitFocusToRun();
    // This log is destroyed, not just closed, with its retune pending. A delayed step that kept a
    // bare pointer to the log would use freed memory when the clock advances.
    second.reset();
    profile.clock().advance(1);
    EXPECT_TRUE(radios->calls.isEmpty());
}

TEST_F(FocusActions, TheSimulatorHearsFocusChangesOutsideTwoTransmitters)
{
    QList<QVariantMap> posts;
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("1TFocusChangeNotification"),
                                                    [&](const Notification& n) {
                                                        // The post names the log as its sender, so a
                                                        // listener can tell which log's focus changed.
                                                        EXPECT_EQ(n.object, log.get());
                                                        posts.append(n.userInfo);
                                                    });
    configure(1);
    positionOf(log)->focusPounceQsoEntry();
    EXPECT_TRUE(posts.isEmpty()) << "the simulator is not running";

    EntryServices::shared().practiceEnabled = [] { return true; };
    // Pounce has had the keyboard since the call above and the post still comes: a repeated press
    // is reported too, not just a change of line.
    positionOf(log)->focusPounceQsoEntry();
    positionOf(log)->changeTransmitFocusToPounce();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].value("changeType"), QStringLiteral("keyboardFocus"));
    EXPECT_EQ(posts[0].value("newFocus").toLongLong(), 1);
    EXPECT_EQ(posts[1].value("changeType"), QStringLiteral("transmitFocus"));
    EXPECT_EQ(posts[1].value("newFocus").toLongLong(), 1);

    posts.clear();
    // The simulator is still on, so it is the two-transmitter setting alone that keeps the post
    // away.
    configure(0);
    positionOf(log)->focusRunQsoEntry();
    EXPECT_TRUE(posts.isEmpty());
}
