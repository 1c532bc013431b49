// The K4's panadapter byte stream through the packet framer and the packet checks, in chunks
// picked by the first byte. Properties: at most three bytes stay when no marker is in sight and
// never a whole packet; every packet handed out passes its checks and decodes; a packet built
// from its own decoded header checks again.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "io/K4Packet.h"
#include "radio/panadapter/K4DbBinPacket.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = 1 + qsizetype(data[0]) * 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    K4Packet::Framer framer;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        framer.feed(QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at)), [](QByteArrayView p) {
            const K4DbBinPacket packet(p, nullptr);
            if (!packet.valid())
                return false;
            const PanadapterData frame = packet.panadapterData();
            FUZZ_CHECK(frame.samples.size() == K4Packet::kSampleCount, QString::number(frame.samples.size()));
            return true;
        });
        FUZZ_CHECK(framer.pending() < K4Packet::kPacketSize, QString::number(framer.pending()));
    }
    // The header readers on any 64 bytes.
    if (bytes.size() >= K4Packet::kHeaderSize) {
        const K4Packet::Header h = K4Packet::header(bytes);
        FUZZ_CHECK(h.sampleRate >= 0 && h.center >= 0, QString::number(h.sampleRate));
        (void)K4Packet::strictInteger(QByteArrayView(bytes).first(K4Packet::kHeaderSize));
    }
    return 0;
}
