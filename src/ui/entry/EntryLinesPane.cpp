/*
 * Stacks a log's run and pounce entry lines in one column, each followed by the pane of its call
 * matches. The constructor wires up later changes: keyboard focus, the pounce line's display and
 * the radio setting lead to p_updatePounceLine, which shows or hides the pounce half. A filter
 * reported by the partial-call check goes through p_applyFilter to the log window found above this
 * pane in the widget tree.
 */
#include "ui/entry/EntryLinesPane.h"

#include "entry/EntryServices.h"
#include "entry/PartialCheckController.h"
#include "ui/entry/PartialMatchesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "entry/QsoEntryController.h"
#include "entry/OperatingPosition.h"
#include "ui/log/LogWindow.h"
#include "log/PersistentQso.h"
#include "platform/UserDefaults.h"

#include <QVBoxLayout>

namespace {
// Gives null when there is no check or it is of another type; the match panes then stay empty and
// the constructor makes no filter connection.
PartialCheckController* programCheck()
{
    return dynamic_cast<PartialCheckController*>(EntryServices::shared().partials.get());
}
} // namespace

EntryLinesPane::EntryLinesPane(OperatingPosition* position, QWidget* parent)
    : EntryLinesPane(position, programCheck(), parent)
{
}

EntryLinesPane::EntryLinesPane(OperatingPosition* position, PartialCheckController* check, QWidget* parent)
    : QWidget(parent), m_position(position)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_run = new QsoEntryLineView(position->entryControllerForRun(), this);
    m_runMatches = new PartialMatchesPane(check, position->entryControllerForRun(), this);
    m_pounce = new QsoEntryLineView(position->entryControllerForPounce(), this);
    m_pounceMatches = new PartialMatchesPane(check, position->entryControllerForPounce(), this);
    column->addWidget(m_run);
    column->addWidget(m_runMatches);
    column->addWidget(m_pounce);
    column->addWidget(m_pounceMatches);
    // The line with keyboard focus takes the keys when the pane is shown.
    setFocusProxy(position->keyboardFocus() == 1 ? m_pounce : m_run);
    if (check)
        connect(check, &PartialCheckController::qsosFilterChangedForLine, this,
                &EntryLinesPane::p_applyFilter);
    connect(position, &OperatingPosition::keyboardFocusChanged, this, &EntryLinesPane::p_updatePounceLine);
    connect(position->entryControllerForPounce(), &QsoEntryController::displayChanged, this,
            &EntryLinesPane::p_updatePounceLine);
    // The setting can change while the pane is open; other keys are ignored.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == QLatin1String("RadioConfiguration"))
            p_updatePounceLine();
    });
    p_updatePounceLine();
}

bool EntryLinesPane::pounceLineShown() const
{
    if (UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")) != 1 || !m_position)
        return true;
    // With one radio, keyboard focus 0 and an empty call hide the pounce line; focus 1, or a call
    // held in the line, shows it.
    return m_position->keyboardFocus() == 1 || !m_position->entryControllerForPounce()->hisCall().isEmpty();
}

void EntryLinesPane::p_updatePounceLine()
{
    const bool shown = pounceLineShown();
    m_pounce->setVisible(shown);
    m_pounceMatches->setVisible(shown);
}

void EntryLinesPane::p_applyFilter(QsoEntryController* line, const QString& filter)
{
    // One check can serve the lines of several logs, so a filter for another log's line must not
    // reach this table.
    if (!m_position || (line != m_position->entryControllerForRun() && line != m_position->entryControllerForPounce()))
        return;
    LogWindow* window = nullptr;
    for (QWidget* w = parentWidget(); w && !window; w = w->parentWidget())
        window = qobject_cast<LogWindow*>(w);
    if (!window)
        return;
    // Null and empty differ: a null string removes the filter, while an empty but non-null one
    // still installs a predicate.
    if (filter.isNull()) {
        window->setQsosFilter(nullptr);
        return;
    }
    // The typed text is data: a plain substring of the call, whatever characters it holds.
    window->setQsosFilter([filter](const PersistentQso& q) {
        return PartialCheckController::qsoCallPassesFilter(q.receivedExchange.call(), filter);
    });
}
