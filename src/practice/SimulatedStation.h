#pragma once
// The base of every station on the simulated band: the computer-operated runners and callers
// and the operator's own station. It keys its messages through its own Morse source (with an
// optional leading pause and automatic repeats), reports its keying to the band, receives what
// the band delivers within its pass band and hands it to its role, owns the random traits that
// make stations differ, finds frequencies, keeps the lists of who calls whom and writes its
// debug log. Everything runs on the simulator's scheduler thread; only the debug-log writer
// has its own queue, for the file I/O.
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "audio/dsp/MorseSource.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "practice/PracticeMessage.h"
#include "practice/PracticeStation.h"
#include "practice/PracticeStationUtils.h"
#include "practice/SimScheduler.h"

class SimulatedStation;
using SimulatedStationPtr = std::shared_ptr<SimulatedStation>;

// A stretch of frequencies: lowest and width, both edges included.
struct FrequencyRange {
    quint64 lowest = 0;
    quint64 width = 0;
    quint64 highest() const { return lowest + width; }
    bool operator==(const FrequencyRange&) const = default;
    QString description() const;
};

// One message sent on the band in the last sixty seconds, as the frequency searches read it.
struct PracticeActivity {
    // The sender, kept alive by the band's record of the message.
    SimulatedStation* sender = nullptr;
    qint64 role = 0;
    quint64 frequency = 0;
};

// What a role provides to its station.
class PracticeStationRoleDelegate {
public:
    virtual ~PracticeStationRoleDelegate() = default;
    virtual qint64 role() const = 0;
    virtual bool isQRV() const = 0;
    virtual bool inQSO() const = 0;
    virtual bool shouldQSY() const = 0;
    virtual bool shouldQRT() const = 0;
    virtual quint64 qsyDelay() const = 0;
    // Elapsed scheduler seconds until which the station stays put; none when it may move.
    virtual std::optional<double> qsyWaitTime() const = 0;
    virtual QString qsoStateString() const = 0;
    virtual QString className() const = 0;
    virtual void reset() = 0;
    virtual bool handleMessage(const PracticeMessagePtr& item, SimulatedStation& station) = 0;
    virtual void messageCompleted(const PracticeMessagePtr& item, SimulatedStation& station) = 0;
    virtual void shutdownStation(SimulatedStation& station) = 0;
    virtual quint64 findFrequency(SimulatedStation& station, QVariantMap& userInfo) = 0;
    virtual void stationMovedToFrequency(SimulatedStation& station, quint64 hertz, const QVariantMap& userInfo) = 0;
};

// Told of a station's frequency changes (the band).
class PracticeStationDelegate {
public:
    virtual ~PracticeStationDelegate() = default;
    virtual void practiceStationUpdated(SimulatedStation& station, std::optional<quint64> tx,
                                        std::optional<quint64> rx, std::optional<quint64> rxSub) = 0;
};

