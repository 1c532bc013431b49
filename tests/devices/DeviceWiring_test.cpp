/*
 * Checks that radio-side code and the device package agree on their shared settings. The first
 * test reads source files as text and looks at live logging categories, the second turns serial,
 * TCP and UDP settings into device settings field by field. The last one enables a radio on a
 * pseudo-terminal through stored defaults, then moves the profile's clock by hand until the
 * unanswered radio raises its alert.
 */
#include "DevicesTestSupport.h"

#include "platform/Logging.h"
#include "radio/ICOMRadio.h"
#include "radio/RadioHubFixture.h"
#include "io/TransportSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

using namespace devicetest;

TEST(DeviceWiring, LoggingCategoriesUseTheProgramsPrefix)
{
    const QString src = QStringLiteral(QL_TEST_SOURCE_DIR "/../src");
    // The first argument is skipped up to its comma, and \s* also spans a line break, so a
    // definition split over two lines is still found.
    const QRegularExpression old(QStringLiteral("Q_LOGGING_CATEGORY\\([^,]+,\\s*\"quorvellogger\\."));
    int files = 0;
    for (const char* folder : {"radio", "devices"}) {
        QDirIterator it(src + '/' + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            ++files;
            EXPECT_FALSE(old.match(QString::fromUtf8(f.readAll())).hasMatch()) << f.fileName().toStdString();
        }
    }
    // A directory iterator over a wrong path yields nothing and the loop would pass unnoticed; the
    // count shows that sources were really read.
    EXPECT_GT(files, 10);
    for (const QLoggingCategory* c : {&lcSerial(), &lcSerialDevice(), &lcRadioBase(), &lcPhantom(), &lcHub(), &lcTransport()})
        EXPECT_TRUE(QByteArray(c->categoryName()).startsWith("quorvel.")) << c->categoryName();
}

TEST(DeviceWiring, RadioTransportSettingsBecomeDeviceSettings)
{
    const DeviceTransportType serial = TransportSettings::serial("usb-icom", 19200).deviceTransportType();
    ASSERT_TRUE(serial.serialSettings().has_value());
    const SerialPortSettings s = *serial.serialSettings();
    EXPECT_EQ(s.portDevice, "usb-icom");
    EXPECT_FALSE(s.portPath.has_value());
    EXPECT_EQ(s.baudRate, 19200);
    EXPECT_EQ(s.dataBits, SerialDataBits::Eight);
    EXPECT_EQ(s.parity, SerialParity::None);
    EXPECT_EQ(s.stopBits, SerialStopBits::One);
    EXPECT_TRUE(s.delegateUsesMainQueue);

    // The first argument picks the protocol: 0 gives TCP settings here, 1 gives UDP settings
    // below.
    const auto tcp = TransportSettings::network(0, "192.0.2.7", 50001, "yorn", "pw").deviceTransportType().tcpSettings();
    ASSERT_TRUE(tcp.has_value());
    EXPECT_EQ(tcp->ipAddr, "192.0.2.7");
    EXPECT_EQ(tcp->ipPort, 50001);
    EXPECT_EQ(tcp->username, "yorn");
    EXPECT_EQ(tcp->password, "pw");
    EXPECT_EQ(tcp->connectTimeout, 3.0);
    EXPECT_TRUE(tcp->delegateUsesMainQueue);

    const auto udp = TransportSettings::network(1, "192.0.2.7", 50001, "yorn", "pw").deviceTransportType().udpSettings();
    ASSERT_TRUE(udp.has_value());
    EXPECT_EQ(udp->ipAddr, "192.0.2.7");
    EXPECT_EQ(udp->ipPort, 50001);
    EXPECT_EQ(udp->username, "yorn");
    EXPECT_EQ(udp->password, "pw");
    EXPECT_FALSE(udp->listenOnly);
    EXPECT_TRUE(udp->allowFastOpen);
    EXPECT_EQ(udp->multicastAddress, "224.0.1.0");
    EXPECT_TRUE(udp->delegateUsesMainQueue);
}

namespace {
struct IcomOnAPty : radiotest::HubFixture {};
} // namespace

TEST_F(IcomOnAPty, EnablingAnIC7300BuildsItsSerialSettings)
{
    PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    ports->add("usb-icom-7300", pty.path());
    registry->configureSerialPorts();
    defaults().setString("Radio1TypeName", "IC-7300");
    defaults().setString("Radio1PortName", "usb-icom-7300");
    // Enabling comes last, when the type and port name it depends on are already stored.
    defaults().setBool("Radio1IsEnabled", true);
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_NE(icom, nullptr);
    ASSERT_TRUE(icom->settings().has_value());
    const auto s = icom->settings()->deviceTransportType().serialSettings();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->portDevice, "usb-icom-7300");
    EXPECT_EQ(s->baudRate, 19200);
    EXPECT_EQ(s->dataBits, SerialDataBits::Eight);
    EXPECT_TRUE(s->delegateUsesMainQueue);
    // The port opens; a radio that never answers counts as lost after ten seconds.
    ASSERT_TRUE(radiotest::waitUntil([&] { return icom->icomRig()->availability() == ConnectedStatus::connected; }));
    EXPECT_EQ(icom->connectionProperties(), "19200 8N1");
    // Moves time in quarter seconds and drains events after each, so work queued by one tick runs
    // before the next.
    auto advance = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            profile.clock().advance(0.25);
            drainEvents();
        }
    };
    // 39 ticks make 9.75 s, just short of the limit; the two ticks further down bring it to 10.25
    // s.
    advance(39);
    EXPECT_TRUE(alertTexts().isEmpty());
    // Bytes on the pty show that the rig did ask, so the silence is on the radio's side.
    EXPECT_GT(pty.received().size(), 0);
    advance(2);
    ASSERT_EQ(alertTexts(), QStringList{"Radio 1 (IC-7300) encountered a communication error."});
    EXPECT_TRUE(profile.alerts().alerts[0].informativeText.contains("did not answer for 10 s"))
        << profile.alerts().alerts[0].informativeText.toStdString();
}
