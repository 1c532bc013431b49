#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

// A timer made by a Clock. The callback runs on the thread that owns the clock's event loop
// (the main thread for the system clock; the test's thread for the fake clock).
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(double intervalSeconds, bool repeats) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual double interval() const = 0;
    void setCallback(std::function<void()> fn) { m_callback = std::move(fn); }

protected:
    void fire()
    {
        if (m_callback)
            m_callback();
    }
    std::function<void()> m_callback;
};

// The source of "now" and of timers. Everything that reads the time or waits goes through
// Clock::shared(), so tests can replace it with a fake clock that they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // always UTC
    virtual std::unique_ptr<Timer> createTimer() = 0;

    double secondsSince1970() const { return now().toMSecsSinceEpoch() / 1000.0; }

    // Runs fn once after the delay unless context has been destroyed by then.
    void singleShot(double seconds, QObject* context, std::function<void()> fn);

    static Clock& shared();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setShared(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<Timer> createTimer() override;
};
