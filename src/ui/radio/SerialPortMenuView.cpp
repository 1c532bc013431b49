#include "ui/radio/SerialPortMenuView.h"

#include "io/SerialPortRegistry.h"

#include <QComboBox>
#include <QStandardItemModel>

void SerialPortMenuView::fill(QComboBox* box, const SerialPortRegistry& registry, const QString& storedName)
{
    box->clear();
    box->addItem(QStringLiteral("None"), QStringLiteral("None"));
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
    box->setCurrentIndex(selected);
}
