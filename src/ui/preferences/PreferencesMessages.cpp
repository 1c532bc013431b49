#include "ui/preferences/PreferencesMessages.h"
#include "messages/MessageDefaults.h"

// The message keys are listed once, with the message subsystem.
QVariantMap PreferencesMessages::defaults()
{
    return MessageDefaults::defaults();
}

void PreferencesMessages::registerDefaults()
{
    MessageDefaults::registerDefaults();
}
