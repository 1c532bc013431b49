// The SteppIR controller over a pseudo-terminal against a scripted SteppIR: the frequency sent
// at opening, moves of more than 9 kHz, following the radio the SteppIR antenna is chosen
// for, refusals, close and reopen, and replies without an end.
#include <gtest/gtest.h>

#include <QSerialPort>

#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/AntennaTestSupport.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/TestProfile.h"

using namespace antennatest;
using testsupport::drainEvents;

namespace {
// Drives the antenna controller from outside, through stored settings and posted notifications,
// and judges it by the commands the scripted device has collected. The frequency array stands for
// the two radios, numbered 0 and 1: the provider installed in SetUp reads it when the controller
// asks, and tune writes it before announcing the change, so both sources agree. Commands pile up
// over a whole test, so the checks wait for a running total and then compare the tail; the wait
// accepts a surplus, the comparison does not.
class SteppIrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLAntennaController::registerDefaults();
        bench = std::make_unique<AntennaBench>();
        ASSERT_TRUE(bench->ok());
        UserDefaults::standard().setString("SteppIrPortName", "usb-SteppIR");
        // The lambda reads the fixture's array at each call, so a frequency stored later by tune
        // is what the controller gets. The mask keeps any radio number inside the two elements.
        steppIr()->setTransmitFrequencyProvider([this](int radio) { return frequency[radio & 1]; });
    }
    void TearDown() override { bench.reset(); }

    QLAntennaController* steppIr() { return QLAntennaController::sharedInstance(); }
    void tune(int radio, quint64 hz)
    {
        frequency[radio] = hz;
        NotificationCenter::defaultCenter().post(RadioController::kTransmitNotification, nullptr,
                                                 {{"WhichRadio", radio}, {"RadioFrequency", hz}});
    }
    // The SteppIR antenna (or another) announced for a radio.
    static void choose(int radio, bool isSteppIr)
    {
        YXAntenna a;
        a.antennaName = isSteppIr ? "SteppIR" : "Dipole";
        a.isSteppIr = isSteppIr;
        NotificationCenter::defaultCenter().post(YXAntennaController::kSelectionDidChangeNotification, nullptr,
                                                 {{"Antenna", QVariant::fromValue(a)}, {"WhichRadio", radio}});
    }
    bool waitForCommands(int n)
    {
        return bench->waitUntil([&] { return bench->steppIr.commands.size() >= n; });
    }
    QList<QByteArray>& commands() { return bench->steppIr.commands; }

    TestProfile profile;
    std::unique_ptr<AntennaBench> bench;
    quint64 frequency[2] = {14'025'000, 7'020'000};
};
} // namespace

TEST_F(SteppIrTest, ItFollowsTheRadioThatUsesTheSteppIr)
{
    steppIr()->setEnabled(true);
    ASSERT_TRUE(steppIr()->isOpen());
    EXPECT_EQ(steppIr()->steppirSerialProperties(), "38400 8N1");
    QSerialPort* line = SerialPortRegistry::shared().listedPortForName("usb-SteppIR")->device();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->baudRate(), 38400);
    EXPECT_EQ(line->dataBits(), QSerialPort::Data8);
    EXPECT_EQ(line->parity(), QSerialPort::NoParity);
    EXPECT_EQ(line->stopBits(), QSerialPort::OneStop);
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(commands(), (QList<QByteArray>{"FA14025000;", "FB14025000;"}));

    // 9000 Hz is not enough; one more hertz is. The other radio is not followed.
    tune(0, 14'034'000);
    tune(1, 7'100'000);
    // 14,034,000 is exactly 9,000 Hz above the 14,025,000 last sent and 14,034,001 is 9,001 above
    // it. The distance has to be counted from the last frequency sent, not the last one announced,
    // or this step of 1 Hz would send nothing.
    tune(0, 14'034'001);
    ASSERT_TRUE(waitForCommands(4));
    EXPECT_EQ(commands().mid(2), (QList<QByteArray>{"FA14034001;", "FB14034001;"}));
    // All the digits of a frequency above 99,999,999 Hz.
    tune(0, 144'200'000);
    ASSERT_TRUE(waitForCommands(6));
    EXPECT_EQ(commands().mid(4), (QList<QByteArray>{"FA144200000;", "FB144200000;"}));

    // Chosen for radio 2: radio 2's frequency at once; radio 1 no longer moves it.
    choose(1, false);
    // The frequency sent here is the 7,100,000 of the earlier tune that moved nothing, padded to
    // eight digits. Afterwards 7,100,500 is 500 Hz away and is skipped, while 7,200,000 is 100,000
    // Hz away and is sent: four commands on top of the six.
    choose(1, true);
    tune(0, 21'000'000);
    tune(1, 7'100'500);
    tune(1, 7'200'000);
    ASSERT_TRUE(waitForCommands(10));
    EXPECT_EQ(commands().mid(6),
              (QList<QByteArray>{"FA07100000;", "FB07100000;", "FA07200000;", "FB07200000;"}));
    EXPECT_EQ(steppIr()->steppIrRadio(), 1);
}

