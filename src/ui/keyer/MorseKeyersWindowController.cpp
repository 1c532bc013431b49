/*
 * Links the keyers window to the keyer manager, the WinKeyer, the port registry and the settings.
 * User actions go out through choosePort, toggleEnable and keyDown, while state comes back through
 * signals and a settings observer that call the window's show methods. makeWindow shows the first
 * state and p_refresh repeats most of it after later changes. The WinKeyer may be null, but the
 * manager must not be.
 */
#include "ui/keyer/MorseKeyersWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "messages/MorseKeyerController.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"
#include "station/WinKeyerUSB.h"
#include "ui/keyer/MorseKeyersWindow.h"

MorseKeyersWindowController::MorseKeyersWindowController(MorseKeyerController* manager, WinKeyerUSB* winKeyer,
                                                         QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("MorseKeyerDevices"), parent), m_manager(manager),
      m_winKeyer(winKeyer)
{
}

MorseKeyersWindowController::~MorseKeyersWindowController() = default;

MorseKeyersWindow* MorseKeyersWindowController::keyersWindow()
{
    // The cast is unchecked and relies on makeWindow returning a MorseKeyersWindow.
    return static_cast<MorseKeyersWindow*>(window());
}

QWidget* MorseKeyersWindowController::makeWindow()
{
    auto* w = new MorseKeyersWindow;
    // activated fires only for a user's choice, so refilling the menu stores no port. The name
    // comes from the item's data, not from its title.
    connect(w->portMenu(), &QComboBox::activated, this,
            [this, w](int index) { choosePort(w->portMenu()->itemData(index).toString()); });
    connect(w->enableSwitch(), &QCheckBox::toggled, this, [this](bool on) { toggleEnable(on); });
    connect(w->keyDownButton(), &QPushButton::clicked, this, [this] { keyDown(); });
    // With w as context, the connection ends with the window and the captured pointer is not used
    // afterwards.
    connect(m_manager, &MorseKeyerController::tuneStateChanged, w, [w](int s) { w->showKeyDown(s == 1); });
    if (m_winKeyer) {
        connect(m_winKeyer, &WinKeyerUSB::versionStringChanged, w, [w](const QString& v) { w->showVersion(v); });
        // Opening or closing changes which ports are free.
        connect(m_winKeyer, &WinKeyerUSB::portStateChanged, w, [this] { p_refresh(); });
    }
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, w, [this] { p_refresh(); });
    UserDefaults::standard().observe(QStringLiteral("WinKeyerIsEnabled"), w,
                                     [w](const QVariant& v) { w->showEnabled(v.toBool()); });
    // Signals report later changes only, so the present state is shown once here.
    w->fillPorts(SerialPortRegistry::shared(), UserDefaults::standard().string(QStringLiteral("WKPortName")));
    w->showEnabled(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
    w->showVersion(m_winKeyer ? m_winKeyer->versionString() : QString());
    w->showKeyDown(m_manager->tuneState() == 1);
    return w;
}

void MorseKeyersWindowController::p_refresh()
{
    // toggleEnable is public and may run before the window is loaded; there is then nothing to
    // update.
    if (!isWindowLoaded())
        return;
    MorseKeyersWindow* w = keyersWindow();
    w->fillPorts(SerialPortRegistry::shared(), UserDefaults::standard().string(QStringLiteral("WKPortName")));
    w->showEnabled(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
    w->showVersion(m_winKeyer ? m_winKeyer->versionString() : QString());
}

void MorseKeyersWindowController::choosePort(const QString& portName)
{
    UserDefaults::standard().setString(QStringLiteral("WKPortName"), portName.isEmpty() ? QStringLiteral("None")
                                                                                       : portName);
}

void MorseKeyersWindowController::toggleEnable(bool on)
{
    m_manager->toggleEnable(on);
    // Shows the stored setting again, so the check box returns to off if the setting is still
    // false after the manager has acted.
    p_refresh();
}

void MorseKeyersWindowController::keyDown()
{
    m_manager->keyDown();
}
