/*
 * Makes a tool window on first use, shows or closes it, and stores its visibility so that a later
 * start can reopen it. All access goes through m_window, which stays null until window() has run;
 * showWindow and reopen may therefore create the window, while close and the visibility check
 * never do.
 */
#include "ui/AuxiliaryWindowController.h"
#include "ui/ApplicationUi.h"
#include "platform/UserDefaults.h"
#include "ui/WindowFrames.h"

#include <QKeySequence>
#include <QLoggingCategory>
#include <QShortcut>
#include <QWidget>

Q_LOGGING_CATEGORY(lcAuxWindow, "quorvel.windows")

AuxiliaryWindowController::AuxiliaryWindowController(const QString& windowNibName, QObject* parent)
    : QObject(parent), m_windowNibName(windowNibName)
{
}

AuxiliaryWindowController::~AuxiliaryWindowController()
{
    // The window has no parent to delete it, so the controller does. If it is already gone the
    // pointer is null and the delete does nothing.
    delete m_window.data();
}

QString AuxiliaryWindowController::visibilityPreferenceKey(const QString& windowName)
{
    return windowName + QStringLiteral("IsVisible");
}

bool AuxiliaryWindowController::isWindowVisible() const
{
    auto* w = static_cast<QWidget*>(m_window.data());
    return w && w->isVisible();
}

QWidget* AuxiliaryWindowController::window()
{
    // The QPointer becomes null when the window is destroyed elsewhere, so the next call makes a
    // new one. When makeWindow gives null nothing is kept, and a later call tries again.
    if (m_window.isNull()) {
        QWidget* w = makeWindow();
        if (!w)
            return nullptr;
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), w);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, this, &AuxiliaryWindowController::cancel);
        // Set before the signal, so that a slot calling window() gets this window instead of
        // making a second one. The stored frame is restored after the signal, so it overrides a
        // size set by a directly connected slot.
        m_window = w;
        emit windowDidLoad();
        // Each window keeps its size and place across restarts.
        WindowFrames::keep(w, m_windowNibName);
    }
    return static_cast<QWidget*>(m_window.data());
}

void AuxiliaryWindowController::showWindow()
{
    if (QWidget* w = window()) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void AuxiliaryWindowController::close()
{
    if (auto* w = static_cast<QWidget*>(m_window.data()))
        w->close();
}

void AuxiliaryWindowController::cancel()
{
    if (ApplicationUi* app = ApplicationUi::instance())
        app->cancel();
}

void AuxiliaryWindowController::saveVisibilityState()
{
    const QString name = uniqueWindowNibName();
    if (name.isEmpty()) {
        qCWarning(lcAuxWindow, "%s undefined uniqueWindowNibName for %s",
                  "-[AuxiliaryWindowController saveVisibilityState]", metaObject()->className());
        return;
    }
    UserDefaults::standard().setBool(visibilityPreferenceKey(name), isWindowVisible());
}

void AuxiliaryWindowController::reopen()
{
    const QString name = uniqueWindowNibName();
    if (name.isEmpty()) {
        qCWarning(lcAuxWindow, "%s undefined uniqueWindowNibName for %s",
                  "-[AuxiliaryWindowController reopen]", metaObject()->className());
        return;
    }
    if (UserDefaults::standard().boolean(visibilityPreferenceKey(name)))
        showWindow();
}
