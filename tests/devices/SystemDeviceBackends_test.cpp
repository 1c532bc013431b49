// The USB HID and MIDI transports as the program makes them, over the system's own hidapi,
// udev and ALSA sequencer: without devices they say so once and fail, and a uhid device with
// the K-Pod's identity (where /dev/uhid exists) is found and heard.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include "DevicesTestSupport.h"
#include "devices/DevicePrototypes.h"
#include "io/DeviceMidiTransport.h"
#include "io/DeviceUsbTransport.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeHidBackend.h"

namespace {
using devicetest::Recorder;
using devicetest::drainEvents;
using devicetest::waitUntil;

// The system's HID backend and MIDI manager for the test's time, whatever another test left.
class SystemBackends : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHid = HidBackend::setCurrent(nullptr);
        previousMidi = MIDIConnectionManager::setShared(nullptr);
    }
    void TearDown() override
    {
        HidBackend::setCurrent(previousHid);
        MIDIConnectionManager::setShared(previousMidi);
    }
    std::shared_ptr<HidBackend> previousHid;
    std::shared_ptr<MIDIConnectionManager> previousMidi;
};

TEST_F(SystemBackends, WithoutTheDevicesEachTransportSaysSoOnceAndFails)
{
    // An identity no device has, so the outcome is the same on any machine.
    const UsbSettings nowhere{0x04D8, 0xF12D, 0xFF00, 0x7E57, true};
    DiagnosticCapture log;
    std::shared_ptr<DeviceTransport> usb = DeviceTransportType(nowhere).makeTransport();
    ASSERT_NE(dynamic_cast<DeviceUsbTransport*>(usb.get()), nullptr);
    EXPECT_FALSE(usb->connect());
    EXPECT_EQ(log.captured().size(), 1) << log.captured().join('\n').toStdString();
    EXPECT_FALSE(usb->connect());
    EXPECT_EQ(log.captured().size(), 1) << log.captured().join('\n').toStdString();
    usb->disconnect(std::nullopt);

    const bool sequencer = QFileInfo::exists("/dev/snd/seq");
    DiagnosticCapture midiLog;
    std::shared_ptr<DeviceTransport> midi =
        DeviceTransportType(MidiSettings{"No such controller 7E57", "test", true}).makeTransport();
    ASSERT_NE(dynamic_cast<DeviceMidiTransport*>(midi.get()), nullptr);
    EXPECT_FALSE(midi->connect());
    // Without a sequencer the start failure is the one line; with one, the absent source says nothing.
    EXPECT_EQ(midiLog.count("MIDI Startup Error"), sequencer ? 0 : 1) << midiLog.captured().join('\n').toStdString();
    const int lines = int(midiLog.captured().size());
    EXPECT_FALSE(midi->connect());
    EXPECT_EQ(midiLog.captured().size(), lines);
    midi->disconnect(std::nullopt);
    drainEvents();
}

// A virtual HID device made through /dev/uhid, with the K-Pod's identity.
class UhidDevice {
public:
    bool create(const QByteArray& descriptor, QString* why)
    {
        m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (m_fd < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::strncpy(reinterpret_cast<char*>(ev.u.create2.name), "QuorvelLogger test K-Pod", sizeof ev.u.create2.name - 1);
        std::memcpy(ev.u.create2.rd_data, descriptor.constData(), size_t(descriptor.size()));
        ev.u.create2.rd_size = quint16(descriptor.size());
        ev.u.create2.bus = 0x03; // BUS_USB
        ev.u.create2.vendor = 0x04D8;
        ev.u.create2.product = 0xF12D;
        if (::write(m_fd, &ev, sizeof ev) != ssize_t(sizeof ev)) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    bool input(const QByteArray& report)
    {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = quint16(report.size());
        std::memcpy(ev.u.input2.data, report.constData(), size_t(report.size()));
        return ::write(m_fd, &ev, sizeof ev) == ssize_t(sizeof ev);
    }
    ~UhidDevice()
    {
        if (m_fd >= 0) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            (void)!::write(m_fd, &ev, sizeof ev);
            ::close(m_fd);
        }
    }

private:
    int m_fd = -1;
};

TEST_F(SystemBackends, AUhidKPodIsFoundAndItsReportReachesTheDelegate)
{
    if (!QFileInfo::exists("/dev/uhid"))
        GTEST_SKIP() << "no /dev/uhid on this machine (no uhid module or a container without it): no virtual HID "
                        "device can be made";
    UhidDevice device;
    QString why;
    ASSERT_TRUE(device.create(FakeHidBackend::vendorDescriptor(), &why)) << why.toStdString();
    auto recorder = std::make_shared<Recorder>();
    std::shared_ptr<DeviceTransport> t = DeviceTransportType(KPod::usbSettings()).makeTransport();
    t->setDelegate(recorder);
    // The hidraw node appears a moment after the device is made: by the monitor or a later connect().
    ASSERT_TRUE(waitUntil([&] { return t->connected() || t->connect(); }, 5000));
    const QByteArray report = QByteArray::fromHex("0102030405060708");
    ASSERT_TRUE(device.input(report));
    ASSERT_TRUE(waitUntil([&] { return recorder->received() == report; }, 5000));
    t->disconnect(std::nullopt);
    drainEvents();
}

} // namespace
