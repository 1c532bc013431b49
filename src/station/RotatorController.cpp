/*
 * Passes each request on to the rotators held by the device registry, which are looked up by index
 * at every call rather than kept here. Plain turns go through StationRotator, while pointing at a
 * contact computes a bearing from the two stored locations and hands it directly to the driver.
 * Reports come back the other way, as notifications whose bearing is written to the settings.
 * Quit, sleep and their counterparts are passed on in index order.
 */
#include "station/RotatorController.h"

#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "station/Rotator.h"
#include "station/RotatorDrivers.h"
#include "station/StationRotator.h"

namespace {
const QString kWindowOpenAtQuit = QStringLiteral("RotatorWindowIsOpenAtQuit");
}

RotatorController* RotatorController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<RotatorController>(kDeviceName, &RotatorController::make);
}

std::unique_ptr<ExternalDevice> RotatorController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new RotatorController);
}

RotatorController::RotatorController()
{
    // The factory must be provided first, because the rotator() calls below ask the registry for
    // instances of that kind. Asking once for each index makes them exist from the start.
    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    devices.provideFactory(StationRotator::kKind, &StationRotator::make);
    for (int i = 0; i < StationRotator::kCount; ++i)
        (void)rotator(i);
    NotificationCenter::defaultCenter().addObserver(this, Rotator::kDidChangeBearingNotification,
                                                    [](const Notification& n) {
                                                        bool ok = false;
                                                        const int index = n.userInfo.value(QStringLiteral("ID")).toInt(&ok);
                                                        // A missing or non-numeric "ID" would convert to 0,
                                                        // so without the check on ok such a report would
                                                        // overwrite the first rotator's bearing.
                                                        if (!ok || index < 0 || index >= StationRotator::kCount)
                                                            return;
                                                        UserDefaults::standard().setInteger(
                                                            StationRotator::key(index, "Bearing"),
                                                            n.userInfo.value(QStringLiteral("bearing")).toInt());
                                                    });
}

RotatorController::~RotatorController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// One set of keys for each rotator. The default type is the one RotatorDrivers::make also falls
// back to for an unknown name.
QVariantMap RotatorController::defaults()
{
    QVariantMap map;
    for (int i = 0; i < StationRotator::kCount; ++i) {
        map.insert(StationRotator::key(i, "IsEnabled"), false);
        map.insert(StationRotator::key(i, "Type"), RotatorDrivers::defaultTypeName());
        map.insert(StationRotator::key(i, "PortName"), QStringLiteral("None"));
        map.insert(StationRotator::key(i, "EnabledAtQuit"), false);
        map.insert(StationRotator::key(i, "EnabledAtSleep"), false);
        map.insert(StationRotator::key(i, "Bearing"), 0);
        map.insert(StationRotator::key(i, "SerialProperties"), QString());
    }
    return map;
}

void RotatorController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

QStringList RotatorController::rotatorTypeNames()
{
    return RotatorDrivers::typeNames();
}

StationRotator* RotatorController::rotator(int index) const
{
    if (index < 0 || index >= StationRotator::kCount)
        return nullptr;
    return ExternalDeviceRegistry::shared().instance<StationRotator>(StationRotator::instanceName(index),
                                                                     StationRotator::kKind);
}

void RotatorController::p_eachRotator(const std::function<void(StationRotator*)>& fn) const
{
    for (int i = 0; i < StationRotator::kCount; ++i)
        if (StationRotator* r = rotator(i))
            fn(r);
}

void RotatorController::setBearing(double degrees)
{
    // The method names count from 1 and the indexes from 0, so setBearing3 turns index 2.
    p_turn(0, degrees);
}

void RotatorController::setBearing2(double degrees)
{
    p_turn(1, degrees);
}

void RotatorController::setBearing3(double degrees)
{
    p_turn(2, degrees);
}

void RotatorController::p_turn(int index, double degrees)
{
    if (StationRotator* r = rotator(index))
        r->setBearing(degrees);
}

// An index out of range gives 0, which a caller cannot tell from a rotator pointing north.
double RotatorController::bearingDegrees(int index) const
{
    const StationRotator* r = rotator(index);
    return r ? r->bearingDegrees() : 0;
}

void RotatorController::stopRotation(int tag)
{
    // The value one past the last index means all of them: 0 to 2 stop a single rotator, 3 stops
    // the three, and for anything else rotator() returns null and nothing happens.
    if (tag == StationRotator::kCount) {
        p_eachRotator([](StationRotator* r) { r->stop(); });
    } else if (StationRotator* r = rotator(tag)) {
        r->stop();
    }
}

// Only the target decides whether there is a bearing. When the station's own place is unset, a
// default-constructed QLLocation serves as the starting point.
std::optional<double> RotatorController::p_bearingToTarget() const
{
    if (!m_targetLocation)
        return std::nullopt;
    return m_targetLocation->bearingFromLocation(m_myLocation.value_or(QLLocation()));
}

void RotatorController::pointAtQso(int index)
{
    StationRotator* r = rotator(index);
    const std::optional<double> bearing = p_bearingToTarget();
    // Goes to the driver without passing through StationRotator::setBearing, unlike p_turn. The
    // drivers write only to an open port, so nothing is sent while it is closed.
    if (r && bearing)
        r->driver()->changeBearing(*bearing);
}

void RotatorController::pointAtQsoLongPath(int index)
{
    StationRotator* r = rotator(index);
    const std::optional<double> bearing = p_bearingToTarget();
    if (!r || !bearing)
        return;
    // The opposite direction, wrapped once: 45 gives 225, and 270 gives 450 and then 90. A bearing
    // of 180 gives 360, which is left as it is.
    double longPath = *bearing + 180;
    if (longPath > 360)
        longPath -= 360;
    r->driver()->changeBearing(longPath);
}

void RotatorController::setWindowHooks(std::function<bool()> isVisible, std::function<void()> show)
{
    m_windowVisible = std::move(isVisible);
    m_showWindow = std::move(show);
}

void RotatorController::quit()
{
    p_eachRotator([](StationRotator* r) { r->quit(); });
    // Without a window hook this stores false, so reopenWindow shows nothing at the next start.
    UserDefaults::standard().setBool(kWindowOpenAtQuit, m_windowVisible && m_windowVisible());
}

void RotatorController::reenable()
{
    p_eachRotator([](StationRotator* r) { r->reenable(); });
}

void RotatorController::sleep()
{
    p_eachRotator([](StationRotator* r) { r->sleep(); });
}

void RotatorController::awake()
{
    p_eachRotator([](StationRotator* r) { r->awake(); });
}

void RotatorController::reopenWindow()
{
    if (UserDefaults::standard().boolean(kWindowOpenAtQuit) && m_showWindow)
        m_showWindow();
}
