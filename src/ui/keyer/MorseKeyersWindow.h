#pragma once
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class SerialPortRegistry;

// The widgets of the Morse Keyers window; its controller fills and follows them.
class MorseKeyersWindow : public QWidget {
    Q_OBJECT
public:
    MorseKeyersWindow();

    QComboBox* portMenu() const { return m_port; }
    QCheckBox* enableSwitch() const { return m_enable; }
    QLabel* versionLabel() const { return m_version; }
    QPushButton* keyDownButton() const { return m_keyDown; }

    // Shows the port list, the enabled state, the identification and the key-down state.
    void fillPorts(const SerialPortRegistry& registry, const QString& storedName);
    void showEnabled(bool on);
    void showVersion(const QString& version);
    void showKeyDown(bool down);

private:
    QComboBox* m_port;
    QCheckBox* m_enable;
    QLabel* m_version;
    QPushButton* m_keyDown;
    QSpinBox* m_speed1;
    QSpinBox* m_speed2;
    QComboBox* m_keyMode;
    QComboBox* m_sidetone;
    QSpinBox* m_weighting;
};
