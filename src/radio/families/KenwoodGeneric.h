#pragma once
#include <array>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <utility>

#include "radio/ModelRadio.h"

class Timer;

// The Kenwood text protocol ("FA00014025000;") for nine Kenwood transceivers: one driver over
// the family's rows, each row saying how its model is followed and commanded. The polled
// models poll "FA;FB;IF;" and take their frequencies from the information reply; the
// TS-950SDX polls five commands in turn and has a third VFO as its sub receiver; the
// auto-information models have the radio push its state ("AI2;"), poll only "ID;" and ask
// once for what has not been reported. The TS-590S can sit behind the injector (a box on its
// line that answers commands starting with "_") for one-transmitter two-receiver work.
class KenwoodGeneric : public TextRadioBase {
    Q_OBJECT
public:
    // How the driver learns the radio's state: from the information replies of its polls, or
    // from what the radio reports by itself.
    enum class Following { Polled, AutoInformation };
    // How a frequency change is sent: the VFO the receiver is on and the other (with RIT for a
    // near split), one string that also selects the VFOs, or the transmit-VFO command ("TB").
    enum class Tuning { Vfos, OneString, TransmitVfo };
    // What serves as the sub receiver: nothing of its own (the other VFO is reported), a third
    // VFO ("FC"), VFO A beside the main receiver, or the second VFO once the injector answers.
    enum class SubReceiver { OtherVfo, ThirdVfo, VfoA, SecondVfoWithInjector };
    enum class RitStep { Accelerated, Plain };
    enum class VfoAStep { Frequency, Plain, Accelerated };
    // How the voice recorder is played: not at all, by a code and a time limit (the radio never
    // says when a message ends), by transmitting and "PB" (with the channel numbers and the
    // menu reset of the TS-590S), or by the numbered play commands.
    enum class Recorder { None, Timed, Keyed, KeyedWithMenu, Numbered };
    // The receive-antenna commands: none, through the menu ("EX085"), or direct ("AN0").
    enum class RxAntenna { None, Menu, Direct };

    struct Row {
        QString name;
        int place = 0;
        unsigned modelCode = 0; // the radio's model code
        qint32 baudRate = 9600;
        int stopBits = 1;
        bool rtsCts = true;
        double pollInterval = 0.5;
        QList<QByteArray> polls{"FA;FB;IF;"};
        Following following = Following::Polled;
        QString opening = QStringLiteral("AI0;"); // sent when the port opens
        QString modePrefix = QStringLiteral("MD"); // "MD3;", or "OM03;" with "OM0"
        Tuning tuning = Tuning::Vfos;
        SubReceiver subReceiver = SubReceiver::OtherVfo;
        bool subPower = false;       // "SB1;" and "SB0;"
        // Band change: the radio's band codes after this prefix ("BD05;"), or, with no prefix,
        // the frequencies of the CW and SSB tables.
        QString bandCodePrefix;
        QList<std::pair<int, int>> bandCodes;
        QList<std::pair<int, qint64>> cwBands;
        QList<std::pair<int, qint64>> ssbBands;
        RitStep ritStep = RitStep::Accelerated;
        VfoAStep vfoAStep = VfoAStep::Frequency;
        bool filterControl = false;  // narrows and widens the receive filter
        bool filterByIndex = false;  // "SL0nn;" with the width's index, else "FWnnnn;"
        RxAntenna rxAntenna = RxAntenna::None;
        bool muteBySquelch = false;  // mutes with the squelch ("SQ0255;")
        Recorder recorder = Recorder::Keyed;
        bool logsErrorReplies = false; // "?", "E" and "O" replies are logged (no recorder replies)
        int fineReplyLength = 0;       // the fine-tuning reply ("FS1" or "FS01"), 0 when not read
        bool readsAntennaReply = false; // the "AN" reply gives the receive-antenna states
        // What an auto-information read asks for until the radio has reported it.
        QList<QByteArray> asks;
    };

