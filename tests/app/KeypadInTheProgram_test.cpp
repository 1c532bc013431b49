// The XK-24 keypad in the running program: its window in the Window menu with every action
// and the operator's scripts, a key that toggles the real operating position's transmit focus,
// and a key that runs a script with the real radios' state. The keypad itself is the one
// stand-in: a scripted HID backend, since the machine has no keypad.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "RunningProgram.h"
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
