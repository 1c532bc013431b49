/*
 * Presents one radio: its type menu, connection settings, enable switch, frequency readout and
 * frequency entry. Choices go out to the hub or the user defaults, and refresh reads the state
 * back from both, at start, after the enable switch and whenever the hub reports a change for this
 * radio. The entry fields are apart from this cycle, so a refresh does not disturb what is being
 * typed.
 */
#include "ui/radio/RadioTabView.h"

#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"
#include "ui/radio/RadioConnectionSettingsPane.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

RadioTabView::RadioTabView(RadioController* hub, int which, QWidget* parent)
    : QWidget(parent), m_hub(hub), m_which(which)
{
    setObjectName(which == 0 ? QStringLiteral("RadioOne") : QStringLiteral("RadioTwo"));
    m_type = new QToolButton(this);
    m_type->setObjectName(QStringLiteral("typeButton"));
    m_type->setPopupMode(QToolButton::InstantPopup);
    m_type->setMenu(new QMenu(m_type));
    // The menu must be filled before the loop further down, which connects the submenus it finds.
    configureRadioTypeMenu(m_type->menu(), hub, which);
    m_connection = new QLabel(this);
    m_connection->setObjectName(QStringLiteral("connectionLabel"));
    m_enable = new QCheckBox(QStringLiteral("Enable Radio %1").arg(which + 1), this);
    m_enable->setObjectName(QStringLiteral("enableBox"));
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("readout"));
    m_rxEntry = new QLineEdit(this);
    m_rxEntry->setObjectName(QStringLiteral("receiveEntry"));
    m_rxEntry->setPlaceholderText(QStringLiteral("kHz"));
    m_txEntry = new QLineEdit(this);
    m_txEntry->setObjectName(QStringLiteral("transmitEntry"));
    m_txEntry->setPlaceholderText(QStringLiteral("kHz (empty: same)"));
    m_set = new QPushButton(QStringLiteral("Set"), this);
    m_set->setObjectName(QStringLiteral("setButton"));
    m_connectionPane = new RadioConnectionSettingsPane(hub, which, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Type:"), this));
    top->addWidget(m_type);
    top->addWidget(m_connection, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Frequency:"), m_readout);
    form->addRow(QStringLiteral("Receive:"), m_rxEntry);
    form->addRow(QStringLiteral("Transmit:"), m_txEntry);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_connectionPane);
    layout->addWidget(m_enable);
    layout->addLayout(form);
    layout->addWidget(m_set, 0, Qt::AlignRight);
    layout->addStretch(1);

    // clicked is not raised by setChecked, so refresh can update the box without writing the
    // setting again.
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        UserDefaults::standard().setBool(RadioController::radioEnabledKey(m_which), on);
        refresh();
    });
    connect(m_set, &QPushButton::clicked, this, &RadioTabView::applyFrequencies);
    connect(m_rxEntry, &QLineEdit::returnPressed, this, &RadioTabView::applyFrequencies);
    connect(m_txEntry, &QLineEdit::returnPressed, this, &RadioTabView::applyFrequencies);
    // The hub serves more than one radio and passes the number of the one that changed; the others
    // are ignored.
    connect(hub, &RadioController::radioStateChanged, this, [this](int n) {
        if (n == m_which)
            refresh();
    });
    // The empty first item has no submenu and is skipped, so choosing it does nothing. Submenus
    // made by a later rebuild of the menu would need connecting anew.
    for (QAction* group : m_type->menu()->actions())
        if (QMenu* sub = group->menu())
            connect(sub, &QMenu::triggered, this, [this](QAction* leaf) {
                m_type->setText(leaf->text());
                // Cleared by hand because refresh leaves this label alone until the hub's radio
                // matches the chosen type; the old radio's text would otherwise remain.
                m_connection->clear();
                // The hub comes first, as configureForType expects the type to be stored already.
                m_hub->changeRadioType(m_which, leaf->text());
                m_connectionPane->configureForType(leaf->text());
            });
    refresh();
}

void RadioTabView::configureRadioTypeMenu(QMenu* menu, RadioController*, int which)
{
    menu->clear();
    menu->addAction(QString());
    for (const RadioTypes::MenuGroup& group : RadioTypes::menuGroups()) {
        QMenu* sub = menu->addMenu(group.title);
        for (const QString& leaf : group.leaves) {
            QAction* a = sub->addAction(leaf);
            a->setData(which); // the radio number is the leaf's tag
        }
    }
}

void RadioTabView::refresh()
{
    const QString type = UserDefaults::standard().string(RadioController::radioTypeNameKey(m_which));
    m_type->setText(type);
    // While the hub still has no radio, or one of another type than the stored name, its
    // connection text would not fit the type shown, so the label is left unchanged.
    if (Radio* r = m_hub->radio(m_which); r && r->radioTypeName() == type)
        m_connection->setText(r->connectionProperties());
    m_enable->setChecked(m_hub->radioIsEnabled(m_which));
    const QString rx = m_hub->receiveFrequencyKHZString(m_which);
    const QString tx = m_hub->transmitFrequencyKHZString(m_which);
    // With both empty the readout is blank. Receive 14074 and transmit 14074 show "14074", as does
    // a lone transmit value; 14074 and 14076 show "14074 / 14076".
    m_readout->setText(rx.isEmpty() && tx.isEmpty() ? QString()
                       : rx == tx || rx.isEmpty()   ? tx
                                                    : QStringLiteral("%1 / %2").arg(rx, tx));
}

// Both texts go to the hub as typed, and its answer alone decides the colour. Success removes the
// red left by an earlier refusal; the entries keep their text either way.
void RadioTabView::applyFrequencies()
{
    if (m_hub->changeRadioFrequencies(m_which, m_rxEntry->text(), m_txEntry->text())) {
        m_rxEntry->setStyleSheet(QString());
    } else {
        m_rxEntry->setStyleSheet(QStringLiteral("color: red")); // not a frequency: nothing is sent
    }
}