TEST_F(SteppIrTest, ClosedAndOpenedAgainItSendsOnePairPerChange)
{
    steppIr()->setEnabled(true);
    ASSERT_TRUE(waitForCommands(2));
    steppIr()->setEnabled(false);
    EXPECT_FALSE(steppIr()->isOpen());
    EXPECT_TRUE(bench->waitUntil([&] { return bench->steppIr.pty.hungUp(); }));
    steppIr()->setEnabled(true);
    // Reopening sends the frequency again although it has not changed, which accounts for the
    // third and fourth command.
    ASSERT_TRUE(waitForCommands(4));
    tune(0, 14'100'000);
    tune(0, 14'200'000);
    ASSERT_TRUE(waitForCommands(8));
    // A second pair for 14,100,000 would take the place of the 14,200,000 pair, so a doubled
    // reaction after reopening shows here.
    EXPECT_EQ(commands().mid(4),
              (QList<QByteArray>{"FA14100000;", "FB14100000;", "FA14200000;", "FB14200000;"}));
    drainEvents();
    QStringList lines;
    for (const QString& l : StatusLog::shared().lines())
        lines << l.mid(21);
    EXPECT_EQ(lines.count("Enabled SteppIr"), 2);
    EXPECT_EQ(lines.count("Disabled SteppIR"), 1);
}

TEST_F(SteppIrTest, EnablingWithoutAPortIsRefused)
{
    UserDefaults::standard().setString("SteppIrPortName", "None");
    steppIr()->setEnabled(true);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.constFirst().messageText, "Select a SteppIr port before Enabling.");
    drainEvents();
    EXPECT_FALSE(UserDefaults::standard().boolean("SteppIrIsOpen"));
    EXPECT_FALSE(steppIr()->isOpen());
}

TEST_F(SteppIrTest, RepliesAreReadAndARunWithoutEndIsDropped)
{
    steppIr()->setEnabled(true);
    ASSERT_TRUE(waitForCommands(2));
    // Each ';' ends a reply, so two are taken out of the buffer and the '@' stays behind, waiting
    // for its end.
    bench->steppIr.pty.send(".;';@");
    ASSERT_TRUE(bench->waitUntil([&] { return steppIr()->responseBuffer() == "@"; }));
    DiagnosticCapture log;
    // With the '@' still held this makes 101 characters without a ';', which has to empty the
    // buffer and be logged once.
    bench->steppIr.pty.send(QByteArray(100, 'x'));
    ASSERT_TRUE(bench->waitUntil([&] { return steppIr()->responseBuffer().isEmpty(); }));
    EXPECT_EQ(log.count("Response string accumulated 100 characters with no ';' terminator"), 1);
    // Garbage of every byte leaves it working.
    QByteArray noise;
    for (int i = 0; i < 256; ++i)
        noise += char(i);
    // The noise holds one ';', at 59, and 196 bytes after it without an end, more than the 100 at
    // which a run is dropped. The pair sent for the next tune shows that sending still works.
    bench->steppIr.pty.send(noise);
    tune(0, 14'300'000);
    ASSERT_TRUE(waitForCommands(4));
    EXPECT_LE(steppIr()->responseBuffer().size(), QLAntennaController::kResponseLimit);
}

TEST_F(SteppIrTest, ALostPortIsToldAndForgotten)
{
    steppIr()->setEnabled(true);
    ASSERT_TRUE(waitForCommands(2));
    // Nothing disables the controller here: the lost line alone has to bring the alert, the
    // cleared key and the closed port.
    bench->steppIr.pty.closeMaster();
    ASSERT_TRUE(bench->waitUntil([&] { return !profile.alerts().alerts.isEmpty(); }));
    EXPECT_EQ(profile.alerts().alerts.constFirst().messageText, "The port used by SteppIr disappeared while in use.");
    EXPECT_FALSE(UserDefaults::standard().boolean("SteppIrIsOpen"));
    EXPECT_FALSE(steppIr()->isOpen());
}
