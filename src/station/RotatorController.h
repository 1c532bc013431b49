#pragma once
// The station's rotators (up to three), a member of the device list. Each rotator is a named
// instance of the device registry ("Rotator1" to "Rotator3", made by the rotator kind's
// factory); the controller turns them on request, keeps the bearing each reports under its
// Bearing key, and takes them through quit, re-enabling, sleep and wake in their order.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "model/QLLocation.h"
#include "platform/ExternalDevice.h"

class StationRotator;

class RotatorController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("RotatorController");
    // The registry's instance of that name, made on first call.
    static RotatorController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    ~RotatorController() override;

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();
    // The type names of the rotator drivers, sorted without regard to case.
    static QStringList rotatorTypeNames();

    // Rotator index 0 to 2; nothing for another index.
    StationRotator* rotator(int index) const;

    // Turns rotator 1, 2 or 3 to the bearing in degrees when it is enabled; nothing otherwise.
    void setBearing(double degrees);
    void setBearing2(double degrees);
    void setBearing3(double degrees);
    // The last bearing rotator index 0 to 2 reported.
    double bearingDegrees(int index) const;
    // Stops rotator index 0 to 2, or all three for 3; nothing for another value.
    void stopRotation(int tag);
    // The station's own place and the place of the station being worked (none: no target).
    void setMyLocation(std::optional<QLLocation> location) { m_myLocation = std::move(location); }
    void setTargetLocation(std::optional<QLLocation> location) { m_targetLocation = std::move(location); }
    // Turns rotator index 0 to 2 to the short-path (or long-path) bearing of the station being
    // worked; nothing without a target.
    void pointAtQso(int index);
    void pointAtQsoLongPath(int index);

    // The Rotators window: whether it is shown, and showing it. Without a window it is never
    // shown.
    void setWindowHooks(std::function<bool()> isVisible, std::function<void()> show);

    // ExternalDevice: each operation reaches the three rotators in order.
    void quit() override;
    void reenable() override;
    void sleep() override;
    void awake() override;
    void reopenWindow() override;

private:
    RotatorController();
    void p_turn(int index, double degrees);
    void p_eachRotator(const std::function<void(StationRotator*)>& fn) const;

    std::optional<double> p_bearingToTarget() const;

    std::optional<QLLocation> m_myLocation;
    std::optional<QLLocation> m_targetLocation;
    std::function<bool()> m_windowVisible;
    std::function<void()> m_showWindow;
};
