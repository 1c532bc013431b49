#pragma once
// The Antennas window's controller: the SteppIR controller's port and enable switch, following
// "SteppIrPortName" and "SteppIrIsOpen".
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"
#include "ui/station/AntennasWindow.h"

class AntennasWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit AntennasWindowController(QObject* parent = nullptr);
    ~AntennasWindowController() override;
    AntennasWindow* antennasWindow();

protected:
    QWidget* makeWindow() override;

private:
    void p_refresh();
    QPointer<AntennasWindow> m_window;
};
