#pragma once
// What the windows ask of the application object: the program's application controller
// implements it and makes itself the instance while it lives. Without one (a window made on
// its own in a test) Escape and closing do nothing beyond the window itself.
class MenuRouter;
class QObject;

class ApplicationUi {
public:
    virtual ~ApplicationUi();

    // The instance of the running program, or null.
    static ApplicationUi* instance();

    // The object that application-wide controllers live with (they go when it goes).
    virtual QObject* applicationObject() = 0;
    virtual MenuRouter& menuRouter() = 0;
    // Escape: stops the transmission and the message queue, as in the log window.
    virtual void cancel() = 0;
    // Runs the quit sequence (asking first when told and configured); yes when it quits.
    virtual bool requestQuit(bool askFirst) = 0;
    // Follows (or stops following) this computer's position for the sent grid.
    virtual void toggleLocationService(bool on) = 0;

protected:
    ApplicationUi();
};
