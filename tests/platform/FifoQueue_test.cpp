/*
 * Tests a queue that hands values back in the order they were pushed, ignores null pointers and
 * can be used by several threads at once.
 */
#include "platform/FifoQueue.h"

#include <gtest/gtest.h>
#include <memory>
#include <QByteArray>
#include <QSet>
#include <thread>
#include <vector>

TEST(FifoQueue, PopsInPushOrderThenNothing)
{
    FifoQueue<QByteArray> q;
    q.queuePush("A");
    q.queuePush("B");
    EXPECT_EQ(q.queuePop(), QByteArray("A"));
    EXPECT_EQ(q.queuePop(), QByteArray("B"));
    // An empty queue answers at once with no value instead of waiting for one.
    EXPECT_EQ(q.queuePop(), std::nullopt);
}

TEST(FifoQueue, AbsentValuesAreIgnored)
{
    FifoQueue<std::shared_ptr<int>> shared;
    shared.queuePush(nullptr);
    EXPECT_TRUE(shared.isEmpty());
    int x = 1;
    FifoQueue<int*> raw;
    raw.queuePush(nullptr);
    raw.queuePush(&x);
    EXPECT_EQ(raw.size(), 1);
    FifoQueue<QByteArray> commands;
    commands.queuePush(QByteArray()); // an empty command is a value, not an absence
    EXPECT_EQ(commands.size(), 1);
}

TEST(FifoQueue, ConcurrentPushersAndPoppersNeitherLoseNorDuplicate)
{
    FifoQueue<int> q;
    constexpr int kPerThread = 5000;
    std::vector<std::thread> pushers;
    for (int t = 0; t < 4; ++t)
        pushers.emplace_back([&q, t] {
            // Each thread pushes its own range, for example 10000 to 14999 for t = 2, so all 20000
            // values differ.
            for (int i = 0; i < kPerThread; ++i)
                q.queuePush(t * kPerThread + i);
        });
    std::vector<std::vector<int>> popped(3);
    std::atomic<bool> pushing{true};
    std::vector<std::thread> poppers;
    for (int p = 0; p < 3; ++p)
        poppers.emplace_back([&, p] {
            for (;;) {
                // Each popper writes to its own list, so the lists need no lock.
                if (auto v = q.queuePop())
                    popped[p].push_back(*v);
                else if (!pushing.load())
                    break;
            }
        });
    for (auto& t : pushers)
        t.join();
    // Cleared only after the pushers have ended, so that a queue found empty for a moment does not
    // stop a popper early.
    pushing = false;
    for (auto& t : poppers)
        t.join();
    QSet<int> seen;
    size_t total = 0;
    for (const auto& list : popped) {
        total += list.size();
        for (int v : list)
            seen.insert(v);
    }
    // Both counts are needed: one value lost and another popped twice would still total 20000, but
    // leave 19999 distinct values.
    EXPECT_EQ(total, size_t(4 * kPerThread));
    EXPECT_EQ(seen.size(), 4 * kPerThread);
}
