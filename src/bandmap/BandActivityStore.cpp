/*
 * Keeps a process-wide list of activity entries made from QSOs and searches it by receive
 * frequency. The shared instance can be swapped for another.
 */
#include "bandmap/BandActivityStore.h"

namespace {
std::shared_ptr<BandActivityStore>& sharedStore()
{
    static std::shared_ptr<BandActivityStore> store = std::make_shared<BandActivityStore>();
    return store;
}
} // namespace

BandActivityStore& BandActivityStore::shared()
{
    return *sharedStore();
}

void BandActivityStore::setShared(std::shared_ptr<BandActivityStore> store)
{
    // A null argument installs a fresh, empty store, so shared() can dereference without a check.
    sharedStore() = store ? std::move(store) : std::make_shared<BandActivityStore>();
}

void BandActivityStore::createActivityWithQso(const TransientQso& q)
{
    Activity entry(q);
    entry.sourceCall = q.operatorCall;
    m_activities.append(entry);
}

QList<Activity> BandActivityStore::activitiesNearFrequency(quint64 hz, qint64 tolerance) const
{
    QList<Activity> near;
    if (tolerance < 1)
        return near;
    const qint64 f = qint64(hz);
    // The whole window must lie within these limits: 1800500 Hz with a tolerance of 1000 starts at
    // 1799500 and finds nothing.
    if (f - tolerance < 1'800'000 || f + tolerance > 1'300'000'000)
        return near;
    for (const Activity& a : m_activities) {
        const qint64 rx = qint64(a.mainReceiveFrequency);
        if (rx >= f - tolerance && rx <= f + tolerance && a.sourceCall != QStringLiteral("radio"))
            near.append(a);
    }
    return near;
}
