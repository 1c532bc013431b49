/*
 * Checks how the shared buddy list matches calls and how it stays in step with the MyBuddyCalls
 * setting. Edits made through the list are written to the setting, and a value written straight to
 * the setting is seen by the list. The list is a shared instance, so each test creates an
 * EntryProfile before touching it.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include "EntryTestSupport.h"
#include "platform/UserDefaults.h"

namespace {
QStringList g_messages;
// A Qt message handler is a plain function pointer and can capture nothing, so the messages go to
// a global list.
void capture(QtMsgType, const QMessageLogContext&, const QString& m) { g_messages.append(m); }

QList<Buddy> buddies(const QStringList& calls)
{
    QList<Buddy> out;
    for (const QString& c : calls)
        out.append(Buddy{c});
    return out;
}
} // namespace

TEST(Buddies, MatchingIgnoresCaseAndHonoursTheTrailingStar)
{
    EntryProfile p;
    Buddies& b = Buddies::sharedInstance();
    b.setBuddyArray(buddies({"W1*", "k2abc", "*", "VE3XYZ"}));
    struct Case {
        QString call;
        bool buddy;
    };
    // "W" fails because it is shorter than the prefix W1, and K2ABCD because an entry without a
    // star must match the whole call. The lone star matches nothing, as "" and N0XX show.
    const Case cases[] = {{"W1AW", true}, {"w1aw", true}, {"W", false},     {"W2AW", false},
                          {"K2ABC", true}, {"K2ABCD", false}, {"ve3xyz", true}, {"", false},
                          {"N0XX", false}};
    for (const Case& c : cases)
        EXPECT_EQ(b.isBuddy(c.call), c.buddy) << c.call.toStdString();
}

TEST(Buddies, EveryChangeIsStoredLessNewBuddyRows)
{
    EntryProfile p;
    Buddies& b = Buddies::sharedInstance();
    EXPECT_EQ(b.buddyCallArray(), QStringList{"Yorn"}) << "the registered list";
    g_messages.clear();
    const QtMessageHandler old = qInstallMessageHandler(capture);
    b.insertBuddy(0, Buddy{});  // the preferences' add: "new buddy"
    b.insertBuddy(0, Buddy{QStringLiteral("New Buddy")});
    qInstallMessageHandler(old);
    EXPECT_EQ(UserDefaults::standard().stringArray(QStringLiteral("MyBuddyCalls")), QStringList{"Yorn"});
    // The whole list is stored again on each change: the first insert discards one new row, the
    // second discards two, which makes three messages.
    EXPECT_EQ(g_messages.count(QStringLiteral("Discarding 'New Buddy'")), 3) << g_messages.join("|").toStdString();
    EXPECT_EQ(b.buddyArray().size(), 3) << "the rows stay in the table being edited";

    // Row 0 now holds a real call and is stored, while the other new row is still left out.
    b.setCall(0, QStringLiteral("N1MM"));
    EXPECT_TRUE(b.isBuddy(QStringLiteral("n1mm"))) << "an edit reaches the test at once";
    EXPECT_EQ(UserDefaults::standard().stringArray(QStringLiteral("MyBuddyCalls")), (QStringList{"N1MM", "Yorn"}));
    b.removeBuddy(0);
    EXPECT_FALSE(b.isBuddy(QStringLiteral("N1MM")));
    EXPECT_EQ(UserDefaults::standard().stringArray(QStringLiteral("MyBuddyCalls")), QStringList{"Yorn"});
}

TEST(Buddies, FollowsTheSettingWhenAnotherWindowWritesIt)
{
    EntryProfile p;
    UserDefaults::standard().setValue(QStringLiteral("MyBuddyCalls"), QStringList{"DL1ABC", "G*"});
    Buddies& b = Buddies::sharedInstance();
    EXPECT_TRUE(b.isBuddy(QStringLiteral("DL1ABC")));
    EXPECT_TRUE(b.isBuddy(QStringLiteral("G4XYZ")));
    EXPECT_FALSE(b.isBuddy(QStringLiteral("Yorn")));
}
