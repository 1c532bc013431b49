// Serial devices the system does not list, chosen by their path (a pseudo-terminal, a Bluetooth
// serial port, a /dev/serial/by-id link): what the registry takes and refuses, and the operator
// typing one into the Radios window, with the real port list of this machine.
#include "radio/RadioHubFixture.h"

#include "io/DeviceSerialTransport.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"
#include "ui/radio/RadiosWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace radiotest;

namespace {

// The hub over the registry of the system's own ports: nothing in these tests is listed.
struct SystemPortsHub : HubFixture {
    void SetUp() override
    {
        HubFixture::SetUp();
        registry = std::make_unique<SerialPortRegistry>();
        ports = nullptr;
        SerialPortRegistry::setShared(registry.get());
        makeHub();
    }
};

// The Radios window as the operator uses it: the radio's type picked from its menu, a device
// path typed into the connection settings and Return pressed.
struct RadiosWindowAtHand {
    RadiosWindow window;
    explicit RadiosWindowAtHand(RadioController* hub) : window(hub) { window.show(); }
    RadioTabView* tab() { return window.tab(0); }
    RadioConnectionSettingsPane* pane() { return tab()->connectionPane(); }
    void pickType(const QString& type)
    {
        for (QAction* group : tab()->typeButton()->menu()->actions())
            if (group->menu())
                for (QAction* leaf : group->menu()->actions())
                    if (leaf->text() == type)
                        leaf->trigger();
    }
    void typePath(const QString& text)
    {
        QLineEdit* field = pane()->portPathField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier); // whatever was typed before goes
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The enable switch, from the keyboard.
    void enable()
    {
        tab()->enableBox()->setFocus();
        QTest::keyClick(tab()->enableBox(), Qt::Key_Space);
    }
    QString message() { return pane()->portMessageLabel()->text(); }
    QString shownPort() { return pane()->portBox()->currentData().toString(); }
};

} // namespace

TEST_F(SystemPortsHub, ThePathsAPortMayBeChosenByAndWhyOthersAreRefused)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    const QString link = dir.filePath("usb-FTDI_radio-if00-port0"); // as in /dev/serial/by-id
    ASSERT_TRUE(QFile::link(pty.path(), link));
    const QString plainFile = dir.filePath("notes.txt");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString outOfDev = dir.filePath("out-of-dev");
    ASSERT_TRUE(QFile::link("/dev/../" + plainFile, outOfDev));
    struct Case {
        const char* what;
        QString path;
        QString problem; // empty: taken
    };
    const QList<Case> cases{
        {"a pseudo-terminal", pty.path(), {}},
        {"a link to one, as the by-id folder holds", link, {}},
        {"nothing there", "/dev/pts/987654", "There is no device at /dev/pts/987654."},
        {"a plain file", plainFile, plainFile + " is not a serial device."},
        {"a link that leaves /dev", outOfDev, outOfDev + " is not a serial device."},
        {"a character device that is no terminal", "/dev/null", "/dev/null is not a serial device."},
        {"a folder", "/dev", "/dev is not a serial device."},
        {"a bare name", "rfcomm0", "Type the full path of the serial device, such as /dev/rfcomm0."},
        {"nothing typed", "", "Type the full path of the serial device, such as /dev/rfcomm0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SerialPortRegistry::problemWithDevicePath(c.path).value_or(QString()), c.problem);
    }
    // A link and the device it leads to are one port, whichever way it was named first.
    SerialPort* byLink = registry->portForPath(link);
    ASSERT_NE(byLink, nullptr);
    EXPECT_EQ(registry->portForPath(pty.path()), byLink);
    EXPECT_EQ(registry->portForPath(plainFile), nullptr);
    EXPECT_EQ(registry->portForPath("/dev/pts/987654"), nullptr);
}

TEST_F(SystemPortsHub, TheOperatorTypesAPseudoTerminalAndTheRadioTalksOverIt)
{
    PtyPeer radio;
    ASSERT_TRUE(radio.ok());
    RadiosWindowAtHand w(hub.get());
    w.pickType("TS-2000");
    w.typePath(radio.path());
    EXPECT_EQ(defaults().string("Radio1PortName"), radio.path());
    EXPECT_EQ(w.message(), "Radio 1 uses the port " + radio.path() + ".");
    EXPECT_EQ(w.shownPort(), radio.path());
    EXPECT_TRUE(w.pane()->portPathField()->text().isEmpty());

    w.enable();
    ASSERT_TRUE(waitUntil([&] { return hub->radioIsEnabled(0); }));
    EXPECT_TRUE(status().contains("Enabled Radio 1 of type TS-2000")) << status().join("\n").toStdString();
    // The driver's opening and its first polls; the replies as the radio's reply table lays them out.
    ASSERT_TRUE(waitUntil([&] { return radio.received().contains("FA;FB;IF;"); }));
    radio.send("FA00007025000;FB00014030000;IF0000702500000000+000000000030000000;");
    ASSERT_TRUE(waitUntil([&] { return hub->radio(0)->mainReceiveFrequency() == 7'025'000; }));
    EXPECT_TRUE(alertTexts().isEmpty());

    // Held by the radio, the device shows in the port menu as taken.
    w.pane()->refreshPorts();
    auto* model = qobject_cast<QStandardItemModel*>(w.pane()->portBox()->model());
    const int row = w.pane()->portBox()->findData(radio.path());
    ASSERT_GE(row, 0);
    EXPECT_FALSE(model->item(row)->isEnabled());
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();
}

