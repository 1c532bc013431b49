#pragma once
// The simulated ether: every station on every band, the operator's included. A station hands
// it a copy of its message item at the start, at every character and at the end; the band
// delivers START and END copies (as tasks of the simulator's scheduler, in keying order) to
// every other station whose receiver covers the sender's frequency, remembers the last sixty
// seconds of what was sent, and offers each completed CQ as a skimmer spot line.
#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QVariantMap>
#include <functional>
#include <vector>

#include "practice/SimulatedStation.h"

class PracticeSpectrum : public PracticeStationDelegate {
public:
    static PracticeSpectrum& sharedInstance();
    // Seconds since 1 January 2001 UTC by the simulator's virtual clock.
    static double now();

    void reset();
    void addStations(const QList<SimulatedStationPtr>& stations);
    void removeStations(const QList<SimulatedStationPtr>& stations);
    void sendMessage(const PracticeMessagePtr& item);
    void processMessage(const PracticeMessagePtr& item);
    void updateActivity(const PracticeMessagePtr& item);
    QList<QVariantMap> activityInfo();
    // The messages of one role sent on one band in the last sixty seconds, oldest first (the
    // typed form of activityInfo() that the frequency searches read).
    QList<PracticeActivity> activityOf(qint64 role, quint64 band);
    // Whether a station is inside the contest's area: none when the contest has no sides.
    static std::optional<bool> stationIsInside(const SimulatedStation& station);
    QList<SimulatedStationPtr> stationsInRange(const FrequencyRange& range, qint64 role) const;
    void potentiallySpotCaller(const PracticeMessagePtr& item);
    // The skimmer line for a station keying at `hertz` (the parser's fixed columns).
    static QString skimmerLine(const QString& call, quint64 hertz, quint64 wpm, double amplitude, double noiseSetting,
                               const QDateTime& utc);
    void practiceStationWentQRT(SimulatedStation&) {}
    void practiceStationUpdated(SimulatedStation& station, std::optional<quint64> tx, std::optional<quint64> rx,
                                std::optional<quint64> rxSub) override;

    QMap<QString, SimulatedStationPtr> allStationsByCall() const;
    QList<SimulatedStationPtr> allStations() const;
    size_t activityCount() const;
    double nextActivityExpiration() const;
    // Told (after the removal) of every batch of stations that left the band.
    void setStationsRemovedHandler(std::function<void(const QList<SimulatedStationPtr>&)> handler);
    // Where spot lines go; by default the cluster stand-in.
    void setSpotLineHandler(std::function<void(const QString&)> handler);

private:
    PracticeSpectrum();
    void p_updateActivityLocked(const PracticeMessagePtr& item);

    mutable QRecursiveMutex m_lock;
    QMap<QString, SimulatedStationPtr> m_allStationsByCall;
    // The stations listening for each state of a message (none for UPDATING); a delivery holds
    // the set it started with, and a change makes a new set.
    using Listeners = std::shared_ptr<const std::vector<SimulatedStationPtr>>;
    Listeners m_listeners[3];
    QList<PracticeMessagePtr> m_activityList;
    // For each message of m_activityList, at the same place: its sender, role, frequency and band.
    struct ActivityRecord {
        PracticeActivity activity;
        quint64 band = 0;
    };
    std::vector<ActivityRecord> m_activityRecords;
    double m_activityLifespan = 60.0;
    double m_nextActivityExpiration = 0;
    bool m_enablePerCharacterLogging = false;
    std::function<void(const QList<SimulatedStationPtr>&)> m_removedHandler;
    std::function<void(const QString&)> m_spotHandler;
};
