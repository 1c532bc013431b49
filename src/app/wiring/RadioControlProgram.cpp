#include "app/wiring/RadioControlProgram.h"
#include "app/ProgramRegistry.h"

#include "app/AppController.h"
#include "radio/RadioController.h"
#include "app/wiring/RadioMenu.h"
#include "ui/radio/RadiosWindowController.h"
#include "radio/SerialPortRegistry.h"

void RadioControlProgram::connect()
{
    ProgramRegistry::shared().at(ProgramPoint::ConfigureSerialPorts, [](const QVariantMap&) {
        SerialPortRegistry& registry = SerialPortRegistry::shared();
        registry.configureSerialPorts();
        registry.establishSerialPortObservers();
        AppController* app = AppController::sharedInstance();
        if (!app || app->findChild<RadioMenu*>())
            return;
        RadioController* hub = RadioController::sharedInstance();
        auto* window = new RadiosWindowController(hub, app);
        new RadioMenu(app->menuRouter(), hub, window, app);
    });
}
