/*
 * Lets the user map calls or prefixes to country codes, and lists the existing aliases in a table.
 * Changes go through the controller, while the table is filled from the shared Countries object,
 * so it is read again after an add or a removal. reload also refreshes the list of codes, whereas
 * reloadAliases touches the table alone.
 */
#include "ui/application/CountryAliasEditorWindow.h"
#include "ui/application/DefineCountryController.h"
#include "model/Countries.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

CountryAliasEditorWindow::CountryAliasEditorWindow(DefineCountryController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_call(new QLineEdit(this)), m_codes(new QComboBox(this)),
      m_table(new QTableWidget(0, 3, this)), m_add(new QPushButton(tr("Add"), this)),
      m_remove(new QPushButton(tr("Remove"), this))
{
    setWindowTitle(tr("Country Alias Editor"));
    setObjectName(QStringLiteral("CountryAliasEditor"));
    m_call->setPlaceholderText(tr("Call or prefix"));
    m_table->setHorizontalHeaderLabels({tr("Call"), tr("Code"), tr("Country")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table is for display and selection; aliases change through the buttons and the call
    // field.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Call:"), this));
    row->addWidget(m_call, 1);
    row->addWidget(new QLabel(tr("Country:"), this));
    row->addWidget(m_codes);
    row->addWidget(m_add);
    row->addWidget(m_remove);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_table, 1);
    resize(520, 360);

    connect(m_add, &QPushButton::clicked, this, &CountryAliasEditorWindow::addAlias);
    // Return also raises editingFinished, so it both adds the alias and saves.
    connect(m_call, &QLineEdit::returnPressed, this, &CountryAliasEditorWindow::addAlias);
    connect(m_remove, &QPushButton::clicked, this, &CountryAliasEditorWindow::removeAlias);
    // Ending an edit saves the aliases, as every change does.
    connect(m_call, &QLineEdit::editingFinished, this, [this] { m_controller->saveAliases(); });
    reload();
}

void CountryAliasEditorWindow::reload()
{
    // Clearing the box loses the selection and a new list may shift the indexes, so the choice is
    // remembered by its text. It is empty on the first load, which selects the default code.
    const QString current = m_codes->currentText();
    m_codes->clear();
    m_codes->addItems(DefineCountryController::countryCodes());
    const int wanted =
        m_codes->findText(current.isEmpty() ? DefineCountryController::defaultCode() : current);
    // A remembered code that is no longer listed falls back to the default. If that is missing
    // too, findText gives -1 and nothing is selected.
    m_codes->setCurrentIndex(wanted >= 0 ? wanted
                                         : m_codes->findText(DefineCountryController::defaultCode()));
    reloadAliases();
}

void CountryAliasEditorWindow::reloadAliases()
{
    const auto aliases = Countries::sharedCountries().infoForAliasCallDict();
    QStringList calls = aliases.keys();
    // Sorted so that rows stand in a fixed order, whatever order the keys come in.
    calls.sort();
    m_table->setRowCount(int(calls.size()));
    for (int i = 0; i < calls.size(); ++i) {
        const auto& info = aliases.value(calls[i]);
        m_table->setItem(i, 0, new QTableWidgetItem(calls[i]));
        // An alias without country information still gets its row, with blank code and country, so
        // it can be selected and removed.
        m_table->setItem(i, 1, new QTableWidgetItem(info ? info->code : QString()));
        m_table->setItem(i, 2, new QTableWidgetItem(info ? info->name : QString()));
    }
}

void CountryAliasEditorWindow::addAlias()
{
    // Trimmed and upper-cased before it is stored, so " ab1 " and "AB1" name the same alias.
    const QString call = m_call->text().trimmed().toUpper();
    if (call.isEmpty())
        return;
    // The typed text stays in the field when the controller reports failure, so it can be
    // corrected.
    if (m_controller->addAlias(call, m_codes->currentText()))
        m_call->clear();
    reloadAliases();
}

void CountryAliasEditorWindow::removeAlias()
{
    QSet<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.insert(index.row());
    // The calls are copied out of the table first, because reloading replaces its items. They go
    // to the controller as one list, and an empty selection changes nothing.
    QStringList calls;
    for (int r : rows)
        if (auto* item = m_table->item(r, 0))
            calls << item->text();
    if (calls.isEmpty())
        return;
    m_controller->removeAliases(calls);
    reloadAliases();
}
