/*
 * Holds the table that pairs each class name with the function registering that class's defaults,
 * and runs it from front to back. Building the table only stores function pointers; nothing is
 * registered until registerAll walks it. The program entry makes that call once the application's
 * names are set and before it asks for the application object, so code from there on finds the
 * defaults registered.
 */
#include "app/ProgramDefaults.h"

#include "ui/preferences/PreferencesActivities.h"
#include "ui/preferences/PreferencesCabrillo.h"
#include "ui/preferences/PreferencesDXCluster.h"
#include "ui/preferences/PreferencesExchange.h"
#include "ui/preferences/PreferencesGreatCircleMap.h"
#include "ui/preferences/PreferencesLogging.h"
#include "ui/preferences/PreferencesMessages.h"
#include "ui/preferences/PreferencesOperating.h"
#include "ui/preferences/PreferencesPractice.h"
#include "bandmap/ActivityController.h"
#include "ui/display/PanadapterController.h"
#include "messages/MorseKeyerController.h"
#include "net/QuorvelNetController.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "station/AmplifierController.h"
#include "station/QLAntennaController.h"
#include "station/RotatorController.h"
#include "station/YcccSo2rController.h"
#include "ui/station/XK24KeyPadWindowController.h"

namespace ProgramDefaults {
const QList<Registration>& registrations()
{
    // Built on the first call and then shared, so the returned reference stays good until static
    // objects are destroyed at exit. An entry's position is its turn to run, so moving a line
    // changes the registration order.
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
        {"QLAntennaController", &QLAntennaController::registerDefaults},
        {"XK24KeyPadWindowController", &XK24KeyPadWindowController::registerDefaults},
        {"QuorvelNetController", &QuorvelNetController::registerDefaults},
    };
    return list;
}

void registerAll(const std::function<void(const char*)>& willRegister)
{
    for (const Registration& r : registrations()) {
        // An empty function, the default argument, means nobody listens; calling it unchecked
        // would throw std::bad_function_call. A listener hears the name before that class
        // registers, so the last name heard is the one in progress.
        if (willRegister)
            willRegister(r.className);
        r.registerDefaults();
    }
}
} // namespace ProgramDefaults
