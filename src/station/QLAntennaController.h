#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QVariantMap>

// The SteppIR antenna controller of the station, a member of the device list.
// Until its devices are built it has none: the device-list operations have nothing to do.
class QLAntennaController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    // The one instance, created on first call.
    static QLAntennaController* sharedInstance();

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

private:
    QLAntennaController() = default;
};
