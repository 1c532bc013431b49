#pragma once
#include <QVariantMap>

// Settings of logging, display, rates and recording.
class PreferencesLogging {
public:
    // The registered defaults of this group (computed now: date keys take the current time).
    static QVariantMap defaults();
    // Registers defaults() with the user-defaults store; never touches the user's own values.
    static void registerDefaults();
};
