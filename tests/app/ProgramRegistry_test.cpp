#include "AppTestFixture.h"
#include "app/ProgramRegistry.h"
#include "platform/ExternalDeviceRegistry.h"

#include <memory>
#include <vector>

namespace {

// Writes what it is told into a shared list, under its name.
struct RecordingDevice : ExternalDevice {
    RecordingDevice(QString name, QStringList& calls) : name(std::move(name)), calls(calls) {}
    void launch() override { calls << name + ".launch"; }
    void sleep() override { calls << name + ".sleep"; }
    void awake() override { calls << name + ".awake"; }
    void quit() override { calls << name + ".quit"; }
    void reenable() override { calls << name + ".reenable"; }
    QString name;
    QStringList& calls;
};

} // namespace

// Every registration at a point runs, in the order registered, wherever the point lies in the
// application's sequences; nothing replaces what was registered before.
TEST_F(AppTest, EverythingRegisteredAtAPointRunsInRegistrationOrder)
{
    struct Case {
        const char* what;
        ProgramPoint point;
        std::function<void()> drive;
    };
    const std::vector<Case> cases{
        {"a launch point", ProgramPoint::SharedPartials, [this] { app->applicationDidFinishLaunching(); }},
        {"the last launch point", ProgramPoint::ScheduleMakeCurrentLogKey,
         [this] { app->applicationDidFinishLaunching(); }},
        {"a quit point", ProgramPoint::BuddiesQuit, [this] { app->requestQuit(false); }},
        {"sleep", ProgramPoint::Sleep, [this] { app->willSleep(); }},
        {"wake", ProgramPoint::Wake, [this] { app->didWake(); }},
        {"Escape", ProgramPoint::Cancel, [this] { app->cancel(); }},
    };
    for (const Case& c : cases) {
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        QStringList ran;
        ProgramRegistry& r = ProgramRegistry::shared();
        r.at(c.point, [&ran](const QVariantMap&) { ran << "first"; });
        r.at(c.point, [&ran](const QVariantMap&) { ran << "second"; });
        r.at(c.point, [&ran](const QVariantMap&) { ran << "third"; });
        c.drive();
        EXPECT_EQ(ran, (QStringList{"first", "second", "third"})) << c.what;
    }
}

// Components and devices share one lifecycle: a component at the points it was registered
// for, a member of the device list (made by its kind's factory under its name) with the list.
TEST_F(AppTest, ComponentsAndDevicesLaunchQuitSleepAndWakeAtTheirPoints)
{
    QStringList calls;
    ProgramRegistry& r = ProgramRegistry::shared();
    r.addComponent(std::make_shared<RecordingDevice>("A", calls), ProgramPoint::SharedPartials,
                   ProgramPoint::PracticeOff);
    r.addComponent(std::make_shared<RecordingDevice>("B", calls), ProgramPoint::SharedPartials,
                   ProgramPoint::PrepareCurrentLogToClose);
    r.at(ProgramPoint::SharedPartials, [&calls](const QVariantMap&) { calls << "work"; });
    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    devices.addToDeviceList("RecordingDevice", "RecordingDevice",
                            [&calls](const QString& name) { return std::make_unique<RecordingDevice>(name, calls); });

    app->applicationDidFinishLaunching();
    EXPECT_EQ(calls, (QStringList{"A.launch", "B.launch", "work", "RecordingDevice.launch",
                                  "RecordingDevice.reenable"}));
    ASSERT_EQ(app->externalDevices().size(), 1);
    EXPECT_EQ(app->externalDevices().constFirst(), devices.existing("RecordingDevice"));

    calls.clear();
    app->willSleep();
    app->didWake();
    EXPECT_EQ(calls, (QStringList{"RecordingDevice.sleep", "A.sleep", "B.sleep", "RecordingDevice.awake", "A.awake",
                                  "B.awake"}));

    // Quit runs the points in their order: closing the log (B), the simulator (A), then the
    // devices with the windows.
    calls.clear();
    app->requestQuit(false);
    EXPECT_EQ(calls, (QStringList{"B.quit", "A.quit", "RecordingDevice.quit"}));

    devices.discard("RecordingDevice");
    devices.setFactory("RecordingDevice", {});
}

TEST_F(AppTest, WorkAddedWhileItsPointRunsWaitsForTheNextRun)
{
    int inner = 0;
    ProgramRegistry& r = ProgramRegistry::shared();
    r.at(ProgramPoint::DoPostScore,
         [&](const QVariantMap&) { r.at(ProgramPoint::DoPostScore, [&](const QVariantMap&) { ++inner; }); });
    r.run(ProgramPoint::DoPostScore);
    EXPECT_EQ(inner, 0);
    r.run(ProgramPoint::DoPostScore);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(r.workCount(ProgramPoint::DoPostScore), 3);
}
