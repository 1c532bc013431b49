/*
 * Declares a window of two amplifier panes, where each pane is a plain set of widget pointers on
 * top of the common DevicePane ones. The controller connects to the widgets through pane() and
 * pushes values in through the methods that take an index.
 */
#pragma once
#include <QWidget>

#include "ui/station/DevicePane.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class SerialPortRegistry;

// The widgets of the Amplifiers window: one pane per amplifier; its controller fills and
// follows them.
class AmplifiersWindow : public QWidget {
    Q_OBJECT
public:
    // These pointers are null until the window's constructor sets them. The widgets belong to
    // their Qt parents, so copying a Pane copies pointers and not widgets.
    struct Pane : DevicePane {
        QPushButton* power = nullptr;
        QPushButton* operate = nullptr;
        QPushButton* tune = nullptr;
        QLabel* powerLight = nullptr;
        QLabel* operateLight = nullptr;
        QProgressBar* forwardPower = nullptr;
        QLabel* forwardPowerText = nullptr;
        QCheckBox* automaticDrivePower = nullptr;
        QPushButton* saveDrivePower = nullptr;
        QWidget* network = nullptr;
        QLineEdit* address = nullptr;
        QLineEdit* tcpPort = nullptr;
        QLineEdit* mac = nullptr;
        QPushButton* applyNetwork = nullptr;
        QLabel* networkMessage = nullptr;
    };

    explicit AmplifiersWindow(const QStringList& typeNames);

    // Never goes out of bounds: 1 gives the second pane, and other values, negative ones included,
    // give the first.
    Pane& pane(int index) { return m_panes[index == 1 ? 1 : 0]; }

    void fillPorts(int index, const SerialPortRegistry& registry, const QString& storedName);
    void showType(int index, const QString& typeName);
    void showEnabled(int index, bool on);
    void showStates(int index, bool powerOn, bool operate);
    void showForwardPower(int index, double watts, bool reported);
    void showDriver(int index, const QString& connection, bool canTune, bool isNetwork);
    void showNetworkSettings(int index, const QString& address, qint64 port, const QString& mac);
    void showDisclosed(int index, bool open);

private:
    Pane m_panes[2];
};
