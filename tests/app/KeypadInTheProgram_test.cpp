// The XK-24 keypad in the running program: its window in the Window menu with every action
// and the operator's scripts, a key that toggles the real operating position's transmit focus,
// and a key that runs a script with the real radios' state. The keypad itself is the one
// stand-in: a scripted HID backend, since the machine has no keypad.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "RunningProgram.h"
#include "app/wiring/KeyerProgram.h"
#include "radio/RadioProgramTestSupport.h"
#include "radio/k4/K4TestSupport.h"
#include "bandmap/ActivityController.h"
#include "log/Log.h"
#include "messages/MorseKeyerController.h"
#include "station/RotatorTestSupport.h"
#include "station/WinKeyerUSB.h"
#include "support/WinKeyerEmulator.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "entry/LogDocumentController.h"
#include "entry/OperatingPosition.h"
#include "io/HidBackend.h"
#include "platform/AppFolders.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/XK24KeyPad.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"
#include "support/TestProfile.h"
#include "ui/station/XK24KeyPadWindow.h"
#include "ui/station/XK24KeyPadWindowController.h"

namespace {
QByteArray press(int keyID)
{
    QByteArray r(32, '\0');
    const qint64 index = XK24KeyPad::mapIDToIndex(keyID);
    r[2 + int(index / 8)] = char(1 << (index % 8));
    return r;
}

// The HID backend of the test while alive, the system's again after; the keypad window is made
// anew over it.
struct KeypadBackend {
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<HidBackend> previous = HidBackend::setCurrent(hid);
    KeypadBackend() { ExternalDeviceRegistry::shared().discard(XK24KeyPadWindowController::kDeviceName); }
    ~KeypadBackend()
    {
        ExternalDeviceRegistry::shared().discard(XK24KeyPadWindowController::kDeviceName);
        HidBackend::setCurrent(previous);
    }
};
} // namespace

