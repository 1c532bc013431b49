#pragma once
#include <QString>

class QComboBox;
class SerialPortRegistry;

// Fills a port pop-up from the registry: one item per usable port, titled with its device
// name, carrying the port name as data, and disabled while the port is open. The item whose
// port or device name equals storedName is selected ("None" adds and selects a None item); a
// stored device path that is no item yet is added as one, selected.
namespace SerialPortMenuView {
void fill(QComboBox* box, const SerialPortRegistry& registry, const QString& storedName);
}
