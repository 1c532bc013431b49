// The Sun's position and the grey line against an independent ephemeris, and the contour's
// flags and first point.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "display/Terminator.h"
#include "model/QLLocation.h"

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// Reads the text as a plain date and time, then relabels it as UTC. setTimeSpec converts nothing,
// so 12:00:00 stays 12:00:00 whatever zone the test machine is in. The single M and d in the
// format accept both "1" and "01", and the tables below use both.
QDateTime utc(const char* text)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-M-d'T'HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Takes the shorter way round the circle, so values on either side of north compare as close:
// 359.9 and 0.1 differ by 359.8, and the result is 0.2.
double angleDifferenceDegrees(double a, double b)
{
    double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(TerminatorSun, ReferenceInstants)
{
    // x is the Greenwich hour angle and y the declination, both in radians: 6.26880 is about
    // 359.18° and -0.40201 about -23.03°, which agrees with the first row of the ephemeris table
    // below.
    const QPointF reference = Terminator::sunPosition(utc("2000-1-1T12:00:00"));
    EXPECT_NEAR(reference.x(), 6.26880, 5e-5);
    EXPECT_NEAR(reference.y(), -0.40201, 5e-5);
    const QPointF solstice = Terminator::sunPosition(utc("2024-6-20T12:00:00"));
    EXPECT_NEAR(solstice.y() / kDeg, 23.435, 0.01);
    EXPECT_NEAR(solstice.x() / kDeg, 359.57, 0.01);
}

// Greenwich hour angle and declination in degrees from python3-ephem (apparent geocentric
// position, Greenwich sidereal time).
TEST(TerminatorSun, AgreesWithEphemeris)
{
    struct Row {
        const char* date;
        double hourAngle;
        double declination;
    };
    static const Row rows[] = {
        {"2000-1-1T12:00:00", 359.1786, -23.0324},
        {"2024-6-20T12:00:00", 359.5737, 23.4378},
        {"2023-01-14T21:46:04", 144.2489, -21.2281},
        {"2011-04-08T09:02:19", 315.0817, 7.1337},
        {"2027-11-14T09:23:19", 324.7385, -18.2065},
        {"2004-04-15T03:58:32", 239.6285, 9.8693},
        {"2005-12-06T09:55:37", 331.1368, -22.5269},
        {"2037-06-20T10:04:05", 330.6025, 23.4319},
        {"2007-05-29T14:45:28", 42.0258, 21.6222},
        {"2025-11-20T05:56:12", 272.6471, -19.7502},
        {"2040-08-29T06:35:26", 278.6543, 9.1105},
        {"2004-12-12T13:42:18", 27.0903, -23.1273},
        {"2035-07-14T09:12:26", 316.6287, 21.6675},
        {"2015-08-12T08:27:18", 305.5491, 15.0205},
        {"2003-07-21T23:02:04", 163.9178, 20.4079},
        {"2006-11-07T05:31:25", 266.9385, -16.2381},
        {"2030-07-06T07:43:41", 294.7207, 22.6653},
        {"2029-06-16T17:24:29", 80.9121, 23.3702},
        {"2005-10-03T06:23:03", 278.4996, -4.0178},
        {"2017-05-18T17:04:18", 76.9677, 19.6964},
        {"2007-03-05T16:25:16", 63.4337, -6.0204},
        {"2038-07-02T08:29:27", 306.3342, 23.0117},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.date);
        const QPointF sun = Terminator::sunPosition(utc(row.date));
        // The hour angle wraps at 360°, so a plain difference could fail for two nearly equal
        // angles. Declination never wraps and is compared directly.
        EXPECT_LT(angleDifferenceDegrees(sun.x() / kDeg, row.hourAngle), 0.1);
        EXPECT_NEAR(sun.y() / kDeg, row.declination, 0.1);
        // The hour angle must come back already reduced to the half-open range from 0 to a full
        // turn.
        EXPECT_GE(sun.x(), 0);
        EXPECT_LT(sun.x(), 2 * kPi);
    }
}

// The observer's distance c from the subsolar point and its bearing B, computed directly.
struct SunView {
    double c;
    double B;
};
// Solves the spherical triangle of pole, observer and subsolar point, with east longitude
// positive. The bearing is in radians clockwise from north, because atan2 gets the east component
// first and the north component second. Both divisions fail when the Sun is exactly overhead or
// underfoot, and the second also at a pole, so B has no meaning there.
SunView viewOfSun(double latitude, double longitude, const QDateTime& date)
{
    const QPointF sun = Terminator::sunPosition(date);
    const double phi = latitude * kDeg;
    double dl = 2 * kPi - longitude * kDeg - sun.x();
    // fmod keeps the sign of its argument. Adding two full turns first keeps the sum positive for
    // longitudes within ±180°, so the result falls between 0 and 2π.
    dl = std::fmod(dl + 4 * kPi, 2 * kPi);
    const double cosC = std::sin(phi) * std::sin(sun.y()) + std::cos(phi) * std::cos(sun.y()) * std::cos(dl);
    const double c = std::acos(cosC);
    const double B = std::atan2(std::cos(sun.y()) * std::sin(dl) / std::sin(c),
                                (std::sin(sun.y()) - cosC * std::sin(phi)) / (std::cos(phi) * std::sin(c)));
    return {c, B};
}

