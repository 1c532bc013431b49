#pragma once
// The band maps as the operating position uses them while searching and pouncing: an entry left
// behind for a station the operator tuned away from, and the entries near a frequency. This
// plain form keeps the entries in memory; the band-activity windows take its place when they
// exist.
#include <memory>
#include <QList>

#include "model/Activity.h"
#include "model/TransientQso.h"

class BandActivityStore {
public:
    virtual ~BandActivityStore() = default;

    static BandActivityStore& shared();
    static void setShared(std::shared_ptr<BandActivityStore> store); // null: the plain form

    // Adds a worked entry for the QSO on its band, reported by the QSO's operator.
    virtual void createActivityWithQso(const TransientQso& q);
    // Entries whose main receive frequency lies within hz ± tolerance (both ends included), not
    // reported by the radio; none for a tolerance below 1 or a range outside 1.8 MHz–1.3 GHz.
    virtual QList<Activity> activitiesNearFrequency(quint64 hz, qint64 tolerance) const;

    void addActivity(const Activity& activity) { m_activities.append(activity); }
    const QList<Activity>& activities() const { return m_activities; }
    void removeAll() { m_activities.clear(); }

private:
    QList<Activity> m_activities;
};
