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

#include <tuple>

namespace {

using CIV::Model;
using IcomFamily::Row;

const QList<int> kHf{160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6};
const QList<int> kNone{};

QList<std::pair<int, quint8>> hfStackCodes()
{
    QList<std::pair<int, quint8>> codes;
    quint8 code = 1;
    for (const int band : {160, 80, 40, 30, 20, 17, 15, 12, 10})
        codes.append({band, code++});
    return codes;
}

// The CI-V serial driver's band-stacking codes: the nine HF bands (and 6 m) on most models,
// the VHF and UHF bands on the VHF radios.
QList<std::pair<int, quint8>> stackCodesHf() { return hfStackCodes(); }
QList<std::pair<int, quint8>> stackCodesHfAnd6() { return hfStackCodes() << std::pair<int, quint8>{6, 0x10}; }
QList<std::pair<int, quint8>> stackCodesVhf() { return {{2, 0x01}, {70, 0x02}}; }
QList<std::pair<int, quint8>> stackCodesVhfAnd23() { return {{2, 0x01}, {70, 0x02}, {1200, 0x03}}; }

Row makeRow(const char* name, Model model, quint8 address, qint32 baud, QList<int> bands, int place,
            QList<std::pair<int, quint8>> stackCodes)
{
    Row r;
    r.name = QString::fromLatin1(name);
    r.model = model;
    r.civAddress = address;
    r.defaultBaud = baud;
    r.bands = std::move(bands);
    r.place = place;
    r.bandStackCodes = std::move(stackCodes);
    return r;
}

} // namespace

namespace IcomFamily {

QString familyName()
{
    return QStringLiteral("ICOM");
}

const QList<Row>& rows()
{
    static const QList<Row> table = [] {
        QList<Row> t;
        const auto add = [&](Row r) { t.append(std::move(r)); };
        add(makeRow("IC-703", Model::IC_703, 0x68, 19200, kHf, 10, stackCodesHf()));
        {
            Row r = makeRow("IC-705", Model::IC_705, 0xA4, 115200, kHf + QList<int>{2, 70}, 20, stackCodesHfAnd6());
            r.bandStackCodes << std::pair<int, quint8>{2, 0x13} << std::pair<int, quint8>{70, 0x14};
            add(r);
        }
        add(makeRow("IC-706 MKIIG", Model::IC_706MKIIG, 0x58, 19200, kNone, 30, stackCodesHfAnd6()));
        add(makeRow("IC-718", Model::IC_718, 0x5E, 19200, kNone, 40, stackCodesHf()));
        add(makeRow("IC-746 Pro", Model::IC_746Pro, 0x66, 19200, kHf + QList<int>{2}, 50, stackCodesHfAnd6()));
        add(makeRow("IC-751A", Model::IC_751A, 0x1C, 300, kNone, 60, stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-756", Model::IC_756, 0x50, 19200, kNone, 70, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        for (const auto& [name, older, model, address, place] :
             {std::tuple{"IC-756 Pro", "", Model::IC_756Pro, quint8(0x5C), 80},
              std::tuple{"IC-756 Pro II", "IC-756 ProII", Model::IC_756ProII, quint8(0x64), 90},
              std::tuple{"IC-756 Pro III", "IC-756 ProIII", Model::IC_756ProIII, quint8(0x6E), 100}}) {
            Row r = makeRow(name, model, address, 19200, kHf, place, stackCodesHfAnd6());
            r.otherName = QString::fromLatin1(older);
            r.mainAndSub = true;
            add(r);
        }
        add(makeRow("IC-775", Model::IC_775, 0x46, 19200, {160, 80, 40, 30, 20, 17, 15, 12, 10}, 110,
                    stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-910H", Model::IC_910H, 0x60, 19200, kNone, 120, stackCodesVhfAnd23());
            r.rts = false;
            add(r);
        }
        add(makeRow("IC-7200", Model::IC_7200, 0x76, 19200, kHf, 130, stackCodesHfAnd6()));
        add(makeRow("IC-7300", Model::IC_7300, 0x94, 19200, kHf, 140, stackCodesHfAnd6()));
        {
            Row r = makeRow("IC-7600", Model::IC_7600, 0x7A, 19200, kHf, 150, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        {
            Row r = makeRow("IC-7610", Model::IC_7610, 0x98, 115200, kHf, 160, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        add(makeRow("IC-7000", Model::IC_7000, 0x70, 19200, kHf + QList<int>{2, 70}, 170, stackCodesVhf()));
        add(makeRow("IC-7100", Model::IC_7100, 0x88, 19200, kHf + QList<int>{2, 70}, 180, stackCodesHfAnd6()));
        add(makeRow("IC-7700", Model::IC_7700, 0x74, 19200, kHf, 190, stackCodesHfAnd6()));
        for (const auto& [name, model, address, baud, place] :
             {std::tuple{"IC-7800", Model::IC_7800, quint8(0x6A), 19200, 200},
              std::tuple{"IC-7850", Model::IC_7850, quint8(0x8E), 115200, 210}}) {
            Row r = makeRow(name, model, address, baud, kHf, place, stackCodesHfAnd6());
            r.mainAndSub = true;
            add(r);
        }
        {
            Row r = makeRow("IC-9100", Model::IC_9100, 0x7C, 19200, kHf + QList<int>{2, 70, 1200}, 220,
                            stackCodesVhf());
            r.rts = false;
            add(r);
        }
        add(makeRow("IC-9700", Model::IC_9700, 0xA2, 115200, {2, 70, 1200}, 230, stackCodesVhfAnd23()));
        // A model of the device package that the type menu does not offer.
        add(makeRow("IC-706 MKII", Model::IC_706MKII, 0x48, 19200, kNone, 0, stackCodesHfAnd6()));
        return t;
    }();
    return table;
}

const Row* row(const QString& typeName)
{
    for (const Row& r : rows())
        if (r.name == typeName || (!r.otherName.isEmpty() && r.otherName == typeName))
            return &r;
    return nullptr;
}

Row rowOrDefault(const QString& typeName)
{
    if (const Row* r = row(typeName))
        return *r;
    Row r = makeRow("", Model::none, 0x74, 19200, {}, 0, stackCodesHfAnd6());
    r.name = typeName;
    return r;
}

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
    std::optional<TransportSettings> transport;
    if (slot.connectionType == 0) {
        if (context.releaseCurrentDriver)
            context.releaseCurrentDriver();
        SerialPort* port = SerialPortRegistry::shared().serialPortForName(d.string(slot.portKey));
        if (!port)
            return RadioTypes::Built::simulated();
        transport = TransportSettings::serial(port->name(), ICOMRadio::defaultBaudRateForRadioType(name));
    }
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
