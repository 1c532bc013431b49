/*
 * Turns the enumerator's listing into shared port objects and resolves stored names to them.
 * configureSerialPorts() filters the listing, gets one object per name through portObject() and
 * fills in the device-name table in UserDefaults, which the lookups read afresh. Unlisted paths
 * get objects of their own in portForPath(). Hot-plug runs as a loop: checkForHotPlug() compares
 * names and posts notifications, and the observers set up by establishSerialPortObservers() answer
 * them by rebuilding. Lookups that go through m_ports find no listed port until
 * configureSerialPorts() has run once.
 */
#include "io/SerialPortRegistry.h"

#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<SerialPortRegistry*> g_override{nullptr};

const QStringList& excludedNames()
{
    static const QStringList names{QStringLiteral("Bluetooth-Incoming-Port"), QStringLiteral("debug-console"),
                                   QStringLiteral("wlan-debug")};
    return names;
}

// The device a path leads to, when it is a character device under /dev (links followed, so a
// path climbing out of /dev is refused); empty otherwise.
QString characterDeviceUnderDev(const QString& path)
{
    // The result is empty for a missing path or a dangling link. A link under /dev comes out as
    // the device file behind it, so different spellings of one device compare equal.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(QLatin1String("/dev/")))
        return {};
    struct stat st {};
    if (::stat(real.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return {};
    return real;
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
    // The observers capture this, so they have to go before the object does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

SerialPortRegistry& SerialPortRegistry::shared()
{
    if (SerialPortRegistry* r = g_override.load())
        return *r;
    // Never deleted, so its destructor does not run at exit, when the notification center it calls
    // might already be gone.
    static SerialPortRegistry* registry = new SerialPortRegistry; // lives for the process
    return *registry;
}

void SerialPortRegistry::setShared(SerialPortRegistry* registry)
{
    g_override.store(registry);
}

// Does not rebuild: m_ports and m_lastSeen keep the old enumerator's results until the next
// rebuild or check. The constructor replaces null with the Qt enumerator, but here null stays and
// makes configureSerialPorts() list nothing.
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
    // With no provider, or an empty answer, no port is held back for the antenna switch.
    const QString antenna = m_antennaPortName ? m_antennaPortName() : QString();
    return antenna.isEmpty() || antenna != portName;
}

// Objects are reused by name and are not deleted when a port goes away, so a pointer a device
// holds outlives an unplugging and means the same port afterwards. A new path is taken over only
// while the port is closed; an open one keeps the path it was opened with.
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
    // A port new to the table is entered under its own name, so a lookup by device name finds it
    // before the user has renamed it. Entries of absent ports are left in place, which keeps their
    // device names for when they return.
    for (SerialPort* p : m_ports) {
        if (!names.contains(p->name())) {
            names.insert(p->name(), p->name());
            changed = true;
        }
    }
    // Writes only when an entry was added, or to store the table for the first time even if it is
    // empty.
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
    // QVariantMap iterates in key order, so when two ports share a device name the first key wins:
    // with A and B both mapped to Rig, asking for Rig gives A.
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        if (it.value().toString() == deviceName)
            return it.key();
    return {};
}

// Looks at the leading slash alone; the device need not exist.
bool SerialPortRegistry::isDevicePath(const QString& storedName)
{
    return storedName.startsWith(QLatin1Char('/'));
}

std::optional<QString> SerialPortRegistry::problemWithDevicePath(const QString& path)
{
    if (!isDevicePath(path))
        return QStringLiteral("Type the full path of the serial device, such as /dev/rfcomm0.");
    if (!QFileInfo::exists(path))
        return QStringLiteral("There is no device at %1.").arg(path);
    const QString device = characterDeviceUnderDev(path);
    if (device.isEmpty())
        return QStringLiteral("%1 is not a serial device.").arg(path);
    // Only a terminal is a serial line. Opening without waiting for a carrier and without
    // becoming the controlling terminal asks the device itself; a device another program (or
    // a radio of ours) holds is busy, and that is for enabling to tell.
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Copied at once, since later library calls may overwrite errno.
        const int error = errno;
        if (error == EBUSY)
            return std::nullopt;
        return QStringLiteral("%1 cannot be opened: %2.").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal)
        return QStringLiteral("%1 is not a serial device.").arg(path);
    return std::nullopt;
}

// The listed ports are searched first, so that a device reachable by name and by path shares one
// object and one open state. Otherwise m_byPath is keyed by the resolved device: if link L leads
// to device D, asking for L and then for D returns the same object, which keeps L, the path used
// first, as its name.
SerialPort* SerialPortRegistry::portForPath(const QString& path)
{
    const QString device = characterDeviceUnderDev(path);
    if (device.isEmpty())
        return nullptr;
    for (SerialPort* p : std::as_const(m_ports))
        if (p->systemLocation() == path || QFileInfo(p->systemLocation()).canonicalFilePath() == device)
            return p;
    SerialPort* p = m_byPath.value(device);
    if (!p) {
        p = new SerialPort(path, path, this);
        m_byPath.insert(device, p);
    }
    return p;
}

