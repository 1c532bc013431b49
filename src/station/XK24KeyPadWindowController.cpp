/*
 * Looks the keypad controller up in the device registry under its name and supplies make, which
 * builds it through the private constructor.
 */
#include "station/XK24KeyPadWindowController.h"
#include "platform/ExternalDeviceRegistry.h"

XK24KeyPadWindowController* XK24KeyPadWindowController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<XK24KeyPadWindowController>(kDeviceName, &XK24KeyPadWindowController::make);
}

std::unique_ptr<ExternalDevice> XK24KeyPadWindowController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new XK24KeyPadWindowController);
}
