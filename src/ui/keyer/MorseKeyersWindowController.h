#pragma once
// The Morse Keyers window ("MorseKeyerDevices"): the WinKeyer's port pop-up (ports titled with
// their device names, disabled while open), the enable switch, the keyer's identification, the
// key-down switch and the everyday "WK" settings.
#include "ui/AuxiliaryWindowController.h"

class MorseKeyerController;
class MorseKeyersWindow;
class SerialPortRegistry;
class WinKeyerUSB;

class MorseKeyersWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    MorseKeyersWindowController(MorseKeyerController* manager, WinKeyerUSB* winKeyer, QObject* parent = nullptr);
    ~MorseKeyersWindowController() override;

    MorseKeyersWindow* keyersWindow();

    // What the window's controls do.
    void choosePort(const QString& portName); // stores "WKPortName"
    void toggleEnable(bool on);
    void keyDown();

protected:
    QWidget* makeWindow() override;

private:
    void p_refresh();

    MorseKeyerController* m_manager;
    WinKeyerUSB* m_winKeyer;
};
