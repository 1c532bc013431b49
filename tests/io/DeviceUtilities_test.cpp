/*
 * Pins the byte and enum helpers and the settings records that transports are built from. The
 * records share one path: encode() writes a CBOR map, and decode() gives back an optional record
 * and reports through a QLError why it refused; for serial, TCP and UDP, make() first fills in
 * defaults for arguments left empty. Whole records go through roundTrip(), while a table of maps
 * with one key removed or spoilt shows which keys decode() insists on.
 */
#include "devices/DevicesTestSupport.h"

#include "io/DeviceSettings.h"
#include "io/DeviceUtilities.h"

#include <QCborArray>

using namespace devicetest;

TEST(DeviceUtilities, ByteTextsAndIntegerReads)
{
    EXPECT_EQ(Devices::hexDump(QByteArray::fromHex("000aff")), "[0x00, 0x0a, 0xff]");
    EXPECT_EQ(Devices::hexDump({}), "[]");
    EXPECT_EQ(Devices::hexByteList(QByteArray::fromHex("01fe")), (QStringList{"0x01", "0xfe"}));
    EXPECT_EQ(Devices::hexText(0xbeef), "beef");

    const QByteArray b = QByteArray::fromHex("1234");
    // Bytes are read most significant first unless the third argument is true: 12 34 gives 0x1234,
    // or 0x3412 with it set.
    EXPECT_EQ(Devices::integerFromBytes<quint16>(b, 0), std::optional<quint16>(0x1234));
    EXPECT_EQ(Devices::integerFromBytes<quint16>(b, 0, true), std::optional<quint16>(0x3412));
    // A read has to fit in full: from offset 1 one byte is left and two are needed. A negative
    // offset is refused as well.
    EXPECT_EQ(Devices::integerFromBytes<quint16>(b, 1), std::nullopt);
    EXPECT_EQ(Devices::integerFromBytes<quint16>(b, -1), std::nullopt);
    EXPECT_EQ(Devices::integerFromBytes<qint16>(QByteArray::fromHex("ffff"), 0), std::optional<qint16>(-1));
    // Takes 01 02 03 04, the four bytes from offset 1 up to the very last one, with the least
    // significant first.
    EXPECT_EQ(Devices::integerFromBytes<quint32>(QByteArray::fromHex("0001020304"), 1, true),
              std::optional<quint32>(0x04030201));
    EXPECT_EQ(Devices::integerFromBytes<quint8>(QByteArray::fromHex("7f"), 0), std::optional<quint8>(0x7f));
}

TEST(DeviceUtilities, BandsAndConnectionStates)
{
    EXPECT_EQ(bandFromRawValue(1080), Band::BandAir);
    EXPECT_EQ(bandFromRawValue(1296), std::nullopt);
    // Zero is a band of its own, not a sign of no value; an unknown number such as 1296 gives
    // nullopt.
    EXPECT_EQ(bandFromRawValue(0), Band::BandGeneral);
    // The raw number does not always follow the figure in the name: 70cm is 70, but 125cm is 222.
    EXPECT_EQ(int(Band::Band70cm), 70);
    EXPECT_EQ(int(Band::Band125cm), 222);
    EXPECT_EQ(Devices::connectionStateDescription(Devices::ConnectionState::Waiting, "refused"), "Waiting");
    EXPECT_EQ(Devices::connectionStateDescription(Devices::ConnectionState::Failed, "refused"), "Failed: refused");
}

TEST(SerialSettings, DefaultsRawValuesAndTheTwoNamesLine)
{
    {
        DiagnosticCapture log;
        const SerialPortSettings s = SerialPortSettings::make({}, {}, {}, {}, {}, {}, false);
        EXPECT_EQ(s.baudRate, 9600);
        EXPECT_EQ(s.dataBits, SerialDataBits::Eight);
        EXPECT_EQ(s.parity, SerialParity::None);
        EXPECT_EQ(s.stopBits, SerialStopBits::One);
        EXPECT_FALSE(s.portPath.has_value());
        EXPECT_FALSE(s.portDevice.has_value());
        EXPECT_TRUE(log.captured().isEmpty());
    }
    {
        DiagnosticCapture log;
        const SerialPortSettings s =
            SerialPortSettings::make(QString("icom"), QString("/dev/ttyUSB0"), 19200, {}, {}, {}, true);
        // make() keeps both names and logs one line; the choice between them is not made in the
        // record.
        EXPECT_EQ(s.portDevice, "icom");
        EXPECT_EQ(s.portPath, "/dev/ttyUSB0");
        EXPECT_EQ(linesContaining(log.captured(),
                                  "Serial settings specified both portDevice and portPath. Will prefer device name if "
                                  "available"),
                  1);
    }
    EXPECT_EQ(serialDataBitsFromRaw(4), std::nullopt);
    EXPECT_EQ(serialDataBitsFromRaw(10), std::nullopt);
    EXPECT_EQ(serialDataBitsFromRaw(9), SerialDataBits::Nine);
    EXPECT_EQ(serialStopBitsFromRaw(3), std::nullopt);
    EXPECT_EQ(serialStopBitsFromRaw(0), SerialStopBits::None);
    // The text has to match whole and in case: n and NO are refused, E is read.
    EXPECT_EQ(serialParityFromRaw("n"), std::nullopt);
    EXPECT_EQ(serialParityFromRaw("NO"), std::nullopt);
    EXPECT_EQ(serialParityFromRaw("E"), SerialParity::Even);
    EXPECT_EQ(SerialPortSettings::standardBaudRates(), (QList<qint64>{4800, 9600, 19200, 38400, 57600, 115200}));
}