TEST(KeypadInTheProgram, KeysActAndRunScriptsThroughTheRunningProgram)
{
    TestProfile profile;
    KeypadBackend backend;
    QTemporaryDir dir;
    const QString scripts = AppFolders::applicationScriptsFolder();
    ASSERT_FALSE(scripts.isEmpty());
    const QString copy = dir.filePath("probe-copy.json");
    {
        QFile probe(QDir(scripts).filePath("probe.sh"));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
        probe.write("#!/bin/sh\ncp \"$1\" '" + copy.toUtf8() + "'\n");
        probe.close();
        probe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    RunningProgram program(profile.alerts());
    ASSERT_TRUE(program.newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("keypad.ql-binary")));
    OperatingPosition* position = LogDocumentController::shared().currentPosition();
    ASSERT_TRUE(position);

    // Window ▸ Keypad: 24 pop-ups offering the 42 actions and the script.
    QAction* item = program.menu(QStringLiteral("Window"), QStringLiteral("Keypad"));
    ASSERT_TRUE(item);
    item->trigger();
    RunningProgram::drain();
    XK24KeyPadWindowController* keypad = XK24KeyPadWindowController::sharedInstance();
    ASSERT_TRUE(keypad->isWindowVisible());
    XK24KeyPadWindow* window = keypad->keyPadWindow();
    for (int key = 1; key <= 24; ++key) {
        KeypadActionPopup* popup = window->popup(key);
        ASSERT_EQ(popup->count(), 43) << key;
        EXPECT_GE(popup->findText(XK24KeyPadWindowController::kScriptPrefix + "probe.sh"), 0);
        for (const QString& name : XK24KeyPadWindowController::nonScriptActionNames())
            EXPECT_GE(popup->findText(name), 0) << name.toStdString();
    }

    // The operator chooses key 1's action in its pop-up.
    KeypadActionPopup* first = window->popup(1);
    first->setFocus();
    QTest::keyClicks(first, QStringLiteral("Log")); // "Log > Correct Last QSO", then two down
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(first, Qt::Key_Down);
    ASSERT_EQ(first->currentText(), "Log > Toggle Transmit Focus");
    EXPECT_EQ(UserDefaults::standard().string(XK24KeyPadWindowController::actionKey(1)),
              "Log > Toggle Transmit Focus");
    UserDefaults::standard().setString(XK24KeyPadWindowController::actionKey(2),
                                       XK24KeyPadWindowController::kScriptPrefix + "probe.sh");

    // The keypad arrives; key 1 pressed briefly toggles the transmit focus.
    const HidDeviceInfo device = backend.hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
    RunningProgram::drain();
    ASSERT_TRUE(keypad->keyPad().available());
    const qint64 focus = position->transmitFocus();
    backend.hid->report(device, press(1));
    profile.clock().advance(0.2);
    backend.hid->report(device, QByteArray(32, '\0'));
    EXPECT_NE(position->transmitFocus(), focus);

    // Key 2 held runs the script for radio 2 with both Phantom radios described.
    backend.hid->report(device, press(2));
    profile.clock().advance(0.6);
    backend.hid->report(device, QByteArray(32, '\0'));
    ASSERT_TRUE(testsupport::waitUntil([&] { return keypad->runningScriptCount() == 0; }, 10000));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject data = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(data.value("key_id").toInt(), 2);
    EXPECT_EQ(data.value("active_radio").toInt(), 1);
    const QJsonArray radios = data.value("radios").toArray();
    ASSERT_EQ(radios.size(), 2);
    // Phantom's own frequencies (14,002,000 and 21,002,000 Hz on a fresh hub; the hub lives as
    // long as the test program, so earlier tests may have tuned it).
    RadioController* hub = RadioController::sharedInstance();
    for (int n = 0; n < 2; ++n) {
        const QJsonObject radio = radios[n].toObject();
        ASSERT_TRUE(hub->radio(n));
        EXPECT_EQ(radio.value("id").toInt(), n);
        EXPECT_EQ(radio.value("type").toString(), hub->radio(n)->radioTypeName());
        EXPECT_EQ(radio.value("main_frequency").toInteger(), qint64(hub->radio(n)->mainReceiveFrequency()));
        EXPECT_EQ(radio.value("band").toInt(), hub->bandForRadio(n));
    }
    if (hub->radio(0)->mainReceiveFrequency() == 14'002'000 && hub->radio(1)->mainReceiveFrequency() == 21'002'000) {
        EXPECT_EQ(radios[0].toObject().value("band").toInt(), 20);
        EXPECT_EQ(radios[1].toObject().value("band").toInt(), 15);
    }

    // The audio routing reaches the keypad's lights through the application object.
    UserDefaults::standard().setString(XK24KeyPadWindowController::actionKey(3), "2T2R > Listen to Radio 2");
    const qsizetype before = backend.hid->written().size();
    program.app->listenToRadio2();
    EXPECT_TRUE(backend.hid->written().mid(before).contains(QByteArray(1, '\0') + XK24KeyPad::backlightReport(true, 1, 3)));

    // "Morse > Keyboard Mode" switches the application's keyboard Morse mode (the radio is in
    // CW), and the key's red light follows it.
    UserDefaults::standard().setString(XK24KeyPadWindowController::actionKey(4), "Morse > Keyboard Mode");
    if (hub->radio(2) && (hub->radio(2)->radioMode() == 3 || hub->radio(2)->radioMode() == 4)) {
        const bool wasOn = program.app->immediateMorseMode();
        const qsizetype mark = backend.hid->written().size();
        backend.hid->report(device, press(4));
        profile.clock().advance(0.2);
        backend.hid->report(device, QByteArray(32, '\0'));
        EXPECT_NE(program.app->immediateMorseMode(), wasOn);
        EXPECT_TRUE(backend.hid->written().mid(mark).contains(
            QByteArray(1, '\0') + XK24KeyPad::backlightReport(true, wasOn ? 0 : 1, 4)));
    }
    keypad->close();
}

