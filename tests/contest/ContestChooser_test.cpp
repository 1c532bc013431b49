#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "ui/contest/ContestChooserWindow.h"
#include "contest/ContestInformation.h"
#include "support/TestProfile.h"

namespace {

class ContestChooserTest : public ::testing::Test {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    TestProfile profile;
};

TEST_F(ContestChooserTest, TheMenuOffersEveryCurrentContestByGroup)
{
    ContestChooserController chooser;
    chooser.windowDidLoad();
    EXPECT_EQ(chooser.menuTitle(), QStringLiteral("Contest Names"));
    EXPECT_EQ(chooser.selectedContestName(), QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_EQ(chooser.menuGroups().size(), 12);
    qsizetype names = 0;
    for (const auto& group : chooser.menuGroups()) {
        names += group.contestNames.size();
        EXPECT_FALSE(group.contestNames.contains(QStringLiteral("Black Sea Cup")))
            << group.title.toStdString();
    }
    EXPECT_EQ(names, 254);
    const auto nontest = std::find_if(chooser.menuGroups().cbegin(), chooser.menuGroups().cend(),
                                      [](const auto& g) { return g.title == QLatin1String("Nontest"); });
    ASSERT_NE(nontest, chooser.menuGroups().cend());
    EXPECT_EQ(nontest->contestNames.value(0), QStringLiteral("03Z CWOps Mini-CWT"));

    // The window's pop-up holds the heading and the same groups.
    ContestChooserWindow window;
    QMenu* menu = window.contestNamesButton()->menu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 13);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Contest Names"));
    menu->actions().first()->trigger(); // the heading does nothing
    EXPECT_EQ(window.controller().selectedContestName(), QStringLiteral("CQ World Wide DX Contest CW"));
}

TEST_F(ContestChooserTest, TheChoiceEndsAsTheLastSelectionOrCancel)
{
    struct Case {
        const char* pick; // nullptr: none
        int way;          // 0 OK, 1 Cancel, 2 title bar
        const char* result;
    };
    const Case cases[] = {
        {nullptr, 0, "CQ World Wide DX Contest CW"},
        {"03Z CWOps Mini-CWT", 0, "03Z CWOps Mini-CWT"},
        {"03Z CWOps Mini-CWT", 1, "Cancel"},
        {"03Z CWOps Mini-CWT", 2, "Cancel"},
        {nullptr, 2, "Cancel"},
    };
    for (const Case& c : cases) {
        ContestChooserWindow window;
        window.controller().setUnrecognizedContestName(QStringLiteral("Old Contest"));
        QTimer::singleShot(0, &window, [&window, c] {
            if (c.pick) {
                QMenu* menu = window.contestNamesButton()->menu();
                for (QAction* group : menu->actions())
                    if (group->menu())
                        for (QAction* item : group->menu()->actions())
                            if (item->text() == ContestChooserController::menuItemTitle(QLatin1String(c.pick)))
                                item->trigger();
                EXPECT_EQ(window.contestNamesButton()->text(), QString::fromLatin1(c.pick));
            }
            if (c.way == 0)
                window.okButton()->click();
            else if (c.way == 1)
                window.cancelButton()->click();
            else
                window.close();
        });
        EXPECT_EQ(window.runModal(), QString::fromLatin1(c.result)) << c.pick << " " << c.way;
        EXPECT_EQ(window.controller().unrecognizedContestName(), QStringLiteral("Old Contest"));
    }
}

} // namespace
