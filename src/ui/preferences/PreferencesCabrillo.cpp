/*
 * Supplies the fallback values for the Cabrillo settings and registers them with the user-defaults
 * store.
 */
#include "ui/preferences/PreferencesCabrillo.h"
#include "platform/UserDefaults.h"

// Builds a new map at each call. The keys are the names under which values are stored, so renaming
// one cuts it off from what a user has already saved.
QVariantMap PreferencesCabrillo::defaults()
{
    const QString empty;
    return QVariantMap{
        {"MyAddress", empty},
        {"MyAdministrativeRegionCode", empty},
        {"MyCall", empty},
        {"MyCity", empty},
        {"MyClubName", empty},
        {"MyCountry", empty},
        {"MyEmail", empty},
        {"MyName", empty},
        {"MyPostalCode", empty},
        {"MyState", empty},
        {"CategoryAssisted", QStringLiteral("Assisted")},
        {"CategoryOperator", QStringLiteral("Single-Op")},
        {"CategoryOverlay", QStringLiteral("None")},
        {"CategoryPower", QStringLiteral("High")},
        {"CategoryStation", QStringLiteral("Fixed")},
        {"CategoryTime", QStringLiteral("Not Applicable")},
        {"CategoryTransmitter", QStringLiteral("One")},
        {"MarkSQAsXQso", false},
        {"Certificate", false},
        {"ShouldSubmitToScp", true},
        {"InitialSoapbox", empty},
    };
}

// Has to run before these keys are first read, or the fallbacks are not yet there.
void PreferencesCabrillo::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
