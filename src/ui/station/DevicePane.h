#pragma once
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QToolButton;
class QWidget;
class SerialPortRegistry;

// What every pane of a station-device window shares: a disclosure button over a group box whose
// form starts with the device's type and port pop-ups and its enable box beside the connection
// text. A window's own pane adds its rows to the form build() returns.
struct DevicePane {
    QToolButton* disclose = nullptr;
    QGroupBox* box = nullptr;
    QComboBox* type = nullptr;
    QComboBox* port = nullptr;
    QCheckBox* enable = nullptr;
    QLabel* connection = nullptr;

    // Object names are namePrefix + "Disclose", "Pane", "Type", "Port", "Enable", "Connection".
    QFormLayout* build(QWidget* owner, const QString& title, const QString& namePrefix, const QStringList& typeNames);

    void fillPorts(const SerialPortRegistry& registry, const QString& storedName);
    void showType(const QString& typeName);
    void showEnabled(bool on);
    // Sets the button without telling its listeners, turns its arrow and shows or hides the box.
    void showDisclosed(bool open);
};
