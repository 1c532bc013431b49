/*
 * Gives the radio hub callbacks to show the Radios window and to ask whether it is visible, and
 * builds that window.
 */
#include "ui/radio/RadiosWindowController.h"

#include "radio/RadioController.h"
#include "ui/radio/RadiosWindow.h"

RadiosWindowController::RadiosWindowController(RadioController* hub, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("RadioDevices"), parent), m_hub(hub)
{
    hub->setWindowHooks([this] { showWindow(); }, [this] { return isWindowVisible(); });
}

QWidget* RadiosWindowController::makeWindow()
{
    return new RadiosWindow(m_hub);
}

RadiosWindowController::~RadiosWindowController()
{
    // The hooks capture this, so a hub that outlives the controller must drop them; m_hub is null
    // once the hub is gone.
    if (m_hub)
        m_hub->setWindowHooks({}, {});
}
