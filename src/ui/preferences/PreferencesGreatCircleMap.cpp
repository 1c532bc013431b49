/*
 * Collects the starting values of the map settings and registers them with the shared
 * user-defaults store. Colours go into the map as archived bytes, because that is the form the
 * store receives; the rest are plain flags, numbers and one date.
 */
#include "ui/preferences/PreferencesGreatCircleMap.h"

#include "platform/ArchivedColor.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

QVariantMap PreferencesGreatCircleMap::defaults()
{
    // Colour A: black at 25 % opacity; colour B: opaque red.
    const QByteArray colourA = ArchivedColor{QString(), 0, 0, 0, 64}.archive();
    // The channels run from 0 to 255 with opacity last, so 64 in colour A is 64/255, about a
    // quarter, and 255 here is full opacity.
    const QByteArray colourB = ArchivedColor{QString(), 255, 0, 0, 255}.archive();
    // Stroke and fill of an item start with the same colour but have separate keys, so either can
    // change alone. The static date is read from the clock when the map is built, so two calls of
    // defaults() can differ in it.
    return {
        {QStringLiteral("GreatCircleMapShowBackground"), true},
        {QStringLiteral("GreatCircleMapShowTerminator"), false},
        {QStringLiteral("GreatCircleMapShowAntennaPattern"), false},
        {QStringLiteral("GreatCircleMapShowReceiveAntennaPattern"), false},
        {QStringLiteral("GreatCircleMapShowTargetPoint"), true},
        {QStringLiteral("GreatCircleMapTerminatorStrokeColor"), colourA},
        {QStringLiteral("GreatCircleMapTerminatorFillColor"), colourA},
        {QStringLiteral("GreatCircleMapAntennaPatternStrokeColor"), colourA},
        {QStringLiteral("GreatCircleMapAntennaPatternFillColor"), colourA},
        {QStringLiteral("GreatCircleMapTargetPointStrokeColor"), colourB},
        {QStringLiteral("GreatCircleMapTargetPointFillColor"), colourB},
        {QStringLiteral("GreatCircleMapZoomFactor"), -1.0},
        {QStringLiteral("MaidenheadMapZoomFactor"), -1.0},
        {QStringLiteral("UseMaidenheadMapImage"), false},
        {QStringLiteral("GreatCircleMapUseCurrentUTC"), true},
        {QStringLiteral("GreatCircleMapStaticDate"), Clock::shared().now()},
        {QStringLiteral("DrawRegionMarkers"), false},
        {QStringLiteral("DrawWorkedCountryMarkers"), false},
        {QStringLiteral("HideMapAntennaNames"), false},
        {QStringLiteral("HideMapTerminatorControls"), false},
        {QStringLiteral("HideMapWWVReport"), false},
        {QStringLiteral("HideMapOverlayControls"), false},
        {QStringLiteral("SetUnidirectionalPatternToLongPath"), false},
    };
}

void PreferencesGreatCircleMap::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
