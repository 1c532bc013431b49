#include "ui/preferences/PreferencesGreatCircleMap.h"
#include "platform/UserDefaults.h"

// The keys of this group arrive with the windows that use them.
QVariantMap PreferencesGreatCircleMap::defaults()
{
    return {};
}

void PreferencesGreatCircleMap::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
