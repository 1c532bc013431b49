/*
 * Records, logs and signals a requested turn for rotators numbered 1 to 3; no driver is called
 * here.
 */
#include "station/RotatorController.h"

#include "platform/StatusLog.h"

#include <cmath>

void RotatorController::setBearing(double degrees)
{
    p_turn(1, degrees);
}
void RotatorController::setBearing2(double degrees)
{
    p_turn(2, degrees);
}
void RotatorController::setBearing3(double degrees)
{
    p_turn(3, degrees);
}

double RotatorController::requestedBearing(int rotator) const
{
    return rotator >= 1 && rotator <= 3 ? m_requested[rotator - 1] : -1;
}

void RotatorController::p_turn(int rotator, double degrees)
{
    // Tested before anything is stored, so NaN, infinity or a wrong number leaves the value
    // requestedBearing returns unchanged.
    if (rotator < 1 || rotator > 3 || !std::isfinite(degrees))
        return;
    m_requested[rotator - 1] = degrees;
    StatusLog::shared().informUser(QStringLiteral("Rotator %1 to %2°").arg(rotator).arg(degrees), false);
    emit bearingRequested(rotator, degrees);
}
