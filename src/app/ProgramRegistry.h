#pragma once
// Where the program's components plug into its sequences. Start-up and quit run fixed
// sequences of points (their order is the application object's); sleep and wake and a few
// events are points too. Work registered at a point runs there, after the application's own
// work of that point; everything registered at one point runs, in the order registered.
// The devices and their list are the device registry's (ExternalDeviceRegistry).
#include <functional>
#include <memory>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

class ExternalDevice;

enum class ProgramPoint {
    // Launch, in this order.
    SharedPartials,
    SetupPreferences,
    PossiblyChangeShortcuts,
    MyCallDidChange,
    ExternalDevices,
    ConfigureSerialPorts,
    UpdateMenuItemTitles, // also after every change of the operating mode
    ObserveOperatingMode,
    SpeechSynthesizer,
    EmitVersionInformation,
    ObserveSleepAndWake,
    ReenableDevices,
    PossiblyStartLocationManager,
    ScheduleSelectDefaultAntennas,
    AddObservers,
    EstablishSerialPortObservers,
    PostScoreTimer,
    PossiblyInstantiateVoiceKeyer,
    GettingStarted,
    SharedContestInformation,
    ScheduleMakeCurrentLogKey,
    // Quit, in this order.
    PrepareCurrentLogToClose,
    StopAudioRecorder,
    InvalidatePostScoreTimer,
    PracticeOff,
    SaveVisibilityStates,
    BuddiesQuit,
    // Sleep and wake, after the devices.
    Sleep,
    Wake,
    // Events.
    DoPostScore,           // every 60 s from launch
    SelectDefaultAntennas, // 5 s after launch
    MakeCurrentLogKey,     // 2 s after launch
    OperatingModeDidChange, // info: "oldOpMode", "newOpMode"
    QtcWindowDidBecomeMain,
    QtcWindowDidResignMain,
    CurrentLogDidChange, // info: "log"
    Cancel,              // Escape
    ShowPreferences,     // info: "identifier"
    ShowSentExchangeEditor,
    ShowTextDecodePanel,
};

// The name of a point as the launch and quit traces record it ("sharedPartials").
QString programPointName(ProgramPoint point);

class ProgramRegistry {
public:
    using Work = std::function<void(const QVariantMap& info)>;

    static ProgramRegistry& shared();

    // Work at a point.
    void at(ProgramPoint point, Work work);
    // A part of the program with the devices' lifecycle that is not a member of the device
    // list: launch() at its launch point, quit() at its quit point, sleep() and awake() with
    // the others at sleep and wake.
    void addComponent(std::shared_ptr<ExternalDevice> component, ProgramPoint launchAt, ProgramPoint quitAt);

    // Runs what is registered at the point, in order. Work may register more work; what it
    // adds at the running point runs from the next time on.
    void run(ProgramPoint point, const QVariantMap& info = {}) const;
    int workCount(ProgramPoint point) const;
    // Forgets every registration (tests).
    void clear();

private:
    ProgramRegistry() = default;

    mutable QMutex m_mutex;
    QHash<int, QList<Work>> m_work;
};
