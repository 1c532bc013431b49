// The amplifiers in the running program: the Amplifiers window from the Window menu, a KPA500
// on a pseudo-terminal chosen and enabled as an operator does it, what it reports reaching the
// window, its port shown taken in the radios' port menus, and a network amplifier's settings.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/StationProgram.h"
#include "io/SerialPortRegistry.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/Amplifier.h"
#include "station/AmplifierController.h"
#include "station/StationAmplifier.h"
#include "support/AlertRecorder.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeEnumerator.h"
#include "support/PtyPeer.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/radio/SerialPortMenuView.h"
#include "ui/station/AmplifiersWindow.h"
#include "ui/station/AmplifiersWindowController.h"

namespace {

// Drives the Amplifiers window with mouse and key events inside the program's own wiring, with a
// pseudo-terminal standing for the amplifier on the serial line. A test opens the window from its
// menu item, works a pane's controls and then checks what reached UserDefaults, the status log and
// the pane's labels. The device registry, the shared port registry and AppController are
// process-wide, so the fixture prepares them before a test and discards or resets them after it.
// Ports must be configured and the components connected before the window is opened.
void discardAmplifiers()
{
    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    devices.discard(AmplifierController::kDeviceName);
    // The controller and each amplifier are registered under names of their own, so discarding the
    // controller alone would leave the amplifiers registered for the next test.
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        devices.discard(StationAmplifier::instanceName(i));
}

class StationProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        discardAmplifiers();
        // A failure here skips the test body but not TearDown, which therefore has to work while
        // app is still null; it uses static calls only.
        ASSERT_TRUE(peer.ok());
        auto e = std::make_unique<FakeEnumerator>();
        // The menus and the stored settings use the device name. The path differs from run to run
        // and is needed only to open the port.
        e->add(QStringLiteral("usb-KPA500"), peer.path());
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        // setShared() gets a plain pointer and the fixture keeps the ownership, so TearDown has to
        // clear it before the member is destroyed.
        SerialPortRegistry::setShared(registry.get());
        registry->configureSerialPorts();
        app = AppController::sharedInstance();
        // With an empty terminator, a request to end the program leaves the test process running.
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        // Drops what was logged while the program was being wired, so statusLines() shows only
        // what the test itself caused.
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        if (AmplifiersWindowController* w = StationProgram::amplifiersWindow())
            w->close();
        discardAmplifiers();
        // Lets events that are still queued run while the shared port registry and the
        // AppController exist; after the next two lines they would find neither.
        testsupport::drainEvents();
        SerialPortRegistry::setShared(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    // Returns null when the menu item is missing or the window did not become visible, so callers
    // assert the result. EXPECT is used because ASSERT cannot return from a function that has a
    // result.
    AmplifiersWindow* openWindow()
    {
        QAction* a = app->menuRouter().action(QStringLiteral("Window"), QStringLiteral("Amplifiers"));
        EXPECT_TRUE(a);
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::processEvents();
        AmplifiersWindowController* c = StationProgram::amplifiersWindow();
        return c && c->isWindowVisible() ? c->amplifiersWindow() : nullptr;
    }
    // Moves a pop-up with the arrow keys until it shows the text.
    static bool pick(QComboBox* box, const QString& text)
    {
        // findText() compares the whole text including case, so "KPA1500" would not find "KPA1500
        // TCP". Absent text gives -1.
        const int target = box->findText(text);
        if (target < 0)
            return false;
        // The index is read again after each key. From "Phantom" in row 5 to "KPA500" in row 4
        // takes one Up. The guard ends the loop after 20 keys if the box stops moving, and the
        // comparison below then reports failure.
        for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        return box->currentIndex() == target;
    }
    QStringList statusLines()
    {
        testsupport::drainEvents();
        QStringList out;
        // Cuts the first 21 characters of each line, so that contains() can match the message as a
        // whole string.
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(21);
        return out;
    }

    TestProfile profile;
    PtyPeer peer;
    std::unique_ptr<SerialPortRegistry> registry;
    // Not owned; the pointer is stale once TearDown has reset the shared instance.
    AppController* app = nullptr;
};

} // namespace

