// The station's rotators over pseudo-terminals against scripted rotator controllers: two
// rotators of one kind as separate named instances, each on its own port; every driver's
// line, polls, commands and reports; the rotators' own enable keys through sleep, wake, quit
// and re-enabling; refusals and a port that vanishes.
#include <gtest/gtest.h>

#include <QObject>
#include <QSerialPort>

#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "station/RotatorDrivers.h"
#include "station/RotatorTestSupport.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

using namespace rotatortest;
using testsupport::drainEvents;

namespace {

class RotatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RotatorController::registerDefaults();
        bench = std::make_unique<RotatorBench>();
        ASSERT_TRUE(bench->ok());
    }
    void TearDown() override { bench.reset(); }

    UserDefaults& defaults() { return UserDefaults::standard(); }
    RotatorController* controller() { return RotatorController::sharedInstance(); }
    QStringList statusLines()
    {
        drainEvents();
        QStringList texts;
        for (const QString& line : StatusLog::shared().lines())
            texts << line.mid(21); // after the time stamp
        return texts;
    }
    QStringList alertTexts()
    {
        QStringList texts;
        for (const Alert& a : profile.alerts().alerts)
            texts << a.messageText;
        return texts;
    }

    TestProfile profile;
    std::unique_ptr<RotatorBench> bench;
};

// What a driver of each type puts on its line and what it makes of the answers.
struct DriverCase {
    const char* type;
    RotatorPeer::Protocol protocol;
    qint32 baud;
    QSerialPort::StopBits stopBits;
    const char* lineText;
    QByteArray poll;        // empty: never polled
    double pollInterval;
    QList<QByteArray> turnTo95; // the commands that turn it to 95 degrees
    QByteArray stop;
};

const QList<DriverCase>& driverCases()
{
    static const QList<DriverCase> cases{
        {"Green Heron", RotatorPeer::Protocol::GreenHeron, 4800, QSerialPort::OneStop, "4800 8N1", "AI1", 0.2,
         {"AP1095", "AM1"}, ""},
        {"EA4TX Rotator Controller", RotatorPeer::Protocol::EA4TX, 9600, QSerialPort::OneStop, "9600 8N1", "C", 1.0,
         {"M095"}, "A"},
        {"Easy Rotator Control", RotatorPeer::Protocol::EasyRotator, 9600, QSerialPort::OneStop, "9600 8N1", "C",
         10.0, {"M095"}, "A"},
        {"Sartek", RotatorPeer::Protocol::Sartek, 1200, QSerialPort::TwoStop, "1200 8N2", "", 0,
         {}, QByteArray("\x50\x00", 2)},
    };
    return cases;
}

} // namespace

// Two rotators of one kind are two instances of the registry, each made by the kind's
// factory under its own name, each with its own port, settings and bearing: what one is told
// reaches only its own controller, and what each reports is kept under its own key.
TEST_F(RotatorTest, TwoRotatorsOfOneKindAreSeparateInstancesEachOnItsOwnPort)
{
    RotatorBench::configure(0, "Green Heron", bench->port(0));
    RotatorBench::configure(1, "Green Heron", bench->port(1));
    bench->peers[0].bearing = 10;
    bench->peers[1].bearing = 200;

    RotatorController* rotators = controller();
    StationRotator* first = rotators->rotator(0);
    StationRotator* second = rotators->rotator(1);
    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(devices.existing("Rotator1"), first);
    EXPECT_EQ(devices.existing("Rotator2"), second);
    EXPECT_EQ(devices.kindOf("Rotator2"), StationRotator::kKind);
    EXPECT_NE(first->driver(), second->driver());

    first->setEnabled(true);
    second->setEnabled(true);
    ASSERT_TRUE(first->isOpen());
    ASSERT_TRUE(second->isOpen());

    profile.clock().advance(0.2);
    ASSERT_TRUE(bench->waitUntil(
        [&] { return RotatorBench::storedBearing(0) == 10 && RotatorBench::storedBearing(1) == 200; }));
    EXPECT_EQ(bench->peers[0].count("AI1"), 1);
    EXPECT_EQ(bench->peers[1].count("AI1"), 1);

    rotators->setBearing2(90);
    ASSERT_TRUE(bench->waitForCommand(1, "AM1"));
    profile.clock().advance(0.2);
    ASSERT_TRUE(bench->waitUntil([&] { return RotatorBench::storedBearing(1) == 90; }));
    EXPECT_EQ(RotatorBench::storedBearing(0), 10);
    EXPECT_EQ(bench->peers[0].count("AP1090"), 0);
    EXPECT_EQ(bench->peers[1].count("AP1090"), 1);

    rotators->setBearing(300);
    ASSERT_TRUE(bench->waitForCommand(0, "AP1300"));
    EXPECT_EQ(bench->peers[1].count("AP1300"), 0);
    EXPECT_EQ(rotators->bearingDegrees(1), 90);

    const QStringList lines = statusLines();
    EXPECT_TRUE(lines.contains("Enabled Rotator 1 of type Green Heron")) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains("Enabled Rotator 2 of type Green Heron")) << lines.join('|').toStdString();
}

