/*
 * Turns one Input snapshot into an ordered list of coloured paths and paints that list.
 * Builder::build takes sizes, locations, beams and switches, calls the free geometry functions for
 * the paths, and appends layers from bottom to top; paint draws them in list order. Paths keep y
 * pointing up until paint flips the surface, so it needs the width and height given to build.
 * Builder holds the terminator and worked-country paths between builds and compares keys of their
 * inputs to decide on reuse.
 */
#include "display/MapOverlays.h"

#include <QLoggingCategory>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcMapOverlays, "quorvel.maps")

namespace MapOverlays {
namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

QPointF polar(QPointF C, double radius, double radians)
{
    return {C.x() + radius * std::cos(radians), C.y() + radius * std::sin(radians)};
}

// A counter-clockwise arc in y-up coordinates, from the drawing angle a0 over the sweep (both
// radians). Qt's arcs run counter-clockwise on a y-down surface, hence the negated angles.
void arcUp(QPainterPath& path, QPointF C, double radius, double a0, double sweep)
{
    const QRectF box(C.x() - radius, C.y() - radius, 2 * radius, 2 * radius);
    // arcTo joins the current point to the start of the arc with a straight line, so callers go to
    // the start point first and that join has no length.
    path.arcTo(box, -a0 / kDegree, -sweep / kDegree);
}

void addCircle(QPainterPath& path, QPointF centre, double radius)
{
    path.addEllipse(centre, radius, radius);
}
} // namespace

// At most one turn is added or removed, so the result lies in [0, 2π) for inputs from -360 up to,
// but not including, 720. The second test is not an else: a tiny negative value can round to
// exactly 360 after the addition and then becomes 0.
double normalizeAngle(double degrees)
{
    if (degrees < 0)
        degrees += 360;
    if (degrees >= 360)
        degrees -= 360;
    return degrees * kDegree;
}

QPointF project(const QLLocation& centre, double pixelsPerMeter, QPointF C, const QLLocation& p)
{
    const double R = p.arcLengthFromLocation(centre) * pixelsPerMeter;
    const double b = p.bearingFromLocation(centre) * kDegree;
    // Sine drives x and cosine y because a bearing starts at north and runs clockwise. With R =
    // 100, bearing 0 lands 100 pixels above C and bearing 90 lands 100 pixels to its right.
    return {C.x() + R * std::sin(b), C.y() + R * std::cos(b)};
}

QPainterPath compassRose(QPointF C, double width, double dot)
{
    QPainterPath path;
    const double outer = 0.99 * width / 2;
    // Six directions from 0° to 150°, each drawn with both signs, give the twelve spokes; the
    // negative sign yields the opposite one.
    for (int step = 0; step < 6; ++step) {
        const double a = step * 30 * kDegree;
        for (double sign : {1.0, -1.0}) {
            const QPointF dir(sign * std::cos(a), sign * std::sin(a));
            path.moveTo(C + dot * dir);
            path.lineTo(C + outer * dir);
        }
    }
    return path;
}

QPainterPath targetPath(QPointF C, QPointF T, double dot)
{
    QPainterPath path;
    const QPointF v = T - C;
    const double R = std::hypot(v.x(), v.y());
    path.moveTo(C);
    // The guard avoids dividing by zero when the target is the centre itself; the dot is still
    // drawn. With R = 100 and a dot of 10, v is scaled by 0.95 and the line ends 5 pixels short of
    // T.
    if (R > 0)
        path.lineTo(C + (R - dot / 2) / R * v);
    addCircle(path, T, dot / 2);
    return path;
}

QPainterPath dots(const QList<QPointF>& centres, double diameter)
{
    QPainterPath path;
    for (const QPointF& c : centres)
        addCircle(path, c, diameter / 2);
    return path;
}

