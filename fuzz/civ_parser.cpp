// The bytes an ICOM radio sends, cut into CI-V frames by the codec's stream parser. The first
// byte says how the rest arrives in chunks. Properties: the frames do not depend on the
// chunking; every frame handed on begins with FE FE, ends with FD, has more than five bytes and
// no more than the scan limit; what stays pending never holds a complete frame's worth of scan.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "devices/civ/CivParser.h"
#include "support/FuzzEnvironment.h"

namespace {
class Frames : public CIV::RespHandler {
public:
    QList<QByteArray> frames;
    void handlePacket(const CIV::RawPacketPtr& packet) override { frames << packet->data; }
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
    const qsizetype chunk = 1 + data[0] % 32;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    Frames whole;
    CIV::RespParser one;
    one.setHandler(&whole);
    one.appendData(bytes);

    Frames pieces;
    CIV::RespParser many;
    many.setHandler(&pieces);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        many.appendData(bytes.mid(at, chunk));

    FUZZ_CHECK(pieces.frames == whole.frames,
               QStringLiteral("%1 frames in chunks of %2, %3 whole").arg(pieces.frames.size()).arg(chunk).arg(whole.frames.size()));
    FUZZ_CHECK(many.pendingData() == one.pendingData(), QStringLiteral("pending bytes differ"));
    for (const QByteArray& f : whole.frames) {
        FUZZ_CHECK(f.size() > 5 && f.size() <= 1024, QString::fromLatin1(f.toHex()));
        FUZZ_CHECK(quint8(f[0]) == 0xfe && quint8(f[1]) == 0xfe && quint8(f.back()) == 0xfd, QString::fromLatin1(f.toHex()));
        FUZZ_CHECK(quint8(f[2]) != 0xfe, QString::fromLatin1(f.toHex())); // a run of preambles starts at its last two
    }
    FUZZ_CHECK(one.pendingData().size() <= 1024, QString::number(one.pendingData().size()));
    return 0;
}
