// The device registry: named instances made by their kind's factory, their lifetime, the
// replacement of a kind by a test, and the device list.
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/ExternalDeviceRegistry.h"
#include "support/QtPrinters.h"

namespace {

// Knows its name and writes its lifecycle calls and its end into a shared list.
struct Probe : ExternalDevice {
    Probe(QString name, QStringList& log) : name(std::move(name)), log(log) {}
    ~Probe() override { log << name + " gone"; }
    void launch() override { log << name + ".launch"; }
    void quit() override { log << name + ".quit"; }
    QString name;
    QStringList& log;
};
struct OtherProbe : Probe {
    using Probe::Probe;
};

class DeviceRegistryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (const QString& name : devices.instanceNames())
            if (name.startsWith("Probe"))
                devices.discard(name);
        for (const char* kind : {"Probe", "ProbeNothing", "ProbeSingle", "ProbeOuter"})
            devices.setFactory(kind, {});
        devices.clearDeviceList();
    }
    ExternalDeviceRegistry::Factory probes()
    {
        return [this](const QString& name) { return std::make_unique<Probe>(name, log); };
    }

    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    QStringList log;
};

} // namespace

// One factory makes any number of instances, each under its own name, once; an instance lives
// until it is discarded or deleted by its holder, after which its name makes a new one.
TEST_F(DeviceRegistryTest, InstancesAreMadeOnceByNameAndLiveUntilLetGo)
{
    devices.setFactory("Probe", probes());
    ExternalDevice* a = devices.instance("ProbeA", "Probe");
    ExternalDevice* b = devices.instance("ProbeB", "Probe");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(devices.instance("ProbeA", "Probe"), a);
    EXPECT_EQ(static_cast<Probe*>(b)->name, "ProbeB");
    EXPECT_EQ(devices.nameOf(b), "ProbeB");
    EXPECT_EQ(devices.kindOf("ProbeA"), "Probe");

    devices.discard("ProbeA");
    EXPECT_EQ(log, QStringList{"ProbeA gone"});
    EXPECT_EQ(devices.existing("ProbeA"), nullptr);
    ExternalDevice* again = devices.instance("ProbeA", "Probe");
    ASSERT_NE(again, nullptr);

    // A holder that deletes an instance takes it out of the registry as it goes.
    delete b;
    EXPECT_EQ(devices.existing("ProbeB"), nullptr);
    EXPECT_EQ(devices.nameOf(b), QString());
    EXPECT_FALSE(devices.instanceNames().contains("ProbeB"));
    ExternalDevice* newB = devices.instance("ProbeB", "Probe");
    ASSERT_NE(newB, nullptr);
    EXPECT_EQ(devices.existing("ProbeB"), newB);

    // A kind without a factory, or a factory that makes nothing, gives nothing and records
    // nothing.
    EXPECT_EQ(devices.instance("ProbeX", "NoSuchKind"), nullptr);
    devices.setFactory("ProbeNothing", [](const QString&) { return std::unique_ptr<ExternalDevice>(); });
    EXPECT_EQ(devices.instance("ProbeY", "ProbeNothing"), nullptr);
    EXPECT_FALSE(devices.instanceNames().contains("ProbeY"));
}

// A class with one instance makes it with its own factory unless a test put another in its
// place first; the replaced factory comes back to be restored.
TEST_F(DeviceRegistryTest, ASharedInstanceComesFromItsKindsFactory)
{
    const ExternalDeviceRegistry::Factory own = [this](const QString& name) {
        return std::make_unique<Probe>(name + " (own)", log);
    };
    ExternalDeviceRegistry::Factory replaced =
        devices.setFactory("ProbeSingle", [this](const QString& name) { return std::make_unique<OtherProbe>(name, log); });
    EXPECT_FALSE(replaced);
    Probe* shared = devices.sharedInstance<Probe>("ProbeSingle", own);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(dynamic_cast<OtherProbe*>(shared), nullptr);
    EXPECT_EQ(devices.sharedInstance<Probe>("ProbeSingle", own), shared);

    replaced = devices.setFactory("ProbeSingle", {});
    EXPECT_TRUE(replaced);
    devices.discard("ProbeSingle");
    Probe* real = devices.sharedInstance<Probe>("ProbeSingle", own);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->name, "ProbeSingle (own)");
    EXPECT_EQ(dynamic_cast<OtherProbe*>(real), nullptr);
}

// A device may ask for other devices while it is made.
TEST_F(DeviceRegistryTest, AFactoryMayAskForOtherDevices)
{
    devices.setFactory("Probe", probes());
    devices.setFactory("ProbeOuter", [this](const QString& name) {
        for (const char* part : {"ProbePart1", "ProbePart2"})
            devices.instance(part, "Probe");
        return std::make_unique<Probe>(name, log);
    });
    ASSERT_NE(devices.instance("ProbeOuter", "ProbeOuter"), nullptr);
    EXPECT_EQ(devices.instanceNames().filter("Probe"), (QStringList{"ProbePart1", "ProbePart2", "ProbeOuter"}));
}

// The device list keeps its order and each name once; making it makes what is missing and
// leaves out names whose kind has no factory.
TEST_F(DeviceRegistryTest, TheDeviceListIsMadeInItsOrder)
{
    devices.addToDeviceList("ProbeC", "Probe", probes());
    devices.addToDeviceList("ProbeA", "Probe");
    devices.addToDeviceList("ProbeMissing", "NoSuchKind");
    devices.addToDeviceList("ProbeC", "Probe");
    EXPECT_EQ(devices.deviceListNames(), (QStringList{"ProbeC", "ProbeA", "ProbeMissing"}));
    ExternalDevice* made = devices.instance("ProbeA", "Probe");

    const QList<ExternalDevice*> list = devices.makeDeviceList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(static_cast<Probe*>(list[0])->name, "ProbeC");
    EXPECT_EQ(list[1], made);
    EXPECT_EQ(devices.makeDeviceList(), list);

    devices.clearDeviceList();
    EXPECT_TRUE(devices.deviceListNames().isEmpty());
    EXPECT_EQ(devices.existing("ProbeC"), list[0]); // the instances stay
}
