/*
 * Converts between Maidenhead locators and coordinates in degrees, and computes distance, bearing
 * and midpoint on a sphere. The mutex guards the coordinate and the approximate flag; calculations
 * take a copy through coordinate() and then work without the lock. Methods that accept a locator
 * build a temporary location from it, so an invalid locator counts as the point (0, 0).
 */
#include "model/QLLocation.h"

#include <cmath>

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kMeanEarthRadius = 6371008.8; // metres
constexpr double kMidpointRadius = 6378135.0;
constexpr double kDistanceScale = 0.995;

// Accepts either case and gives 0 to 23, or -1 for anything outside A to X.
int letterIndex(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return (u >= 'A' && u <= 'X') ? int(u - 'A') : -1;
}
int digitIndex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') ? int(u - '0') : -1;
}
// The index is clamped, so a value past either end gives the first or last letter instead of some
// other character.
QChar letter(int i, bool lower)
{
    i = qBound(0, i, 23);
    return QChar((lower ? 'a' : 'A') + i);
}
QChar digit(int i)
{
    return QChar('0' + qBound(0, i, 9));
}
// Truncates to whole cells; a negative value gives cell 0.
int cut(double v)
{
    return v < 0 ? 0 : int(v);
}
} // namespace

QLLocation::QLLocation(double latitude, double longitude) : m_coordinate{latitude, longitude} {}

// Written by hand because a mutex cannot be copied. Only the source is locked, as no other thread
// can know the new object yet.
QLLocation::QLLocation(const QLLocation& other)
{
    std::lock_guard lock(other.m_mutex);
    m_coordinate = other.m_coordinate;
    m_isApproximate = other.m_isApproximate;
}

QLLocation& QLLocation::operator=(const QLLocation& other)
{
    if (this != &other) {
        Coordinate c;
        bool approx;
        {
            // The source's lock is released before this object's is taken. Two threads assigning a
            // = b and b = a therefore never hold one lock while waiting for the other.
            std::lock_guard lock(other.m_mutex);
            c = other.m_coordinate;
            approx = other.m_isApproximate;
        }
        std::lock_guard lock(m_mutex);
        m_coordinate = c;
        m_isApproximate = approx;
    }
    return *this;
}

bool QLLocation::isValidLocator(const QString& t)
{
    const qsizetype n = t.size();
    // The length test comes first, so the character reads below stay within the text.
    if (n != 4 && n != 6 && n != 8)
        return false;
    if (letterIndex(t[0]) < 0 || letterIndex(t[1]) < 0 || digitIndex(t[2]) < 0 || digitIndex(t[3]) < 0)
        return false;
    if (n >= 6 && (letterIndex(t[4]) < 0 || letterIndex(t[5]) < 0))
        return false;
    if (n == 8 && (digitIndex(t[6]) < 0 || digitIndex(t[7]) < 0))
        return false;
    return true;
}

QLLocation::QLLocation(const QString& locator)
{
    if (!isValidLocator(locator))
        return;
    const QString t = locator.toUpper();
    // Starts at the south-west corner of the grid, adds ever smaller steps for each pair, then
    // half of the last cell, so the result is the cell's centre. "JO62": longitude -180 + 180 + 12
    // + 1 = 13, latitude -90 + 140 + 2 + 0.5 = 52.5.
    double lat = -90, lon = -180;
    lon += 20.0 * letterIndex(t[0]);
    lat += 10.0 * letterIndex(t[1]);
    lon += 2.0 * digitIndex(t[2]);
    lat += digitIndex(t[3]);
    if (t.size() == 4) {
        lon += 1;
        lat += 0.5;
    } else {
        lon += letterIndex(t[4]) / 12.0;
        lat += letterIndex(t[5]) / 24.0;
        if (t.size() == 6) {
            lon += 1.0 / 24;
            lat += 1.0 / 48;
        } else {
            lon += digitIndex(t[6]) / 120.0;
            lat += digitIndex(t[7]) / 240.0;
            lon += 1.0 / 240;
            lat += 1.0 / 480;
        }
    }
    m_coordinate = {lat, lon};
}

QLLocation::Coordinate QLLocation::coordinate() const
{
    std::lock_guard lock(m_mutex);
    return m_coordinate;
}

void QLLocation::setCoordinate(Coordinate c)
{
    std::lock_guard lock(m_mutex);
    m_coordinate = c;
}

bool QLLocation::isApproximate() const
{
    std::lock_guard lock(m_mutex);
    return m_isApproximate;
}

