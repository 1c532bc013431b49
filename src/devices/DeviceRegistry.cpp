/*
 * Builds and hands out the catalogue of prototypes by asking the program's device registry to make
 * them. An accessor such as radios() goes through ensure, which on first use installs the
 * factories with provideKinds, makes one device for each kind asked for and keeps the result in
 * that list's static List. A kind's name is the link between the factories, the lists and
 * kindNames(), so it must be spelled alike in these places. forgetLists resets the built flags,
 * which makes the next accessor call build afresh.
 */
#include "devices/DeviceRegistry.h"

#include <mutex>

#include "devices/DevicePrototypes.h"
#include "devices/civ/CivModelRows.h"
#include "devices/civ/CivRig.h"
#include "platform/ExternalDeviceRegistry.h"

namespace {

// The arguments are captured by value because the factory outlives this call; each run makes a new
// T from them and ignores the instance name it is given.
template <class T, class... Args>
ExternalDeviceRegistry::Factory factoryOf(Args... args)
{
    return [args...](const QString&) -> std::unique_ptr<ExternalDevice> {
        return std::make_unique<DeviceInstance>(std::make_shared<T>(args...));
    };
}

struct List {
    std::mutex mutex;
    bool built = false;
    DeviceRegistry::DeviceList devices;
};

List& controllerList()
{
    static List l;
    return l;
}
List& radioList()
{
    static List l;
    return l;
}
List& amplifierList()
{
    static List l;
    return l;
}
List& tunerList()
{
    static List l;
    return l;
}

// A prototype made by its kind's factory (nothing when the kind has none or made no device).
std::shared_ptr<ConnectableDevice> prototype(const QString& kind)
{
    const ExternalDeviceRegistry::Factory factory = ExternalDeviceRegistry::shared().factory(kind);
    if (!factory)
        return nullptr;
    std::unique_ptr<ExternalDevice> made = factory(kind);
    // The device is shared, so it lives on when made, its wrapper, is destroyed at the return.
    auto* instance = dynamic_cast<DeviceInstance*>(made.get());
    return instance ? instance->device() : nullptr;
}

// The lock is held through the whole build, so a second thread waits and finds the list finished;
// it no longer guards the reference once that is returned.
DeviceRegistry::DeviceList& ensure(List& list, std::initializer_list<const char*> kinds)
{
    std::lock_guard lock(list.mutex);
    if (!list.built) {
        DeviceRegistry::provideKinds();
        DeviceRegistry::DeviceList devices;
        // A kind that yields no device is skipped, so a list can be shorter than its names, and
        // built is still set.
        for (const char* kind : kinds)
            if (std::shared_ptr<ConnectableDevice> d = prototype(QString::fromLatin1(kind)))
                devices.append(std::move(d));
        list.devices = std::move(devices);
        list.built = true;
    }
    return list.devices;
}

} // namespace

std::shared_ptr<ConnectableDevice> DeviceClass::instance(const QString& instanceName) const
{
    auto* made = ExternalDeviceRegistry::shared().instance<DeviceInstance>(instanceName, name);
    return made ? made->device() : nullptr;
}

namespace DeviceRegistry {

DeviceList& controllers()
{
    return ensure(controllerList(), {"Corvane.KPod", "Corvane.XK24", "Corvane.MOAS_II", "Corvane.CTR2MIDI"});
}

DeviceList& radios()
{
    return ensure(radioList(), {"Corvane.ElecraftKX2", "Corvane.ElecraftK4", "Corvane.IC_9700"});
}

DeviceList& amplifiers()
{
    return ensure(amplifierList(), {"Corvane.KPA500"});
}

DeviceList& tuners()
{
    return ensure(tunerList(), {"Corvane.KAT500"});
}

DeviceList allDevices()
{
    DeviceList all = radios();
    all += amplifiers();
    all += tuners();
    all += controllers();
    return all;
}

std::optional<DeviceClass> deviceClass(const QString& name)
{
    // typeid on the dereferenced pointer gives the object's own class, not ConnectableDevice, and
    // is<T>() compares against that.
    for (const std::shared_ptr<ConnectableDevice>& d : allDevices())
        if (d && d->deviceClass() == name)
            return DeviceClass{name, &typeid(*d)};
    return std::nullopt;
}

const QStringList& kindNames()
{
    static const QStringList names{"Corvane.ElecraftKX2", "Corvane.ElecraftK4", "Corvane.IC_9700",
                                   "Corvane.KPA500",      "Corvane.KAT500",     "Corvane.KPod",
                                   "Corvane.XK24",        "Corvane.MOAS_II",    "Corvane.CTR2MIDI"};
    return names;
}

void provideKinds()
{
    ExternalDeviceRegistry& r = ExternalDeviceRegistry::shared();
    r.provideFactory("Corvane.ElecraftKX2", factoryOf<ElecraftKX2>());
    r.provideFactory("Corvane.ElecraftK4", factoryOf<ElecraftK4>());
    r.provideFactory("Corvane.IC_9700", [](const QString&) -> std::unique_ptr<ExternalDevice> {
        // The real ICOM rig of the model's row (LAN-capable), not connected.
        const IcomFamily::Row* row = IcomFamily::row(CIV::Model::IC_9700);
        std::shared_ptr<CIV::ICOMRig> rig = row ? CIV::ICOMRig::create(*row) : nullptr;
        return rig ? std::make_unique<DeviceInstance>(std::move(rig)) : nullptr;
    });
    r.provideFactory("Corvane.KPA500", factoryOf<KPA500>(false));
    r.provideFactory("Corvane.KAT500", factoryOf<KAT500>());
    // The empty optional leaves the K-Pod's MIDI setting at its default, and false keeps the
    // prototype unconnected.
    r.provideFactory("Corvane.KPod", factoryOf<KPod>(false, std::optional<bool>()));
    r.provideFactory("Corvane.XK24", factoryOf<XK24>(false));
    r.provideFactory("Corvane.MOAS_II", factoryOf<MOAS_II>());
    r.provideFactory("Corvane.CTR2MIDI", factoryOf<CTR2MIDI>(false));
}

void forgetLists()
{
    for (List* l : {&controllerList(), &radioList(), &amplifierList(), &tunerList()}) {
        std::lock_guard lock(l->mutex);
        l->built = false;
        l->devices.clear();
    }
}

} // namespace DeviceRegistry
