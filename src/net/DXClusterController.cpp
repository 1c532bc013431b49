#include "net/DXClusterController.h"
#include "platform/ExternalDeviceRegistry.h"

DXClusterController* DXClusterController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<DXClusterController>(kDeviceName, &DXClusterController::make);
}

std::unique_ptr<ExternalDevice> DXClusterController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new DXClusterController);
}
