/*
 * Stacks a labelled pane for the run line above one for the pounce line; both take their content
 * from the same controller, and Qt's parent ownership frees them with the window.
 */
#include "entry/PartialMatchesWindow.h"

#include <QLabel>
#include <QVBoxLayout>

#include "entry/PartialMatchesPane.h"

PartialMatchesWindow::PartialMatchesWindow(PartialCheckController* controller, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Partial Call Matches"));
    auto* layout = new QVBoxLayout(this);
    for (int radio : {0, 1}) {
        layout->addWidget(new QLabel(radio == 0 ? tr("Run") : tr("Pounce"), this));
        m_panes[radio] = new PartialMatchesPane(controller, radio, this);
        m_panes[radio]->setMinimumSize(300, 90);
        layout->addWidget(m_panes[radio]);
    }
}
