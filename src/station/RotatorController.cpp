#include "station/RotatorController.h"
#include "platform/UserDefaults.h"

RotatorController* RotatorController::sharedInstance()
{
    static RotatorController* instance = new RotatorController; // lives for the process
    return instance;
}

QVariantMap RotatorController::defaults()
{
    return {};
}

void RotatorController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
