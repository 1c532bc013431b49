#include "app/ProgramDefaults.h"

#include "app/PreferencesActivities.h"
#include "app/PreferencesCabrillo.h"
#include "app/PreferencesDXCluster.h"
#include "app/PreferencesExchange.h"
#include "app/PreferencesGreatCircleMap.h"
#include "app/PreferencesLogging.h"
#include "app/PreferencesMessages.h"
#include "app/PreferencesOperating.h"
#include "app/PreferencesPractice.h"
#include "display/ActivityController.h"
#include "display/PanadapterController.h"
#include "messages/MorseKeyerController.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "station/AmplifierController.h"
#include "station/RotatorController.h"
#include "station/YcccSo2rController.h"

namespace ProgramDefaults {
const QList<Registration>& registrations()
{
    static const QList<Registration> list{
        {"ActivityController", &ActivityController::registerDefaults},
        {"PreferencesActivities", &PreferencesActivities::registerDefaults},
        {"PreferencesCabrillo", &PreferencesCabrillo::registerDefaults},
        {"PreferencesGreatCircleMap", &PreferencesGreatCircleMap::registerDefaults},
        {"PreferencesExchange", &PreferencesExchange::registerDefaults},
        {"PreferencesDXCluster", &PreferencesDXCluster::registerDefaults},
        {"PreferencesLogging", &PreferencesLogging::registerDefaults},
        {"PreferencesMessages", &PreferencesMessages::registerDefaults},
        {"PreferencesPractice", &PreferencesPractice::registerDefaults},
        {"PreferencesOperating", &PreferencesOperating::registerDefaults},
        {"PanadapterController", &PanadapterController::registerDefaults},
        {"RadioController", &RadioController::registerDefaults},
        {"PhantomRadio", &PhantomRadio::registerDefaults},
        {"RotatorController", &RotatorController::registerDefaults},
        {"MorseKeyerController", &MorseKeyerController::registerDefaults},
        {"AmplifierController", &AmplifierController::registerDefaults},
        {"YcccSo2rController", &YcccSo2rController::registerDefaults},
    };
    return list;
}

void registerAll(const std::function<void(const char*)>& willRegister)
{
    for (const Registration& r : registrations()) {
        if (willRegister)
            willRegister(r.className);
        r.registerDefaults();
    }
}
} // namespace ProgramDefaults