// Names are matched exactly. Lobe bearings may exceed 360 here, since patternPath wraps them.
// *logLine is written just for a refused or unknown pattern, so the caller can start with an empty
// string and test whether it was filled.
QList<Lobe> patternLobes(const QString& antennaName, const QString& patternTypeName, double B, double w,
                         bool unidirectionalLongPath, QString* logLine)
{
    const QString& p = patternTypeName;
    if (p == QLatin1String("Omnidirectional"))
        return {};
    if (p == QLatin1String("Unidirectional"))
        return {{unidirectionalLongPath ? B + 180 : B, w}};
    if (p == QLatin1String("Bidirectional")) {
        // Two opposite lobes fit side by side only below 180° each; wider ones would overlap, and
        // the even-odd fill would clear the shared area.
        if (w < 180)
            return {{B, w}, {B + 180, w}};
        if (logLine)
            *logLine = QStringLiteral("Antenna %1 beam width larger than 180°").arg(antennaName);
        return {};
    }
    // The harmonic patterns use fixed lobe widths and ignore w. Their lobes come as two pairs,
    // each 180° apart, such as 60 and 240, then 120 and 300.
    if (p == QLatin1String("DipoleHarmonicA"))
        return {{B + 60, 40}, {B + 240, 40}, {B + 120, 40}, {B + 300, 40}};
    if (p == QLatin1String("DipoleHarmonicB"))
        return {{B + 51, 42}, {B + 231, 42}, {B + 129, 42}, {B + 309, 42}};
    if (p == QLatin1String("DipoleHarmonicC"))
        return {{B + 63, 29}, {B + 243, 29}, {B + 118, 29}, {B + 298, 29}};
    if (logLine)
        *logLine = QStringLiteral("%1 Unhandled pattern name %2").arg(QStringLiteral("drawPatternIntoLayer"), p);
    return {};
}

QPainterPath patternPath(QPointF C, double radius, const QList<Lobe>& lobes)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(C);
    for (const Lobe& lobe : lobes) {
        // A bearing (clockwise from north) as a drawing angle (counter-clockwise from east); the
        // bearing is wrapped first so lobes past 360° land where they point.
        const double bearing = std::fmod(lobe.bearing, 360.0);
        const double start = normalizeAngle(90 - bearing - lobe.width / 2);
        const double end = normalizeAngle(90 - bearing + lobe.width / 2);
        // Both ends are wrapped separately, so a lobe across east ends at a smaller angle than it
        // starts. Bearing 90 with width 60 gives start 330° and end 30°; the difference of -300°
        // becomes a sweep of 60°.
        double sweep = end - start;
        if (sweep < 0)
            sweep += 2 * kPi;
        path.lineTo(polar(C, radius, start));
        arcUp(path, C, radius, start, sweep);
        // Returning to C closes the sector and leaves the path at the right point for the next
        // lobe.
        path.lineTo(C);
    }
    return path;
}

QPainterPath terminatorPath(const Terminator& t, const Terminator::Point* contour, QPointF C, double R,
                            double radiusScale)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // This case must come first: terminator() stops sampling when the observer is on the boundary,
    // so the contour holds no complete result. The shade is then half the disc. The diameter is
    // traced there and back, adding no area, before the half-turn arc and the closing line bound
    // the region.
    if (t.observerIsOnTerminator()) {
        const double a = kPi - t.solarSubpointBearing();
        path.moveTo(polar(C, R, a));
        path.lineTo(polar(C, R, a + kPi));
        path.lineTo(polar(C, R, a));
        arcUp(path, C, R, a, kPi);
        path.closeSubpath();
        return path;
    }
    if (!contour)
        return path;
    // When the shade lies outside the contour, the full disc is added first, and the even-odd rule
    // turns the contour into a hole in it.
    if (!t.shadeInside())
        addCircle(path, C, R);
    const double s = radiusScale * R;
    auto at = [&](std::size_t i) { return QPointF(C.x() + s * contour[i].x, C.y() + s * contour[i].y); };
    const std::size_t count = t.count();
    path.moveTo(at(0));
    for (std::size_t i = 0; i + 3 < count; i += 3) {
        const QPointF p0 = at(i), p1 = at(i + 1), p2 = at(i + 2), p3 = at(i + 3);
        // The control points make the curve pass through p1 at one third and p2 at two thirds of
        // its parameter, so the samples lie on the outline. Evenly spaced values 0, 1, 2, 3 give
        // controls 1 and 2, a straight line.
        path.cubicTo((-5 * p0 + 18 * p1 - 9 * p2 + 2 * p3) / 6, (2 * p0 - 9 * p1 + 18 * p2 - 5 * p3) / 6, p3);
    }
    path.closeSubpath();
    return path;
}

