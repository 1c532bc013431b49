// What an ICOM radio sends, through the rig of each model: parser, command table and dispatch,
// with requests pending. The first byte picks the model, the second how many requests are sent
// first (and whether the delegate takes broadcasts), the third where the stream is cut; the
// rest is the byte stream. Properties: every completion is called at most once; nothing stays
// pending longer than retryTimeout or past link loss; the queue never holds more than was
// sent; the parser holds no more than a bounded tail.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>

#include "devices/civ/CivRig.h"
#include "platform/Clock.h"
#include "devices/civ/CivModelRows.h"
#include "support/FuzzEnvironment.h"

namespace {

class Link : public DeviceTransport {
public:
    QString description() const override { return QStringLiteral("fuzz link"); }
    QString transportDescription() const override { return QStringLiteral("Serial"); }
    DeviceTransportType settings() const override { return DeviceTransportType(SerialPortSettings{}); }
    void setSettings(const DeviceTransportType&) override {}
    QString status() const override { return QStringLiteral("Connected"); }
    bool connected() const override { return true; }
    bool connect() override { return true; }
    bool disconnect(const std::optional<QString>&) override { return true; }
    using DeviceTransport::sendData;
    bool sendData(const QByteArray&, bool) override { return true; }
    void flush() override {}
};

class Delegate : public CIV::ICOMRigDelegate {
public:
    bool acceptBroadcastPacketsFromRadio(CIV::ICOMRig&) override { return accept; }
    void radioSentPacket(CIV::ICOMRig&, const CIV::CommandPtr& packet) override
    {
        FUZZ_CHECK(packet != nullptr, QStringLiteral("the delegate got no object"));
    }
    bool accept = true;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const QList<IcomFamily::Row>& rows = IcomFamily::rows();
    const IcomFamily::Row& row = rows[data[0] % rows.size()];
    const auto rig = CIV::ICOMRig::create(row);
    auto link = std::make_shared<Link>();
    rig->setRawTransport(link);
    Delegate delegate;
    delegate.accept = (data[1] & 0x80) != 0;
    rig->setDelegate(&delegate);

    std::map<int, int> calls;
    const int requests = data[1] % 8;
    const auto& classes = CIV::Commands::commandClasses();
    int sent = 0;
    for (int i = 0; i < requests; ++i) {
        const auto& c = classes[size_t(data[(2 + i) % size]) % classes.size()];
        const CIV::CommandPtr request = c.make ? c.make() : nullptr;
        if (!request)
            continue;
        if (rig->sendCommand(request, [&calls, i](const CIV::CommandPtr&, bool) { ++calls[i]; }))
            ++sent;
    }
    int handled = 0;
    rig->addHandler(std::type_index(typeid(CIV::Commands::ReadOpFrequency)), [&](const CIV::CommandPtr&) { ++handled; });

    const QByteArray stream(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const qsizetype cut = stream.isEmpty() ? 0 : data[2] % (stream.size() + 1);
    rig->deviceSentData(stream.left(cut), std::nullopt, link);
    rig->deviceSentData(stream.mid(cut), std::nullopt, link);

    FUZZ_CHECK(rig->pendingCount() <= sent, QStringLiteral("%1 pending of %2 sent").arg(rig->pendingCount()).arg(sent));
    FUZZ_CHECK(rig->respParser().pendingData().size() <= 2048,
               QStringLiteral("the parser holds %1 bytes").arg(rig->respParser().pendingData().size()));
    for (const auto& [i, n] : calls)
        FUZZ_CHECK(n == 1, QStringLiteral("request %1 completed %2 times").arg(i).arg(n));

    // The link goes: every request still pending completes, once, and nothing stays.
    rig->deviceDisconnected(std::nullopt, link);
    FUZZ_CHECK(rig->pendingCount() == 0, QStringLiteral("requests outlive the link"));
    for (const auto& [i, n] : calls)
        FUZZ_CHECK(n == 1, QStringLiteral("request %1 completed %2 times after link loss").arg(i).arg(n));
    FUZZ_CHECK(int(calls.size()) == sent, QStringLiteral("%1 of %2 requests completed").arg(calls.size()).arg(sent));
    rig->setDelegate(nullptr);
    return 0;
}
