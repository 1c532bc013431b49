#pragma once
#include "ui/AuxiliaryWindowController.h"

class RadioController;

// Owns the "Radios" window (window name "RadioDevices") and tells the hub how to show it.
class RadiosWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit RadiosWindowController(RadioController* hub, QObject* parent = nullptr);
    ~RadiosWindowController() override;

protected:
    QWidget* makeWindow() override;

private:
    QPointer<RadioController> m_hub;
};
