/*
 * Simulates time by jumping from one due timer to the next instead of waiting. Timers register
 * themselves with the clock, which holds plain pointers while the caller owns the objects. Each
 * firing may start, stop or destroy timers, so the next one is searched for afresh every time.
 */
#include "support/FakeClock.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

class FakeClock::FakeTimer : public Timer {
public:
    explicit FakeTimer(FakeClock* clock) : m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~FakeTimer() override
    {
        if (m_clock) {
            auto& v = m_clock->m_timers;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        }
    }
    void start(double intervalSeconds, bool repeats) override
    {
        m_interval = std::max(0.0, intervalSeconds);
        m_repeats = repeats;
        m_active = true;
        m_due = m_clock->m_now.toMSecsSinceEpoch() + qint64(std::llround(m_interval * 1000.0));
        // Breaks ties: timers due at the same millisecond fire in the order they were started.
        m_order = ++s_order;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    double interval() const override { return m_interval; }

    void trigger()
    {
        if (m_repeats)
            m_due += std::max<qint64>(1, std::llround(m_interval * 1000.0));
        else
            m_active = false;
        // Comes last, so a callback that stops or restarts the timer has the final say.
        fire();
    }

    FakeClock* m_clock;
    double m_interval = 0;
    bool m_repeats = false;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_order = 0;
    static inline quint64 s_order = 0;
};

FakeClock::FakeClock() : m_now(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)) {}

FakeClock::~FakeClock()
{
    // Timers may outlive the clock; the null pointer keeps their destructors off the destroyed
    // list.
    for (FakeTimer* t : m_timers)
        t->m_clock = nullptr;
}

std::unique_ptr<Timer> FakeClock::createTimer() { return std::make_unique<FakeTimer>(this); }

void FakeClock::advance(double seconds)
{
    const qint64 end = m_now.toMSecsSinceEpoch() + qint64(std::llround(seconds * 1000.0));
    for (;;) {
        FakeTimer* next = nullptr;
        for (FakeTimer* t : m_timers)
            if (t->m_active && t->m_due <= end &&
                (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_order < next->m_order)))
                next = t;
        if (!next)
            break;
        // An overdue timer, possible after setNow() jumps ahead, fires at the present time rather
        // than moving the clock back.
        m_now = QDateTime::fromMSecsSinceEpoch(std::max(next->m_due, m_now.toMSecsSinceEpoch()), Qt::UTC);
        next->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_now = QDateTime::fromMSecsSinceEpoch(end, Qt::UTC);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int FakeClock::activeTimerCount() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](FakeTimer* t) { return t->m_active; }));
}
