/*
 * Loads map pictures together with the keyword embedded in them, writes such files, and finds or
 * copies them on disk. read limits the file size and hands the bytes to readData, which uses two
 * readers on them: Qt for the pixels and libtiff, through the memory callbacks, for the tags. The
 * keyword goes from iptcRecordOf to firstIptcKeyword. writeTiff produces the same dataset layout
 * and shares recordUnit with the reading side, so the two agree on how the record is counted.
 */
#include "display/MapImageFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <memory>
#include <tiffio.h>

namespace MapImageFile {
namespace {
// libtiff over bytes in memory.
struct MemoryFile {
    // Borrowed: the array must outlive the open TIFF and stay unchanged meanwhile.
    const QByteArray* bytes;
    toff_t offset = 0;
};

tmsize_t memRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(h);
    const toff_t total = toff_t(f->bytes->size());
    // An offset at or past the end reads nothing; testing it first also keeps the unsigned
    // subtraction below from wrapping. At offset 90 of 100 bytes, a request for 32 gives 10.
    if (size <= 0 || f->offset >= total)
        return 0;
    const tmsize_t n = tmsize_t(std::min<toff_t>(toff_t(size), total - f->offset));
    std::memcpy(buf, f->bytes->constData() + f->offset, size_t(n));
    f->offset += toff_t(n);
    return n;
}
tmsize_t memWrite(thandle_t, void*, tmsize_t) { return 0; }
// The new offset is not held to the file's size; memRead copes with one beyond the end.
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = f->offset;
    else if (whence == SEEK_END)
        base = toff_t(f->bytes->size());
    f->offset = base + off;
    return f->offset;
}
// Nothing to release, as the bytes belong to the caller.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return toff_t(static_cast<MemoryFile*>(h)->bytes->size()); }
// Zero tells libtiff that no mapping is available, so it uses the read and seek callbacks.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}
// A nonzero result marks the message as handled, which keeps libtiff from passing it on to its
// global handler.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// A TIFF over bytes in memory, opened with libtiff's messages kept quiet and no single
// allocation over 16 MB; null tif() when libtiff cannot read its first directory.
class MemoryTiff {
public:
    explicit MemoryTiff(const QByteArray& bytes) : m_file{&bytes}, m_options(TIFFOpenOptionsAlloc())
    {
        // The cap applies to each allocation, not to their sum. It stops a directory that claims a
        // huge count from being believed.
        TIFFOpenOptionsSetMaxSingleMemAlloc(m_options.get(), 16 * 1024 * 1024);
        TIFFOpenOptionsSetErrorHandlerExtR(m_options.get(), quietHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(m_options.get(), quietHandler, nullptr);
        // The m in the mode turns memory mapping off. libtiff keeps the address of m_file, so this
        // object must stay where it is while the file is open.
        m_tif = TIFFClientOpenExt("map", "rm", &m_file, memRead, memWrite, memSeek, memClose, memSize, memMap,
                                  memUnmap, m_options.get());
    }
    ~MemoryTiff()
    {
        // Runs before the members are destroyed, so m_file is still there when libtiff calls
        // memClose.
        if (m_tif)
            TIFFClose(m_tif);
    }
    // A copy would share the handle and close it twice, and its callbacks would still use the
    // first object's m_file.
    MemoryTiff(const MemoryTiff&) = delete;
    MemoryTiff& operator=(const MemoryTiff&) = delete;
    TIFF* tif() const { return m_tif; }

private:
    MemoryFile m_file;
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> m_options;
    TIFF* m_tif = nullptr;
};

// The samples of a pixel the first directory declares; 0 when libtiff cannot read it.
int samplesPerPixel(TIFF* tif)
{
    uint16_t samples = 0;
    // The defaulted getter answers 1 for a file that leaves the tag out, as the TIFF standard
    // sets.
    if (!tif || TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1)
        return 0;
    return samples;
}

// The size in bytes of one counted unit of the IPTC tag as libtiff defines it.
quint64 recordUnit(TIFF* tif)
{
    // A count of 10 stands for 40 bytes when the tag is defined as LONG and for 10 otherwise. An
    // unknown tag counts in bytes.
    const TIFFField* field = TIFFFieldWithTag(tif, TIFFTAG_RICHTIFFIPTC);
    const TIFFDataType type = field ? TIFFFieldDataType(field) : TIFF_UNDEFINED;
    return (type == TIFF_LONG || type == TIFF_SLONG) ? 4 : 1;
}

// The IPTC record of the open file of `size` bytes; none when it has none or claims more.
std::optional<QByteArray> iptcRecordOf(TIFF* tif, qsizetype size)
{
    if (!tif)
        return std::nullopt;
    uint32_t count = 0;
    void* data = nullptr;
    if (TIFFGetField(tif, TIFFTAG_RICHTIFFIPTC, &count, &data) != 1 || !data)
        return std::nullopt;
    // The count is in bytes or in 32-bit words, as this libtiff defines the tag.
    const quint64 bytes = quint64(count) * recordUnit(tif);
    // The product is formed in 64 bits, so a count near the 32-bit limit cannot wrap to a small
    // number and pass.
    if (bytes > quint64(size))
        return std::nullopt;
    // Copied, because libtiff owns the data and frees it when the file is closed.
    return QByteArray(static_cast<const char*>(data), qsizetype(bytes));
}

// The first keyword of the record of one IIM dataset set: 0x1C, record, dataset, length.
constexpr unsigned char kTagMarker = 0x1C;
} // namespace

