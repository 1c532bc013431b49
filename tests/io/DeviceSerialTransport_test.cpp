/*
 * Drives DeviceSerialTransport against pseudo-terminals: the transport opens the terminal side as
 * its serial port while PtyPeer plays the device on the other end. The fixture fills a shared
 * SerialPortRegistry from a fake enumerator, and a Recorder set as the delegate keeps each
 * callback with its thread. Tests follow a connection from choosing the port through traffic to
 * disconnection, and cover refused settings, a vanished cable and a busy port. Callbacks arrive
 * asynchronously, so a test waits with waitFor(), or calls settle() before it asserts that nothing
 * more came.
 */
#include "devices/DevicesTestSupport.h"

#include "io/DeviceSerialTransport.h"
#include "io/SerialPortRegistry.h"
#include "io/TransportSettings.h"
#include "support/TestProfile.h"

#include <QTemporaryFile>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace devicetest;

namespace {
struct SerialTransport : ::testing::Test {
    TestProfile profile;
    // Owned by the registry once SetUp() has moved it there, so it must not be used after the
    // registry is reset.
    FakeEnumerator* ports = nullptr;
    std::unique_ptr<SerialPortRegistry> registry;
    PtyPeer peer;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    void SetUp() override
    {
        ASSERT_TRUE(peer.ok());
        auto e = std::make_unique<FakeEnumerator>();
        // Taken before the move, which leaves the unique_ptr empty.
        ports = e.get();
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(registry.get());
        // The port has to be added before configureSerialPorts() runs, so that the registry finds
        // it under the name the tests use.
        ports->add("usb-icom", peer.path());
        registry->configureSerialPorts();
    }
    void TearDown() override
    {
        // Settling first lets callbacks still in flight finish while the registry exists. The
        // shared pointer is then cleared before the registry is destroyed, so nothing can reach a
        // dead object through it.
        settle();
        // The hook is set through a static call and outlives a test, so a forced failure left in
        // place would spill into the next one.
        SerialPort::setOpenFailureHookForTesting({});
        SerialPortRegistry::setShared(nullptr);
        registry.reset();
        drainEvents();
    }
    std::shared_ptr<DeviceSerialTransport> make(const SerialPortSettings& s)
    {
        auto t = std::make_shared<DeviceSerialTransport>(DeviceTransportType(s));
        // Set before any connect(), since the opening itself already produces a callback.
        t->setDelegate(rec);
        return t;
    }
    // Settings that pick a listed port by name, with an optional path to fall back on.
    static SerialPortSettings byName(const QString& name, std::optional<QString> path = {})
    {
        return SerialPortSettings::make(name, path, 19200, {}, {}, {}, false);
    }
    // Settings with a path and no name, so the registry's list is not consulted by name.
    static SerialPortSettings byPath(const QString& path)
    {
        return SerialPortSettings::make({}, path, 19200, {}, {}, {}, false);
    }
};
} // namespace

