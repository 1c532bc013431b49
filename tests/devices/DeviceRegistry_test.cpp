// The catalogue of offered devices: its prototypes, the lookup by archived class name, and a
// list built once however many threads ask first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/DevicePrototypes.h"
#include "devices/DeviceRegistry.h"
#include "devices/civ/CivRig.h"
#include "io/HidBackend.h"
#include "platform/ExternalDeviceRegistry.h"
#include "support/FakeHidBackend.h"

namespace {

// Each test starts from unbuilt lists and leaves them unbuilt, with a scripted HID system
// that tells whether anything was opened.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setCurrent returns the backend it replaces, which is kept so that TearDown can put it
        // back. The fake is in place before the lists are dropped, so lists built by a test are
        // built against it.
        previous = HidBackend::setCurrent(hid);
        DeviceRegistry::forgetLists();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the lists built under the fake go first, then the earlier
        // backend returns.
        DeviceRegistry::forgetLists();
        HidBackend::setCurrent(previous);
    }
    // GoogleTest creates a new fixture object for each test, so the open and watcher counts start
    // afresh every time.
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<HidBackend> previous;
};

TEST_F(Registry, OffersNineUnconnectedPrototypesInOrder)
{
    struct Row {
        const char* cls;
        DeviceType type;
        const char* image;
        const char* make;
        const char* model;
    };
    // Rows are compared with allDevices by index, so a new or moved prototype needs its row in the
    // same position.
    const QList<Row> rows{
        {"Corvane.ElecraftKX2", DeviceType::Radio, "radio", "Elecraft", "KX2"},
        {"Corvane.ElecraftK4", DeviceType::Radio, "radio", "Elecraft", "K4"},
        {"Corvane.IC_9700", DeviceType::Radio, "radio", "ICOM", "IC-9700"},
        {"Corvane.KPA500", DeviceType::Amplifier, "amplifier", "Elecraft", "KPA500"},
        {"Corvane.KAT500", DeviceType::Tuner, "tuningfork", "Elecraft", "KAT500"},
        {"Corvane.KPod", DeviceType::KPod, "dial.medium", "Elecraft", "KPod"},
        {"Corvane.XK24", DeviceType::XK24Keypad, "keyboard", "P.I. Engineering", "XK-24"},
        {"Corvane.MOAS_II", DeviceType::MOAS_II, "switch.programmable", "YCCC", "MOAS-II"},
        {"Corvane.CTR2MIDI", DeviceType::CTR2_MIDI, "dial.medium", "Lynovation", "CTR2-MIDI"},
    };
    const DeviceRegistry::DeviceList all = DeviceRegistry::allDevices();
    // Stops the test on a size mismatch, because the loop below uses the row index on both lists.
    ASSERT_EQ(all.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].cls);
        const auto& d = all[i];
        EXPECT_EQ(d->deviceClass(), rows[i].cls);
        EXPECT_EQ(d->deviceType(), rows[i].type);
        EXPECT_EQ(d->imageName(), rows[i].image);
        EXPECT_EQ(d->make(), rows[i].make);
        EXPECT_EQ(d->model(), rows[i].model);
        EXPECT_EQ(d->availability(), ConnectedStatus::disconnected);
        EXPECT_FALSE(d->transport()->connected());
    }
    EXPECT_EQ(DeviceRegistry::radios().size(), 3);
    EXPECT_EQ(DeviceRegistry::amplifiers().front()->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    // The K-Pod carries its own USB settings; no HID device was opened to build the lists.
    const auto kpod = DeviceRegistry::controllers().front();
    EXPECT_EQ(kpod->transportSettings().usbSettings(), std::optional<UsbSettings>(KPod::usbSettings()));
    EXPECT_EQ(hid->watcherCount(), 0);
    EXPECT_EQ(hid->openCount(), 0);
}

TEST_F(Registry, FindsADeviceClassByItsWholeArchivedName)
{
    const auto kat = DeviceRegistry::deviceClass("Corvane.KAT500");
    ASSERT_TRUE(kat.has_value());
    // The handle can be asked for its class without making a device from it.
    EXPECT_TRUE(kat->is<KAT500>());
    EXPECT_FALSE(kat->is<KPA500>());
    // The check also succeeds when asked about ICOMLanEnabledRig, although the archived name is
    // IC_9700.
    EXPECT_TRUE(DeviceRegistry::deviceClass("Corvane.IC_9700")->is<CIV::ICOMLanEnabledRig>());
    // The near misses are a missing prefix, an empty name, a wrong letter case, a name one
    // character short and a trailing space. The lookup neither trims, ignores case nor accepts
    // part of a name.
    for (const char* name : {"KAT500", "", "corvane.KAT500", "Corvane.KAT50", "Corvane.KAT500 "})
        EXPECT_FALSE(DeviceRegistry::deviceClass(name).has_value()) << name;

    // tuners gives access to the list itself, so it can be emptied here. The total drops from nine
    // to eight and the class name is no longer found, so both answers depend on the current lists.
    // TearDown drops the changed list again.
    DeviceRegistry::tuners() = {};
    EXPECT_EQ(DeviceRegistry::allDevices().size(), 8);
    EXPECT_FALSE(DeviceRegistry::deviceClass("Corvane.KAT500").has_value());
}

