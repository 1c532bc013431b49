// Named notifications: who is called, in which order, and what a handler may do to the centre
// while a post is under way.
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace {
const QString kName = QStringLiteral("SomethingDidChangeNotification");
const QString kOther = QStringLiteral("SomethingElseDidChangeNotification");
} // namespace

TEST(NotificationCenter, CallsTheObserversOfTheNameInTheOrderTheyWereAdded)
{
    NotificationCenter center;
    // The owners are declared after the centre, so they are destroyed before it, while it still
    // exists.
    QObject a, b, c, poster, otherPoster;
    QStringList calls;
    center.addObserver(&a, kName, [&](const Notification& n) { calls << "a:" + n.userInfo.value("v").toString(); });
    center.addObserver(&b, kOther, [&](const Notification&) { calls << "b"; });
    // The last argument limits this observer to posts whose object is poster; the others leave it
    // out and hear every poster.
    center.addObserver(&c, kName, [&](const Notification&) { calls << "c"; }, &poster);
    // Owner b also listens to kOther, registered before c. That earlier registration neither runs
    // for kName nor moves b ahead of c here.
    center.addObserver(&b, kName, [&](const Notification& n) { calls << (n.object == &poster ? "b:poster" : "b:?"); });

    center.post(kName, &poster, {{"v", 7}});
    EXPECT_EQ(calls, (QStringList{"a:7", "c", "b:poster"}));

    calls.clear();
    // This post carries no userInfo, so looking up "v" gives an invalid QVariant, whose text is
    // empty: "a:" instead of "a:7".
    center.post(kName, &otherPoster); // c follows only its poster
    EXPECT_EQ(calls, (QStringList{"a:", "b:?"}));
    // The count takes in c although the last post skipped it, and leaves out b's registration
    // under kOther: a, c and b make 3.
    EXPECT_EQ(center.observerCount(kName), 3);
    EXPECT_EQ(center.observerCount(QStringLiteral("Unheard")), 0);
    center.post(QStringLiteral("Unheard")); // nobody listens: nothing happens
}

TEST(NotificationCenter, RemovingByNameOrWholeOwnerAndDestroyingAnOwnerDropObservers)
{
    NotificationCenter center;
    QObject a, b;
    // Held by pointer so that this owner can be destroyed in the middle of the test, while the
    // centre and the other owners live on.
    auto gone = std::make_unique<QObject>();
    QStringList calls;
    center.addObserver(&a, kName, [&](const Notification&) { calls << "a"; });
    center.addObserver(&a, kOther, [&](const Notification&) { calls << "a2"; });
    center.addObserver(&b, kName, [&](const Notification&) { calls << "b"; });
    center.addObserver(gone.get(), kName, [&](const Notification&) { calls << "gone"; });

    // No removeObserver call comes first: the owner's destruction alone must take the count for
    // kName from 3 to 2.
    gone.reset();
    EXPECT_EQ(center.observerCount(kName), 2);
    center.post(kName);
    EXPECT_EQ(calls, (QStringList{"a", "b"}));

    // With a name given, only that registration goes. The owner still hears kName, and the post of
    // kOther below reaches nobody.
    center.removeObserver(&a, kOther);
    calls.clear();
    center.post(kName);
    center.post(kOther);
    EXPECT_EQ(calls, (QStringList{"a", "b"}));

    // Without a name, the owner loses its registrations, while those of a stay.
    center.removeObserver(&b);
    calls.clear();
    center.post(kName);
    EXPECT_EQ(calls, QStringList{"a"});
    center.removeObserver(&a);
    EXPECT_EQ(center.observerCount(kName), 0);
}

