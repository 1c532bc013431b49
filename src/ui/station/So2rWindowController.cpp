/*
 * Connects the SO2R window with the stored settings and an SO2R controller that may come and go.
 * Changes made by the operator are written to the settings, sent to the controller, or both.
 * Changes from elsewhere, whether in a setting, the port list or the controller's state, end in
 * p_refresh(), which fills the whole window again. The controller is held by a QPointer and
 * checked before each use, so the window also works while there is none.
 */
#include "ui/station/So2rWindowController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>

#include "io/SerialPortRegistry.h"
#include "platform/UserDefaults.h"
#include "station/YcccSo2rController.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}
} // namespace

So2rWindowController::So2rWindowController(YcccSo2rController* so2r, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("YCCCSO2RDevices"), parent), m_so2r(so2r)
{
}

So2rWindowController::~So2rWindowController() = default;

So2rWindow* So2rWindowController::so2rWindow()
{
    return static_cast<So2rWindow*>(window());
}

QWidget* So2rWindowController::makeWindow()
{
    // The connections are made first and the values filled in last, through setController(). That
    // is possible because the refresh blocks the widgets' signals and so does not run these
    // handlers.
    auto* w = new So2rWindow;
    connect(w->miniPort(), &QComboBox::currentIndexChanged, this,
            [this, box = w->miniPort()](int row) { chooseMiniPort(box->itemData(row).toString()); });
    connect(w->miniEnable(), &QCheckBox::toggled, this, [this](bool on) { toggleMiniEnable(on); });
    // Only the setting is written; this class makes no direct call to the controller for it. The
    // same goes for the keyer box below.
    connect(w->useMini(), &QCheckBox::toggled, this,
            [](bool on) { settings().setBool(QStringLiteral("UseSo2rMiniInsteadOfBox"), on); });
    connect(w->useKeyer(), &QCheckBox::toggled, this,
            [](bool on) { settings().setBool(QStringLiteral("UseYcccSo2rBoxKeyer"), on); });
    connect(w->blend(), &QCheckBox::toggled, this, [this](bool on) {
        settings().setBool(QStringLiteral("SO2RBlend"), on);
        if (m_so2r) {
            // The controller is told of the switch in either case; the blend itself is sent on
            // only when the Mini is not in use.
            m_so2r->toggleBlend(on);
            if (!m_so2r->useMini())
                m_so2r->changeBlend();
        }
    });
    // Fires on every step of the spin box, so the blend follows while the operator turns it.
    connect(w->blendPercent(), &QDoubleSpinBox::valueChanged, this, [this](double percent) {
        settings().setDouble(QStringLiteral("SO2RBlendPercent"), percent);
        if (m_so2r)
            m_so2r->changeBlend();
    });
    // idClicked comes from clicks only, not from setChecked(), so showing a stored choice does not
    // send it to the controller again.
    connect(w->map(1), &QButtonGroup::idClicked, this, [this](int id) {
        if (m_so2r)
            m_so2r->changeRadio1Map(id);
    });
    connect(w->map(2), &QButtonGroup::idClicked, this, [this](int id) {
        if (m_so2r)
            m_so2r->changeRadio2Map(id);
    });
    connect(w->notTransmitting(), &QButtonGroup::idClicked, this, [this](int id) {
        if (m_so2r)
            m_so2r->changeAudioRoutingNotTransmitting(id);
    });
    connect(w->transmitting(1), &QButtonGroup::idClicked, this, [this](int id) {
        if (m_so2r)
            m_so2r->changeAudioRoutingRadio1Transmitting(id);
    });
    connect(w->transmitting(2), &QButtonGroup::idClicked, this, [this](int id) {
        if (m_so2r)
            m_so2r->changeAudioRoutingRadio2Transmitting(id);
    });
    // These are the keys p_refresh() reads. A setting added there needs its key here as well, or
    // the window will not follow its changes.
    for (const char* key : {"MiniPortName", "MiniIsEnabled", "UseSo2rMiniInsteadOfBox", "UseYcccSo2rBoxKeyer",
                            "SO2RBlend", "SO2RBlendPercent", "SO2RBoxRadio1Map", "SO2RBoxRadio2Map",
                            "ReceiveAudioRoutingNotTransmitting", "ReceiveAudioRoutingRadio1Transmitting",
                            "ReceiveAudioRoutingRadio2Transmitting"})
        settings().observe(QString::fromLatin1(key), w, [this](const QVariant&) { p_refresh(); });
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, w, [this] { p_refresh(); });
    m_window = w;
    // Called with the controller already held: now that m_window is set, this makes the
    // stateChanged connection and the first refresh.
    setController(m_so2r);
    return w;
}

// May be called before the window exists; then it only keeps the pointer, and makeWindow() calls
// it again to connect. A null controller is allowed.
void So2rWindowController::setController(YcccSo2rController* so2r)
{
    // The stateChanged connection has the window as its context, so naming the window as receiver
    // removes exactly that link. Without this, setting the same controller twice would refresh
    // twice for each change.
    if (m_so2r && m_window)
        disconnect(m_so2r, nullptr, m_window, nullptr);
    m_so2r = so2r;
    if (m_so2r && m_window)
        connect(m_so2r, &YcccSo2rController::stateChanged, m_window, [this] { p_refresh(); });
    p_refresh();
}

void So2rWindowController::p_refresh()
{
    So2rWindow* w = m_window;
    if (!w)
        return;
    w->fillPorts(SerialPortRegistry::shared(), settings().string(QStringLiteral("MiniPortName")));
    w->showChecked(w->miniEnable(), settings().boolean(QStringLiteral("MiniIsEnabled")));
    w->showChecked(w->useMini(), settings().boolean(QStringLiteral("UseSo2rMiniInsteadOfBox")));
    w->showChecked(w->useKeyer(), settings().boolean(QStringLiteral("UseYcccSo2rBoxKeyer")));
    w->showChecked(w->blend(), settings().boolean(QStringLiteral("SO2RBlend")));
    {
        // setValue() emits valueChanged, which would store the percentage and call changeBlend()
        // on each refresh.
        const QSignalBlocker block(w->blendPercent());
        w->blendPercent()->setValue(settings().doubleValue(QStringLiteral("SO2RBlendPercent")));
    }
    w->showChoice(w->map(1), int(settings().integer(QStringLiteral("SO2RBoxRadio1Map"))));
    w->showChoice(w->map(2), int(settings().integer(QStringLiteral("SO2RBoxRadio2Map"))));
    w->showChoice(w->notTransmitting(), int(settings().integer(QStringLiteral("ReceiveAudioRoutingNotTransmitting"))));
    w->showChoice(w->transmitting(1), int(settings().integer(QStringLiteral("ReceiveAudioRoutingRadio1Transmitting"))));
    w->showChoice(w->transmitting(2), int(settings().integer(QStringLiteral("ReceiveAudioRoutingRadio2Transmitting"))));
    // With no controller the two labels keep the text they last had.
    if (m_so2r) {
        w->miniIdentification()->setText(m_so2r->miniIdentification());
        w->boxFirmware()->setText(m_so2r->firmwareVersionString());
    }
}

void So2rWindowController::chooseMiniPort(const QString& portName)
{
    if (portName.isEmpty())
        return;
    // The setting comes first because chooseMiniPort() is called without the name.
    settings().setString(QStringLiteral("MiniPortName"), portName);
    if (m_so2r)
        m_so2r->chooseMiniPort();
}

void So2rWindowController::toggleMiniEnable(bool on)
{
    settings().setBool(QStringLiteral("MiniIsEnabled"), on);
    // Shows the stored value again at once.
    p_refresh();
}
