/*
 * Connects the amplifier window's controls to the shared AmplifierController and to the stored
 * defaults, and keeps the window in step with both. Control runs in a circle: a control calls a
 * method here, that changes the amplifier or a default, and p_refresh reads the values back into
 * the widgets. Observed defaults, amplifierStateChanged and portsChanged lead to p_refresh as
 * well, so changes made elsewhere also appear. The window's setters block the signals of the
 * pop-ups and switches, which keeps a refresh from acting like a user's choice.
 */
#include "ui/station/AmplifiersWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "io/SerialPortRegistry.h"
#include "platform/UserDefaults.h"
#include "station/Amplifier.h"
#include "station/AmplifierController.h"
#include "station/StationAmplifier.h"
#include "ui/station/AmplifiersWindow.h"

namespace {
AmplifierController* amplifiers()
{
    return AmplifierController::sharedInstance();
}

QString key(int index, const char* suffix)
{
    return AmplifierController::key(index, suffix);
}
} // namespace

AmplifiersWindowController::AmplifiersWindowController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("AmplifierDevices"), parent)
{
}

AmplifiersWindowController::~AmplifiersWindowController() = default;

// The unchecked cast relies on makeWindow, which builds an AmplifiersWindow and nothing else.
AmplifiersWindow* AmplifiersWindowController::amplifiersWindow()
{
    return static_cast<AmplifiersWindow*>(window());
}

QWidget* AmplifiersWindowController::makeWindow()
{
    auto* w = new AmplifiersWindow(AmplifierController::amplifierTypeNames());
    UserDefaults& d = UserDefaults::standard();
    for (int i = 0; i < StationAmplifier::kCount; ++i) {
        AmplifiersWindow::Pane& p = w->pane(i);
        connect(p.type, &QComboBox::currentTextChanged, this, [this, i](const QString& t) { chooseType(i, t); });
        // The port name is read from the row's data, since the visible title can differ from it.
        connect(p.port, &QComboBox::currentIndexChanged, this,
                [this, i, box = p.port](int row) { choosePort(i, box->itemData(row).toString()); });
        connect(p.enable, &QCheckBox::toggled, this, [this, i](bool on) { toggleEnable(i, on); });
        connect(p.power, &QPushButton::clicked, this, [i] { amplifiers()->changePowerOn(i); });
        connect(p.operate, &QPushButton::clicked, this, [i] { amplifiers()->changeOperateMode(i); });
        connect(p.tune, &QPushButton::clicked, this, [i] { amplifiers()->tuneATU(i); });
        connect(p.saveDrivePower, &QPushButton::clicked, this, [i] { amplifiers()->saveAmplifierDrivePower(i); });
        connect(p.disclose, &QToolButton::toggled, this, [this, i](bool open) { toggleDisclose(i, open); });
        const QString automatic = key(i, "AutomaticallySetDrivePowerIsEnabled");
        // Set before the connection below is made, so that loading the stored value does not write
        // it back.
        p.automaticDrivePower->setChecked(d.boolean(automatic));
        connect(p.automaticDrivePower, &QCheckBox::toggled, this,
                [automatic](bool on) { UserDefaults::standard().setBool(automatic, on); });
        // Copies the Pane, and with it the widget pointers, because the reference p ends with this
        // loop pass. The text is read at the time of the click.
        const auto apply = [this, i, p] {
            applyNetworkSettings(i, p.address->text(), p.tcpPort->text(), p.mac->text());
        };
        connect(p.applyNetwork, &QPushButton::clicked, this, apply);
        connect(p.tcpPort, &QLineEdit::returnPressed, this, apply);
        for (const char* suffix : {"IsOpen", "PowerOnState", "OperateModeState", "ForwardPower", "HasATUTune",
                                   "HasForwardPower", "Type", "PortName"})
            d.observe(key(i, suffix), w, [this, i](const QVariant&) { p_refresh(i); });
        // Restores the stored open state; showDisclosed blocks the button's signal, so
        // toggleDisclose does not run.
        w->showDisclosed(i, d.boolean(key(i, "ViewDisclosed")));
    }
    // With w as the context object, Qt drops these connections when the window is destroyed.
    connect(amplifiers(), &AmplifierController::amplifierStateChanged, w, [this](int i) { p_refresh(i); });
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, w, [this] {
        p_refresh(0);
        p_refresh(1);
    });
    // Must be set before the refreshes, since p_refresh returns at once while m_window is null.
    m_window = w;
    p_refresh(0);
    p_refresh(1);
    return w;
}

