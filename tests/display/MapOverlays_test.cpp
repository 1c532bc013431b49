// The map overlays as geometry: which layers a rebuild makes and in which order, where the
// target, the spokes and the antenna lobes lie, and the grey line rendered offscreen.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "display/MapOverlays.h"

namespace {
using namespace MapOverlays;
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kWidth = 1000;
// Lays the whole circumference of the earth across the width of the map, so the antipode of the
// centre lies on the rim. One degree of arc is 1000 / 360, about 2.8 pixels, and 90° is 250
// pixels.
constexpr double kPixelsPerMeter = kWidth / 40031606.15829118;

QDateTime utc(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Every test starts from here and turns on only what it needs. The centre on the equator at
// longitude 0 and the equinox at noon keep the expected positions easy to work out by hand.
Input baseInput()
{
    Input in;
    in.width = kWidth;
    in.height = kWidth;
    in.mapLocation = QLLocation(0, 0);
    in.pixelsPerMeter = kPixelsPerMeter;
    in.dot = 2;
    in.terminatorDate = utc(2024, 3, 20, 12);
    return in;
}

QList<LayerKind> kinds(const QList<Layer>& layers)
{
    QList<LayerKind> out;
    for (const Layer& l : layers)
        out.append(l.kind);
    return out;
}

// Returns a copy, because callers pass the list straight from build() and a reference into that
// temporary would dangle. If a kind occurs more than once, the first is taken.
std::optional<Layer> find(const QList<Layer>& layers, LayerKind kind)
{
    for (const Layer& l : layers)
        if (l.kind == kind)
            return l;
    return std::nullopt;
}

// Bearings run from the positive y axis towards positive x: 0° gives a point at larger y, 90° one
// straight to the right. The overlay paths are tested in this same orientation.
QPointF bearingPoint(QPointF C, double radius, double bearingDegrees)
{
    return C + radius * QPointF(std::sin(bearingDegrees * kDeg), std::cos(bearingDegrees * kDeg));
}

TEST(MapOverlayLayers, WithoutSwitchesOnlyTheCompassRose)
{
    Input in = baseInput();
    // A target and two beams are supplied but their switches stay off, so data alone must not
    // produce a layer.
    in.target = QLLocation(10, 10);
    in.receive = Beam{QStringLiteral("Beverage"), QStringLiteral("Unidirectional"), 30, 60};
    in.transmit1 = Beam{QStringLiteral("Yagi"), QStringLiteral("Unidirectional"), 30, 60};
    Builder b;
    const QList<Layer> layers = b.build(in);
    ASSERT_EQ(kinds(layers), QList<LayerKind>{LayerKind::CompassRose});
    const Layer& rose = layers.first();
    EXPECT_DOUBLE_EQ(rose.lineWidth, 0.2 * 2);
    // Twelve spokes, each a move and a line.
    ASSERT_EQ(rose.path.elementCount(), 24);
    const QPointF C(kWidth / 2, kWidth / 2);
    // Even elements are the starts, one dot size (2) from the centre; odd ones are the ends at 99
    // percent of the radius, 0.99 × 500 = 495. The first spoke points due right and so ends at
    // (995, 500).
    for (int i = 0; i < 24; i += 2) {
        const QPointF from = rose.path.elementAt(i), to = rose.path.elementAt(i + 1);
        EXPECT_NEAR(std::hypot(from.x() - C.x(), from.y() - C.y()), 2, 1e-9);
        EXPECT_NEAR(std::hypot(to.x() - C.x(), to.y() - C.y()), 0.99 * kWidth / 2, 1e-9);
    }
    EXPECT_EQ(QPointF(rose.path.elementAt(1)), QPointF(C.x() + 0.99 * kWidth / 2, C.y()));
}

TEST(MapOverlayLayers, EveryLayerInItsOrder)
{
    Input in = baseInput();
    in.showReceive = in.showTransmit = in.showTerminator = in.showTarget = true;
    in.receive = Beam{QStringLiteral("Beverage"), QStringLiteral("Unidirectional"), 30, 60};
    in.transmit1 = Beam{QStringLiteral("Yagi"), QStringLiteral("Unidirectional"), 30, 60};
    // Present from the first build on, but it may appear only after twoTransmitters is set. It
    // then comes before the first transmitter's layer, not after it.
    in.transmit2 = Beam{QStringLiteral("Dipole"), QStringLiteral("Bidirectional"), 90, 80};
    in.target = QLLocation(10, 10);
    in.drawsWorkedSquares = true;
    in.workedSquares = {QStringLiteral("JJ00")};
    Builder b;
    // One transmitter: radio 2's beam is not drawn.
    EXPECT_EQ(kinds(b.build(in)),
              (QList<LayerKind>{LayerKind::ReceiveAntenna, LayerKind::Transmit1Antenna, LayerKind::TwilightBefore,
                                LayerKind::TwilightAfter, LayerKind::TerminatorLine, LayerKind::WorkedSquares,
                                LayerKind::CompassRose, LayerKind::Target}));
    in.twoTransmitters = true;
    EXPECT_EQ(kinds(b.build(in)),
              (QList<LayerKind>{LayerKind::ReceiveAntenna, LayerKind::Transmit2Antenna, LayerKind::Transmit1Antenna,
                                LayerKind::TwilightBefore, LayerKind::TwilightAfter, LayerKind::TerminatorLine,
                                LayerKind::WorkedSquares, LayerKind::CompassRose, LayerKind::Target}));
}

TEST(MapOverlayLayers, TargetEastLiesOnTheHorizontalRightOfTheCentre)
{
    Input in = baseInput();
    in.showTarget = true;
    in.target = QLLocation(0, 40); // due east of (0, 0)
    Builder b;
    const std::optional<Layer> target = find(b.build(in), LayerKind::Target);
    ASSERT_TRUE(target);
    // 40° along the equator is 40 / 360 of the circumference, so the target should lie about 111
    // pixels to the right of the centre.
    const double D = in.target->arcLengthFromLocation(*in.mapLocation);
    const QRectF dot = target->path.boundingRect();
    const QPointF C(kWidth / 2, kWidth / 2);
    // The dot's rim reaches past the line; the dot's centre is at D × pixelsPerMeter.
    QPainterPath ring;
    ring.addEllipse(QPointF(C.x() + D * kPixelsPerMeter, C.y()), 1, 1);
    EXPECT_NEAR(dot.right(), C.x() + D * kPixelsPerMeter + 1, 1e-6);
    EXPECT_NEAR(dot.center().y(), C.y(), 1e-6);
    // The line ends at the near rim of the dot, one pixel short of its centre, so it does not run
    // into the circle. The dot's radius is 1, half the dot size of 2 in the input.
    EXPECT_NEAR(target->path.elementAt(1).x, C.x() + D * kPixelsPerMeter - 1, 1e-6);
    EXPECT_NEAR(target->path.elementAt(1).y, C.y(), 1e-6);
    EXPECT_DOUBLE_EQ(target->lineWidth, 0.5);
}

TEST(MapOverlayLayers, ApproximateAndExactTargets)
{
    // Two rules are crossed here: an approximate target is drawn only if the input allows it, and
    // an exact one in either case. Fill marks a target as approximate, while every drawn target
    // has an outline.
    struct Case {
        const char* name;
        bool approximate;
        bool allowsApproximate;
        bool drawn;
        bool filled;
    };
    static const Case cases[] = {
        {"approximate, RSGB with 2 m", true, false, false, false},
        {"approximate, HF only", true, true, true, true},
        {"exact, RSGB with 2 m", false, false, true, false},
        {"exact, HF only", false, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Input in = baseInput();
        in.showTarget = true;
        QLLocation target(10, 10);
        target.setIsApproximate(k.approximate);
        in.target = target;
        in.allowsApproximateTarget = k.allowsApproximate;
        Builder b;
        const std::optional<Layer> layer = find(b.build(in), LayerKind::Target);
        ASSERT_EQ(layer.has_value(), k.drawn);
        if (layer) {
            EXPECT_EQ(layer->fill.isValid(), k.filled);
            EXPECT_TRUE(layer->stroke.isValid());
        }
    }
}

TEST(MapOverlayLayers, WorkedCountriesWithoutTarget)
{
    Input in = baseInput();
    in.showTarget = true;
    in.workedCountries = {QLLocation(51, 0), QLLocation(40, -100), QLLocation(-33, 151)};
    Builder b;
    // Off by default, and off without country multipliers.
    EXPECT_FALSE(find(b.build(in), LayerKind::Target));
    // Both flags are needed. The switch alone still draws nothing, as there are no country
    // multipliers yet.
    in.showWorkedCountries = true;
    EXPECT_FALSE(find(b.build(in), LayerKind::Target));
    in.hasCountryMultipliers = true;
    const std::optional<Layer> dots = find(b.build(in), LayerKind::Target);
    ASSERT_TRUE(dots);
    // One circle per country: Qt makes each of a move and four curves.
    int moves = 0;
    // Counting moves counts circles, because each starts with exactly one. The three locations
    // must therefore give three.
    for (int i = 0; i < dots->path.elementCount(); ++i)
        moves += dots->path.elementAt(i).isMoveTo();
    EXPECT_EQ(moves, 3);
    // A target replaces the countries.
    in.target = QLLocation(10, 10);
    // The countries are still in the input, yet the Target layer now shows the one target, without
    // fill as for any exact location.
    const std::optional<Layer> target = find(b.build(in), LayerKind::Target);
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->fill.isValid());
}

TEST(MapOverlayPatterns, LobesByPatternType)
{
    struct Case {
        const char* pattern;
        double bearing, width;
        bool longPath;
        QList<double> bearings; // lobe centres, degrees
        double lobeWidth;
        QString logLine;
    };
    // The long path turns a lobe by 180°, so 30 becomes 210. A bidirectional beam may be 179°
    // wide, but at 180° there are no lobes, only a log line. The harmonic dipoles bring their own
    // angles and widths: the 90 passed in does not show in their result.
    const Case cases[] = {
        {"Omnidirectional", 30, 60, false, {}, 0, {}},
        {"Unidirectional", 30, 60, false, {30}, 60, {}},
        {"Unidirectional", 30, 60, true, {210}, 60, {}},
        {"Bidirectional", 10, 179, false, {10, 190}, 179, {}},
        {"Bidirectional", 10, 180, false, {}, 0, QStringLiteral("Antenna Ant beam width larger than 180°")},
        {"DipoleHarmonicA", 0, 90, false, {60, 240, 120, 300}, 40, {}},
        {"DipoleHarmonicB", 0, 90, false, {51, 231, 129, 309}, 42, {}},
        {"DipoleHarmonicC", 0, 90, false, {63, 243, 118, 298}, 29, {}},
        {"Rhombic", 0, 90, false, {}, 0, QStringLiteral("drawPatternIntoLayer Unhandled pattern name Rhombic")},
    };
    const QPointF C(500, 500);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.pattern) + " " + std::to_string(k.width) + (k.longPath ? " long path" : ""));
        QString line;
        const QList<Lobe> lobes =
            patternLobes(QStringLiteral("Ant"), QString::fromLatin1(k.pattern), k.bearing, k.width, k.longPath, &line);
        EXPECT_EQ(line, k.logLine);
        ASSERT_EQ(lobes.size(), k.bearings.size());
        for (int i = 0; i < lobes.size(); ++i) {
            // Reduced to one turn before comparing, because a lobe's bearing may be stored as 360
            // or more.
            EXPECT_DOUBLE_EQ(std::fmod(lobes[i].bearing, 360), k.bearings[i]);
            EXPECT_DOUBLE_EQ(lobes[i].width, k.lobeWidth);
        }
        // The drawn sectors hold their centre lines and not the bearings between them.
        QPainterPath path = patternPath(C, 400, lobes);
        for (double b : k.bearings) {
            EXPECT_TRUE(path.contains(bearingPoint(C, 300, b)));
            // Half the width is the edge of a sector, so 0.45 must be inside and 0.55 outside. For
            // a 60° lobe at 30 these are the bearings 57 and 63, on either side of the edge at 60.
            EXPECT_TRUE(path.contains(bearingPoint(C, 300, b + 0.45 * k.lobeWidth)));
            // For the 179° lobe at 10, the outside point would be at about 108°. That is already
            // in the opposite lobe, which begins at 100.5°, so the check would fail there.
            if (k.lobeWidth < 90) // wider lobes of a two-lobe pattern meet each other
                EXPECT_FALSE(path.contains(bearingPoint(C, 300, b + 0.55 * k.lobeWidth)));
        }
        if (k.bearings.isEmpty()) {
            EXPECT_FALSE(path.contains(bearingPoint(C, 300, k.bearing)));
        }
        // The two 179° lobes leave gaps of one degree. With the bearing 10 the first ends at 99.5°
        // and the second begins at 100.5°, so the point at 100° must be empty.
        if (k.lobeWidth == 179) // between the two lobes
            EXPECT_FALSE(path.contains(bearingPoint(C, 300, k.bearing + 90)));
    }
}

