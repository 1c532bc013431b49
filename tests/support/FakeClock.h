#pragma once
#include "platform/Clock.h"

#include <QDateTime>
#include <vector>

// A clock the test moves by hand. Timers fire, in due order, only inside advance().
class FakeClock : public Clock {
public:
    FakeClock();
    ~FakeClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<Timer> createTimer() override;

    void setNow(const QDateTime& utc) { m_now = utc.toUTC(); }
    // Moves time forward, firing every timer that falls due on the way (timers started by a
    // callback fire too when they fall inside the span). Also runs posted deferred deletes.
    void advance(double seconds);
    int activeTimerCount() const;

private:
    class FakeTimer;
    friend class FakeTimer;
    QDateTime m_now;
    std::vector<FakeTimer*> m_timers;
};
