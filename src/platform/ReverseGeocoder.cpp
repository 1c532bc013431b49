#include "platform/ReverseGeocoder.h"

#include <QMutex>

namespace {
QMutex g_mutex;
std::shared_ptr<ReverseGeocoder>& current()
{
    static std::shared_ptr<ReverseGeocoder> g = std::make_shared<UnavailableReverseGeocoder>();
    return g;
}
} // namespace

ReverseGeocoder& ReverseGeocoder::shared()
{
    // The lock guards the lookup, not the use: a later setShared may destroy the geocoder, so
    // fetch the reference afresh instead of keeping it.
    QMutexLocker lock(&g_mutex);
    return *current();
}

void ReverseGeocoder::setShared(std::shared_ptr<ReverseGeocoder> geocoder)
{
    QMutexLocker lock(&g_mutex);
    current() = geocoder ? std::move(geocoder) : std::make_shared<UnavailableReverseGeocoder>();
}

void UnavailableReverseGeocoder::reverseGeocode(double, double, Completion completion)
{
    if (completion)
        completion({}, QStringLiteral("unavailable"));
}
