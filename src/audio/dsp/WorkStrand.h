#pragma once
// Serial strands over one shared pool of worker threads: the work of a strand runs one item at
// a time, in order, on whichever worker is free, so many Morse sources share a few threads
// instead of owning two each. The pool starts its threads when the first item is posted.
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkPool {
public:
    static WorkPool& shared();
    explicit WorkPool(int threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    void submit(std::function<void()> work);
    // Worker threads started so far, by every pool of the process.
    static int threadsStarted();

private:
    void startLocked();
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_work;
    std::vector<std::thread> m_threads;
    int m_threadCount;
    bool m_stopping = false;
};

class WorkStrand {
public:
    explicit WorkStrand(QString label, WorkPool& pool = WorkPool::shared());
    ~WorkStrand(); // waits for what is queued
    WorkStrand(const WorkStrand&) = delete;
    WorkStrand& operator=(const WorkStrand&) = delete;

    void post(std::function<void()> work);
    void waitIdle();
    bool isCurrent() const;
    const QString& label() const { return m_label; }

private:
    void drain();

    QString m_label;
    WorkPool& m_pool;
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_items;
    bool m_scheduled = false;
    std::thread::id m_runner;
};
