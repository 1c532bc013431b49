/*
 * Checks how the port registry lists, names, hands out and watches serial ports. Most tests put
 * ports into a fake enumerator, then call configureSerialPorts() or advance the fake clock by the
 * watcher's interval to have the registry take them in. A dictionary in the user defaults ties
 * port names to device names, and lookups, menus and status lines follow it. Refused lookups show
 * up as recorded alerts, which accumulate, so tests clear them between checks. The last test uses
 * the machine's real ports instead.
 */
#include "radio/RadioTestSupport.h"

#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "ui/radio/SerialPortMenuView.h"
#include "io/SerialPortRegistry.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QFile>
#include <QSerialPortInfo>
#include <QStandardItemModel>
#include <QTemporaryDir>

using namespace radiotest;

namespace {
struct RegistryFixture : ::testing::Test {
    TestProfile profile;
    // A borrowed pointer: the registry owns the enumerator after SetUp, so this may be used only
    // while that registry lives.
    FakeEnumerator* ports = nullptr;
    std::unique_ptr<SerialPortRegistry> registry;

    void SetUp() override
    {
        auto e = std::make_unique<FakeEnumerator>();
        ports = e.get();
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(registry.get());
    }
    void TearDown() override { SerialPortRegistry::setShared(nullptr); }

    QStringList listed() const
    {
        QStringList out;
        for (SerialPort* p : registry->portsArray())
            out << p->name();
        return out;
    }
    QStringList statusLines()
    {
        drainEvents();
        QStringList out;
        // The search starts at index 12, so spaces earlier in the time stamp are passed over. If
        // no space follows, indexOf gives -1 and the whole line is kept.
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(l.indexOf(QLatin1Char(' '), 12) + 1); // without the time stamp
        return out;
    }
};
} // namespace

TEST_F(RegistryFixture, SystemPortsAndTheAntennaSwitchPortAreNeverListedOrHandedOut)
{
    for (const char* n :
         {"usb-radio", "debug-console", "wlan-debug", "Bluetooth-Incoming-Port", "moas", "usb-keyer"})
        ports->add(QString::fromLatin1(n));
    QString antenna;
    // The provider reads antenna by reference, so a later change to the variable takes effect at
    // the next rebuild without setting the provider again.
    registry->setAntennaSwitchPortNameProvider([&] { return antenna; });

    registry->configureSerialPorts();
    EXPECT_EQ(listed(),
              (QStringList{"usb-radio", "moas", "usb-keyer"})); // empty antenna name excludes nothing

    antenna = "moas";
    registry->configureSerialPorts();
    EXPECT_EQ(listed(), (QStringList{"usb-radio", "usb-keyer"}));
    // Each refused name gives exactly one alert, unlike an open port, which gives two. Clearing
    // the list on every pass keeps the count per name.
    for (const char* n : {"moas", "debug-console", "wlan-debug", "Bluetooth-Incoming-Port"}) {
        profile.alerts().alerts.clear();
        EXPECT_EQ(registry->serialPortForName(QString::fromLatin1(n)), nullptr) << n;
        ASSERT_EQ(profile.alerts().alerts.size(), 1) << n;
        EXPECT_EQ(profile.alerts().alerts[0].messageText,
                  QStringLiteral("The port %1 is not available.").arg(n));
    }
    QStringList menu;
    for (const SerialPortMenuEntry& e : registry->portMenuEntries())
        menu << e.portName;
    EXPECT_EQ(menu, (QStringList{"usb-radio", "usb-keyer"}));
}

