#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The operator's names for the serial ports ("DeviceNamesForPortNames"): the ports the registry
// knows with their device names, and renaming one. The registry reads the dictionary each time
// it hands out a port, so a new name is in use at once.
namespace PortDeviceNames {
struct Row {
    QString portName;
    QString deviceName;
};
QList<Row> rows();
// False (with the reason) for an empty name or one another port already has.
bool rename(const QString& portName, const QString& deviceName, QString* message = nullptr);
} // namespace PortDeviceNames
