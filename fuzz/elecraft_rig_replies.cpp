// What an Elecraft K4 sends on its two ports, straight into the package's devices: the first
// byte picks a chunk size, the second where the bytes after them split into the rig's CAT
// port and the panadapter's data port; each part arrives in chunks, the devices connected to
// nothing.
// Properties: the answer buffer stays within the reply framer's cap, the panadapter keeps
// less than one packet, and a knob turn that succeeds leaves an 11-digit frequency.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/elecraft/ElecraftRig.h"
#include "devices/elecraft/K4Panadapter.h"
#include "io/K4Packet.h"
#include "support/FuzzEnvironment.h"

namespace {

class Sink : public K4PanadapterSubscriber {
public:
    void handle(const K4PanadapterData& d) override
    {
        FUZZ_CHECK(d.samples.size() == K4Packet::kSampleCount, QString::number(d.samples.size()));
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
    if (size < 2)
        return 0;
    auto rig = std::make_shared<ElecraftK4>();
    auto pan = std::make_shared<K4Panadapter>();
    pan->addSubscriber(std::make_shared<Sink>(), K4PanadapterStreamType::MainPanA);
    pan->addSubscriber(std::make_shared<Sink>(), K4PanadapterStreamType::MiniPanB);
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));
    const qsizetype split = bytes.size() * data[1] / 255;
    const QByteArray cat = bytes.first(split);
    const QByteArray spectrum = bytes.sliced(split);
    for (qsizetype at = 0; at < cat.size(); at += chunk) {
        rig->deviceSentData(cat.mid(at, chunk), std::nullopt, nullptr);
        FUZZ_CHECK(rig->respParser().pending() <= ReplyFramer::kDefaultCap, QString::number(rig->respParser().pending()));
        if (rig->turnKnob(int(qint8(cat.at(at))), DeviceKnobType::VFOA)) {
            const qint64 f = rig->frequencyVFOA().value_or(-1);
            FUZZ_CHECK(f >= 0 && f <= ElecraftRig::kMaxFrequency, QString::number(f));
        }
    }
    for (qsizetype at = 0; at < spectrum.size(); at += chunk * 64) {
        pan->deviceSentData(spectrum.mid(at, chunk * 64), std::nullopt, nullptr);
        FUZZ_CHECK(pan->parser().pending() < K4Packet::kPacketSize, QString::number(pan->parser().pending()));
    }
    return 0;
}
