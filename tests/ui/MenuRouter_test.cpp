/*
 * Checks that the entries held by a router appear the same in the menu bars built from it. Two of
 * the tests make one bar before the entries are added and one after, then read both back as lists
 * of titles, so the first building of a bar and its later updating have to agree. The other test
 * needs no bar: it asks the router alone which paths it takes.
 */
#include "ui/ApplicationWindow.h"
#include "ui/MenuRouter.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Looks only at the direct entries of the menu, by exact title. A plain command with that title is
// passed over, and null comes back when no entry matches.
QMenu* submenu(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

// A separator reads as "-", so one list comparison checks order and grouping together. A submenu
// gives only its own title; its contents need a second call.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(MenuRouter, SubmenusReachEveryBarAndTriggerTheirLeaves)
{
    MenuRouter router;
    // Declared after the router, so at the end of the test it goes first, while the router still
    // exists.
    QWidget host;
    // One bar made before the commands, one after: both show the same tree.
    QMenuBar* early = ApplicationWindow::makeMenuBar(router, &host);
    const QString bandActivity = MenuRouter::menuPath({"Window", "Band Activity"});
    EXPECT_EQ(bandActivity, QString::fromUtf8("Window \u25B8 Band Activity"));

    QStringList ran;
    router.addAction("Window", "Status Messages", [&] { ran << "status"; });
    // The first leaf added under a path makes the submenu, which is why "Band Activity" stands
    // second in Window, after "Status Messages".
    QAction* twenty = router.addAction(bandActivity, "20m", [&] { ran << "20m"; });
    router.addSeparator(bandActivity);
    QAction* forty = router.addAction(bandActivity, "40m", [&] { ran << "40m"; });
    ASSERT_NE(twenty, nullptr);
    ASSERT_NE(forty, nullptr);
    QMenuBar* late = ApplicationWindow::makeMenuBar(router, &host);

    for (QMenuBar* bar : {early, late}) {
        QMenu* window = bar->findChild<QMenu*>("Window");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(titles(window), QStringList({"Status Messages", "Band Activity"}));
        QMenu* bands = submenu(window, "Band Activity");
        ASSERT_NE(bands, nullptr);
        EXPECT_EQ(titles(bands), QStringList({"20m", "-", "40m"}));
        // The leaf is the router's own action, shared by every bar.
        EXPECT_TRUE(bands->actions().contains(twenty));
    }
    // The last entry of the submenu is 40m, run here through the bar's menu; 20m is then run
    // through the pointer addAction returned. That order gives "40m", "20m".
    QMenu* lateBands = submenu(late->findChild<QMenu*>("Window"), "Band Activity");
    lateBands->actions().constLast()->trigger();
    twenty->trigger();
    EXPECT_EQ(ran, QStringList({"40m", "20m"}));

    // Found again by path and title; the submenu entry itself is no command.
    EXPECT_EQ(router.action(bandActivity, "40m"), forty);
    EXPECT_EQ(router.action("Window", "Band Activity"), nullptr);
    // Entry 1 of Window is the submenu, after "Status Messages" at 0.
    EXPECT_EQ(MenuRouter::submenuPathOf(router.actions("Window").at(1)), bandActivity);
}

TEST(MenuRouter, RefusesPathsOutsideTheBar)
{
    MenuRouter router;
    const struct {
        QString path;
        bool taken;
    } cases[] = {
        {"Radio", true},
        {MenuRouter::menuPath({"Radio", "Antennas", "Radio 1"}), true},
        {"Nonsense", false},
        {MenuRouter::menuPath({"Nonsense", "Sub"}), false},
        {MenuRouter::menuPath({"Window", ""}), false},
        {MenuRouter::menuPath({"Window", " ", "20m"}), false},
    };
    // An unknown top menu, or an empty or blank part anywhere below a known one, makes addAction
    // return null.
    for (const auto& c : cases)
        EXPECT_EQ(router.addAction(c.path, "Item", {}) != nullptr, c.taken) << c.path.toStdString();
    // A refused path leaves no half-made submenu behind.
    EXPECT_TRUE(router.actions("Window").isEmpty());
    // One entry is the plain "Item", the other the "Antennas" submenu, which counts once however
    // deep the path below it goes.
    EXPECT_EQ(router.actions("Radio").size(), 2);
}

// Entries with a place stand in place order whatever order they are added in, in a bar made
// before them and in one made after; entries without one stay in the middle, in added order.
TEST(MenuRouter, PlacesKeepTheDesktopOrderInEveryBar)
{
    MenuRouter router;
    QWidget host;
    QMenuBar* early = ApplicationWindow::makeMenuBar(router, &host);
    router.addAction("File", "Import…", {});
    // This separator and Quit share one place, so the order of these two calls puts the line above
    // Quit.
    router.addSeparator("File", MenuRouter::kPlaceLast);
    router.addActionAt(MenuRouter::kPlaceLast, "File", "Quit", {});
    router.addActionAt(MenuRouter::kPlaceFileOpenRecent, "File", "Open Recent", {});
    // The submenu is made here without a place of its own, so it stays between "Import…" and "Log
    // Settings…", the entries added before and after it.
    router.addAction(MenuRouter::menuPath({"File", "Export"}), "Cabrillo…", {});
    router.addActionAt(MenuRouter::kPlaceFileNew, "File", "New", {});
    router.addActionAt(MenuRouter::kPlaceFileClose, "File", "Close", {});
    router.addSeparator("File", MenuRouter::kPlaceFileDocumentEnd);
    router.addActionAt(MenuRouter::kPlaceFileOpen, "File", "Open…", {});
    router.addAction("File", "Log Settings…", {});
    QMenuBar* late = ApplicationWindow::makeMenuBar(router, &host);

    const QStringList expected{"New", "Open…", "Open Recent", "Close", "-", "Import…", "Export", "Log Settings…",
                               "-", "Quit"};
    QStringList routed;
    for (const QAction* a : router.actions("File"))
        routed << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(routed, expected);
    for (QMenuBar* bar : {early, late}) {
        QMenu* file = bar->findChild<QMenu*>("File");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(titles(file), expected);
        ASSERT_NE(submenu(file, "Export"), nullptr);
        EXPECT_EQ(titles(submenu(file, "Export")), QStringList{"Cabrillo…"});
    }
}
