#include "entry/EntryLinesPane.h"

#include "entry/QsoEntryLineView.h"
#include "log/Log.h"

#include <QVBoxLayout>

EntryLinesPane::EntryLinesPane(Log* log, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_run = new QsoEntryLineView(log->entryControllerForRun(), this);
    m_pounce = new QsoEntryLineView(log->entryControllerForPounce(), this);
    column->addWidget(m_run);
    column->addWidget(m_pounce);
    // The line with keyboard focus takes the keys when the pane is shown.
    setFocusProxy(log->keyboardFocus() == 1 ? m_pounce : m_run);
}
