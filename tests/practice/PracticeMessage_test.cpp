// Simulator messages: copies, the decoder over every message number, descriptions and the
// text following the Morse operation that keys it.
#include <gtest/gtest.h>

#include <QSet>
#include <QVariantMap>
#include <atomic>
#include <thread>

#include "audio/dsp/MorseOpcode.h"
#include "practice/Practice.h"
#include "practice/PracticeMessage.h"
#include "support/TestProfile.h"

namespace {
// A station with a fixed call and frequency that never keys. It gives messages a sender and
// callers with known names.
class Station : public PracticeStation {
public:
    Station(QString call, quint64 hz) : m_call(std::move(call)), m_hz(hz) {}
    QString call() const override { return m_call; }
    quint64 txFrequency() const override { return m_hz; }
    quint64 m_hzSet = 0;

private:
    QString m_call;
    quint64 m_hz;
};

// Builds the engine's message with no practice information attached. The text only matters to
// tests that pass their own.
MessageQueueItemPtr message(qint64 id, const QString& text = QStringLiteral("TEST"))
{
    auto m = std::make_shared<MessageQueueItem>();
    m->messageID = id;
    m->message = text;
    return m;
}
} // namespace

TEST(PracticeMessage, CopiesAreNumberedAndFrozen)
{
    TestProfile profile;
    auto station = std::make_shared<Station>(QStringLiteral("K1ABC"), 14025000);
    PracticeMessagePtr item = PracticeMessageQueueItem::create(message(2, QStringLiteral("5NN 001")), 1, station);
    EXPECT_EQ(item->state, PracticeMessageQueueItem::INIT);
    // The item takes its frequency from the station when it is created.
    EXPECT_EQ(item->frequency, 14025000u);
    EXPECT_EQ(item->copyUID, 0u);
    EXPECT_TRUE(item->currentString.isEmpty());
    item->state = PracticeMessageQueueItem::UPDATING;
    item->currentString = QStringLiteral("5N");
    item->debug = true;
    item->replayPlan.allow = true;
    item->replayPlan.maxReplays = 3;

    // Copies are numbered in the order they are made, starting at 1. The item itself keeps 0, so
    // the number also tells an original from a copy.
    const PracticeMessagePtr first = item->copy();
    const PracticeMessagePtr second = item->copy();
    EXPECT_EQ(item->copyUID, 0u);
    EXPECT_EQ(first->copyUID, 1u);
    EXPECT_EQ(second->copyUID, 2u);
    // A copy takes over the number, state, text so far and station, and it shares the message
    // object. The replay plan and the debug flag start afresh, though both were set on the item.
    for (const PracticeMessagePtr& c : {first, second}) {
        EXPECT_EQ(c->messageUID, item->messageUID);
        EXPECT_EQ(c->state, PracticeMessageQueueItem::UPDATING);
        EXPECT_EQ(c->currentString, QStringLiteral("5N"));
        EXPECT_EQ(c->message, item->message) << "the same message object";
        EXPECT_TRUE(c->replayPlan.isZero());
        EXPECT_FALSE(c->debug);
        EXPECT_EQ(c->txStation, station);
    }
    // A copy is frozen: later keying changes the item, not the copy.
    item->currentString += u'N';
    EXPECT_EQ(first->currentString, QStringLiteral("5N"));
}

TEST(PracticeMessage, MessageNumbersComeFromOneCounterOnAnyThread)
{
    Practice& hub = Practice::sharedPractice();
    const quint64 start = hub.nextMessageID();
    // Each thread fills its own list, so the hub's counter is the only thing the two threads
    // share. The lists are read only after both joins.
    QList<quint64> a, b;
    std::thread t1([&] {
        for (int i = 0; i < 5000; ++i)
            a.append(hub.nextMessageID());
    });
    std::thread t2([&] {
        for (int i = 0; i < 5000; ++i)
            b.append(hub.nextMessageID());
    });
    t1.join();
    t2.join();
    QSet<quint64> all(a.begin(), a.end());
    all.unite(QSet<quint64>(b.begin(), b.end()));
    EXPECT_EQ(all.size(), 10000) << "no number given twice";
    // The first call used up start and the threads took the next 10000 numbers, so this call has
    // to return start + 10001. Any lost or skipped number would show here.
    EXPECT_EQ(hub.nextMessageID(), start + 10001);
}

