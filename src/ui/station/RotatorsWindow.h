#pragma once
#include <QWidget>

#include "ui/station/DevicePane.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class SerialPortRegistry;

// The widgets of the Rotators window ("RotatorDevices"): one pane per rotator with its type and
// port pop-ups, the enable box, the line settings, the last bearing, and the buttons that point
// it at the worked station (short or long path) and stop it; a button stops all three. Its
// controller fills and follows them.
class RotatorsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPanes = 3;
    struct Pane : DevicePane {
        QLabel* bearing = nullptr;
        QPushButton* pointAtQso = nullptr;
        QPushButton* pointAtQsoLongPath = nullptr;
        QPushButton* stop = nullptr;
    };

    explicit RotatorsWindow(const QStringList& typeNames);

    Pane& pane(int index) { return m_panes[index >= 0 && index < kPanes ? index : 0]; }
    QPushButton* stopAll() const { return m_stopAll; }

    void fillPorts(int index, const SerialPortRegistry& registry, const QString& storedName);
    void showType(int index, const QString& typeName);
    void showEnabled(int index, bool on);
    void showConnection(int index, const QString& text);
    void showBearing(int index, double degrees);
    void showDisclosed(int index, bool open);

private:
    Pane m_panes[kPanes];
    QPushButton* m_stopAll = nullptr;
};
