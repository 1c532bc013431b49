// The USB HID transport and its HID manager over a scripted set of devices: matching by the
// four identity numbers, arrival, removal, input reports, output reports, permissions and
// stopping for good.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QThread>

#include <thread>

#include "DevicesTestSupport.h"
#include "io/DeviceUsbTransport.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeHidBackend.h"

namespace {
using devicetest::Recorder;
using devicetest::drainEvents;

// The identity most tests share. Its first four numbers are the ones given to plug(), so a device
// plugged with 0x04D8, 0xF12D, 0xFF00, 1 matches. The flag picks where delegate calls land: false
// gives the USB delegate queue's thread, true the main thread.
UsbSettings kpod(bool mainQueue = false)
{
    return UsbSettings{0x04D8, 0xF12D, 0xFF00, 1, mainQueue};
}

// Debug lines of the transports and the HID manager are written while a test runs.
struct DebugLines {
    // Logging filter rules hold for the whole process, so they are set for the life of one fixture
    // and replaced in the destructor. Tests that count debug lines depend on them.
    DebugLines() { QLoggingCategory::setFilterRules(QStringLiteral("quorvel.transport.debug=true\nquorvel.HID.debug=true")); }
    ~DebugLines() { QLoggingCategory::setFilterRules(QString()); }
};

// Holds one scripted backend and one recorder for all transports of a test. A transport built
// without make() is not in the list, so the test that builds it must disconnect it itself.
class UsbHid : public ::testing::Test {
protected:
    // Disconnects first, so that nothing new is matched, then settles, so that delegate calls
    // already queued run while the recorder and backend still exist.
    void TearDown() override
    {
        for (auto& t : transports)
            t->disconnect(std::nullopt);
        settle();
    }
    // The delegate is set before the transport is handed out, so even the first event after
    // connect() is recorded. The transport is also kept in the list, which holds it alive until
    // the fixture goes.
    std::shared_ptr<DeviceUsbTransport> make(const DeviceTransportType& settings = DeviceTransportType(kpod()))
    {
        auto t = std::make_shared<DeviceUsbTransport>(settings, backend);
        t->setDelegate(recorder);
        transports.push_back(t);
        return t;
    }
    // Delegate calls land on the USB queue or on the main thread, depending on the settings, so
    // both are emptied before a test looks at the recorder. The USB queue goes first: whatever it
    // posts to the main thread is then delivered by the second step.
    static void settle()
    {
        DelegateQueues::usb()->waitForIdle();
        drainEvents();
    }