// Every driver opens its line with its own settings, polls at its own interval, sends a turn
// only when it differs enough from the last report, and stops with its own command.
TEST_F(RotatorTest, EachDriverSpeaksItsOwnProtocol)
{
    for (const DriverCase& c : driverCases()) {
        SCOPED_TRACE(c.type);
        bench.reset();
        bench = std::make_unique<RotatorBench>();
        RotatorPeer& peer = bench->peers[0];
        peer.protocol = c.protocol;
        peer.bearing = 90;
        RotatorBench::configure(0, c.type, bench->port(0), true);
        defaults().setInteger("Rotator1Bearing", 0); // not the last case's report
        StationRotator* rotator = controller()->rotator(0);
        ASSERT_NE(rotator, nullptr);
        EXPECT_EQ(defaults().string("Rotator1SerialProperties"), c.lineText);
        rotator->enable();
        ASSERT_TRUE(rotator->isOpen());
        QSerialPort* line = rotator->driver()->port()->device();
        EXPECT_EQ(line->baudRate(), c.baud);
        EXPECT_EQ(line->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(line->parity(), QSerialPort::NoParity);
        EXPECT_EQ(line->stopBits(), c.stopBits);

        if (!c.poll.isEmpty()) {
            profile.clock().advance(c.pollInterval - 0.01);
            drainEvents();
            peer.pump();
            EXPECT_EQ(peer.count(c.poll), 0);
            profile.clock().advance(0.01);
            ASSERT_TRUE(bench->waitForCommand(0, c.poll));
            ASSERT_TRUE(bench->waitUntil([&] { return RotatorBench::storedBearing(0) == 90; }));
            profile.clock().advance(c.pollInterval);
            ASSERT_TRUE(bench->waitForCommand(0, c.poll, 2));
        } else {
            profile.clock().advance(60);
            drainEvents();
            peer.pump();
            EXPECT_TRUE(peer.commands.isEmpty());
        }

        // 90.4 is within every driver's least change from the reported 90; 95 is not. A
        // driver that has had no report turns whatever is asked; the Sartek cannot be turned
        // to a bearing and sends nothing for one (its stop bytes would only stop it).
        peer.forget();
        controller()->setBearing(90.4);
        controller()->setBearing(95);
        controller()->stopRotation(0);
        QList<QByteArray> expected = c.turnTo95;
        expected << c.stop;
        ASSERT_TRUE(bench->waitUntil([&] { return peer.commands.size() >= expected.size(); }));
        drainEvents();
        peer.pump();
        QList<QByteArray> seen = peer.commands;
        seen.removeAll(c.poll);
        EXPECT_EQ(seen, expected);
    }
}

// What the controllers send is read across receptions, stray text is skipped, and only a
// change big enough for the driver is reported.
TEST_F(RotatorTest, ReportsAreReadAsTheyArrive)
{
    struct Case {
        const char* type;
        QList<QByteArray> pieces; // each arrives as a reception of its own
        QList<int> reported;
    };
    const QList<Case> cases{
        {"EA4TX Rotator Controller", {"?>+0123\r\n"}, {123}},
        {"EA4TX Rotator Controller", {"+0123+0124"}, {123, 124}},
        {"EA4TX Rotator Controller", {"+01", "23"}, {123}},
        {"EA4TX Rotator Controller", {"x?+0045\r\n+0045+0046"}, {45, 46}},
        {"Green Heron", {"359;1;"}, {359, 1}},
        {"Green Heron", {"1;2;junk;200;"}, {1, 200}},
        {"Green Heron", {"90;\x19;19191;-5000;180;"}, {90, 180}}, // garbled readings are dropped
        {"Easy Rotator Control", {"AZ=04", "5"}, {45}},
        {"Easy Rotator Control", {"\r\nAZ=270\r\n"}, {270}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.pieces.join('|').toStdString());
        bench.reset();
        bench = std::make_unique<RotatorBench>();
        RotatorBench::configure(0, c.type, bench->port(0), true);
        StationRotator* rotator = controller()->rotator(0);
        rotator->enable();
        ASSERT_TRUE(rotator->isOpen());
        auto* polling = dynamic_cast<PollingRotator*>(rotator->driver());
        ASSERT_NE(polling, nullptr);
        QObject owner;
        QList<int> reported;
        NotificationCenter::defaultCenter().addObserver(&owner, Rotator::kDidChangeBearingNotification,
                                                        [&](const Notification& n) {
                                                            EXPECT_EQ(n.userInfo.value("ID").toInt(), 0);
                                                            reported << n.userInfo.value("bearing").toInt();
                                                        });
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            const qsizetype before = reported.size();
            bench->peers[0].pty.send(c.pieces[i]);
            if (i + 1 < c.pieces.size()) {
                // The next piece goes out once this one has been read: a report or a wait.
                ASSERT_TRUE(bench->waitUntil([&] {
                    return reported.size() > before || !polling->responseBuffer().isEmpty();
                }));
            }
        }
        ASSERT_TRUE(bench->waitUntil([&] { return reported.size() >= c.reported.size(); }));
        drainEvents();
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(RotatorBench::storedBearing(0), c.reported.constLast());
    }
}

