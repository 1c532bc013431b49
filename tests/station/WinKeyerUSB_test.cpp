// The WinKeyer host protocol over a pseudo-terminal against the scripted WinKeyer: the opening
// handshake and identification, the settings block and the commands that follow the settings,
// the decoding of what the keyer sends, the time-outs and a vanishing port.
#include <gtest/gtest.h>
#include <QSerialPort>

#include "messages/MorseKeyerController.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioTestSupport.h"
#include "station/WinKeyerUSB.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "support/WinKeyerEmulator.h"

using namespace radiotest;

namespace {

// Checks the keyer from both ends: an emulator reads the bytes it writes off the pseudo-terminal,
// and a delegate records as text, in order, what it makes of the bytes received. The emulator
// answers when pumped, so waits pump it inside their condition. Its byte log grows through a test,
// and a mark taken beforehand separates what one step wrote. Time-outs run on the profile's fake
// clock and so pass when a test advances it, while settings reach the keyer through the shared
// defaults.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class Reports : public MorseKeyerDelegate {
public:
    QStringList seen;
    void stopSending() override { seen << "stop"; }
    void didSendCharacter() override { seen << "char"; }
    void didSendMessage() override { seen << "message"; }
    void didBeginPaddleBreak() override { seen << "break begin"; }
    void didEndPaddleBreak() override { seen << "break end"; }
    void didPressButton(int b) override { seen << QStringLiteral("button %1").arg(b); }
    void updateSpeedPreferenceValue(qint64 w) override { seen << QStringLiteral("speed %1").arg(w); }
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override { seen << "removed"; }
    QStringList take()
    {
        QStringList out = seen;
        seen.clear();
        return out;
    }
};

class WinKeyerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MorseKeyerController::registerDefaults();
        ASSERT_TRUE(emulator.ok());
        registry = std::make_unique<SerialPortRegistry>(); // the keyer's port is named by its path
        SerialPortRegistry::setShared(registry.get());
        keyer = std::make_unique<WinKeyerUSB>();
        keyer->setKeyerDelegate(&reports);
        // Switched on beforehand so that a failed opening can be seen to clear it.
        UserDefaults::standard().setBool(QStringLiteral("WinKeyerIsEnabled"), true);
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        // The keyer was given a pointer to reports, which is declared after it and would be
        // destroyed before it. Resetting the keyer here ends it while the delegate and the
        // registry still exist.
        keyer.reset();
        drainEvents();
        SerialPortRegistry::setShared(nullptr);
    }
    bool openToHostMode()
    {
        if (!keyer->openPortNamed(emulator.path()))
            return false;
        return waitUntil([&] {
            emulator.pump();
            return keyer->isInHostMode();
        });
    }
    // What the keyer writes after the mark, once it has stopped arriving.
    QByteArray writtenSince(qsizetype mark)
    {
        // Events run first so that writes the keyer has pending go out, then the pump takes them
        // off the line; an empty result can therefore be read as nothing written.
        drainEvents();
        emulator.pump();
        return emulator.bytesSince(mark);
    }
    void set(const char* key, const QVariant& v) { UserDefaults::standard().setValue(QString::fromLatin1(key), v); }
    QStringList status()
    {
        drainEvents();
        return StatusLog::shared().lines();
    }

    TestProfile profile;
    WinKeyerEmulator emulator;
    std::unique_ptr<SerialPortRegistry> registry;
    std::unique_ptr<WinKeyerUSB> keyer;
    Reports reports;
};

} // namespace

