// Draws the program's default map images at build time: azimuthal equidistant graticules
// (no coastlines), each with its IPTC keyword.
//   greatCircleMapYorn.tif  the whole earth about FN42: parallels and meridians every 10°,
//                           rings every 1000 km of distance; keyword "FN42".
//   maidenheadMapYorn.tif   30° of arc about 42.5° N 71.5° W: the Maidenhead squares (1° × 2°)
//                           and fields; keyword "42.5:-71.5:30".
// Usage: MapImageGenerator <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "display/MapImageFile.h"
#include "display/MapOverlays.h"

namespace {
// In metres. The full circumference, 2π times this, is about 40,031,606 m, the same figure
// greatCircle() divides by for its scale.
constexpr double kEarthRadius = 6371228;

// The image is a square of width pixels with centre at its middle; pixelsPerMeter alone decides
// how much of the earth fits.
struct Frame {
    QLLocation centre;
    double pixelsPerMeter;
    double width;
    // Image point (y up) to painter point (y down).
    QPointF at(double latitude, double longitude) const
    {
        const QPointF p = MapOverlays::project(centre, pixelsPerMeter, QPointF(width / 2, width / 2),
                                               QLLocation(latitude, longitude));
        // project() counts y upwards and QPainter downwards, so y is mirrored in the height: with
        // a width of 1000, a point at y 700 is painted at 300.
        return {p.x(), width - p.y()};
    }
};

// A line of constant latitude or longitude, broken where it jumps (near the antipode).
void drawLine(QPainter& painter, const Frame& f, bool parallel, double fixed, double from, double to, double step)
{
    QPainterPath path;
    bool open = false;
    QPointF last;
    // The small tolerance keeps the end point when the added steps round to slightly more than the
    // end value.
    for (double v = from; v <= to + 1e-9; v += step) {
        const QPointF p = parallel ? f.at(fixed, v) : f.at(v, fixed);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            open = false;
            continue;
        }
        // A step longer than an eighth of the width, 125 pixels here, starts a new piece, since
        // joining it would draw a stroke across the map. After a point that is not finite, open is
        // false and the line also starts anew.
        if (open && std::hypot(p.x() - last.x(), p.y() - last.y()) < f.width / 8)
            path.lineTo(p);
        else
            path.moveTo(p);
        open = true;
        last = p;
    }
    painter.drawPath(path);
}

QImage background(int width)
{
    QImage image(width, width, QImage::Format_RGB888);
    image.fill(QColor(232, 232, 226));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(170, 200, 228));
    painter.drawEllipse(QPointF(width / 2.0, width / 2.0), width / 2.0, width / 2.0);
    return image;
}

bool greatCircle(const QString& folder)
{
    const int W = 1000;
    QImage image = background(W);
    // The scale spreads the whole circumference over the width, so the antipode, half a
    // circumference away, lands 500 pixels from the centre, on the rim of the disc.
    const Frame f{QLLocation(QStringLiteral("FN42")), W / 40031606.15829118, double(W)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(90, 110, 140), 1.0));
    for (int lat = -80; lat <= 80; lat += 10)
        drawLine(painter, f, true, lat, -180, 180, 0.5);
    // Stops before 180, which is the same meridian as -180.
    for (int lon = -180; lon < 180; lon += 10)
        drawLine(painter, f, false, lon, -89.5, 89.5, 0.5);
    painter.setPen(QPen(QColor(60, 60, 60, 120), 1.0, Qt::DashLine));
    // Distances from the centre are true in this projection, so a ring is a plain circle: 1000 km
    // gives a radius of about 25 pixels. The last ring is 19,000 km, inside the rim at about
    // 20,016 km.
    for (double km = 1000; km < 20000; km += 1000) {
        const double r = km * 1000 * f.pixelsPerMeter;
        painter.drawEllipse(QPointF(W / 2.0, W / 2.0), r, r);
    }
    painter.end();
    QString error;
    if (!MapImageFile::writeTiff(QDir(folder).filePath(QStringLiteral("greatCircleMapYorn.tif")), image,
                                 QStringLiteral("FN42"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

bool grid(const QString& folder)
{
    const int W = 1000;
    const double span = 30;
    QImage image = background(W);
    // 30° of arc is about 3,335,967 m, so one degree from the centre covers about 33.3 pixels.
    const Frame f{QLLocation(42.5, -71.5), W / (span * kEarthRadius * std::numbers::pi / 180), double(W)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The heavy lines mark the field borders, every 10° of latitude and, below, every 20° of
    // longitude; the others are square borders. The ranges reach beyond the visible 15° on either
    // side, so the lines run off the image.
    for (int lat = 20; lat <= 65; ++lat) {
        painter.setPen(QPen(lat % 10 == 0 ? QColor(40, 60, 100) : QColor(110, 130, 160), lat % 10 == 0 ? 2.0 : 0.7));
        drawLine(painter, f, true, lat, -110, -30, 0.25);
    }
    for (int lon = -110; lon <= -30; lon += 2) {
        painter.setPen(QPen(lon % 20 == 0 ? QColor(40, 60, 100) : QColor(110, 130, 160), lon % 20 == 0 ? 2.0 : 0.7));
        drawLine(painter, f, false, lon, 20, 65, 0.25);
    }
    painter.end();
    QString error;
    if (!MapImageFile::writeTiff(QDir(folder).filePath(QStringLiteral("maidenheadMapYorn.tif")), image,
                                 QStringLiteral("42.5:-71.5:30"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // The second map is not drawn when the first fails. The exit code is 1 for a failed map and 2
    // for wrong usage.
    return greatCircle(folder) && grid(folder) ? 0 : 1;
}
