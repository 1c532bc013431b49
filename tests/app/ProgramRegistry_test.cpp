#include "AppTestFixture.h"
#include "app/ProgramRegistry.h"
#include "platform/ExternalDevice.h"
#include "platform/ProgramComponent.h"

#include <memory>
#include <vector>

namespace {

// Writes what it is told into a shared list, under its name.
struct RecordingComponent : ProgramComponent {
    RecordingComponent(QString name, QStringList& calls) : name(std::move(name)), calls(calls) {}
    void launch() override { calls << name + ".launch"; }
    void quit() override { calls << name + ".quit"; }
    void sleep() override { calls << name + ".sleep"; }
    void wake() override { calls << name + ".wake"; }
    QString name;
    QStringList& calls;
};

struct RecordingDevice : ExternalDevice {
    RecordingDevice(QString name, QStringList& calls) : name(std::move(name)), calls(calls) {}
    void sleep() override { calls << name + ".sleep"; }
    void awake() override { calls << name + ".awake"; }
    void quit() override { calls << name + ".quit"; }
    void reenable() override { calls << name + ".reenable"; }
    void reopenWindow() override {}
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

TEST_F(AppTest, ComponentsLaunchQuitSleepAndWakeAtTheirPoints)
{
    QStringList calls;
    ProgramRegistry& r = ProgramRegistry::shared();
    r.addComponent(std::make_shared<RecordingComponent>("A", calls), ProgramPoint::SharedPartials,
                   ProgramPoint::PracticeOff);
    r.addComponent(std::make_shared<RecordingComponent>("B", calls), ProgramPoint::SharedPartials,
                   ProgramPoint::PrepareCurrentLogToClose);
    r.at(ProgramPoint::SharedPartials, [&calls](const QVariantMap&) { calls << "work"; });
    RecordingDevice device("device", calls);
    r.addDevice([&device] { return &device; });

    app->applicationDidFinishLaunching();
    EXPECT_EQ(calls, (QStringList{"A.launch", "B.launch", "work", "device.reenable"}));
    EXPECT_EQ(app->externalDevices(), QList<ExternalDevice*>{&device});

    calls.clear();
    app->willSleep();
    app->didWake();
    EXPECT_EQ(calls, (QStringList{"device.sleep", "A.sleep", "B.sleep", "device.awake", "A.wake", "B.wake"}));

    // Quit runs the points in their order: closing the log (B), the simulator (A), then the
    // devices with the windows.
    calls.clear();
    app->requestQuit(false);
    EXPECT_EQ(calls, (QStringList{"B.quit", "A.quit", "device.quit"}));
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
