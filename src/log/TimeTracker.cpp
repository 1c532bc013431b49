/*
 * Keeps a list of off periods and derives on time, off time and what remains of both from it. Two
 * paths drive the accounting: doUpdate, run once a second by the timer, and didCommitQso, run for
 * each QSO. Both first extend or close records against m_previousQso and then recompute the totals
 * from the sum of the records. reset must come first, because it sets the event bounds and starts
 * the cycle. The report, the Cabrillo lines and onPeriodBetween only read the records.
 */
#include "log/TimeTracker.h"

#include <cmath>

#include "model/CabrilloFields.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"

namespace {

std::function<bool()>& cwProvider()
{
    // Constructed on first use, so an early setProvider does not depend on the order of static
    // initialisation.
    static std::function<bool()> provider;
    return provider;
}

} // namespace

bool CwPlayState::cwMessageIsPlaying()
{
    return cwProvider() ? cwProvider()() : false;
}

void CwPlayState::setProvider(std::function<bool()> provider)
{
    cwProvider() = std::move(provider);
}

TimeTracker::TimeTracker(QObject* parent) : QObject(parent) {}

TimeTracker::~TimeTracker() = default;

// Positive when b is later; msecsTo gives 0 when either time is invalid.
double TimeTracker::p_seconds(const QDateTime& a, const QDateTime& b)
{
    return double(a.msecsTo(b)) / 1000.0;
}

void TimeTracker::p_setStatus(const QString& s)
{
    m_status = s;
}

bool TimeTracker::reset(ContestEvent& event, const QList<MandatoryOffPeriod>& mandatoryOffPeriods)
{
    bool repaired = false;
    if (!event.startDate.isValid()) {
        event.startDate = Clock::shared().now();
        repaired = true;
    }
    if (event.duration == 0) {
        event.duration = 86400.0;
        repaired = true;
    }
    if (event.minimumOffTime == 0) {
        event.minimumOffTime = 600.0;
        repaired = true;
    }
    if (event.maximumOnTime == 0) {
        event.maximumOnTime = event.duration;
        repaired = true;
    }
    if (std::trunc(event.duration) == 24) { // a duration stored in hours
        event.duration = 86400.0;
        repaired = true;
    }
    m_event = event;
    m_mandatory = mandatoryOffPeriods;
    m_didBeginOffPeriod = false;
    m_timeSinceLastQso = 0;
    m_timeRemaining = m_event.duration;
    m_onTime = 0;
    m_onTimeRemaining = m_event.maximumOnTime;
    m_offTime = 0;
    m_offTimeRemaining = m_event.duration;
    m_offIntervalCount = 0;
    m_endDate = m_event.endDate();
    m_startValid = m_event.startDate.isValid();
    m_boundsValid = m_startValid && m_endDate.isValid();
    m_startMs = m_startValid ? m_event.startDate.toMSecsSinceEpoch() : 0;
    m_endMs = m_boundsValid ? m_endDate.toMSecsSinceEpoch() : 0;
    m_status.clear();
    // An invalid previous QSO tells p_takeQsoTime that the next one is the first of the event.
    m_previousQso = QDateTime();
    m_previousQsoMs = 0;
    m_records.clear();
    m_resetCount++;
    // The first reset takes the state as it is; later ones keep what was announced, so a change
    // across a reset (a new event chosen) is announced by the next step like any other.
    if (m_announcedState < 0)
        m_announcedState = contestEventStateAtDate(Clock::shared().now());
    if (m_timer)
        m_timer->stop();
    doUpdate();
    emit changed();
    return repaired;
}

void TimeTracker::reset(const ContestEvent& event, const QList<MandatoryOffPeriod>& mandatoryOffPeriods)
{
    // The copy is not const, so the call below picks the repairing overload instead of itself.
    // Repairs reach m_event but not the caller's event.
    ContestEvent copy = event;
    reset(copy, mandatoryOffPeriods);
}

void TimeTracker::stop()
{
    if (m_timer)
        m_timer->stop();
}

bool TimeTracker::isCycleRunning() const
{
    return m_timer && m_timer->isActive();
}

void TimeTracker::p_schedule()
{
    if (!m_timer) {
        m_timer = Clock::shared().createTimer();
        m_timer->setCallback([this] { doUpdate(); });
    }
    m_timer->stop();
    m_timer->start(1.0, false);
}

