#pragma once
// The band maps as the log uses them while searching and pouncing: an entry left behind for
// a station the operator tuned away from, and the entries near a frequency. This plain form
// keeps the entries in memory; the band-activity windows take its place when they exist.
#include <memory>
#include <QList>
#include <QString>

#include "model/TransientQso.h"

struct BandActivityEntry {
    TransientQso qso;      // call, exchange and frequencies of the station
    QString sourceCall; // who reported it: "radio" for the station's own radio
};

class LogBandActivity {
public:
    virtual ~LogBandActivity() = default;

    static LogBandActivity& shared();
    static void setShared(std::shared_ptr<LogBandActivity> activity); // null: the plain form

    // Adds a worked entry for the QSO on its band.
    virtual void createActivityWithQso(const TransientQso& q);
    // Entries whose main receive frequency lies within hz ± tolerance (both ends included), not
    // reported by the radio; none for a tolerance below 1 or a range outside 1.8 MHz–1.3 GHz.
    virtual QList<BandActivityEntry> activitiesNearFrequency(quint64 hz, qint64 tolerance) const;

    void addEntry(const BandActivityEntry& entry) { m_entries.append(entry); }
    const QList<BandActivityEntry>& entries() const { return m_entries; }
    void removeAll() { m_entries.clear(); }

private:
    QList<BandActivityEntry> m_entries;
};
