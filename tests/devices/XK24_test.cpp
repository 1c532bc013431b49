// The package's XK-24 keypad over the USB HID transport and a scripted HID system: the paced
// command queue under a hand-moved clock, the descriptor, key changes and refused reports.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include "DevicesTestSupport.h"
#include "devices/DeviceRegistry.h"
#include "devices/xk24/XK24.h"
#include "io/HidBackend.h"
#include "platform/SystemBeep.h"
#include "support/FakeClock.h"
#include "support/FakeHidBackend.h"

namespace {
using devicetest::DiagnosticCapture;
using devicetest::drainEvents;
using namespace XK24Reports;

// Turns each callback into a line of text, so one list comparison checks both what was reported
// and in which order. Button lines give the row before the column.
class Events : public XK24Delegate {
public:
    void xk24Added(XK24&) override { lines << "added"; }
    void xk24Removed(XK24&) override { lines << "removed"; }
    void xk24Initialized(XK24&, const DeviceInfo& info) override
    {
        lines << QStringLiteral("initialized %1x%2").arg(info.maxColumns).arg(info.maxRows);
    }
    void xk24ButtonEvent(XK24&, quint8 row, quint8 column, KeyState event) override
    {
        lines << QStringLiteral("(%1, %2, %3)").arg(row).arg(column).arg(text(event));
    }
    QStringList lines;
};

// A 32-byte report: unit 0, the code, then the given bytes from byte 2 on.
QByteArray report(quint8 code, std::initializer_list<int> from2 = {})
{
    // Bytes that are not given stay zero. There is room for 30 values, from byte 2 to byte 31; the
    // loop does not check this.
    QByteArray r(32, '\0');
    r[1] = char(code);
    int i = 2;
    for (int v : from2)
        r[i++] = char(v);
    return r;
}

// The keypad's descriptor: mode PID1, 4 columns, 6 rows, green status light, version 12.
QByteArray descriptor(int columns = 4, int rows = 6)
{
    // The values land from byte 2 on: the mode in byte 2, columns in byte 7, rows in byte 8, the
    // status light in byte 9 and the version in byte 10. The closing 5 is read back as the product
    // ID.
    QByteArray r = report(0xD6, {2, 0, 0, 0, 0, columns, rows, 0x40, 12, 0, 0x05});
    return r;
}

class XK24Test : public ::testing::Test {
protected:
    // The clock, the HID backend and the beep are process-wide hooks, so they are replaced before
    // a test makes its first keypad. The earlier backend and sounder are kept for TearDown().
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true"));
        Clock::setShared(&clock);
        previousHid = HidBackend::setCurrent(hid);
        previousBeep = SystemBeep::setSounder([this] { ++beeps; });
    }
    void TearDown() override
    {
        for (auto& k : devices) {
            // The delegate is taken away first, so disconnecting adds no more lines. The keypads
            // are then settled and released while the fake clock and backend are still installed,
            // and only after that are the hooks put back.
            k->setDelegate(nullptr);
            k->disconnect();
        }
        settle();
        devices.clear();
        SystemBeep::setSounder(previousBeep);
        HidBackend::setCurrent(previousHid);
        Clock::setShared(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }
    static void settle()
    {
        DelegateQueues::usb()->waitForIdle();
        drainEvents();
    }
    // Gives a keypad that is connected but has not yet asked for its descriptor, since the clock
    // has not moved. The device is plugged in once per test, with a 35-byte output report: the
    // command byte and 34 data bytes.
    std::shared_ptr<XK24> connected()
    {
        auto k = std::make_shared<XK24>(false);
        k->setDelegate(&events);
        devices.push_back(k);
        if (!plugged)
            device = hid->plug(0x05F3, 0x0405, 0x0C, 1, FakeHidBackend::vendorDescriptor(35));
        plugged = true;
        EXPECT_TRUE(k->connect());
        // The keypad's settings ask for the main queue, so its availability is checked only after
        // pending events have run.
        settle();
        EXPECT_EQ(k->availability(), ConnectedStatus::connected);
        return k;
    }
    // The output reports written since the last look, without their report number.
    QList<QByteArray> newWrites()
    {
        // The backend keeps all reports it was ever given. The index in seen marks how far earlier
        // calls have looked, so each call returns only what came since, and calling it without
        // using the result discards those writes.
        const QList<QByteArray> all = hid->written();
        QList<QByteArray> out;
        for (qsizetype i = seen; i < all.size(); ++i)
            out << all[i].mid(1);
        seen = all.size();
        return out;
    }
    void send(const QByteArray& bytes)
    {
        hid->report(device, bytes);
        settle();
    }
    // Connected, the descriptor asked for and answered.
    std::shared_ptr<XK24> initialized()
    {
        // One tick sends the descriptor request, newWrites() throws that report away, and the
        // answer completes the start. The lines are cleared last, so tests begin after "added" and
        // "initialized".
        auto k = connected();
        clock.advance(XK24::commandProcessInterval);
        newWrites();
        send(descriptor());
        events.lines.clear();
        return k;
    }

    FakeClock clock;
    std::shared_ptr<FakeHidBackend> hid = std::make_shared<FakeHidBackend>();
    std::shared_ptr<HidBackend> previousHid;
    SystemBeep::Sounder previousBeep;
    int beeps = 0;
    // Keypads hold a plain pointer to this object. It is declared before the device list and so
    // outlives it.
    Events events;
    std::vector<std::shared_ptr<XK24>> devices;
    HidDeviceInfo device;
    bool plugged = false;
    qsizetype seen = 0;
};

TEST_F(XK24Test, IdentityAndUsbSettings)
{
    XK24 k(false);
    EXPECT_EQ(k.deviceType(), DeviceType::XK24Keypad);
    EXPECT_EQ(k.imageName(), "keyboard");
    EXPECT_EQ(k.make(), "P.I. Engineering");
    EXPECT_EQ(k.model(), "XK-24");
    EXPECT_EQ(k.transportSettings().usbSettings(), std::optional(UsbSettings{0x05F3, 0x0405, 0x0C, 1, true}));
    EXPECT_EQ(k.supportedTransportTypes(), QList<DeviceTransportType::TypeID>{DeviceTransportType::TypeID::usb});
    // The firmware version comes from the descriptor, so a keypad that was never connected has
    // none.
    EXPECT_FALSE(k.firmwareVersion());
    EXPECT_FALSE(k.flashPeriodInSec());
    EXPECT_EQ(k.greenState(), 0);
    EXPECT_EQ(XK24::makePacket(Command::Reboot).description(), "CMD=Reboot DATA=[" + QStringList(34, "0x00").join(", ") + "]");
}

TEST_F(XK24Test, ConnectingAsksForTheDescriptorAtTheFirstTickAndPacesTheQueue)
{
    auto k = connected();
    EXPECT_EQ(events.lines, QStringList{"added"});
    // Connecting only queues the request. Nothing is written until the command timer fires for the
    // first time.
    EXPECT_TRUE(newWrites().isEmpty());
    clock.advance(XK24::commandProcessInterval);
    EXPECT_EQ(newWrites(), QList<QByteArray>{QByteArray(1, char(0xD6)) + QByteArray(34, '\0')});

    for (int i = 0; i < 10; ++i) {
        // Ten packets are queued at once, each with its position as first data byte, so the loop
        // below can tell that every tick sends exactly one and that they leave in the order they
        // were queued.
        XK24::CmdPkt p = XK24::makePacket(Command::EnableBacklightsByIndex);
        p.data[0] = char(i);
        k->enqueue(p);
    }
    for (int tick = 0; tick < 10; ++tick) {
        clock.advance(XK24::commandProcessInterval);
        const QList<QByteArray> w = newWrites();
        ASSERT_EQ(w.size(), 1) << tick;
        EXPECT_EQ(quint8(w[0][0]), 0xB5);
        EXPECT_EQ(w[0][1], char(tick));
    }
    // Five further ticks with an empty queue must write nothing, neither a repeat nor a filler.
    clock.advance(XK24::commandProcessInterval * 5);
    EXPECT_TRUE(newWrites().isEmpty());
}

TEST_F(XK24Test, KeyChangesFollowTheDescriptor)
{
    auto k = connected();
    {
        DiagnosticCapture diag;
        // Without a descriptor the number of columns and rows is unknown, so the key bytes cannot
        // be read and the report is dropped.
        send(report(0x00, {0, 0x04}));
        EXPECT_TRUE(diag.contains("No Descriptor info available yet. Ignoring General Input packet"));
    }
    clock.advance(XK24::commandProcessInterval);
    send(descriptor());
    EXPECT_EQ(events.lines, (QStringList{"added", "initialized 4x6"}));
    EXPECT_EQ(k->firmwareVersion(), QStringLiteral("12"));
    ASSERT_TRUE(k->info());
    EXPECT_EQ(k->info()->statusLedState, StatusLedColor::GreenOn);
    EXPECT_EQ(k->info()->productId, 5);
    events.lines.clear();

    // The first report names only the keys that are down.
    send(report(0x00, {0x01, 0, 0, 0x20}));
    // Each column has one byte, starting at byte 2, and the bit number is the row. So 0x01 in the
    // first byte is row 0 of column 0, and 0x20, bit 5, in the fourth byte is row 5 of column 3.
    EXPECT_EQ(events.lines, (QStringList{"(0, 0, KeyDown)", "(5, 3, KeyDown)"}));
    events.lines.clear();
    send(report(0x00));
    EXPECT_EQ(events.lines, (QStringList{"(0, 0, KeyUp)", "(5, 3, KeyUp)"}));
    events.lines.clear();
    // The same state twice gives no event: only differences from the previous report are
    // announced.
    send(report(0x00));
    EXPECT_TRUE(events.lines.isEmpty());
    // A report with code 0x02 is compared with the same previous state as one with code 0x00. The
    // key pressed here, bit 2 of column 1, is released by the next report.
    send(report(0x02, {0, 0x04}));
    send(report(0x00, {0, 0}));
    EXPECT_EQ(events.lines, (QStringList{"(2, 1, KeyDown)", "(2, 1, KeyUp)"}));
}

TEST_F(XK24Test, ResetAndDisconnection)
{
    {
        auto idle = std::make_shared<XK24>(false);
        DiagnosticCapture diag;
        // Without a connection reset() only logs. Nothing is queued, or the command would be sent
        // at some later connection.
        idle->reset();
        EXPECT_EQ(diag.captured(), QStringList{"No XK-24 is connected. Unable to reset"});
        EXPECT_TRUE(idle->commandQueue().empty());
    }
    auto k = initialized();
    k->reset();
    clock.advance(XK24::commandProcessInterval);
    EXPECT_EQ(newWrites(), QList<QByteArray>{QByteArray(1, char(0xEE)) + QByteArray(34, '\0')});

    send(report(0x00, {0, 0x04}));
    // Queued but not yet sent when the connection ends. Disconnecting drops the descriptor and the
    // key state but keeps the queue, so its size is still 1.
    k->enqueue(XK24::makePacket(Command::ToggleAllBacklights));
    k->disconnect();
    settle();
    EXPECT_EQ(events.lines, (QStringList{"(2, 1, KeyDown)", "removed"}));
    EXPECT_FALSE(k->info());
    EXPECT_FALSE(k->prevState());
    EXPECT_EQ(k->commandQueue().size(), 1u);
    // Four ticks without a write show that the timer no longer serves the queue while the keypad
    // is disconnected.
    clock.advance(XK24::commandProcessInterval * 4);
    EXPECT_TRUE(newWrites().isEmpty());

    // Connected again: the packet left in the queue goes first, then the descriptor request,
    // one per tick from one timer.
    ASSERT_TRUE(k->connect());
    settle();
    clock.advance(XK24::commandProcessInterval);
    QList<QByteArray> w = newWrites();
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(quint8(w[0][0]), 0xB8);
    clock.advance(XK24::commandProcessInterval);
    w = newWrites();
    ASSERT_EQ(w.size(), 1);
    EXPECT_EQ(quint8(w[0][0]), 0xD6);
    EXPECT_TRUE(k->commandQueue().empty());
    // A key held before the disconnection is news again.
    events.lines.clear();
    send(descriptor());
    // This is the report sent before the disconnection. It gives KeyDown again because the
    // previous key state was dropped; had it been kept, there would be no difference to announce.
    send(report(0x00, {0, 0x04}));
    EXPECT_EQ(events.lines, (QStringList{"initialized 4x6", "(2, 1, KeyDown)"}));
}

TEST_F(XK24Test, BadReportsAreRefusedWithTheirMessage)
{
    auto k = initialized();
    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
        int beeps;
    };
    // The bounds follow from the report: after two leading bytes, 30 of the 32 remain for columns,
    // so 31 are refused. 16 columns of 8-bit rows pass that check, but 16 × 16 is 256 keys, one
    // over the limit. The last number in each row is how many beeps the refusal makes.
    const Case cases[] = {
        {"31 bytes", report(0).first(31), "fromData(_:info:): Found incorrect number of bytes 31 (expected 32", 0},
        {"33 bytes", report(0) + '\0', "fromData(_:info:): Found incorrect number of bytes 33 (expected 32", 0},
        {"program switch", report(0x01, {0x04}), "Unsupported command GeneralRespProgSwitch: [0x00, 0x01, 0x04", 1},
        {"unknown code", report(0x7F), "Unable to decode command byte 127", 0},
        {"one byte", QByteArray(1, '\0'), "Not enough data to decode a command: [0x00]", 0},
        {"empty", QByteArray(), "Unexpected XK-24 data of length 0", 0},
        {"31 columns", descriptor(31, 6), "Found 31 columns (at most 30 fit a report)", 1},
        {"256 keys", descriptor(16, 16), "Found 256 keys (at most 255)", 1},
        {"bad mode", report(0xD6, {9}), "Found invalid mode value: 9", 1},
        {"bad status light", report(0xD6, {2, 0, 0, 0, 0, 4, 6, 0x41}), "Found invalid status LEDs value: 65", 1},
        {"short descriptor", descriptor().first(20), "DeviceInfo(data:): Found incorrect number of bytes 20", 1},
    };
    for (const Case& c : cases) {
        DiagnosticCapture diag;
        // The counter runs on over all rows, so each row compares the difference. The keypad is
        // shared too: after every refusal it must still be connected and have announced nothing.
        const int before = beeps;
        k->processReport(c.bytes);
        if (c.bytes.isEmpty())
            k->deviceSentData(c.bytes, std::nullopt, nullptr);
        EXPECT_TRUE(diag.contains(c.message)) << c.what << ": " << diag.captured().join(" | ").toStdString();
        EXPECT_EQ(beeps - before, c.beeps) << c.what;
        EXPECT_TRUE(events.lines.isEmpty()) << c.what;
        EXPECT_EQ(k->availability(), ConnectedStatus::connected);
    }
    // A refused descriptor leaves none: general input waits for the next one.
    DiagnosticCapture diag;
    // initialized() had supplied a good descriptor, so this also shows that a bad one discards the
    // one before it.
    send(report(0x00, {0xFF}));
    EXPECT_TRUE(diag.contains("No Descriptor info available yet"));
    // The largest layout a report can carry: 30 columns of 8 rows, read within the report.
    send(descriptor(30, 8));
    // The last value lands in byte 31, the final byte of the report. That is column 29, and 0x80
    // is bit 7, so the key is row 7. With 30 × 8 = 240 keys the layout stays under the limit of
    // 255.
    send(report(0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
    EXPECT_EQ(events.lines, (QStringList{"initialized 30x8", "(7, 29, KeyDown)"}));
}

TEST_F(XK24Test, TheRegistryMakesTheRealKeypad)
{
    const auto cls = DeviceRegistry::deviceClass(QStringLiteral("Corvane.XK24"));
    ASSERT_TRUE(cls);
    EXPECT_TRUE(cls->is<XK24>());
    // The registry creates the keypad here, so connected() cannot be used: it makes its own. The
    // plugging and the entry in the device list that TearDown() needs are therefore done by hand.
    auto k = std::dynamic_pointer_cast<XK24>(cls->instance(QStringLiteral("XK-24 of the wiring test")));
    ASSERT_TRUE(k);
    k->setDelegate(&events);
    devices.push_back(k);
    device = hid->plug(0x05F3, 0x0405, 0x0C, 1, FakeHidBackend::vendorDescriptor(35));
    plugged = true;
    ASSERT_TRUE(k->connect());
    settle();
    clock.advance(XK24::commandProcessInterval);
    EXPECT_EQ(newWrites(), QList<QByteArray>{QByteArray(1, char(0xD6)) + QByteArray(34, '\0')});
    send(descriptor());
    send(report(0x00, {0, 0, 0x02}));
    EXPECT_EQ(events.lines, (QStringList{"added", "initialized 4x6", "(1, 2, KeyDown)"}));
}

TEST(XK24Codec, ReportsReadAndWritten)
{
    EXPECT_EQ(outputReport(Command::EnableBacklightsByIndex, QByteArray::fromHex("3d01")),
              QByteArray::fromHex("b53d01") + QByteArray(32, '\0'));
    // Data that is too long is cut: of 40 bytes 34 are kept, and the command byte makes 35. Short
    // data is filled with zeros to the same length.
    EXPECT_EQ(outputReport(Command::Reboot, QByteArray(40, 'x')).size(), 35);
    EXPECT_EQ(commandFromByte(0xD6), Command::RequestDescriptor);
    EXPECT_FALSE(commandFromByte(0xD7));
    const auto info = decodeDescriptor(descriptor());
    ASSERT_TRUE(info);
    // With four columns the keys take bytes 2 to 5 and the timestamp follows in the next four,
    // most significant byte first, so 0, 0, 0, 7 reads as 7. The key bytes set bit n in column n,
    // which gives the diagonal of dashes in the description.
    const auto state = decodeGeneralInput(report(0x00, {0x01, 0x02, 0x04, 0x08, 0, 0, 0, 7}), *info);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->timestamp, 7u);
    EXPECT_EQ(state->keys.size(), 24);
    EXPECT_EQ(state->description(), "Unit ID       : 0\nTimestamp     : 7\nProgram Switch: Unset\n"
                                    "- ^ ^ ^\n^ - ^ ^\n^ ^ - ^\n^ ^ ^ -\n^ ^ ^ ^\n^ ^ ^ ^");
    QString why;
    EXPECT_FALSE(decodeGeneralInput(report(0x03), *info, &why));
    EXPECT_EQ(why, "fromData(_:info:): Found invalid program switch value: 3");
    // A descriptor built by hand past the bounds is never read past the report either.
    DeviceInfo wide = *info;
    // decodeDescriptor() would not let this through. 200 columns would reach far beyond the
    // 32-byte report, so decodeGeneralInput() has to check the layout against the length again.
    wide.maxColumns = 200;
    EXPECT_FALSE(decodeGeneralInput(report(0x00), wide));
}

} // namespace