class SimulatedStation : public PracticeStation,
                         public MorseSourceDelegate,
                         public std::enable_shared_from_this<SimulatedStation> {
public:
    SimulatedStation(const QString& call, quint64 band, qint64 mode, std::optional<bool> stationIsInside,
                     bool hasSubreceiver);
    ~SimulatedStation() override;
    SimulatedStation(const SimulatedStation&) = delete;
    SimulatedStation& operator=(const SimulatedStation&) = delete;

    // PracticeStation
    QString call() const override { return m_call; }
    quint64 txFrequency() const override { return m_txFrequency; }
    double pitchOffsetInCents() const override { return m_pitchOffsetInCents; }
    // The shift from the 400 Hz base pitch at which the operator hears this station.
    void setPitchOffsetInCents(double cents) { m_pitchOffsetInCents = cents; }

    virtual bool isAI() const { return false; }
    virtual bool isUserStation() const { return false; }
    // The operator's radio (0 or 1); -1 for computer-operated stations.
    virtual qint64 radio() const { return -1; }
    virtual QString className() const { return QStringLiteral("PracticeStation"); }

    // Life.
    virtual void startStation();
    virtual void spinVFO() {}
    virtual void goQRT();
    void reset(const QString& reason) { reset(reason, true); }
    void reset(const QString& reason, bool cancelSending);
    void cancel(const QString& reason) { cancel(reason, false); }
    void cancel(const QString& reason, bool replaysOnly);
    virtual void updateSettings();
    void updateMaxCallers();

    // Receiving (from the band, on the scheduler).
    void processMessage(const PracticeMessagePtr& item);
    virtual void handleMessage(const PracticeMessagePtr& item);

    // Sending.
    MessageQueueItemPtr createMessage(qint64 messageID, const QString& text, const QVariantMap& info = {}) const;
    MorseOpcodeRef sendMessage(const MessageQueueItemPtr& message, qint64 role, double delay = 0,
                               bool allowReplay = false);
    MorseOpcodeRef sendMessage(const MessageQueueItemPtr& message, qint64 role, double delay, const ReplayPlan& replay);
    MorseOpcodeRef sendDelay(double seconds);
    void scheduleRetransmitIfNeeded(const MorseOpcodeRef& opcode);
    static QString maxReplayString(const ReplayPlan& replay);
    bool replayInFlight() const { return m_replayTask && m_replayTask->isPending(); }

    // MorseSourceDelegate (keying events, on the scheduler thread).
    void operationStarted(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t bus) override;
    void operationSentCharacter(MorseSource& source, const MorseOpcodeRef& opcode, char16_t character,
                                uint64_t bus) override;
    bool operationComplete(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t flags, uint64_t bus) override;
    virtual bool handleDelegateMessageForBus(uint64_t bus) const;

    // Exchange.
    QString nextExchange(qint64 role);
    QString possiblyCutifyExchange(const QString& text, qint64 role) const;
    QVariantMap mostRecentExchangeInfo(bool expand);
    void setupSerialLeadingZeros();

    // Callers.
    void addQrzStation(const SimulatedStationPtr& calling);
    void removeQrzStation(const SimulatedStation& calling);
    void addStationIAmCalling(const SimulatedStationPtr& called);
    void removeStationsIAmCalling();
    QrzStations qrzStations() const { return m_qrzStations; }
    QMap<QString, std::weak_ptr<SimulatedStation>> stationsIAmCalling() const { return m_stationsIAmCalling; }

    // Frequencies.
    static quint64 findFrequencyInBand(quint64 band, SimulatedStation& station, qint64 role);
    static quint64 findFrequencyInBand(quint64 band, SimulatedStation& station, qint64 role,
                                       const std::function<bool(quint64, const PracticeActivity&)>& frequencyIsOK);
    static QList<FrequencyRange> determineUserRunningFrequencies();
    static quint64 aiMaxRunnerQRG();
    static bool frequencyInBandpass(quint64 hertz, const FrequencyRange& range);
    FrequencyRange rxBandPassRange() const;
    FrequencyRange rxSubBandPassRange() const;
    // "14.025.150" for 14 025 150 Hz.
    static QString formatFrequencyInMHz(quint64 hertz);

    // Random traits.
    quint64 randomizeBandwidth(const QString& centreKey, const QString& spreadKey);
    quint64 determineLidLevel(bool runSide);
    static double randomDelay();
    static QString stringForRole(qint64 role);

    // Debug log.
    static QString practiceLogDirectory();
    // The log file's name: the call with everything but A-Z, 0-9, "_" and "-" made "_", then
    // "-RadioN" for the operator's station, then ".log".
    QString logFileName() const;
    void logFormat(const QString& text);
    // Whether logFormat() writes anywhere (a busy caller skips building a line otherwise, and
    // passes an empty one so that the run still notes once that logs are off).
    bool logsEnabled() const { return m_enableDebugInFiles || m_enableDebugInNSLog; }
    void closeLog();
    // Waits until every queued debug line has been written.
    static void flushLogs();
    static void resetLogNoticeForTesting();
    // The debug log's file, where it is (or would be) written.
    QString logFilePath() const;
    QString description() const;

    // Accessors.
    MorseSource* source() const { return m_source.get(); }
    std::shared_ptr<MorseSource> sourceRef() const { return m_source; }
    PracticeStationRoleDelegate* roleDelegate() const { return m_roleDelegate.get(); }
    void setRoleDelegate(std::shared_ptr<PracticeStationRoleDelegate> role) { m_roleDelegate = std::move(role); }
    void setDelegate(PracticeStationDelegate* delegate) { m_delegate = delegate; }
    PracticeStationDelegate* delegate() const { return m_delegate; }
    virtual qint64 role() const;
    bool isQRV() const;
    virtual bool inQSO() const;
    bool isTransmitting() const { return m_isTransmitting; }
    bool isQRT() const { return m_isQRT; }
    bool isLidAsRunner() const { return m_runnerLidLevel != 0; }
    bool isLidAsPouncer() const { return m_pouncerLidLevel != 0; }
    quint64 runnerLidLevel() const { return m_runnerLidLevel; }
    quint64 pouncerLidLevel() const { return m_pouncerLidLevel; }
    void setRunnerLidLevel(quint64 v) { m_runnerLidLevel = v; }
    void setPouncerLidLevel(quint64 v) { m_pouncerLidLevel = v; }
    quint64 maximumCallers() const { return m_maximumCallers; }
    void setMaximumCallers(quint64 v) { m_maximumCallers = v; }
    std::optional<bool> stationIsInside() const { return m_stationIsInside; }
    quint64 band() const { return m_band; }
    void setBand(quint64 band) { m_band = band; }
    qint64 qsoMode() const { return m_qsoMode; }
    quint64 currentTxBand() const;
    quint64 rxFrequency() const { return m_rxFrequency; }
    quint64 rxSubFrequency() const { return m_rxSubFrequency; }
    void setTxFrequency(quint64 f) { m_txFrequency = f; }
    void setRxFrequency(quint64 f) { m_rxFrequency = f; }
    void setRxSubFrequency(quint64 f) { m_rxSubFrequency = f; }
    quint64 bandpassWidth() const { return m_bandpassWidth; }
    quint64 bandpassSubWidth() const { return m_bandpassSubWidth; }
    void setBandpassWidth(quint64 w) { m_bandpassWidth = w; }
    void setBandpassSubWidth(quint64 w) { m_bandpassSubWidth = w; }
    bool hasSubreceiver() const { return m_hasSubreceiver; }
    bool enablePitchAdjustment() const { return m_enablePitchAdjustment; }
    QString exchangeString() const { return m_exchangeString; }
    void setExchangeString(const QString& s) { m_exchangeString = s; }
    QVariantHash& exchangeStateInfo() { return m_exchangeStateInfo; }
    quint64 sawtoothStationsWorked() const { return m_sawtoothStationsWorked; }
    void setSawtoothStationsWorked(quint64 w) { m_sawtoothStationsWorked = w; }
    qint64 currentOpMode() const { return m_currentOpMode; }
    bool enableDebugInFiles() const { return m_enableDebugInFiles; }

protected:
    virtual QStringList userDefaultsToObserve() const;
    void p_observeSettings();
    void p_stopObservingSettings();
    void p_sendToBand(const PracticeMessagePtr& item);

    QString m_call;
    std::shared_ptr<MorseSource> m_source;
    std::shared_ptr<PracticeStationRoleDelegate> m_roleDelegate;
    PracticeStationDelegate* m_delegate = nullptr;
    bool m_isTransmitting = false;
    bool m_isQRT = false;
    bool m_enableDebugInFiles = false;
    bool m_enableDebugInNSLog = false;
    bool m_enablePitchAdjustment = false;
    bool m_hasSubreceiver = false;
    std::optional<bool> m_stationIsInside;
    quint64 m_runnerLidLevel = 0;
    quint64 m_pouncerLidLevel = 0;
    quint64 m_maximumCallers = 1;
    QString m_exchangeString;
    quint64 m_txFrequency = 0;
    quint64 m_rxFrequency = 0;
    quint64 m_rxSubFrequency = 0;
    qint64 m_qsoMode = 0;
    QrzStations m_qrzStations;
    QMap<QString, std::weak_ptr<SimulatedStation>> m_stationsIAmCalling;
    double m_pitchOffsetInCents = 0;
    std::optional<QVariantMap> m_cachedExchangeInfo;
    qint64 m_currentOpMode = 1;
    quint64 m_bandpassWidth = 0;
    quint64 m_bandpassSubWidth = 0;
    quint64 m_band = 0;
    SimTaskRef m_replayTask;
    quint64 m_sawtoothStationsWorked = 0;
    QVariantHash m_exchangeStateInfo;
    std::unique_ptr<QObject> m_settingsObserver;

    struct LogFile;
    std::shared_ptr<LogFile> m_log;
};
