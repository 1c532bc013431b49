/*
 * Pins how a transport is archived, described, created and reconnected. DeviceTransportType is the
 * value in the middle: it holds the settings of one kind, goes to and from a CBOR map under that
 * kind's key, and builds the matching transport object through makeTransport(). CountingTransport
 * is used where the steps taken by reconnect() have to be counted. Settings of the wrong kind end
 * the process, so they are covered by death tests.
 */
#include "devices/DevicesTestSupport.h"

#include "io/DeviceNetworkTransport.h"
#include "io/DeviceSerialTransport.h"

using namespace devicetest;

namespace {
// A transport that counts the calls of reconnect's two steps.
class CountingTransport : public DeviceInvalidTransport {
public:
    // Set by the test and left alone by connect() and disconnect(), so reconnect() sees exactly
    // the link state the test chose.
    bool up = false;
    bool disconnectAnswer = true;
    int connects = 0;
    int disconnects = 0;
    bool connected() const override { return up; }
    bool connect() override
    {
        ++connects;
        return true;
    }
    bool disconnect(const std::optional<QString>&) override
    {
        ++disconnects;
        return disconnectAnswer;
    }
};
} // namespace

TEST(DeviceTransportType, ArchivesOneCaseKey)
{
    const DeviceTransportType serial(SerialPortSettings::make(QString("icom"), {}, 19200, {}, {}, {}, true));
    const QCborMap map = serial.encode();
    // One key in all: it names the case, and its value holds that case's data, with the serial
    // record one level further down under "settings".
    EXPECT_EQ(map.keys().size(), 1);
    EXPECT_TRUE(map.value(QStringLiteral("serial")).toMap().contains(QStringLiteral("settings")));
    QLError error;
    EXPECT_EQ(DeviceTransportType::decode(map, &error), serial);

    // The none case is archived as a key with an empty map, which keeps it apart from an empty
    // archive; that one is refused below.
    QCborMap none;
    none.insert(QStringLiteral("none"), QCborMap());
    EXPECT_EQ(DeviceTransportType().encode(), none);
    EXPECT_EQ(DeviceTransportType::decode(none, &error), DeviceTransportType::none());

    const QCborMap usbSettings = DeviceTransportType(UsbSettings{1, 2, 3, 4, false}).encode();
    const QCborMap tcpSettings = DeviceTransportType(NetworkTcpSettings{}).encode();
    // This map names two cases, usb and tcp, while the next one has usb and a key that names no
    // case. The first is refused and the second is read as usb, so it is case keys that count
    // towards the one expected.
    QCborMap two = usbSettings;
    two.insert(QStringLiteral("tcp"), tcpSettings.value(QStringLiteral("tcp")));
    QCborMap commented = usbSettings;
    commented.insert(QStringLiteral("comment"), 1);

    for (const QCborMap& bad : {QCborMap(), two}) {
        QLError e;
        EXPECT_FALSE(DeviceTransportType::decode(bad, &e).has_value());
        EXPECT_EQ(e.recoverySuggestion, "Invalid number of keys found, expected one.");
    }
    const auto usb = DeviceTransportType::decode(commented, &error);
    ASSERT_TRUE(usb.has_value());
    EXPECT_EQ(usb->typeID(), DeviceTransportType::TypeID::usb);
}

TEST(DeviceTransportType, KindsTextsAndAccessors)
{
    using ID = DeviceTransportType::TypeID;
    EXPECT_EQ(DeviceTransportType::typeIDFromRaw("serial"), ID::serial);
    // Matching is by exact case, and empty text gives no kind at all instead of none.
    EXPECT_EQ(DeviceTransportType::typeIDFromRaw("Serial"), std::nullopt);
    EXPECT_EQ(DeviceTransportType::typeIDFromRaw(""), std::nullopt);
    QStringList raw;
    for (ID id : DeviceTransportType::allTypeIDs())
        raw << DeviceTransportType::rawText(id);
    EXPECT_EQ(raw, (QStringList{"none", "usb", "serial", "tcp", "udp", "midi"}));
    EXPECT_EQ(DeviceTransportType(NetworkUdpSettings{}).typeID(), ID::udp);
    EXPECT_EQ(DeviceTransportType(NetworkTcpSettings{}).description(), "TCP/IP");
    EXPECT_EQ(DeviceTransportError::make(DeviceTransportErrorKind::unknownError, "42").description,
              "Unknown error (code=42)");
    EXPECT_EQ(DeviceTransportError::make(DeviceTransportErrorKind::deviceInUse).description, "Device is already in use");

    DeviceTransportType v(SerialPortSettings{});
    v.setUsbSettings(std::nullopt); // writing nothing into any case makes it none
    EXPECT_EQ(v.typeID(), ID::none);
    v.setMidiSettings(MidiSettings{"a", "b", true});
    EXPECT_EQ(v.midiSettings()->tag, "b");
    EXPECT_FALSE(v.serialSettings().has_value());
}

