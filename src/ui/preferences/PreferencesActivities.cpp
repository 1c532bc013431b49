#include "ui/preferences/PreferencesActivities.h"
#include "platform/UserDefaults.h"

// The keys of this group arrive with the windows that use them.
QVariantMap PreferencesActivities::defaults()
{
    return {};
}

void PreferencesActivities::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