// Each row: what the first observer's handler does during the post, and who is then called in
// that post and the next.
TEST(NotificationCenter, AHandlerMayChangeTheCentreDuringAPost)
{
    struct Case {
        const char* what;
        // Gets the owners of the first and second observers, and the call list by reference so
        // that handlers added here can write to it during the next post.
        std::function<void(NotificationCenter&, QObject& self, QObject& later, QStringList&)> during;
        QStringList thisPost;
        QStringList nextPost;
    };
    const QList<Case> cases{
        {"removes a later observer: it is not called",
         [](NotificationCenter& nc, QObject&, QObject& later, QStringList&) { nc.removeObserver(&later); },
         {"first"},
         {"first"}},
        {"removes itself: the rest are still called",
         [](NotificationCenter& nc, QObject& self, QObject&, QStringList&) { nc.removeObserver(&self, kName); },
         {"first", "later"},
         {"later"}},
        {"adds an observer: it waits for the next post",
         [](NotificationCenter& nc, QObject& self, QObject&, QStringList& calls) {
             // The new handler outlives this lambda's run. Its capture stays valid because calls
             // refers to the list declared in the test loop, not to a local copy.
             nc.addObserver(&self, kName, [&calls](const Notification&) { calls << "added"; });
         },
         {"first", "later"},
         {"first", "later", "added"}},
        {"removes a later one and adds it again: the new one waits",
         [](NotificationCenter& nc, QObject&, QObject& later, QStringList& calls) {
             nc.removeObserver(&later);
             // The owner is the same as that of the registration just removed, so a check by owner
             // and name alone would wrongly let the new handler run in the current post.
             nc.addObserver(&later, kName, [&calls](const Notification&) { calls << "later again"; });
         },
         {"first"},
         {"first", "later again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotificationCenter center;
        QObject self, later;
        QStringList calls;
        bool once = true;
        center.addObserver(&self, kName, [&](const Notification&) {
            calls << "first";
            // The change is made in the first post only; exchange returns true once and leaves
            // false. Otherwise the second post of the last row would remove and re-add the later
            // observer again, and "later again" would be missing from nextPost.
            if (std::exchange(once, false))
                c.during(center, self, later, calls);
        });
        center.addObserver(&later, kName, [&](const Notification&) { calls << "later"; });
        center.post(kName);
        EXPECT_EQ(calls, c.thisPost);
        calls.clear();
        center.post(kName);
        EXPECT_EQ(calls, c.nextPost);
    }
}

TEST(NotificationCenter, AnOwnerDestroyedByAnEarlierHandlerIsNotCalled)
{
    NotificationCenter center;
    QObject first;
    auto later = std::make_unique<QObject>();
    QStringList calls;
    center.addObserver(&first, kName, [&](const Notification&) {
        calls << "first";
        // The owner dies after the post has begun but before its turn, so the centre must notice
        // this during the post, not just when the post starts.
        later.reset();
    });
    center.addObserver(later.get(), kName, [&](const Notification&) { calls << "later"; });
    center.post(kName);
    EXPECT_EQ(calls, QStringList{"first"});
    // Only the registration of first is left; the one whose owner died no longer counts.
    EXPECT_EQ(center.observerCount(kName), 1);
}

TEST(NotificationCenter, AHandlerMayPostAgainAndTheNestedPostSeesTheSameObservers)
{
    NotificationCenter center;
    QObject a, b;
    QStringList calls;
    center.addObserver(&a, kName, [&](const Notification& n) {
        calls << "a" + n.userInfo.value("depth").toString();
        // Only the outer post, at depth 0, posts again; without this check the handler would call
        // itself without end.
        if (n.userInfo.value("depth").toInt() == 0)
            center.post(kName, nullptr, {{"depth", 1}});
    });
    center.addObserver(&b, kName, [&](const Notification& n) { calls << "b" + n.userInfo.value("depth").toString(); });
    center.post(kName, nullptr, {{"depth", 0}});
    // The nested post runs to its end inside a's handler: a0 starts it, a1 and b1 follow, and only
    // then does the outer post go on to b0.
    EXPECT_EQ(calls, (QStringList{"a0", "a1", "b1", "b0"}));
}