bool TimeTracker::isInMandatoryOffPeriod(const QDateTime& t) const
{
    if (!m_event.startDate.isValid())
        return false;
    for (const MandatoryOffPeriod& p : m_mandatory) {
        // start and duration are seconds, counted from the event start: for an event from 00:00,
        // 3600 and 1800 cover 01:00 to 01:30. Both ends are open, so a QSO at exactly 01:00 or
        // 01:30 is not in the period.
        const QDateTime s = m_event.startDate.addMSecs(qint64(std::llround(p.start * 1000.0)));
        const QDateTime e = s.addMSecs(qint64(std::llround(p.duration * 1000.0)));
        if (s < t && t < e)
            return true;
    }
    return false;
}

namespace {
void informOfMandatoryOffPeriod(const QDateTime& t)
{
    StatusLog::shared().informUser(
        QStringLiteral("QSO at %1 is in mandatory off period")
            .arg(t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")),
        true);
}
} // namespace

void TimeTracker::didCommitQso(const QDateTime& t)
{
    m_commits++;
    // A rescore commits every QSO of the log: valid times are compared and measured as numbers
    // (what comparing them and msecsTo give), each read once.
    if (m_boundsValid && t.isValid()) {
        const qint64 at = t.toMSecsSinceEpoch();
        const qint64 start = m_startMs;
        const auto seconds = [](qint64 a, qint64 b) { return double(b - a) / 1000.0; };
        if (at < start) {
            p_setStatus(QStringLiteral("== QSO before Start Date =="));
        } else if (at > m_endMs) {
            p_setStatus(QStringLiteral("== QSO beyond end date =="));
            m_timeRemaining = 0;
            updateLastOffPeriod();
        } else if (m_event.maximumOnTime - (seconds(start, at) - m_offTime) <= 0 && m_onTimeRemaining <= 0) {
            // Needs the limit reached both at this QSO and in the last totals. With 10 hours
            // allowed, a QSO 12 hours in with 1 hour off gives 10 - 11 = -1, and m_onTimeRemaining
            // must be used up as well.
            p_setStatus(QStringLiteral("== QSO beyond Maximum On Time =="));
        } else if (!m_mandatory.isEmpty() && isInMandatoryOffPeriod(t)) {
            p_setStatus(QStringLiteral("== QSO in mandatory off period =="));
            informOfMandatoryOffPeriod(t);
        } else {
            if (!m_status.isNull())
                p_setStatus(QString());
            // Only an accepted QSO gets here, so a refused one does not become the point from
            // which the next gap is measured. The records must be updated before the sum below
            // reads them.
            p_takeQsoTime(t, at);
            // Then update(t), over the numbers.
            const double elapsed = seconds(start, at);
            // Must stay in step with update, which does the same sums for the timer and for the
            // QDateTime path.
            m_timeSinceLastQso = 0.0; // from the QSO just taken
            double off = 0;
            for (const OffPeriodData& r : std::as_const(m_records))
                off += r.durationMinutes * 60.0;
            m_offTime = off;
            // Off time still to take: 48 hours with 30 allowed on and 12 taken off leaves 6; after
            // 20 off it is held at 0.
            m_offTimeRemaining = std::max(m_event.duration - m_event.maximumOnTime - m_offTime, 0.0);
            m_offIntervalCount = quint64(m_records.size());
            m_onTime = elapsed - m_offTime;
            m_onTimeRemaining = m_event.maximumOnTime - m_onTime;
            m_timeRemaining = m_event.duration - elapsed;
        }
        emit changed();
        return;
    }
    if (t < m_event.startDate) {
        p_setStatus(QStringLiteral("== QSO before Start Date =="));
    } else if (t > m_endDate) {
        p_setStatus(QStringLiteral("== QSO beyond end date =="));
        m_timeRemaining = 0;
        updateLastOffPeriod();
    } else if (m_event.maximumOnTime - (p_seconds(m_event.startDate, t) - m_offTime) <= 0 &&
               m_onTimeRemaining <= 0) {
        // The remaining on time is judged as of the QSO: a rescore replays old QSOs after the
        // cycle has already counted up to now.
        p_setStatus(QStringLiteral("== QSO beyond Maximum On Time =="));
    } else if (isInMandatoryOffPeriod(t)) {
        p_setStatus(QStringLiteral("== QSO in mandatory off period =="));
        informOfMandatoryOffPeriod(t);
    } else {
        p_setStatus(QString());
        updateOffPeriodsWithQsoDate(t);
        update(t);
    }
    emit changed();
}

int TimeTracker::contestEventStateAtDate(const QDateTime& t) const
{
    // Both bounds belong to the event: a time equal to the start or the end is not outside.
    if (t < m_event.startDate)
        return BeforeStart;
    if (t > m_endDate)
        return AfterEnd;
    if (isInMandatoryOffPeriod(t))
        return InMandatoryOffPeriod;
    return On;
}

void TimeTracker::announceContestEventStateChange()
{
    const int now = contestEventStateAtDate(Clock::shared().now());
    const int before = m_announcedState;
    if (now == before)
        return;
    // Stored before posting, so an observer that triggers another step does not get the same
    // change twice.
    m_announcedState = now;
    // 0 stands for a change without a code of its own, such as BeforeStart to On. Going from a
    // mandatory period straight to the end gives 1, as from On.
    int code = 0;
    if ((before == On || before == InMandatoryOffPeriod) && now == AfterEnd)
        code = 1;
    else if (before == On && now == InMandatoryOffPeriod)
        code = 2;
    else if (before == InMandatoryOffPeriod && now == On)
        code = 3;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kStateDidChangeNotification), this,
                                             {{QString::fromLatin1(kStateChangeKey), code}});
}

