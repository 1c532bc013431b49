/*
 * Lists the serial ports beside editable names and passes each edit to PortDeviceNames. The table
 * is a copy of those rows: reload rebuilds it at construction, when the registry reports a port
 * change and after a refused name. The m_loading flag separates changes made by the code from
 * edits made by the operator.
 */
#include "ui/radio/PortDeviceNameEditor.h"

#include "io/PortDeviceNames.h"
#include "io/SerialPortRegistry.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

PortDeviceNameWindow::PortDeviceNameWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PortDeviceNameEditor"));
    setWindowTitle(QStringLiteral("Serial Port Names"));
    m_table = new QTableWidget(0, 2, this);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Port"), QStringLiteral("Device Name")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_message = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_message);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Filling the table raises itemChanged as well, so without the flag reload would send
        // every name back as a rename.
        if (m_loading || item->column() != 1)
            return;
        const QString port = m_table->item(item->row(), 0)->text();
        QString message;
        // The table already shows the new name; a refused one is put back after this edit.
        m_loading = true;
        // The flag stays up during the call so that a portsChanged raised from within it cannot
        // rebuild the table and delete the item still in use here.
        const bool ok = PortDeviceNames::rename(port, item->text(), &message);
        m_loading = false;
        m_message->setText(ok ? QString() : message);
        // Queued, because reload replaces the very item whose change signal is being delivered.
        if (!ok)
            QMetaObject::invokeMethod(this, &PortDeviceNameWindow::reload, Qt::QueuedConnection);
    });
    connect(&SerialPortRegistry::shared(), &SerialPortRegistry::portsChanged, this, [this] {
        if (!m_loading)
            reload();
    });
    reload();
}

void PortDeviceNameWindow::reload()
{
    m_loading = true;
    const QList<PortDeviceNames::Row> rows = PortDeviceNames::rows();
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        auto* port = new QTableWidgetItem(rows[i].portName);
        // The port name is the key handed to rename, so it must not be editable.
        port->setFlags(port->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(i, 0, port);
        m_table->setItem(i, 1, new QTableWidgetItem(rows[i].deviceName));
    }
    m_loading = false;
}

PortDeviceNameEditor::PortDeviceNameEditor(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("PortDeviceNameEditor"), parent)
{
}

QWidget* PortDeviceNameEditor::makeWindow()
{
    return new PortDeviceNameWindow;
}
