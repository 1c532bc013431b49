/*
 * Runs posted work on a fixed set of threads. A strand keeps its own queue and has at most one
 * drain in the pool at a time, marked by m_scheduled; that single drain is what keeps its items in
 * order. A drain ends when the queue is empty, or submits itself again after 16 items.
 */
#include "audio/dsp/WorkStrand.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> g_threadsStarted{0};
}

WorkPool& WorkPool::shared()
{
    // hardware_concurrency may return 0, which the clamp turns into 2 threads.
    static WorkPool pool(std::clamp(int(std::thread::hardware_concurrency()), 2, 8));
    return pool;
}

WorkPool::WorkPool(int threads) : m_threadCount(std::max(threads, 1)) {}

WorkPool::~WorkPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int WorkPool::threadsStarted() { return g_threadsStarted.load(); }

void WorkPool::startLocked()
{
    if (!m_threads.empty())
        return;
    for (int i = 0; i < m_threadCount; ++i) {
        m_threads.emplace_back([this] { loop(); });
        g_threadsStarted.fetch_add(1);
    }
}

void WorkPool::submit(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        startLocked();
        m_work.push_back(std::move(work));
    }
    m_cv.notify_one();
}

void WorkPool::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stopping || !m_work.empty(); });
        // A stopping worker leaves only when the queue is empty, so work already submitted still
        // runs.
        if (m_work.empty())
            return; // stopping
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        lock.unlock();
        work();
        // Captured objects are destroyed while the mutex is free, so their destructors may submit
        // work.
        work = nullptr;
        lock.lock();
    }
}

WorkStrand::WorkStrand(QString label, WorkPool& pool) : m_label(std::move(label)), m_pool(pool) {}

WorkStrand::~WorkStrand() { waitIdle(); }

void WorkStrand::post(std::function<void()> work)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
        if (!m_scheduled) {
            m_scheduled = true;
            schedule = true;
        }
    }
    if (schedule)
        m_pool.submit([this] { drain(); });
}

// Runs a few items, then gives the worker back to the pool so that other strands get a turn.
void WorkStrand::drain()
{
    for (int n = 0; n < 16; ++n) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty()) {
                m_scheduled = false;
                m_runner = {};
                m_idle.notify_all();
                return;
            }
            work = std::move(m_items.front());
            m_items.pop_front();
            m_runner = std::this_thread::get_id();
        }
        work();
    }
    {
        std::lock_guard lock(m_mutex);
        m_runner = {};
    }
    // m_scheduled is still true, so a post made meanwhile does not submit a second drain.
    m_pool.submit([this] { drain(); });
}

void WorkStrand::waitIdle()
{
    // An item waiting for its own strand would wait for itself, as m_scheduled stays true while it
    // runs.
    if (isCurrent())
        return;
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_scheduled; });
}

bool WorkStrand::isCurrent() const
{
    std::lock_guard lock(m_mutex);
    return m_runner == std::this_thread::get_id();
}