void TimeTracker::doUpdate()
{
    if (CwPlayState::cwMessageIsPlaying()) {
        p_schedule();
        return;
    }
    announceContestEventStateChange();
    const QDateTime n = Clock::shared().now();
    if (n < m_event.startDate) {
        p_setStatus(QStringLiteral("== Before Event Start Date =="));
        p_schedule();
    } else if (n > m_endDate) {
        // Must run before the remaining time is zeroed, since the update inside it computes that
        // value too.
        updateLastOffPeriod();
        m_timeRemaining = 0;
        p_setStatus(QStringLiteral("== Beyond Event End Date =="));
        stop();
    } else {
        updateOffPeriodsWithNowDate(n);
        update(n);
        p_setStatus(QString());
        p_schedule();
    }
    emit changed();
}

void TimeTracker::cacheOffPeriodData(const QDateTime& begin, const QDateTime& end)
{
    QList<OffPeriodData> records = m_records;
    records.append({begin, end, p_seconds(begin, end) / 60.0});
    m_records = records;
}

void TimeTracker::updateOffPeriodsWithQsoDate(const QDateTime& t)
{
    p_takeQsoTime(t, t.isValid() ? t.toMSecsSinceEpoch() : 0);
}

void TimeTracker::p_takeQsoTime(const QDateTime& t, qint64 at)
{
    // Seconds from a valid time to t, 0 for an invalid t (as msecsTo gives them).
    const bool valid = t.isValid();
    const auto seconds = [valid, at](qint64 from) { return valid ? double(at - from) / 1000.0 : 0.0; };
    if (m_previousQso.isValid()) {
        const double gap = seconds(m_previousQsoMs);
        m_timeSinceLastQso = gap;
        // With a minimum of 600 seconds, QSOs at 12:00 and 12:25 are 1500 seconds apart, which
        // makes an off period of 25 minutes. A shorter gap makes no record and so counts as on
        // time.
        if (gap >= m_event.minimumOffTime) {
            // The timer may already have opened a record from the same QSO; its end is then moved
            // to t, so the gap is not counted twice.
            if (m_records.isEmpty() || m_records.last().begin != m_previousQso) {
                cacheOffPeriodData(m_previousQso, t);
            } else {
                OffPeriodData& last = m_records.last();
                last.end = t;
                last.durationMinutes = p_seconds(last.begin, t) / 60.0;
            }
            // The period is closed, so timer steps stop moving its end.
            m_didBeginOffPeriod = false;
        }
    } else if (m_startValid && seconds(m_startMs) >= 58.0) {
        // For the first QSO the time since the event start is recorded, whatever the minimum off
        // time: with a start at 00:00, a QSO at 00:05 gives a 5-minute record.
        cacheOffPeriodData(m_event.startDate, t);
        m_timeSinceLastQso = 0;
    }
    m_previousQso = t;
    m_previousQsoMs = at;
}