    KenwoodGeneric(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~KenwoodGeneric() override;

    static QString familyName() { return QStringLiteral("KenwoodGeneric"); }
    static const QList<Row>& table();
    static QList<RadioModel> rows();
    // The row of a type name; a name outside the table gets the row of an unknown model
    // (polled, model code 0).
    static const Row& rowFor(const QString& typeName);
    // The model code of a type name, 0 for a name outside the table.
    static unsigned modelCodeFor(const QString& typeName) { return rowFor(typeName).modelCode; }
    // The row a driver of this type runs with: a type outside the table is logged and polls
    // "FA;FB;IF;" every 0.5 s with the row's other settings.
    static RadioModel effectiveModel(const RadioModel& row);
    // A Kenwood mode digit as a radio mode.
    static quint64 mapModeCode(char digit);
    static constexpr std::array<int, 14> kFilterWidths{50, 80, 100, 150, 200, 250, 300, 400, 500, 600, 1000,
                                                        1500, 2000, 2500};
    // The setting that bounds a TS-950SDX voice message (seconds): its end is reported then at
    // the latest, for the radio never reports it.
    static QString voiceMessageLimitKey() { return QStringLiteral("KenwoodVoiceMessageTimeLimit"); }
    static void registerDefaults();
    // The four tuning-acceleration counters are shared by every driver of the process.
    static void resetAccelerationCounters();

    // Every write leaves through this seam; tests may watch it (the write still happens unless
    // the watcher answers true).
    using WriteWatcher = std::function<bool(const QByteArray& bytes)>;
    void setWriteWatcher(WriteWatcher w) { m_writeWatcher = std::move(w); }

    // Radio.
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    bool respondsTo(RadioOp op) const override;
    bool hasBand(int band) const override;
    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    void changePounceReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void changeBand(int band) override;
    void vfoAToB() override;
    void vfoBToA() override;
    void vfoReverse() override;
    void vfoAUp() override { p_vfoAStep(true); }
    void vfoADown() override { p_vfoAStep(false); }
    void vfoBUp() override { p_vfoBStep(true); }
    void vfoBDown() override { p_vfoBStep(false); }
    void ritXitClear() override;
    void ritXitUp() override { p_ritStep(true); }
    void ritXitDown() override { p_ritStep(false); }
    void ritXitReverse() override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToFM() override;
    void transmitMode() override;
    void receiveMode() override;
    void stopTransmitting() override;
    void changeSetPower(const QVariant& watts) override;
    void muteAudio(bool mute) override;
    void subRxOn() override;
    void subRxOff() override;
    void toggleRXOutput() override;
    void toggleRXInput() override;
    bool hasRXFilterWidthControl() const override { return m_row.filterControl; }
    void narrowRXFilter() override;
    void widenRXFilter() override;
    bool playDVRMessage(int playID) override;
    void recordDVRMessage(int messageNumber) override;
    void transmitFocusDidChange(int focus) override;
    void subModeDidChange(int subMode) override;
    void swapRadioIsAboutToBeDone() override;
    bool isPlayingDVRMessage() const override { return m_isPlaying || m_timedPlayPending; }
    bool hasDVRPlayRepeat() const override { return false; }

    void opModeDidChange();

    // The driver's view of the radio.
    unsigned modelCode() const { return m_row.modelCode; }
    const Row& row() const { return m_row; }
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    quint64 vfoC() const { return m_vfoC; }
    qint64 roffset() const { return m_roffset; }
    qint64 xoffset() const { return m_xoffset; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    bool splitIsOn() const { return m_splitOn; }
    void setSplitIsOn(bool on) { m_splitOn = on; }
    int rxVfo() const { return m_rxVfo; }
    int txVfo() const { return m_txVfo; }
    bool fineIsOn() const { return m_fineOn; }
    int foundDVR() const { return m_foundDVR; }
    bool isRecording() const { return m_isRecording; }
    bool isWriting() const { return m_isWriting; }
    bool hasRxOutput() const { return m_hasRxOutput; }
    bool extRxInputIsOn() const { return m_extRxInputOn; }
    bool extRxOutputIsOn() const { return m_extRxOutputOn; }
    int rxFilterIndex() const { return m_rxFilterIndex; }
    bool injectorInserted() const { return m_injectorInserted; }
    int operatingMode() const { return m_operatingMode; }
    int radioTransmitFocus() const { return m_transmitFocus; }
    bool hasHeldFrequencyChange() const { return m_heldFrequency; }
    bool hasHeldFocusChange() const { return m_heldFocus; }

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    void send(const QString& text);
    void p_post(const QString& name);
    qint64 p_nowMs() const;
    bool p_inCW() const { return radioMode() == 4 || radioMode() == 3; }
    bool p_mainOnVfoA() const;
    bool p_mainOnVfoB() const;
    QString p_offsetCommand(qint64 d) const;
    QString p_modeCommand(const QString& qsoModeName, quint64 tx) const;
    void p_setMode(quint64 mode);
    void p_endOfRead(const QByteArray& bytes);
    void p_processResponse();
    void p_processResponseFor590();
    void p_polledPiece(QByteArrayView p, bool* gotIf, bool* transmitting);
    void p_autoPiece(QByteArrayView p, bool* reportedA, bool* reportedB);
    void p_receiveReport();
    void p_endPlayback();
    void p_afterAutoPieces(bool reportedA, bool reportedB);
    void p_reportMain(quint64 hz, bool announce);
    void p_reportSub(quint64 hz, bool announce);
    void p_reportTransmit(quint64 hz, bool announce);
    void p_replayHeldRequests();
    void p_operatingModeChanged();
    void p_ritStep(bool up);
    void p_vfoAStep(bool up);
    void p_vfoBStep(bool up);
    // Steps 3 to 7 of an accelerated step: the multiplier, or 0 when the step is dropped.
    qint64 p_accelerate(std::array<qint64, 150>& ring, int& index, qint64 minimumMs, qint64 thresholdMs,
                        qint64 factor, qint64 maxMultiplier, qint64& counter);
    void p_sendFilter();
    void p_startTimedPlay();
    void p_endTimedPlay();
    bool p_engineDueOnThisRadio() const;
    void p_hubRereadsFlags();

    const Row& m_row;
    QString m_rigName;
    WriteWatcher m_writeWatcher;
    QList<QByteArray> m_pieces; // the replies of the read being handled

    quint64 m_vfoA = 0, m_vfoB = 0, m_vfoC = 0;
    qint64 m_roffset = 0, m_xoffset = 0;
    bool m_ritOn = false, m_xitOn = false, m_lastRitOn = false, m_lastXitOn = false;
    quint64 m_shownFrequency = 0;
    bool m_splitOn = false;
    int m_rxVfo = 0, m_txVfo = 0;
    bool m_fineOn = false;
    quint64 m_lastMain = 0, m_lastSub = 0, m_lastTransmit = 0;
    quint64 m_lastVfoAUp = 0, m_lastVfoADown = 0, m_lastVfoBUp = 0, m_lastVfoBDown = 0;

    qint64 m_lastChangedMs = 0;
    std::array<qint64, 150> m_ritChanged{};
    std::array<qint64, 150> m_vfoChanged{};
    int m_ritIndex = 1, m_vfoIndex = 1;

    int m_foundDVR = 2;
    bool m_isPlaying = false, m_isRecording = false, m_isWriting = false;
    int m_playChannel = 0, m_recordingChannel = 0;
    bool m_timedPlayPending = false; // a TS-950SDX message plays
    bool m_timedPlaySawTransmit = false;
    std::unique_ptr<Timer> m_timedPlayLimit;

    bool m_hasRxOutput = false, m_extRxInputOn = false, m_extRxOutputOn = false;
    int m_rxFilterIndex = 0;

    int m_operatingMode = 0;
    bool m_injectorInserted = false;
    int m_transmitFocus = 0;
    int m_subMode = 0;
    bool m_heldFocus = false;
    int m_newTransmitFocus = 0;
    bool m_heldFrequency = false;
    quint64 m_newRx = 0, m_newTx = 0;
    QString m_newMode;
    qint64 m_lastStopMs = -1;

    QSet<QByteArray> m_reported; // the words of the row's asks the radio has answered
};
