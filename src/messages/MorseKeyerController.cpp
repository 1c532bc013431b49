#include "messages/MorseKeyerController.h"
#include "platform/UserDefaults.h"

MorseKeyerController* MorseKeyerController::sharedInstance()
{
    static MorseKeyerController* instance = new MorseKeyerController; // lives for the process
    return instance;
}

QVariantMap MorseKeyerController::defaults()
{
    return {};
}

void MorseKeyerController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
