// The ICOM types, driven through the device package. A radio on the network (connection
// type 1 TCP, 2 UDP) logs in with the slot's LAN user and the password the keyring holds, so
// its driver is built once the keyring has answered. A radio on a serial port whose port the
// registry does not hand out gives its slot to the simulated radio. The transports of each
// type are the ICOM driver's own table.
#include "radio/families/ICOMFamily.h"

#include "platform/UserDefaults.h"
#include "io/ByteTransport.h"
#include "radio/ICOMRadio.h"
#include "radio/RadioTypes.h"
#include "io/SerialPortRegistry.h"

namespace IcomFamily {

RadioModel typeRow(const Row& row)
{
    RadioModel m;
    m.name = row.name;
    m.maker = QStringLiteral("ICOM");
    m.place = row.place;
    m.family = familyName();
    m.line.baudRate = row.defaultBaud;
    m.line.rts = row.rts;
    m.bands = row.bands;
    return m;
}

} // namespace IcomFamily

namespace {
RadioTypes::Built buildIcom(const RadioModel&, const RadioTypes::RadioSlot& slot,
                            const RadioTypes::BuildContext& context)
{
    UserDefaults& d = UserDefaults::standard();
    const QString name = slot.typeName;
    const int n = slot.which;
    RadioDelegate* delegate = slot.delegate;
    if (slot.connectionType == 1 || slot.connectionType == 2) {
        const TransportSettings partial = TransportSettings::network(
            slot.connectionType == 1 ? 0 : 1, d.string(TcpByteTransport::tcpIPKey(name, n)),
            quint16(d.integer(TcpByteTransport::tcpPortKey(name, n)) & 0xffff), context.lanUser, {});
        if (!context.readLanPassword || !context.deliver)
            return RadioTypes::Built::driver(new ICOMRadio(name, partial, n, delegate, 0.0));
        const auto deliver = context.deliver;
        context.readLanPassword([name, n, delegate, partial, deliver](const QString& password) {
            TransportSettings full = partial;
            full.password = password;
            deliver(new ICOMRadio(name, full, n, delegate, 0.0));
        });
        return RadioTypes::Built::later();
    }
    // A connection type this family does not know makes no driver.
    if (slot.connectionType != 0)
        return RadioTypes::Built::driver(nullptr);
    if (context.releaseCurrentDriver)
        context.releaseCurrentDriver();
    SerialPort* port = SerialPortRegistry::shared().serialPortForName(d.string(slot.portKey));
    if (!port)
        return RadioTypes::Built::simulated();
    const TransportSettings transport = TransportSettings::serial(port->name(), ICOMRadio::defaultBaudRateForRadioType(name));
    return RadioTypes::Built::driver(new ICOMRadio(name, transport, n, delegate, 0.0));
}
} // namespace

QL_REGISTER_RADIO_FAMILY(ICOM)
{
    RadioTypes::Family family;
    family.name = IcomFamily::familyName();
    family.builder = buildIcom;
    family.transports = [](const QString& typeName) { return ICOMRadio::tranportsForRadioType(typeName); };
    for (const IcomFamily::Row& row : IcomFamily::rows())
        if (row.place > 0)
            family.rows.append(IcomFamily::typeRow(row));
    return family;
}
