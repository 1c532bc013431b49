#include "io/SerialPortRegistry.h"

#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <atomic>
#include <QSet>

namespace {
std::atomic<SerialPortRegistry*> g_override{nullptr};

const QStringList& excludedNames()
{
    static const QStringList names{QStringLiteral("Bluetooth-Incoming-Port"), QStringLiteral("debug-console"),
                                   QStringLiteral("wlan-debug")};
    return names;
}
} // namespace

SerialPortRegistry::SerialPortRegistry(std::unique_ptr<SerialPortEnumerator> enumerator, QObject* parent)
    : QObject(parent), m_enumerator(std::move(enumerator))
{
    if (!m_enumerator)
        m_enumerator = std::make_unique<QtSerialPortEnumerator>();
}

SerialPortRegistry::~SerialPortRegistry()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

SerialPortRegistry& SerialPortRegistry::shared()
{
    if (SerialPortRegistry* r = g_override.load())
        return *r;
    static SerialPortRegistry* registry = new SerialPortRegistry; // lives for the process
    return *registry;
}

void SerialPortRegistry::setShared(SerialPortRegistry* registry)
{
    g_override.store(registry);
}

void SerialPortRegistry::setEnumerator(std::unique_ptr<SerialPortEnumerator> enumerator)
{
    m_enumerator = std::move(enumerator);
}

void SerialPortRegistry::setAntennaSwitchPortNameProvider(std::function<QString()> provider)
{
    m_antennaPortName = std::move(provider);
}

bool SerialPortRegistry::isUsefulSerialPortName(const QString& portName) const
{
    if (excludedNames().contains(portName))
        return false;
    const QString antenna = m_antennaPortName ? m_antennaPortName() : QString();
    return antenna.isEmpty() || antenna != portName;
}

SerialPort* SerialPortRegistry::portObject(const SerialPortDescription& d)
{
    SerialPort* p = m_known.value(d.name);
    if (!p) {
        p = new SerialPort(d.name, d.systemLocation, this);
        m_known.insert(d.name, p);
    } else if (!p->isOpen()) {
        p->setSystemLocation(d.systemLocation);
    }
    return p;
}

void SerialPortRegistry::configureSerialPorts()
{
    ++m_rebuilds;
    const QList<SerialPortDescription> available =
        m_enumerator ? m_enumerator->availablePorts() : QList<SerialPortDescription>{};
    QList<SerialPort*> ports;
    ports.reserve(available.size());
    for (const SerialPortDescription& d : available)
        if (isUsefulSerialPortName(d.name))
            ports.append(portObject(d));
    m_ports = ports;

    auto& defaults = UserDefaults::standard();
    QVariantMap names = defaults.dictionary(kDeviceNamesKey);
    const bool hadKey = defaults.hasStoredValue(kDeviceNamesKey);
    bool changed = false;
    for (SerialPort* p : m_ports) {
        if (!names.contains(p->name())) {
            names.insert(p->name(), p->name());
            changed = true;
        }
    }
    if (changed || !hadKey)
        defaults.setValue(kDeviceNamesKey, names);
    emit portsChanged();
}

QString SerialPortRegistry::deviceNameForPortName(const QString& portName) const
{
    const QString device = UserDefaults::standard().dictionary(kDeviceNamesKey).value(portName).toString();
    return device.isEmpty() ? portName : device;
}

QString SerialPortRegistry::portNameForDeviceName(const QString& deviceName) const
{
    const QVariantMap names = UserDefaults::standard().dictionary(kDeviceNamesKey);
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.value().toString() == deviceName)
            return it.key();
    return {};
}

SerialPort* SerialPortRegistry::serialPortForName(const QString& storedName)
{
    QString portName = portNameForDeviceName(storedName);
    if (portName.isEmpty())
        portName = storedName;
    SerialPort* found = nullptr;
    for (SerialPort* p : std::as_const(m_ports)) {
        if (p->name() == portName) {
            found = p;
            break;
        }
    }
    if (found && !found->isOpen())
        return found;
    if (found) {
        Alert inUse;
        inUse.messageText = QStringLiteral("The port %1 is in use by another device.").arg(portName);
        inUse.informativeText = QStringLiteral("Select another port before enabling.");
        AlertPresenter::shared().runModal(inUse);
    }
    if (storedName.isEmpty() || storedName == QLatin1String("None"))
        return nullptr;
    Alert missing;
    missing.messageText = QStringLiteral("The port %1 is not available.").arg(portName);
    if (portName != storedName)
        missing.informativeText =
            QStringLiteral("The device %1 was previously associated with this port.").arg(storedName);
    AlertPresenter::shared().runModal(missing);
    configureSerialPorts();
    return nullptr;
}

void SerialPortRegistry::reportAddedPort(const QString& portName)
{
    if (!isUsefulSerialPortName(portName))
        return;
    StatusLog::shared().informUser(QStringLiteral("Serial port %1 became active").arg(portName), true);
    const QString device = UserDefaults::standard().dictionary(kDeviceNamesKey).value(portName).toString();
    if (!device.isEmpty() && device != portName)
        StatusLog::shared().informUser(
            QStringLiteral("Port %1 is associated with device %2").arg(portName, device), true);
}

QList<SerialPortMenuEntry> SerialPortRegistry::portMenuEntries() const
{
    const QVariantMap names = UserDefaults::standard().dictionary(kDeviceNamesKey);
    QList<SerialPortMenuEntry> out;
    out.reserve(m_ports.size());
    for (SerialPort* p : m_ports) {
        const QString device = names.value(p->name()).toString();
        out.append({device.isEmpty() ? p->name() : device, p->name(), !p->isOpen()});
    }
    return out;
}

void SerialPortRegistry::establishSerialPortObservers(double pollSeconds)
{
    if (!m_observing) {
        m_observing = true;
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kPortsDisconnectedNotification,
                           [this](const Notification&) { configureSerialPorts(); });
        center.addObserver(this, kPortsConnectedNotification, [this](const Notification& n) {
            for (const QString& name : n.userInfo.value(kPortsKey).toStringList()) {
                configureSerialPorts();
                reportAddedPort(name);
            }
        });
        m_lastSeen.clear();
        if (m_enumerator)
            for (const SerialPortDescription& d : m_enumerator->availablePorts())
                m_lastSeen.append(d.name);
    }
    if (pollSeconds > 0) {
        m_watchTimer = Clock::shared().createTimer();
        m_watchTimer->setCallback([this] { checkForHotPlug(); });
        m_watchTimer->start(pollSeconds, true);
    }
}

void SerialPortRegistry::checkForHotPlug()
{
    if (!m_enumerator)
        return;
    QStringList now;
    for (const SerialPortDescription& d : m_enumerator->availablePorts())
        now.append(d.name);
    QStringList added, removed;
    const QSet<QString> before(m_lastSeen.cbegin(), m_lastSeen.cend());
    const QSet<QString> after(now.cbegin(), now.cend());
    for (const QString& n : now)
        if (!before.contains(n))
            added.append(n);
    for (const QString& n : std::as_const(m_lastSeen))
        if (!after.contains(n))
            removed.append(n);
    m_lastSeen = now;
    auto& center = NotificationCenter::defaultCenter();
    if (!removed.isEmpty())
        center.post(kPortsDisconnectedNotification, this, {{kPortsKey, removed}});
    if (!added.isEmpty())
        center.post(kPortsConnectedNotification, this, {{kPortsKey, added}});
}
