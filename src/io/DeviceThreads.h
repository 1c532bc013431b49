#pragma once
#include <QObject>

#include <functional>

// Running work on another thread's event loop. The work item is handed over as an event
// posted to a sink object; the hand-off is marked for ThreadSanitizer, since Qt's own queues
// are not instrumented and the checker would otherwise not see them order the two threads.
namespace Devices {

// Receives work items on the thread it lives on.
class TaskSink : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* e) override;
};

// Runs fn on sink's thread, later; blocking waits until it has run (at once on that thread).
void runOn(TaskSink* sink, std::function<void()> fn, bool blocking = false);
// Runs fn on the main thread, later (at once when there is no application).
void runOnMain(std::function<void()> fn);

} // namespace Devices
