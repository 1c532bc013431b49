/*
 * Exercises the polling, watchdog, sending and line settings of SerialDeviceBase against a
 * pseudo-terminal. Two kinds of time are at work: the poll and watchdog timers run on the
 * profile's fake clock as a test advances it, while bytes really cross the pseudo-terminal and
 * need waitUntil, waitForBytes or drainEvents to be seen. The device finds its port through the
 * shared registry and the name in the user defaults, so both are set before enable().
 */
#include "radio/RadioTestSupport.h"

#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "io/SerialDeviceBase.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QSerialPort>

using namespace radiotest;

namespace {
class PolledDevice : public SerialDeviceBase {
public:
    PolledDevice()
    {
        portNameKey = "TestDevicePortName";
        portSpeed = 4800;
        portStopBits = 2;
        pollCommands = {"FA;", "FB;", "MD;"};
    }
    int deadReports = 0;
    QList<quint64> countsAtTicks; // the count each watchdog tick saw
    void timeoutTest() override
    {
        // The count is recorded before the base class acts on it, so the list holds the value each
        // verdict rests on, including that of the tick that closes the port.
        countsAtTicks.append(accumulatedPollCount);
        SerialDeviceBase::timeoutTest();
    }
    void deviceStoppedResponding() override
    {
        ++deadReports;
        SerialDeviceBase::deviceStoppedResponding();
    }
};

// The device's port is a pseudo-terminal named by its path, as the operator may type one; the
// registry is the system's own.
struct PolledFixture : ::testing::Test {
    TestProfile profile;
    PtyPeer peer;
    std::unique_ptr<SerialPortRegistry> registry;
    PolledDevice device;

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        registry = std::make_unique<SerialPortRegistry>();
        SerialPortRegistry::setShared(registry.get());
        UserDefaults::standard().setString("TestDevicePortName", peer.path());
    }
    void TearDown() override
    {
        device.disable();
        SerialPortRegistry::setShared(nullptr);
    }
    void enableAt(double interval)
    {
        device.pollInterval = interval;
        device.enable();
        ASSERT_NE(device.port(), nullptr);
        ASSERT_TRUE(device.port()->isOpen());
    }
};
} // namespace

TEST_F(PolledFixture, PollCommandsGoOutInTurnAndAnAnsweringPeerIsNeverDisabled)
{
    enableAt(0.5);
    EXPECT_EQ(peer.waitForBytes(3), QByteArray("FA;")); // the first poll leaves at once
    for (int i = 0; i < 3; ++i)
        profile.clock().advance(0.5);
    EXPECT_EQ(peer.waitForBytes(12), QByteArray("FA;FB;MD;FA;"));

    // The peer answers every poll for a minute: the watchdog never fires.
    for (int i = 0; i < 120; ++i) {
        peer.send("FA00014025000;");
        // The reply arrives through the event loop, not the fake clock. Waiting for the count to
        // fall to 0 keeps polls from piling up: at 0.5 s, 20 go out between watchdog ticks, well
        // past the ten that count as silence.
        ASSERT_TRUE(waitUntil([&] { return device.accumulatedPollCount == 0; }));
        profile.clock().advance(0.5);
    }
    EXPECT_EQ(device.deadReports, 0);
    EXPECT_TRUE(device.port()->isOpen());
}