// Bézier segments pass through their four contour points.
TEST(MapOverlayTerminator, BezierSegmentsPassThroughTheirPoints)
{
    Terminator t;
    const QLLocation where(42.5, -71.5);
    const Terminator::Point* p = t.terminator(&where, utc(2024, 6, 20, 12));
    ASSERT_TRUE(p);
    const QPointF C(500, 500);
    const double R = 500;
    const QPainterPath path = terminatorPath(t, p, C, R, 1);
    // Daylight at the centre: the full circle comes first, then the contour.
    ASSERT_FALSE(t.shadeInside());
    int i = 0;
    // Skips the full circle by looking for the second move of the path, which is where the contour
    // starts.
    while (i < path.elementCount() && !(path.elementAt(i).isMoveTo() && i > 0))
        ++i;
    ASSERT_LT(i, path.elementCount());
    // The contour points are relative to a disc of radius 1, so they are scaled by R and moved to
    // the centre before they are compared with the path.
    auto at = [&](std::size_t k) { return C + R * QPointF(p[k].x, p[k].y); };
    EXPECT_NEAR(path.elementAt(i).x, at(0).x(), 1e-9);
    std::size_t segments = 0;
    // Qt stores a cubic curve as three elements, two control points and the end, so the loop
    // advances by three and takes the start from the element before.
    for (int e = i + 1; e + 2 < path.elementCount(); e += 3) {
        if (path.elementAt(e).type != QPainterPath::CurveToElement)
            break;
        const QPointF P0 = path.elementAt(e - 1), c1 = path.elementAt(e), c2 = path.elementAt(e + 1),
                      P3 = path.elementAt(e + 2);
        // The cubic Bézier formula, used to check the path through points on the curve, since its
        // control points do not lie on the contour themselves.
        auto bezier = [&](double s) {
            const double u = 1 - s;
            return u * u * u * P0 + 3 * u * u * s * c1 + 3 * u * s * s * c2 + s * s * s * P3;
        };
        // Neighbouring segments share an end point, so each one advances by three contour points,
        // not four. Its points are expected at s = 0, 1/3, 2/3 and 1. After 479 segments the last
        // index is 3 × 479 = 1437.
        const std::size_t k = 3 * segments;
        for (int j = 0; j < 4; ++j) {
            const QPointF want = at(k + j);
            const QPointF got = bezier(j / 3.0);
            ASSERT_NEAR(got.x(), want.x(), 1e-9) << "segment " << segments << " point " << j;
            ASSERT_NEAR(got.y(), want.y(), 1e-9);
        }
        ++segments;
    }
    EXPECT_EQ(segments, 479u); // the last ends at point 1437
}

