/*
 * Shows one view at a time beneath a toolbar of mutually exclusive items. A click on an item emits
 * itemSelected and swaps nothing by itself; the listener changes the view by calling
 * removeCurrentView and then setCurrentView, and can ask contentSizeFor how large the window
 * should be. Escape likewise just emits cancelRequested.
 */
#include "ui/preferences/PreferencesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>

PreferencesWindow::PreferencesWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PreferencesWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &PreferencesWindow::cancelRequested);
}

void PreferencesWindow::setupToolbar(const QList<Item>& items)
{
    // The actions and their group are children of the toolbar, so deleting it frees them too;
    // m_group is replaced below before it is read again.
    if (m_toolbar) {
        removeToolBar(m_toolbar);
        delete m_toolbar;
    }
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("PreferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_group = new QActionGroup(m_toolbar);
    m_group->setExclusive(true);
    for (const Item& item : items) {
        QAction* a = m_toolbar->addAction(item.image, item.label);
        a->setData(item.identifier);
        a->setCheckable(true);
        m_group->addAction(a);
        // triggered answers a user's click but not setChecked, so selectItem can mark an item
        // without emitting itemSelected.
        connect(a, &QAction::triggered, this, [this, id = item.identifier] { emit itemSelected(id); });
    }
}

QString PreferencesWindow::selectedItemIdentifier() const
{
    const QAction* a = m_group ? m_group->checkedAction() : nullptr;
    return a ? a->data().toString() : QString();
}

void PreferencesWindow::selectItem(const QString& identifier)
{
    if (!m_group)
        return;
    for (QAction* a : m_group->actions())
        if (a->data().toString() == identifier)
            a->setChecked(true);
}

// A view hinting 250x400 is widened to 300x400; under a toolbar hinting 500x60 the result is
// 500x460.
QSize PreferencesWindow::contentSizeFor(QWidget* view) const
{
    const int toolbarHeight = m_toolbar ? m_toolbar->sizeHint().height() : 0;
    const QSize hint = view ? view->sizeHint().expandedTo(QSize(300, 120)) : QSize(300, 200);
    return QSize(qMax(hint.width(), m_toolbar ? m_toolbar->sizeHint().width() : 0),
                 hint.height() + toolbarHeight);
}

void PreferencesWindow::removeCurrentView()
{
    if (m_view) {
        // takeCentralWidget gives the view back undeleted, whereas setCentralWidget would dispose
        // of the old one when the next is set. Left without a parent, the view is the caller's to
        // keep or delete.
        takeCentralWidget();
        m_view->hide();
        m_view->setParent(nullptr);
    }
    m_view = nullptr;
}

void PreferencesWindow::setCurrentView(QWidget* view)
{
    m_view = view;
    if (view) {
        setCentralWidget(view);
        view->show();
    }
}

void PreferencesWindow::centreOnScreen()
{
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        QRect g = geometry();
        g.moveCenter(area.center());
        setGeometry(g);
    }
}
