// What an XK-24 keypad sends its host: input reports of 0 to 63 bytes (a length byte before
// each) straight into the package's keypad, connected to nothing. Properties: key events name
// a key of the descriptor's layout, and answers never queue a packet.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/xk24/XK24.h"
#include "support/FuzzEnvironment.h"

namespace {

class Events : public XK24Delegate {
public:
    void xk24Added(XK24&) override {}
    void xk24Removed(XK24&) override {}
    void xk24Initialized(XK24&, const XK24Reports::DeviceInfo& info) override
    {
        FUZZ_CHECK(info.maxColumns <= XK24Reports::kMaxColumns && info.keyCount() <= XK24Reports::kMaxKeys,
                   info.description());
    }
    void xk24ButtonEvent(XK24& k, quint8 row, quint8 column, XK24Reports::KeyState) override
    {
        FUZZ_CHECK(k.info() && row < k.info()->maxRows && column < k.info()->maxColumns,
                   QStringLiteral("%1 %2").arg(row).arg(column));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Events events;
    auto keypad = std::make_shared<XK24>(false);
    keypad->setDelegate(&events);
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] & 0x3F, size - at - 1);
        const QByteArray report(reinterpret_cast<const char*>(data) + at + 1, qsizetype(length));
        at += 1 + length;
        keypad->deviceSentData(report, std::nullopt, nullptr);
        FUZZ_CHECK(keypad->commandQueue().empty(), QString::number(keypad->commandQueue().size()));
    }
    return 0;
}