TEST(DeviceTransport, ReconnectOnlyConnectsWhenDown)
{
    CountingTransport t;
    EXPECT_TRUE(t.reconnect());
    EXPECT_EQ(t.connects, 1);
    EXPECT_EQ(t.disconnects, 0);

    t.up = true;
    t.disconnectAnswer = false;
    EXPECT_FALSE(t.reconnect());
    EXPECT_EQ(t.disconnects, 1);
    // Still the 1 from the first half: the refused disconnect ended reconnect() before it got to
    // connect().
    EXPECT_EQ(t.connects, 1);
}

TEST(DeviceTransport, PlaceholderAnswersNoAndDataSentLogsOnlyErrors)
{
    DiagnosticCapture log;
    auto t = std::make_shared<DeviceInvalidTransport>();
    EXPECT_EQ(t->description(), "InvalidTransport");
    EXPECT_EQ(t->transportDescription(), "None");
    EXPECT_EQ(t->status(), "Disconnected");
    EXPECT_FALSE(t->connect());
    EXPECT_FALSE(t->reconnect());
    EXPECT_FALSE(t->disconnectWithoutStatus());
    EXPECT_FALSE(t->sendData("x"));
    t->flush();
    EXPECT_EQ(linesContaining(log.captured(), "Should never invoke flush()"), 1);

    Recorder plain;
    // The flush() line is already captured, so silence is measured as an unchanged line count and
    // not as an empty log.
    const int before = int(log.captured().size());
    // The qualified name runs DeviceTransportDelegate's own body, even where Recorder overrides
    // the method.
    plain.DeviceTransportDelegate::dataSentToDevice("x", std::nullopt, t);
    EXPECT_EQ(log.captured().size(), before);
    plain.DeviceTransportDelegate::dataSentToDevice("x", DeviceTransportError::make(DeviceTransportErrorKind::connectionFailed), t);
    EXPECT_EQ(linesContaining(log.captured(), "Error sending data to device: Failed to connect to device"), 1);
}

TEST(TransportFactory, MakesANewTransportOfEachKind)
{
    const DeviceTransportType none;
    auto a = none.makeTransport();
    auto b = none.makeTransport();
    EXPECT_NE(a, b);
    EXPECT_NE(dynamic_cast<DeviceInvalidTransport*>(a.get()), nullptr);
    EXPECT_FALSE(a->connect());
    EXPECT_FALSE(a->reconnect());

    auto serial = DeviceTransportType(SerialPortSettings{}).makeTransport();
    EXPECT_NE(dynamic_cast<DeviceSerialTransport*>(serial.get()), nullptr);
    EXPECT_EQ(serial->transportDescription(), "UART");
    EXPECT_EQ(serial->status(), "Disconnected");
    // Default settings have neither a device name nor a path, hence Unknown.
    EXPECT_EQ(serial->description(), "UART Unknown");
    // The factory attaches no delegate; whoever wants events has to call setDelegate().
    EXPECT_FALSE(serial->hasDelegate());

    auto tcp = DeviceTransportType(NetworkTcpSettings::make(QString("127.0.0.1"), 4992, {}, {}, {}, {}, {}, false)).makeTransport();
    EXPECT_NE(dynamic_cast<DeviceTcpTransport*>(tcp.get()), nullptr);
    EXPECT_EQ(tcp->transportDescription(), "TCP/IP");
    EXPECT_EQ(tcp->description(), "TCP 127.0.0.1:4992");

    auto udp = DeviceTransportType(NetworkUdpSettings::make({}, {}, {}, {}, {}, {}, {}, {}, {}, true)).makeTransport();
    EXPECT_NE(dynamic_cast<DeviceUdpTransport*>(udp.get()), nullptr);
    EXPECT_EQ(udp->transportDescription(), "UDP");
    EXPECT_EQ(udp->description(), "UDP 0.0.0.0:9200");
    EXPECT_EQ(static_cast<DeviceNetworkTransport*>(udp.get())->endpointLabel(), "UDP-<UNKNOWN_IP>:9200");

    auto usb = DeviceTransportType(UsbSettings{1, 2, 3, 4, false}).makeTransport();
    EXPECT_EQ(usb->transportDescription(), "USB");
    EXPECT_FALSE(usb->connect());
    auto midi = DeviceTransportType(MidiSettings{"a", "b", false}).makeTransport();
    EXPECT_EQ(midi->transportDescription(), "MIDI");
    EXPECT_FALSE(midi->connect());
}

TEST(TransportFactoryDeathTest, ForeignSettingsStopANetworkTransport)
{
    // The threadsafe style runs the binary anew for the child process instead of carrying on from
    // a bare fork, which matters once other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(DeviceTcpTransport{DeviceTransportType(SerialPortSettings{})},
                 "Incorrect settings applied to DeviceNetworkTransport: Serial");
    EXPECT_DEATH(DeviceUdpTransport{DeviceTransportType::none()}, "Incorrect settings applied to DeviceNetworkTransport: None");
    // The block covers both construction and connect(), so it holds whichever of the two makes the
    // check; the network transports above already stop in their constructors.
    EXPECT_DEATH(
        {
            DeviceSerialTransport t{DeviceTransportType(NetworkTcpSettings{})};
            t.connect();
        },
        "Incorrect settings applied to DeviceSerialTransport: TCP/IP");
}