TEST_F(SystemPortsHub, APathThatIsNoSerialDeviceIsRefusedWithAMessageAndChangesNothing)
{
    PtyPeer chosen;
    ASSERT_TRUE(chosen.ok());
    QTemporaryDir dir;
    const QString plainFile = dir.filePath("rig.cfg");
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    RadiosWindowAtHand w(hub.get());
    w.pickType("TS-2000");
    w.typePath(chosen.path());
    ASSERT_EQ(defaults().string("Radio1PortName"), chosen.path());
    struct Case {
        QString typed;
        QString message;
    };
    for (const Case& c : {Case{"/dev/rfcomm97", "There is no device at /dev/rfcomm97."},
                          Case{plainFile, plainFile + " is not a serial device."},
                          Case{"/dev/null", "/dev/null is not a serial device."},
                          Case{"ttyUSB0", "Type the full path of the serial device, such as /dev/rfcomm0."}}) {
        SCOPED_TRACE(c.typed.toStdString());
        w.typePath(c.typed);
        EXPECT_EQ(w.message(), c.message);
        EXPECT_EQ(defaults().string("Radio1PortName"), chosen.path());
        EXPECT_EQ(w.shownPort(), chosen.path());
        EXPECT_EQ(w.pane()->portPathField()->text(), c.typed); // left to be corrected
    }
}

// The choice outlives the window and the port list: the next run shows it and enables on it.
TEST_F(SystemPortsHub, ATypedPortIsRememberedLikeAListedOne)
{
    PtyPeer radio;
    ASSERT_TRUE(radio.ok());
    {
        RadiosWindowAtHand w(hub.get());
        w.pickType("TS-2000");
        w.typePath(radio.path());
    }
    registry = std::make_unique<SerialPortRegistry>();
    SerialPortRegistry::setShared(registry.get());
    makeHub();
    RadiosWindowAtHand again(hub.get());
    EXPECT_EQ(again.shownPort(), radio.path());
    EXPECT_EQ(again.pane()->portBox()->currentText(), radio.path());
    again.enable();
    ASSERT_TRUE(waitUntil([&] { return hub->radioIsEnabled(0); }));
    ASSERT_FALSE(radio.waitForBytes(1).isEmpty());
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();
}

// One port object per device: a device of the package that holds the path keeps it, and the
// radio is told the port is in use; a device that went away is not available.
TEST_F(SystemPortsHub, ATypedPortHeldElsewhereIsInUseAndOneGoneIsNotAvailable)
{
    PtyPeer held;
    ASSERT_TRUE(held.ok());
    defaults().setString("Radio1TypeName", "TS-2000");
    defaults().setInteger("Radio1ConnectionType", 0);
    defaults().setString("Radio1PortName", held.path());
    auto other = std::make_shared<DeviceSerialTransport>(
        SerialPortSettings::make(std::nullopt, held.path(), 9600, {}, {}, {}, true));
    ASSERT_TRUE(other->connect());
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    EXPECT_EQ(alertTexts(), (QStringList{"The port " + held.path() + " is in use by another device.",
                                         "The port " + held.path() + " is not available."}));
    EXPECT_FALSE(hub->radioIsEnabled(0));
    ASSERT_TRUE(other->disconnectWithoutStatus());
    drainEvents();

    profile.alerts().alerts.clear();
    defaults().setBool("Radio1IsEnabled", true);
    ASSERT_TRUE(waitUntil([&] { return hub->radioIsEnabled(0); }));
    EXPECT_TRUE(alertTexts().isEmpty());
    defaults().setBool("Radio1IsEnabled", false);
    drainEvents();

    const auto menuHolds = [&](const QString& path) {
        for (const SerialPortMenuEntry& e : registry->portMenuEntries())
            if (e.portName == path)
                return true;
        return false;
    };
    EXPECT_TRUE(menuHolds(held.path())); // chosen by its path, it is in every port menu
    const QString gone = held.path();
    held.closeMaster(); // the pseudo-terminal is no more
    ASSERT_FALSE(QFile::exists(gone));
    EXPECT_FALSE(menuHolds(gone));
    defaults().setBool("Radio1IsEnabled", true);
    drainEvents();
    EXPECT_EQ(alertTexts(), QStringList{"The port " + gone + " is not available."});
    EXPECT_FALSE(hub->radioIsEnabled(0));
}

// A path that leads to a listed port is that port, stored by its own name.
TEST_F(HubFixture, APathToAListedPortChoosesThatPortByItsName)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryDir dir;
    const QString link = dir.filePath("usb-Silicon_Labs_CP2102-if00-port0");
    ASSERT_TRUE(QFile::link(pty.path(), link));
    ports->add("usb-Silicon_Labs_CP2102-if00-port0", link);
    registry->configureSerialPorts();
    RadiosWindowAtHand w(hub.get());
    w.pickType("TS-2000");
    w.typePath(pty.path());
    EXPECT_EQ(defaults().string("Radio1PortName"), "usb-Silicon_Labs_CP2102-if00-port0");
    EXPECT_EQ(w.shownPort(), "usb-Silicon_Labs_CP2102-if00-port0");
    EXPECT_EQ(w.pane()->portBox()->findData(pty.path()), -1); // no second item for it
}
