/*
 * Ties the Rotators window to the stored rotator settings and to the rotator controller. What the
 * operator does arrives through the connections made in makeWindow(), and is written to the
 * settings or handed to a rotator. What is shown comes from p_refresh(), which reads the settings
 * again whenever an observed key or the list of serial ports changes. The widgets therefore hold
 * no state of their own that matters: the settings are what both directions share.
 */
#include "ui/station/RotatorsWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>

#include "io/SerialPortRegistry.h"
#include "platform/UserDefaults.h"
#include "station/RotatorController.h"
#include "station/StationRotator.h"

namespace {
RotatorController* rotators()
{
    return RotatorController::sharedInstance();
}
} // namespace

RotatorsWindowController::RotatorsWindowController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("RotatorDevices"), parent)
{
}

RotatorsWindowController::~RotatorsWindowController() = default;

RotatorsWindow* RotatorsWindowController::rotatorsWindow()
{
    // The cast holds because makeWindow() creates nothing but a RotatorsWindow.
    return static_cast<RotatorsWindow*>(window());
}

QWidget* RotatorsWindowController::makeWindow()
{
    auto* w = new RotatorsWindow(RotatorController::rotatorTypeNames());
    UserDefaults& d = UserDefaults::standard();
    for (int i = 0; i < RotatorsWindow::kPanes; ++i) {
        RotatorsWindow::Pane& p = w->pane(i);
        connect(p.type, &QComboBox::currentTextChanged, this, [this, i](const QString& t) { chooseType(i, t); });
        // The port name is read from the row's item data, not from its text; row -1 has no data
        // and gives an empty name, which choosePort() ignores.
        connect(p.port, &QComboBox::currentIndexChanged, this,
                [this, i, box = p.port](int row) { choosePort(i, box->itemData(row).toString()); });
        connect(p.enable, &QCheckBox::toggled, this, [this, i](bool on) { toggleEnable(i, on); });
        connect(p.pointAtQso, &QPushButton::clicked, this, [i] { rotators()->pointAtQso(i); });
        connect(p.pointAtQsoLongPath, &QPushButton::clicked, this, [i] { rotators()->pointAtQsoLongPath(i); });
        connect(p.stop, &QPushButton::clicked, this, [i] { rotators()->stopRotation(i); });
        // A second listener on the same button: the window shows or hides the box, this one stores
        // the state for the next time the window is made.
        connect(p.disclose, &QToolButton::toggled, this, [this, i](bool open) { toggleDisclose(i, open); });
        for (const char* suffix : {"IsEnabled", "Type", "PortName", "SerialProperties", "Bearing"})
            d.observe(StationRotator::key(i, suffix), w, [this, i](const QVariant&) { p_refresh(i); });
        w->showDisclosed(i, d.boolean(StationRotator::key(i, "ViewDisclosed")));
    }
    // Stop All passes the rotator count where a single pane's Stop passes its index 0 to 2.
    connect(w->stopAll(), &QPushButton::clicked, this, [] { rotators()->stopRotation(StationRotator::kCount); });
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, w, [this] {
        for (int i = 0; i < RotatorsWindow::kPanes; ++i)
            p_refresh(i);
    });
    // Must be set before the refreshes below, since p_refresh() does nothing while m_window is
    // null.
    m_window = w;
    for (int i = 0; i < RotatorsWindow::kPanes; ++i)
        p_refresh(i);
    return w;
}

// Copies one rotator's stored settings into its pane. The ports signal and the observers can call
// it at any time, so it first checks that the window still exists; the QPointer turns null when
// the window is deleted.
void RotatorsWindowController::p_refresh(int index)
{
    RotatorsWindow* w = m_window;
    if (!w)
        return;
    UserDefaults& d = UserDefaults::standard();
    w->showType(index, d.string(StationRotator::key(index, "Type")));
    w->fillPorts(index, SerialPortRegistry::shared(), d.string(StationRotator::key(index, "PortName")));
    w->showEnabled(index, d.boolean(StationRotator::key(index, "IsEnabled")));
    w->showConnection(index, d.string(StationRotator::key(index, "SerialProperties")));
    w->showBearing(index, d.doubleValue(StationRotator::key(index, "Bearing")));
}

void RotatorsWindowController::chooseType(int index, const QString& typeName)
{
    UserDefaults& d = UserDefaults::standard();
    // An empty text means no type is selected, and the stored type means nothing changed; without
    // this check a repeated signal would switch a running rotator off.
    if (typeName.isEmpty() || typeName == d.string(StationRotator::key(index, "Type")))
        return;
    StationRotator* rotator = rotators()->rotator(index);
    if (!rotator)
        return;
    // A new driver closes the old one: the rotator is off until enabled again.
    if (rotator->isEnabled())
        rotator->setEnabled(false);
    // Stored before chooseType(), which is given no name.
    d.setString(StationRotator::key(index, "Type"), typeName);
    rotator->chooseType();
    p_refresh(index);
}

void RotatorsWindowController::choosePort(int index, const QString& portName)
{
    if (portName.isEmpty())
        return;
    UserDefaults::standard().setString(StationRotator::key(index, "PortName"), portName);
}

void RotatorsWindowController::toggleEnable(int index, bool on)
{
    if (StationRotator* rotator = rotators()->rotator(index))
        rotator->setEnabled(on);
    // Brings the box back to the stored IsEnabled value, so it shows the setting and not merely
    // the click.
    p_refresh(index);
}

void RotatorsWindowController::toggleDisclose(int index, bool open)
{
    UserDefaults::standard().setBool(StationRotator::key(index, "ViewDisclosed"), open);
}
