/*
 * Runs a function on another thread by wrapping it in an event and posting that to a sink living
 * there, whose event handler calls it. The blocking form keeps its lock, condition and flag on the
 * caller's stack until the item reports that it is done.
 */
#include "io/DeviceThreads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <condition_variable>
#include <mutex>

#include "io/DeviceUtilities.h"

namespace Devices {
namespace {
const QEvent::Type kTaskEvent = QEvent::Type(QEvent::registerEventType());

class TaskEvent : public QEvent {
public:
    explicit TaskEvent(std::function<void()> fn) : QEvent(kTaskEvent), task(std::move(fn)) {}
    std::function<void()> task;
};

TaskSink* mainSink()
{
    static TaskSink* sink = [] {
        auto* s = new TaskSink; // lives for the process
        if (QCoreApplication* app = QCoreApplication::instance())
            s->moveToThread(app->thread());
        return s;
    }();
    return sink;
}
} // namespace

bool TaskSink::event(QEvent* e)
{
    QL_HANDOFF_ACQUIRE(); // only work items are posted here
    if (e->type() != kTaskEvent)
        return QObject::event(e);
    auto* t = static_cast<TaskEvent*>(e);
    std::function<void()> fn = std::move(t->task);
    if (fn)
        fn();
    QL_HANDOFF_RELEASE(); // whoever waits for this thread afterwards sees what the item did
    return true;
}

void runOn(TaskSink* sink, std::function<void()> fn, bool blocking)
{
    if (!blocking) {
        auto* e = new TaskEvent(std::move(fn));
        QL_HANDOFF_RELEASE();
        QCoreApplication::postEvent(sink, e);
        return;
    }
    // Waiting here would deadlock, since this thread's event loop could not deliver the item while
    // blocked.
    if (QThread::currentThread() == sink->thread()) {
        fn();
        return;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    auto* e = new TaskEvent([&] {
        fn();
        // The notification is sent with the lock held, so the waiter cannot return and destroy the
        // condition variable while notify_all is still using it.
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    });
    QL_HANDOFF_RELEASE();
    QCoreApplication::postEvent(sink, e);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

void runOnMain(std::function<void()> fn)
{
    if (!QCoreApplication::instance()) {
        fn();
        return;
    }
    runOn(mainSink(), std::move(fn));
}

} // namespace Devices
