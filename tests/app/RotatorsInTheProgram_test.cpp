// The rotators as the running program drives them: members of its device list through the
// rotator controller, opened at launch from what was enabled at the last quit, closed before
// the computer sleeps and opened again on wake, each over its own pseudo-terminal.
#include "AppTestFixture.h"

#include "app/ProgramComponents.h"
#include "station/RotatorTestSupport.h"

using namespace rotatortest;

namespace {
class RotatorsInTheProgram : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        bench = std::make_unique<RotatorBench>();
        ASSERT_TRUE(bench->ok());
    }
    void TearDown() override
    {
        bench.reset(); // before the profile's clock goes
        AppTest::TearDown();
    }
    std::unique_ptr<RotatorBench> bench;
};
} // namespace

TEST_F(RotatorsInTheProgram, LaunchSleepWakeAndQuitReachEachRotator)
{
    UserDefaults& d = UserDefaults::standard();
    RotatorBench::configure(0, "Green Heron", bench->port(0), true);
    RotatorBench::configure(1, "Easy Rotator Control", bench->port(1), true);
    bench->peers[1].protocol = RotatorPeer::Protocol::EasyRotator;
    bench->peers[0].bearing = 15;
    bench->peers[1].bearing = 310;
    d.setBool("Rotator1EnabledAtQuit", true);
    d.setBool("Rotator2EnabledAtQuit", true);

    ProgramComponents::registerDevices();
    app->applicationDidFinishLaunching();
    RotatorController* rotators = RotatorController::sharedInstance();
    EXPECT_TRUE(app->externalDevices().contains(rotators));
    ASSERT_TRUE(rotators->rotator(0)->isOpen());
    ASSERT_TRUE(rotators->rotator(1)->isOpen());

    profile->clock().advance(10.0);
    ASSERT_TRUE(bench->waitUntil(
        [&] { return RotatorBench::storedBearing(0) == 15 && RotatorBench::storedBearing(1) == 310; }));

    app->willSleep();
    EXPECT_FALSE(rotators->rotator(0)->isOpen());
    EXPECT_FALSE(rotators->rotator(1)->isOpen());
    EXPECT_TRUE(bench->waitUntil([&] { return bench->peers[0].pty.hungUp() && bench->peers[1].pty.hungUp(); }));

    app->didWake();
    EXPECT_TRUE(rotators->rotator(0)->isOpen());
    EXPECT_TRUE(rotators->rotator(1)->isOpen());

    // A bearing typed for rotator 2 reaches its own controller only.
    rotators->setBearing2(90);
    ASSERT_TRUE(bench->waitForCommand(1, "M090"));
    EXPECT_EQ(bench->peers[0].count("AP1090"), 0);

    d.setBool("Rotator2IsEnabled", false);
    app->requestQuit(false);
    EXPECT_TRUE(d.boolean("Rotator1EnabledAtQuit"));
    EXPECT_FALSE(d.boolean("Rotator2EnabledAtQuit"));
    EXPECT_TRUE(profile->alerts().alerts.isEmpty());
}
