/*
 * Keeps one replaceable, process-wide set of band entries that worked QSOs are added to and
 * frequency queries filter.
 */
#include "log/LogBandActivity.h"

namespace {
std::shared_ptr<LogBandActivity>& sharedActivity()
{
    static std::shared_ptr<LogBandActivity> activity = std::make_shared<LogBandActivity>();
    return activity;
}
} // namespace

LogBandActivity& LogBandActivity::shared()
{
    return *sharedActivity();
}

void LogBandActivity::setShared(std::shared_ptr<LogBandActivity> activity)
{
    // Null installs a fresh, empty instance, so shared() can dereference without a check.
    sharedActivity() = activity ? std::move(activity) : std::make_shared<LogBandActivity>();
}

void LogBandActivity::createActivityWithQso(const TransientQso& q)
{
    m_entries.append({q, q.operatorCall});
}

QList<BandActivityEntry> LogBandActivity::activitiesNearFrequency(quint64 hz, qint64 tolerance) const
{
    QList<BandActivityEntry> near;
    if (tolerance < 1)
        return near;
    // Signed, so that f - tolerance goes below zero instead of wrapping.
    const qint64 f = qint64(hz);
    // The whole window must fit: 1800500 with tolerance 1000 starts at 1799500 and finds nothing.
    if (f - tolerance < 1'800'000 || f + tolerance > 1'300'000'000)
        return near;
    for (const BandActivityEntry& e : m_entries) {
        const qint64 rx = qint64(e.qso.mainReceiveFrequency);
        if (rx >= f - tolerance && rx <= f + tolerance && e.sourceCall != u"radio")
            near.append(e);
    }
    return near;
}