TEST_F(WinKeyerTest, OpeningIdentifiesTheKeyerAndLoadsEverySetting)
{
    ASSERT_TRUE(openToHostMode());
    // The first row runs from the echo test with 55 through the requests to host open (00 02); the
    // second is 0F with its 15 values. Among them 0D is the speed-pot minimum of 13, 20 its range
    // of 32 and 0A the Farnsworth speed of 10.
    const QByteArray expected = hex("00 04 55  00 09  00 17  00 18  00 02  00 0B"
                                    "0F 15 1E 8A 32 00 01 0D 20 00 00 0A 32 32 06 00");
    ASSERT_TRUE(emulator.waitForBytes(expected.size()));
    EXPECT_EQ(writtenSince(0).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(keyer->versionString(), QStringLiteral("DIP v31.03"));
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("WKFarnsworthSpeed")), 10);
    EXPECT_TRUE(status().last().endsWith(QStringLiteral("Enabled WinKeyer")));
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    // The line as the keyer wants it (a pty cannot show baud or modem lines).
    EXPECT_EQ(keyer->connectionProperties(), QStringLiteral("1200 8N1"));
    const SerialLineSettings line = keyer->serialPort()->settings();
    EXPECT_EQ(line.baudRate, 1200);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 0);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_TRUE(line.dtr);
    EXPECT_FALSE(line.rts);
    EXPECT_EQ(keyer->serialPort()->device()->baudRate(), 1200);
}

