#pragma once
// Map image files: TIFF pixels read through Qt's TIFF plugin, and the first keyword of the
// IPTC record (TIFF tag 33723, dataset 2:25) read through libtiff and a bounds-checked IIM
// reader. The files come from outside: every length is checked, images larger than kMaxSide
// on a side or with more than kMaxSamplesPerPixel samples a pixel are refused before any pixel
// is read, and only the first keyword is taken.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace MapImageFile {

constexpr int kMaxSide = 16384;
// The most samples a pixel of a map image may have: grey, palette, RGB and CMYK with an alpha
// or two. The TIFF reader makes buffers of a line's samples; a file claiming thousands of them
// in a pixel would have it ask for gigabytes before a pixel is read.
constexpr int kMaxSamplesPerPixel = 8;

struct Contents {
    QImage image;
    std::optional<QString> keyword; // none: no IPTC record, or no keyword in it
};

// The image and its keyword; an error text instead when the bytes are no usable map image.
std::optional<Contents> read(const QString& path, QString* error = nullptr);
std::optional<Contents> readData(const QByteArray& bytes, QString* error = nullptr);

// The first keyword (dataset 2:25) of an IPTC-IIM record; none when there is none or the
// record is cut short before it.
std::optional<QString> firstIptcKeyword(const QByteArray& iim);
// The IPTC record (tag 33723) of a TIFF file's first directory; none when absent or unreadable.
std::optional<QByteArray> iptcRecord(const QByteArray& tiff);

// Writes an 8-bit RGB(A) TIFF of the image with the keyword as its only IPTC keyword
// (the build's map generator, and tests that need a second writer beside the exiv2 tool).
bool writeTiff(const QString& path, const QImage& image, const QString& keyword, QString* error = nullptr);

} // namespace MapImageFile

namespace MapImageFile {
// The path in `folder` under the file's own name. When that is not the file itself, the file
// is copied there: to a temporary name first, then renamed over any older copy, so a failed
// copy leaves the older copy as it was (the error text says why).
QString copyIntoFolder(const QString& path, const QString& folder, QString* error);
// The program's default map image of that name ("greatCircleMapYorn.tif", "maidenheadMapYorn.tif").
QString defaultImagePath(const QString& name);
} // namespace MapImageFile
