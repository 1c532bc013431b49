#include "station/AmplifierController.h"
#include "platform/UserDefaults.h"

AmplifierController* AmplifierController::sharedInstance()
{
    static AmplifierController* instance = new AmplifierController; // lives for the process
    return instance;
}

QVariantMap AmplifierController::defaults()
{
    return {};
}

void AmplifierController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
