#pragma once
// The Rotators window's controller: each pane follows its rotator's settings (type, port,
// enable, line settings, last bearing) and its controls act on the rotator controller. A pane
// shows while its "Rotator1ViewDisclosed" (2, 3) is set.
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"
#include "ui/station/RotatorsWindow.h"

class RotatorsWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit RotatorsWindowController(QObject* parent = nullptr);
    ~RotatorsWindowController() override;

    RotatorsWindow* rotatorsWindow();

    // What the window's controls do, by rotator index.
    void chooseType(int index, const QString& typeName);
    void choosePort(int index, const QString& portName);
    void toggleEnable(int index, bool on);
    void toggleDisclose(int index, bool open);

protected:
    QWidget* makeWindow() override;

private:
    void p_refresh(int index);
    QPointer<RotatorsWindow> m_window;
};
