/*
 * Turns a settings value into the transport that serves it: the kind held in the value picks the
 * class, and the whole value goes along as the new transport's settings.
 */
#include "io/DeviceTransport.h"

#include "io/DeviceMidiTransport.h"
#include "io/DeviceNetworkTransport.h"
#include "io/DeviceSerialTransport.h"
#include "io/DeviceUsbTransport.h"

std::shared_ptr<DeviceTransport> DeviceTransportType::makeTransport() const
{
    switch (typeID()) {
    case TypeID::usb:
        return std::make_shared<DeviceUsbTransport>(*this);
    case TypeID::serial:
        return std::make_shared<DeviceSerialTransport>(*this);
    case TypeID::tcp:
        return std::make_shared<DeviceTcpTransport>(*this);
    case TypeID::udp:
        return std::make_shared<DeviceUdpTransport>(*this);
    case TypeID::midi:
        return std::make_shared<DeviceMidiTransport>(*this);
    case TypeID::none:
        break;
    }
    // A value without settings still yields an object, one whose connect() and sendData() return
    // false.
    return std::make_shared<DeviceInvalidTransport>(*this);
}
