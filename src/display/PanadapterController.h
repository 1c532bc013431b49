#pragma once
#include <QVariantMap>

// The spectrum and waterfall windows, one per radio and panadapter type.
class PanadapterController {
public:
    static QVariantMap defaults();
    // Registers the panadapter defaults; called once by the program entry.
    static void registerDefaults();

    // Saves the visibility of every panadapter window / reopens those that were visible.
    static void saveVisibilityState();
    static void reopen();
};