void TimeTracker::updateOffPeriodsWithNowDate(const QDateTime& n)
{
    if (!m_previousQso.isValid() || m_records.isEmpty())
        return;
    if (p_seconds(m_previousQso, n) >= m_event.minimumOffTime && m_records.last().begin != m_previousQso) {
        cacheOffPeriodData(m_previousQso, n);
        // Marks the last record as open, so later steps move its end to now until a QSO closes it.
        // With a 10-minute minimum and a QSO at 12:00, it opens at 12:10 and a second later ends
        // at 12:10:01.
        m_didBeginOffPeriod = true;
    } else if (m_didBeginOffPeriod) {
        OffPeriodData& last = m_records.last();
        last.end = n;
        last.durationMinutes = p_seconds(last.begin, n) / 60.0;
    }
}

void TimeTracker::updateLastOffPeriod()
{
    const QDateTime n = Clock::shared().now();
    // Once the clock has reached the end, the end is taken like a QSO, which closes the last gap.
    // m_previousQso then equals m_endDate, so a repeated call does nothing.
    if (n >= m_endDate && m_previousQso.isValid() && m_endDate > m_previousQso) {
        updateOffPeriodsWithQsoDate(m_endDate);
        update(m_endDate);
        emit changed();
    }
}

void TimeTracker::update(const QDateTime& d)
{
    const double duration = m_event.duration;
    const double maxOn = m_event.maximumOnTime;
    // 48 hours with 30 allowed on, 20 elapsed and 5 off give 15 on, 15 on remaining, 13 off
    // remaining and 28 in all.
    const double elapsed = p_seconds(m_event.startDate, d);
    m_timeSinceLastQso = m_previousQso.isValid() ? p_seconds(m_previousQso, d) : 0.0;
    double off = 0;
    for (const OffPeriodData& r : std::as_const(m_records))
        off += r.durationMinutes * 60.0;
    m_offTime = off;
    m_offTimeRemaining = std::max(duration - maxOn - m_offTime, 0.0);
    m_offIntervalCount = quint64(m_records.size());
    m_onTime = elapsed - m_offTime;
    m_onTimeRemaining = maxOn - m_onTime;
    m_timeRemaining = duration - elapsed;
}

void TimeTracker::appendReport(QString& text) const
{
    text += QStringLiteral("\n-------- O f f  P e r i o d s -------\n");
    text += QString::asprintf("  Minimum Off Time = %lu minutes\n",
                              (unsigned long)(m_event.minimumOffTime / 60.0));
    text += QStringLiteral("Begin            End               Min\n");
    for (const OffPeriodData& r : m_records)
        text += CabrilloFields::dateTime(r.begin) + QStringLiteral("  ") + CabrilloFields::dateTime(r.end) +
                QStringLiteral("  ") + QString::asprintf("%4.0f\n", r.durationMinutes);
    text += QString::asprintf("\n  Total on time: %.1f hours\n", m_onTime / 3600.0);
    text += QString::asprintf("Maximum On Time: %.1f hours\n", m_event.maximumOnTime / 3600.0);
}

double TimeTracker::onPeriodBetween(const QDateTime& a, const QDateTime& b) const
{
    // Starts from the full span and takes away each overlap. From 10:00 to 12:00, records 09:30 to
    // 10:30 and 11:00 to 11:20 take 30 and 20 of 120 minutes, leaving 4200 seconds.
    double r = p_seconds(a, b);
    for (const OffPeriodData& rec : m_records) {
        const QDateTime& s = rec.begin;
        const QDateTime& e = rec.end;
        if (e <= a)
            continue;
        // Relies on records in rising time order: once one begins at or after b, no later one can
        // overlap.
        if (s >= b)
            return r;
        if (s <= a && e >= b)
            return 0;
        if (s <= a && a < e && e <= b)
            r -= p_seconds(a, e);
        else if (a <= s && s < b && e >= b)
            return r - p_seconds(s, b);
        else if (a < s && e < b)
            r -= p_seconds(s, e);
    }
    return r;
}

void TimeTracker::appendOfftimesToCabrillo(QString& text) const
{
    // The file gives whole minutes: an off period that begins and ends within one minute would
    // be a line whose end equals its begin, which says nothing and which a checker refuses.
    for (const OffPeriodData& r : m_records) {
        const QString begin = CabrilloFields::dateTime(r.begin);
        const QString end = CabrilloFields::dateTime(r.end);
        // A first QSO 58 seconds after a start at 00:00:00 makes such a record, with 00:00 at both
        // ends.
        if (begin != end)
            text += QStringLiteral("OFFTIME: ") + begin + u' ' + end + u'\n';
    }
}