SerialPort* SerialPortRegistry::serialPortForName(const QString& storedName)
{
    // The stored name may be a device name or a port name; one that the table does not know as a
    // device name is taken as the port name itself.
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
    // A device the system does not list is asked for by its path.
    if (!found && isDevicePath(portName))
        found = portForPath(portName);
    if (found && !found->isOpen())
        return found;
    if (found) {
        Alert inUse;
        inUse.messageText = QStringLiteral("The port %1 is in use by another device.").arg(portName);
        inUse.informativeText = QStringLiteral("Select another port before enabling.");
        AlertPresenter::shared().runModal(inUse);
    }
    // An empty name or "None" means that no port was chosen, so there is nothing to report as
    // missing.
    if (storedName.isEmpty() || storedName == QLatin1String("None"))
        return nullptr;
    Alert missing;
    missing.messageText = QStringLiteral("The port %1 is not available.").arg(portName);
    if (portName != storedName)
        missing.informativeText =
            QStringLiteral("The device %1 was previously associated with this port.").arg(storedName);
    AlertPresenter::shared().runModal(missing);
    // The failed lookup suggests that the list is stale, so it is rebuilt for the next attempt;
    // this call returns null even if the port turns up in the rebuild.
    configureSerialPorts();
    return nullptr;
}

// Asks the enumerator rather than m_ports, so ports that isUsefulSerialPortName() holds back are
// found too. The name is tried as a port name first and as a device name second. The object comes
// from portObject(), so it is the one other lookups by name share, and it is returned whether open
// or not.
SerialPort* SerialPortRegistry::listedPortForName(const QString& name)
{
    if (name.isEmpty() || !m_enumerator)
        return nullptr;
    const QString byDevice = portNameForDeviceName(name);
    const QList<SerialPortDescription> available = m_enumerator->availablePorts();
    for (const QString& wanted : {name, byDevice}) {
        if (wanted.isEmpty())
            continue;
        for (const SerialPortDescription& d : available)
            if (d.name == wanted)
                return portObject(d);
    }
    return nullptr;
}

void SerialPortRegistry::reportAddedPort(const QString& portName)
{
    if (!isUsefulSerialPortName(portName))
        return;
    StatusLog::shared().informUser(QStringLiteral("Serial port %1 became active").arg(portName), true);
    const QString device = UserDefaults::standard().dictionary(kDeviceNamesKey).value(portName).toString();
    // The default entry equals the port name and would tell the user nothing, so only a differing
    // device name is mentioned.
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
    // Then the devices chosen by their path that are still there, by the path.
    QList<SerialPort*> typed = m_byPath.values();
    // QHash returns its values in no fixed order; sorting keeps the menu from reshuffling.
    std::sort(typed.begin(), typed.end(), [](SerialPort* a, SerialPort* b) { return a->name() < b->name(); });
    for (SerialPort* p : std::as_const(typed))
        if (!m_ports.contains(p) && QFileInfo::exists(p->systemLocation()))
            out.append({p->name(), p->name(), !p->isOpen()});
    return out;
}

// The observers are registered once however often this is called, since a second set would double
// the rebuilds and messages. Each call with a positive interval replaces the timer; zero or less
// leaves the timer as it is, and checkForHotPlug() can still be called directly.
void SerialPortRegistry::establishSerialPortObservers(double pollSeconds)
{
    if (!m_observing) {
        m_observing = true;
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(this, kPortsDisconnectedNotification,
                           [this](const Notification&) { configureSerialPorts(); });
        center.addObserver(this, kPortsConnectedNotification, [this](const Notification& n) {
            // The rebuild comes before the report, so the port is already in the list and the name
            // table when the user is told of it.
            for (const QString& name : n.userInfo.value(kPortsKey).toStringList()) {
                configureSerialPorts();
                reportAddedPort(name);
            }
        });
        // Ports already present form the baseline, so the first check does not announce them as
        // new.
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
    // Stored before posting, so an observer that calls this check again does not find the same
    // change twice. With A and B seen before and B and C now, A is posted as disconnected first,
    // then C as connected.
    m_lastSeen = now;
    auto& center = NotificationCenter::defaultCenter();
    if (!removed.isEmpty())
        center.post(kPortsDisconnectedNotification, this, {{kPortsKey, removed}});
    if (!added.isEmpty())
        center.post(kPortsConnectedNotification, this, {{kPortsKey, added}});
}
