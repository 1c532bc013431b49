#pragma once
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"

class QtcSeriesWindow;
#include "messages/QtcSeriesWindowController.h"

// The QTC series window of a WAE log as a tool window ("QtcSeriesWindow").
class QtcSeriesToolController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit QtcSeriesToolController(QtcSeriesWindowController* controller, QObject* parent = nullptr);
    QtcSeriesWindowController* controller() const { return m_controller; }
    // The window when loaded, else null.
    QtcSeriesWindow* qtcWindow();

protected:
    QWidget* makeWindow() override;

private:
    QPointer<QtcSeriesWindowController> m_controller;
};
