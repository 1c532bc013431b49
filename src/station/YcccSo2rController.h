#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QVariantMap>

// The SO2R switch box or SO2R Mini, a member of the device list.
// Until its devices are built it has none: the device-list operations have nothing to do.
class YcccSo2rController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    // The one instance, created on first call.
    static YcccSo2rController* sharedInstance();

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

private:
    YcccSo2rController() = default;
};
