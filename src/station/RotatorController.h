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

    // Turns rotator 1, 2 or 3 to the bearing in degrees (until the rotator drivers are built,
    // the bearing is remembered and reported in the status messages).
    void setBearing(double degrees);
    void setBearing2(double degrees);
    void setBearing3(double degrees);
    // The last bearing asked of rotator 1, 2 or 3; -1 when none was asked.
    double requestedBearing(int rotator) const;

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

signals:
    void bearingRequested(int rotator, double degrees);

private:
    RotatorController() = default;
    void p_turn(int rotator, double degrees);
    double m_requested[3] = {-1, -1, -1};
};
