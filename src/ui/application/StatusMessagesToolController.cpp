/*
 * Feeds the status-message window from the shared status log. A new window is first filled with
 * the lines already held and then follows lineAppended, with the same line limit as the log.
 */
#include "ui/application/StatusMessagesToolController.h"
#include "ui/application/StatusMessagesWindow.h"
#include "platform/StatusLog.h"

StatusMessagesToolController::StatusMessagesToolController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("StatusMessagesTool"), parent)
{
    // Connected at construction, so a message can ask for the window before it has ever been
    // loaded.
    connect(&StatusLog::shared(), &StatusLog::showRequested, this, &StatusMessagesToolController::showWindow);
}

QWidget* StatusMessagesToolController::makeWindow()
{
    StatusLog& log = StatusLog::shared();
    auto* w = new StatusMessagesWindow(log.maximumLines());
    w->setLines(log.lines());
    // New lines are appended, never the whole text set again.
    connect(&log, &StatusLog::lineAppended, w, &StatusMessagesWindow::appendLine);
    return w;
}

StatusMessagesWindow* StatusMessagesToolController::statusWindow() const
{
    // The loaded check comes first, so asking for the text or the count of a window never loaded
    // gives "" or 0. The const_cast lets this const method call window().
    return isWindowLoaded()
               ? static_cast<StatusMessagesWindow*>(const_cast<StatusMessagesToolController*>(this)->window())
               : nullptr;
}

QString StatusMessagesToolController::shownText() const
{
    auto* w = statusWindow();
    return w ? w->text() : QString();
}

int StatusMessagesToolController::shownLineCount() const
{
    auto* w = statusWindow();
    return w ? w->lineCount() : 0;
}