// The keypad's actions through the controllers they reach in the running program: a WinKeyer
// and a Green Heron rotator on pseudo-terminals, the real log and its entry lines, the band
// maps. Each key is pressed on the keypad (its reports into the real driver) and the effect is
// looked for where the operator would notice it: on the rotator's or the keyer's wire, in the
// log, in the entry lines, in the band map.
TEST(KeypadInTheProgram, ActionsReachTheirControllers)
{
    TestProfile profile;
    KeypadBackend backend;
    QTemporaryDir dir;
    WinKeyerEmulator keyer;
    RotatorPeer rotator;
    ASSERT_TRUE(keyer.ok());
    ASSERT_TRUE(rotator.ok());
    rotatortest::discardRotators();
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
    // Rotator 1, enabled at the last quit, opens at launch.
    rotatortest::RotatorBench::configure(0, QStringLiteral("Green Heron"), rotator.path(), true);
    d.setBool(QStringLiteral("Rotator1EnabledAtQuit"), true);
    struct PutAway {
        ~PutAway()
        {
            MorseKeyerController::sharedInstance()->closeWinKeyer();
            rotatortest::discardRotators();
            testsupport::drainEvents();
        }
    };
    RunningProgram program(profile.alerts(), {{QStringLiteral("usb-WinKeyer"), keyer.path()}});
    PutAway putAway; // before the program goes
    ASSERT_TRUE(program.loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))));
    LogWindow* window = program.newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("keys.ql-binary"));
    ASSERT_TRUE(window);
    Log* log = window->log();
    OperatingPosition* position = LogDocumentController::shared().currentPosition();
    ASSERT_TRUE(position);
    d.setBool(QStringLiteral("Radio1IsEnabled"), true);
    RunningProgram::drain();
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(hub->radio(0));
    ASSERT_TRUE(RotatorController::sharedInstance()->rotator(0)->isOpen());

    // The WinKeyer, enabled on its port.
    MorseKeyerController* morse = MorseKeyerController::sharedInstance();
    d.setString(QStringLiteral("WKPortName"), QStringLiteral("usb-WinKeyer"));
    morse->toggleEnable(true);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        keyer.pump();
        return KeyerProgram::winKeyer() && KeyerProgram::winKeyer()->isInHostMode();
    }));

    const HidDeviceInfo device = backend.hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
    RunningProgram::drain();
    ASSERT_TRUE(XK24KeyPadWindowController::sharedInstance()->keyPad().available());

    // The run line's call field, typed into as the operator does.
    const auto typeInRunLine = [&](const QString& keys) {
        QApplication::setActiveWindow(window);
        window->entryLines()->runLine()->field(0)->setFocus();
        RunningProgram::drain();
        RunningProgram::typeKeys(keys);
    };
    const auto wire = [&](qsizetype mark) {
        testsupport::waitUntil([&] { return keyer.mark() > mark; }, 300);
        return keyer.bytesSince(mark);
    };
    const auto rotatorHeard = [&](const QByteArray& prefix) -> QByteArray {
        QByteArray found;
        testsupport::waitUntil([&] {
            rotator.pump();
            for (const QByteArray& c : rotator.commands)
                if (c.startsWith(prefix))
                    found = c;
            return !found.isEmpty();
        });
        return found;
    };

    struct Case {
        const char* action;
        int radio; // 0 a short press, 1 a long one
        std::function<void()> before;
        std::function<void()> check;
    };
    qsizetype mark = 0;
    qint64 speed = 0;
    int shortPath = -1;
    const QList<Case> cases{
        {"Morse > Step Speed Up", 0,
         [&] {
             speed = d.integer(QStringLiteral("WKRadio1Speed"));
             mark = keyer.mark();
         },
         [&] {
             const qint64 step = d.integer(QStringLiteral("WKSpeedBumpStepSize"));
             EXPECT_EQ(d.integer(QStringLiteral("WKRadio1Speed")), speed + step);
             EXPECT_TRUE(wire(mark).startsWith(QByteArray("\x02", 1) + char(speed + step))) << wire(mark).toHex(' ').toStdString();
         }},
        {"Morse > Step Speed Down", 0,
         [&] {
             speed = d.integer(QStringLiteral("WKRadio1Speed"));
             mark = keyer.mark();
         },
         [&] {
             const qint64 step = d.integer(QStringLiteral("WKSpeedBumpStepSize"));
             EXPECT_EQ(d.integer(QStringLiteral("WKRadio1Speed")), speed - step);
             EXPECT_TRUE(wire(mark).startsWith(QByteArray("\x02", 1) + char(speed - step))) << wire(mark).toHex(' ').toStdString();
         }},
        {"Morse > Key Down", 0, [&] { mark = keyer.mark(); },
         [&] { EXPECT_EQ(wire(mark).toHex(' '), "0b 01"); }},
        {"Morse > Key Down", 1, [&] { mark = keyer.mark(); },
         [&] { EXPECT_EQ(wire(mark).toHex(' '), "0b 00") << "pressed again: key up"; }},
        {"Rotator > Set Rotator 1 to Short Path", 0,
         [&] {
             typeInRunLine(QStringLiteral("JA1ABC"));
             rotator.pump();
             rotator.forget();
         },
         [&] {
             const QByteArray heard = rotatorHeard("AP1");
             ASSERT_EQ(heard.size(), 6) << heard.toStdString();
             shortPath = heard.mid(3).toInt();
             EXPECT_TRUE(rotatorHeard("AM1") == "AM1");
         }},
        {"Rotator > Set Rotator 1 to Long Path", 1,
         [&] {
             rotator.pump();
             rotator.forget();
         },
         [&] {
             const QByteArray heard = rotatorHeard("AP1");
             ASSERT_EQ(heard.size(), 6) << heard.toStdString();
             const int longPath = heard.mid(3).toInt();
             const int expected = (shortPath + 180) % 360;
             EXPECT_LE(std::abs(longPath - expected) % 359, 1) << longPath << " against " << shortPath;
         }},
        {"Activity > Create", 0, [] {},
         [&] {
             // JA1ABC, still in the run line, spotted at radio 1's frequency on 20 m.
             ActivityController* twenty = ActivityController::controllerForBandNumber(20);
             twenty->waitForQueue();
             twenty->updateOnce();
             twenty->waitForQueue();
             const std::optional<Activity> spot = twenty->activityForCall(QStringLiteral("JA1ABC"));
             ASSERT_TRUE(spot);
             EXPECT_EQ(spot->mainReceiveFrequency, hub->radio(0)->mainReceiveFrequency());
         }},
        {"Log > Correct Last QSO", 0,
         [&] {
             typeInRunLine(QStringLiteral("\b\b\b\b\b\bK5ABC 4\n"));
             ASSERT_EQ(log->qsoCount(), 1);
             typeInRunLine(QStringLiteral("K5ABD 4"));
         },
         [&] {
             ASSERT_EQ(log->qsoCount(), 1);
             EXPECT_EQ(log->persistentQsos().last().receivedExchange.call(), QStringLiteral("K5ABD"));
         }},
        {"Log > Delete Last QSO", 1, [&] { typeInRunLine(QStringLiteral("W9XYZ 4\n")); },
         [&] {
             ASSERT_EQ(log->qsoCount(), 1);
             EXPECT_EQ(log->persistentQsos().last().receivedExchange.call(), QStringLiteral("K5ABD"));
         }},
        {"Steal Frequency", 0,
         [&] {
             position->changeTransmitFocusToPounce();
             position->entryControllerForPounce()->changeCallFieldContent(QStringLiteral("OH2BH"));
             ASSERT_EQ(position->transmitFocus(), 1);
         },
         [&] {
             EXPECT_EQ(position->transmitFocus(), 0);
             EXPECT_EQ(position->entryControllerForRun()->hisCall(), QStringLiteral("OH2BH"));
             EXPECT_TRUE(position->entryControllerForPounce()->hisCallIsEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.radio ? " (long)" : " (short)"));
        d.setString(XK24KeyPadWindowController::actionKey(5), QString::fromUtf8(c.action));
        c.before();
        backend.hid->report(device, press(5));
        profile.clock().advance(c.radio ? 0.6 : 0.2);
        backend.hid->report(device, QByteArray(32, '\0'));
        RunningProgram::drain();
        c.check();
    }
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

// "Radio 1 > Increase Bandwidth" and "Decrease Bandwidth" on a radio that offers them: a K4 on
// the network, set up in the Radios window; the keys' commands reach its wire.
TEST(KeypadInTheProgram, BandwidthKeysReachARadioThatOffersThem)
{
    TestProfile profile;
    KeypadBackend backend;
    QTemporaryDir dir;
    LoopbackOnlyConnector loopback;
    radiopeers::TcpCatPeer peer;
    k4test::k4StateModel(peer);
    UserDefaults::standard().setBool(QStringLiteral("EnableK4Panadapter"), false);
    SerialPortRegistry registry(std::make_unique<FakeEnumerator>());
    AppController* app = radioprogram::launch(registry);
    struct PutAway {
        ~PutAway() { radioprogram::closeAndReturnToThePhantomRadio(); }
    } putAway;
    ASSERT_TRUE(radioprogram::newLog(app, profile, dir));
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Elecraft"), QStringLiteral("K4 TCP"));
    RadioConnectionSettingsPane* pane = tab->connectionPane();
    pane->addressField()->clear();
    QTest::keyClicks(pane->addressField(), "127.0.0.1");
    pane->portField()->clear();
    QTest::keyClicks(pane->portField(), QString::number(peer.port()));
    pane->applyButton()->click();
    tab->enableBox()->click();
    ASSERT_TRUE(peer.waitForConnection());
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub->radio(0) && hub->radio(0)->mainReceiveFrequency() == 14'025'000u; }));

    // The radio tells its width: 500 Hz.
    peer.send("BW0050;");
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub->radio(0)->passbandWidth(1) == 500.0; }));

    const HidDeviceInfo device = backend.hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
    testsupport::drainEvents();
    ASSERT_TRUE(XK24KeyPadWindowController::sharedInstance()->keyPad().available());
    // The widths the radio was told to take, in tens of hertz, from the mark on.
    const auto widthsSince = [&](qsizetype mark) {
        QList<int> widths;
        testsupport::waitUntil([&] { return peer.heard.size() > mark; }, 1000);
        testsupport::drainEvents();
        for (const QByteArray& c : peer.heard.mid(mark))
            if (c.startsWith("BW") && c.size() == 6)
                widths << c.mid(2).toInt();
        return widths;
    };
    const struct {
        const char* action;
        int step; // in tens of hertz
    } cases[] = {{"Radio 1 > Increase Bandwidth", 5}, {"Radio 1 > Decrease Bandwidth", -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        UserDefaults::standard().setString(XK24KeyPadWindowController::actionKey(7), QString::fromLatin1(c.action));
        const qsizetype mark = peer.heard.size();
        const int before = int(hub->radio(0)->passbandWidth(1) / 10);
        backend.hid->report(device, press(7));
        profile.clock().advance(0.2);
        backend.hid->report(device, QByteArray(32, '\0'));
        const QList<int> widths = widthsSince(mark);
        ASSERT_FALSE(widths.isEmpty());
        EXPECT_EQ(widths.first(), before + c.step);
        // The radio reports its new width before the next key.
        peer.send("BW" + QByteArray::number(widths.first()).rightJustified(4, '0') + ";");
        ASSERT_TRUE(testsupport::waitUntil([&] { return hub->radio(0)->passbandWidth(1) == widths.first() * 10.0; }));
    }
}
