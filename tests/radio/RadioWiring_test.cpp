/*
 * Drives the program's radio features from its windows and settings down to the bytes or calls a
 * driver receives. The fixture starts the program over a made-up list of two pseudo-terminal ports
 * and takes it down again after each test. The tests then enable radio 1 as a polled serial radio,
 * as a network radio talking to a local server, and as the source and target of the decoded text
 * window. Each installs its driver family before choosing or enabling the radio, and drains events
 * so that setting changes take effect before the checks.
 */
#include "RadioTestSupport.h"
#include "kit/KitTestFamily.h"

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/RadioControlProgram.h"
#include "entry/EntryServices.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackOnlyConnector.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"
#include "ui/radio/TextDecodeWindow.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace radiotest;

namespace {
// The program as launched, with the test's port list.
struct ProgramFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the registry goes before the peers whose paths it
    // lists, and the profile goes last.
    TestProfile profile;
    PtyPeer k3, other;
    // Borrowed: the registry owns the enumerator once SetUp has moved it in, so this pointer is
    // valid only as long as the registry.
    FakeEnumerator* ports = nullptr;
    std::unique_ptr<SerialPortRegistry> registry;
    LoopbackOnlyConnector loopback;
    AppController* app = nullptr;

    void SetUp() override
    {
        // A hub that observes this profile's settings (an earlier test's hub watched another).
        delete RadioController::sharedInstance();
        auto e = std::make_unique<FakeEnumerator>();
        ports = e.get();
        ports->add("usb-FTDI_K3_cable", k3.path());
        ports->add("usb-FTDI_keyer", other.path());
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(registry.get());
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ProgramComponents::connectAll();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        drainEvents();
    }
    void TearDown() override
    {
        // The radio is switched off and the events drained while the program, its windows and the
        // port list still exist.
        UserDefaults::standard().setBool("Radio1IsEnabled", false);
        drainEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        RadioController::sharedInstance()->setLinks({});
        EntryServices::shared().reset();
        // The registry is a fixture member, destroyed after TearDown, so the shared pointer must
        // be cleared here first.
        SerialPortRegistry::setShared(nullptr);
        drainEvents();
    }
    // Returns null when no visible window has the title or the tab is not found in it, so callers
    // assert the result before use.
    RadioTabView* openRadiosWindow()
    {
        app->menuRouter().action("Radio", "Radios…")->trigger();
        drainEvents();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Radios")
                return w->findChild<RadioTabView*>("RadioOne");
        return nullptr;
    }
    // Nothing is triggered when the maker or type is missing, so a wrong name shows up only in the
    // caller's later checks.
    static void pickType(RadioTabView* tab, const QString& maker, const QString& type)
    {
        for (QAction* g : tab->typeButton()->menu()->actions())
            if (g->menu() && g->text() == maker)
                for (QAction* leaf : g->menu()->actions())
                    if (leaf->text() == type)
                        leaf->trigger();
    }
};
} // namespace

TEST_F(ProgramFixture, ASerialRadioIsChosenByItsPortsDeviceNameAndEnabled)
{
    ScriptedDriverScope scope;
    QVariantMap names = UserDefaults::standard().dictionary("DeviceNamesForPortNames");
    // Gives the port a device name, which the port box is then expected to list in place of the
    // registry's own name.
    names.insert("usb-FTDI_K3_cable", "K3 cable");
    UserDefaults::standard().setValue("DeviceNamesForPortNames", names);
    RadioTabView* tab = openRadiosWindow();
    ASSERT_TRUE(tab);
    pickType(tab, "Elecraft", "K3");
    RadioConnectionSettingsPane* pane = tab->connectionPane();
    EXPECT_TRUE(pane->serialButton()->isEnabled());
    EXPECT_TRUE(pane->serialButton()->isChecked());
    EXPECT_FALSE(pane->tcpButton()->isEnabled());
    EXPECT_FALSE(pane->udpButton()->isEnabled());
    QComboBox* box = pane->portBox();
    const int at = box->findText("K3 cable");
    ASSERT_GE(at, 0);
    box->setCurrentIndex(at);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to have the choice handled.
    emit box->activated(at);
    // The click toggles the box, so it must start unchecked for the click to mean enable.
    ASSERT_FALSE(tab->enableBox()->isChecked());
    tab->enableBox()->click();
    // The scripted driver polls with the three bytes "IF;", so their arrival shows that the port
    // was opened and polling began. The text streamed after it is printed only on failure.
    EXPECT_EQ(k3.waitForBytes(3), QByteArray("IF;"))
        << RadioController::sharedInstance()->radioIsEnabled(0) << " "
        << RadioController::sharedInstance()->radio(0)->metaObject()->className() << " "
        << ScriptedRadio::instances().size() << " open " << [&] {
               std::string out;
               for (SerialPort* p : registry->portsArray())
                   out += p->name().toStdString() + "=" + std::to_string(p->isOpen()) + " "
                          + p->systemLocation().toStdString() + " ";
               return out;
           }() << " polling " << ScriptedRadio::instances().first()->isPolling() << " k3 " << k3.path().toStdString();
    // An alert raised on the way fails the test and shows its own text.
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();
    // The setting keeps the registry's port name, not the "K3 cable" shown in the box.
    EXPECT_EQ(UserDefaults::standard().string("Radio1PortName"), "usb-FTDI_K3_cable");
    EXPECT_EQ(UserDefaults::standard().string("Radio1TypeName"), "K3");
    drainEvents();
    // The second listed port must stay silent, which shows that the choice did not fall on the
    // wrong one.
    EXPECT_TRUE(other.received().isEmpty());
    EXPECT_TRUE(RadioController::sharedInstance()->radioIsEnabled(0));
}

