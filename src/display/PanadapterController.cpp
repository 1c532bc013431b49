/*
 * Hands an empty set of defaults to the standard user defaults; the two visibility calls have no
 * effect.
 */
#include "display/PanadapterController.h"
#include "platform/UserDefaults.h"

QVariantMap PanadapterController::defaults()
{
    return {};
}

void PanadapterController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

// No panadapter window exists yet.
void PanadapterController::saveVisibilityState() {}
void PanadapterController::reopen() {}
