#include "display/Terminator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "model/QLLocation.h"

namespace {
constexpr double kDegree = 0.017453292519943295;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Below this normalised radius the observer stands on the boundary itself.
constexpr double kOnTerminator = 0.0017453292519943296;

const QDateTime& referenceInstant()
{
    static const QDateTime reference(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC);
    return reference;
}
} // namespace

Terminator::Terminator()
    : m_contour(new Point[kCount]())
{
}

QPointF Terminator::sunPosition(const QDateTime& date)
{
    const double d = double(referenceInstant().msecsTo(date.toUTC())) / 86400000.0;
    const double g = (357.529 + 0.98560028 * d) * kDegree;
    const double q = 280.459 + 0.98564736 * d;
    const double L = (q + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kDegree;
    const double e = (23.439 - 0.00000036 * d) * kDegree;
    double ra = std::atan2(std::cos(e) * std::sin(L), std::cos(L));
    if (ra < 0)
        ra += kTwoPi;
    const double declination = std::asin(std::sin(e) * std::sin(L));
    double G = 18.697374558 + 24.06570982441909 * d;
    G -= 24 * std::trunc(G / 24);
    double H = G * kPi / 12 - ra;
    if (H < 0)
        H += kTwoPi;
    if (H >= kTwoPi)
        H -= kTwoPi;
    return {H, declination};
}

const Terminator::Point* Terminator::terminator(const QLLocation* observer, const QDateTime& date)
{
    const QPointF sun = sunPosition(date);
    const double H = sun.x();
    const double delta = sun.y();
    m_observerIsOnTerminator = false;
    if (!observer)
        return nullptr;
    const QLLocation::Coordinate where = observer->coordinate();
    const double phi = where.latitude * kDegree;
    const double lambda = where.longitude * kDegree;
    double dl = kTwoPi - lambda - H;
    if (dl < 0)
        dl += kTwoPi;
    if (dl > kTwoPi)
        dl -= kTwoPi;
    const double cosC = std::clamp(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(dl),
                                   -1.0, 1.0);
    const double c = std::acos(cosC);
    const double sinC = std::sin(c);
    m_shadeInside = c > kPi / 2;
    // At the subsolar point or its antipode every bearing is the same: the contour is the
    // circle r = 0.5 whatever B is.
    double B = 0;
    if (sinC > 1e-12 && std::abs(std::cos(phi)) > 1e-12)
        B = std::atan2(std::cos(delta) * std::sin(dl) / sinC, (std::sin(delta) - cosC * std::sin(phi)) / (std::cos(phi) * sinC));
    Point* out = m_contour.get();
    // The angles θ = 2π i / count are the same for every computation: their sines and cosines
    // are tabled once. The boundary point's bearing β = B + γ with γ = atan2(sin θ, −cos c cos θ)
    // is turned into sin β and cos β by the angle sum, without trigonometry per point.
    static const auto table = [] {
        std::array<std::array<double, 2>, kCount> t{};
        for (std::size_t i = 0; i < kCount; ++i) {
            const double theta = kTwoPi * double(i) / double(kCount);
            t[i] = {std::cos(theta), std::sin(theta)};
        }
        return t;
    }();
    const double sinB = std::sin(B);
    const double cosB = std::cos(B);
    for (std::size_t i = 0; i < m_count; ++i) {
        const double cosTheta = table[i][0];
        const double sinTheta = table[i][1];
        const double r = std::acos(sinC * cosTheta) / kPi;
        if (r < kOnTerminator) {
            m_observerIsOnTerminator = true;
            m_solarSubpointBearing = B;
            break;
        }
        const double gy = sinTheta;
        const double gx = -cosC * cosTheta;
        const double h = std::hypot(gx, gy);
        const double sinG = gy / h;
        const double cosG = gx / h;
        const double sinBeta = sinB * cosG + cosB * sinG;
        const double cosBeta = cosB * cosG - sinB * sinG;
        out[i] = {r * sinBeta, r * cosBeta};
    }
    return out;
}
