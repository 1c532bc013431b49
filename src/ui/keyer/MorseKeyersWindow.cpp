/*
 * Builds the keyer form from two kinds of control. The speed, key mode, sidetone and weighting
 * controls are each tied to a UserDefaults key as they are made, and from then on read and write
 * it by themselves. The port, enable, version and key-down widgets have no such tie: outside code
 * connects to them through the accessors and sets what they show with the fill and show methods.
 */
#include "ui/keyer/MorseKeyersWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "platform/UserDefaults.h"
#include "ui/radio/SerialPortMenuView.h"

namespace {
// A spin box bound to an integer setting.
QSpinBox* boundSpin(QWidget* owner, const QString& key, int lo, int hi)
{
    auto* box = new QSpinBox(owner);
    box->setRange(lo, hi);
    // The range is already set, so a stored value outside it is clamped: a stored 0 shows as 5 in
    // a 5 to 99 box. As valueChanged is not yet connected, the clamped number is not written back.
    box->setValue(int(UserDefaults::standard().integer(key)));
    QObject::connect(box, &QSpinBox::valueChanged, owner,
                     [key](int v) { UserDefaults::standard().setInteger(key, v); });
    UserDefaults::standard().observe(key, box, [box](const QVariant& v) {
        // Without the block, showing a changed setting would emit valueChanged and write the
        // setting again from inside its own observer.
        const QSignalBlocker block(box);
        box->setValue(v.toInt());
    });
    return box;
}

// A pop-up bound to a text setting.
QComboBox* boundChoice(QWidget* owner, const QString& key, const QStringList& choices)
{
    auto* box = new QComboBox(owner);
    box->addItems(choices);
    // A stored text that matches no entry leaves the first one showing, and nothing is stored
    // because the connection comes later.
    box->setCurrentText(UserDefaults::standard().string(key));
    QObject::connect(box, &QComboBox::currentTextChanged, owner,
                     [key](const QString& t) { UserDefaults::standard().setString(key, t); });
    UserDefaults::standard().observe(key, box, [box](const QVariant& v) {
        const QSignalBlocker block(box);
        box->setCurrentText(v.toString());
    });
    return box;
}
} // namespace

MorseKeyersWindow::MorseKeyersWindow()
{
    setWindowTitle(tr("Morse Keyers"));
    setObjectName(QStringLiteral("MorseKeyerDevices"));
    auto* form = new QFormLayout(this);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("WinKeyerPort"));
    m_enable = new QCheckBox(tr("Enable"), this);
    m_enable->setObjectName(QStringLiteral("WinKeyerEnable"));
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("WinKeyerVersion"));
    m_keyDown = new QPushButton(tr("Key Down"), this);
    m_keyDown->setCheckable(true);
    m_speed1 = boundSpin(this, QStringLiteral("WKRadio1Speed"), 5, 99);
    m_speed2 = boundSpin(this, QStringLiteral("WKRadio2Speed"), 5, 99);
    m_keyMode = boundChoice(this, QStringLiteral("WKKeyMode"), {"Iambic A", "Iambic B", "Ultimatic", "Bug"});
    m_sidetone = boundChoice(this, QStringLiteral("WKSidetoneFrequency"),
                             {"400 Hz", "444 Hz", "500 Hz", "571 Hz", "666 Hz", "800 Hz", "1000 Hz", "1333 Hz",
                              "2000 Hz", "4000 Hz"});
    m_weighting = boundSpin(this, QStringLiteral("WKWeighting"), -40, 40);
    form->addRow(tr("WinKeyer port"), m_port);
    // The empty label keeps the check box in the field column.
    form->addRow(QString(), m_enable);
    form->addRow(tr("Version"), m_version);
    form->addRow(tr("Radio 1 / run speed"), m_speed1);
    form->addRow(tr("Radio 2 / pounce speed"), m_speed2);
    form->addRow(tr("Key mode"), m_keyMode);
    form->addRow(tr("Sidetone"), m_sidetone);
    form->addRow(tr("Weighting"), m_weighting);
    form->addRow(QString(), m_keyDown);
}

void MorseKeyersWindow::fillPorts(const SerialPortRegistry& registry, const QString& storedName)
{
    // Refilling moves the current index; the block hides those steps from listeners.
    const QSignalBlocker block(m_port);
    SerialPortMenuView::fill(m_port, registry, storedName);
}

void MorseKeyersWindow::showEnabled(bool on)
{
    // The controller acts on toggled, so an unblocked setChecked would send the shown state back
    // as a command.
    const QSignalBlocker block(m_enable);
    m_enable->setChecked(on);
}

void MorseKeyersWindow::showVersion(const QString& version)
{
    m_version->setText(version);
}

void MorseKeyersWindow::showKeyDown(bool down)
{
    // A click flips the checkable button by itself; this call sets it to the state that was
    // reported.
    const QSignalBlocker block(m_keyDown);
    m_keyDown->setChecked(down);
}