TEST_F(SerialTransport, BytesFlowBothWaysInOrderOnTheSharedQueue)
{
    auto t = make(byName("usb-icom"));
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    EXPECT_TRUE(rec->named("connected")[0].success);
    EXPECT_EQ(t->status(), "Connected");
    EXPECT_TRUE(t->connected());
    EXPECT_EQ(t->description(), "UART usb-icom");
    // The registry's own port object is used: its menu entry is taken while the device holds it.
    EXPECT_EQ(t->serialPort(), registry->portsArray().value(0));
    ASSERT_EQ(registry->portMenuEntries().size(), 1);
    EXPECT_FALSE(registry->portMenuEntries()[0].enabled);

    const QByteArray frame = QByteArray::fromHex("fefe94e01c00fd");
    // sendData() returning true only means that the bytes were accepted; the "sent" callback with
    // the same bytes is awaited separately.
    EXPECT_TRUE(t->sendData(frame));
    EXPECT_EQ(peer.waitForBytes(int(frame.size())), frame);
    ASSERT_TRUE(rec->waitFor("sent"));
    EXPECT_EQ(rec->named("sent")[0].data, frame);

    // One reply cut into three pieces. Waiting for each piece before sending the next keeps the
    // reads apart; sent in one go, they could merge and the count of three would fail.
    const QList<QByteArray> chunks{QByteArray::fromHex("fefee094"), QByteArray::fromHex("03"), QByteArray::fromHex("0000501401fd")};
    for (int i = 0; i < chunks.size(); ++i) {
        peer.send(chunks[i]);
        ASSERT_TRUE(rec->waitFor("data", i + 1));
    }
    const auto data = rec->named("data");
    ASSERT_EQ(data.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(data[size_t(i)].data, chunks[i]); // partial frames pass unchanged
    // Every call came on the one "DelegateQueue-UART" queue, never on the main thread.
    const std::thread::id queueThread = rec->calls()[0].thread;
    EXPECT_NE(queueThread, std::this_thread::get_id());
    for (const auto& c : rec->calls())
        EXPECT_EQ(c.thread, queueThread);

    EXPECT_TRUE(t->disconnectWithoutStatus());
    // Disconnecting gives the port back, so its menu entry can be chosen again.
    EXPECT_TRUE(registry->portMenuEntries()[0].enabled);
}

TEST_F(SerialTransport, LineSettingsReadBackFromTheTerminal)
{
    // The final argument is true here and false in byName(): with it the callbacks come on the
    // main thread instead of the shared queue.
    auto t = make(SerialPortSettings::make(QString("usb-icom"), {}, 4800, SerialDataBits::Seven, SerialParity::Even,
                                           SerialStopBits::Two, true));
    ASSERT_TRUE(t->connect());
    ASSERT_NE(t->serialPort(), nullptr);
    // The delegate was set before the open: the opened callback reached the transport.
    EXPECT_EQ(t->status(), "Connected");
    // The line as the port was asked for it (a pseudo-terminal always reads back 8 bits, one
    // stop bit and no parity, so those are checked here; speed and flow control below).
    const SerialLineSettings line = t->serialPort()->settings();
    EXPECT_EQ(line.baudRate, 4800);
    EXPECT_EQ(line.dataBits, 7);
    EXPECT_EQ(line.parity, 2);
    EXPECT_EQ(line.stopBits, 2);
    EXPECT_FALSE(line.rts);
    EXPECT_FALSE(line.dtr);
    EXPECT_FALSE(line.flowControl);
    // A second descriptor on the same terminal sees the line settings that the transport applied.
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting.
    const int fd = ::open(peer.path().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B4800));
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    // Delivered on the main queue, as the application's radios ask.
    ASSERT_TRUE(rec->waitFor("connected"));
    EXPECT_EQ(rec->named("connected")[0].thread, std::this_thread::get_id());
}

TEST_F(SerialTransport, ChoosingThePortByNameOrPath)
{
    // Not added to the enumerator, so it can be reached only by its path.
    PtyPeer other;
    ASSERT_TRUE(other.ok());
    // The strings in lines must appear in the log and those in absent must not, which shows the
    // route taken as well as the port reached.
    struct Case {
        const char* what;
        QString name;
        bool listedPeerOpens;
        QStringList lines;
        QStringList absent;
    };
    // Names are matched with case: "usb-icom" finds the listed port and ignores the path, while
    // "USB-ICOM" finds nothing and uses the path.
    const QList<Case> cases{
        {"a listed name wins over the path", "usb-icom", true, {}, {"Attempting to connect to device on"}},
        {"a name differing in case falls back to the path",
         "USB-ICOM",
         false,
         {"No serial device found for name USB-ICOM", "Attempting to connect to device on " + other.path()},
         {}},
    };
    for (const Case& c : cases) {
        DiagnosticCapture log;
        auto t = make(byName(c.name, other.path()));
        ASSERT_TRUE(t->connect()) << c.what;
        EXPECT_EQ(t->serialPort()->systemLocation(), c.listedPeerOpens ? peer.path() : other.path()) << c.what;
        for (const QString& l : c.lines)
            EXPECT_TRUE(anyLineContains(log.captured(), l)) << c.what << ": " << l.toStdString();
        for (const QString& l : c.absent)
            EXPECT_FALSE(anyLineContains(log.captured(), l)) << c.what;
        // Both rounds use the same fixture, so the port is released and the callbacks drained
        // before the next one connects.
        EXPECT_TRUE(t->disconnectWithoutStatus());
        settle();
    }
}

