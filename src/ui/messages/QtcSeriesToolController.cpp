/*
 * Connects the QTC series window to the auxiliary window base: makeWindow() builds a
 * QtcSeriesWindow around the stored controller, which is why qtcWindow() can cast window() to that
 * type.
 */
#include "ui/messages/QtcSeriesToolController.h"

#include "messages/QtcSeriesWindowController.h"
#include "ui/messages/QtcSeriesWindow.h"

QtcSeriesToolController::QtcSeriesToolController(QtcSeriesWindowController* controller, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("QtcSeriesWindow"), parent), m_controller(controller)
{
}

QtcSeriesWindow* QtcSeriesToolController::qtcWindow()
{
    return isWindowLoaded() ? static_cast<QtcSeriesWindow*>(window()) : nullptr;
}

QWidget* QtcSeriesToolController::makeWindow()
{
    return new QtcSeriesWindow(m_controller);
}