namespace {
// T needs encode(), a static decode() and a default constructor. A failed decode is reported here
// with its reason, and T{} is returned so that the caller can go on comparing. For a default
// record that comparison would still pass, so the check in here is what catches the failure.
template <class T>
T roundTrip(const T& value)
{
    QLError error;
    const auto back = T::decode(value.encode(), &error);
    EXPECT_TRUE(back.has_value()) << error.recoverySuggestion.toStdString();
    return back.value_or(T{});
}
} // namespace

TEST(TransportSettingsRecords, EveryRecordRoundTrips)
{
    // The values differ from make()'s defaults (9600, eight, none, one), so a field lost on the
    // way would show in the comparison.
    SerialPortSettings serial = SerialPortSettings::make(QString("usb-icom"), {}, 115200, SerialDataBits::Seven,
                                                         SerialParity::Odd, SerialStopBits::Two, true);
    EXPECT_EQ(roundTrip(serial), serial);
    SerialPortSettings bare; // no name, no path: neither key written, neither read
    EXPECT_FALSE(bare.encode().contains(QStringLiteral("portPath")));
    EXPECT_EQ(roundTrip(bare), bare);

    // No password is given: encode() does not write a real one, so it could not come back.
    NetworkTcpSettings tcp = NetworkTcpSettings::make(QString("127.0.0.1"), 50001, QString("yorn"), {}, 2.5, 4, 4096, false);
    EXPECT_EQ(roundTrip(tcp), tcp);
    NetworkUdpSettings udp = NetworkUdpSettings::make(QString("127.0.0.1"), 50002, QString("yorn"), {}, true, false,
                                                      false, QString("239.1.2.3"), 1500, true);
    EXPECT_EQ(roundTrip(udp), udp);
    UsbSettings usb{0x05f3, 0x0405, 0x0c, 0x01, false};
    EXPECT_EQ(roundTrip(usb), usb);
    MidiSettings midi{"XIAO_ESP32S3", "CTR2-MIDI", true};
    EXPECT_EQ(roundTrip(midi), midi);
}

TEST(TransportSettingsRecords, InitialiserDefaults)
{
    const NetworkTcpSettings tcp = NetworkTcpSettings::make({}, {}, {}, {}, {}, {}, {}, true);
    // TCP falls back to a default host name, whereas UDP below leaves its address unset; the port
    // is 9200 for both.
    EXPECT_EQ(tcp.ipAddr, kDefaultK4HostName);
    EXPECT_EQ(tcp.ipPort, 9200);
    EXPECT_TRUE(tcp.username.isEmpty() && tcp.password.isEmpty() && tcp.macAddress.isEmpty());
    EXPECT_EQ(tcp.connectTimeout, 3.0);
    EXPECT_EQ(tcp.minReceiveBytes, 1);
    EXPECT_EQ(tcp.maxReceiveBytes, std::numeric_limits<qint64>::max());
    const NetworkTcpSettings login = NetworkTcpSettings::make({}, {}, QString("user"), QString("word"), {}, {}, {}, true);
    EXPECT_EQ(login.username, "user");
    EXPECT_EQ(login.password, "word");

    const NetworkUdpSettings udp = NetworkUdpSettings::make({}, {}, {}, {}, {}, {}, {}, {}, {}, true);
    EXPECT_FALSE(udp.ipAddr.has_value());
    EXPECT_EQ(udp.ipPort, 9200);
    EXPECT_FALSE(udp.preferNoChecksum);
    EXPECT_TRUE(udp.allowFastOpen);
    EXPECT_FALSE(udp.listenOnly); // listening to a group is asked for, never assumed
    EXPECT_EQ(udp.multicastAddress, "224.0.1.0");
    EXPECT_EQ(udp.maxMessageSize, std::numeric_limits<qint64>::max());
}

