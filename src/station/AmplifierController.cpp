#include "station/AmplifierController.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"

AmplifierController* AmplifierController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<AmplifierController>(kDeviceName, &AmplifierController::make);
}

std::unique_ptr<ExternalDevice> AmplifierController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new AmplifierController);
}

QVariantMap AmplifierController::defaults()
{
    return {};
}

void AmplifierController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