TEST_F(RegistryFixture, DeviceNamesResolveBothWaysAndAreKeptForAbsentPorts)
{
    ports->add("ttyUSB0");
    ports->add("ttyUSB1");
    registry->configureSerialPorts();
    auto& d = UserDefaults::standard();
    // A rebuild enters new ports under their own names, so the dictionary maps port name to device
    // name from the start.
    EXPECT_EQ(d.dictionary(SerialPortRegistry::kDeviceNamesKey),
              (QVariantMap{{"ttyUSB0", "ttyUSB0"}, {"ttyUSB1", "ttyUSB1"}}));
    EXPECT_EQ(registry->deviceNameForPortName("ttyS9"), "ttyS9"); // no entry: the port name itself
    EXPECT_EQ(registry->portNameForDeviceName("K3"), QString());

    // The operator renames port ttyUSB0 to device "K3".
    QVariantMap names = d.dictionary(SerialPortRegistry::kDeviceNamesKey);
    names["ttyUSB0"] = "K3";
    d.setValue(SerialPortRegistry::kDeviceNamesKey, names);
    // The test asks for no rebuild after the rename: a lookup takes either the device name or the
    // port name, and both lead to one object.
    SerialPort* byDevice = registry->serialPortForName("K3");
    SerialPort* byPort = registry->serialPortForName("ttyUSB0");
    ASSERT_NE(byDevice, nullptr);
    EXPECT_EQ(byDevice->name(), "ttyUSB0");
    EXPECT_EQ(byPort, byDevice);
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // The port goes away: its entry stays, and asking by device name explains the link.
    ports->ports.removeFirst();
    registry->configureSerialPorts();
    EXPECT_EQ(d.dictionary(SerialPortRegistry::kDeviceNamesKey).value("ttyUSB0").toString(), "K3");
    EXPECT_EQ(registry->serialPortForName("K3"), nullptr);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    // The alert names the port although the device was asked for; the kept entry is what lets K3
    // be traced to ttyUSB0.
    EXPECT_EQ(profile.alerts().alerts[0].messageText, "The port ttyUSB0 is not available.");
    EXPECT_EQ(profile.alerts().alerts[0].informativeText,
              "The device K3 was previously associated with this port.");
}

TEST_F(RegistryFixture, AnOpenPortGivesTwoAlertsAndNothingWhileNoneIsSilent)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    ports->add("radio", peer.path());
    registry->configureSerialPorts();
    SerialPort* port = registry->serialPortForName("radio");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->open());
    const int rebuilds = registry->rebuildCount();

    EXPECT_EQ(registry->serialPortForName("radio"), nullptr);
    ASSERT_EQ(profile.alerts().alerts.size(), 2);
    EXPECT_EQ(profile.alerts().alerts[0].messageText, "The port radio is in use by another device.");
    EXPECT_EQ(profile.alerts().alerts[0].informativeText, "Select another port before enabling.");
    EXPECT_EQ(profile.alerts().alerts[1].messageText, "The port radio is not available.");
    EXPECT_EQ(registry->rebuildCount(), rebuilds + 1);

    // Port menus: titled by device name, disabled while open.
    const auto entries = registry->portMenuEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries[0].enabled);
    port->close();
    EXPECT_TRUE(registry->portMenuEntries()[0].enabled);

    profile.alerts().alerts.clear();
    // These two names mean that no port is chosen, so they are answered with null and no alert.
    EXPECT_EQ(registry->serialPortForName("None"), nullptr);
    EXPECT_EQ(registry->serialPortForName(""), nullptr);
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

