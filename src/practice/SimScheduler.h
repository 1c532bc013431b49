#pragma once
// The simulator's one thread of work: a FIFO of tasks and one-shot timers on a virtual clock.
// Deliveries on the band, the stations' timers, repeats and dial spins are all its tasks; they
// run one at a time on whichever thread drives the scheduler (the main thread in the program,
// a plain loop in tests), in order of their due time and, at one time, in the order they were
// posted. The clock moves only when the driver advances it, so a run is the same every time.
// As a Clock it gives "now" and timers on the virtual time to whatever reads Clock::shared().
#include <QDateTime>
#include <QMutex>
#include <functional>
#include <map>
#include <memory>

#include "platform/Clock.h"

// A task that has been scheduled: cancelling it before it runs means it never runs.
class SimTask {
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool hasRun() const { return m_ran; }
    // Neither run nor cancelled yet.
    bool isPending() const { return !m_cancelled && !m_ran; }

private:
    friend class SimScheduler;
    bool m_cancelled = false;
    bool m_ran = false;
};
using SimTaskRef = std::shared_ptr<SimTask>;

class SimScheduler : public Clock {
public:
    // The scheduler the simulator's objects use.
    static SimScheduler& shared();

    explicit SimScheduler(const QDateTime& start = defaultStart());
    ~SimScheduler() override;
    static QDateTime defaultStart();

    // Drops every task and sets the clock to `start`.
    void reset(const QDateTime& start = defaultStart());

    // Runs `work` after what is already queued for the present moment.
    SimTaskRef post(std::function<void()> work);
    // Runs `work` once the clock has moved `seconds` on (0 or less: as post()).
    SimTaskRef schedule(double seconds, std::function<void()> work);

    // Seconds of virtual time since the last reset.
    double elapsed() const;
    // Runs every task due now, including those they post for now.
    void runDue();
    // Moves the clock on by `seconds`, running each task at its due time on the way.
    void advance(double seconds);
    void advanceTo(double elapsedSeconds);
    // Runs everything (timers too, moving the clock to each) until nothing is left or the
    // clock would pass `limitSeconds` of elapsed time.
    void runUntilIdle(double limitSeconds);
    size_t pendingCount() const;

    QDateTime now() const override;
    std::unique_ptr<Timer> createTimer() override;

private:
    struct Entry {
        SimTaskRef task;
        std::function<void()> work;
    };
    bool p_takeDue(double until, Entry& out, double& dueAt);

    mutable QMutex m_mutex;
    QDateTime m_start;
    double m_elapsed = 0;
    quint64 m_sequence = 0;
    // (due time, sequence) -> task: ordered by time, then by posting order.
    std::map<std::pair<double, quint64>, Entry> m_queue;
};
