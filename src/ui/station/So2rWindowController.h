#pragma once
// The SO2R window's controller: it shows the SO2R controller's settings and state (the Mini's
// port, enable box and identification, the box's firmware, the maps, the blend and the
// listening choices) and hands what the operator does to the SO2R controller.
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"
#include "ui/station/So2rWindow.h"

class YcccSo2rController;

class So2rWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit So2rWindowController(YcccSo2rController* so2r, QObject* parent = nullptr);
    ~So2rWindowController() override;

    So2rWindow* so2rWindow();
    // The controller the window shows and acts on (a new one after the old went).
    void setController(YcccSo2rController* so2r);

    // What the window's controls do.
    void chooseMiniPort(const QString& portName);
    void toggleMiniEnable(bool on);

protected:
    QWidget* makeWindow() override;

private:
    void p_refresh();
    QPointer<YcccSo2rController> m_so2r;
    QPointer<So2rWindow> m_window;
};
