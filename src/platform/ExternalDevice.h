#pragma once

// The lifecycle every device of the program follows, whether it is one of the application's
// device list (radios, amplifiers, rotators, keyer, ...), a single rotator or amplifier of
// such a controller, or a part of the program that only takes part in start-up and quit.
//
// launch runs once when the device joins the running program; quit copies each device's
// enabled state to its "...AtQuit" key and remembers whether its window was open; reenable
// enables what "...AtQuit" says; sleep and awake do the same with "...AtSleep"; reopenWindow
// shows the device's window when it was open at quit. A device does nothing where it has
// nothing to do.
//
// A device made by the device registry (ExternalDeviceRegistry) is owned by it; one deleted by
// someone else leaves the registry as it goes, so the next ask makes a new one.
class ExternalDevice {
public:
    ExternalDevice() = default;
    ExternalDevice(const ExternalDevice&) = delete;
    ExternalDevice& operator=(const ExternalDevice&) = delete;
    virtual ~ExternalDevice();

    virtual void launch() {}
    virtual void quit() {}
    virtual void sleep() {}
    virtual void awake() {}
    virtual void reenable() {}
    virtual void reopenWindow() {}
};
