#pragma once
#include <functional>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

namespace testsupport {
// Runs the event loop until pred holds (or the limit passes). Waits on events; never sleeps.
inline bool waitUntil(const std::function<bool()>& pred, int limitMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline void drainEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
} // namespace testsupport
