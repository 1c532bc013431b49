#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class SerialPortRegistry;

// The widgets of the Antennas window ("AntennaDevices"): the SteppIR controller's port pop-up,
// its enable switch and its line settings. Its controller fills and follows them.
class AntennasWindow : public QWidget {
    Q_OBJECT
public:
    AntennasWindow();
    QComboBox* port() const { return m_port; }
    QCheckBox* enable() const { return m_enable; }
    QLabel* connection() const { return m_connection; }

    void fillPorts(const SerialPortRegistry& registry, const QString& storedName);
    void showEnabled(bool on);

private:
    QComboBox* m_port = nullptr;
    QCheckBox* m_enable = nullptr;
    QLabel* m_connection = nullptr;
};
