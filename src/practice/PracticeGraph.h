#pragma once
// What the operator hears on one radio and the judge of the QSOs logged on it. The graph keeps
// the computer-operated stations of the radio's receive band, decides for each whether it lies
// in the receive pass band and at which pitch it is heard (its frequency against the receive
// frequency and the operator's pitch, with the receive offset), places the radio in the ears,
// and writes each logged QSO's verdict into its notes. The sound is made by this radio's graph
// in the hub's audio renderer, which the graph builds and keeps in step with these decisions.
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "model/TransientQso.h"
#include "practice/PracticeTransmitterStation.h"

class PracticeAudioRenderer;

class PracticeGraph {
public:
    // What the graph decided for one station.
    struct StationInfo {
        SimulatedStationPtr station;
        bool audible = false;
        double offsetCents = 0; // 400 Hz -> the operator's pitch
        double rxtxCents = 0;   // the operator's pitch -> where the station is heard
        double heardPitch = 0;  // hertz
        quint64 txFrequency = 0; // when audibility and pitch were last decided
    };

    PracticeGraph(int radio, std::shared_ptr<PracticeTransmitterStation> transmitStation);

    int radio() const { return m_radio; }
    const std::shared_ptr<PracticeTransmitterStation>& transmitStation() const { return m_transmitStation; }

    // The audio: the graph's nodes in the renderer (the operator's keying and break-in only
    // where carriesOperator), built once when practice starts; the break-in mixer and the effect
    // filter as their settings were when the graph was made.
    void createMixer(PracticeAudioRenderer* renderer, bool carriesOperator);
    // Lets go of the nodes and the stations (practice ends).
    void stopGraph();
    PracticeAudioRenderer* renderer() const { return m_renderer; }
    bool carriesOperator() const { return m_carriesOperator; }
    bool qskEnabled() const { return m_enableQSK; }
    bool usesEffectFilter() const { return m_useEffectBPF; }
    // Before each block of audio: follows the band (stations that came, left or changed band or
    // frequency), the operator's receive frequency and pass band, its keying and the break-in tail.
    void syncAudio();
    // Receive level while the operator keys: with break-in the mixer mutes the band itself;
    // without, the receive chain and the noise are silenced while transmitting.
    void updateMixerLevels(bool transmitting);
    void updateBandpassFilter();
    // Re-applies the hub's placement in the ears (after a 1T2R sub-receiver transmitted).
    void setRoutingHandler(std::function<void()> handler) { m_reroute = std::move(handler); }

    // Stations.
    void addStation(const SimulatedStationPtr& station);
    void removeStation(const SimulatedStationPtr& station);
    // The graph holds exactly the computer-operated stations on its receive band.
    void alignStationsInAudioGraph();
    // Audibility and pitch of the given stations (all when empty).
    void applyBPFToAudio(const QList<SimulatedStationPtr>& stations = {});
    const QMap<QString, StationInfo>& stationInfo() const { return m_stations; }
    bool holds(const QString& call) const { return m_stations.contains(call); }

    quint64 currentRxBand() const;
    bool isSubreceiver() const;
    // The receive range a station must lie in: the pass band, widened by the effect filter's
    // skirt on each side when that filter is on.
    FrequencyRange audibleRange() const;

    // Placement in the ears: 0 silent, 1 both, 2 right, 3 left; above 3 nothing.
    void mute(int code);
    double pan() const { return m_pan; }
    double volume() const { return m_volume; }
    int muteCode() const { return m_muteCode; }

    // Receive offset (RIT), 20 Hz steps; nothing on a 1T2R sub-receiver.
    void offsetClear();
    void offsetUp();
    void offsetDown();
    double ritOffset() const { return m_ritOffset; }
    double ritCents() const { return m_ritCents; }
    void updatePitchEffect();

    // The receiver noise: level (percent) and width (hertz) read from the radio's settings.
    void changeReceiveNoise();
    double noiseAmplitudePercent() const { return m_noiseAmplitude; }
    double noiseBandwidth() const { return m_noiseBandwidth; }
    // The frequency shift of a station's source (made at 400 Hz) to where it is heard.
    static double shiftForHeardPitch(double heardPitch) { return heardPitch - 400.0; }

    // The operator's station.
    void transmitMessage(const MessageQueueItemPtr& item);
    void stopTransmitting(const QString& reason);
    bool isTransmitting() const;
    void callAlignment(const QString& call);

    // Judges a logged QSO made on this radio: the verdict goes into its notes. True when the
    // operator is running.
    bool logQso(TransientQso& qso);

    // 1200 × log2(d / i); for d = 0, 1200 × log2(1 / (i + 1)).
    static double centsToDesiredFrequency(double desired, double initial);
    // The pitch at which a station is heard: |p ± Δ| (minus in CW reverse).
    static double heardPitch(double operatorPitch, double delta, bool reverse);

private:
    double p_operatorPitch() const;

    int m_radio;
    std::shared_ptr<PracticeTransmitterStation> m_transmitStation;
    QMap<QString, StationInfo> m_stations;
    double m_ritOffset = 0;
    double m_ritCents = 0;
    double m_pan = 0;
    double m_volume = 1;
    int m_muteCode = 1;
    bool m_useEffectBPF = false;
    quint64 m_skirt = 0;
    double m_noiseAmplitude = 0;
    double m_noiseBandwidth = 0;
    bool m_enableQSK = true;
    double m_qskTail = 0.1;
    PracticeAudioRenderer* m_renderer = nullptr;
    bool m_carriesOperator = true;
    bool m_lastTransmitting = false;
    // What audibility and pitch were last decided from.
    quint64 m_lastRx = 0;
    double m_lastPitch = 0;
    bool m_lastReverse = false;
    FrequencyRange m_lastRange;
    FrequencyRange m_lastFilterRange;
    std::function<void()> m_reroute;
};
using PracticeGraphPtr = std::shared_ptr<PracticeGraph>;
