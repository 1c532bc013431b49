// The XK-24 keypad driver over a scripted HID backend: key numbering, backlight reports, the
// keypad's arrival and removal, and short and long presses on the fake clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/StatusLog.h"
#include "station/XK24KeyPad.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"
#include "support/TestProfile.h"

namespace {
// The report as the HID manager writes it: report ID 0, then the 35 bytes.
QByteArray written(const char* hex)
{
    // The given bytes are the start of the report and zeros fill the rest up to 36, so
    // written("B53D01") is 00 B5 3D 01 followed by 32 zeros.
    QByteArray r = QByteArray(1, '\0') + QByteArray::fromHex(hex);
    r.append(QByteArray(36 - r.size(), '\0'));
    return r;
}

// A general input report with the four column bytes.
QByteArray input(quint8 c0, quint8 c1 = 0, quint8 c2 = 0, quint8 c3 = 0)
{
    QByteArray r(32, '\0');
    // The column bytes start at offset 2. Within one, bit r stands for row r, so column c and row
    // r make key 6 * c + r + 1.
    r[2] = char(c0);
    r[3] = char(c1);
    r[4] = char(c2);
    r[5] = char(c3);
    return r;
}

// Drains events first so that status lines still queued are in the log when it is read. Matching
// the end of a line leaves whatever stands before the text out of the comparison.
bool statusHas(const QString& text)
{
    testsupport::drainEvents();
    for (const QString& line : StatusLog::shared().lines())
        if (line.endsWith(text))
            return true;
    return false;
}

struct KeypadFixture : ::testing::Test {
    TestProfile profile;
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    // Takes hid in its initializer, so it must be declared after it. Members are destroyed in
    // reverse order, so the pad also goes before the profile and its clock.
    XK24KeyPad pad{hid};
    QList<std::pair<int, int>> presses;
    HidDeviceInfo device;

    void SetUp() override
    {
        StatusLog::shared().clear();
        pad.setKeyPressHandler([this](int key, int radio) { presses.append({key, radio}); });
    }
    // Starts the driver with nothing attached, so the keypad comes as an arrival. The function is
    // void because ASSERT_TRUE leaves by a plain return, which ends this helper but not the
    // calling test.
    void plugKeypad()
    {
        ASSERT_TRUE(pad.start());
        device = hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
        testsupport::drainEvents();
    }
};
} // namespace

TEST(XK24KeyNumbering, EveryKeyRoundTripsThroughItsBacklightIndex)
{
    // Written-out pairs for the first and last key of each column, independent of the formula used
    // further down.
    const struct {
        qint64 key;
        qint64 index;
    } fixed[] = {{1, 0}, {6, 5}, {7, 8}, {12, 13}, {13, 16}, {18, 21}, {19, 24}, {24, 29}};
    for (const auto& c : fixed) {
        EXPECT_EQ(XK24KeyPad::mapIDToIndex(c.key), c.index) << c.key;
        EXPECT_EQ(XK24KeyPad::mapIndexToID(c.index), c.key) << c.index;
    }
    for (qint64 key = 1; key <= 24; ++key) {
        const qint64 index = XK24KeyPad::mapIDToIndex(key);
        // A column has six keys but takes eight index numbers, so two are skipped between columns:
        // key 13 is 8 * 2 + 0 = 16, while key 12 is 8 * 1 + 5 = 13.
        EXPECT_EQ(index, 8 * ((key - 1) / 6) + (key - 1) % 6) << key;
        EXPECT_EQ(XK24KeyPad::mapIndexToID(index), key);
    }
}

TEST(XK24KeyNumbering, BacklightReportsAreThirtyFiveBytesAndKeyZeroHasNone)
{
    // Red lights lie 32 above the blue ones: key 24 has index 29, and 29 + 32 = 61 = 0x3D. The
    // third byte is the on or off state.
    QByteArray red24 = QByteArray::fromHex("B53D01");
    red24.append(QByteArray(32, '\0'));
    EXPECT_EQ(XK24KeyPad::backlightReport(true, 1, 24), red24);
    QByteArray blue1Off = QByteArray::fromHex("B50000");
    blue1Off.append(QByteArray(32, '\0'));
    EXPECT_EQ(XK24KeyPad::backlightReport(false, 0, 1), blue1Off);
    EXPECT_TRUE(XK24KeyPad::backlightReport(true, 1, 0).isEmpty());
}

TEST_F(KeypadFixture, AMatchedKeypadIsEnabledAndItsBacklightsCleared)
{
    plugKeypad();
    EXPECT_TRUE(pad.available());
    EXPECT_TRUE(statusHas(QStringLiteral("Enabled XK-24 keypad")));
    EXPECT_EQ(hid->written(), (QList<QByteArray>{written("B60100"), written("B60000")}));

    pad.changeRedBacklight(1, 24);
    pad.changeBlueBacklight(1, 0); // key 0 has no light
    // Two clearing reports from the arrival plus one for red key 24; the call for key 0 must add
    // none.
    EXPECT_EQ(hid->written().size(), 3);
    EXPECT_EQ(hid->written().last(), written("B53D01"));

    // A second keypad is not served: nothing is sent or told for it, and its removal changes nothing.
    StatusLog::shared().clear();
    const HidDeviceInfo second = hid->plug(0x05F3, 0x0405, 12, 1, FakeHidBackend::vendorDescriptor(35));
    testsupport::drainEvents();
    EXPECT_EQ(hid->written().size(), 3);
    EXPECT_FALSE(statusHas(QStringLiteral("Enabled XK-24 keypad")));
    // Holds key 1 on the second keypad for a full second, long enough for a long press, so the
    // empty list below rules out both kinds of press.
    hid->report(second, input(0x01));
    profile.clock().advance(1.0);
    hid->unplug(second);
    testsupport::drainEvents();
    EXPECT_TRUE(pad.available());
    EXPECT_TRUE(presses.isEmpty());

    hid->unplug(device);
    testsupport::drainEvents();
    EXPECT_FALSE(pad.available());
    EXPECT_TRUE(statusHas(QStringLiteral("XK-24 keypad disappeared while in use")));
    EXPECT_TRUE(pad.firmwareVersionString().isEmpty());
}

