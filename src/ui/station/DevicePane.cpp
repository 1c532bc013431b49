/*
 * Creates and updates the widgets that a device pane starts with: a disclosure button and a box
 * holding type, port, enable switch and connection label. build() must run before the other
 * methods, which use its pointers unchecked. Those methods block signals while they change a
 * control, so showing a stored value does not look like user input.
 */
#include "ui/station/DevicePane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include "ui/radio/SerialPortMenuView.h"

// Returns the box's form so that the caller can add rows below the common ones. The caller must
// also place disclose and box in its own layout.
QFormLayout* DevicePane::build(QWidget* owner, const QString& title, const QString& namePrefix,
                               const QStringList& typeNames)
{
    const auto named = [&](const char* what) { return namePrefix + QLatin1String(what); };
    disclose = new QToolButton(owner);
    disclose->setCheckable(true);
    disclose->setArrowType(Qt::RightArrow);
    disclose->setText(title);
    disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclose->setObjectName(named("Disclose"));
    box = new QGroupBox(owner);
    box->setObjectName(named("Pane"));
    auto* form = new QFormLayout(box);
    type = new QComboBox(box);
    type->addItems(typeNames);
    type->setObjectName(named("Type"));
    port = new QComboBox(box);
    port->setObjectName(named("Port"));
    enable = new QCheckBox(QCoreApplication::translate("DevicePane", "Enable"), box);
    enable->setObjectName(named("Enable"));
    connection = new QLabel(box);
    connection->setObjectName(named("Connection"));
    form->addRow(QCoreApplication::translate("DevicePane", "Type"), type);
    form->addRow(QCoreApplication::translate("DevicePane", "Port"), port);
    form->addRow(connection, enable);
    return form;
}

void DevicePane::fillPorts(const SerialPortRegistry& registry, const QString& storedName)
{
    const QSignalBlocker block(port);
    SerialPortMenuView::fill(port, registry, storedName);
}

void DevicePane::showType(const QString& typeName)
{
    const QSignalBlocker block(type);
    // findText() gives -1 for an unknown name, which leaves the pop-up with nothing selected.
    type->setCurrentIndex(type->findText(typeName));
}

void DevicePane::showEnabled(bool on)
{
    const QSignalBlocker block(enable);
    enable->setChecked(on);
}

void DevicePane::showDisclosed(bool open)
{
    {
        // Just the check state needs the block, so it ends before the arrow and the box are
        // brought in line with it.
        const QSignalBlocker block(disclose);
        disclose->setChecked(open);
    }
    disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    box->setVisible(open);
}
