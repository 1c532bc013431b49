/*
 * Keeps the program's actions in lists by menu name, in the order they were added, and announces
 * each addition. A menu bar can thus be built from actions() and kept current through actionAdded.
 */
#include "app/MenuRouter.h"

#include <QAction>

MenuRouter::MenuRouter(QObject* parent) : QObject(parent) {}

MenuRouter::~MenuRouter() = default; // actions are children

const QStringList& MenuRouter::menuNames()
{
    static const QStringList names{QStringLiteral("File"),   QStringLiteral("Edit"),
                                   QStringLiteral("Radio"),  QStringLiteral("Messages"),
                                   QStringLiteral("Window"), QStringLiteral("Help")};
    return names;
}

QAction* MenuRouter::addAction(const QString& menu, const QString& title, std::function<void()> handler,
                               const QKeySequence& shortcut)
{
    // Unknown menu names add nothing, so listeners only ever receive a name from menuNames().
    if (!menuNames().contains(menu))
        return nullptr;
    auto* a = new QAction(title, this);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    if (handler)
        connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    // Listed before the signal, so a listener that calls actions() already finds it.
    m_actions[menu].append(a);
    emit actionAdded(menu, a);
    return a;
}

void MenuRouter::addSeparator(const QString& menu)
{
    if (!menuNames().contains(menu))
        return;
    auto* a = new QAction(this);
    a->setSeparator(true);
    m_actions[menu].append(a);
    emit actionAdded(menu, a);
}

QList<QAction*> MenuRouter::actions(const QString& menu) const
{
    return m_actions.value(menu);
}

QAction* MenuRouter::action(const QString& menu, const QString& title) const
{
    // Titles must match exactly, ampersands included; among duplicates the first added wins.
    for (QAction* a : m_actions.value(menu))
        if (!a->isSeparator() && a->text() == title)
            return a;
    return nullptr;
}
