#include "bandmap/ActivityController.h"
#include "platform/UserDefaults.h"

QVariantMap ActivityController::defaults()
{
    return QVariantMap{
        {"FrequencyMatchingTolerance", 200}, // hertz
    };
}

void ActivityController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

// No band-activity window exists yet.
void ActivityController::saveVisibilityState() {}
void ActivityController::reopen() {}
