// A LAN-capable ICOM rig: on serial settings it is a serial rig; on UDP settings its CI-V goes
// through the network protocol's manager, which it makes on connect and lets go at link loss.
#include "CivRigSupport.h"

#include "platform/SecretStore.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeLanManager.h"

#include <QCborValue>

using namespace civrigtest;
using namespace CIV;
using namespace CIV::Commands;

namespace {

TEST(CivRigLan, SerialSettingsMakeNoManager)
{
    FakeLanManagers managers;
    const auto rig = ICOMRig::create(QStringLiteral("IC-7610"));
    auto* lan = dynamic_cast<ICOMLanEnabledRig*>(rig.get());
    ASSERT_TRUE(lan);
    auto link = std::make_shared<RecordingTransport>();
    rig->setRawTransport(link);
    EXPECT_TRUE(rig->connect());
    EXPECT_TRUE(managers.made.isEmpty());
    EXPECT_EQ(lan->lanManager(), nullptr);
    EXPECT_TRUE(rig->sendCommand(std::make_shared<ReadOpFrequency>()));
    EXPECT_EQ(link->written, QList<QByteArray>{hex("fefe98e003fd")});
}

struct LanRig : ::testing::Test {
    InMemorySecretStore secrets;
    FakeLanManagers managers;
    std::shared_ptr<ICOMRig> rig;
    ICOMLanEnabledRig* lan = nullptr;
    std::shared_ptr<RecordingTransport> link;

    LanRig()
    {
        SecretStore::setShared(&secrets);
        secrets.writeSecret(QStringLiteral("Radio1LanPassword"), QStringLiteral("s3cret-pw"), [](bool, const QLError&) {});
        NetworkUdpSettings udp;
        udp.ipAddr = QStringLiteral("127.0.0.1");
        udp.ipPort = 50001;
        udp.username = QStringLiteral("op-user");
        secrets.readSecret(QStringLiteral("Radio1LanPassword"), [&](const SecretResult& r) { udp.password = r.secret; });
        rig = ICOMRig::create(QStringLiteral("IC-9700"));
        lan = dynamic_cast<ICOMLanEnabledRig*>(rig.get());
        link = std::make_shared<RecordingTransport>(DeviceTransportType(udp));
        rig->setRawTransport(link);
    }
    ~LanRig() override { SecretStore::setShared(nullptr); }
};

TEST_F(LanRig, SendsGoThroughTheManagerOnlyWhenItsStreamTakesThem)
{
    DebugLines debug;
    DiagnosticCapture log;
    ASSERT_TRUE(lan);
    // Before connect: no manager, nothing queued.
    EXPECT_FALSE(rig->sendCommand(std::make_shared<ReadOpFrequency>()));
    EXPECT_EQ(rig->pendingCount(), 0);

    lan->setHostID(QStringLiteral("QuorvelLogger"));
    EXPECT_TRUE(rig->connect());
    ASSERT_EQ(managers.made.size(), 1);
    FakeLanManager* m = managers.made.first();
    EXPECT_EQ(lan->lanManager(), m);
    EXPECT_EQ(m->login.username, "op-user");
    EXPECT_EQ(m->login.password, "s3cret-pw");
    EXPECT_EQ(m->login.hostName, "QuorvelLogger");
    EXPECT_TRUE(m->login.wantCIV);
    EXPECT_FALSE(m->login.wantAudio);
    EXPECT_EQ(m->delegate.lock().get(), static_cast<DeviceTransportDelegate*>(rig.get()));

    // The CI-V stream is not open yet: refused, nothing stored.
    int calls = 0;
    bool accepted = false;
    const auto completion = [&](const CommandPtr&, bool ok) {
        ++calls;
        accepted = ok;
    };
    EXPECT_FALSE(rig->sendCommand(std::make_shared<ReadOpFrequency>(), completion));
    EXPECT_EQ(rig->pendingCount(), 0);
    m->streamOpen = true;
    EXPECT_TRUE(rig->sendCommand(std::make_shared<SetOpFrequency>(Frequency{144174000}), completion));
    EXPECT_EQ(rig->pendingCount(), 1);
    EXPECT_EQ(m->frames, QList<QByteArray>{hex("fefea2e0050040174401fd")});
    EXPECT_TRUE(link->written.isEmpty());
    m->refuse = true;
    EXPECT_FALSE(rig->sendCommand(std::make_shared<ReadOpMode>(), completion));
    EXPECT_EQ(rig->pendingCount(), 1);
    // The radio's OK comes back through the CI-V stream.
    m->deliver(hex("fefee0a2fbfd"));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(accepted);

    // A failed network disconnect makes disconnect false and keeps the manager.
    m->disconnectResult = false;
    EXPECT_FALSE(rig->disconnect());
    EXPECT_EQ(m->disconnects, 1);
    EXPECT_EQ(lan->lanManager(), m);
    m->disconnectResult = true;
    EXPECT_TRUE(rig->disconnect());

    // Link loss from the UDP transport lets the manager go and fails what is pending.
    m->refuse = false;
    calls = 0;
    EXPECT_TRUE(rig->sendCommand(std::make_shared<ReadOpFrequency>(), completion));
    rig->deviceDisconnected(std::nullopt, link);
    EXPECT_EQ(lan->lanManager(), nullptr);
    EXPECT_EQ(rig->pendingCount(), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(accepted);
    // A later connect makes a fresh manager.
    EXPECT_TRUE(rig->connect());
    EXPECT_EQ(managers.made.size(), 2);

    // The archive holds no password, and no line of the log names the user or the password.
    const QCborMap archive = rig->encode();
    EXPECT_FALSE(QCborValue(archive).toDiagnosticNotation().contains("s3cret-pw"));
    for (const QString& line : log.captured()) {
        EXPECT_FALSE(line.contains("s3cret-pw")) << qPrintable(line);
        EXPECT_FALSE(line.contains("op-user")) << qPrintable(line);
    }
}

TEST_F(LanRig, OtherTransportKindsSendNothing)
{
    rig->setRawTransport(std::make_shared<RecordingTransport>(DeviceTransportType(NetworkTcpSettings{})));
    EXPECT_TRUE(rig->connect());
    EXPECT_TRUE(managers.made.isEmpty());
    EXPECT_FALSE(rig->sendCommand(std::make_shared<ReadOpFrequency>()));
    EXPECT_EQ(rig->pendingCount(), 0);
}

} // namespace
