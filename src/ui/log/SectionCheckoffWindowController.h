#pragma once
#include <QPointer>

#include "ui/AuxiliaryWindowController.h"
#include "ui/log/SectionCheckoffWindow.h"

#include "log/SectionCheckoffController.h"

// The log's section check-off as a tool window ("SectionCheckoff"); its controller holds the
// marks whether or not the window was ever shown.
class SectionCheckoffWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    explicit SectionCheckoffWindowController(SectionCheckoffController* checkoff, QObject* parent = nullptr);
    SectionCheckoffController* checkoff() const { return m_checkoff; }
    SectionCheckoffWindow* checkoffWindow() { return isWindowLoaded() ? static_cast<SectionCheckoffWindow*>(window()) : nullptr; }

protected:
    QWidget* makeWindow() override;

private:
    QPointer<SectionCheckoffController> m_checkoff;
};