TEST_F(Registry, TheIcom9700IsTheRealRigOfItsModel)
{
    const auto radios = DeviceRegistry::radios();
    ASSERT_EQ(radios.size(), 3);
    // Index 2 relies on the radio order KX2, K4, IC-9700. The cast gives access to the CI-V
    // methods and yields null if the entry is some other kind of device.
    auto rig = std::dynamic_pointer_cast<CIV::ICOMRig>(radios[2]);
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->model(), CIV::Model::IC_9700);
    EXPECT_EQ(rig->deviceAddr(), 0xA2);
    EXPECT_EQ(rig->baudRate(), 115200u);
    EXPECT_TRUE(rig->hasLAN());
    EXPECT_TRUE(rig->hasPanadapter());
    // Compared as an optional, so a missing length fails the check without being dereferenced.
    EXPECT_EQ(rig->scopeDataLength(), std::optional<quint32>(475));
    EXPECT_EQ(rig->name(), "IC-9700");
    EXPECT_EQ(rig->deviceClass(), "Corvane.IC_9700");
    EXPECT_EQ(rig->availability(), ConnectedStatus::disconnected);
    // Named devices of the class are rigs of the model too, each its own.
    const auto cls = DeviceRegistry::deviceClass("Corvane.IC_9700");
    ASSERT_TRUE(cls.has_value());
    auto named = std::dynamic_pointer_cast<CIV::ICOMRig>(cls->instance("Satellite rig"));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->model(), CIV::Model::IC_9700);
    // The named rig must be a separate object, so changes to it do not reach the prototype in the
    // list.
    EXPECT_NE(named, rig);
    // The registry is shared by the whole process, so the name is given back here and cannot turn
    // up in a later test.
    ExternalDeviceRegistry::shared().discard("Satellite rig");
}

TEST_F(Registry, AClassMakesNamedDevicesInTheProgramsRegistry)
{
    const auto cls = DeviceRegistry::deviceClass("Corvane.MOAS_II");
    ASSERT_TRUE(cls.has_value());
    const std::shared_ptr<ConnectableDevice> made = cls->instance("Antenna switch");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<MOAS_II*>(made.get()), nullptr);
    // A name identifies one device: asking again with the same name returns the same object
    // instead of a second one.
    EXPECT_EQ(cls->instance("Antenna switch"), made);
    EXPECT_EQ(ExternalDeviceRegistry::shared().kindOf("Antenna switch"), "Corvane.MOAS_II");
    ExternalDeviceRegistry::shared().discard("Antenna switch");
}

TEST_F(Registry, EightThreadsAskingFirstBuildEachListOnce)
{
    // Comes before the factories are read below, since the loop wraps the ones already registered.
    DeviceRegistry::provideKinds();
    // Every kind's factory counts what it makes; the real ones are put back afterwards.
    std::atomic<int> made{0};
    QList<std::pair<QString, ExternalDeviceRegistry::Factory>> real;
    for (const QString& kind : DeviceRegistry::kindNames()) {
        ExternalDeviceRegistry::Factory f = ExternalDeviceRegistry::shared().factory(kind);
        real.append({kind, f});
        // The wrapper holds its own copy of the real factory, since f ends with each pass of the
        // loop. The counter is captured by reference and must outlive the wrapper's use.
        ExternalDeviceRegistry::shared().setFactory(kind, [f, &made](const QString& name) {
            ++made;
            return f(name);
        });
    }
    // Sized in advance so that each thread writes to its own element and the vector does not grow
    // meanwhile. The size has to match the number of threads started.
    std::vector<DeviceRegistry::DeviceList> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[size_t(i)] = DeviceRegistry::allDevices(); });
    // Joining first means that every list is written and the count is final before either is read.
    for (auto& t : threads)
        t.join();
    // Puts the real factories back, so the registry keeps no wrapper that refers to the local
    // counter.
    for (const auto& [kind, f] : real)
        ExternalDeviceRegistry::shared().setFactory(kind, f);

    // One device for each of the nine prototypes. If each of the eight threads built its own
    // lists, the count would be 72.
    EXPECT_EQ(made.load(), 9);
    for (const auto& list : seen)
        EXPECT_EQ(list, seen.front());
}

} // namespace
