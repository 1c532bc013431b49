// An IC-9700 reached over UDP through the hub: the network protocol's manager against a fake
// radio on 127.0.0.1, the LAN password from the keyring. It enables, follows the radio's
// frequency, and a radio that falls silent is reported with the usual alert.
#include "IcomLanSupport.h"

#include "devices/icomlan/IcomLanManager.h"
#include "radio/ICOMRadio.h"
#include "radio/RadioHubFixture.h"
#include "support/FakeIcomLanRadio.h"

namespace {

struct IcomOnTheLan : radiotest::HubFixture {
    lantest::SeededIds ids;
    lantest::ScopedTable table;
    CIV::LanManager::Factory previous;

    void SetUp() override
    {
        HubFixture::SetUp();
        ICOMLan::registerDefaults();
        previous = CIV::LanManager::setFactory([](const CIV::LanManager::Login& l) -> std::unique_ptr<CIV::LanManager> {
            return std::make_unique<ICOMLan::LanManager>(l.transport, l.username, l.password, l.hostName, l.wantCIV,
                                                         l.wantAudio);
        });
    }
    void TearDown() override
    {
        defaults().setBool("Radio1IsEnabled", false);
        radiotest::drainEvents();
        HubFixture::TearDown();
        CIV::LanManager::setFactory(std::move(previous));
    }
    // The clock in steps, the loopback traffic read after each.
    bool advanceUntil(const std::function<bool()>& done, double step, int steps)
    {
        for (int i = 0; i < steps && !done(); ++i) {
            profile.clock().advance(step);
            radiotest::waitUntil(done, 50);
        }
        return done();
    }
};

TEST_F(IcomOnTheLan, AnIC9700OverUdpEnablesFollowsItsFrequencyAndIsLostWhenSilent)
{
    FakeIcomLanRadio fake;
    ASSERT_TRUE(fake.ok());
    fake.radioName = QStringLiteral("IC-9700");
    fake.civAddress = 0xA2;
    fake.frequency = 144200000;
    hub->setLanPassword(0, QStringLiteral("pw-9700"));
    defaults().setString("Radio1LanUser", "op-user");
    defaults().setString("Radio1TypeName", "IC-9700");
    defaults().setInteger("Radio1ConnectionType", 2);
    defaults().setString("IC-9700 1 TCPIP", "127.0.0.1");
    defaults().setInteger("IC-9700 1 TCPPort", fake.controlPort());
    defaults().setBool("Radio1IsEnabled", true);
    radiotest::drainEvents();
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_NE(icom, nullptr);
    EXPECT_EQ(icom->connectionProperties(), QStringLiteral("127.0.0.1:%1").arg(fake.controlPort()));
    EXPECT_EQ(icom->transportSettings()->password, "pw-9700");
    EXPECT_FALSE(icom->connectionProperties().contains("pw-9700"));

    // Presence, login, the CI-V stream: the radio is enabled.
    ASSERT_TRUE(advanceUntil([&] { return icom->icomRig()->availability() == ConnectedStatus::connected; }, 0.5, 20));
    // The poll reads go out inside the CI-V stream and the frequency comes back.
    ASSERT_TRUE(advanceUntil([&] { return icom->mainReceiveFrequency() == 144200000u; }, 0.25, 40));
    EXPECT_EQ(icom->transmitFrequency(), 144200000u);
    bool read = false;
    for (const QByteArray& f : fake.civFrames())
        read = read || f == QByteArray::fromHex("fefea2e003fd");
    EXPECT_TRUE(read);
    EXPECT_TRUE(alertTexts().isEmpty());

    // The radio falls silent on both ports.
    fake.silentControl = true;
    fake.silentCiv = true;
    ASSERT_TRUE(advanceUntil([&] { return !alertTexts().isEmpty(); }, 0.25, 80));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (IC-9700) encountered a communication error."});
    for (const Alert& a : profile.alerts().alerts)
        EXPECT_FALSE(a.informativeText.contains("pw-9700"));
}

} // namespace
