#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "io/SerialPort.h"
#include "io/SerialPortEnumerator.h"

class Timer;

// One item of a port menu: titled with the device name, enabled while the port is closed.
struct SerialPortMenuEntry {
    QString title;    // device name of the port
    QString portName; // the port's own name
    bool enabled = true;
};

// The serial ports every device of the station takes its port from: the usable ports, the
// user's device names for them ("DeviceNamesForPortNames"), handing a port to a device that
// asks by device or port name after checking it is present and free, and hot-plug.
// A device may also name a serial device the system does not list by its path (a
// pseudo-terminal, /dev/rfcomm0, a /dev/serial/by-id link): the registry keeps one port object
// for each such device too, so that whether it is open is known everywhere.
// Main thread only. It never opens or closes a port itself.
class SerialPortRegistry : public QObject {
    Q_OBJECT
public:
    static inline const QString kDeviceNamesKey = QStringLiteral("DeviceNamesForPortNames");
    static inline const QString kPortsConnectedNotification =
        QStringLiteral("SerialPortsWereConnectedNotification");
    static inline const QString kPortsDisconnectedNotification =
        QStringLiteral("SerialPortsWereDisconnectedNotification");
    static inline const QString kPortsKey = QStringLiteral("ports"); // QStringList of port names

    explicit SerialPortRegistry(std::unique_ptr<SerialPortEnumerator> enumerator = nullptr,
                                QObject* parent = nullptr);
    ~SerialPortRegistry() override;

    static SerialPortRegistry& shared();
    // Installs a registry (not owned) as the shared one; nullptr restores the process's own.
    static void setShared(SerialPortRegistry* registry);

    void setEnumerator(std::unique_ptr<SerialPortEnumerator> enumerator);
    // The antenna switch opens its own port; its name is asked for at every rebuild.
    void setAntennaSwitchPortNameProvider(std::function<QString()> provider);

    void configureSerialPorts();
    const QList<SerialPort*>& portsArray() const { return m_ports; }
    QString deviceNameForPortName(const QString& portName) const;
    QString portNameForDeviceName(const QString& deviceName) const; // empty when none
    SerialPort* serialPortForName(const QString& storedName);
    // The port the system lists under the name, or whose device name it is, also when it is
    // the antenna switch's (kept out of portsArray()). Never a path: a name that is not listed
    // gives nothing. No alert.
    SerialPort* listedPortForName(const QString& name);

    // Whether a stored name is the path of a device rather than a port or device name.
    static bool isDevicePath(const QString& storedName);
    // Why the operator cannot choose this path as a port ("There is no device at …", "… is not
    // a serial device."); nothing when it is a terminal device. Looks at the device itself.
    static std::optional<QString> problemWithDevicePath(const QString& path);
    // The port of a device path: the listed port of that device when there is one, else the
    // one port object kept for the path. Nothing when the path is no character device under
    // /dev (checked without opening it).
    SerialPort* portForPath(const QString& path);
    bool isUsefulSerialPortName(const QString& portName) const;
    void reportAddedPort(const QString& portName);
    // The listed ports, then the devices chosen by their path this run that are still there.
    QList<SerialPortMenuEntry> portMenuEntries() const;

    // Hot-plug: observe the connected/disconnected notifications, and watch the enumerator
    // every pollSeconds for ports that come and go (posting those notifications).
    void establishSerialPortObservers(double pollSeconds = 2.0);
    // One look at the enumerator: posts the notifications for what changed since last time.
    void checkForHotPlug();

    int rebuildCount() const { return m_rebuilds; }

signals:
    void portsChanged();

private:
    SerialPort* portObject(const SerialPortDescription& d);

    std::unique_ptr<SerialPortEnumerator> m_enumerator;
    std::function<QString()> m_antennaPortName;
    QHash<QString, SerialPort*> m_known; // every port ever seen, by name (owned as children)
    QHash<QString, SerialPort*> m_byPath; // ports of unlisted device paths, by device (owned as children)
    QList<SerialPort*> m_ports;
    QStringList m_lastSeen;
    std::unique_ptr<Timer> m_watchTimer;
    bool m_observing = false;
    int m_rebuilds = 0;
};
