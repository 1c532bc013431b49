#pragma once
#include <functional>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QStringList>

class QAction;

// The application's menus. Linux desktops have no global menu bar, so every main window of
// the program (the application window, later each log window) shows a menu bar built from
// this one model; an action added here appears in every such bar at once.
//
// Menus are named, in bar order: "File", "Edit", "Radio", "Messages", "Window", "Help".
// Components add their commands with addAction(menu, title, handler, shortcut); the same
// QAction is shared by all bars, so enabling, checking or retitling it shows everywhere.
// A submenu is named by its path from the bar, the names joined by " ▸ "
// ("Window ▸ Band Activity"); it appears at the end of its parent menu with its first command.
//
// Each entry has a place (a rank): an entry goes after every entry of the same or a lower place
// and before those of a higher one, so a menu keeps the desktop's order whatever order the
// components add their commands in. Most commands take the middle place (kPlaceDefault); the
// File menu starts with the document commands (New Log, Open Log…, Open Recent, Close) and ends
// with Quit.
class MenuRouter : public QObject {
    Q_OBJECT
public:
    explicit MenuRouter(QObject* parent = nullptr);
    ~MenuRouter() override;

    enum Place : int {
        kPlaceFileNew = 0,
        kPlaceFileOpen = 1,
        kPlaceFileOpenRecent = 2,
        kPlaceFileClose = 3,
        kPlaceFileDocumentEnd = 4, // the line under the document commands
        kPlaceDefault = 50,
        kPlaceLast = 100, // Quit, and the line above it
    };

    static const QStringList& menuNames();
    // The place an entry was given.
    static int placeOf(const QAction* action);
    // Joins the names of a submenu's path: "Window", "Band Activity" → "Window ▸ Band Activity".
    static QString menuPath(const QStringList& names);
    // The path of the submenu an entry of actions() opens, or empty for a command.
    static QString submenuPathOf(const QAction* action);

    // Adds a command at the end of the menu or submenu; a path that does not start with a known
    // menu name, or has an empty name in it, is refused (nullptr).
    QAction* addAction(const QString& menu, const QString& title, std::function<void()> handler,
                       const QKeySequence& shortcut = {});
    // The same at a place of the menu: after the entries of this or a lower place.
    QAction* addActionAt(int place, const QString& menu, const QString& title, std::function<void()> handler,
                         const QKeySequence& shortcut = {});
    // Adds a separator line at the end of the menu (or at a place).
    void addSeparator(const QString& menu, int place = kPlaceDefault);

    QList<QAction*> actions(const QString& menu) const;
    QAction* action(const QString& menu, const QString& title) const; // by its current title

signals:
    // An entry was added; it stands before the entry actions(menu) lists after it.
    void actionAdded(const QString& menu, QAction* action);

private:
    bool p_ensureMenu(const QString& path);
    void p_insert(const QString& menu, QAction* action, int place);

    QHash<QString, QList<QAction*>> m_actions;
};