TEST(TerminatorContour, NoObserverNoContour)
{
    Terminator t;
    EXPECT_EQ(t.terminator(nullptr, utc("2024-6-20T12:00:00")), nullptr);
    EXPECT_FALSE(t.observerIsOnTerminator());
    EXPECT_EQ(t.count(), 1440u);
}

TEST(TerminatorContour, DayAndNightAndFirstPoint)
{
    struct Case {
        const char* name;
        double latitude, longitude;
        const char* date;
        bool night;
    };
    static const Case cases[] = {
        {"Greenwich at noon", 51.5, 0, "2024-6-20T12:00:00", false},
        {"Greenwich at midnight", 51.5, 0, "2024-6-20T00:00:00", true},
        {"Boston at local noon", 42.5, -71.5, "2024-12-21T16:45:00", false},
        {"Sydney at local midnight", -33.9, 151.2, "2024-3-1T14:00:00", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Terminator t;
        const QLLocation where(k.latitude, k.longitude);
        const Terminator::Point* p = t.terminator(&where, utc(k.date));
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(t.observerIsOnTerminator());
        EXPECT_EQ(t.shadeInside(), k.night);
        const SunView v = viewOfSun(k.latitude, k.longitude, utc(k.date));
        // The contour's radius is the arc from the observer divided by π. For Greenwich at noon c
        // is about 28.1°, so the nearest point of the line is 61.9° away and r is about 0.344.
        const double r = std::abs(kPi / 2 - v.c) / kPi;
        // The first point is the one nearest the observer. At night it lies towards the Sun, by
        // day in the opposite direction, hence the added half turn.
        const double bearing = k.night ? v.B : v.B + kPi;
        EXPECT_NEAR(p[0].x, r * std::sin(bearing), 1e-9);
        EXPECT_NEAR(p[0].y, r * std::cos(bearing), 1e-9);
        // Every point lies inside the unit disc.
        for (std::size_t i = 0; i < t.count(); ++i)
            ASSERT_LE(std::hypot(p[i].x, p[i].y), 1.0 + 1e-12);
    }
}

TEST(TerminatorContour, ObserverOnTheBoundaryGetsTheFlag)
{
    // Find, along the equator at the equinox-free reference instant, a longitude where the
    // observer is 0.1° from the terminator; and one 1° away, which is traced.
    const QDateTime date = utc("2024-6-20T12:00:00");
    const QPointF sun = Terminator::sunPosition(date);
    // The subsolar point's longitude; an observer on its latitude 90° of arc away is on the line.
    const double subsolarLongitude = std::remainder(-sun.x() / kDeg, 360.0);
    const double subsolarLatitude = sun.y() / kDeg;
    auto distanceFromLine = [&](double longitude) {
        return std::abs(kPi / 2 - viewOfSun(subsolarLatitude - 0.0, longitude, date).c);
    };
    // Walk east from the subsolar point until the distance from the line is tiny.
    double longitude = subsolarLongitude;
    double best = 1e9, bestLongitude = 0;
    // The line is not 90° of longitude away, since both points share a latitude of about 23.4°:
    // the minimum comes at a step of about 100.8°. Rounding can push cosC above 1 at step 0 and
    // make the distance NaN, which fails the comparison and is passed over.
    for (double step = 0; step < 180; step += 0.001) {
        const double d = distanceFromLine(subsolarLongitude + step);
        if (d < best) {
            best = d;
            bestLongitude = subsolarLongitude + step;
        }
    }
    longitude = bestLongitude;
    // Checks the search itself before its result is used. The bound is about 0.0055 rad, or 0.31°
    // of arc; divided by π, as radii are, it is 0.1° expressed in radians.
    ASSERT_LT(best, kPi * kPi / 1800);
    Terminator on;
    const QLLocation there(subsolarLatitude, longitude);
    on.terminator(&there, date);
    EXPECT_TRUE(on.observerIsOnTerminator());
    EXPECT_NEAR(on.solarSubpointBearing(), viewOfSun(subsolarLatitude, longitude, date).B, 1e-9);
    // With the observer on the line no contour is traced, and the points must be exactly zero
    // rather than merely small. The bearing of the subsolar point is still filled in.
    for (std::size_t i = 0; i < on.count(); ++i) {
        ASSERT_EQ(on.contour()[i].x, 0.0);
        ASSERT_EQ(on.contour()[i].y, 0.0);
    }
    Terminator off;
    // One degree of longitude is about 0.83° of arc here, which puts this observer clearly outside
    // the bound above, on the day side.
    const QLLocation away(subsolarLatitude, longitude - 1.0);
    off.terminator(&away, date);
    EXPECT_FALSE(off.observerIsOnTerminator());
}

TEST(TerminatorContour, SubsolarObserverGetsTheHalfRadiusCircle)
{
    const QDateTime date = utc("2024-6-20T12:00:00");
    const QPointF sun = Terminator::sunPosition(date);
    const QLLocation subsolar(sun.y() / kDeg, std::remainder(-sun.x() / kDeg, 360.0));
    Terminator t;
    const Terminator::Point* p = t.terminator(&subsolar, date);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(t.shadeInside());
    // With the Sun overhead the line is 90° away in all directions, and 90/180 gives the radius
    // 0.5. The bearing is undefined at this spot, so the points are first checked to be finite.
    for (std::size_t i = 0; i < t.count(); i += 97) {
        ASSERT_TRUE(std::isfinite(p[i].x));
        EXPECT_NEAR(std::hypot(p[i].x, p[i].y), 0.5, 1e-3);
    }
}
} // namespace