TEST_F(SerialTransport, ARadioOnATypedPathReachesItsDevice)
{
    // A radio whose port the operator typed by its path (the system lists no such port).
    PtyPeer typed;
    ASSERT_TRUE(typed.ok());
    // Built through TransportSettings, so the conversion from a typed path to a device transport
    // type is tested along with the connection.
    auto t = std::make_shared<DeviceSerialTransport>(TransportSettings::serial(typed.path(), 19200).deviceTransportType());
    t->setDelegate(rec);
    ASSERT_TRUE(t->connect());
    EXPECT_EQ(t->serialPort()->systemLocation(), typed.path());
    const QByteArray frame = QByteArray::fromHex("fefe94e003fd");
    EXPECT_TRUE(t->sendData(frame));
    EXPECT_EQ(typed.waitForBytes(int(frame.size())), frame);
    EXPECT_TRUE(t->disconnectWithoutStatus());
    settle();
}

TEST_F(SerialTransport, RefusalsBeforeAnyPortIsOpened)
{
    // A real file that can be opened, so the refusal has to come from where its path lies and not
    // from a missing file.
    QTemporaryFile plainFile;
    ASSERT_TRUE(plainFile.open());
    struct Case {
        const char* what;
        SerialPortSettings settings;
        QStringList lines;
    };
    // Each row is refused for its own reason. The path starting with /dev/../ passes a plain
    // prefix comparison yet leads to the temporary file, so it must be refused too. The last two
    // rows name a listed port, which leaves the line settings as the cause.
    const QList<Case> cases{
        {"no name and no path", SerialPortSettings{}, {"Serial transport settings must specify at least one of portDevice and portPath"}},
        {"an unlisted name without a path",
         byName("usb-gone"),
         {"No serial device found for name usb-gone", "Internal error. Should never have nil serial port at this point"}},
        {"a stored path outside /dev", byPath(plainFile.fileName()), {"Unable to open serial path at " + plainFile.fileName()}},
        {"a path climbing out of /dev", byPath("/dev/../" + plainFile.fileName()), {"Unable to open serial path at"}},
        {"nine data bits",
         SerialPortSettings::make(QString("usb-icom"), {}, 9600, SerialDataBits::Nine, {}, {}, false),
         {"Cannot set 9 data bits"}},
        {"zero stop bits",
         SerialPortSettings::make(QString("usb-icom"), {}, 9600, {}, {}, SerialStopBits::None, false),
         {"0 stop bits"}},
    };
    for (const Case& c : cases) {
        DiagnosticCapture log;
        auto t = make(c.settings);
        EXPECT_FALSE(t->connect()) << c.what;
        // A refusal leaves no trace of a port, and the status stays at its starting value.
        EXPECT_EQ(t->serialPort(), nullptr) << c.what;
        EXPECT_EQ(t->status(), "Disconnected") << c.what;
        for (const QString& l : c.lines)
            EXPECT_TRUE(anyLineContains(log.captured(), l)) << c.what << ": " << l.toStdString();
    }
    settle();
    // These refusals are told by the return value and the log alone; the delegate hears nothing,
    // unlike with a busy port, where it gets a failed "connected".
    EXPECT_TRUE(rec->calls().empty());
}

