#include "platform/Dispatch.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// What ran, in order, and on which thread.
struct Trace {
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> runs;
    void add(int n)
    {
        const std::lock_guard lock(mutex);
        runs.emplace_back(n, std::this_thread::get_id());
    }
};
} // namespace

TEST(SerialQueue, AsyncOrHereOnAnIdleQueueRunsAtOnceOnTheCallingThreadAsTheQueue)
{
    SerialQueue queue(QStringLiteral("Test Queue"));
    queue.waitForIdle();
    bool ran = false, current = false;
    queue.asyncOrHere([&] {
        ran = true;
        current = queue.isCurrent();
        queue.sync([&] { current = current && queue.isCurrent(); }); // no wait for itself
        queue.waitForIdle();
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    // The queue goes on as before.
    std::thread::id worker;
    queue.sync([&] { worker = std::this_thread::get_id(); });
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, AsyncOrHereBehindQueuedWorkWaitsItsTurnOnTheWorker)
{
    SerialQueue queue(QStringLiteral("Test Queue"));
    Trace trace;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    queue.async([&] {
        started.set_value();
        released.wait();
        trace.add(1);
    });
    started.get_future().wait();
    queue.asyncOrHere([&] { trace.add(2); }); // the queue is busy: it is queued
    queue.async([&] { trace.add(3); });
    EXPECT_TRUE(trace.runs.empty());
    release.set_value();
    queue.waitForIdle();
    ASSERT_EQ(trace.runs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(trace.runs[size_t(i)].first, i + 1);
        EXPECT_NE(trace.runs[size_t(i)].second, std::this_thread::get_id());
    }
}

TEST(SerialQueue, WorkQueuedWhileAnItemRunsHereRunsAfterItOnTheWorker)
{
    SerialQueue queue(QStringLiteral("Test Queue"));
    Trace trace;
    std::promise<void> queued;
    std::thread other;
    queue.asyncOrHere([&] {
        trace.add(1);
        // Another thread queues work while this item holds the queue; the worker must not
        // start it before this item ends.
        other = std::thread([&] {
            queue.async([&] { trace.add(3); });
            queue.asyncOrHere([&] { trace.add(4); });
            queued.set_value();
        });
        queued.get_future().wait();
        trace.add(2);
    });
    other.join();
    queue.waitForIdle();
    ASSERT_EQ(trace.runs.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(trace.runs[size_t(i)].first, i + 1);
    EXPECT_EQ(trace.runs[0].second, std::this_thread::get_id());
    EXPECT_NE(trace.runs[2].second, std::this_thread::get_id());
    EXPECT_NE(trace.runs[3].second, std::this_thread::get_id());
}

TEST(SerialQueue, AWaiterForIdleIsReleasedWhenAnItemRunHereEnds)
{
    SerialQueue queue(QStringLiteral("Test Queue"));
    std::atomic<bool> ended = false;
    std::promise<void> waiting;
    std::future<bool> waiter;
    queue.asyncOrHere([&] {
        waiter = std::async(std::launch::async, [&] {
            waiting.set_value();
            queue.waitForIdle();
            return ended.load();
        });
        waiting.get_future().wait();
        ended = true;
    });
    // The waiter returns only once the item here has ended, and is woken then.
    EXPECT_TRUE(waiter.get());
}

TEST(SerialQueue, DestroyedRightAfterAnItemRunHereStopsItsWorker)
{
    auto queue = std::make_unique<SerialQueue>(QStringLiteral("Test Queue"));
    int runs = 0;
    queue->asyncOrHere([&] { ++runs; });
    queue->async([&] { ++runs; });
    queue.reset(); // waits for the queued item and joins the worker
    EXPECT_EQ(runs, 2);
}

// The main thread's calls made while a batch lives go to the event loop together when it ends,
// in their order and after what was queued before it; the calls of other threads are not kept.
TEST(MainBatch, KeepsTheMainThreadsCallsForOneEventWhenItEnds)
{
    std::vector<int> ran;
    Dispatch::onMain([&] { ran.push_back(1); });
    std::vector<int> fromOtherThread;
    {
        const Dispatch::MainBatch batch;
        Dispatch::onMain([&] { ran.push_back(2); });
        {
            const Dispatch::MainBatch inner; // joins the batch around it
            Dispatch::onMain([&] { ran.push_back(3); });
        }
        std::thread([&] {
            const Dispatch::MainBatch notMain; // keeps nothing off the main thread
            Dispatch::onMain([&] { fromOtherThread.push_back(1); });
        }).join();
        QCoreApplication::processEvents();
        EXPECT_EQ(ran, std::vector<int>({1})); // the batch's calls wait for its end
        EXPECT_EQ(fromOtherThread, std::vector<int>({1}));
        Dispatch::onMain([&] { ran.push_back(4); });
    }
    Dispatch::onMain([&] { ran.push_back(5); });
    EXPECT_EQ(ran, std::vector<int>({1}));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<int>({1, 2, 3, 4, 5}));
}
