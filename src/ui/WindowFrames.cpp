/*
 * Restores a window's geometry from the user defaults and then watches its events to write changes
 * back. Besides hiding and closing, moves and resizes of a visible window are saved as they
 * happen.
 */
#include "ui/WindowFrames.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/UserDefaults.h"

namespace {
// Whether a frame lies at least partly on one of the screens.
bool onSomeScreen(const QRect& frame)
{
    for (const QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(frame))
            return true;
    return false;
}
} // namespace

QString WindowFrames::settingKey(const QString& name)
{
    return name + QStringLiteral("WindowFrame");
}

WindowFrames::WindowFrames(QWidget* window, const QString& name) : QObject(window), m_name(name) {}

void WindowFrames::keep(QWidget* window, const QString& name)
{
    // A WindowFrames child means the window is already kept, so a second call does nothing, even
    // with another name.
    if (!window || name.isEmpty() || window->findChild<WindowFrames*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    const QByteArray stored = UserDefaults::standard().value(settingKey(name)).toByteArray();
    if (!stored.isEmpty()) {
        // restoreGeometry may already have moved the window when its frame proves to be off the
        // screens, so the earlier geometry is kept to go back to.
        const QRect before = window->geometry();
        if (!window->restoreGeometry(stored) || !onSomeScreen(window->geometry()))
            window->setGeometry(before);
    }
    // The filter is a child of the window and goes with it. Installing it last keeps the restoring
    // itself from being stored.
    window->installEventFilter(new WindowFrames(window, name));
}

void WindowFrames::save(QWidget* window, const QString& name)
{
    if (window && !name.isEmpty())
        UserDefaults::standard().setValue(settingKey(name), window->saveGeometry());
}

bool WindowFrames::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Hide || type == QEvent::Close || type == QEvent::Resize || type == QEvent::Move) {
        auto* window = qobject_cast<QWidget*>(watched);
        // Moves and resizes of a hidden window are the program's own set-up, not the operator's.
        if (window && (window->isVisible() || type == QEvent::Hide || type == QEvent::Close))
            save(window, m_name);
    }
    // The event is only observed here and goes on to the window.
    return QObject::eventFilter(watched, event);
}
