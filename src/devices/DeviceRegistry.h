#pragma once
// The package's catalogue of the devices it offers: one unconnected prototype of each device
// class in four lists (radios, amplifiers, tuners, controllers), and the lookup of a device
// class by the name a device archives under "deviceClass" ("Corvane.KPod").
//
// Each class is a kind of the program's device registry (ExternalDeviceRegistry) under that
// name: its factory there makes the prototypes and named devices alike. Each list is built on
// its first use, once, also when several threads ask at the same moment; afterwards the lists
// are read and replaced from one thread (the main thread).
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <typeinfo>

#include "devices/ConnectableDevice.h"
#include "platform/ExternalDevice.h"

// A device of the package as an instance of the program's device registry.
class DeviceInstance : public ExternalDevice {
public:
    explicit DeviceInstance(std::shared_ptr<ConnectableDevice> device) : m_device(std::move(device)) {}
    const std::shared_ptr<ConnectableDevice>& device() const { return m_device; }

private:
    std::shared_ptr<ConnectableDevice> m_device;
};

// A device class found by its name.
struct DeviceClass {
    QString name; // "Corvane.KAT500"
    const std::type_info* type = nullptr;

    template <class T>
    bool is() const
    {
        return type && *type == typeid(T);
    }
    // A new device of the class as the registry's instance of instanceName (made on the first
    // ask, the same device afterwards).
    std::shared_ptr<ConnectableDevice> instance(const QString& instanceName) const;
};

namespace DeviceRegistry {
using DeviceList = QList<std::shared_ptr<ConnectableDevice>>;

DeviceList& controllers(); // KPod, XK24, MOAS_II, CTR2MIDI
DeviceList& radios();      // ElecraftKX2, ElecraftK4, IC_9700
DeviceList& amplifiers();  // KPA500
DeviceList& tuners();      // KAT500

// radios, amplifiers, tuners, then controllers, as they are now.
DeviceList allDevices();
// The class of the first device whose archived class name is exactly name.
std::optional<DeviceClass> deviceClass(const QString& name);

// The names of the offered classes, in the lists' order.
const QStringList& kindNames();
// Installs the factory of each offered class in the program's device registry, unless that
// kind has one already.
void provideKinds();
// Forgets the four lists; the next use builds them again (for tests).
void forgetLists();
} // namespace DeviceRegistry
