// What a USB HID knob or keypad sends: its report descriptor and its input reports, through the
// real HID manager and USB transport over a scripted device. The first byte picks the part:
// even, a report descriptor (then a send through it); odd, input reports of 0 to 4096 bytes,
// each led by a two-byte length. Properties: every report reaches the delegate whole and in
// order; a send writes the report ID and exactly the descriptor's output length or nothing.
#include <QByteArray>
#include <QCoreApplication>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "io/DeviceUsbTransport.h"
#include "io/HidReportDescriptor.h"
#include "support/FuzzEnvironment.h"

namespace {
const UsbSettings kSettings{0x04D8, 0xF12D, 0xFF00, 1, true};
const HidDeviceInfo kDevice{1, QStringLiteral("/dev/hidraw-fuzz"), 0x04D8, 0xF12D, 0xFF00, 1};

// One device, present from the start.
class ScriptedDevice : public HidBackend {
public:
    QByteArray descriptor;
    QList<QByteArray> written;
    HidBackendWatcher* watcher = nullptr;
    Outcome watch(HidBackendWatcher* w) override
    {
        watcher = w;
        return {};
    }
    void unwatch(HidBackendWatcher*) override { watcher = nullptr; }
    QList<HidDeviceInfo> devices() override { return {kDevice}; }
    Outcome open(HidBackendWatcher*, const HidDeviceInfo&) override { return {}; }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo&) override { return descriptor; }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray& report) override
    {
        written.append(report);
        return 0;
    }
};

class Collect : public DeviceTransportDelegate {
public:
    QList<QByteArray> reports;
    void deviceConnected(bool, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray& d, const std::optional<DeviceError>&, const TransportRef&) override
    {
        reports.append(d);
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    auto backend = std::make_shared<ScriptedDevice>();
    auto delegate = std::make_shared<Collect>();
    auto transport = std::make_shared<DeviceUsbTransport>(DeviceTransportType(kSettings), backend);
    transport->setDelegate(delegate);

    if (data[0] % 2 == 0) {
        // The descriptor is all but the last up-to-8 bytes, which are the data sent.
        const qsizetype dataBytes = std::min<qsizetype>(rest.size(), data[0] / 2 % 9);
        backend->descriptor = rest.left(rest.size() - dataBytes);
        const QByteArray payload = rest.right(dataBytes);
        const auto parsed = parseHidReportDescriptor(backend->descriptor);
        FUZZ_CHECK(transport->connect(), QStringLiteral("the device is present"));
        const bool sent = transport->sendData(payload);
        if (parsed && parsed->firstOutput && payload.size() <= parsed->firstOutput->length) {
            FUZZ_CHECK(sent && backend->written.size() == 1, QStringLiteral("a fitting send is written"));
            const QByteArray& w = backend->written.front();
            FUZZ_CHECK(w.size() == 1 + parsed->firstOutput->length, QStringLiteral("%1 bytes written").arg(w.size()));
            FUZZ_CHECK(quint8(w[0]) == parsed->firstOutput->reportId, QStringLiteral("report ID"));
            FUZZ_CHECK(w.mid(1, payload.size()) == payload, QStringLiteral("the data leads the report"));
            FUZZ_CHECK(w.mid(1 + payload.size()).count('\0') == w.size() - 1 - payload.size(),
                       QStringLiteral("padded with zeros"));
        } else {
            FUZZ_CHECK(!sent && backend->written.isEmpty(), QStringLiteral("nothing written"));
        }
        if (parsed && parsed->firstOutput)
            FUZZ_CHECK(parsed->firstOutput->length <= 4096, QStringLiteral("length %1").arg(parsed->firstOutput->length));
    } else {
        FUZZ_CHECK(transport->connect(), QStringLiteral("the device is present"));
        QList<QByteArray> sent;
        qsizetype at = 0;
        while (at + 2 <= rest.size()) {
            const qsizetype length = (quint8(rest[at]) | quint8(rest[at + 1]) << 8) % 4097;
            at += 2;
            const QByteArray report = rest.mid(at, length); // the last may be shorter
            at += report.size();
            sent.append(report);
            if (backend->watcher)
                backend->watcher->hidInputReport(kDevice, report);
        }
        FuzzEnvironment::settle();
        FUZZ_CHECK(delegate->reports == sent,
                   QStringLiteral("%1 reports sent, %2 arrived").arg(sent.size()).arg(delegate->reports.size()));
    }
    transport->disconnect(std::nullopt);
    FuzzEnvironment::settle();
    return 0;
}