QImage render(const QDateTime& date, const QLLocation& centre)
{
    Input in = baseInput();
    in.mapLocation = centre;
    in.showTerminator = true;
    in.terminatorDate = date;
    Builder b;
    QList<Layer> layers = b.build(in);
    // Only the two twilight shades are kept. The compass rose and the terminator line would add
    // their own alpha to the pixels that the test reads.
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [](const Layer& l) { return l.kind != LayerKind::TwilightBefore && l.kind != LayerKind::TwilightAfter; }),
                 layers.end());
    QImage image{int(kWidth), int(kWidth), QImage::Format_ARGB32_Premultiplied};
    // On a transparent ground the alpha of a pixel is the shade alone: zero in daylight, one
    // layer's value in twilight and more where both overlap.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, layers, kWidth, kWidth);
    return image;
}

TEST(MapOverlayTerminator, GreyLineRendered)
{
    // Greenwich on the equinox: noon and midnight.
    const QLLocation greenwich(0, 0);
    // Seven minutes past twelve, because around this date the sun crosses the Greenwich meridian
    // about that much after noon UTC. The sun then stands almost exactly over the map's centre.
    const QImage noon = render(utc(2024, 3, 20, 12, 7), greenwich);
    // The alpha of a single layer, 0.15 × 255 or about 38. It is the measure for telling one layer
    // of shade from two.
    const int one = qAlpha(QColor::fromRgbF(0, 0, 0, 0.15f).rgba());
    EXPECT_EQ(qAlpha(noon.pixel(500, 500)), 0) << "the centre is in daylight";
    // 490 pixels from the centre is about 176° of arc, so this pixel lies close to the antipode.
    EXPECT_GT(qAlpha(noon.pixel(500, 990)), one) << "the antipode is deep night, shaded twice";
    EXPECT_EQ(qAlpha(noon.pixel(2, 2)), 0) << "nothing outside the disc";
    EXPECT_EQ(qAlpha(noon.pixel(997, 997)), 0);
    const QImage midnight = render(utc(2024, 3, 20, 0, 7), greenwich);
    EXPECT_GT(qAlpha(midnight.pixel(500, 500)), one) << "the centre is in deep night";
    EXPECT_EQ(qAlpha(midnight.pixel(500, 990)), 0) << "the antipode is in daylight";
    // The terminator runs at 90° of arc: radius 250 here. Within half an hour of it (7.5° of arc,
    // about 21 pixels) one layer shades; further into the night both do.
    const int twilight = qAlpha(noon.pixel(500 + 250 + 10, 500));
    // 60 pixels past the terminator is about 22° of arc, well beyond the twilight band. The
    // twilight sample, at 10 pixels or 3.6°, is inside it, and the daylight sample at 40 pixels on
    // the other side is 14.4° away and clear of it.
    const int night = qAlpha(noon.pixel(500 + 250 + 60, 500));
    EXPECT_NEAR(twilight, one, 2);
    EXPECT_GT(night, twilight + 10);
    EXPECT_EQ(qAlpha(noon.pixel(500 + 250 - 40, 500)), 0) << "day side of the twilight band";
}

