// Beacon and alternating CQs, two-radio audio routing and the queue colours.
#include "messages/MessagesTestSupport.h"

#include "messages/MessageIds.h"
#include "support/Positions.h"

namespace {

int countOf(const QList<MessageQueueItemPtr>& items, qint64 id)
{
    int n = 0;
    for (const MessageQueueItemPtr& i : items)
        n += i->messageID == id ? 1 : 0;
    return n;
}

} // namespace

TEST_F(EngineTest, BeaconRepeatsAfterEachEndPausesOnOtherMessagesAndResumesWithF1)
{
    engine->changeBeaconCQState();
    EXPECT_EQ(engine->beaconState(), 1);
    EXPECT_EQ(engine->CQModeString(), QStringLiteral("Beacon CQ"));
    ASSERT_EQ(countOf(cw.items, MessageIds::BeaconCQ), 1);
    cw.finish(*engine);
    profile.clock().advance(3.9);
    EXPECT_EQ(countOf(cw.items, MessageIds::BeaconCQ), 1);
    profile.clock().advance(0.2);
    EXPECT_EQ(countOf(cw.items, MessageIds::BeaconCQ), 2);
    cw.finish(*engine);

    // F2 before the next repeat: the beacon pauses and the repeat does nothing.
    profile.clock().advance(1);
    engine->sendFunctionKeyMessage(2);
    EXPECT_EQ(engine->beaconState(), -1);
    EXPECT_EQ(engine->CQModeString(), QStringLiteral("(Beacon CQ)"));
    cw.finish(*engine);
    profile.clock().advance(10);
    EXPECT_EQ(countOf(cw.items, MessageIds::BeaconCQ), 2);

    // F1 resumes it.
    engine->sendFunctionKeyMessage(1);
    EXPECT_EQ(engine->beaconState(), 1);
    EXPECT_EQ(countOf(cw.items, MessageIds::BeaconCQ), 3);
    EXPECT_EQ(log->score()->cqCount(), 2); // the two beacon CQs that ended
}

TEST_F(EngineTest, BeaconIntervalByRadioAndMode)
{
    set(QStringLiteral("CWBeaconInterval"), 2.5);
    set(QStringLiteral("Radio2SSBBeaconInterval"), 6.0);
    radio.modes[1] = 1;
    EXPECT_DOUBLE_EQ(engine->beaconCQDelay(0), 2.5);
    EXPECT_DOUBLE_EQ(engine->beaconCQDelay(1), 6.0);
    radio.modes[0] = 2; // data waits 5 s whatever the settings
    EXPECT_DOUBLE_EQ(engine->beaconCQDelay(0), 5.0);
}

TEST_F(EngineTest, AQsoEndOnOneRunRadioSwitchesAlternatingCQOnOrOff)
{
    twoRadios(0, 0);
    set(QStringLiteral("AutoEnableAlternatingCQ"), true);
    // Radio 2's line empty: alternating CQ comes on, red, and the next CQ goes to radio 2.
    engine->sendMessage(MessageIds::RunEnd);
    cw.finish(*engine);
    EXPECT_EQ(engine->cqMode(), 1);
    EXPECT_EQ(engine->CQModeString(), QStringLiteral("Alternating CQ"));
    EXPECT_EQ(engine->CQModeStringColor(), QColor(Qt::red));
    ASSERT_TRUE(engine->currentItem());
    EXPECT_EQ(engine->currentItem()->messageID, MessageIds::AlternatingCQ);
    EXPECT_EQ(radio.transmit, 1);

    // A call waiting on the other radio: alternating goes off.
    engine->stopTransmitting();
    radio.transmit = 0;
    typeCall(pounce(), QStringLiteral("K1ABC"));
    engine->setCQMode(1);
    engine->sendMessage(MessageIds::RunEnd); // any other message ends alternating CQ
    EXPECT_EQ(engine->cqMode(), 0);
    cw.finish(*engine);
    EXPECT_EQ(engine->cqMode(), 0);
    EXPECT_FALSE(engine->currentItem());
}

TEST_F(EngineTest, TwoRadiosHearTheOtherRadioWhileSendingAndBothAfter)
{
    twoRadios();
    engine->sendFunctionKeyMessage(1);
    ASSERT_FALSE(app.heard.isEmpty());
    EXPECT_EQ(app.heard.last(), QStringLiteral("2"));
    cw.finish(*engine);
    EXPECT_EQ(app.heard.last(), QStringLiteral("both"));

    // One radio: always radio 1.
    set(QStringLiteral("RadioConfiguration"), 1);
    engine->sendFunctionKeyMessage(1);
    EXPECT_EQ(app.heard.last(), QStringLiteral("1"));
}

TEST_F(EngineTest, QueueColoursShowWhatPlaysAndWhatWaitsPerRadio)
{
    twoRadios();
    engine->sendFunctionKeyMessage(2); // an exchange on radio 1
    EXPECT_EQ(engine->radioOneModeTextColor(), QColor(Qt::red));
    EXPECT_FALSE(engine->radioTwoModeTextColor().isValid());
    positionOf(log)->setKeyboardFocus(1);
    engine->sendFunctionKeyMessage(9); // waits for radio 2
    EXPECT_EQ(engine->radioOneModeTextColor(), QColor(Qt::red));
    EXPECT_EQ(engine->radioTwoModeTextColor(), MessagesController::orangeColor());
    positionOf(log)->setKeyboardFocus(0);
    engine->sendFunctionKeyMessage(9); // another for radio 1
    EXPECT_EQ(engine->radioOneModeTextColor(), MessagesController::orangeColor());

    engine->stopTransmitting();
    for (qint64 cq : {qint64(1), qint64(52), qint64(53)}) {
        engine->stopTransmitting();
        radio.transmit = 0;
        engine->sendMessage(cq);
        const QColor shown =
            radio.transmit == 0 ? engine->radioOneModeTextColor() : engine->radioTwoModeTextColor();
        EXPECT_EQ(shown, QColor(Qt::blue)) << cq;
    }
}
