// What a peer station sends on its connection, read as the network session reads it: the input
// cut into frames (in pieces of a size the first byte picks), each frame opened as a sealed
// frame and read as a status record. Properties: the same frames in any piece size; no frame
// above the cap; a frame opens only when it was sealed with the key (never with these bytes);
// a status record that reads back writes the same record again.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/PeerFrames.h"
#include "net/PeerInformation.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

namespace {
QList<QByteArray> cut(const QByteArray& stream, qsizetype piece, qsizetype cap, bool* failed)
{
    PeerFrames::Reader reader(cap);
    QList<QByteArray> frames;
    for (qsizetype i = 0; i < stream.size(); i += piece) {
        reader.feed(stream.mid(i, piece));
        while (auto f = reader.next()) {
            if (f->size() > cap)
                abort();
            frames.append(*f);
        }
    }
    *failed = reader.failed();
    return frames;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype piece = 1 + data[0] % 17;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cap = 4096;
    bool failedWhole = false, failedPieces = false;
    const QList<QByteArray> whole = cut(stream, stream.size() + 1, cap, &failedWhole);
    const QList<QByteArray> pieces = cut(stream, piece, cap, &failedPieces);
    if (whole != pieces || failedWhole != failedPieces)
        abort();

    static const QByteArray key = PeerFrames::mac("fuzz", {"key"});
    PeerFrames::Sealer in(key);
    for (const QByteArray& body : whole) {
        // A forged frame would need the key.
        if (in.open(body))
            abort();
        if (auto record = PeerInformation::unarchive(body)) {
            const auto again = PeerInformation::unarchive(record->archive());
            if (!again || !(*again == *record))
                abort();
        }
    }
    // A frame sealed here opens, once.
    PeerFrames::Sealer out(key);
    const QByteArray sealed = out.seal(stream.left(256));
    PeerFrames::Sealer fresh(key);
    if (fresh.open(sealed) != stream.left(256) || fresh.open(sealed))
        abort();
    return 0;
}