TEST_F(RegistryFixture, HotPlugRebuildsOncePerAddedPortAndReportsTheUsefulOnes)
{
    ports->add("ttyUSB0");
    registry->configureSerialPorts();
    registry->establishSerialPortObservers(2.0);
    // setValue() replaces the whole dictionary, so the current one is read and extended, which
    // keeps the entry for ttyUSB0. The link for ttyUSB2 thus exists before its port does.
    QVariantMap names = UserDefaults::standard().dictionary(SerialPortRegistry::kDeviceNamesKey);
    names["ttyUSB2"] = "Keyer";
    UserDefaults::standard().setValue(SerialPortRegistry::kDeviceNamesKey, names);

    ports->add("ttyUSB1");
    ports->add("ttyUSB2");
    ports->add("debug-console");
    const int before = registry->rebuildCount();
    profile.clock().advance(2.0); // the watcher looks
    // One look finds three new ports and rebuilds three times, debug-console included, though that
    // one gets no status line and is not listed. Of the new ports only ttyUSB2 was given another
    // device name, hence the single association line.
    EXPECT_EQ(registry->rebuildCount(), before + 3);
    EXPECT_EQ(statusLines(),
              (QStringList{"Serial port ttyUSB1 became active", "Serial port ttyUSB2 became active",
                           "Port ttyUSB2 is associated with device Keyer"}));
    EXPECT_EQ(listed(), (QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB2"}));

    ports->ports.removeFirst();
    profile.clock().advance(2.0);
    EXPECT_EQ(registry->rebuildCount(), before + 4);
    EXPECT_EQ(listed(), (QStringList{"ttyUSB1", "ttyUSB2"}));
}

TEST_F(RegistryFixture, RebuildOfManyPortsKeepsOneObjectPerPort)
{
    for (int i = 0; i < 64; ++i)
        ports->add(QStringLiteral("port%1").arg(i));
    registry->configureSerialPorts();
    SerialPort* first = registry->portsArray().first();
    registry->configureSerialPorts();
    EXPECT_EQ(registry->portsArray().size(), 64);
    // The address is the same after a rebuild, so a SerialPort pointer held elsewhere still refers
    // to the listed port.
    EXPECT_EQ(registry->portsArray().first(), first);
}

TEST_F(RegistryFixture, PortPopUpShowsDeviceNamesAndDisablesOpenPorts)
{
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    ports->add("usb-a", peer.path());
    ports->add("usb-b");
    ports->add("debug-console");
    registry->configureSerialPorts();
    QVariantMap names = UserDefaults::standard().dictionary(SerialPortRegistry::kDeviceNamesKey);
    names["usb-b"] = "Keyer";
    UserDefaults::standard().setValue(SerialPortRegistry::kDeviceNamesKey, names);
    SerialPort* open = registry->serialPortForName("usb-a");
    ASSERT_TRUE(open && open->open());

    QComboBox box;
    SerialPortMenuView::fill(&box, *registry, "Keyer");
    // Item 0 is the choice of no port; usb-a and usb-b follow and debug-console is left out, which
    // makes 3. The text shows the device name while the item data keeps the port name.
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(1), "usb-a");
    EXPECT_EQ(box.itemText(2), "Keyer");
    EXPECT_EQ(box.itemData(2).toString(), "usb-b");
    EXPECT_EQ(box.currentIndex(), 2);
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_TRUE(model->item(2)->isEnabled());
    open->close();
    SerialPortMenuView::fill(&box, *registry, "None");
    // The second fill replaces the items within the same model, so the pointer taken above still
    // serves.
    EXPECT_TRUE(model->item(1)->isEnabled());
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST(SystemPortList, StableByIdNamesAreUsedWhenPresent)
{
    const QList<QSerialPortInfo> system = QSerialPortInfo::availablePorts();
    if (system.isEmpty())
        GTEST_SKIP() << "this machine lists no serial ports";
    QTemporaryDir byId;
    const QString link = byId.path() + "/usb-FTDI_Radio_Cable-if00-port0";
    ASSERT_TRUE(QFile::link(system.first().systemLocation(), link));
    QtSerialPortEnumerator enumerator(byId.path());
    // Without this flag an empty list would pass, as the loop body would not run.
    bool found = false;
    for (const SerialPortDescription& d : enumerator.availablePorts()) {
        // The port must appear under its link's name instead of its own, not under both.
        EXPECT_NE(d.name, system.first().portName());
        if (d.name == "usb-FTDI_Radio_Cable-if00-port0") {
            found = true;
            EXPECT_EQ(d.systemLocation, link);
        }
    }
    EXPECT_TRUE(found);
}
