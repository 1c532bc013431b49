#pragma once
#include <QVariantMap>

// The station's postal identity and the Cabrillo category of new logs.
class PreferencesCabrillo {
public:
    // The registered defaults of this group (computed now: date keys take the current time).
    static QVariantMap defaults();
    // Registers defaults() with the user-defaults store; never touches the user's own values.
    static void registerDefaults();
};
