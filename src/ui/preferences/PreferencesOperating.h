#pragma once
#include <QVariantMap>

// Settings of the operating mode, two-radio audio, radio timing, fuzzy call matching and the SO2R box.
class PreferencesOperating {
public:
    // The registered defaults of this group (computed now: date keys take the current time).
    static QVariantMap defaults();
    // Registers defaults() with the user-defaults store; never touches the user's own values.
    static void registerDefaults();
};
