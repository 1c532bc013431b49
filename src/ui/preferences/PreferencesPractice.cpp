#include "ui/preferences/PreferencesPractice.h"
#include "practice/PracticeSettings.h"

// The simulator's keys are listed once, with the simulator.
QVariantMap PreferencesPractice::defaults()
{
    return PracticeSettings::defaults();
}

void PreferencesPractice::registerDefaults()
{
    PracticeSettings::registerDefaults();
}
