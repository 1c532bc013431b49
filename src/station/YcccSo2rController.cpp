#include "station/YcccSo2rController.h"
#include "platform/UserDefaults.h"

YcccSo2rController* YcccSo2rController::sharedInstance()
{
    static YcccSo2rController* instance = new YcccSo2rController; // lives for the process
    return instance;
}

QVariantMap YcccSo2rController::defaults()
{
    return {
        {"UseYcccSo2rBoxKeyer", false},
        {"UseSo2rMiniInsteadOfBox", false},
        {"MiniIsEnabled", false},
    };
}

void YcccSo2rController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