TEST_F(WinKeyerTest, TheFirmwareAndChipDecideTheRequestsAndTheName)
{
    struct Case {
        quint8 major, minor, chip;
        QString version;
        QByteArray requests; // the admin requests before host open
    };
    // Newer firmware is asked more: 23 gets just 00 09, 30 also 00 17, and 31 also 00 18. A minor
    // number of 53 or 103 is shown as 03 and 2 as 02, while chip code 0 or 9 on firmware 31 leaves
    // the bare v31.
    const QList<Case> cases{
        {31, 53, 2, "DIP v31.03", hex("00 04 55 00 09 00 17 00 18")},
        {30, 2, 2, "SMT v30.02", hex("00 04 55 00 09 00 17")},
        {23, 0, 0, "v23", hex("00 04 55 00 09")},
        {31, 53, 0, "v31", hex("00 04 55 00 09 00 17 00 18")},
        {31, 53, 9, "v31", hex("00 04 55 00 09 00 17 00 18")},
        {31, 103, 3, "AF v31.03", hex("00 04 55 00 09 00 17 00 18")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        emulator.major = c.major;
        emulator.minor = c.minor;
        emulator.chipType = c.chip;
        const qsizetype mark = emulator.mark();
        ASSERT_TRUE(openToHostMode());
        EXPECT_EQ(keyer->versionString(), c.version);
        // Host open must follow directly, so a request too many fails as surely as a missing one.
        EXPECT_TRUE(writtenSince(mark).startsWith(c.requests + hex("00 02")));
        keyer->close();
        profile.clock().advance(0.02);
        EXPECT_TRUE(keyer->versionString().isEmpty());
        EXPECT_TRUE(status().last().endsWith(QStringLiteral("Disabled WinKeyer")));
    }
}

TEST_F(WinKeyerTest, AnOldFirmwareIsRefusedAndNothingFurtherIsAsked)
{
    emulator.major = 19;
    ASSERT_TRUE(keyer->openPortNamed(emulator.path()));
    ASSERT_TRUE(waitUntil([&] {
        emulator.pump();
        return !status().isEmpty() && status().last().contains(QStringLiteral("Unsupported"));
    }));
    EXPECT_TRUE(status().last().endsWith(QStringLiteral("Unsupported WinKeyer version: 19.")));
    profile.clock().advance(0.02);
    const QByteArray written = writtenSince(0);
    EXPECT_TRUE(written.startsWith(hex("00 04 55 00 09")));
    // What follows the version request is not compared whole; it must just lack the 00 17 request
    // and host open.
    EXPECT_FALSE(written.contains(hex("00 17")));
    EXPECT_FALSE(written.contains(hex("00 02")));
    EXPECT_FALSE(keyer->isInHostMode());
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
}

TEST_F(WinKeyerTest, SettingsAreFollowedByTheirCommandsWhileOpen)
{
    ASSERT_TRUE(openToHostMode());
    struct Case {
        const char* key;
        QVariant value;
        QByteArray bytes;
    };
    // The cases run in order on one open keyer, and each leaves its setting for the next.
    // Weighting goes as an offset from 50, so -10 becomes 40 (28). A lead time of 25 goes as 2,
    // followed by the unchanged 01. Ultimatic turns the mode byte of the opening block from 15 to
    // 25, and enabling PTT turns 06 into 07, so the other bits have to survive. Empty bytes mean
    // that the change must write nothing.
    const QList<Case> cases{
        {"WKWeighting", -10, hex("03 28")},
        {"WKKeyingCompensation", -5, {}},
        {"WKKeyingCompensation", 7, hex("11 07")},
        {"WKPTTLeadTime", 25, hex("04 02 01")},
        {"WKSpeedPotMinimum", 15, hex("05 0F 20 FF 02 00 07")},
        {"WKEnableDitDahMemory", false, hex("12 00")},
        {"WKDitDahPriority", "Dashes", {}},
        {"WKKeyMode", "Ultimatic", hex("0E 25")},
        {"WKSidetoneFrequency", "800 Hz", hex("01 85")},
        {"WKPTTEnable", true, hex("09 07")},
        {"WKFarnsworthSpeed", 20, hex("0D 14")},
        {"WKRatioAsByte", 60, hex("17 3C")},
        {"WKFirstExtension", 3, hex("10 03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const qsizetype mark = emulator.mark();
        set(c.key, c.value);
        EXPECT_EQ(writtenSince(mark).toHex(' '), c.bytes.toHex(' '));
    }
    // The speed within the speed-pot window; key down.
    qsizetype mark = emulator.mark();
    keyer->setSpeed(10);
    EXPECT_EQ(writtenSince(mark), hex("02 0F")); // the pot's minimum is 15 now
    set("WKSpeedPotMinimum", 13);
    mark = emulator.mark();
    // The minimum is back at 13, so 10 is raised to 0D; tune then adds 0B 01.
    keyer->setSpeed(10);
    keyer->tune(1);
    EXPECT_EQ(writtenSince(mark), hex("02 0D 0B 01"));

    // Closed: nothing.
    keyer->close();
    profile.clock().advance(0.02);
    mark = emulator.mark();
    set("WKWeighting", 5);
    keyer->setSpeed(20);
    EXPECT_TRUE(writtenSince(mark).isEmpty());
}

TEST_F(WinKeyerTest, ASpeedOutsideThePotWindowIsLimitedAndReportedAtOnce)
{
    ASSERT_TRUE(openToHostMode());
    const qsizetype mark = emulator.mark();
    reports.take();
    // The window runs from 13 to 13 plus 32, so 60 is cut to 45 (2D). The delegate has to hear 45
    // too, so that the speed preference can match what the keyer was given.
    keyer->setSpeed(60);
    EXPECT_EQ(writtenSince(mark), hex("02 2D"));
    EXPECT_EQ(reports.take(), QStringList{"speed 45"});
}

TEST_F(WinKeyerTest, ReceivedBytesBecomeReports)
{
    ASSERT_TRUE(openToHostMode());
    emulator.echoKeyed = false; // the test sends every byte itself
    struct Case {
        const char* name;
        std::function<void()> before;
        QByteArray bytes;
        QStringList reports;
        QByteArray written; // by a stop in between, when asked
    };
    // C2 is a break-in and C0 its end, and repeating either brings no second report. With bit 08
    // set the byte is about buttons: bits 01, 02, 04 and 10 are buttons 1 to 4, so C9 is 1, D8 is
    // 4, CC is 3 and CA is 2, while C8 has none down and reports nothing. An echo is reported
    // after sendCharacter but not within a message, and the 4A that follows K brings no second
    // report.
    const QList<Case> cases{
        {"message end", [&] { keyer->sendMessage(QStringLiteral("TU")); }, hex("C4 C0 C0"), {"message"}},
        {"break-in", nullptr, hex("C2 C2 C0"), {"break begin", "break end"}},
        {"buttons", nullptr, hex("C9 D8 C8 CC CA"), {"button 1", "button 4", "button 3", "button 2"}},
        {"echo during a message", [&] { keyer->sendMessage(QStringLiteral("5")); }, hex("35"), {}},
        {"echo of the last character", [&] { keyer->sendCharacter(u'K'); }, hex("4B 4A"), {"char"}},
        {"ignored", nullptr, hex("FF A5 E1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        drainEvents();
        emulator.pump();
        reports.take();
        emulator.send(c.bytes);
        // The result is left unchecked because the comparison below shows which reports are
        // lacking. Where none is expected the wait ends at once, and the drain gives an unwanted
        // one time to arrive.
        waitUntil([&] { return reports.seen.size() >= c.reports.size(); }, 500);
        drainEvents();
        EXPECT_EQ(reports.take(), c.reports);
        // A stop and an idle status bring the keyer back to rest, so that a message or character
        // still under way does not affect the next case.
        keyer->stopSending();
        emulator.send(hex("C0"));
        drainEvents();
        reports.take();
    }

    // A stop while the paddle has broken in writes nothing.
    emulator.send(hex("C2"));
    ASSERT_TRUE(waitUntil([&] { return keyer->paddleDidBreakIn(); }));
    qsizetype mark = emulator.mark();
    keyer->stopSending();
    EXPECT_TRUE(writtenSince(mark).isEmpty());
    emulator.send(hex("C0"));
    ASSERT_TRUE(waitUntil([&] { return !keyer->paddleDidBreakIn(); }));
    mark = emulator.mark();
    keyer->stopSending();
    EXPECT_EQ(writtenSince(mark), hex("0A"));

    // The speed pot: minimum plus the low five bits, reported from the main queue.
    reports.take();
    // 85 carries 5 in its low five bits and the minimum is 13, so the speed is 18.
    emulator.send(hex("85"));
    ASSERT_TRUE(waitUntil([&] { return !reports.seen.isEmpty(); }));
    EXPECT_EQ(reports.take(), QStringList{"speed 18"});
}

TEST_F(WinKeyerTest, AnEchoTestThatFailsTwiceIsReportedAndLeavesTheKeyerDisabled)
{
    for (WinKeyerEmulator::Echo how : {WinKeyerEmulator::Echo::Silent, WinKeyerEmulator::Echo::Wrong}) {
        SCOPED_TRACE(how == WinKeyerEmulator::Echo::Silent ? "silent" : "wrong");
        UserDefaults::standard().setBool(QStringLiteral("WinKeyerIsEnabled"), true);
        profile.alerts().errors.clear();
        emulator.echoScript.clear();
        // One entry is for the first attempt and one for the retry; a wrong answer has to run into
        // the same time-out as silence.
        emulator.echoScript << how << how;
        const qsizetype mark = emulator.mark();
        ASSERT_TRUE(keyer->openPortNamed(emulator.path()));
        ASSERT_TRUE(emulator.waitForBytes(mark + 3));
        drainEvents();
        EXPECT_EQ(writtenSince(mark), hex("00 04 55"));
        profile.clock().advance(0.9);
        EXPECT_EQ(writtenSince(mark), hex("00 04 55"));
        // This completes the first second: 00 01 and a second echo test go out, and no error is
        // shown until that attempt has run out as well.
        profile.clock().advance(0.1);
        ASSERT_TRUE(emulator.waitForBytes(mark + 7));
        EXPECT_EQ(writtenSince(mark), hex("00 04 55 00 01 00 04 55"));
        EXPECT_TRUE(profile.alerts().errors.isEmpty());
        profile.clock().advance(1.0);
        ASSERT_EQ(profile.alerts().errors.size(), 1);
        EXPECT_EQ(profile.alerts().errors.first().description,
                  QStringLiteral("WinKeyer command EchoTest timed out with no response after 1.0 seconds."));
        EXPECT_EQ(profile.alerts().errors.first().recoverySuggestion,
                  QStringLiteral("Confirm that the WinKeyer has a solid USB connection."));
        EXPECT_EQ(profile.alerts().errors.first().code, 1);
        EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
        EXPECT_FALSE(keyer->serialPort());
        EXPECT_FALSE(registry->portForPath(emulator.path())->isOpen());
    }
}

TEST_F(WinKeyerTest, AnUnansweredVersionRequestTakesThePortRemovedPath)
{
    emulator.silentMajor = true;
    ASSERT_TRUE(keyer->openPortNamed(emulator.path()));
    // Five bytes are the echo test and 00 09, so the echo has been accepted and the clock moves
    // while the version request is the one pending.
    ASSERT_TRUE(emulator.waitForBytes(5));
    drainEvents();
    EXPECT_EQ(keyer->pendingRequest(), QStringLiteral("ReadMajorVersion"));
    profile.clock().advance(9.9);
    EXPECT_TRUE(reports.seen.isEmpty());
    profile.clock().advance(0.1);
    EXPECT_EQ(reports.take(), QStringList{"removed"});
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(profile.alerts().errors.first().description,
              QStringLiteral("WinKeyer command ReadMajorVersion timed out with no response after 10.0 seconds."));
    EXPECT_FALSE(keyer->serialPort());
}

TEST_F(WinKeyerTest, TheKeyerHangingUpIsAPortRemoval)
{
    ASSERT_TRUE(openToHostMode());
    reports.take();
    emulator.hangUp();
    ASSERT_TRUE(waitUntil([&] { return reports.seen.contains(QStringLiteral("removed")); }));
    EXPECT_FALSE(keyer->isInHostMode());
    EXPECT_FALSE(keyer->serialPort());
    EXPECT_TRUE(keyer->versionString().isEmpty());
}

TEST_F(WinKeyerTest, OnlyPrintableAsciiReachesTheWire)
{
    ASSERT_TRUE(openToHostMode());
    radiotest::DiagnosticCapture diagnostics;
    qsizetype mark = emulator.mark();
    // U+0102 cut to eight bits would be 02, the speed command, and the line feed is 0A, the byte a
    // stop sends. Either could act as a command on the wire, so both have to be dropped and the
    // letters around them joined.
    keyer->sendMessage(QStringLiteral("cq") + QChar(0x0102) + QChar(0x000A) + QStringLiteral("de"));
    EXPECT_EQ(writtenSince(mark), QByteArray("CQDE"));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("U+0102")));

    // Fuzzed text over the whole 16-bit range: nothing outside 0x20-0x7E is written.
    quint32 seed = 12345;
    // The fixed seed makes a failure repeatable. The low bits of such a generator have short
    // cycles, so the shift passes over the lowest eight.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return quint16(seed >> 8);
    };
    mark = emulator.mark();
    for (int n = 0; n < 200; ++n) {
        QString text;
        for (int i = 0; i < 12; ++i)
            text.append(QChar(next()));
        keyer->sendMessage(text);
        keyer->sendCharacter(QChar(next()));
    }
    for (char c : writtenSince(mark))
        EXPECT_TRUE(quint8(c) >= 0x20 && quint8(c) <= 0x7E) << int(quint8(c));
}

TEST_F(WinKeyerTest, AMessageHandedOverWhileClosedEndsAtOnce)
{
    reports.take();
    keyer->sendMessage(QStringLiteral("TEST"));
    // Taken without running events: the end has to be reported inside sendMessage, or a sender
    // waiting for it could wait forever on a closed port.
    EXPECT_EQ(reports.take(), QStringList{"message"});
    EXPECT_TRUE(status().last().contains(QStringLiteral("not open")));
}

TEST(WinKeyerDecoder, AnyByteSequenceIsDecodedWithoutHarm)
{
    TestProfile profile;
    MorseKeyerController::registerDefaults();
    WinKeyerUSB keyer;
    Reports reports;
    keyer.setKeyerDelegate(&reports);
    quint32 seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // No port is open here; the bytes go straight to the decoder, in orders a real keyer need
        // not keep to. They come from the top eight bits, the best mixed ones.
        keyer.processReceivedData(quint8(seed >> 24));
    }
    // Runs what the decoder has queued while the keyer and its delegate are still alive.
    QCoreApplication::processEvents();
    SUCCEED();
}
