#pragma once

// Every member of the application's device list. quit copies each device's enabled state
// to its "...AtQuit" key, disables it and remembers whether the window was open; reenable
// enables what "...AtQuit" says; sleep/awake do the same with "...AtSleep"; reopenWindow
// shows the controller's window when it was open at quit.
class ExternalDevice {
public:
    virtual ~ExternalDevice() = default;
    virtual void sleep() = 0;
    virtual void awake() = 0;
    virtual void quit() = 0;
    virtual void reenable() = 0;
    virtual void reopenWindow() = 0;
};
