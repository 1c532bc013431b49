/*
 * Builds the SO2R window's widgets and offers helpers that set them without reporting the change
 * as the operator's. The constructor stacks the Mini's box, two choices, the SO2R box, the blend
 * row and three listening groups in one column. The five rows of radio buttons come from
 * p_group(), which numbers them so that a button's id is the value stored and sent. The show and
 * fill methods block signals while they set a widget, so that refreshing the window does not write
 * settings back.
 */
#include "ui/station/So2rWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/radio/SerialPortMenuView.h"

So2rWindow::So2rWindow()
{
    setWindowTitle(tr("SO2R"));
    setObjectName(QStringLiteral("YCCCSO2RDevices"));
    auto* layout = new QVBoxLayout(this);

    auto* miniBox = new QGroupBox(tr("SO2R Mini"), this);
    auto* miniForm = new QFormLayout(miniBox);
    m_miniPort = new QComboBox(miniBox);
    m_miniPort->setObjectName(QStringLiteral("MiniPort"));
    m_miniEnable = new QCheckBox(tr("Enable"), miniBox);
    m_miniEnable->setObjectName(QStringLiteral("MiniEnable"));
    m_miniIdentification = new QLabel(miniBox);
    m_miniIdentification->setObjectName(QStringLiteral("MiniIdentification"));
    miniForm->addRow(tr("Port"), m_miniPort);
    // The identification takes the place of the row's label, so its text stands to the left of the
    // enable box.
    miniForm->addRow(m_miniIdentification, m_miniEnable);
    layout->addWidget(miniBox);

    m_useMini = new QCheckBox(tr("Use the SO2R Mini instead of the SO2R box"), this);
    m_useMini->setObjectName(QStringLiteral("UseMini"));
    m_useKeyer = new QCheckBox(tr("Send CW with the SO2R box's keyer"), this);
    m_useKeyer->setObjectName(QStringLiteral("UseKeyer"));
    layout->addWidget(m_useMini);
    layout->addWidget(m_useKeyer);

    auto* boxBox = new QGroupBox(tr("SO2R Box"), this);
    // The layout has to exist before the two p_group() calls below, which add their boxes to the
    // owner's layout.
    auto* boxLayout = new QVBoxLayout(boxBox);
    m_boxFirmware = new QLabel(boxBox);
    m_boxFirmware->setObjectName(QStringLiteral("BoxFirmware"));
    boxLayout->addWidget(m_boxFirmware);
    const QStringList outputs{tr("1"), tr("2"), tr("3"), tr("4")};
    m_map1 = p_group(boxBox, tr("Radio 1 audio output"), outputs, QStringLiteral("Radio1Map"));
    m_map2 = p_group(boxBox, tr("Radio 2 audio output"), outputs, QStringLiteral("Radio2Map"));
    layout->addWidget(boxBox);

    auto* blendRow = new QHBoxLayout;
    m_blend = new QCheckBox(tr("Blend"), this);
    m_blend->setObjectName(QStringLiteral("Blend"));
    m_blendPercent = new QDoubleSpinBox(this);
    m_blendPercent->setObjectName(QStringLiteral("BlendPercent"));
    // The spin box holds a value to this range: a stored 150 would show as 100. With no decimals
    // it also rounds, so 37.6 shows as 38.
    m_blendPercent->setRange(0, 100);
    m_blendPercent->setDecimals(0);
    m_blendPercent->setSuffix(QStringLiteral(" %"));
    blendRow->addWidget(m_blend);
    blendRow->addWidget(m_blendPercent);
    layout->addLayout(blendRow);

    const QStringList hear{tr("Radio 1"), tr("Radio 2"), tr("Both")};
    // The same first three ids as above, plus id 3 for leaving the audio as it is when a radio
    // starts to transmit.
    const QStringList hearOrKeep{tr("Radio 1"), tr("Radio 2"), tr("Both"), tr("No change")};
    m_notTransmitting = p_group(this, tr("Listen while not transmitting"), hear, QStringLiteral("NotTransmitting"));
    m_radio1Transmitting =
        p_group(this, tr("Listen while radio 1 transmits"), hearOrKeep, QStringLiteral("Radio1Transmitting"));
    m_radio2Transmitting =
        p_group(this, tr("Listen while radio 2 transmits"), hearOrKeep, QStringLiteral("Radio2Transmitting"));
}

// Makes a titled row of radio buttons and returns the group that keeps one of them checked. The
// owner must already have a layout. Button ids follow the order of the labels from 0, so changing
// that order changes the meaning of stored choices.
QButtonGroup* So2rWindow::p_group(QWidget* owner, const QString& title, const QStringList& labels, const QString& name)
{
    auto* box = new QGroupBox(title, owner);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    // Owned by the box, so the group goes when the box does.
    auto* group = new QButtonGroup(box);
    group->setObjectName(name + QStringLiteral("Group"));
    for (int i = 0; i < labels.size(); ++i) {
        auto* b = new QRadioButton(labels[i], box);
        b->setObjectName(name + QString::number(i));
        group->addButton(b, i);
        row->addWidget(b);
    }
    owner->layout()->addWidget(box);
    return group;
}

void So2rWindow::fillPorts(const SerialPortRegistry& registry, const QString& storedName)
{
    // Filling changes the current row; without the blocker that would reach the port handler as if
    // the operator had chosen a port.
    const QSignalBlocker block(m_miniPort);
    SerialPortMenuView::fill(m_miniPort, registry, storedName);
}

void So2rWindow::showChecked(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void So2rWindow::showChoice(QButtonGroup* group, int id)
{
    // An id that has no button leaves the group as it was. With the map groups, id 1 checks the
    // button labelled 2.
    QAbstractButton* b = group->button(id);
    if (!b)
        return;
    const QSignalBlocker block(b);
    b->setChecked(true);
}