TEST_F(SerialTransport, DisconnectKeepsTheStatusAndReportsOnce)
{
    auto t = make(byName("usb-icom"));
    ASSERT_TRUE(t->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    EXPECT_TRUE(t->disconnectWithoutStatus());
    EXPECT_FALSE(t->connected());
    // The status text still says "Connected" after a requested disconnect, so connected() is what
    // tells whether the link is up.
    EXPECT_EQ(t->status(), "Connected");
    {
        DiagnosticCapture log;
        // A second disconnect finds no port, returns false and logs; the event list below confirms
        // that it adds no second "disconnected".
        EXPECT_FALSE(t->disconnectWithoutStatus());
        EXPECT_TRUE(anyLineContains(log.captured(), "Trying to disconnect, but no serial connection is active"));
    }
    settle();
    EXPECT_EQ(rec->events(), (QStringList{"connected", "disconnected"}));
    // A disconnect that was asked for carries no error.
    EXPECT_FALSE(rec->named("disconnected")[0].error.has_value());

    // A send with no port is refused, and the device still hears of it.
    EXPECT_FALSE(t->sendData("x"));
    ASSERT_TRUE(rec->waitFor("sent"));
    EXPECT_EQ(rec->named("sent")[0].data, "x");

    // Connecting again works on the same transport.
    ASSERT_TRUE(t->connect());
    // The recorder was not cleared, so the new connection is the second "connected".
    ASSERT_TRUE(rec->waitFor("connected", 2));
}

TEST_F(SerialTransport, ThePeerClosingIsACableDisconnected)
{
    // The cable vanishes once on an idle line and once with output still waiting, and both must
    // end the same way.
    for (bool midWrite : {false, true}) {
        rec->clear();
        // Closing the master ends a pseudo-terminal for good, so each round needs a new one.
        PtyPeer line;
        ASSERT_TRUE(line.ok());
        auto t = make(byPath(line.path()));
        ASSERT_TRUE(t->connect());
        ASSERT_TRUE(rec->waitFor("connected"));
        if (midWrite)
            t->sendData(QByteArray(64 * 1024, 'x')); // more than the terminal takes at once
        line.closeMaster();
        ASSERT_TRUE(rec->waitFor("disconnected")) << midWrite << " " << rec->names().join(",").toStdString();
        settle();
        const QStringList events = rec->events();
        ASSERT_GE(events.size(), 3) << midWrite;
        // Only the last two events are compared: the reason comes first, then the end of the
        // connection.
        EXPECT_EQ(events.mid(events.size() - 2), (QStringList{"spurious", "disconnected"}))
            << midWrite << events.join(",").toStdString();
        EXPECT_EQ(rec->named("spurious").back().spurious, DeviceSpuriousEvent::deviceDisappeared);
        EXPECT_EQ(rec->count("disconnected"), 1);
        EXPECT_EQ(t->status(), "Serial cable was disconnected");
        EXPECT_FALSE(t->connected());
        // The transport lets go of the port by itself here, without a disconnect call.
        EXPECT_EQ(t->serialPort(), nullptr);
    }
}

TEST_F(SerialTransport, ABusyPortIsDeviceAlreadyInUse)
{
    // Fails the open only for the peer's path; returning nullopt leaves other ports to open
    // normally. The path is captured by value because the hook is stored beyond this statement.
    SerialPort::setOpenFailureHookForTesting([path = peer.path()](const QString& p) -> std::optional<SerialPortErrorKind> {
        if (p == path)
            return SerialPortErrorKind::Busy;
        return std::nullopt;
    });
    auto t = make(byName("usb-icom"));
    EXPECT_FALSE(t->connect());
    // Unlike the refusals before opening, a failed open returns false and also reaches the
    // delegate as an unsuccessful "connected".
    ASSERT_TRUE(rec->waitFor("connected"));
    const auto c = rec->named("connected")[0];
    EXPECT_FALSE(c.success);
    ASSERT_TRUE(c.error.has_value());
    EXPECT_EQ(c.error->description, "Device is already in use");
    EXPECT_EQ(t->status(), "Resource busy");
    EXPECT_FALSE(t->connected());
    // From here on the port really opens, so the second half tests a port that is held and not a
    // simulated failure.
    SerialPort::setOpenFailureHookForTesting({});
    settle();
    rec->clear();

    // A port another device holds open stays with it.
    auto first = make(byName("usb-icom"));
    // Both transports name the same listed port and so compete for the registry's one port object.
    auto second = make(byName("usb-icom"));
    ASSERT_TRUE(first->connect());
    ASSERT_TRUE(rec->waitFor("connected"));
    rec->clear();
    EXPECT_FALSE(second->connect());
    settle();
    ASSERT_EQ(rec->named("connected").size(), 1u);
    EXPECT_FALSE(rec->named("connected")[0].success);
    EXPECT_EQ(rec->named("connected")[0].error->description, "Device is already in use");
    // The failed attempt must not take over the delegate, or the first transport would stop
    // hearing from its own port.
    EXPECT_EQ(first->serialPort()->delegate(), first.get());
    EXPECT_TRUE(first->disconnectWithoutStatus());
}
