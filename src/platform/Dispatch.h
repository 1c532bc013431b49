#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Main-thread dispatch and serial work queues.
namespace Dispatch {
// Queues fn on the main thread's event loop (also when already on the main thread).
void onMain(std::function<void()> fn);
// Runs fn on the main thread and waits for it (runs at once when called on the main thread).
void onMainSync(const std::function<void()>& fn);
bool isMainThread();

// While one lives on the main thread, the onMain calls made there are kept and go to the event
// loop as one event when it ends, in the order they were made: one wake of the loop for all.
// For a short stretch of work whose results are all published after it.
class MainBatch {
public:
    MainBatch();
    ~MainBatch();
    MainBatch(const MainBatch&) = delete;
    MainBatch& operator=(const MainBatch&) = delete;

private:
    std::vector<std::function<void()>> m_calls;
    bool m_open = false; // this batch keeps the calls (not one around it, not another thread)
};
} // namespace Dispatch

// A labelled serial queue: work items run one at a time, in order, on a worker thread.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();  // waits for queued work
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return m_label; }
    void async(std::function<void()> fn);
    // Runs fn at once on the calling thread when nothing is queued or running, with no worker
    // to wake; else queues it as async does. Either way it runs after all work queued before
    // it and before any queued after it, and isCurrent() holds while it runs. For short work
    // only: the caller waits for it.
    void asyncOrHere(std::function<void()> fn);
    void sync(const std::function<void()>& fn);
    void waitForIdle();  // blocks until everything queued so far has run
    bool isCurrent() const;  // true on this queue's worker, and in work asyncOrHere runs

private:
    struct Impl;
    QString m_label;
    std::unique_ptr<Impl> d;
};