TEST(MapOverlayTerminator, PathsAreReusedWhileTheDateHolds)
{
    Input in = baseInput();
    in.showTerminator = true;
    Builder b;
    b.build(in);
    // A new beam changes the layers but not the terminator, so the second build must take the
    // paths from the first. The counter moves only after the date does, here by one minute.
    in.transmit1 = Beam{QStringLiteral("Yagi"), QStringLiteral("Unidirectional"), 45, 60};
    in.showTransmit = true;
    b.build(in);
    EXPECT_EQ(b.terminatorComputations(), 1);
    in.terminatorDate = in.terminatorDate.addSecs(60);
    b.build(in);
    EXPECT_EQ(b.terminatorComputations(), 2);
}

TEST(MapOverlayWorkedSquares, QuadrilateralsAtNinetyFivePercent)
{
    const QLLocation centre(42.5, -71.5);
    // Puts 30° of arc across 1000 pixels, about 33 pixels per degree, so that a square one degree
    // high is large enough to test points inside and beside it.
    const double ppm = 1000 / (30 * 6371228 * kPi / 180);
    const QPointF C(500, 500);
    const QPainterPath path = workedSquaresPath(centre, ppm, C, {QStringLiteral("FN42"), QStringLiteral("FN31")});
    // Five elements for each square: a move, three lines and the line that closes it.
    ASSERT_EQ(path.elementCount(), 10); // two closed quadrilaterals
    // FN42's centre is (42.5, -71); its first corner lies 0.475° south and 0.975° west.
    const QPointF corner = project(centre, ppm, C, QLLocation(42.025, -71.975));
    EXPECT_NEAR(path.elementAt(0).x, corner.x(), 1e-9);
    EXPECT_NEAR(path.elementAt(0).y, corner.y(), 1e-9);
    EXPECT_TRUE(path.contains(project(centre, ppm, C, QLLocation(42.5, -71))));
    // The gap between FN42 and its western neighbour FN32 is empty.
    EXPECT_FALSE(path.contains(project(centre, ppm, C, QLLocation(42.5, -71.99))));
}
} // namespace
