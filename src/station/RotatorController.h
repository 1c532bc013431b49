#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QVariantMap>

// The rotators of the station (up to three), a member of the device list.
// Until its devices are built it has none: the device-list operations have nothing to do.
class RotatorController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    // The one instance, created on first call.
    static RotatorController* sharedInstance();

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

private:
    RotatorController() = default;
};
