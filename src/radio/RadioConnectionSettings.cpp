/*
 * Reads and writes one radio slot's connection choices in the user defaults and keeps copies of
 * the type, its transports, the address and the port. Those copies change in the constructor,
 * configureConnectionButtons and changeLanSettings, while the connection type, serial port name
 * and LAN user are read from the defaults on each call. Writes other than the LAN login emit
 * changed().
 */
#include "radio/RadioConnectionSettings.h"

#include "platform/UserDefaults.h"
#include "io/ByteTransport.h"
#include "io/SerialPortRegistry.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"

RadioConnectionSettings::RadioConnectionSettings(RadioController* hub, int whichRadio, QObject* parent)
    : QObject(parent), m_hub(hub), m_which(whichRadio)
{
    m_type = UserDefaults::standard().string(RadioController::radioTypeNameKey(m_which));
    const QStringList offered = RadioTypes::transportsFor(m_type);
    m_serial = offered.contains(QStringLiteral("serial"));
    m_tcp = offered.contains(QStringLiteral("tcp"));
    m_udp = offered.contains(QStringLiteral("udp"));
    m_address = UserDefaults::standard().string(TcpByteTransport::tcpIPKey(m_type, m_which));
    m_port = UserDefaults::standard().integer(TcpByteTransport::tcpPortKey(m_type, m_which));
}

int RadioConnectionSettings::connectionType() const
{
    return int(UserDefaults::standard().integer(RadioController::radioConnectionTypeKey(m_which)));
}

void RadioConnectionSettings::setConnectionType(int type)
{
    UserDefaults::standard().setInteger(RadioController::radioConnectionTypeKey(m_which), type);
    emit changed();
}

void RadioConnectionSettings::changeRadioConnectionType(int tag)
{
    // A tag outside 0 to 2 stores nothing and emits nothing.
    if (tag < 0 || tag > 2)
        return;
    setConnectionType(tag);
}

void RadioConnectionSettings::configureConnectionButtons(const QString& typeName)
{
    m_type = typeName;
    const auto& d = UserDefaults::standard();
    m_address = d.string(TcpByteTransport::tcpIPKey(typeName, m_which));
    m_port = d.integer(TcpByteTransport::tcpPortKey(typeName, m_which));
    const QStringList offered = RadioTypes::transportsFor(typeName);
    m_serial = offered.contains(QStringLiteral("serial"));
    m_tcp = offered.contains(QStringLiteral("tcp"));
    m_udp = offered.contains(QStringLiteral("udp"));
    // The copies are refreshed before this call because it emits changed(), and a listener may
    // read them at once. A type that offers serial and TCP but not UDP gets 1.
    setConnectionType(m_udp ? 2 : (m_tcp ? 1 : 0));
}

bool RadioConnectionSettings::changeLanSettings(const QString& address, const QString& portText, QString* message)
{
    bool ok = false;
    // Text such as "50a" or an empty field clears ok, while "70000" parses and then fails the
    // range test.
    const qint64 port = portText.trimmed().toLongLong(&ok);
    if (!ok || port < 1 || port > 65535) {
        if (message)
            *message = QStringLiteral("The port \"%1\" is not a number from 1 to 65535.").arg(portText);
        return false;
    }
    const QString host = address.trimmed();
    if (host.isEmpty()) {
        if (message)
            *message = QStringLiteral("Enter the radio's network address.");
        return false;
    }
    // Both inputs have passed by now, so the address and port are stored together or not at all.
    auto& d = UserDefaults::standard();
    d.setString(TcpByteTransport::tcpIPKey(m_type, m_which), host);
    d.setInteger(TcpByteTransport::tcpPortKey(m_type, m_which), port);
    m_address = host;
    m_port = port;
    emit changed();
    return true;
}

QString RadioConnectionSettings::portName() const
{
    return UserDefaults::standard().string(RadioController::radioPortNameKey(m_which));
}

void RadioConnectionSettings::setPortName(const QString& portName)
{
    UserDefaults::standard().setString(RadioController::radioPortNameKey(m_which), portName);
    emit changed();
}

bool RadioConnectionSettings::choosePortPath(const QString& path, QString* message)
{
    const QString typed = path.trimmed();
    if (const std::optional<QString> problem = SerialPortRegistry::problemWithDevicePath(typed)) {
        if (message)
            *message = *problem;
        return false;
    }
    SerialPortRegistry& registry = SerialPortRegistry::shared();
    QString stored = typed;
    // The listed name is used only when portsArray() also holds the port; otherwise the trimmed
    // path itself is stored.
    if (SerialPort* port = registry.portForPath(typed); port && registry.portsArray().contains(port))
        stored = port->name();
    setPortName(stored);
    // Slots count from 0 but the operator sees them from 1, so slot 0 reads as Radio 1.
    if (message)
        *message = QStringLiteral("Radio %1 uses the port %2.").arg(m_which + 1).arg(stored);
    return true;
}

QString RadioConnectionSettings::lanUser() const
{
    return UserDefaults::standard().string(RadioController::lanUserKey(m_which));
}

void RadioConnectionSettings::setLanUser(const QString& user)
{
    UserDefaults::standard().setString(RadioController::lanUserKey(m_which), user);
}

void RadioConnectionSettings::setLanPassword(const QString& password)
{
    if (m_hub)
        m_hub->setLanPassword(m_which, password);
}
