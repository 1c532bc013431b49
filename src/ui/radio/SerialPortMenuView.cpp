/*
 * Rebuilds a port combo box from the registry's entries and selects the row that fits a stored
 * name.
 */
#include "ui/radio/SerialPortMenuView.h"

#include "io/SerialPortRegistry.h"

#include <QComboBox>
#include <QStandardItemModel>

void SerialPortMenuView::fill(QComboBox* box, const SerialPortRegistry& registry, const QString& storedName)
{
    box->clear();
    box->addItem(QStringLiteral("None"), QStringLiteral("None"));
    // Row 0 is None, so 0 also means that no entry matched, which the device path test below
    // relies on. If several entries match, the last one wins.
    int selected = 0;
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    for (const SerialPortMenuEntry& e : registry.portMenuEntries()) {
        box->addItem(e.title, e.portName);
        const int row = box->count() - 1;
        if (model)
            model->item(row)->setEnabled(e.enabled);
        if (e.portName == storedName || e.title == storedName)
            selected = row;
    }
    // A device chosen by its path shows as itself, whether or not it is there now.
    if (selected == 0 && SerialPortRegistry::isDevicePath(storedName)) {
        box->addItem(storedName, storedName);
        selected = box->count() - 1;
    }
    box->setCurrentIndex(selected);
}
