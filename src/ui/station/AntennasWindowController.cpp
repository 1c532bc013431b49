/*
 * Ties the Antennas window to two stored defaults, the port name and the open flag, and to the
 * shared antenna controller. A chosen port is written to the defaults, while the switch goes to
 * the antenna controller. Changes to either default or to the list of ports come back through
 * p_refresh, which reloads the widgets.
 */
#include "ui/station/AntennasWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "io/SerialPortRegistry.h"
#include "platform/UserDefaults.h"
#include "station/QLAntennaController.h"

namespace {
const QString kPortName = QStringLiteral("SteppIrPortName");
const QString kIsOpen = QStringLiteral("SteppIrIsOpen");
} // namespace

AntennasWindowController::AntennasWindowController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("AntennaDevices"), parent)
{
}

AntennasWindowController::~AntennasWindowController() = default;

AntennasWindow* AntennasWindowController::antennasWindow()
{
    return static_cast<AntennasWindow*>(window());
}

QWidget* AntennasWindowController::makeWindow()
{
    auto* w = new AntennasWindow;
    connect(w->port(), &QComboBox::currentIndexChanged, this, [box = w->port()](int row) {
        const QString name = box->itemData(row).toString();
        // A row of -1, meaning no selection, has no data and gives an empty name, which must not
        // replace the stored port.
        if (!name.isEmpty())
            UserDefaults::standard().setString(kPortName, name);
    });
    connect(w->enable(), &QCheckBox::toggled, this, [this](bool on) {
        QLAntennaController::sharedInstance()->setEnabled(on);
        // Sets the switch back to the stored flag, so it does not stay on if enabling left that
        // flag false.
        p_refresh();
    });
    for (const QString& key : {kPortName, kIsOpen})
        UserDefaults::standard().observe(key, w, [this](const QVariant&) { p_refresh(); });
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, w, [this] { p_refresh(); });
    // p_refresh works through m_window, so this has to come before the first call.
    m_window = w;
    p_refresh();
    return w;
}

void AntennasWindowController::p_refresh()
{
    AntennasWindow* w = m_window;
    if (!w)
        return;
    UserDefaults& d = UserDefaults::standard();
    w->fillPorts(SerialPortRegistry::shared(), d.string(kPortName));
    w->showEnabled(d.boolean(kIsOpen));
    w->connection()->setText(QLAntennaController::sharedInstance()->steppirSerialProperties());
}
