// The engine's queue, busy rule, hand-over, logging and stop, with recording outputs.
#include "messages/MessagesTestSupport.h"

#include "messages/EngineEntrySender.h"
#include "messages/MessageIds.h"
#include "app/wiring/RadioMessageLink.h"
#include "radio/RadioController.h"
#include "support/Positions.h"

namespace {

// Matches by substring, so a caller can leave out whatever else the status log puts on the line;
// an empty list gives false.
bool anyLineContains(const QStringList& lines, const QString& text)
{
    for (const QString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

} // namespace

// Each pass keys F1 and asks for F2 twice while the fake keyer still plays. With chaining on, both
// requests wait and three items reach the keyer in the end; with it off both are dropped and only
// F1 was keyed.
TEST_F(EngineTest, RequestsWhileACQPlaysAreChainedOrDropped)
{
    struct Case {
        bool chaining;
        int expectedKeyed;
    };
    for (const Case& c : {Case{true, 3}, Case{false, 1}}) {
        SCOPED_TRACE(c.chaining);
        // The engine carries over from one case to the next, so it is stopped and the recorded
        // lists are emptied; the sizes and indexes below then count from zero.
        engine->stopTransmitting();
        cw.items.clear();
        cw.texts.clear();
        set(QStringLiteral("EnableMessageChaining"), c.chaining);
        engine->sendFunctionKeyMessage(1);
        ASSERT_EQ(cw.items.size(), 1);
        EXPECT_EQ(cw.texts.first(), QStringLiteral("CQ TEST N1MM N1MM"));
        engine->sendFunctionKeyMessage(2);
        engine->sendFunctionKeyMessage(2);
        EXPECT_EQ(engine->queue().size(), c.chaining ? 2 : 0);
        // A chained message carries a leading space from the moment it is queued, which keeps it
        // apart from the text keyed before it.
        for (const MessageQueueItemPtr& queued : engine->queue())
            EXPECT_TRUE(queued->message.startsWith(u' ')) << queued->message.toStdString();
        // One finish ends one item and lets the engine hand over the next, so two queued items
        // need two calls: 1 + 1 + 1 = 3 keyed.
        cw.finish(*engine);
        if (c.chaining)
            cw.finish(*engine);
        EXPECT_EQ(cw.items.size(), c.expectedKeyed);
        if (c.chaining) {
            EXPECT_EQ(cw.items.at(1)->messageID, 2);
            EXPECT_TRUE(cw.texts.at(1).startsWith(u' '));
        }
    }
}

TEST_F(EngineTest, AcknowledgeWithAStackedCallGoesOutAsTheUnstackMessage)
{
    // The part after the comma becomes the stacked call. With it present, F3 goes out under the
    // Unstack ID instead of 3, and the position remembers that it did.
    typeCall(run(), QStringLiteral("K1ABC,W2XYZ"));
    ASSERT_TRUE(positionOf(log)->hasStackedCall());
    engine->sendFunctionKeyMessage(3);
    ASSERT_EQ(cw.items.size(), 1);
    EXPECT_EQ(cw.items.first()->messageID, MessageIds::Unstack);
    EXPECT_TRUE(positionOf(log)->didSendUnstackQsoMessage());
    // The end has to be reported before F9, or F9 would meet a busy keyer and be chained or
    // dropped instead of sent.
    cw.finish(*engine);
    engine->sendFunctionKeyMessage(9);
    EXPECT_FALSE(positionOf(log)->didSendUnstackQsoMessage());
}

TEST_F(EngineTest, ExchangeAndLogLogsAtItsEndInOneRadioAndAtItsStartWithTwo)
{
    // One radio: logged when the keyer reports the end.
    typeCall(run(), QStringLiteral("K1ABC"));
    engine->sendExchangeAndLogit();
    ASSERT_EQ(cw.items.size(), 1);
    // The item itself carries the request to log, so the QSO waits in the line until the engine
    // hears that this item has ended.
    EXPECT_TRUE(cw.items.first()->shouldLog);
    EXPECT_EQ(log->qsoCount(), 0);
    cw.finish(*engine);
    EXPECT_EQ(log->qsoCount(), 1);

    // Stopped before its end: nothing is logged.
    typeCall(run(), QStringLiteral("W2XYZ"));
    engine->sendExchangeAndLogit();
    engine->stopTransmitting();
    cw.playing = false;
    EXPECT_EQ(log->qsoCount(), 1);

    // Two transmitters: logged when it starts.
    twoRadios();
    // W2XYZ was not logged, so the line is wiped before the next call is typed.
    run()->wipe();
    typeCall(run(), QStringLiteral("K3LR"));
    engine->sendExchangeAndLogit();
    // The count goes from 1 to 2 with no call to finish: with two transmitters the start of the
    // message is enough.
    EXPECT_EQ(log->qsoCount(), 2);
    EXPECT_EQ(log->persistentQsos().last().receivedExchange.call(), QStringLiteral("K3LR"));
}

TEST_F(EngineTest, ACQLabelPressedOnThePounceLineMovesFocusAndSendsF1Later)
{
    ASSERT_TRUE(log->setMessageLabel(12, QStringLiteral("cq test")));
    positionOf(log)->setTransmitFocus(1);
    engine->sendFunctionKeyMessage(12);
    EXPECT_EQ(positionOf(log)->transmitFocus(), 0);
    EXPECT_TRUE(cw.items.isEmpty());
    // The pause is bracketed on the test's clock: nothing at 0.49 s, keyed by 0.49 + 0.02 = 0.51
    // s.
    profile.clock().advance(0.49);
    EXPECT_TRUE(cw.items.isEmpty());
    profile.clock().advance(0.02);
    ASSERT_EQ(cw.items.size(), 1);
    EXPECT_EQ(cw.items.first()->messageID, 1);
}

TEST_F(EngineTest, ACallAgainStoppedDuringItsDelayNeverReachesTheKeyer)
{
    twoRadios();
    setTemplate(QStringLiteral("05"));
    typeCall(run(), QStringLiteral("K1ABC"));
    engine->sendMessage(MessageIds::CallAgain);
    // A delayed item already fills the engine's current slot, so it counts as busy and colours the
    // radio's text yellow although the keyer has received nothing.
    ASSERT_TRUE(engine->currentItem());
    EXPECT_GT(engine->currentItem()->delay, 0.0);
    EXPECT_EQ(engine->currentItem()->message, QStringLiteral("*"));
    EXPECT_TRUE(engine->messageIsTransmittingOrDelayed());
    EXPECT_EQ(engine->radioOneModeTextColor(), QColor(Qt::yellow));
    engine->stopTransmitting();
    // Ten seconds is well past the delay. A delayed start that survived the stop would key its
    // item here.
    profile.clock().advance(10);
    EXPECT_TRUE(cw.items.isEmpty());

    // Not stopped: keyed once the delay has run out.
    engine->sendMessage(MessageIds::CallAgain);
    EXPECT_TRUE(cw.items.isEmpty());
    profile.clock().advance(10);
    ASSERT_EQ(cw.items.size(), 1);
    // The delay has been set back to zero by the time the item reaches the keyer.
    EXPECT_EQ(cw.items.first()->delay, 0.0);
}

TEST_F(EngineTest, CorrectedCallLeadsTheLoggingMessage)
{
    set(QStringLiteral("CorrectMode"), true);
    typeCall(run(), QStringLiteral("K1ABC"));
    // Records K1ABD as the call last sent on radio 0 while the line holds K1ABC. The two differ,
    // so K1ABC is put in front of "TU N1MM".
    engine->cacheSentCall(QStringLiteral("K1ABD"), 0);
    engine->sendAcknowledgeMessageAndLogit();
    ASSERT_EQ(cw.texts.size(), 1);
    EXPECT_EQ(cw.texts.first(), QStringLiteral("K1ABC TU N1MM"));

    // Same call: nothing added.
    engine->stopTransmitting();
    // The first message was stopped before its end, so the line still holds K1ABC, and now the
    // cached call equals it.
    engine->cacheSentCall(QStringLiteral("K1ABC"), 0);
    engine->sendAcknowledgeMessageAndLogit();
    EXPECT_EQ(cw.texts.last(), QStringLiteral("TU N1MM"));
}

TEST_F(EngineTest, TheSimulatorTakesEveryItemEvenWhileARecorderPlays)
{
    practice.on = true;
    // A playing recorder would otherwise make the engine busy; with practice on, the item goes
    // through anyway and the CW keyer gets nothing.
    radio.dvr = true;
    engine->sendFunctionKeyMessage(1);
    ASSERT_EQ(practice.items.size(), 1);
    EXPECT_EQ(practice.items.first()->messageID, 1);
    EXPECT_TRUE(cw.items.isEmpty());
}

TEST_F(EngineTest, RefusedDataAndRecorderItemsEndWithAStatusLineAndTheNextStarts)
{
    // Data: the radio refuses the first, accepts the second.
    radio.modes[0] = 2;
    // Mode 2 sends items to the data output. The fake posts the end from inside the refused play
    // call, so the engine has no current item left when sendFunctionKeyMessage returns.
    radio.acceptData = false;
    engine->sendFunctionKeyMessage(9);
    EXPECT_FALSE(engine->currentItem());
    EXPECT_TRUE(anyLineContains(statusLines(),
                                QStringLiteral("Message 9 was not sent: the transmit radio is not enabled")));
    radio.acceptData = true;
    engine->sendFunctionKeyMessage(9);
    // The fake records an item before it decides to refuse it, so the refused one counts too.
    ASSERT_EQ(radio.dataItems.size(), 2);
    EXPECT_EQ(radio.dataItems.last()->message, QStringLiteral("TU "));
    EXPECT_TRUE(engine->currentItem());
    // An accepted item has no end of its own in the fake; the test posts it.
    NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDataPlay"));
    EXPECT_FALSE(engine->currentItem());

    // Recorder: refused, then the queue moves on.
    radio.modes[0] = 1;
    // A voice keyer that reports itself as a recorder moves the item to the radio's playDVRMessage
    // instead of its own handleMessage.
    voice1.dvr = true;
    radio.acceptDvr = false;
    engine->sendFunctionKeyMessage(1);
    EXPECT_FALSE(engine->currentItem());
    ASSERT_EQ(radio.dvrItems.size(), 1);
    EXPECT_EQ(radio.dvrItems.first()->playID, 1);
    EXPECT_TRUE(anyLineContains(statusLines(), QStringLiteral("Message 1 was not sent")));
}

TEST_F(EngineTest, StopClearsTheQueueThePhaseAndWaitsOutThePttTail)
{
    set(QStringLiteral("WKPTTEnable"), true);
    set(QStringLiteral("WKPTTTailTime"), 25);
    engine->sendFunctionKeyMessage(1);
    engine->sendFunctionKeyMessage(2);
    run()->didSendExchange = true;
    engine->stopTransmitting();
    EXPECT_TRUE(engine->queueIsEmpty());
    EXPECT_FALSE(engine->currentItem());
    EXPECT_FALSE(run()->didSendExchange);
    EXPECT_EQ(cw.stops, 1);
    EXPECT_EQ(radio.stops, 1);
    // The 25 is the tail time set above. The recording function from SetUp only notes it, so the
    // test does not really wait.
    EXPECT_EQ(tailWaits, QList<int>{25});
    // An invalid colour means that no transmit state is shown, unlike the yellow of a delayed
    // item.
    EXPECT_FALSE(engine->radioOneModeTextColor().isValid());
}

TEST_F(EngineTest, CQsAreCountedWhenTheyEnd)
{
    engine->sendFunctionKeyMessage(1);
    cw.finish(*engine);
    engine->sendFunctionKeyMessage(2);
    cw.finish(*engine);
    // Two messages have ended but only F1 is a CQ, so the count is 1.
    EXPECT_EQ(log->score()->cqCount(), 1);
    EXPECT_EQ(log->messageContent(0), QStringLiteral("1"));
}

TEST_F(EngineTest, TheEntryLinesKeysReachTheEngine)
{
    EngineEntrySender keys(engine.get());
    keys.sendMessage(4);
    ASSERT_EQ(cw.items.size(), 1);
    EXPECT_EQ(cw.texts.first(), QStringLiteral("N1MM"));
    EXPECT_TRUE(keys.messageIsTransmitting());
    keys.stopTransmitting();
    EXPECT_FALSE(keys.messageIsTransmitting());
    set(QStringLiteral("MagicMessageProtocolVersion"), 1);
    keys.doMagicMessage(run());
    // On an empty run line, with protocol version 1, the magic message goes out under the negative
    // ID -6.
    EXPECT_EQ(cw.items.last()->messageID, -6);
    keys.setKeepAudioRouting(3);
    EXPECT_EQ(engine->keepAudioRouting(), 3);
}

namespace {

// The program's hub with no radio enabled, its modes scripted so that the engine chooses data.
class DataModeHubLink : public RadioMessageLink {
public:
    using RadioMessageLink::RadioMessageLink;
    // 2 is the mode that makes the engine choose the data output, whichever radio it asks about.
    int qsoModeForRadio(int) const override { return 2; }
};

} // namespace

TEST_F(EngineTest, TheHubsRefusalOfADataItemEndsItWithTheReason)
{
    RadioController hub;
    // The wiring runs both ways: the engine passes items to the hub through the link, and the hub
    // reports back through hubSide.
    HubMessageEngine hubSide(engine.get());
    // The links are copied, changed in one member and set again, so the hub keeps its other links
    // as they were.
    RadioHubLinks links = hub.links();
    links.messages = &hubSide;
    hub.setLinks(links);
    DataModeHubLink link(&hub);
    engine->setRadio(&link);
    StatusLog::shared().clear();
    engine->sendFunctionKeyMessage(9);
    engine->sendFunctionKeyMessage(3);
    EXPECT_FALSE(engine->currentItem());
    EXPECT_TRUE(engine->queueIsEmpty());
    // The hub keeps the last item it was given even though it refused it: 3 has replaced 9, yet
    // nothing is marked as playing.
    ASSERT_TRUE(hub.dataMessageQueueItem.has_value());
    EXPECT_EQ(hub.dataMessageQueueItem->messageID, 3);
    EXPECT_FALSE(hub.dataIsPlaying);
    EXPECT_TRUE(anyLineContains(statusLines(),
                                QStringLiteral("Message 9 was not sent: the transmit radio is not enabled")));
    EXPECT_TRUE(anyLineContains(statusLines(),
                                QStringLiteral("Message 3 was not sent: the transmit radio is not enabled")));
}
