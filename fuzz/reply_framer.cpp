// A radio's byte stream cut into replies, for each framing a radio family uses. The first byte
// picks the framing, the second how the rest arrives in chunks. Properties: the replies do not
// depend on how the bytes were chunked; every reply ends at its terminator or has its fixed
// length; the buffer of an unfinished reply never passes the cap.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "io/ReplyFramer.h"
#include "support/FuzzEnvironment.h"

namespace {
FrameRule ruleFor(uint8_t b)
{
    switch (b % 4) {
    case 0:
        return FrameRule::semicolon();
    case 1:
        return FrameRule::carriageReturn();
    case 2:
        return FrameRule{FrameRule::Kind::Terminator, char(0xFD), 0}; // a terminator with the high bit set
    default:
        return FrameRule::fixed(1 + (b >> 2) % 32);
    }
}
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
    const FrameRule rule = ruleFor(data[0]);
    const qsizetype chunk = 1 + data[1] % 64;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    constexpr qsizetype cap = 256; // small, so the overflow path is met often

    ReplyFramer whole(rule, cap);
    whole.setDiagnostic([](const QString&) {});
    const QList<QByteArray> all = whole.feed(bytes);

    ReplyFramer pieces(rule, cap);
    pieces.setDiagnostic([](const QString&) {});
    QList<QByteArray> chunked;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        chunked += pieces.feed(bytes.sliced(at, std::min(chunk, bytes.size() - at)));
        FUZZ_CHECK(pieces.buffered() <= cap, QStringLiteral("buffered %1").arg(pieces.buffered()));
    }
    FUZZ_CHECK(chunked == all, QStringLiteral("%1 replies in chunks of %2, %3 whole").arg(chunked.size()).arg(chunk).arg(all.size()));
    for (const QByteArray& reply : all) {
        if (rule.kind == FrameRule::Kind::FixedLength)
            FUZZ_CHECK(reply.size() == rule.length, QString::fromLatin1(reply.toHex()));
        else
            FUZZ_CHECK(!reply.isEmpty() && reply.back() == rule.terminator, QString::fromLatin1(reply.toHex()));
        FUZZ_CHECK(reply.size() <= cap, QString::number(reply.size()));
    }
    return 0;
}
