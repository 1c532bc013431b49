#include "ui/preferences/PreferencesDXCluster.h"
#include "platform/UserDefaults.h"

// The keys of this group arrive with the windows that use them.
QVariantMap PreferencesDXCluster::defaults()
{
    return {};
}

void PreferencesDXCluster::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
