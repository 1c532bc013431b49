/*
 * Implements the real clock on Qt timers, holds the process-wide choice of clock, and builds
 * single-shot calls on whichever clock they are asked of. shared() falls back to the system clock
 * while no other is installed. The timer of a singleShot has no caller to own it, so it lives in a
 * heap object that goes away after firing or when the context is destroyed.
 */
#include "platform/Clock.h"

#include <QTimer>
#include <atomic>

namespace {
class QtTimer : public Timer {
public:
    QtTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
    }
    void start(double intervalSeconds, bool repeats) override
    {
        m_interval = intervalSeconds;
        m_timer.setSingleShot(!repeats);
        // Rounds to the nearest millisecond: 0.0016 s gives 1.6 + 0.5 = 2.1, cut to 2. A negative
        // delay becomes 0.
        m_timer.start(std::max(0, int(intervalSeconds * 1000.0 + 0.5)));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    double interval() const override { return m_interval; }

private:
    QTimer m_timer;
    double m_interval = 0;
};

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}
std::atomic<Clock*> g_clock{nullptr};

// Keeps single-shot timers alive until they fire.
class SingleShotHolder : public QObject {
public:
    std::unique_ptr<Timer> timer;
};
} // namespace

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }
std::unique_ptr<Timer> SystemClock::createTimer() { return std::make_unique<QtTimer>(); }

Clock& Clock::shared()
{
    Clock* c = g_clock.load();
    return c ? *c : systemClock();
}

void Clock::setShared(Clock* clock) { g_clock.store(clock); }

void Clock::singleShot(double seconds, QObject* context, std::function<void()> fn)
{
    auto timer = createTimer();
    Timer* raw = timer.get();
    QPointer<QObject> guard(context);
    // A null guard could mean that no context was given or that it has died; only the second may
    // suppress fn.
    const bool hadContext = context != nullptr;
    // The holder owns the timer; it deletes itself (and the timer) after firing.
    auto* holder = new SingleShotHolder;
    holder->timer = std::move(timer);
    QPointer<SingleShotHolder> holderGuard(holder);
    if (context)
        QObject::connect(context, &QObject::destroyed, holder, [holder] { holder->deleteLater(); });
    raw->setCallback([guard, hadContext, fn = std::move(fn), holderGuard] {
        // Deferred, because this runs inside the callback of the timer the holder owns, and
        // deleting it here would destroy the running callback.
        if (holderGuard)
            holderGuard->deleteLater();
        if (hadContext && guard.isNull())
            return;
        fn();
    });
    raw->start(seconds, false);
}