// Sleep closes every rotator and wake opens again those that were enabled; quit leaves them
// open and remembers each one's choice, and the next start opens what was enabled at quit.
// Each rotator keeps its own keys.
TEST_F(RotatorTest, SleepWakeQuitAndReenablingFollowEachRotatorsOwnKeys)
{
    RotatorBench::configure(0, "Green Heron", bench->port(0), true);
    RotatorBench::configure(1, "EA4TX Rotator Controller", bench->port(1), true);
    bench->peers[1].protocol = RotatorPeer::Protocol::EA4TX;
    RotatorController* rotators = controller();
    StationRotator* first = rotators->rotator(0);
    StationRotator* second = rotators->rotator(1);
    first->enable();
    second->enable();
    ASSERT_TRUE(first->isOpen() && second->isOpen());
    drainEvents(); // the lines of enabling land before the log is cleared
    StatusLog::shared().clear();

    rotators->sleep();
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
    EXPECT_TRUE(bench->waitUntil([&] { return bench->peers[0].pty.hungUp() && bench->peers[1].pty.hungUp(); }));
    EXPECT_TRUE(defaults().boolean("Rotator1EnabledAtSleep"));
    EXPECT_TRUE(defaults().boolean("Rotator2EnabledAtSleep"));
    EXPECT_FALSE(defaults().boolean("Rotator3EnabledAtSleep"));
    EXPECT_TRUE(defaults().boolean("Rotator1IsEnabled")); // the operator's choice stays
    EXPECT_EQ(statusLines(), (QStringList{"Disabled Rotator 1 of type Green Heron",
                                          "Disabled Rotator 2 of type EA4TX Rotator Controller"}));
    profile.clock().advance(2.0);
    drainEvents();
    bench->peers[0].pump();
    EXPECT_EQ(bench->peers[0].count("AI1"), 0);

    rotators->awake();
    ASSERT_TRUE(first->isOpen());
    ASSERT_TRUE(second->isOpen());
    profile.clock().advance(1.0);
    EXPECT_TRUE(bench->waitForCommand(0, "AI1"));
    EXPECT_TRUE(bench->waitForCommand(1, "C"));

    // Rotator 2 is switched off; quit remembers both choices and closes nothing.
    second->setEnabled(false);
    EXPECT_FALSE(second->isOpen());
    rotators->quit();
    EXPECT_TRUE(defaults().boolean("Rotator1EnabledAtQuit"));
    EXPECT_FALSE(defaults().boolean("Rotator2EnabledAtQuit"));
    EXPECT_TRUE(first->isOpen());
    EXPECT_FALSE(defaults().boolean("RotatorWindowIsOpenAtQuit"));

    // The next run: new instances from the settings; re-enabling opens rotator 1 only.
    discardRotators();
    drainEvents();
    rotators = controller();
    rotators->reenable();
    EXPECT_TRUE(rotators->rotator(0)->isOpen());
    EXPECT_FALSE(rotators->rotator(1)->isOpen());
    EXPECT_FALSE(rotators->rotator(2)->isOpen());
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join('|').toStdString();
}

