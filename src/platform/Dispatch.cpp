/*
 * Moves work between threads, either onto Qt's main event loop or through a worker thread that
 * takes items in order. An open MainBatch diverts its thread's onMain calls into a list and posts
 * them together when it ends. SerialQueue guards its list and flags with one mutex, and its
 * running flag decides whether the worker or a caller of asyncOrHere may execute an item, so the
 * two never overlap. Items run with that mutex released and may therefore queue more work.
 */
#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace Dispatch {
bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {
// The calls kept by the main thread's open batch.
thread_local std::vector<std::function<void()>>* t_batch = nullptr;
} // namespace

void onMain(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    // Without an application there is no event loop to post to, so fn runs at once on the calling
    // thread.
    if (!app) {
        fn();
        return;
    }
    if (t_batch) {
        t_batch->push_back(std::move(fn));
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

MainBatch::MainBatch()
{
    if (t_batch || !isMainThread())
        return;
    m_open = true;
    t_batch = &m_calls;
}

MainBatch::~MainBatch()
{
    if (!m_open)
        return;
    // Cleared first, so that the onMain calls below post to the event loop instead of adding to
    // this batch again.
    t_batch = nullptr;
    if (m_calls.empty())
        return;
    if (m_calls.size() == 1) {
        onMain(std::move(m_calls.front()));
        return;
    }
    onMain([calls = std::move(m_calls)] {
        for (const std::function<void()>& call : calls)
            call();
    });
}

void onMainSync(const std::function<void()>& fn)
{
    auto* app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the main thread runs fn
    // directly, ahead of any calls its open batch is keeping.
    if (!app || isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}
} // namespace Dispatch

struct SerialQueue::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    std::condition_variable idleCv;
    std::deque<std::function<void()>> items;
    bool running = false;  // an item is executing (on the worker or where asyncOrHere runs it)
    bool stopping = false;
    std::thread worker;
    std::thread::id workerId;
    std::atomic<std::thread::id> hereRunner{}; // the thread running an item in asyncOrHere

    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // An item run where asyncOrHere was called holds the queue until it ends.
            cv.wait(lock, [this] { return !running && (stopping || !items.empty()); });
            // stopping ends the loop only once the list is empty, so work queued before the
            // destructor still runs.
            if (items.empty() && stopping)
                break;
            auto fn = std::move(items.front());
            items.pop_front();
            running = true;
            lock.unlock();
            fn();
            lock.lock();
            running = false;
            if (items.empty())
                idleCv.notify_all();
        }
        idleCv.notify_all();
    }
};

SerialQueue::SerialQueue(QString label) : m_label(std::move(label)), d(std::make_unique<Impl>())
{
    d->worker = std::thread([impl = d.get()] { impl->loop(); });
    d->workerId = d->worker.get_id();
}

SerialQueue::~SerialQueue()
{
    {
        // The flag changes under the mutex so the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->cv.notify_all();
    if (d->worker.joinable())
        d->worker.join();
}

void SerialQueue::async(std::function<void()> fn)
{
    {
        std::lock_guard lock(d->mutex);
        d->items.push_back(std::move(fn));
    }
    d->cv.notify_one();
}

void SerialQueue::asyncOrHere(std::function<void()> fn)
{
    {
        std::unique_lock lock(d->mutex);
        // This also catches a call made from inside an item: running is set, so fn is queued
        // behind it and not nested.
        if (d->running || !d->items.empty() || d->stopping) {
            d->items.push_back(std::move(fn));
            lock.unlock();
            d->cv.notify_one();
            return;
        }
        d->running = true;
        d->hereRunner.store(std::this_thread::get_id());
    }
    // Being a destructor, this gives the queue back even when fn throws.
    struct Release {
        Impl* d;
        ~Release()
        {
            bool idle = false, stopping = false;
            {
                std::lock_guard lock(d->mutex);
                d->running = false;
                d->hereRunner.store(std::thread::id());
                idle = d->items.empty();
                stopping = d->stopping;
            }
            // Work queued meanwhile (or the queue's end) woke the worker, which left it while
            // this ran.
            if (!idle || stopping)
                d->cv.notify_one();
            if (idle)
                d->idleCv.notify_all();
        }
    } release{d.get()};
    fn();
}

void SerialQueue::sync(const std::function<void()>& fn)
{
    // Queued from one of the queue's own items, fn could not start until that item ended, and that
    // item would be waiting for fn.
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    async([&] {
        fn();
        // Notifying under the lock keeps the waiter from returning, and so destroying m and cv,
        // before notify_all is done.
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

void SerialQueue::waitForIdle()
{
    // The calling item itself counts as running, so a wait here would never end.
    if (isCurrent())
        return;
    std::unique_lock lock(d->mutex);
    // Work queued during the wait prolongs it, since the list must be empty.
    d->idleCv.wait(lock, [this] { return d->items.empty() && !d->running; });
}

bool SerialQueue::isCurrent() const
{
    const std::thread::id self = std::this_thread::get_id();
    // hereRunner is atomic because it is read here without the mutex; the default id it holds
    // between items matches no thread.
    return self == d->workerId || self == d->hereRunner.load();
}