// Walks from dataset to dataset by their lengths, each behind a header of at least five bytes. For
// 1C 02 19 00 03 followed by "Map", the record is 2, the dataset 25 and the length 3, so "Map" is
// returned.
std::optional<QString> firstIptcKeyword(const QByteArray& iim)
{
    const auto* p = reinterpret_cast<const unsigned char*>(iim.constData());
    const qsizetype n = iim.size();
    qsizetype i = 0;
    while (i + 5 <= n) {
        if (p[i] != kTagMarker) {
            ++i; // padding between datasets
            continue;
        }
        const unsigned record = p[i + 1];
        const unsigned dataset = p[i + 2];
        quint64 length = (quint64(p[i + 3]) << 8) | p[i + 4];
        qsizetype start = i + 5;
        if (length & 0x8000) {
            // Extended dataset: the low bits count the bytes of the length that follow.
            const unsigned lengthBytes = unsigned(length & 0x7FFF);
            // At most four length bytes are taken, and they must lie inside the record before they
            // are read. With 80 02 01 00 the low bits say two bytes follow, and these give a
            // length of 256.
            if (lengthBytes == 0 || lengthBytes > 4 || start + qsizetype(lengthBytes) > n)
                return std::nullopt;
            length = 0;
            for (unsigned k = 0; k < lengthBytes; ++k)
                length = (length << 8) | p[start + k];
            start += lengthBytes;
        }
        // Compared with what is left rather than added to start, so a large length cannot
        // overflow. The checks above keep start at or below n, so the difference is not negative.
        if (length > quint64(n - start))
            return std::nullopt;
        // An empty keyword also ends the search, as an empty string; readData turns that into
        // none.
        if (record == 2 && dataset == 25)
            return QString::fromUtf8(iim.constData() + start, qsizetype(length));
        i = start + qsizetype(length);
    }
    return std::nullopt;
}

std::optional<QByteArray> iptcRecord(const QByteArray& tiff)
{
    const MemoryTiff file(tiff);
    return iptcRecordOf(file.tif(), tiff.size());
}

std::optional<Contents> readData(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    // Asked for ahead of the pixels, so an oversized image is refused before memory for it is
    // reserved. A side of exactly 16384 still passes.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return fail(QStringLiteral("The file is not a TIFF image."));
    if (size.width() > kMaxSide || size.height() > kMaxSide || size.isEmpty())
        return fail(QStringLiteral("The map image is %1 × %2 pixels; at most %3 on a side can be opened.")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(kMaxSide));
    // libtiff reads the first directory once: the samples a pixel now, the keyword after the pixels.
    const MemoryTiff tiff(bytes);
    const int samples = samplesPerPixel(tiff.tif());
    if (samples > kMaxSamplesPerPixel)
        return fail(QStringLiteral("The map image has %1 samples a pixel; at most %2 can be opened.")
                        .arg(samples)
                        .arg(kMaxSamplesPerPixel));
    Contents contents;
    contents.image = reader.read();
    if (contents.image.isNull())
        return fail(QStringLiteral("The map image could not be read: %1").arg(reader.errorString()));
    // A missing or unreadable record is no error: the image is returned without a keyword.
    if (const std::optional<QByteArray> record = iptcRecordOf(tiff.tif(), bytes.size())) {
        contents.keyword = firstIptcKeyword(*record);
        if (contents.keyword && contents.keyword->isEmpty())
            contents.keyword.reset();
    }
    return contents;
}

