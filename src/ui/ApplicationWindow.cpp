/*
 * Shows a hint about the current log in a plain main window, and builds menu bars that mirror the
 * router's model. makeMenuBar first copies the entries the router already has, going down into
 * submenus, then listens for actionAdded to place later ones. Commands are the router's own
 * QAction objects, while the menus belong to the bar, so BarMenus maps paths and submenu entries
 * to the bar's counterparts.
 */
#include "ui/ApplicationWindow.h"
#include "ui/ApplicationUi.h"
#include "ui/MenuRouter.h"
#include "ui/WindowFrames.h"

#include <QCloseEvent>
#include <QHash>
#include <memory>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

ApplicationWindow::ApplicationWindow(MenuRouter& router, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ApplicationWindow"));
    setWindowTitle(QStringLiteral("QuorvelLogger"));
    setMenuBar(makeMenuBar(router, this));
    m_hint = new QLabel(this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setMargin(24);
    m_hint->setWordWrap(true);
    setCentralWidget(m_hint);
    setCurrentLogName({});
    resize(520, 160);
    WindowFrames::keep(this, QStringLiteral("ApplicationWindow"));
}

void ApplicationWindow::setCurrentLogName(const QString& name)
{
    if (name.isEmpty())
        m_hint->setText(tr("No log is open. Create a new log or open one from the File menu."));
    else
        m_hint->setText(tr("The log %1 is open in its own window.").arg(name));
}

QString ApplicationWindow::hintText() const
{
    return m_hint->text();
}

namespace {

// One bar's menus by path; the router's commands are shared, the menus are the bar's own.
struct BarMenus {
    MenuRouter* router;
    QHash<QString, QMenu*> byPath;
    QHash<QAction*, QAction*> shown; // a submenu's router entry → this bar's entry

    // Puts the router's entry a of path into the bar's menu, before the entry the router lists
    // after it (at the end when there is none yet).
    void add(QMenu* menu, const QString& path, QAction* a)
    {
        const QList<QAction*> all = router->actions(path);
        QAction* before = nullptr;
        // Looks for the nearest later entry that this menu already holds. With the router listing
        // A, X, B and X being new, i starts at 2 and B becomes the anchor. An entry the router
        // does not list has index -1, so i starts at 0, the loop is skipped and the entry goes
        // last.
        for (qsizetype i = all.indexOf(a) + 1; i > 0 && i < all.size() && !before; ++i) {
            QAction* next = shown.value(all.at(i), all.at(i));
            if (menu->actions().contains(next))
                before = next;
        }
        const QString sub = MenuRouter::submenuPathOf(a);
        if (sub.isEmpty()) {
            menu->insertAction(before, a);
            return;
        }
        auto* child = new QMenu(a->text(), menu);
        child->setObjectName(sub);
        shown.insert(a, menu->insertMenu(before, child));
        fill(child, sub);
    }
    void fill(QMenu* menu, const QString& path)
    {
        // Registered even while the path has no entries: the router announces a new submenu before
        // its first command, and that command finds its menu through this map.
        byPath.insert(path, menu);
        menu->setToolTipsVisible(true); // a disabled command's tooltip says why
        for (QAction* a : router->actions(path))
            add(menu, path, a);
    }
};

} // namespace

QMenuBar* ApplicationWindow::makeMenuBar(MenuRouter& router, QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    auto menus = std::make_shared<BarMenus>();
    menus->router = &router;
    for (const QString& name : MenuRouter::menuNames())
        menus->fill(bar->addMenu(name == QLatin1String("File") ? tr("&File") : name), name);
    for (auto it = menus->byPath.cbegin(); it != menus->byPath.cend(); ++it)
        if (MenuRouter::menuNames().contains(it.key()))
            it.value()->setObjectName(it.key());
    // The lambda shares ownership of the maps, which keeps them alive after this function returns.
    // Using the bar as context ends the connection with the bar, before the stored menu pointers
    // could be used again.
    QObject::connect(&router, &MenuRouter::actionAdded, bar, [menus](const QString& menu, QAction* a) {
        if (QMenu* m = menus->byPath.value(menu))
            menus->add(m, menu, a);
    });
    return bar;
}

void ApplicationWindow::closeEvent(QCloseEvent* event)
{
    ApplicationUi* app = ApplicationUi::instance();
    if (!app || app->requestQuit(true))
        event->accept();
    else
        event->ignore();
}
