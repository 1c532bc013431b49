/*
 * Offers a receive and a transmit field for each of two radios and sends the pair to the hub when
 * Set is clicked or Return is pressed in either field. All three triggers meet in
 * changeRadioFrequencies, which returns the hub's verdict. The controller builds the window on
 * request through makeWindow.
 */
#include "ui/radio/RadioFrequencyEditorWindow.h"

#include "radio/RadioController.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RadioFrequencyEditorWindow::RadioFrequencyEditorWindow(RadioController* hub, QWidget* parent)
    : QWidget(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("RadioFrequencyEditor"));
    setWindowTitle(QStringLiteral("Radio Frequencies"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Receive kHz"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Transmit kHz"), this), 0, 2);
    // n is the radio's index from 0, while labels and object names count from 1: n = 1 gives
    // "Radio 2", receiveField2 and grid row 2, row 0 being the headings.
    for (int n = 0; n < 2; ++n) {
        m_rx[n] = new QLineEdit(this);
        m_rx[n]->setObjectName(QStringLiteral("receiveField%1").arg(n + 1));
        m_tx[n] = new QLineEdit(this);
        m_tx[n]->setObjectName(QStringLiteral("transmitField%1").arg(n + 1));
        m_set[n] = new QPushButton(QStringLiteral("Set"), this);
        m_set[n]->setObjectName(QStringLiteral("setButton%1").arg(n + 1));
        grid->addWidget(new QLabel(QStringLiteral("Radio %1").arg(n + 1), this), n + 1, 0);
        grid->addWidget(m_rx[n], n + 1, 1);
        grid->addWidget(m_tx[n], n + 1, 2);
        grid->addWidget(m_set[n], n + 1, 3);
        // The fields are filled once, at construction; later frequency changes are not followed
        // here.
        m_rx[n]->setText(hub->receiveFrequencyKHZString(n));
        m_tx[n]->setText(hub->transmitFrequencyKHZString(n));
        connect(m_set[n], &QPushButton::clicked, this, [this, n] { changeRadioFrequencies(n); });
        connect(m_rx[n], &QLineEdit::returnPressed, this, [this, n] { changeRadioFrequencies(n); });
        connect(m_tx[n], &QLineEdit::returnPressed, this, [this, n] { changeRadioFrequencies(n); });
    }
}

bool RadioFrequencyEditorWindow::changeRadioFrequencies(int tag)
{
    // Any tag but 0 means the second radio, which also keeps the array index within 0 and 1.
    const int n = tag == 0 ? 0 : 1;
    return m_hub->changeRadioFrequencies(n, m_rx[n]->text(), m_tx[n]->text());
}

RadioFrequencyEditorController::RadioFrequencyEditorController(RadioController* hub, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("RadioFrequencyEditor"), parent), m_hub(hub)
{
}

QWidget* RadioFrequencyEditorController::makeWindow()
{
    return new RadioFrequencyEditorWindow(m_hub);
}