// Reloads one pane in full from the defaults, the port registry and the current driver. Callers
// need not say what changed, and without a window it does nothing.
void AmplifiersWindowController::p_refresh(int index)
{
    AmplifiersWindow* w = m_window;
    if (!w)
        return;
    UserDefaults& d = UserDefaults::standard();
    w->showType(index, d.string(key(index, "Type")));
    w->fillPorts(index, SerialPortRegistry::shared(), d.string(key(index, "PortName")));
    w->showEnabled(index, d.boolean(key(index, "IsOpen")));
    w->showStates(index, d.boolean(key(index, "PowerOnState")), d.boolean(key(index, "OperateModeState")));
    w->showForwardPower(index, d.doubleValue(key(index, "ForwardPower")), d.boolean(key(index, "HasForwardPower")));
    if (const Amplifier* driver = amplifiers()->driver(index)) {
        w->showDriver(index, driver->connectionProperties, driver->hasTuneATU, driver->isTCP);
        if (driver->isTCP) {
            // Network settings are stored by amplifier type and position, not under the pane's own
            // keys: a type named T at index 0 reads "T 1 TCPIP", "T 1 TCPPort" and "T 1 MAC".
            const QString prefix = driver->amplifierTypeName + (index == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2"));
            w->showNetworkSettings(index, d.string(prefix + QStringLiteral(" TCPIP")),
                                   d.integer(prefix + QStringLiteral(" TCPPort")), d.string(prefix + QStringLiteral(" MAC")));
        }
    }
}

// Ignores an empty text, which a pop-up with no selected row gives, and the type already stored,
// so the amplifier is not set up again for nothing.
void AmplifiersWindowController::chooseType(int index, const QString& typeName)
{
    if (typeName.isEmpty() || typeName == UserDefaults::standard().string(key(index, "Type")))
        return;
    amplifiers()->chooseAmplifierType(index, typeName);
    p_refresh(index);
}

void AmplifiersWindowController::choosePort(int index, const QString& portName)
{
    amplifiers()->choosePort(index, portName);
}

// The refresh sets the switch from the stored "IsOpen" value, so it shows the recorded state and
// not merely the click.
void AmplifiersWindowController::toggleEnable(int index, bool on)
{
    amplifiers()->toggleEnable(index, on);
    p_refresh(index);
}

// The state is stored even when no window exists, and makeWindow picks it up later.
void AmplifiersWindowController::toggleDisclose(int index, bool open)
{
    UserDefaults::standard().setBool(key(index, "ViewDisclosed"), open);
    if (m_window)
        m_window->showDisclosed(index, open);
}

bool AmplifiersWindowController::applyNetworkSettings(int index, const QString& address, const QString& portText,
                                                      const QString& mac)
{
    bool ok = false;
    const qint64 port = portText.trimmed().toLongLong(&ok);
    // Text that is no number, such as "abc" or an empty field, leaves ok false, and the amplifier
    // controller is then not called. A number is passed on, and its result decides.
    const bool taken = ok && amplifiers()->changeTcpSettings(index, address.trimmed(), port, mac.trimmed());
    if (m_window) {
        // Success sets an empty text, which removes the message of an earlier refusal.
        m_window->pane(index).networkMessage->setText(
            taken ? QString() : tr("The port must be a number from 1 to 65535."));
        p_refresh(index); // a refused port shows the stored one again
    }
    return taken;
}
