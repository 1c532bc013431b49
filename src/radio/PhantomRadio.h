#pragma once
#include <QVariantMap>

// The simulated radio used by practice sessions.
class PhantomRadio {
public:
    static QVariantMap defaults();
    // Registers the defaults of the simulated radio; called once by the program entry.
    static void registerDefaults();
};
