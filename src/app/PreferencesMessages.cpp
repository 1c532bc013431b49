#include "app/PreferencesMessages.h"
#include "platform/UserDefaults.h"

QVariantMap PreferencesMessages::defaults()
{
    return QVariantMap{
        {"SendSerialLeadingZeros", true}, // serials are sent and shown with leading zeros
    };
}

void PreferencesMessages::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
