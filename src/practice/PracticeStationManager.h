#pragma once
// Decides which simulated stations exist: the operator's station for each radio, a batch of
// computer runners and callers on every band a radio uses, the removal of a band's stations
// when no radio uses it any more, and a like replacement for every station that leaves.
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <memory>
#include <optional>

#include "contest/practice/PracticeExchangeGenerator.h"
#include "practice/SimulatedStation.h"

class PracticeTransmitterStation;

class PracticeStationManager {
public:
    static PracticeStationManager& sharedInstance();

    void reset();
    void setupRadio(int radio);
    void generateStations();
    void createStationsInBand(quint64 band, qint64 mode);
    SimulatedStationPtr generateRunnerForBand(quint64 band, qint64 mode, std::optional<bool> inside);
    SimulatedStationPtr generateSearchAndPouncerForBand(quint64 band, qint64 mode, std::optional<bool> inside);
    std::optional<QString> getNextCallFromGenerator(const std::shared_ptr<WeightedObjectGenerator>& generator);
    QSet<QString> allActiveCalls() const;
    QList<SimulatedStationPtr> stationsWithRole(qint64 roleMask, quint64 band, bool onlyAI) const;
    void replaceStation(const SimulatedStationPtr& station);
    void removeStationsInBand(quint64 band);
    void createEntriesForBandIfNeeded(quint64 band);
    // A radio's transmit frequency changed (or a 1T2R swap, with its pending flag).
    void updateRxTxFrequencies(int radio, std::optional<bool> swapPending = std::nullopt);
    void clear();

    std::shared_ptr<PracticeTransmitterStation> transmitStation1() const;
    std::shared_ptr<PracticeTransmitterStation> transmitStation2() const;
    QSet<quint64> activeBands() const;
    QList<SimulatedStationPtr> stationsInBand(quint64 band) const;
    // Counts by kind of the last batch ("Runner", "S&P" and their "-Inside"/"-Outside" forms).
    QMap<QString, int> lastBatchCounts() const { return m_lastBatchCounts; }
    void setGeneratorsForTesting(PracticeCallPools generators) { m_generators = std::move(generators); }

private:
    PracticeStationManager() = default;
    SimulatedStationPtr p_generate(bool runner, quint64 band, qint64 mode, std::optional<bool> inside);
    void p_stationsLeft(const QList<SimulatedStationPtr>& stations);

    mutable QMutex m_lock;
    std::shared_ptr<PracticeTransmitterStation> m_xmitStations[2];
    QSet<quint64> m_activeBands;
    QMap<quint64, QList<SimulatedStationPtr>> m_stationsPerBand;
    QMap<quint64, QList<SimulatedStationPtr>> m_pendingNewStations;
    PracticeCallPools m_generators;
    bool m_showAlertForUndefinedBand = true;
    bool m_hasPending1T2RSwap = false;
    // Counts the resets: a replacement posted for a station that left before the last reset
    // (the end of a practice, the band emptied at a start) belongs to an earlier practice.
    quint64 m_session = 0;
    QMap<QString, int> m_lastBatchCounts;
};
