#pragma once
#include <QDateTime>
#include <QPointF>
#include <cstddef>
#include <memory>

class QLLocation;

// Where the Sun stands at an instant and the day/night boundary (the grey line) as one observer
// sees it, in the observer's azimuthal equidistant frame: a unit disc centred on the observer,
// north up (x east, y north), the antipode at radius 1. One object per drawing; the contour
// buffer is made once, at creation.
class Terminator {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };
    static constexpr std::size_t kCount = 1440; // one point every quarter degree

    Terminator();

    // x: the Sun's Greenwich hour angle in radians, [0, 2π); y: its declination in radians.
    // Low-precision solar formulas; the date is read as UTC.
    static QPointF sunPosition(const QDateTime& date);

    // Recomputes the flags and the contour for the observer at the date. Null without an
    // observer. The buffer stays valid until the next call; read count() points from it only
    // while observerIsOnTerminator() is false.
    const Point* terminator(const QLLocation* observer, const QDateTime& date);

    bool shadeInside() const { return m_shadeInside; }
    bool observerIsOnTerminator() const { return m_observerIsOnTerminator; }
    double solarSubpointBearing() const { return m_solarSubpointBearing; }
    std::size_t count() const { return m_count; }
    const Point* contour() const { return m_contour.get(); }

private:
    std::unique_ptr<Point[]> m_contour;
    bool m_shadeInside = false;
    bool m_observerIsOnTerminator = false;
    double m_solarSubpointBearing = 0;
    std::size_t m_count = kCount;
};
