#pragma once
// The Amplifiers window ("AmplifierDevices"): for each amplifier its type and port pop-ups
// (ports titled with their device names, disabled while open), the enable switch, the power,
// operate and tune buttons with their lights, the forward power, automatic drive power and
// saving it, and the address, port and MAC address of a network amplifier. A pane shows while
// its "Amplifier1ViewDisclosed" or "Amplifier2ViewDisclosed" is set.
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

#include "ui/station/AmplifiersWindow.h"

class AmplifiersWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit AmplifiersWindowController(QObject* parent = nullptr);
    ~AmplifiersWindowController() override;

    AmplifiersWindow* amplifiersWindow();

    // What the window's controls do, by amplifier index.
    void chooseType(int index, const QString& typeName);
    void choosePort(int index, const QString& portName);
    void toggleEnable(int index, bool on);
    void toggleDisclose(int index, bool open);
    // Stores the network settings of the amplifier's type. A port that is not a number from
    // 1 to 65535 is refused with a message under the fields, and the stored settings stay.
    bool applyNetworkSettings(int index, const QString& address, const QString& portText, const QString& mac);

protected:
    QWidget* makeWindow() override;

private:
    void p_refresh(int index);
    QPointer<AmplifiersWindow> m_window;
};
