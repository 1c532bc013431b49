#pragma once
#include <QVariantMap>

// Settings of the function-key messages and their sending.
class PreferencesMessages {
public:
    // The registered defaults of this group (computed now: date keys take the current time).
    static QVariantMap defaults();
    // Registers defaults() and stores the fixed labels of F1 to F11 (and three voice labels).
    static void registerDefaults();
};
