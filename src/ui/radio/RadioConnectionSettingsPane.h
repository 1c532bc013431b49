#pragma once
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RadioConnectionSettings;
class RadioController;

// One slot's connection settings: serial, TCP or UDP (only what the type offers is enabled),
// the serial port by its device name or a typed device path, the network address and port,
// and the LAN login.
class RadioConnectionSettingsPane : public QWidget {
    Q_OBJECT
public:
    RadioConnectionSettingsPane(RadioController* hub, int which, QWidget* parent = nullptr);

    RadioConnectionSettings* settings() const { return m_settings; }
    // The operator picked a type (already stored by the hub).
    void configureForType(const QString& typeName);
    void refreshPorts();

    QRadioButton* serialButton() const { return m_serial; }
    QRadioButton* tcpButton() const { return m_tcp; }
    QRadioButton* udpButton() const { return m_udp; }
    QComboBox* portBox() const { return m_ports; }
    QLineEdit* portPathField() const { return m_portPath; }
    QLabel* portMessageLabel() const { return m_portMessage; }
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* portField() const { return m_port; }
    QPushButton* applyButton() const { return m_apply; }
    QLabel* messageLabel() const { return m_message; }
    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }

private:
    void p_showState();
    void p_apply();
    void p_choosePortPath();

    RadioConnectionSettings* m_settings;
    QButtonGroup* m_group;
    QRadioButton* m_serial;
    QRadioButton* m_tcp;
    QRadioButton* m_udp;
    QComboBox* m_ports;
    QLineEdit* m_portPath;
    QLabel* m_portMessage;
    QLineEdit* m_address;
    QLineEdit* m_port;
    QPushButton* m_apply;
    QLabel* m_message;
    QLineEdit* m_user;
    QLineEdit* m_password;
};
