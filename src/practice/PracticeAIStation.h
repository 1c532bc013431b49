#pragma once
// A station the computer operates: every runner and caller on the simulated band. Beyond the
// station base it picks its own speed, level and propagation path, turns its dial from time to
// time (the dial spin) and remembers whom it has worked on which band.
#include <QHash>

#include "practice/SimulatedStation.h"

class Model;

class PracticeAIStation : public SimulatedStation {
public:
    PracticeAIStation(const QString& call, quint64 band, qint64 mode, std::optional<bool> stationIsInside);
    ~PracticeAIStation() override;

    bool isAI() const override { return true; }
    QString className() const override { return QStringLiteral("PracticeAIStation"); }

    void startStation() override;
    void spinVFO() override;
    void goQRT() override;
    void updateSettings() override;

    bool hasWorkedCall(const QString& call, quint64 band) const;
    void addWorkedCall(const QString& call, quint64 band);
    quint64 timesWorked(const QString& call, quint64 band) const;
    quint64 spinsWithoutActivity() const { return m_spinsWithoutActivity; }

    // The channel type for the path to the call: by the midpoint latitude of the path and
    // "PropagationModelTag"; 17 (direct) when near or the call has no known place.
    long hfPathModelTypeForCall(const QString& call) const;
    std::shared_ptr<Model> hfPathModelForCall(const QString& call) const;
    static long modelTypeForMidpointLatitude(double absoluteLatitude, qint64 tag);

protected:
    QStringList userDefaultsToObserve() const override;

private:
    void p_armSpin(double seconds);

    QHash<QString, QHash<quint64, quint64>> m_workedCalls;
    quint64 m_spinsWithoutActivity = 0;
    SimTaskRef m_dialSpin;
};