std::optional<Contents> read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // A map of kMaxSide pixels square at four bytes a pixel, with room for metadata.
    constexpr qint64 kMaxBytes = qint64(kMaxSide) * kMaxSide * 4 + 16 * 1024 * 1024;
    // The limit comes to 1,090,519,040 bytes, 1 GiB plus 16 MiB. It is tested before readAll,
    // which would bring the whole file into memory.
    if (file.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("The map image file is too large.");
        return std::nullopt;
    }
    return readData(file.readAll(), error);
}

bool writeTiff(const QString& path, const QImage& source, const QString& keyword, QString* error)
{
    // This format holds three bytes a pixel in the order red, green, blue and drops alpha, which
    // is what the tags below declare, so each line can be written as it is.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(path);
        return false;
    }
    // The layout tags must be set before the first line is written. TIFFSetField takes variable
    // arguments, so the casts have to give the exact type each tag expects.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    // The IPTC record: one keyword dataset, padded to whole 32-bit words.
    const QByteArray text = keyword.toUtf8().left(0x7FFF);
    QByteArray record;
    record.append(char(kTagMarker)).append(char(2)).append(char(25));
    // The length goes high byte first: 300 bytes become 01 2C. The cut at 0x7FFF above keeps the
    // top bit clear, which would otherwise announce an extended length.
    record.append(char((text.size() >> 8) & 0x7F)).append(char(text.size() & 0xFF));
    record.append(text);
    // Whole words make the division below exact when the tag counts in units of four. A keyword of
    // four bytes makes a record of 9, padded to 12; firstIptcKeyword skips the zeros.
    while (record.size() % 4)
        record.append('\0');
    TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(record.size() / recordUnit(tif)), record.constData());
    bool ok = true;
    for (int y = 0; y < image.height() && ok; ++y)
        ok = TIFFWriteScanline(tif, const_cast<uchar*>(image.constScanLine(y)), uint32_t(y), 0) == 1;
    // Closing writes out what is still buffered and the directory, and frees the handle, so it
    // runs after a failed line too.
    TIFFClose(tif);
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1").arg(path);
    return ok;
}

} // namespace MapImageFile

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

#include "platform/AppFolders.h"

// The target path is returned on failure as well, so the error text is the sign that the copy
// failed. It is left untouched on success; pass in an empty string.
QString MapImageFile::copyIntoFolder(const QString& path, const QString& folder, QString* error)
{
    const QFileInfo source(path);
    const QString target = QDir(folder).filePath(source.fileName());
    // Copying a file onto itself is skipped. The paths are compared as text, without resolving
    // links.
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath())
        return target;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The map %1 could not be copied to %2: %3").arg(source.fileName(), folder, in.errorString());
        return target;
    }
    // Created in the target folder because a rename works only within one file system. Until
    // auto-removal is switched off, each early return deletes it.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(source.fileName())));
    bool ok = temporary.open();
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end means a read error; counting it as failure also keeps the
        // loop from running forever. A short write fails too.
        ok = !chunk.isEmpty() && temporary.write(chunk) == chunk.size();
    }
    // Pushes buffered data out before the rename, so a write error such as a full disk shows up
    // while the older copy is still in place.
    ok = ok && temporary.flush();
    if (!ok) {
        if (error)
            *error = QStringLiteral("The map %1 could not be copied to %2: %3")
                         .arg(source.fileName(), folder, temporary.errorString());
        return target;
    }
    // The C function is used because QFile::rename refuses to replace an existing file.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("The map %1 could not be copied to %2: %3")
                         .arg(source.fileName(), folder, QString::fromLocal8Bit(std::strerror(errno)));
        return target;
    }
    // The file now lives under the target name, so there is no temporary left to delete.
    temporary.setAutoRemove(false);
    // QTemporaryFile creates its file for the owner alone; this lets the group and others read the
    // map.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

// The shipped resource comes first, then the build's image folder when that macro is defined. An
// empty string means neither has the image.
QString MapImageFile::defaultImagePath(const QString& name)
{
    const QString shipped = AppFolders::resourcePath(name);
    if (!shipped.isEmpty())
        return shipped;
#ifdef QL_MAP_IMAGE_DIR
    const QString built = QStringLiteral(QL_MAP_IMAGE_DIR "/") + name;
    if (QFileInfo::exists(built))
        return built;
#endif
    return {};
}