// A bearing for a rotator that is not enabled goes nowhere, and the stop of all three reaches
// every driver.
TEST_F(RotatorTest, OnlyEnabledRotatorsTurnAndTheStopOfAllReachesEach)
{
    RotatorBench::configure(0, "Green Heron", bench->port(0), true);
    RotatorBench::configure(1, "Green Heron", bench->port(1), true);
    RotatorController* rotators = controller();
    rotators->rotator(0)->enable();
    rotators->rotator(1)->enable();
    defaults().setBool("Rotator2IsEnabled", false); // unticked without closing
    rotators->setBearing2(45);
    rotators->setBearing(46);
    ASSERT_TRUE(bench->waitForCommand(0, "AM1"));
    rotators->stopRotation(3);
    ASSERT_TRUE(bench->waitForCommand(0, ""));
    ASSERT_TRUE(bench->waitForCommand(1, ""));
    EXPECT_EQ(bench->peers[1].commands, QList<QByteArray>{""});
}

// Enabling without a port is refused with an alert; a port that has gone resets the choice
// to "None". Either way the rotator stays off and its enable box is cleared.
TEST_F(RotatorTest, EnablingWithoutAUsablePortIsRefused)
{
    struct Case {
        const char* port;
        const char* alert; // empty: the rotator controller shows none
        const char* portAfter;
    };
    const QList<Case> cases{
        {"None", "Select a Rotator 3 port before Enabling.", "None"},
        {"", "Select a Rotator 3 port before Enabling.", ""},
        {"usb-unplugged", "", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        profile.alerts().alerts.clear();
        RotatorBench::configure(2, "Green Heron", c.port);
        StationRotator* third = controller()->rotator(2);
        third->setEnabled(true);
        EXPECT_FALSE(third->isOpen());
        EXPECT_FALSE(defaults().boolean("Rotator3IsEnabled"));
        EXPECT_EQ(defaults().string("Rotator3PortName"), c.portAfter);
        EXPECT_EQ(alertTexts().contains("Select a Rotator 3 port before Enabling."), *c.alert != 0);
    }
}

// A controller that goes away takes only its own rotator down: it is closed, its enable box
// cleared and the operator told; the other rotator keeps polling.
TEST_F(RotatorTest, ARotatorWhosePortVanishesIsDisabledAlone)
{
    RotatorBench::configure(0, "Green Heron", bench->port(0), true);
    RotatorBench::configure(1, "Green Heron", bench->port(1), true);
    RotatorController* rotators = controller();
    rotators->rotator(0)->enable();
    rotators->rotator(1)->enable();
    drainEvents(); // the lines of enabling land before the log is cleared
    StatusLog::shared().clear();

    bench->peers[1].pty.closeMaster();
    ASSERT_TRUE(bench->waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Rotator 2 disappeared while in use."});
    EXPECT_EQ(profile.alerts().alerts.constFirst().informativeText,
              "Perhaps the cable was unplugged or the device was turned off. Choose the port and then Enable in the "
              "Rotators window after restoring the connection.");
    EXPECT_FALSE(rotators->rotator(1)->isOpen());
    EXPECT_FALSE(defaults().boolean("Rotator2IsEnabled"));
    EXPECT_TRUE(defaults().boolean("Rotator1IsEnabled"));
    EXPECT_EQ(statusLines(), QStringList{"Disabled Rotator 2 of type Green Heron"});

    profile.clock().advance(0.2);
    EXPECT_TRUE(bench->waitForCommand(0, "AI1"));
    EXPECT_TRUE(rotators->rotator(0)->isOpen());
}

// The type pop-up lists the drivers without regard to case; a type no driver has falls back
// to the default one.
TEST_F(RotatorTest, TheTypeListAndAnUnknownType)
{
    EXPECT_EQ(RotatorController::rotatorTypeNames(),
              (QStringList{"EA4TX Rotator Controller", "Easy Rotator Control", "Green Heron", "Sartek"}));
    RotatorBench::configure(0, "Rotor-Matic 3000", bench->port(0));
    StationRotator* rotator = controller()->rotator(0);
    EXPECT_NE(dynamic_cast<GreenHeronRotator*>(rotator->driver()), nullptr);
    EXPECT_EQ(defaults().string("Rotator1SerialProperties"), "4800 8N1");
}

// Pointing at the station being worked: the short path, or the long path (the bearing plus
// 180, less 360 above 360); without a target nothing is sent.
TEST_F(RotatorTest, PointingAtTheQsoTakesTheShortOrTheLongPath)
{
    RotatorBench::configure(0, "Green Heron", bench->port(0), true);
    RotatorController* rotators = controller();
    rotators->rotator(0)->enable();
    ASSERT_TRUE(rotators->rotator(0)->isOpen());
    auto* driver = static_cast<GreenHeronRotator*>(rotators->rotator(0)->driver());
    RotatorPeer& peer = bench->peers[0];

    rotators->pointAtQso(0);
    rotators->pointAtQsoLongPath(0);
    rotators->stopRotation(0); // a fence: only this reaches the controller
    ASSERT_TRUE(bench->waitForCommand(0, ""));
    EXPECT_EQ(peer.commands, QList<QByteArray>{""});

    struct Case {
        QLLocation target;
        bool longPath;
        QByteArray sent;
    };
    const QLLocation home(0.0, 0.0);
    rotators->setMyLocation(home);
    const QList<Case> cases{
        {QLLocation(-1.0, -0.37), false, "AP1200"}, // about 200°
        {QLLocation(-1.0, -0.37), true, "AP1020"},
        {QLLocation(-1.0, 0.0), true, "AP1360"}, // 180° the long way: 360, not 0
    };
    for (const Case& c : cases) {
        peer.forget();
        rotators->setTargetLocation(c.target);
        // Well away from the last bearing, so that every command is sent.
        peer.pty.send("100;");
        ASSERT_TRUE(bench->waitUntil([&] { return driver->bearing() == 100; }));
        c.longPath ? rotators->pointAtQsoLongPath(0) : rotators->pointAtQso(0);
        ASSERT_TRUE(bench->waitForCommand(0, "AM1"));
        EXPECT_EQ(peer.commands.constFirst(), c.sent);
    }
}

TEST_F(RotatorTest, ASartekAskedForABearingSaysOnceThatItCannotTurn)
{
    bench->peers[0].protocol = RotatorPeer::Protocol::Sartek;
    RotatorBench::configure(0, "Sartek", bench->port(0), true);
    RotatorController* rotators = controller();
    rotators->rotator(0)->enable();
    ASSERT_TRUE(rotators->rotator(0)->isOpen());
    drainEvents();
    StatusLog::shared().clear();
    rotators->setBearing(90);
    rotators->setBearing(180);
    rotators->stopRotation(0);
    ASSERT_TRUE(bench->waitUntil([&] { return !bench->peers[0].commands.isEmpty(); }));
    EXPECT_EQ(bench->peers[0].commands, QList<QByteArray>{QByteArray("\x50\x00", 2)});
    EXPECT_EQ(statusLines(),
              QStringList{"Rotator 1 (Sartek) cannot be turned to a bearing by this program; it can only be stopped."});
}