TEST_F(StationProgramTest, AKpa500ChosenAndEnabledInTheAmplifiersWindowReportsThroughTheProgram)
{
    AmplifiersWindow* w = openWindow();
    ASSERT_TRUE(w);
    AmplifiersWindow::Pane& pane = w->pane(0);
    QStringList types;
    for (int i = 0; i < pane.type->count(); ++i)
        types << pane.type->itemText(i);
    // Compares the complete list in order, so a type added to the window has to be added here too.
    EXPECT_EQ(types, (QStringList{"ACOM 2000A", "Alpha 87A", "KPA1500 Serial", "KPA1500 TCP", "KPA500", "Phantom",
                                  "Phantom One", "Phantom Two"}));
    EXPECT_EQ(pane.type->currentText(), "Phantom");

    QTest::mouseClick(pane.disclose, Qt::LeftButton);
    EXPECT_TRUE(UserDefaults::standard().boolean("Amplifier1ViewDisclosed"));
    ASSERT_TRUE(pick(pane.type, "KPA500"));
    EXPECT_EQ(UserDefaults::standard().string("Amplifier1Type"), "KPA500");
    ASSERT_TRUE(pick(pane.port, "usb-KPA500"));
    EXPECT_EQ(UserDefaults::standard().string("Amplifier1PortName"), "usb-KPA500");
    pane.enable->setFocus();
    // Space toggles the focused check box, which takes the same path as an operator at the
    // keyboard.
    QTest::keyClick(pane.enable, Qt::Key_Space);
    EXPECT_TRUE(UserDefaults::standard().boolean("Amplifier1IsOpen"));
    EXPECT_TRUE(statusLines().contains("Enabled Amplifier 1 of type KPA500")) << statusLines().join('\n').toStdString();
    EXPECT_EQ(pane.connection->text(), "38400 8N1");
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // The amplifier answers its first poll: on, in standby.
    ASSERT_TRUE(testsupport::waitUntil([&] { return peer.received().contains("^ON;"); }));
    // Two replies in one write, each ended by its semicolon: the first turns the power light to
    // "On", the second the operate light to "Standby".
    peer.send("^ON1;^OS0;");
    ASSERT_TRUE(testsupport::waitUntil([&] { return UserDefaults::standard().boolean("Amplifier1PowerOnState"); }));
    EXPECT_EQ(pane.powerLight->text(), "On");
    EXPECT_EQ(pane.operateLight->text(), "Standby");

    // The radios' port menus show the port taken.
    QComboBox radioPorts;
    SerialPortMenuView::fill(&radioPorts, SerialPortRegistry::shared(), QStringLiteral("None"));
    const int row = radioPorts.findData(QStringLiteral("usb-KPA500"));
    // A missing row would be -1, for which model->item() returns null, so the test must stop
    // before the row is used.
    ASSERT_GE(row, 0);
    auto* model = qobject_cast<QStandardItemModel*>(radioPorts.model());
    ASSERT_TRUE(model);
    // A port in use by an amplifier stays listed, but its row cannot be chosen.
    EXPECT_FALSE(model->item(row)->isEnabled());
    // And this window's own port menu too.
    auto* own = qobject_cast<QStandardItemModel*>(pane.port->model());
    EXPECT_FALSE(own->item(pane.port->findData(QStringLiteral("usb-KPA500")))->isEnabled());

    // Quitting remembers both the window and the enabled amplifier.
    AmplifierController::sharedInstance()->quit();
    EXPECT_TRUE(UserDefaults::standard().boolean("AmplifierWindowIsOpenAtQuit"));
    EXPECT_TRUE(UserDefaults::standard().boolean("Amplifier1IsConnectedAtQuit"));
}

TEST_F(StationProgramTest, ANetworkAmplifiersPortOutsideOneTo65535IsRefusedInTheWindow)
{
    AmplifiersWindow* w = openWindow();
    ASSERT_TRUE(w);
    // Panes count from 0 and the settings keys from 1, so pane(1) stores under "KPA1500 TCP 2".
    AmplifiersWindow::Pane& pane = w->pane(1);
    QTest::mouseClick(pane.disclose, Qt::LeftButton);
    ASSERT_TRUE(pick(pane.type, "KPA1500 TCP"));
    EXPECT_EQ(pane.tcpPort->text(), "1500");
    EXPECT_EQ(pane.address->text(), "192.168.136.2");
    EXPECT_FALSE(pane.port->isEnabled());
    // 0 and 65536 lie just outside the range at either end; "15x" would pass as 15 if parsing
    // stopped at the first character that is not a digit.
    for (const char* bad : {"0", "65536", "15x"}) {
        // Selecting first makes the typed text replace the old; otherwise the keys would add to
        // the "1500" already there.
        pane.tcpPort->selectAll();
        QTest::keyClicks(pane.tcpPort, QString::fromLatin1(bad));
        QTest::keyClick(pane.tcpPort, Qt::Key_Return);
        EXPECT_EQ(pane.networkMessage->text(), "The port must be a number from 1 to 65535.") << bad;
        // A refused entry leaves the stored port alone and the field goes back to it, so each
        // round starts from 1500.
        EXPECT_EQ(UserDefaults::standard().integer("KPA1500 TCP 2 TCPPort"), 1500) << bad;
        EXPECT_EQ(pane.tcpPort->text(), "1500") << bad;
    }
    pane.tcpPort->selectAll();
    QTest::keyClicks(pane.tcpPort, QStringLiteral("1600"));
    pane.mac->selectAll();
    QTest::keyClicks(pane.mac, QStringLiteral("00:11:22:33:44:55"));
    // No Return was pressed in either field: the one click stores both port and MAC, and clears
    // the message left by the last refused entry.
    QTest::mouseClick(pane.applyNetwork, Qt::LeftButton);
    EXPECT_TRUE(pane.networkMessage->text().isEmpty());
    EXPECT_EQ(UserDefaults::standard().integer("KPA1500 TCP 2 TCPPort"), 1600);
    EXPECT_EQ(UserDefaults::standard().string("KPA1500 TCP 2 MAC"), "00:11:22:33:44:55");
    EXPECT_EQ(pane.connection->text(), "192.168.136.2:1600");
    // Amplifier 1 of the same type keeps keys of its own.
    EXPECT_TRUE(UserDefaults::standard().string("KPA1500 TCP 1 MAC").isEmpty());
}