TEST_F(ProgramFixture, ANetworkRadioConnectsToTheAddressTypedAndApplied)
{
    // "K4 TCP" served by the kit's driver so that the network path has a driver to run.
    RadioTypes::Family k4;
    k4.name = "ElecraftK4Tcp";
    k4.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
        return new radiokit::KitTestRadio(m, s);
    };
    // The rows are copied before FamilyScope replaces the registration, and the family must
    // already be registered for this dereference.
    k4.rows = RadioTypes::family(k4.name)->rows; // the type is the family's row
    FamilyScope k4Scope(k4);
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back with serverPort() when the field
    // is filled in.
    ASSERT_TRUE(server.listen(QHostAddress("127.0.0.1"), 0));
    RadioTabView* tab = openRadiosWindow();
    ASSERT_TRUE(tab);
    pickType(tab, "Elecraft", "K4 TCP");
    RadioConnectionSettingsPane* pane = tab->connectionPane();
    EXPECT_FALSE(pane->serialButton()->isEnabled());
    EXPECT_TRUE(pane->tcpButton()->isChecked());
    // keyClicks adds to what the field holds, so any preset address is cleared first.
    pane->addressField()->clear();
    QTest::keyClicks(pane->addressField(), "127.0.0.1");
    pane->portField()->clear();
    QTest::keyClicks(pane->portField(), QString::number(server.serverPort()));
    pane->applyButton()->click();
    tab->enableBox()->click();
    EXPECT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_TRUE(peer);
    // Waits for four bytes, the length of "AI0;", because the data may arrive after the connection
    // does.
    EXPECT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= 4; }));
    EXPECT_EQ(peer->readAll(), QByteArray("AI0;"));
    // The whole list is compared, so exactly one connection was requested, to the typed address
    // and port.
    EXPECT_EQ(loopback.requests(), QStringList{QStringLiteral("127.0.0.1:%1").arg(server.serverPort())});
    // Switched off here rather than left to TearDown, which runs after the server and the family
    // scope of this test are gone.
    UserDefaults::standard().setBool("Radio1IsEnabled", false);
    drainEvents();
}

TEST_F(ProgramFixture, TheDecodedTextWindowShowsTheRadiosTextAndSendsThroughIt)
{
    // Sending text is the one optional operation this driver claims to support.
    ScriptedDriverScope scope({RadioOp::SendDataString});
    auto& d = UserDefaults::standard();
    d.setString("Radio1TypeName", "K3");
    d.setString("Radio1PortName", "usb-FTDI_K3_cable");
    d.setBool("Radio1IsEnabled", true);
    drainEvents();
    ASSERT_EQ(ScriptedRadio::instances().size(), 1);
    ScriptedRadio* radio = ScriptedRadio::instances().first();

    // What the message engine's application link answers.
    EXPECT_FALSE(RadioControlProgram::textDecodeWindowIsVisible());
    QAction* show = app->menuRouter().action("Window", "Decoded Text");
    ASSERT_TRUE(show);
    show->trigger();
    drainEvents();
    // The cast gives null if the panel sits in some other kind of window, and the assertion covers
    // that case too.
    auto* window = qobject_cast<TextDecodeWindow*>(RadioControlProgram::textDecodePanel()->window());
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_TRUE(RadioControlProgram::textDecodeWindowIsVisible());

    // Enters where a driver reports received text, so the path from the delegate to the view is
    // tested without serial data.
    radio->radioDelegate()->didReceivedDecodedText("CQ TEST.");
    EXPECT_EQ(window->receiveView()->toPlainText(), "CQ TEST");
    QTest::keyClicks(window->sendField(), "TU");
    QTest::keyClick(window->sendField(), Qt::Key_Return);
    // The whole list is compared, so the driver must have been asked for nothing else; the typed
    // "TU" is expected with a carriage return in front.
    EXPECT_EQ(radio->ops, QStringList{"string \rTU"});
    // Sent text joins the received text without a separator and ends the line.
    EXPECT_EQ(window->receiveView()->toPlainText(), "CQ TESTTU\n");

    // Closed and checked as hidden, so that the last expectation cannot pass on the earlier
    // opening.
    window->close();
    drainEvents();
    EXPECT_FALSE(RadioControlProgram::textDecodeWindowIsVisible());
    // The keyboard-mode request with the transmitting radio in FSK shows it again.
    radio->setRadioMode(10);
    app->toggleKeyboardMode();
    drainEvents();
    EXPECT_TRUE(RadioControlProgram::textDecodeWindowIsVisible());
}
