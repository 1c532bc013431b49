#pragma once
#include <QVariantMap>

// Settings of the contest simulator.
class PreferencesPractice {
public:
    // The registered defaults of this group (computed now: date keys take the current time).
    static QVariantMap defaults();
    // Registers defaults() with the user-defaults store; never touches the user's own values.
    static void registerDefaults();
};
