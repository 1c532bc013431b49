// F1 keyed through the SO2R Mini's keyer: the real message engine over a real log, the real
// keyer manager following the SO2R controller, and the Mini on a pseudo-terminal whose far side
// is the scripted Mini (the WinKeyer emulator in its Mini mode: busy, echoes, then idle at the
// end of the message).
#include <gtest/gtest.h>

#include "io/SerialPortRegistry.h"
#include "messages/MessagesTestSupport.h"
#include "messages/MorseKeyerController.h"
#include "radio/RadioTestSupport.h"
#include "station/YcccSo2rController.h"
#include "support/FakeClock.h"
#include "support/Positions.h"
#include "support/WinKeyerEmulator.h"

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
    // Waits for the text on the Mini's keyer, ticking the clock as the keyer's settling needs.
    bool keyed(const QByteArray& text)
    {
        return radiotest::waitUntil(
            [&] {
                profile.clock().advance(0.01);
                mini.pump();
                return mini.keyed().contains(text);
            },
            3000);
    }

    WinKeyerEmulator mini{WinKeyerEmulator::Mode::Mini};
    std::unique_ptr<SerialPortRegistry> registry;
    std::unique_ptr<YcccSo2rController> so2r;
    std::unique_ptr<MorseKeyerController> keyer;
};

} // namespace

TEST_F(So2rKeyerTest, F1KeysTheCqThroughTheMiniKeyerAndTheEngineGoesOnAtItsEnd)
{
    ASSERT_TRUE(mini.ok());
    set(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    set(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    set(QStringLiteral("NeoInsteadOfMini"), 1);
    set(QStringLiteral("MiniPortName"), mini.path());
    set(QStringLiteral("MiniIsEnabled"), true);
    ASSERT_TRUE(so2r->mini()->openingComplete());
    EXPECT_EQ(keyer->keyerType(), 1);
    EXPECT_TRUE(keyer->canSendCW(false));
    // The Mini took the opening and its keyer half answered the identification request.
    EXPECT_TRUE(mini.waitForFrame(QByteArray::fromHex("00f0")));
    EXPECT_EQ(mini.switchCommands().mid(0, 3),
              (QList<QByteArray>{QByteArray::fromHex("81"), QByteArray::fromHex("82"), QByteArray::fromHex("84")}));
    EXPECT_TRUE(radiotest::waitUntil([&] { return so2r->mini()->miniIdentification() == QStringLiteral("Mini 1"); }));
    profile.clock().advance(1.0);
    mini.clearKeyed();

    engine->sendFunctionKeyMessage(1);
    ASSERT_TRUE(engine->currentItem());
    const QByteArray cq("CQ TEST W1XYZ W1XYZ");
    ASSERT_TRUE(keyed(cq));
    EXPECT_EQ(mini.keyed(), cq);
    EXPECT_TRUE(keyer->cwMessageIsPlaying());

    // The Mini reported busy with the first character and echoed every one.
    ASSERT_TRUE(radiotest::waitUntil([&] { return so2r->mini()->keyer()->busy(); }, 1000));
    EXPECT_TRUE(engine->currentItem()) << "still keying";
    mini.finishKeying();
    EXPECT_TRUE(radiotest::waitUntil([&] { return !keyer->cwMessageIsPlaying(); }, 3000));
    EXPECT_FALSE(engine->currentItem());
    EXPECT_EQ(log->score()->cqCount(), 1);
}
