// The SO2R Mini in the running program: the SO2R window from the Window menu, the Mini's port
// chosen and enabled as an operator does it, the hub's transmit focus and the Radio menu's
// listening reaching the Mini's wire, and the keyer manager keying through the Mini's keyer.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/So2rProgram.h"
#include "io/SerialPortRegistry.h"
#include "messages/MorseKeyerController.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/YcccSo2rController.h"
#include "support/AlertRecorder.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeEnumerator.h"
#include "support/PtyPeer.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/station/So2rWindow.h"
#include "ui/station/So2rWindowController.h"

namespace {

class So2rProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ExternalDeviceRegistry::shared().discard(YcccSo2rController::kDeviceName);
        ASSERT_TRUE(peer.ok());
        auto e = std::make_unique<FakeEnumerator>();
        e->add(QStringLiteral("usb-Mini"), peer.path());
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(registry.get());
        registry->configureSerialPorts();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        if (So2rWindowController* w = So2rProgram::window())
            w->close();
        // The hub outlives the test: its transmitting radio goes back to radio 1.
        UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
        RadioController::sharedInstance()->changeTransmitRadio(0);
        MorseKeyerController::sharedInstance()->followSo2rController(nullptr);
        ExternalDeviceRegistry::shared().discard(YcccSo2rController::kDeviceName);
        testsupport::drainEvents();
        SerialPortRegistry::setShared(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    So2rWindow* openWindow()
    {
        QAction* a = app->menuRouter().action(QStringLiteral("Window"), QStringLiteral("SO2R"));
        EXPECT_TRUE(a);
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::processEvents();
        So2rWindowController* c = So2rProgram::window();
        return c && c->isWindowVisible() ? c->so2rWindow() : nullptr;
    }
    static bool pick(QComboBox* box, const QString& text)
    {
        const int target = box->findText(text);
        if (target < 0)
            return false;
        for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        return box->currentIndex() == target;
    }
    QStringList statusLines()
    {
        testsupport::drainEvents();
        QStringList out;
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(21);
        return out;
    }
    QByteArray miniSince(qsizetype mark)
    {
        testsupport::drainEvents();
        testsupport::waitUntil([&] { return peer.received().size() > mark; }, 300);
        testsupport::drainEvents();
        return peer.received().mid(mark);
    }
    qsizetype miniMark()
    {
        testsupport::drainEvents();
        return peer.received().size();
    }
    // Chooses the Mini's port and enables it in the window; the opening completes 5 s later.
    bool enableMiniInWindow()
    {
        So2rWindow* w = openWindow();
        if (!w)
            return false;
        EXPECT_TRUE(pick(w->miniPort(), QStringLiteral("usb-Mini")));
        w->miniEnable()->setFocus();
        QTest::keyClick(w->miniEnable(), Qt::Key_Space);
        profile.clock().advance(5.0);
        testsupport::drainEvents();
        return YcccSo2rController::sharedInstance()->mini()->openingComplete();
    }

    TestProfile profile;
    PtyPeer peer;
    std::unique_ptr<SerialPortRegistry> registry;
    AppController* app = nullptr;
};

} // namespace

TEST_F(So2rProgramTest, ChoosingAndEnablingTheMiniInTheSo2rWindow)
{
    ASSERT_TRUE(enableMiniInWindow());
    UserDefaults& d = UserDefaults::standard();
    EXPECT_EQ(d.string(QStringLiteral("MiniPortName")), QStringLiteral("usb-Mini"));
    EXPECT_TRUE(d.boolean(QStringLiteral("MiniIsEnabled")));
    EXPECT_TRUE(statusLines().contains(QStringLiteral("Enabled YCCC SO2R Mini")));
    EXPECT_TRUE(miniSince(0).startsWith(QByteArray::fromHex("818284" "0002" "000b" "00f0")));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // The Mini's identification reaches the window.
    peer.send(QByteArray::fromHex("aa4daa69bb31"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return So2rProgram::window()->so2rWindow()->miniIdentification()->text() == QStringLiteral("Mi 1"); }));
}

TEST_F(So2rProgramTest, TheHubsTransmitFocusAndTheRadioMenusListeningReachTheMini)
{
    UserDefaults& d = UserDefaults::standard();
    d.setBool(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    d.setInteger(QStringLiteral("RadioConfiguration"), 0); // 2T2R
    ASSERT_TRUE(enableMiniInWindow());
    qsizetype at = miniMark();
    RadioController::sharedInstance()->changeTransmitRadio(1);
    const QByteArray focus = miniSince(at);
    ASSERT_EQ(focus.size(), 1);
    EXPECT_EQ(quint8(focus[0]) & 0xF4, 0x94) << "transmit focus on radio 2";

    at = miniMark();
    QAction* listen = app->menuRouter().action(QStringLiteral("Radio"), QStringLiteral("Listen to Radio 2"));
    ASSERT_TRUE(listen);
    listen->trigger();
    EXPECT_EQ(miniSince(at).toHex(' '), "95");
}

TEST_F(So2rProgramTest, WithTheSo2rKeyerChosenTheKeyerManagerKeysThroughTheMini)
{
    UserDefaults& d = UserDefaults::standard();
    d.setBool(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    d.setBool(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    ASSERT_TRUE(enableMiniInWindow());
    MorseKeyerController* manager = MorseKeyerController::sharedInstance();
    EXPECT_EQ(manager->keyerType(), 1);
    EXPECT_EQ(manager->keyer(), YcccSo2rController::sharedInstance()->mini()->keyer());
    EXPECT_TRUE(manager->canSendCW(false));
    profile.clock().advance(1.0);
    const qsizetype at = miniMark();
    manager->setKeyerSpeed(32);
    const QByteArray sent = miniSince(at);
    EXPECT_TRUE(sent.startsWith(QByteArray::fromHex("0220"))) << sent.toHex(' ').toStdString();
}
