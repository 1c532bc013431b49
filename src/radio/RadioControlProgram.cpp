/*
 * Registers the configureSerialPorts hook, which sets up the serial ports and then creates the
 * radios window and menu. A RadioMenu already under the app object marks that work as done, so a
 * later run only repeats the port setup.
 */
#include "radio/RadioControlProgram.h"

#include "app/AppController.h"
#include "radio/RadioController.h"
#include "radio/RadioMenu.h"
#include "radio/RadiosWindowController.h"
#include "radio/SerialPortRegistry.h"

void RadioControlProgram::connect()
{
    AppController::setHook(QStringLiteral("configureSerialPorts"), [](const QVariantMap&) {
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
