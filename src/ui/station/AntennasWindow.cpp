/*
 * Lays out the SteppIR port pop-up, enable switch and connection label, and updates the first two
 * without emitting their signals. The controller connects to the widgets through the accessors and
 * sets the label directly.
 */
#include "ui/station/AntennasWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/radio/SerialPortMenuView.h"

AntennasWindow::AntennasWindow()
{
    setWindowTitle(tr("Antennas"));
    setObjectName(QStringLiteral("AntennaDevices"));
    auto* form = new QFormLayout(this);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("SteppIrPort"));
    m_enable = new QCheckBox(tr("Enable SteppIR"), this);
    m_enable->setObjectName(QStringLiteral("SteppIrEnable"));
    m_connection = new QLabel(this);
    m_connection->setObjectName(QStringLiteral("SteppIrConnection"));
    form->addRow(tr("SteppIR port"), m_port);
    form->addRow(m_connection, m_enable);
}

void AntennasWindow::fillPorts(const SerialPortRegistry& registry, const QString& storedName)
{
    // Filling clears the box and moves its index, which would otherwise reach the controller as a
    // new port choice.
    const QSignalBlocker block(m_port);
    SerialPortMenuView::fill(m_port, registry, storedName);
}

void AntennasWindow::showEnabled(bool on)
{
    // Without the block, showing the stored state would switch the antenna controller.
    const QSignalBlocker block(m_enable);
    m_enable->setChecked(on);
}
