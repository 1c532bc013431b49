#include "station/QLAntennaController.h"
#include "platform/ExternalDeviceRegistry.h"

QLAntennaController* QLAntennaController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<QLAntennaController>(kDeviceName, &QLAntennaController::make);
}

std::unique_ptr<ExternalDevice> QLAntennaController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new QLAntennaController);
}
