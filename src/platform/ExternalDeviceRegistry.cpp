/*
 * Makes devices by name on demand and tracks them until they are deleted. instance looks a name
 * up, runs its kind's factory when nothing is there, and records the result by name, by pointer
 * and in order of making; these three containers must change together. A device leaves them
 * through discard, or through forget when its base destructor runs. One recursive mutex guards the
 * state, because locked methods call each other and factories call back in.
 */
#include "platform/ExternalDeviceRegistry.h"

#include <QtGlobal>

ExternalDevice::~ExternalDevice()
{
    // The derived part is already gone here, so forget uses the pointer only as a key. A device
    // that was never registered is not found, and nothing changes.
    ExternalDeviceRegistry::shared().forget(this);
}

ExternalDeviceRegistry& ExternalDeviceRegistry::shared()
{
    // Lives for the process, with the devices it holds: they are stopped by quit, not by the
    // order in which static objects go away.
    static ExternalDeviceRegistry* registry = new ExternalDeviceRegistry;
    return *registry;
}

ExternalDeviceRegistry::Factory ExternalDeviceRegistry::setFactory(const QString& kind, Factory factory)
{
    std::lock_guard lock(m_mutex);
    Factory old = m_factories.take(kind);
    if (factory)
        m_factories.insert(kind, std::move(factory));
    return old;
}

void ExternalDeviceRegistry::provideFactory(const QString& kind, Factory factory)
{
    std::lock_guard lock(m_mutex);
    if (factory && !m_factories.contains(kind))
        m_factories.insert(kind, std::move(factory));
}

ExternalDeviceRegistry::Factory ExternalDeviceRegistry::factory(const QString& kind) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.value(kind);
}

bool ExternalDeviceRegistry::hasKind(const QString& kind) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.contains(kind);
}

ExternalDevice* ExternalDeviceRegistry::instance(const QString& name, const QString& kind)
{
    // The lock is held while the factory runs: a device may ask for other devices as it is
    // made, and no other thread sees one half made.
    std::lock_guard lock(m_mutex);
    const auto found = m_instances.constFind(name);
    if (found != m_instances.constEnd())
        return found->device;
    // Other threads are kept out by the mutex while a factory runs, so a listed name means a
    // cycle, for example A's factory asking for B, whose factory asks for A.
    if (m_making.contains(name))
        qFatal("The device %s asked for itself while it was being made", qUtf8Printable(name));
    // A copy, so the function stays alive while it runs even if it replaces the factory of its own
    // kind.
    const Factory factory = m_factories.value(kind);
    if (!factory)
        return nullptr;
    m_making.append(name);
    std::unique_ptr<ExternalDevice> made = factory(name);
    m_making.removeOne(name);
    // Nothing has been recorded, so the next ask runs the factory again.
    if (!made)
        return nullptr;
    ExternalDevice* device = made.release();
    m_instances.insert(name, {kind, device});
    m_names.insert(device, name);
    // Appended after the factory returns, so a device first made on this one's request comes
    // earlier: when A's factory asks for B, the order is B, A.
    m_order.append(name);
    return device;
}

ExternalDevice* ExternalDeviceRegistry::existing(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return m_instances.value(name).device;
}

QString ExternalDeviceRegistry::nameOf(const ExternalDevice* device) const
{
    std::lock_guard lock(m_mutex);
    return m_names.value(device);
}

QString ExternalDeviceRegistry::kindOf(const QString& name) const
{
    std::lock_guard lock(m_mutex);
    return m_instances.value(name).kind;
}

QStringList ExternalDeviceRegistry::instanceNames() const
{
    std::lock_guard lock(m_mutex);
    return m_order;
}

void ExternalDeviceRegistry::discard(const QString& name)
{
    ExternalDevice* device = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Taken out of all three containers before the delete, so the forget called by the
        // device's destructor finds nothing left to remove.
        device = m_instances.take(name).device;
        if (!device)
            return;
        m_names.remove(device);
        m_order.removeOne(name);
    }
    // Outside the lock: the device may ask for others while it goes.
    delete device;
}

void ExternalDeviceRegistry::forget(const ExternalDevice* device)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_names.find(device);
    if (at == m_names.end())
        return;
    // Copied before the erase, which destroys the value in the map.
    const QString name = at.value();
    m_names.erase(at);
    m_instances.remove(name);
    m_order.removeOne(name);
}

void ExternalDeviceRegistry::addToDeviceList(const QString& name, const QString& kind, const Factory& factory)
{
    std::lock_guard lock(m_mutex);
    provideFactory(kind, factory);
    // The first entry for a name wins: adding it again with another kind leaves the list as it
    // was, though the factory may have been installed above.
    for (const auto& entry : std::as_const(m_deviceList))
        if (entry.first == name)
            return;
    m_deviceList.append({name, kind});
}

QStringList ExternalDeviceRegistry::deviceListNames() const
{
    std::lock_guard lock(m_mutex);
    QStringList names;
    for (const auto& entry : m_deviceList)
        names.append(entry.first);
    return names;
}

QList<ExternalDevice*> ExternalDeviceRegistry::makeDeviceList()
{
    QList<std::pair<QString, QString>> entries;
    {
        std::lock_guard lock(m_mutex);
        // The loop below works on a copy, so a factory that changes the device list cannot disturb
        // it; names added meanwhile are not in this result.
        entries = m_deviceList;
    }
    QList<ExternalDevice*> devices;
    // A name whose kind yields no device is skipped, so the result can be shorter than
    // deviceListNames.
    for (const auto& [name, kind] : std::as_const(entries))
        if (ExternalDevice* device = instance(name, kind))
            devices.append(device);
    return devices;
}

void ExternalDeviceRegistry::clearDeviceList()
{
    std::lock_guard lock(m_mutex);
    // Forgets only the list; devices already made stay registered.
    m_deviceList.clear();
}

void ExternalDeviceRegistry::wrongClass(const QString& name, const char* expected)
{
    qFatal("The device %s is not of the class %s", qUtf8Printable(name), expected);
}
