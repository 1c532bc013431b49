/*
 * Binds one radio's connection controls to a RadioConnectionSettings object, which holds the
 * values and judges the input. User actions go to that object, and p_showState copies its state
 * back into the controls after a change of radio type or connection type. The fields are stored at
 * different moments: address and port together on Apply, the user name when its editing ends, the
 * password and the typed device path on Return.
 */
#include "ui/radio/RadioConnectionSettingsPane.h"

#include "radio/RadioConnectionSettings.h"
#include "io/SerialPortRegistry.h"
#include "ui/radio/SerialPortMenuView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

RadioConnectionSettingsPane::RadioConnectionSettingsPane(RadioController* hub, int which, QWidget* parent)
    : QWidget(parent), m_settings(new RadioConnectionSettings(hub, which, this))
{
    setObjectName(which == 0 ? QStringLiteral("Radio1ConnectionSettings") : QStringLiteral("Radio2ConnectionSettings"));
    m_serial = new QRadioButton(QStringLiteral("Serial"), this);
    m_serial->setObjectName(QStringLiteral("radioSerialButton"));
    m_tcp = new QRadioButton(QStringLiteral("TCP"), this);
    m_tcp->setObjectName(QStringLiteral("radioTcpButton"));
    m_udp = new QRadioButton(QStringLiteral("UDP"), this);
    m_udp->setObjectName(QStringLiteral("radioUdpButton"));
    m_group = new QButtonGroup(this);
    // The button ids are the connection type numbers: idClicked passes them to
    // changeRadioConnectionType, and p_showState looks a button up by connectionType. Both
    // directions break if an id changes here alone.
    m_group->addButton(m_serial, 0);
    m_group->addButton(m_tcp, 1);
    m_group->addButton(m_udp, 2);
    m_ports = new QComboBox(this);
    m_ports->setObjectName(QStringLiteral("portPopUp"));
    m_portPath = new QLineEdit(this);
    m_portPath->setObjectName(QStringLiteral("portPathField"));
    m_portPath->setPlaceholderText(QStringLiteral("a port not listed, such as /dev/rfcomm0"));
    m_portMessage = new QLabel(this);
    m_portMessage->setObjectName(QStringLiteral("portMessage"));
    m_portMessage->setWordWrap(true);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("lanAddressField"));
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("lanPortField"));
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("applyLanSettings"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lanMessage"));
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("lanUserField"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("lanPasswordField"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("kept in the keyring"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_serial);
    buttons->addWidget(m_tcp);
    buttons->addWidget(m_udp);
    buttons->addStretch(1);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Connection:"), buttons);
    form->addRow(QStringLiteral("Port:"), m_ports);
    form->addRow(QStringLiteral("Device path:"), m_portPath);
    form->addRow(QString(), m_portMessage);
    form->addRow(QStringLiteral("Address:"), m_address);
    form->addRow(QStringLiteral("TCP/UDP port:"), m_port);
    form->addRow(QString(), m_apply);
    form->addRow(QString(), m_message);
    form->addRow(QStringLiteral("LAN user:"), m_user);
    form->addRow(QStringLiteral("LAN password:"), m_password);

    // idClicked comes from a click and not from setChecked, so p_showState can check a button
    // without storing the type again.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_settings->changeRadioConnectionType(id);
        p_showState();
    });
    // activated is raised by the user's choice alone, so refilling the list in refreshPorts does
    // not overwrite the stored port. The name is taken from the item's data, since the visible
    // text may be a label.
    connect(m_ports, &QComboBox::activated, this, [this](int index) {
        m_settings->setPortName(m_ports->itemData(index).toString());
        m_portMessage->clear();
    });
    connect(m_portPath, &QLineEdit::returnPressed, this, &RadioConnectionSettingsPane::p_choosePortPath);
    connect(m_apply, &QPushButton::clicked, this, &RadioConnectionSettingsPane::p_apply);
    connect(m_port, &QLineEdit::returnPressed, this, &RadioConnectionSettingsPane::p_apply);
    // Stored on Return or when the field loses focus, without Apply. The setText in p_showState
    // does not raise editingFinished, so showing the name does not store it.
    connect(m_user, &QLineEdit::editingFinished, this, [this] { m_settings->setLanUser(m_user->text()); });
    // Return is the one trigger here: leaving the field or pressing Apply does not store a typed
    // password.
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        // Handed to the keyring and never shown again.
        m_settings->setLanPassword(m_password->text());
        m_password->clear();
        m_message->setText(QStringLiteral("The LAN password is saved in the keyring."));
    });
    if (SerialPortRegistry* registry = &SerialPortRegistry::shared())
        connect(registry, &SerialPortRegistry::portsChanged, this, &RadioConnectionSettingsPane::refreshPorts);
    p_showState();
}

// Expects the new type to be stored already. The settings object is updated first because
// p_showState reads from it which connections the type offers; the old message is dropped as it
// concerned the previous type.
void RadioConnectionSettingsPane::configureForType(const QString& typeName)
{
    m_settings->configureConnectionButtons(typeName);
    m_message->clear();
    p_showState();
}

// Refills the list around the stored port name, so a port that comes or goes does not change the
// setting.
void RadioConnectionSettingsPane::refreshPorts()
{
    SerialPortMenuView::fill(m_ports, SerialPortRegistry::shared(), m_settings->portName());
}

// Redraws the controls from the settings. Address, port and user text not yet stored is replaced
// by the stored values.
void RadioConnectionSettingsPane::p_showState()
{
    m_serial->setEnabled(m_settings->radioHasSerialComm());
    m_tcp->setEnabled(m_settings->radioHasTcpComm());
    m_udp->setEnabled(m_settings->radioHasUdpComm());
    // button returns null for a type number without a button, and the checked button then stays as
    // it was.
    if (QAbstractButton* b = m_group->button(m_settings->connectionType()))
        b->setChecked(true);
    m_address->setText(m_settings->lanAddress());
    m_port->setText(QString::number(m_settings->lanPort()));
    m_user->setText(m_settings->lanUser());
    // TCP and UDP share one address and port, so either of them enables these fields. A radio
    // offering just serial has them greyed out and its port controls enabled.
    const bool network = m_settings->radioHasTcpComm() || m_settings->radioHasUdpComm();
    m_address->setEnabled(network);
    m_port->setEnabled(network);
    m_apply->setEnabled(network);
    m_ports->setEnabled(m_settings->radioHasSerialComm());
    m_portPath->setEnabled(m_settings->radioHasSerialComm());
    refreshPorts();
}

// An accepted path empties the field and shows up through the refilled list; a refused one stays
// in the field to be corrected. The message is set in both cases, which also clears an earlier
// refusal when none is returned.
void RadioConnectionSettingsPane::p_choosePortPath()
{
    QString message;
    if (m_settings->choosePortPath(m_portPath->text(), &message)) {
        m_portPath->clear();
        refreshPorts();
    }
    m_portMessage->setText(message);
}

// Both texts go over unparsed; changeLanSettings decides whether they are valid and supplies the
// message shown on refusal.
void RadioConnectionSettingsPane::p_apply()
{
    QString message;
    if (m_settings->changeLanSettings(m_address->text(), m_port->text(), &message))
        m_message->setText(QStringLiteral("Saved."));
    else
        m_message->setText(message);
}
