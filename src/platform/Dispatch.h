#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Main-thread dispatch and serial work queues.
namespace Dispatch {
// Queues fn on the main thread's event loop (also when already on the main thread).
void onMain(std::function<void()> fn);
// Runs fn on the main thread and waits for it (runs at once when called on the main thread).
void onMainSync(const std::function<void()>& fn);
bool isMainThread();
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
    void sync(const std::function<void()>& fn);
    void waitForIdle();  // blocks until everything queued so far has run
    bool isCurrent() const;  // true on this queue's worker

private:
    struct Impl;
    QString m_label;
    std::unique_ptr<Impl> d;
};