    // Declared first and so destroyed last: the debug rules stay in force while the transports
    // below are torn down.
    DebugLines debug;
    std::shared_ptr<FakeHidBackend> backend = std::make_shared<FakeHidBackend>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<DeviceUsbTransport>> transports;
};

TEST_F(UsbHid, MatchesOnlyWhenVendorProductUsagePageAndUsageAllAgree)
{
    struct Case {
        const char* name;
        quint16 vendor, product, page, usage;
        bool matches;
    };
    // Each row after the first changes exactly one number, so a failing row names the field that
    // is not being compared.
    const QList<Case> cases{
        {"all four", 0x04D8, 0xF12D, 0xFF00, 1, true},
        {"other vendor", 0x04D9, 0xF12D, 0xFF00, 1, false},
        {"other product", 0x04D8, 0xF12E, 0xFF00, 1, false},
        {"other usage page", 0x04D8, 0xF12D, 0x0001, 1, false},
        {"other usage", 0x04D8, 0xF12D, 0xFF00, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->clear();
        auto t = make();
        t->connect();
        const HidDeviceInfo d = backend->plug(c.vendor, c.product, c.page, c.usage);
        settle();
        EXPECT_EQ(recorder->count("connected"), c.matches ? 1 : 0);
        EXPECT_EQ(t->connected(), c.matches);
        // The device has to go before the next case. Left plugged in, the matching device of the
        // first row would be bound by the second row's connect(), and its count would be 1 instead
        // of 0. The settle() below flushes the removal event, so the next clear() drops it.
        backend->unplug(d);
        t->disconnect(std::nullopt);
        settle();
    }
}

TEST_F(UsbHid, AnArrivalBindsTheDeviceAndARemovalLetsItGo)
{
    DiagnosticCapture log;
    auto t = make();
    // False means only that no device is bound now. The transport keeps watching, which is why the
    // plug() below binds without a second connect().
    EXPECT_FALSE(t->connect()); // nothing plugged in yet
    EXPECT_FALSE(t->connected());
    EXPECT_EQ(t->status(), "Disconnected");

    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    // Checked before settle() on purpose: the binding is done by the time plug() returns, and only
    // the delegate call waits in a queue.
    ASSERT_TRUE(t->hidDevice().has_value());
    EXPECT_EQ(t->hidDevice()->id, d.id);
    EXPECT_TRUE(t->connected());
    EXPECT_EQ(t->status(), "Connected");
    // The line prints the numbers in hex without leading zeros, so 0x04D8 appears as 4d8.
    EXPECT_EQ(log.count("USB Device 4d8:f12d connected"), 1);
    settle();
    ASSERT_EQ(recorder->events(), QStringList{"connected"});
    const auto connected = recorder->named("connected").front();
    EXPECT_TRUE(connected.success);
    EXPECT_FALSE(connected.error.has_value());
    EXPECT_NE(connected.thread, std::this_thread::get_id()); // on the USB delegate queue

    // Removal also takes effect at once. The delegate learns of it after the next settle().
    backend->unplug(d);
    EXPECT_FALSE(t->hidDevice().has_value());
    EXPECT_FALSE(t->connected());
    settle();
    EXPECT_EQ(recorder->events(), (QStringList{"connected", "disconnected"}));

    // Plugged in again: bound again, without a new connect().
    backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    settle();
    EXPECT_EQ(recorder->count("connected"), 2);
}

TEST_F(UsbHid, ADevicePresentAtConnectIsBoundThen)
{
    backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    auto t = make(DeviceTransportType(kpod(true)));
    // With the device already present, connect() binds it and answers true, unlike the false it
    // gives while waiting for an arrival.
    EXPECT_TRUE(t->connect());
    EXPECT_TRUE(t->connected());
    settle();
    ASSERT_EQ(recorder->count("connected"), 1);
    EXPECT_EQ(recorder->named("connected").front().thread, std::this_thread::get_id()); // the main queue asked for
}

TEST_F(UsbHid, InputReportsReachTheDelegateWholeAndInOrder)
{
    auto t = make();
    t->connect();
    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    QList<QByteArray> sent;
    // The lengths run from a single byte to far more than the default 8-byte output report, so a
    // cut, split or merged report shows up. The contents depend on the length too: the 8-byte
    // report starts 8, 15, 22, and the 64-byte one starts 64, 71, 78.
    for (int n : {1, 8, 64, 4096}) {
        QByteArray report(n, '\0');
        for (int i = 0; i < n; ++i)
            report[i] = char(i * 7 + n);
        sent << report;
        // No settle() between the reports, so several can be waiting at once and their order is
        // really tested.
        backend->report(d, report);
    }
    settle();
    const auto data = recorder->named("data");
    ASSERT_EQ(data.size(), sent.size());
    for (qsizetype i = 0; i < sent.size(); ++i)
        EXPECT_EQ(data[size_t(i)].data, sent[i]) << "report " << i;
}

TEST_F(UsbHid, TwoMatchingDevicesTheLastMatchedTakesTheSends)
{
    auto t = make();
    t->connect();
    const HidDeviceInfo first = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    // The second device has a 4-byte output report where the first has the default of 8, so the
    // length of a written report tells which of the two received it.
    const HidDeviceInfo second = backend->plug(0x04D8, 0xF12D, 0xFF00, 1, FakeHidBackend::vendorDescriptor(4));
    settle();
    EXPECT_EQ(recorder->count("connected"), 2);
    ASSERT_TRUE(t->sendData(QByteArray("\x01", 1)));
    ASSERT_EQ(backend->written().size(), 1);
    EXPECT_EQ(backend->written().front().size(), 1 + 4); // the second device's 4-byte report

    // The bound device is the second one, yet removing the first also clears the binding. Sends
    // then fail although the second is still plugged in, while its input reports go on reaching
    // the delegate.
    backend->unplug(first); // either removal lets the bound device go
    EXPECT_FALSE(t->connected());
    EXPECT_FALSE(t->sendData(QByteArray("\x01", 1)));
    backend->report(second, "still here");
    settle();
    EXPECT_EQ(recorder->received(), QByteArray("still here"));
}

TEST_F(UsbHid, SendingWithoutADeviceFailsAndSaysSoEachTime)
{
    DiagnosticCapture log;
    auto t = make();
    t->connect();
    EXPECT_FALSE(t->sendData(QByteArray("\x05", 1)));
    EXPECT_FALSE(t->sendData(QByteArray("\x05", 1)));
    // Two sends, two lines: this message is not held back after its first use, unlike the
    // permission and watch errors further down.
    EXPECT_EQ(log.count("Why is sendData(_:) called without a valid hidDevice?"), 2);
    EXPECT_TRUE(backend->written().isEmpty());
}

TEST_F(UsbHid, DataGoesOutAsTheFirstOutputReportPaddedToItsLength)
{
    struct Case {
        const char* name;
        QByteArray descriptor;
        QByteArray data;
        QByteArray written; // report ID first
    };
    // fromHex() skips characters that are not hex digits, so the space in the string does no harm.
    // This descriptor has a numbered output report of three data bytes, so the single byte aa goes
    // out as 05 aa 00 00.
    const QByteArray numbered = QByteArray::fromHex("0600ff0901a10185017508950209018102850575089503090191 02c0");
    const QList<Case> cases{
        {"unnumbered, padded", FakeHidBackend::vendorDescriptor(), QByteArray::fromHex("0102"),
         QByteArray::fromHex("000102000000000000")},
        {"unnumbered, whole", FakeHidBackend::vendorDescriptor(), QByteArray::fromHex("0102030405060708"),
         QByteArray::fromHex("000102030405060708")},
        {"empty data sends zeros", FakeHidBackend::vendorDescriptor(), QByteArray(), QByteArray(9, '\0')},
        {"numbered report 5", numbered, QByteArray::fromHex("aa"), QByteArray::fromHex("05aa0000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A backend per case keeps written() down to that case's one report and leaves a single
        // device to bind. The transport is not in the fixture's list, hence the disconnect() at
        // the end of the loop.
        auto local = std::make_shared<FakeHidBackend>();
        auto t = std::make_shared<DeviceUsbTransport>(DeviceTransportType(kpod()), local);
        t->connect();
        local->plug(0x04D8, 0xF12D, 0xFF00, 1, c.descriptor);
        // No settle() is needed before sending, because plug() has already bound the device.
        EXPECT_TRUE(t->sendData(c.data));
        ASSERT_EQ(local->written().size(), 1);
        EXPECT_EQ(local->written().front().toHex(), c.written.toHex());
        t->disconnect(std::nullopt);
    }
}

TEST_F(UsbHid, SendFailuresAnswerFalseWithTheirLine)
{
    DiagnosticCapture log;
    auto t = make();
    t->connect();
    // The boot mouse of HID 1.11: no output element.
    const QByteArray mouse = QByteArray::fromHex(
        "05010902a1010901a100050919012903150025019503750181029501750581010501093009311581257f750895028106c0c0");
    // The mouse matches because plug() is told the four identity numbers; the descriptor counts
    // only once something is to be sent. It is unplugged again so that the next device is the only
    // one.
    const HidDeviceInfo m = backend->plug(0x04D8, 0xF12D, 0xFF00, 1, mouse);
    EXPECT_FALSE(t->sendData(QByteArray("\x01", 1)));
    EXPECT_EQ(log.count("HIDManager::sendData: No output elements found"), 1);
    backend->unplug(m);

    backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    backend->setWriteError(5); // EIO
    EXPECT_FALSE(t->sendData(QByteArray("\x01", 1)));
    EXPECT_EQ(log.count("HIDManager::sendData: IOHIDDeviceSetValue error: 0x00000005"), 1);

    // The write error is cleared first, so that the refusal below can come only from the length: 9
    // bytes against a report of 8.
    backend->setWriteError(0);
    EXPECT_FALSE(t->sendData(QByteArray(9, 'x'))); // longer than the 8-byte report: refused, not cut
    EXPECT_EQ(log.count("9 bytes do not fit the 8-byte output report"), 1);
    // None of the three failed sends left a report behind, not even a shortened one.
    EXPECT_TRUE(backend->written().isEmpty());
}

TEST_F(UsbHid, DescriptionsNameVendorAndProduct)
{
    // Numbers are printed without padding, 0x04D8 as 0x4d8, and settings without USB numbers give
    // question marks. The backslash between the question marks keeps them from forming a trigraph:
    // two of them before a closing parenthesis stand for a square bracket where trigraphs are
    // enabled.
    const QList<std::pair<DeviceTransportType, QString>> cases{
        {DeviceTransportType(kpod()), "USB(VID=0x4d8, PID=0xf12d)"},
        {DeviceTransportType(UsbSettings{0x5F3, 0x405, 1, 6, false}), "USB(VID=0x5f3, PID=0x405)"},
        {DeviceTransportType(SerialPortSettings{}), "USB(VID=?\?, PID=?\?)"},
    };
    for (const auto& [settings, text] : cases) {
        DeviceUsbTransport t(settings, backend);
        EXPECT_EQ(t.description(), text);
        EXPECT_EQ(t.transportDescription(), "USB");
    }
}

TEST_F(UsbHid, SettingsOfAnotherKindTakeNoNewDeviceButRemovalsAndReportsArrive)
{
    auto other = make(DeviceTransportType(SerialPortSettings{}));
    EXPECT_FALSE(other->connect());
    // With settings of another kind, connect() returns before it registers a watcher with the
    // backend.
    EXPECT_EQ(backend->watcherCount(), 0);

    auto t = make();
    t->connect();
    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    settle();
    recorder->clear();
    // The settings change under a bound device. Matching uses the new ones, so the device plugged
    // next brings no "connected" event, while the device already bound still delivers its report
    // and its removal.
    t->setSettings(DeviceTransportType(SerialPortSettings{}));
    const HidDeviceInfo later = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    backend->report(d, "knob");
    backend->unplug(d);
    settle();
    EXPECT_EQ(recorder->names(), (QStringList{"data", "disconnected"}));
    // kpod() asked for the USB queue, but the calls land on the main thread: the queue follows the
    // settings in force when the event comes, and serial settings do not ask for the USB queue.
    for (const auto& c : recorder->calls())
        EXPECT_EQ(c.thread, std::this_thread::get_id()); // on the main queue
    EXPECT_FALSE(t->hidDevice().has_value());
    (void)later;
}

TEST_F(UsbHid, WithoutPermissionConnectFailsNamingTheUdevRule)
{
    DiagnosticCapture log;
    // Makes opening fail while the device stays visible, which is what a user without the udev
    // rule meets. The delegate hears nothing of it; only the log does.
    backend->setOpenOutcome({HidBackend::OpenResult::notPermitted, "Permission denied"});
    backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    auto t = make();
    EXPECT_FALSE(t->connect());
    EXPECT_EQ(log.count("HIDManager::findDevice: "), 1);
    EXPECT_TRUE(log.contains("permission denied"));
    EXPECT_TRUE(log.contains("70-quorvellogger-hid.rules"));
    EXPECT_FALSE(t->connect()); // still refused, said once
    EXPECT_EQ(log.count("HIDManager::findDevice: "), 1);
    settle();
    EXPECT_TRUE(recorder->calls().empty());

    // Once the rule is in place, the next connect() takes the device.
    backend->setOpenOutcome({});
    // The device was never unplugged, so connect() has to try again to open it and must not
    // remember the earlier refusal.
    EXPECT_TRUE(t->connect());
    settle();
    EXPECT_EQ(recorder->count("connected"), 1);
}

TEST_F(UsbHid, DevicesThatCannotBeFollowedAreReportedOnce)
{
    DiagnosticCapture log;
    // Here watching itself fails, before any device is involved. Both calls to connect() answer
    // false, but the reason is logged once.
    backend->setWatchOutcome({HidBackend::OpenResult::failed, "no udev"});
    auto t = make();
    EXPECT_FALSE(t->connect());
    EXPECT_FALSE(t->connect());
    EXPECT_EQ(log.count("HIDManager::findDevice: USB HID devices cannot be followed: no udev"), 1);
}

TEST_F(UsbHid, DisconnectStopsMatchingAndReportingAndLetsTheTransportGo)
{
    // Built directly and not through make(), because the fixture's list would hold a second
    // reference and the weak pointer at the end could never expire.
    auto t = std::make_shared<DeviceUsbTransport>(DeviceTransportType(kpod()), backend);
    t->setDelegate(recorder);
    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    ASSERT_TRUE(t->connect());
    settle();
    EXPECT_TRUE(t->disconnect(std::nullopt));
    EXPECT_EQ(t->status(), "Disconnected");
    EXPECT_FALSE(t->connected());
    // Both counts must fall to zero: a watcher left behind would go on matching, and an open
    // device would go on reporting.
    EXPECT_EQ(backend->watcherCount(), 0);
    EXPECT_EQ(backend->openCount(), 0);
    recorder->clear();
    backend->report(d, "after");
    backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    settle();
    EXPECT_TRUE(recorder->calls().empty());

    std::weak_ptr<DeviceUsbTransport> weak = t;
    t.reset();
    EXPECT_TRUE(weak.expired()); // no hold on itself remains
}

TEST_F(UsbHid, TheFactoryMakesAUsbTransportOverTheInstalledBackend)
{
    // The current backend is shared by the whole process, so the previous one is kept and put back
    // at the end of the test.
    std::shared_ptr<HidBackend> previous = HidBackend::setCurrent(backend);
    std::shared_ptr<DeviceTransport> t = DeviceTransportType(kpod()).makeTransport();
    ASSERT_NE(dynamic_cast<DeviceUsbTransport*>(t.get()), nullptr);
    t->setDelegate(recorder);
    t->connect(); // the HID manager is made here, over the backend installed now
    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    backend->report(d, QByteArray::fromHex("0102"));
    settle();
    EXPECT_EQ(recorder->names(), (QStringList{"connected", "data"}));
    t->disconnect(std::nullopt);
    HidBackend::setCurrent(previous);
}

TEST_F(UsbHid, ArrivalsReportsAndSendsFromSeveralThreadsStayWhole)
{
    auto t = make();
    t->connect();
    const HidDeviceInfo d = backend->plug(0x04D8, 0xF12D, 0xFF00, 1);
    constexpr int kThreads = 4;
    constexpr int kReports = 200;
    std::vector<std::thread> threads;
    for (int n = 0; n < kThreads; ++n)
        threads.emplace_back([&, n] {
            for (int i = 0; i < kReports; ++i) {
                // Each thread fills its reports with its own number, so bytes from two threads
                // mixed in one report would differ from each other.
                backend->report(d, QByteArray(8, char(n)));
                if (i % 50 == 0) {
                    // Plugged on passes 0, 50, 100 and 150 of each thread. Usage 2 does not match,
                    // so neither the arrival nor the removal may disturb the bound device.
                    const HidDeviceInfo extra = backend->plug(0x04D8, 0xF12D, 0xFF00, 2); // not matching
                    backend->unplug(extra);
                }
                (void)t->sendData(QByteArray(2, char(n)));
                (void)t->connected();
            }
        });
    for (auto& th : threads)
        th.join();
    settle();
    const auto data = recorder->named("data");
    // 4 threads with 200 reports each give 800. The same total is expected of the writes below,
    // which shows that no send failed or was lost while devices came and went.
    ASSERT_EQ(int(data.size()), kThreads * kReports);
    for (const auto& c : data)
        EXPECT_EQ(c.data, QByteArray(8, c.data.at(0)));
    EXPECT_EQ(backend->written().size(), kThreads * kReports);
}

} // namespace
