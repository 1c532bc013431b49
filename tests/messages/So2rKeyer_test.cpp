// F1 keyed through the SO2R Mini's keyer: the real message engine over a real log, the real
// keyer manager following the SO2R controller, and the Mini on a pseudo-terminal whose far side
// answers as the Mini's keyer does (busy, then idle at the end of the message).
#include <gtest/gtest.h>

#include "io/SerialPortRegistry.h"
#include "messages/MessagesTestSupport.h"
#include "messages/MorseKeyerController.h"
#include "radio/RadioTestSupport.h"
#include "station/YcccSo2rController.h"
#include "support/FakeClock.h"
#include "support/Positions.h"

namespace {

class So2rKeyerTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Exchange sent;
        sent.setCall(QStringLiteral("W1XYZ"));
        QLError error;
        ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
        registry = std::make_unique<SerialPortRegistry>();
        SerialPortRegistry::setShared(registry.get());
        so2r.reset(static_cast<YcccSo2rController*>(YcccSo2rController::make({}).release()));
        keyer = std::make_unique<MorseKeyerController>();
        keyer->setEngine(engine.get());
        keyer->followSo2rController(so2r.get());
        engine->setCwKeyer(keyer.get());
        set(QStringLiteral("RadioConfiguration"), 1);
    }
    void TearDown() override
    {
        engine->setCwKeyer(nullptr);
        keyer.reset();
        so2r.reset();
        radiotest::drainEvents();
        SerialPortRegistry::setShared(nullptr);
        EngineTest::TearDown();
    }
    QByteArray received(qsizetype n)
    {
        radiotest::waitUntil(
            [&] {
                profile.clock().advance(0.01);
                return peer.received().size() >= n;
            },
            3000);
        return peer.received();
    }

    radiotest::PtyPeer peer;
    std::unique_ptr<SerialPortRegistry> registry;
    std::unique_ptr<YcccSo2rController> so2r;
    std::unique_ptr<MorseKeyerController> keyer;
};

} // namespace

TEST_F(So2rKeyerTest, F1KeysTheCqThroughTheMiniKeyerAndTheEngineGoesOnAtItsEnd)
{
    ASSERT_TRUE(peer.ok());
    set(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    set(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    set(QStringLiteral("NeoInsteadOfMini"), 1);
    set(QStringLiteral("MiniPortName"), peer.path());
    set(QStringLiteral("MiniIsEnabled"), true);
    ASSERT_TRUE(so2r->mini()->openingComplete());
    EXPECT_EQ(keyer->keyerType(), 1);
    EXPECT_TRUE(keyer->canSendCW(false));
    profile.clock().advance(1.0);
    peer.clearReceived();

    engine->sendFunctionKeyMessage(1);
    ASSERT_TRUE(engine->currentItem());
    const QByteArray cq("CQ TEST W1XYZ W1XYZ");
    EXPECT_EQ(received(cq.size()), cq);
    EXPECT_TRUE(keyer->cwMessageIsPlaying());

    peer.send(QByteArray::fromHex("c4"));
    radiotest::waitUntil([&] { return so2r->mini()->keyer()->busy(); }, 1000);
    EXPECT_TRUE(engine->currentItem()) << "still keying";
    peer.send(QByteArray::fromHex("c0"));
    EXPECT_TRUE(radiotest::waitUntil([&] { return !keyer->cwMessageIsPlaying(); }, 3000));
    EXPECT_FALSE(engine->currentItem());
    EXPECT_EQ(log->score()->cqCount(), 1);
}
