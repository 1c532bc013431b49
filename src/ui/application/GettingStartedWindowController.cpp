/*
 * Makes the getting-started window at the first showWindow and brings the same one forward after
 * that. If the window has been destroyed meanwhile, the guarded pointer is null and a new one is
 * made.
 */
#include "ui/application/GettingStartedWindowController.h"
#include "ui/application/GettingStartedWindow.h"

GettingStartedWindowController::GettingStartedWindowController(QObject* parent) : QObject(parent) {}

GettingStartedWindowController::~GettingStartedWindowController()
{
    delete m_window.data();
}

void GettingStartedWindowController::showWindow()
{
    if (m_window.isNull())
        m_window = new GettingStartedWindow;
    auto* w = static_cast<GettingStartedWindow*>(m_window.data());
    w->show();
    w->raise();
    w->activateWindow();
}

bool GettingStartedWindowController::isWindowVisible() const
{
    auto* w = static_cast<GettingStartedWindow*>(m_window.data());
    return w && w->isVisible();
}