void QLLocation::setIsApproximate(bool approximate)
{
    std::lock_guard lock(m_mutex);
    m_isApproximate = approximate;
}

double QLLocation::arcLengthFromLocation(const QLLocation& other) const
{
    // Each call locks and unlocks on its own, so measuring a location against itself does not lock
    // the mutex twice.
    const Coordinate a = coordinate(), b = other.coordinate();
    const double p1 = a.latitude * kDegToRad, p2 = b.latitude * kDegToRad;
    const double dp = p2 - p1, dl = (b.longitude - a.longitude) * kDegToRad;
    // Haversine formula: h is the squared sine of half the central angle. One degree along the
    // equator comes out as about 110639 metres after scaling.
    const double h = std::sin(dp / 2) * std::sin(dp / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push h just above 1 for nearly opposite points; the max keeps the square root
    // from giving NaN.
    const double c = 2 * std::atan2(std::sqrt(h), std::sqrt(std::max(0.0, 1 - h)));
    return kMeanEarthRadius * c * kDistanceScale;
}

double QLLocation::arcLengthFromLocator(const QString& locator) const
{
    return QLLocation(locator).arcLengthFromLocation(*this);
}

double QLLocation::arcLengthToLocator(const QString& locator) const
{
    return arcLengthFromLocation(QLLocation(locator));
}

double QLLocation::bearingFromLocation(const QLLocation& from) const
{
    const Coordinate p1 = from.coordinate(), p2 = coordinate();
    const double f1 = p1.latitude * kDegToRad, f2 = p2.latitude * kDegToRad;
    const double dl = (p2.longitude - p1.longitude) * kDegToRad;
    // y is the eastward and x the northward part of the direction at the start point.
    const double y = std::sin(dl) * std::cos(f2);
    const double x = std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl);
    double theta = std::atan2(y, x) / kDegToRad;
    // atan2 gives negative angles for westward headings: from (0, 0) to (0, -10) it yields -90,
    // which becomes 270.
    if (theta < 0)
        theta += 360;
    return theta;
}

double QLLocation::bearingFromLocator(const QString& locator) const
{
    return bearingFromLocation(QLLocation(locator));
}

double QLLocation::bearingToLocator(const QString& locator) const
{
    // The locator is the destination here and this point the start, the reverse of
    // bearingFromLocator.
    return QLLocation(locator).bearingFromLocation(*this);
}

QLLocation QLLocation::midpointOnGreatCirclePathTo(const QLLocation& other) const
{
    const Coordinate a = coordinate();
    // Asked of the other point, since bearingFromLocation gives the heading towards the object it
    // is called on. The midpoint is then reached by travelling half the distance along that
    // heading.
    const double theta = other.bearingFromLocation(*this) * kDegToRad;
    const double d = arcLengthFromLocation(other);
    const double delta = (d / 2) / kMidpointRadius;
    const double fa = a.latitude * kDegToRad, la = a.longitude * kDegToRad;
    const double fm =
        std::asin(std::sin(fa) * std::cos(delta) + std::cos(fa) * std::sin(delta) * std::cos(theta));
    // Needs the midpoint latitude fm, so it must follow the line above.
    const double lm = la + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(fa),
                                      std::cos(delta) - std::sin(fa) * std::sin(fm));
    return QLLocation(fm / kDegToRad, lm / kDegToRad);
}

QString QLLocation::extendedSquare() const
{
    const Coordinate c = coordinate();
    // Shifts both axes to start at zero, then takes whole cells at each level and carries the
    // remainder to the next. Latitude 52.5, longitude 13 gives x = 193 and y = 142.5, hence J and
    // O, 6 and 2, m and m, 0 and 0: "JO62mm00".
    double x = c.longitude + 180, y = c.latitude + 90;
    QString out;
    out.reserve(8);
    const int a = cut(x / 20);
    out += letter(a, false);
    x -= 20.0 * a;
    const int b = cut(y / 10);
    out += letter(b, false);
    y -= 10.0 * b;
    const int cc = cut(x / 2);
    out += digit(cc);
    x -= 2.0 * cc;
    const int e = cut(y);
    out += digit(e);
    y -= e;
    const int f = cut(x / (1.0 / 12));
    out += letter(f, true);
    const int g = cut(y / (1.0 / 24));
    out += letter(g, true);
    out += digit(cut((x - f / 12.0) / (1.0 / 120)));
    out += digit(cut((y - g / 24.0) / (1.0 / 240)));
    return out;
}