TEST_F(PolledFixture, SilentPeerDiesAtTheFirstWatchdogTickWithTenPolls)
{
    struct Case {
        double interval;
        QList<quint64> countsAtTicks; // what each 10 s tick sees; the last one kills
    };
    // The first poll leaves at time 0, and the one due on the tick itself is not yet counted. At 2
    // s, polls at 0, 2, 4, 6 and 8 give 5 at the first tick, which is spared, and five more give
    // 10 at the second. At 3 s, polls at 0, 3, 6 and 9 give 4, then 7, then 10 at 30 s.
    const QList<Case> cases{{0.1, {100}}, {2.0, {5, 10}}, {3.0, {4, 7, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        device.deadReports = 0;
        device.countsAtTicks.clear();
        enableAt(c.interval);
        for (int tick = 1; tick <= c.countsAtTicks.size(); ++tick) {
            // Stopping a millisecond short shows that the port dies on the tick and not earlier,
            // even at 0.1 s, where ten polls are out within the first second.
            profile.clock().advance(10.0 - 0.001);
            EXPECT_EQ(device.deadReports, 0);
            profile.clock().advance(0.001);
        }
        EXPECT_EQ(device.countsAtTicks, c.countsAtTicks);
        EXPECT_EQ(device.deadReports, 1);
        EXPECT_FALSE(device.port()->isOpen());
        EXPECT_EQ(profile.clock().activeTimerCount(), 0);
    }
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(
        "The serial device using port " + peer.path() + " stopped responding"));
}

TEST_F(PolledFixture, TimersAreNeverDoubledAndDontPollStartsNone)
{
    enableAt(1.0);
    // One timer polls and the other is the watchdog; a second startPolling() must not add to them.
    EXPECT_EQ(profile.clock().activeTimerCount(), 2);
    device.startPolling();
    EXPECT_EQ(profile.clock().activeTimerCount(), 2);
    device.disable();
    EXPECT_EQ(profile.clock().activeTimerCount(), 0);

    device.dontPoll = true;
    device.enable();
    ASSERT_TRUE(device.port()->isOpen());
    EXPECT_EQ(profile.clock().activeTimerCount(), 0);
    profile.clock().advance(60);
    EXPECT_EQ(device.deadReports, 0);
}

TEST_F(PolledFixture, ClosedPortsAndNonAsciiTextSendNothing)
{
    enableAt(1.0);
    peer.waitForBytes(3);
    device.sendAsciiString("KY CQ;");
    EXPECT_EQ(peer.waitForBytes(9), QByteArray("FA;KY CQ;"));
    // The one non-ASCII letter makes the whole string unsendable: not even its ASCII part goes
    // out, as the check of the received bytes after disable() shows.
    device.sendAsciiString(QStringLiteral("KY DL\u00d8AB;"));
    bool ok = true;
    EXPECT_TRUE(SerialDeviceBase::dataFromString(QStringLiteral("caf\u00e9"), &ok).isEmpty());
    EXPECT_FALSE(ok);

    device.disable();
    DiagnosticCapture diag;
    device.sendAsciiString("FA;");
    device.putBytes("FB;");
    drainEvents();
    EXPECT_EQ(peer.received(), QByteArray("FA;KY CQ;"));
    EXPECT_TRUE(diag.contains("sendAsciiString attempted to write FA; to closed port " + peer.path()));
    EXPECT_TRUE(diag.contains(
        "putBytes PROGRAMMING ERROR - attempting to write to closed serial port named: " + peer.path()));
}

TEST_F(PolledFixture, LineSettingsReachTheSerialPort)
{
    // Parity numbers are the program's own, not Qt's enumeration values.
    struct Case {
        quint64 parity;
        QSerialPort::Parity expected;
    };
    // Qt's OddParity has the value 3, so casting the program's 1 straight to the enumeration would
    // not give odd parity.
    for (const Case& c :
         {Case{0, QSerialPort::NoParity}, Case{1, QSerialPort::OddParity}, Case{2, QSerialPort::EvenParity}})
        EXPECT_EQ(SerialPort::qtParity(int(c.parity)), c.expected) << c.parity;

    device.portParity = 2;
    device.portDataBits = 7;
    enableAt(1.0);
    const SerialLineSettings& s = device.port()->settings();
    EXPECT_EQ(s.baudRate, 4800);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.parity, 2);
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_TRUE(s.rts);
    EXPECT_TRUE(s.dtr);
    EXPECT_FALSE(s.flowControl);
    EXPECT_FALSE(s.localEcho);
    // A pseudo-terminal keeps what it can: speed, stop bits and no flow control.
    QSerialPort* qt = device.port()->device();
    ASSERT_NE(qt, nullptr);
    EXPECT_EQ(qt->baudRate(), 4800);
    EXPECT_EQ(qt->stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(qt->flowControl(), QSerialPort::NoFlowControl);
}

TEST_F(PolledFixture, ThePeerHangingUpIsAPortRemoval)
{
    struct Removal : PolledDevice {
        int removed = 0;
        void serialPortWasRemovedFromSystem(SerialPort* p) override
        {
            ++removed;
            SerialDeviceBase::serialPortWasRemovedFromSystem(p);
        }
    } removing;
    removing.pollInterval = 1.0;
    removing.enable();
    ASSERT_TRUE(removing.port() && removing.port()->isOpen());
    peer.waitForBytes(3);
    peer.closeMaster();
    ASSERT_TRUE(waitUntil([&] { return removing.removed == 1; }));
    EXPECT_FALSE(removing.port()->isOpen());
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith("Serial port " + peer.path() + " disappeared"));
    // TearDown disables only the fixture's own device, so this local one is disabled here, while
    // the registry is still shared.
    removing.disable();
}
