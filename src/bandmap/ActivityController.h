#pragma once
#include <QVariantMap>

// The band-activity windows (band maps), one per band.
class ActivityController {
public:
    static QVariantMap defaults();
    // Registers the band-activity defaults; called once by the program entry.
    static void registerDefaults();

    // Saves the visibility of every band-activity window / reopens those that were visible.
    static void saveVisibilityState();
    static void reopen();
};