TEST(PracticeMessageDecoder, EveryNumberMeansWhatItsTableSays)
{
    using namespace PracticeMessageDecoder;
    auto item = [](qint64 id) {
        return PracticeMessageQueueItem::create(message(id), 1, nullptr);
    };
    // The remaining meanings belong to a single number each, apart from his call, and are written
    // directly into the checks below.
    const QSet<qint64> cq{-6, 1, 52, 53}, exchange{-2, 2, 50}, end{-4, 3, 9, 20, 23, 26};
    // The range reaches past the lowest number used, -6, and the highest, 106, so numbers without
    // a meaning are checked as well.
    for (qint64 n = -10; n <= 110; ++n) {
        const PracticeMessagePtr m = item(n);
        EXPECT_EQ(messageIsCQ(*m), cq.contains(n)) << n;
        EXPECT_EQ(messageIsExchange(*m), exchange.contains(n)) << n;
        EXPECT_EQ(messageIDIsExchange(n), exchange.contains(n)) << n;
        EXPECT_EQ(messageIsEndOfQSO(*m), end.contains(n)) << n;
        EXPECT_EQ(messageIsAgain(*m), n == 7) << n;
        EXPECT_EQ(messageIsCallQuery(*m), n == 6) << n;
        EXPECT_EQ(messageIsPartialExchangeQuery(*m), n == 8) << n;
        EXPECT_EQ(messageIsQRG(*m), n == 54) << n;
        EXPECT_EQ(messageIsNil(*m), n == 104) << n;
        EXPECT_EQ(messageIsDefend(*m), n == 10) << n;
        EXPECT_EQ(messageIsQRT(*m), n == 106) << n;
        // Message 4 counts as his call only in the Run role. In the other two roles only message
        // 100 does.
        EXPECT_EQ(messageIsHisCall(*m, PracticeRole::Run), n == 100 || n == 4) << n;
        EXPECT_EQ(messageIsHisCall(*m, PracticeRole::SearchAndPounce), n == 100) << n;
        EXPECT_EQ(messageIsHisCall(*m, PracticeRole::SO2R), n == 100) << n;
    }
    // A message with nothing inside means nothing.
    const PracticeMessagePtr empty = PracticeMessageQueueItem::create(nullptr, 1, nullptr);
    // The item holds a null message. The decoder has to answer false without reading through it.
    EXPECT_FALSE(messageIsCQ(*empty));
}

TEST(PracticeMessage, DescriptionNamesTheItemAndItsCallers)
{
    TestProfile profile;
    auto runner = std::make_shared<Station>(QStringLiteral("W1AW"), 7025500);
    auto caller1 = std::make_shared<Station>(QStringLiteral("K1ABC"), 7025600);
    auto caller2 = std::make_shared<Station>(QStringLiteral("DL1ZZ"), 7025700);
    // The percent sign checks that the text is put into the description as it stands and is not
    // taken for a placeholder.
    auto m = message(2, QStringLiteral("5NN 100%"));
    // QVariantMap keeps its keys sorted, so DL1ZZ comes before K1ABC in the description although
    // it is inserted second.
    QVariantMap callers;
    callers.insert(QStringLiteral("K1ABC"), QVariant::fromValue(PracticeStationPtr(caller1)));
    callers.insert(QStringLiteral("DL1ZZ"), QVariant::fromValue(PracticeStationPtr(caller2)));
    m->practiceInfo.insert(QStringLiteral("QrzStations"), callers);
    m->practiceInfo.insert(QStringLiteral("ClosestStation"), QVariant::fromValue(PracticeStationPtr(caller1)));
    m->practiceInfo.insert(QStringLiteral("CompletionMessage"), QStringLiteral("left out"));
    PracticeMessagePtr item = PracticeMessageQueueItem::create(m, 1, runner);
    // Set by hand because the number otherwise depends on the shared counter. It is shown padded
    // to six digits, followed by the copy number, which is 0 for the item itself.
    item->messageUID = 42;
    item->state = PracticeMessageQueueItem::END;
    item->currentString = QStringLiteral("5NN 1");
    item->cancelled = true;
    // Both callers appear by their calls. The completion message is in the same map but must not
    // be shown.
    EXPECT_EQ(item->description(), QStringLiteral("[000042:0] W1AW @ 7.025500MHz [2:5NN 100%] END [5NN 1] (cancelled)"
                                                  "{ClosestStation=K1ABC,QrzStations=DL1ZZ,K1ABC}"));
    m->practiceInfo.clear();
    item->cancelled = false;
    item->state = 7;
    // State 7 has no name, so its place stays empty and two spaces follow each other. With the
    // information cleared, only the empty braces remain.
    EXPECT_EQ(item->description(), QStringLiteral("[000042:0] W1AW @ 7.025500MHz [2:5NN 100%]  [5NN 1]{}"));
    // The four values from -1 to 2 have names. The next value below and a larger one give an empty
    // string.
    for (qint64 s : {-1, 0, 1, 2})
        EXPECT_FALSE(PracticeMessageQueueItem::stateName(s).isEmpty()) << s;
    EXPECT_TRUE(PracticeMessageQueueItem::stateName(7).isEmpty());
    EXPECT_TRUE(PracticeMessageQueueItem::stateName(-2).isEmpty());
}

TEST(PracticeMessage, AChangedOpcodeTextChangesTheMessage)
{
    TestProfile profile;
    PracticeMessagePtr item = PracticeMessageQueueItem::create(message(100, QStringLiteral("K1ABC")), 2, nullptr);
    MorseOpcodeRef opcode = MorseOpcode::opcodeWithText(QStringLiteral("K1ABC"), item);
    // The item has to be the operation's delegate before the text changes, since that is how the
    // change reaches it.
    opcode->setDelegate(item);
    // One index for each of the five characters of the call.
    std::set<uint64_t> indices;
    for (uint64_t i = 0; i < 5; ++i)
        indices.insert(i);
    opcode->setText(QStringLiteral("K1ABD"), indices);
    // The new text is written into the engine's message object inside the item. Copies of an item
    // share that object, so they see the new text too.
    EXPECT_EQ(item->message->message, QStringLiteral("K1ABD"));
}
