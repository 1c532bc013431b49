#pragma once
#include <mutex>
#include <QString>

// A point on the earth from a Maidenhead locator or a latitude and longitude, with the
// arithmetic contests, maps and the simulator need: locator validity, the point of a locator
// and the locator of a point, distance, initial great-circle bearing and midpoint.
// The coordinate pair is read and written as one unit.
class QLLocation {
public:
    struct Coordinate {
        double latitude = 0;
        double longitude = 0;
    };

    QLLocation() = default;
    explicit QLLocation(const QString& locator); // (0, 0) when not a locator
    QLLocation(double latitude, double longitude);
    QLLocation(const QLLocation& other);
    QLLocation& operator=(const QLLocation& other);

    static bool isValidLocator(const QString& text);

    Coordinate coordinate() const;
    void setCoordinate(Coordinate c);
    bool isApproximate() const;
    void setIsApproximate(bool approximate);

    // Metres along the surface (sphere of mean radius) times 0.995.
    double arcLengthFromLocation(const QLLocation& other) const;
    double arcLengthFromLocator(const QString& locator) const;
    double arcLengthToLocator(const QString& locator) const;
    // Initial bearing of the great circle from `from` to this point, degrees in [0, 360).
    double bearingFromLocation(const QLLocation& from) const;
    double bearingFromLocator(const QString& locator) const;
    double bearingToLocator(const QString& locator) const;
    QLLocation midpointOnGreatCirclePathTo(const QLLocation& other) const;

    QString extendedSquare() const; // 8 characters
    QString field() const { return extendedSquare().left(2); }
    QString square() const { return extendedSquare().left(4); }
    QString subSquare() const { return extendedSquare().left(6); }

private:
    mutable std::mutex m_mutex;
    Coordinate m_coordinate;
    bool m_isApproximate = false;
};