TEST_F(KeypadFixture, WithoutAKeypadBacklightsSendAndLogNothing)
{
    ASSERT_TRUE(pad.start());
    // Created after start(), so anything logged while starting is not counted against the
    // backlight calls.
    DiagnosticCapture capture;
    pad.changeBlueBacklight(1, 3);
    pad.changeRedBacklight(1, 3);
    pad.turnOffAllBlueBacklights();
    pad.turnOffAllRedBacklights();
    EXPECT_TRUE(hid->written().isEmpty());
    EXPECT_TRUE(capture.captured().isEmpty()) << capture.captured().join('\n').toStdString();
    testsupport::drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().isEmpty());
}

TEST_F(KeypadFixture, ShortAndLongPressesReportTheKeyAndRadio)
{
    plugKeypad();
    // Key 9 is column 1, row 2.
    hid->report(device, input(0, 0x04));
    // Below the half-second limit nothing is reported yet; the short press comes out at the
    // release, with 0 as the radio.
    profile.clock().advance(0.2);
    EXPECT_TRUE(presses.isEmpty());
    hid->report(device, input(0));
    EXPECT_EQ(presses, (QList<std::pair<int, int>>{{9, 0}}));

    presses.clear();
    hid->report(device, input(0, 0x04));
    // The two steps lie on either side of 0.5 s, at 0.49 and 0.51. The long press is reported
    // while the key is still down, and its later release must not add a short one.
    profile.clock().advance(0.49);
    EXPECT_TRUE(presses.isEmpty());
    profile.clock().advance(0.02);
    EXPECT_EQ(presses, (QList<std::pair<int, int>>{{9, 1}}));
    profile.clock().advance(0.09);
    hid->report(device, input(0));
    EXPECT_EQ(presses.size(), 1);
}

TEST_F(KeypadFixture, ColumnBytesChooseTheKey)
{
    plugKeypad();
    // Bytes with a single row bit map directly, as 0x20 in column 3 gives 3 * 6 + 5 + 1 = 24. With
    // two bits, or a bit beyond row 5, the row falls back to 0 in the same column.
    const struct {
        QByteArray report;
        int key;
        bool unexpected;
    } cases[] = {
        {input(0, 0, 0x01, 0x20), 13, false}, // two columns: the lower one
        {input(0x20), 6, false},
        {input(0, 0, 0, 0x20), 24, false},
        {input(0, 0x06), 7, true}, // two keys of a column: row 0, logged
        {input(0x80), 1, true},
    };
    for (const auto& c : cases) {
        DiagnosticCapture capture;
        presses.clear();
        hid->report(device, c.report);
        // The release comes with no clock time in between, so each case ends as a short press and
        // leaves no key held for the next one.
        hid->report(device, input(0));
        EXPECT_EQ(presses, (QList<std::pair<int, int>>{{c.key, 0}})) << c.report.toHex().toStdString();
        EXPECT_EQ(capture.contains(QStringLiteral("mapDataToKeyIndex unexpected byte value = ")), c.unexpected);
    }
    DiagnosticCapture capture;
    hid->report(device, input(0, 0x06));
    EXPECT_TRUE(capture.contains(QStringLiteral("mapDataToKeyIndex unexpected byte value = 6")));
    hid->report(device, input(0));
}

TEST_F(KeypadFixture, ASecondPressRestartsTheOneLongPressTimer)
{
    plugKeypad();
    hid->report(device, input(0x01)); // key 1 at 0 s
    profile.clock().advance(0.3);
    hid->report(device, input(0, 0, 0x01)); // key 13 at 0.3 s, key 1 still held
    profile.clock().advance(0.25);          // 0.55 s: the first press's half second has passed
    EXPECT_TRUE(presses.isEmpty());
    profile.clock().advance(0.3); // 0.85 s
    // Now 0.55 s after the second press. Only key 13 is reported: the restart gave up the long
    // press of key 1, and the release below does not bring it back.
    EXPECT_EQ(presses, (QList<std::pair<int, int>>{{13, 1}}));
    hid->report(device, input(0));
    profile.clock().advance(1.0);
    EXPECT_EQ(presses.size(), 1);
}

TEST_F(KeypadFixture, AShortReportIsRefused)
{
    plugKeypad();
    DiagnosticCapture capture;
    // Byte 2 would be key 1, but the last column byte at offset 5 is absent. The clock then runs
    // past the long-press limit to show that no timer was started.
    hid->report(device, QByteArray::fromHex("0000010000"));
    profile.clock().advance(1.0);
    EXPECT_TRUE(capture.contains(QStringLiteral("XK-24 input report expected at least 6 bytes, got 5")));
    EXPECT_TRUE(presses.isEmpty());
}
