/*
 * Keeps queued work in a map ordered by due time and posting number, and runs it on whichever
 * thread calls the advancing methods. post() and schedule() fill the queue, p_takeDue() takes out
 * one live entry at a time and moves the clock to it, and advanceTo() and runUntilIdle() run the
 * work with the mutex released, so the work may schedule more. SimTimer builds the Timer interface
 * on top by scheduling itself again for each repeat.
 */
#include "practice/SimScheduler.h"

#include <QTimeZone>

namespace {
class SimTimer : public Timer {
public:
    explicit SimTimer(SimScheduler& scheduler) : m_scheduler(scheduler) {}
    ~SimTimer() override { stop(); }
    void start(double intervalSeconds, bool repeats) override
    {
        stop();
        m_interval = intervalSeconds;
        m_repeats = repeats;
        arm();
    }
    void stop() override
    {
        if (m_task)
            m_task->cancel();
        m_task.reset();
    }
    bool isActive() const override { return m_task && m_task->isPending(); }
    double interval() const override { return m_interval; }

private:
    void arm()
    {
        m_task = m_scheduler.schedule(m_interval, [this] {
            m_task.reset();
            // Armed again before fire(), so a stop() made by the handler cancels the next round
            // too.
            if (m_repeats)
                arm();
            fire();
        });
    }
    SimScheduler& m_scheduler;
    SimTaskRef m_task;
    double m_interval = 0;
    bool m_repeats = false;
};
} // namespace

SimScheduler& SimScheduler::shared()
{
    static SimScheduler* instance = new SimScheduler;
    return *instance;
}

QDateTime SimScheduler::defaultStart()
{
    return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
}

SimScheduler::SimScheduler(const QDateTime& start) : m_start(start) {}

SimScheduler::~SimScheduler() = default;

void SimScheduler::reset(const QDateTime& start)
{
    // Swapped out under the lock but destroyed after it, since what a closure releases may call
    // back into the scheduler and the mutex is not recursive.
    std::map<std::pair<double, quint64>, Entry> dropped;
    {
        QMutexLocker lock(&m_mutex);
        dropped.swap(m_queue);
        m_start = start;
        m_elapsed = 0;
        m_sequence = 0;
    }
    for (auto& [key, entry] : dropped)
        entry.task->cancel();
}

SimTaskRef SimScheduler::post(std::function<void()> work)
{
    return schedule(0, std::move(work));
}

SimTaskRef SimScheduler::schedule(double seconds, std::function<void()> work)
{
    auto task = std::make_shared<SimTask>();
    QMutexLocker lock(&m_mutex);
    const double due = m_elapsed + (seconds > 0 ? seconds : 0);
    m_queue.emplace(std::make_pair(due, m_sequence++), Entry{task, std::move(work)});
    return task;
}

double SimScheduler::elapsed() const
{
    QMutexLocker lock(&m_mutex);
    return m_elapsed;
}

size_t SimScheduler::pendingCount() const
{
    QMutexLocker lock(&m_mutex);
    size_t n = 0;
    for (const auto& [key, entry] : m_queue)
        n += entry.task->isCancelled() ? 0 : 1;
    return n;
}

bool SimScheduler::p_takeDue(double until, Entry& out, double& dueAt)
{
    QMutexLocker lock(&m_mutex);
    while (!m_queue.empty()) {
        auto it = m_queue.begin();
        if (it->first.first > until)
            return false;
        dueAt = it->first.first;
        out = std::move(it->second);
        m_queue.erase(it);
        // Cancelled entries are dropped here without moving the clock.
        if (out.task->isCancelled())
            continue;
        if (dueAt > m_elapsed)
            m_elapsed = dueAt;
        return true;
    }
    return false;
}

void SimScheduler::runDue()
{
    advanceTo(elapsed());
}

void SimScheduler::advance(double seconds)
{
    advanceTo(elapsed() + (seconds > 0 ? seconds : 0));
}

void SimScheduler::advanceTo(double target)
{
    Entry entry;
    double due = 0;
    while (p_takeDue(target, entry, due)) {
        entry.task->m_ran = true;
        auto work = std::move(entry.work);
        entry = Entry{};
        work();
    }
    // With tasks due at 2 and 7, advancing from 0 to 5 runs the first at 2, leaves the clock at 5
    // and keeps the second.
    QMutexLocker lock(&m_mutex);
    if (target > m_elapsed)
        m_elapsed = target;
}

// The limit is a point in elapsed time, not a span, and the clock stays at the last task's due
// time.
void SimScheduler::runUntilIdle(double limitSeconds)
{
    Entry entry;
    double due = 0;
    while (p_takeDue(limitSeconds, entry, due)) {
        entry.task->m_ran = true;
        auto work = std::move(entry.work);
        entry = Entry{};
        work();
    }
}

QDateTime SimScheduler::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_start.addMSecs(qint64(m_elapsed * 1000.0 + 0.5));
}

std::unique_ptr<Timer> SimScheduler::createTimer()
{
    return std::make_unique<SimTimer>(*this);
}
