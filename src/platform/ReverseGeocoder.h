#pragma once
// Places for a position (county and state names). Nothing leaves the machine: the one
// implementation answers "unavailable". A geocoder that asks an online service would have to
// be switched on by the operator, and is off unless so.
#include <functional>
#include <memory>
#include <QList>
#include <QString>

struct GeocodedPlace {
    QString subAdministrativeArea; // county
    QString administrativeArea;    // state
};

class ReverseGeocoder {
public:
    virtual ~ReverseGeocoder() = default;
    // Answers on the calling thread: the places, or an error text when none could be found.
    using Completion = std::function<void(const QList<GeocodedPlace>& places, const QString& error)>;
    virtual void reverseGeocode(double latitude, double longitude, Completion completion) = 0;

    // The program's geocoder (UnavailableReverseGeocoder unless replaced, e.g. by a test).
    static ReverseGeocoder& shared();
    static void setShared(std::shared_ptr<ReverseGeocoder> geocoder);
};

class UnavailableReverseGeocoder : public ReverseGeocoder {
public:
    void reverseGeocode(double latitude, double longitude, Completion completion) override;
};
