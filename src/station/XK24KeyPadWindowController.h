#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QVariantMap>

// The programmable keypad, a member of the device list.
// Until its devices are built it has none: the device-list operations have nothing to do.
class XK24KeyPadWindowController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    // The one instance, created on first call.
    static XK24KeyPadWindowController* sharedInstance();

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

private:
    XK24KeyPadWindowController() = default;
};
