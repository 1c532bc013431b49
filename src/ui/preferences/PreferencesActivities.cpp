#include "ui/preferences/PreferencesActivities.h"
#include "platform/UserDefaults.h"

#include <QStringList>

// The band maps' group. The buddy list starts empty: the operator names the buddies.
QVariantMap PreferencesActivities::defaults()
{
    return {
        {"ActivityAgeThreshold", 60},          // minutes
        {"ActivityUpdateInterval", 1.0},       // seconds between update cycles (0.5 at least)
        {"FrequencyMatchingTolerance", 200},   // hertz on either side
        {"RemoveOldActivitiesNearNew", true},
        {"ClearCreatesActivity", false},
        {"CreateActivityClearsQSOEntry", true},
        {"ClearRemovesNearbyActivities", true},
        {"MyBuddyCalls", QStringList()},
    };
}

void PreferencesActivities::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
