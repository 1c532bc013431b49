#pragma once
#include <QObject>
#include <QString>

class RadioController;

// The connection settings of one radio slot: which transports the chosen type offers, the
// slot's connection type (0 serial, 1 TCP, 2 UDP, "Radio1ConnectionType"), the network
// address and port under the type's keys, the serial port under the slot's port key and the
// LAN login (the user name a plain setting, the password in the keyring only).
class RadioConnectionSettings : public QObject {
    Q_OBJECT
public:
    RadioConnectionSettings(RadioController* hub, int whichRadio, QObject* parent = nullptr);

    int whichRadio() const { return m_which; }
    bool radioHasSerialComm() const { return m_serial; }
    bool radioHasTcpComm() const { return m_tcp; }
    bool radioHasUdpComm() const { return m_udp; }
    const QString& radioTypeName() const { return m_type; }
    const QString& lanAddress() const { return m_address; }
    qint64 lanPort() const { return m_port; }

    int connectionType() const;
    void setConnectionType(int type);
    // A radio button's action: its tag becomes the connection type.
    void changeRadioConnectionType(int tag);

    // The operator picked a type: offer its transports and choose UDP, else TCP, else serial.
    void configureConnectionButtons(const QString& typeName);

    // Stores the address and port for this slot under the type's keys. The port must be a
    // whole number from 1 to 65535; otherwise nothing is stored and the message says why.
    bool changeLanSettings(const QString& address, const QString& portText, QString* message = nullptr);

    QString portName() const;
    void setPortName(const QString& portName);
    // The operator typed the path of a serial device, one the system need not list (a
    // pseudo-terminal, /dev/rfcomm0, a /dev/serial/by-id link). A terminal device becomes the
    // slot's port, remembered as a listed port is (by the listed port's own name when the
    // path leads to one); anything else is refused with the reason, and nothing changes.
    bool choosePortPath(const QString& path, QString* message = nullptr);
    QString lanUser() const;
    void setLanUser(const QString& user);
    // Goes to the keyring only.
    void setLanPassword(const QString& password);

signals:
    void changed();

private:
    RadioController* m_hub;
    int m_which;
    QString m_type;
    bool m_serial = true, m_tcp = false, m_udp = false;
    QString m_address;
    qint64 m_port = 0;
};
