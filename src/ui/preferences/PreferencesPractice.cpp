#include "ui/preferences/PreferencesPractice.h"
#include "platform/UserDefaults.h"

// The keys of this group arrive with the windows that use them.
QVariantMap PreferencesPractice::defaults()
{
    return {};
}

void PreferencesPractice::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