TEST(TransportSettingsRecords, MissingKeysAndPasswords)
{
    // One row of the table: what names it in a failure message, and read hides the record's type
    // so that different records fit in one list.
    struct Case {
        const char* what;
        QCborMap map;
        std::function<bool(const QCborMap&, QLError*)> read;
        bool ok;
    };
    // The map is taken by value, so removing the key leaves the base map whole for the next row.
    auto without = [](QCborMap m, const char* key) {
        m.remove(QString::fromLatin1(key));
        return m;
    };
    // The name is given because an unset one is not written, and then there would be no portDevice
    // key to take away.
    const QCborMap serial = SerialPortSettings::make(QString("a"), {}, {}, {}, {}, {}, false).encode();
    const QCborMap usb = UsbSettings{1, 2, 3, 4, false}.encode();
    const QCborMap udp = NetworkUdpSettings::make(QString("127.0.0.1"), {}, {}, {}, {}, {}, {}, {}, {}, false).encode();
    const QCborMap midi = MidiSettings{"a", "b", false}.encode();
    auto serialRead = [](const QCborMap& m, QLError* e) { return SerialPortSettings::decode(m, e).has_value(); };
    auto usbRead = [](const QCborMap& m, QLError* e) { return UsbSettings::decode(m, e).has_value(); };
    auto udpRead = [](const QCborMap& m, QLError* e) { return NetworkUdpSettings::decode(m, e).has_value(); };
    auto midiRead = [](const QCborMap& m, QLError* e) { return MidiSettings::decode(m, e).has_value(); };
    // insert() replaces the value under an existing key, so the map stays complete and the bad
    // value alone causes the refusal.
    QCborMap badParity = serial;
    badParity.insert(QStringLiteral("parity"), QStringLiteral("n"));
    QCborMap nineteenBits = serial;
    nineteenBits.insert(QStringLiteral("dataBits"), 19);
    // Of the keys removed here, the device name and the address may be absent; losing one of the
    // others fails the whole decode.
    const QList<Case> cases{
        {"serial without baudRate", without(serial, "baudRate"), serialRead, false},
        {"serial without a name", without(serial, "portDevice"), serialRead, true},
        {"serial parity n", badParity, serialRead, false},
        {"serial 19 data bits", nineteenBits, serialRead, false},
        {"usb without usageKey", without(usb, "usageKey"), usbRead, false},
        {"midi without tag", without(midi, "tag"), midiRead, false},
        {"udp without ipAddr", without(udp, "ipAddr"), udpRead, true},
        {"udp without listenOnly", without(udp, "listenOnly"), udpRead, false},
    };
    for (const Case& c : cases) {
        QLError error;
        EXPECT_EQ(c.read(c.map, &error), c.ok) << c.what;
        if (!c.ok)
            EXPECT_FALSE(error.isNull()) << c.what;
    }
    const auto noAddress = NetworkUdpSettings::decode(without(udp, "ipAddr"), nullptr);
    ASSERT_TRUE(noAddress.has_value());
    EXPECT_FALSE(noAddress->ipAddr.has_value());

    // A password never reaches the archive.
    const QCborMap tcp = NetworkTcpSettings::make(QString("h"), {}, QString("u"), QString("s3cret"), {}, {}, {}, true).encode();
    EXPECT_EQ(tcp.value(QStringLiteral("password")).toString(), "");
    // Searches the encoded bytes, so the password may not turn up under another key either.
    EXPECT_FALSE(tcp.toCborValue().toCbor().contains("s3cret"));
}

TEST(TransportSettingsRecords, DelegateQueuesAreSharedPerKind)
{
    SerialPortSettings a, b;
    EXPECT_NE(a.delegateQueue(), nullptr);
    // Two separate records give the same queue pointer, so the queue goes with the kind and not
    // with the record.
    EXPECT_EQ(a.delegateQueue(), b.delegateQueue());
    EXPECT_EQ(a.delegateQueue()->label(), "DelegateQueue-UART");
    b.delegateUsesMainQueue = true;
    // Null is the answer when the main queue is asked for, so callers have to allow for it.
    EXPECT_EQ(b.delegateQueue(), nullptr);
    EXPECT_EQ(NetworkTcpSettings{}.delegateQueue(), NetworkTcpSettings{}.delegateQueue());
    EXPECT_EQ(NetworkTcpSettings{}.delegateQueue()->label(), "DelegateQueue-TCP");
    EXPECT_EQ(NetworkUdpSettings{}.delegateQueue()->label(), "DelegateQueue-UDP");
    EXPECT_EQ(UsbSettings{}.delegateQueue()->label(), "DelegateQueue-USB");
    EXPECT_EQ(MidiSettings{}.delegateQueue()->label(), "DelegateQueue-MIDI");
    EXPECT_NE(UsbSettings{}.delegateQueue(), MidiSettings{}.delegateQueue());
}