QPainterPath workedSquaresPath(const QLLocation& centre, double pixelsPerMeter, QPointF C,
                               const QStringList& squares)
{
    QPainterPath path;
    for (const QString& square : squares) {
        const QLLocation::Coordinate m = QLLocation(square).coordinate();
        // The corners run round the outline, so the sides don't cross. They span 0.95° of latitude
        // and 1.95° of longitude, leaving a 0.05° gap between neighbouring squares of 1° by 2°.
        const double corners[4][2] = {{m.latitude - 0.475, m.longitude - 0.975},
                                      {m.latitude + 0.475, m.longitude - 0.975},
                                      {m.latitude + 0.475, m.longitude + 0.975},
                                      {m.latitude - 0.475, m.longitude + 0.975}};
        for (int i = 0; i < 4; ++i) {
            const QPointF p = project(centre, pixelsPerMeter, C, QLLocation(corners[i][0], corners[i][1]));
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        path.closeSubpath();
    }
    return path;
}

QColor workedSquareColor() { return QColor::fromRgbF(0.56f, 0.56f, 0.58f, 0.6f); }
// The two twilight layers both use this fill, so where they overlap the black builds up to about
// 28 % (1 - 0.85 × 0.85), while areas in just one stay at 15 %.
QColor umbraFillColor() { return QColor::fromRgbF(0, 0, 0, 0.15f); }
QColor graticuleStrokeColor() { return QColor::fromRgbF(1, 1, 1, 0.5f); }
QColor receiveAntennaFillColor() { return QColor::fromRgbF(0, 0, 0, 0.15f); }
QColor transmit1AntennaFillColor() { return QColor::fromRgbF(0, 0, 1, 0.15f); }
QColor transmit2AntennaFillColor() { return QColor::fromRgbF(1, 0, 0, 0.15f); }

// A width or height of zero or less gives an empty list; otherwise the compass rose at least is
// present. Append order is paint order, so moving a block changes what covers what.
QList<Layer> Builder::build(const Input& in, QStringList* logLines)
{
    QList<Layer> layers;
    if (in.width <= 0 || in.height <= 0)
        return layers;
    const QPointF C(in.width / 2, in.height / 2);
    const double radius = in.width / 2;
    const double d = in.dot;

    auto beamLayer = [&](LayerKind kind, const Beam& beam, const QColor& fill) {
        QString line;
        const QList<Lobe> lobes =
            patternLobes(beam.antennaName, beam.patternTypeName, beam.bearing, beam.width, in.unidirectionalLongPath, &line);
        if (!line.isEmpty()) {
            qCWarning(lcMapOverlays, "%s", qUtf8Printable(line));
            if (logLines)
                logLines->append(line);
        }
        // The layer is appended even when the pattern has no lobes; its path then has nothing to
        // fill.
        layers.append({kind, patternPath(C, radius, lobes), fill, QColor(), 0, false});
    };
    if (in.showReceive && in.receive)
        beamLayer(LayerKind::ReceiveAntenna, *in.receive, receiveAntennaFillColor());
    if (in.showTransmit) {
        if (in.twoTransmitters && in.transmit2)
            beamLayer(LayerKind::Transmit2Antenna, *in.transmit2, transmit2AntennaFillColor());
        if (in.transmit1)
            beamLayer(LayerKind::Transmit1Antenna, *in.transmit1, transmit1AntennaFillColor());
    }
    if (in.showTerminator && in.mapLocation) {
        const QLLocation::Coordinate where = in.mapLocation->coordinate();
        // The kept paths are in image coordinates, so the key holds the image size as well as
        // date, place and scale. Any new input to these paths must join it, or stale paths would
        // be reused.
        const TerminatorKey key{in.terminatorDate.toMSecsSinceEpoch(), where.latitude, where.longitude, in.width,
                                in.height, in.terminatorRadiusScale};
        if (!m_key || !(*m_key == key)) {
            const QDateTime dates[3] = {in.terminatorDate.addSecs(-1800), in.terminatorDate.addSecs(1800),
                                        in.terminatorDate};
            // The dates are half an hour before, half an hour after and the moment itself. All
            // three share one Terminator whose contour and flags are overwritten by the next call,
            // so each path must be built before moving on.
            for (int i = 0; i < 3; ++i) {
                const Terminator::Point* contour = m_terminatorComputation.terminator(&*in.mapLocation, dates[i]);
                m_terminator[i] = terminatorPath(m_terminatorComputation, contour, C, radius, in.terminatorRadiusScale);
            }
            // Counts rebuilds of the whole set: three new paths add one.
            ++m_computations;
            m_key = key;
        }
        layers.append({LayerKind::TwilightBefore, m_terminator[0], umbraFillColor(), QColor(), 0, true});
        layers.append({LayerKind::TwilightAfter, m_terminator[1], umbraFillColor(), QColor(), 0, true});
        layers.append({LayerKind::TerminatorLine, m_terminator[2], QColor(), graticuleStrokeColor(),
                       in.strokeWidthFactor * d, true});
    }
    if (in.drawsWorkedSquares && in.mapLocation && !in.workedSquares.isEmpty())
        layers.append({LayerKind::WorkedSquares,
                       workedSquaresPath(*in.mapLocation, in.pixelsPerMeter, C, in.workedSquares),
                       workedSquareColor(), QColor(), 0, false});
    layers.append({LayerKind::CompassRose, compassRose(C, in.width, d), QColor(), graticuleStrokeColor(),
                   in.strokeWidthFactor * d, false});
    if (in.showTarget && in.mapLocation) {
        if (in.target) {
            const bool approximate = in.target->isApproximate();
            // A target that is refused for being approximate leaves this layer out; the worked
            // countries do not take its place.
            if (!approximate || in.allowsApproximateTarget) {
                const QPointF T = project(*in.mapLocation, in.pixelsPerMeter, C, *in.target);
                // An approximate target is filled and outlined, an exact one is outlined.
                layers.append({LayerKind::Target, targetPath(C, T, d), approximate ? in.targetPointColor : QColor(),
                               in.targetPointColor, d / 4, false});
            }
        } else if (in.showWorkedCountries && in.hasCountryMultipliers) {
            const QLLocation::Coordinate centre = in.mapLocation->coordinate();
            // Six leading numbers fix the geometry, then come two per country. A fresh Builder's
            // empty key therefore cannot match, and the same countries in another order are
            // computed again.
            QList<double> key{centre.latitude, centre.longitude, in.pixelsPerMeter, d, in.width, in.height};
            key.reserve(key.size() + 2 * in.workedCountries.size());
            for (const QLLocation& country : in.workedCountries) {
                const QLLocation::Coordinate c = country.coordinate();
                key << c.latitude << c.longitude;
            }
            if (key != m_dotsKey) {
                QList<QPointF> centres;
                centres.reserve(in.workedCountries.size());
                for (const QLLocation& country : in.workedCountries)
                    centres.append(project(*in.mapLocation, in.pixelsPerMeter, C, country));
                m_dots = dots(centres, d / 2);
                m_dotsKey = std::move(key);
            }
            layers.append({LayerKind::Target, m_dots, in.targetPointColor, in.targetPointColor, d / 4, false});
        }
    }
    return layers;
}

} // namespace MapOverlays

#include <QPainter>

void MapOverlays::paint(QPainter& painter, const QList<Layer>& layers, double width, double height)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translate before scale maps y to height - y: with height 400, a point at y = 100 is painted
    // 300 from the top.
    painter.translate(0, height);
    painter.scale(1, -1);
    QPainterPath disc;
    disc.addEllipse(QPointF(width / 2, height / 2), width / 2, width / 2);
    for (const Layer& layer : layers) {
        painter.save();
        // IntersectClip keeps a clip the caller had set, and the save and restore round each layer
        // stop this mask reaching the next one.
        if (layer.clippedToDisc)
            painter.setClipPath(disc, Qt::IntersectClip);
        painter.setBrush(layer.fill.isValid() ? QBrush(layer.fill) : QBrush(Qt::NoBrush));
        painter.setPen(layer.stroke.isValid() ? QPen(layer.stroke, layer.lineWidth) : QPen(Qt::NoPen));
        painter.drawPath(layer.path);
        painter.restore();
    }
    painter.restore();
}
