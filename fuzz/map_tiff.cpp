// A map image file as the operator chooses it, through the reader the map windows use: the
// TIFF pixels and the first IPTC keyword, and the IPTC record reader on its own. Properties:
// no image larger than the side limit is made; reading is the same every time; a keyword
// comes only from a dataset that lies inside its record.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "display/MapImageFile.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The bytes as an IPTC record.
    const std::optional<QString> keyword = MapImageFile::firstIptcKeyword(bytes);
    FUZZ_CHECK(keyword == MapImageFile::firstIptcKeyword(bytes), QStringLiteral("keyword read differently"));
    // Every byte gives at most one character (a byte that is not UTF-8 gives U+FFFD).
    if (keyword)
        FUZZ_CHECK(keyword->size() <= bytes.size(), QStringLiteral("keyword longer than its record"));
    // The bytes as a map image file.
    QString error;
    const std::optional<MapImageFile::Contents> first = MapImageFile::readData(bytes, &error);
    if (!first) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    FUZZ_CHECK(first->image.width() <= MapImageFile::kMaxSide && first->image.height() <= MapImageFile::kMaxSide,
               QStringLiteral("image past the side limit"));
    const std::optional<MapImageFile::Contents> again = MapImageFile::readData(bytes);
    FUZZ_CHECK(again.has_value(), QStringLiteral("read once only"));
    FUZZ_CHECK(again->keyword == first->keyword, QStringLiteral("keyword differs"));
    FUZZ_CHECK(again->image.size() == first->image.size(), QStringLiteral("size differs"));
    return 0;
}
