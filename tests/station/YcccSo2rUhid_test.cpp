// The SO2R box through the system's real HID path (hidapi on hidraw, udev hot-plug), where the
// kernel's user-space HID driver is at hand: a virtual box with numbered two-byte reports is
// found, the plug-in queries arrive as its output reports, and its input report reaches the box
// with the report-ID byte taken off.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/uhid.h>
#include <unistd.h>

#include "io/HidBackend.h"
#include "messages/MorseKeyerController.h"
#include "radio/RadioTestSupport.h"
#include "station/YcccSo2rBox.h"
#include "station/YcccSo2rController.h"
#include "support/TestProfile.h"

using namespace radiotest;

namespace {

// Vendor page, report 1: two input bytes and two output bytes.
QByteArray boxDescriptor()
{
    return QByteArray::fromHex("0600ff0901a1018501150026ff007508950209018102950209019102c0");
}

class UhidBox {
public:
    bool create(QString* why)
    {
        m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        const QByteArray descriptor = boxDescriptor();
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        std::strncpy(reinterpret_cast<char*>(ev.u.create2.name), "QuorvelLogger test SO2R box",
                     sizeof ev.u.create2.name - 1);
        std::memcpy(ev.u.create2.rd_data, descriptor.constData(), size_t(descriptor.size()));
        ev.u.create2.rd_size = quint16(descriptor.size());
        ev.u.create2.bus = 0x03; // BUS_USB
        ev.u.create2.vendor = 0x16C0;
        ev.u.create2.product = 0x065E;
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
    // The output reports written to the device so far, each "cc vv" (report number left off).
    QStringList outputs()
    {
        uhid_event ev{};
        while (::read(m_fd, &ev, sizeof ev) > 0) {
            if (ev.type != UHID_OUTPUT)
                continue;
            QByteArray data(reinterpret_cast<const char*>(ev.u.output.data), ev.u.output.size);
            if (data.size() == 3)
                data.remove(0, 1);
            m_outputs << QString::fromLatin1(data.toHex(' '));
        }
        return m_outputs;
    }
    ~UhidBox()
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
    QStringList m_outputs;
};

} // namespace

TEST(So2rRealHid, AVirtualBoxIsFoundQueriedAndHeard)
{
    if (!QFileInfo::exists("/dev/uhid"))
        GTEST_SKIP() << "no /dev/uhid on this machine (no uhid module or a container without it): no virtual HID "
                        "device can be made";
    TestProfile profile;
    MorseKeyerController::registerDefaults();
    YcccSo2rController::registerDefaults();
    UhidBox device;
    QString why;
    ASSERT_TRUE(device.create(&why)) << why.toStdString();
    YcccSo2rBox box(HidBackend::makeSystemBackend());
    // The hidraw node appears a moment after the device is made: by the monitor or a new start.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!box.isAvailable()) {
                box.stop();
                box.start();
            }
            return box.isAvailable();
        },
        5000));
    const QStringList plugIn{"00 00", "01 01", "00 30", "00 32", "00 31", "00 33", "00 34", "00 35",
                             "30 00", "34 30", "35 31"};
    ASSERT_TRUE(waitUntil([&] { return device.outputs().size() >= plugIn.size(); }, 5000));
    EXPECT_EQ(device.outputs().mid(0, plugIn.size()), plugIn);
    ASSERT_TRUE(device.input(QByteArray::fromHex("010025")));
    EXPECT_TRUE(waitUntil([&] { return box.firmwareVersionString() == QStringLiteral("Box firmware 2.5"); }, 5000));
    box.stop();
    drainEvents();
}
