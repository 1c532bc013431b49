#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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

void onMain(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void onMainSync(const std::function<void()>& fn)
{
    auto* app = QCoreApplication::instance();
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
    bool running = false;  // an item is executing
    bool stopping = false;
    std::thread worker;
    std::thread::id workerId;

    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            cv.wait(lock, [this] { return stopping || !items.empty(); });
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

void SerialQueue::sync(const std::function<void()>& fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    async([&] {
        fn();
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

void SerialQueue::waitForIdle()
{
    if (isCurrent())
        return;
    std::unique_lock lock(d->mutex);
    d->idleCv.wait(lock, [this] { return d->items.empty() && !d->running; });
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == d->workerId; }
