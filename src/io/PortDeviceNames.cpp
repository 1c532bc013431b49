/*
 * Lists the registry's ports with their device names and stores new names. rename trims and checks
 * the name, writes the whole dictionary back, and then announces the change.
 */
#include "io/PortDeviceNames.h"

#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"

QList<PortDeviceNames::Row> PortDeviceNames::rows()
{
    QList<Row> out;
    const SerialPortRegistry& registry = SerialPortRegistry::shared();
    for (SerialPort* p : registry.portsArray())
        out.append({p->name(), registry.deviceNameForPortName(p->name())});
    return out;
}

bool PortDeviceNames::rename(const QString& portName, const QString& deviceName, QString* message)
{
    const QString name = deviceName.trimmed();
    if (name.isEmpty() || name == QLatin1String("None")) {
        if (message)
            *message = QStringLiteral("Give the port %1 a name other than an empty one or None.").arg(portName);
        return false;
    }
    auto& d = UserDefaults::standard();
    QVariantMap names = d.dictionary(SerialPortRegistry::kDeviceNamesKey);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        // The port's own entry is skipped, so saving its present name again succeeds. A name equal
        // to another entry's port name is refused too, as the two could not be told apart. Case
        // counts in both comparisons.
        if (it.key() != portName && (it.value().toString() == name || it.key() == name)) {
            if (message)
                *message = QStringLiteral("The name %1 is already used by the port %2.").arg(name, it.key());
            return false;
        }
    }
    names.insert(portName, name);
    d.setValue(SerialPortRegistry::kDeviceNamesKey, names);
    // Emitted after the value is stored, so listeners that ask the registry read the new name.
    emit SerialPortRegistry::shared().portsChanged();
    return true;
}
