// What another station of the multi-operator network sends, read as the network controller
// reads a packet: a CBOR array of tag and payload, records as keyed archives. Properties: a
// packet read is written back by its tag and read again to the same bytes; what is refused
// carries a reason, unless it is a tag outside the table.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/QuorvelNetPackets.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QuorvelNetPackets;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Decoded d = decode(bytes);
    if (!d.packet) {
        if (d.failure == Failure::none)
            std::abort();
        if (d.failure == Failure::invalid && d.reason.isEmpty())
            std::abort();
        return 0;
    }
    if (d.packet->tag < kGab || d.packet->tag > kReplaceAllQsos)
        std::abort();
    const QByteArray written = encodePacket(*d.packet);
    const Decoded again = decode(written);
    if (!again.packet || again.packet->tag != d.packet->tag || again.packet->qsos.size() != d.packet->qsos.size())
        std::abort();
    if (encodePacket(*again.packet) != written)
        std::abort();
    return 0;
}
