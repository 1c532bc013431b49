// The SO2R Mini in the running program: the SO2R window from the Window menu, the Mini's port
// chosen and enabled as an operator does it, the hub's transmit focus and the Radio menu's
// listening reaching the Mini's wire, and the keyer manager keying through the Mini's keyer. The
// Mini is the scripted one (the WinKeyer emulator in its Mini mode) on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "RunningProgram.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/So2rProgram.h"
#include "entry/LogDocumentController.h"
#include "io/SerialPortRegistry.h"
#include "log/Log.h"
#include "log/Score.h"
#include "messages/MessagesController.h"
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
#include "support/WinKeyerEmulator.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/station/So2rWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/station/So2rWindowController.h"

namespace {

// Picks an entry of a pop-up with the arrow keys, as an operator does.
bool pick(QComboBox* box, const QString& text)
{
    const int target = box->findText(text);
    if (target < 0)
        return false;
    for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return box->currentIndex() == target;
}

// Window ▸ SO2R; the window when it shows.
So2rWindow* openSo2rWindow(AppController* app)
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

// Chooses the Mini's port and enables it in the SO2R window; the opening completes 5 s later.
bool enableMiniInWindow(AppController* app, FakeClock& clock)
{
    So2rWindow* w = openSo2rWindow(app);
    if (!w)
        return false;
    EXPECT_TRUE(pick(w->miniPort(), QStringLiteral("usb-Mini")));
    w->miniEnable()->setFocus();
    QTest::keyClick(w->miniEnable(), Qt::Key_Space);
    clock.advance(5.0);
    testsupport::drainEvents();
    return YcccSo2rController::sharedInstance()->mini()->openingComplete();
}

// What the SO2R tests leave to the next: the window closed, radio 1 transmitting (the hub
// outlives the test), the keyer manager and the registry without the SO2R controller.
void putSo2rAway()
{
    if (So2rWindowController* w = So2rProgram::window())
        w->close();
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
    RadioController::sharedInstance()->changeTransmitRadio(0);
    MorseKeyerController::sharedInstance()->followSo2rController(nullptr);
    ExternalDeviceRegistry::shared().discard(YcccSo2rController::kDeviceName);
    testsupport::drainEvents();
}

class So2rProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ExternalDeviceRegistry::shared().discard(YcccSo2rController::kDeviceName);
        ASSERT_TRUE(mini.ok());
        auto e = std::make_unique<FakeEnumerator>();
        e->add(QStringLiteral("usb-Mini"), mini.path());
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
        putSo2rAway();
        SerialPortRegistry::setShared(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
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
        testsupport::waitUntil([&] { return mini.mark() > mark; }, 300);
        testsupport::drainEvents();
        return mini.bytesSince(mark);
    }
    qsizetype miniMark()
    {
        testsupport::drainEvents();
        return mini.mark();
    }
    bool enableMiniInWindow() { return ::enableMiniInWindow(app, profile.clock()); }

    TestProfile profile;
    WinKeyerEmulator mini{WinKeyerEmulator::Mode::Mini};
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

    // The Mini's answer to the identification request reaches the window.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return So2rProgram::window()->so2rWindow()->miniIdentification()->text() == QStringLiteral("Mini 1"); }));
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
    EXPECT_EQ(mini.transmitRadio(), 1);

    at = miniMark();
    QAction* listen = app->menuRouter().action(QStringLiteral("Radio"), QStringLiteral("Listen to Radio 2"));
    ASSERT_TRUE(listen);
    listen->trigger();
    EXPECT_EQ(miniSince(at).toHex(' '), "95");
    EXPECT_EQ(mini.receive(), 1);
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

// F1 in the log window, as the operator presses it, with the SO2R keyer chosen: the real log's
// CQ goes out through the Mini's keyer, and at its end the message engine goes on to F4,
// pressed while the CQ was still out.
TEST(So2rInTheProgram, F1KeysTheCqThroughTheMiniAndTheEngineGoesOnAtItsEnd)
{
    TestProfile profile;
    QTemporaryDir dir;
    WinKeyerEmulator mini(WinKeyerEmulator::Mode::Mini);
    ASSERT_TRUE(mini.ok());
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
    d.setBool(QStringLiteral("UseSo2rMiniInsteadOfBox"), true);
    d.setBool(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    ExternalDeviceRegistry::shared().discard(YcccSo2rController::kDeviceName);
    RunningProgram program(profile.alerts(), {{QStringLiteral("usb-Mini"), mini.path()}});
    struct PutAway {
        ~PutAway() { putSo2rAway(); }
    } putAway; // before the program goes
    SerialPortRegistry::shared().configureSerialPorts();
    LogWindow* window = program.newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("so2r.ql-binary"));
    ASSERT_TRUE(window);
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);

    ASSERT_TRUE(enableMiniInWindow(program.app, profile.clock()));
    MorseKeyerController* manager = MorseKeyerController::sharedInstance();
    ASSERT_EQ(manager->keyer(), YcccSo2rController::sharedInstance()->mini()->keyer());
    profile.clock().advance(1.0);
    mini.pump();
    mini.clearKeyed();

    // Back in the log window's call field, F1.
    QApplication::setActiveWindow(window);
    window->activateWindow();
    window->entryLines()->runLine()->field(0)->setFocus();
    RunningProgram::drain();
    ASSERT_EQ(QGuiApplication::focusWindow(), window->windowHandle());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F1);
    MessagesController* engine = MessagesController::sharedMessagesController();
    ASSERT_TRUE(engine->currentItem());
    const QByteArray cq("CQ TEST W1XYZ W1XYZ");
    ASSERT_TRUE(mini.waitForKeyed(cq)) << mini.keyed().toStdString();
    EXPECT_EQ(mini.keyed(), cq);
    EXPECT_TRUE(manager->cwMessageIsPlaying());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F4); // waits behind the CQ
    EXPECT_EQ(engine->queue().size(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return YcccSo2rController::sharedInstance()->mini()->keyer()->busy(); }));

    // The Mini's keyer goes idle: the CQ is over and F4's call goes out.
    mini.clearKeyed();
    mini.finishKeying();
    ASSERT_TRUE(testsupport::waitUntil([&] { return engine->currentItem() && engine->currentItem()->messageID == 4; }));
    EXPECT_EQ(log->score()->cqCount(), 1);
    ASSERT_TRUE(mini.waitForKeyed("W1XYZ"));
    EXPECT_EQ(mini.keyed().trimmed(), QByteArray("W1XYZ"));
    mini.finishKeying();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !engine->currentItem(); }));
    EXPECT_FALSE(manager->cwMessageIsPlaying());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}
