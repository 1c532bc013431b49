#include "station/YcccSo2rController.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"

YcccSo2rController* YcccSo2rController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<YcccSo2rController>(kDeviceName, &YcccSo2rController::make);
}

std::unique_ptr<ExternalDevice> YcccSo2rController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new YcccSo2rController);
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
