/*
 * Builds a main window that holds only a hint and a menu bar, and turns closing it into a quit
 * request. The bar takes the router's existing actions first and then follows its signal for later
 * ones.
 */
#include "app/ApplicationWindow.h"
#include "app/AppController.h"
#include "app/MenuRouter.h"

#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

ApplicationWindow::ApplicationWindow(MenuRouter& router, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ApplicationWindow"));
    setWindowTitle(QStringLiteral("QuorvelLogger"));
    setMenuBar(makeMenuBar(router, this));
    auto* hint = new QLabel(tr("No log is open. Create a new log or open one from the File menu."), this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setMargin(24);
    setCentralWidget(hint);
    resize(520, 160);
}

QMenuBar* ApplicationWindow::makeMenuBar(MenuRouter& router, QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    // Kept on the heap because both lambdas below use it after this function returns; the bar's
    // destruction frees it.
    auto* menus = new QHash<QString, QMenu*>;
    for (const QString& name : MenuRouter::menuNames()) {
        QMenu* m = bar->addMenu(name == QLatin1String("File") ? tr("&File") : name);
        // The object name stays untranslated and without the ampersand.
        m->setObjectName(name);
        menus->insert(name, m);
        for (QAction* a : router.actions(name))
            m->addAction(a);
    }
    QObject::connect(&router, &MenuRouter::actionAdded, bar,
                     [menus](const QString& menu, QAction* a) { menus->value(menu)->addAction(a); });
    QObject::connect(bar, &QObject::destroyed, [menus] { delete menus; });
    return bar;
}

void ApplicationWindow::closeEvent(QCloseEvent* event)
{
    // A refused quit leaves the window open.
    if (AppController::sharedInstance()->requestQuit(true))
        event->accept();
    else
        event->ignore();
}
