/*
 * Holds the menu model: an ordered list of entries for each menu path, announced through
 * actionAdded as it grows. Commands and separators first pass p_ensureMenu, which checks the path
 * and makes the submenus it lacks, and then p_insert, which ranks and announces them. A submenu is
 * itself an entry of its parent's list, marked by a property holding its full path. The place is a
 * property too, so bars can work from the QAction alone.
 */
#include "ui/MenuRouter.h"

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

namespace {
const QString kSeparator = QStringLiteral(" \u25B8 ");
const char* const kSubmenuProperty = "menuRouterSubmenu";
const char* const kPlaceProperty = "menuRouterPlace";
} // namespace

QString MenuRouter::menuPath(const QStringList& names)
{
    return names.join(kSeparator);
}

QString MenuRouter::submenuPathOf(const QAction* action)
{
    return action ? action->property(kSubmenuProperty).toString() : QString();
}

int MenuRouter::placeOf(const QAction* action)
{
    const QVariant place = action ? action->property(kPlaceProperty) : QVariant();
    return place.isValid() ? place.toInt() : kPlaceDefault;
}

void MenuRouter::p_insert(const QString& menu, QAction* action, int place)
{
    action->setProperty(kPlaceProperty, place);
    QList<QAction*>& list = m_actions[menu];
    // Searching from the end keeps entries of equal place in the order they were added. With
    // places 0, 3, 50, 100, a new 50 passes the 100 and stops behind the old 50, at index 3.
    qsizetype at = list.size();
    while (at > 0 && placeOf(list.at(at - 1)) > place)
        --at;
    list.insert(at, action);
    // Emitted after the insertion, because listeners look up the new entry's neighbours through
    // actions().
    emit actionAdded(menu, action);
}

// Makes the submenus of a path that do not exist yet, each as an entry of its parent.
bool MenuRouter::p_ensureMenu(const QString& path)
{
    const QStringList names = path.split(kSeparator);
    if (!menuNames().contains(names.first()))
        return false;
    // The whole path is checked before anything is made, so a refused path leaves no half-built
    // submenus behind.
    for (const QString& name : names)
        if (name.trimmed().isEmpty())
            return false;
    // For "Window ▸ Band Activity", depth 1 gives the parent "Window" and the full path as sub. A
    // plain menu name has one part and skips the loop.
    for (qsizetype depth = 1; depth < names.size(); ++depth) {
        const QString parent = menuPath(names.mid(0, depth));
        const QString sub = menuPath(names.mid(0, depth + 1));
        bool known = false;
        for (const QAction* a : std::as_const(m_actions[parent]))
            known = known || submenuPathOf(a) == sub;
        if (known)
            continue;
        auto* entry = new QAction(names.at(depth), this);
        entry->setProperty(kSubmenuProperty, sub);
        p_insert(parent, entry, kPlaceDefault);
    }
    return true;
}

QAction* MenuRouter::addAction(const QString& menu, const QString& title, std::function<void()> handler,
                               const QKeySequence& shortcut)
{
    return addActionAt(kPlaceDefault, menu, title, std::move(handler), shortcut);
}

QAction* MenuRouter::addActionAt(int place, const QString& menu, const QString& title,
                                 std::function<void()> handler, const QKeySequence& shortcut)
{
    if (!p_ensureMenu(menu))
        return nullptr;
    auto* a = new QAction(title, this);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // Without a handler the command is still made and returned, and the caller can connect to it.
    if (handler)
        connect(a, &QAction::triggered, this, [h = std::move(handler)] { h(); });
    p_insert(menu, a, place);
    return a;
}

void MenuRouter::addSeparator(const QString& menu, int place)
{
    if (!p_ensureMenu(menu))
        return;
    auto* a = new QAction(this);
    a->setSeparator(true);
    p_insert(menu, a, place);
}

QList<QAction*> MenuRouter::actions(const QString& menu) const
{
    return m_actions.value(menu);
}

QAction* MenuRouter::action(const QString& menu, const QString& title) const
{
    // Separators and submenu entries are passed over, so a submenu with the same title is not
    // mistaken for a command. Of several commands with one title, the first in menu order is
    // returned.
    for (QAction* a : m_actions.value(menu))
        if (!a->isSeparator() && submenuPathOf(a).isEmpty() && a->text() == title)
            return a;
    return nullptr;
}
