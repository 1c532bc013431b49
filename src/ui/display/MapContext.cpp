/*
 * Holds the target and the callbacks through which the map windows read the log, and announces
 * each target assignment, even one that repeats the old value.
 */
#include "ui/display/MapContext.h"

MapContext& MapContext::shared()
{
    static MapContext* context = new MapContext;
    return *context;
}

void MapContext::setTargetLocation(std::optional<QLLocation> location)
{
    m_target = std::move(location);
    emit targetLocationChanged();
}

bool MapContext::allowsApproximateTargetPoint(const std::optional<MapLogFacts>& facts)
{
    if (!facts || !facts->contestName.contains(QLatin1String("RSGB")))
        return true;
    static const quint64 kVhfBands[] = {6, 4, 2, 222, 70, 902, 1200};
    for (quint64 band : kVhfBands)
        if (facts->contestBands.contains(band))
            return false;
    return true;
}

// No signal is sent here, so open views keep their overlays until their next rebuild.
void MapContext::reset()
{
    logFacts = nullptr;
    makeCurrentLogKey = nullptr;
    myLocation = nullptr;
    m_target.reset();
}
