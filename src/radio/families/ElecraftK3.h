#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include "radio/ModelRadio.h"

// The Elecraft K3 family's text protocol: the K3 (alone, with the P3 panadapter, or behind a
// remote link), the KX3 and the KX2, one driver over the family's rows. Commands and replies
// are ASCII ending in ";". The driver polls the radio's VFOs, offset, split, mode, sub receiver
// and transmit state, queues its own commands between the polls (one per poll tick), plays
// the radio's voice messages, sends text through the radio's encoder, passes decoded text on
// and steers the P3.
class ElecraftRadio : public TextRadioBase {
    Q_OBJECT
public:
    // The voice messages: eight in two banks, played and recorded by the message keys, or the
    // two of the front panel, played only.
    enum class VoiceMessages { Banks, PanelKeys };
    // When the sub receiver is tuned: unless diversity is on, or only while it is on and on the
    // band of VFO A.
    enum class SubTuning { UnlessDiversity, SameBandWhileOn };

    struct Row {
        QString name;
        int place = 0;
        qint32 baudRate = 38400;
        double pollInterval = 0.1;
        QList<QByteArray> polls;
        QList<int> bands;
        bool panadapter = false;     // the P3: tracking mode and span
        bool diversity = false;      // "DV1;", "DV0;", "DVS;"
        bool muteBySquelch = false;  // "SQ029;" and "SQ000;"
        QString mainAntennaCommand;  // switches the main receiver's antenna; empty: none
        QString splitCommand;
        QString spotCommand;
        VoiceMessages messages = VoiceMessages::Banks;
        SubTuning subTuning = SubTuning::UnlessDiversity;
    };

    ElecraftRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~ElecraftRadio() override;

    static QString familyName() { return QStringLiteral("ElecraftK3"); }
    static const QList<Row>& table();
    // The row of a type name (the K3's for a name outside the table).
    static const Row& rowFor(const QString& typeName);
    static QList<RadioModel> rows();
    // The radio's own band number for a band, -1 when it has none (60 m has none).
    static int bandCode(int band);
    // Text as the radio's keyer may take it: printable ASCII without ";", letters upper-cased.
    static QString keyableText(const QString& text);

    // Radio.
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void disable() override;
    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToPSK() override;
    void changeModeToData() override;
    void changeModeToFM() override;
    void changeBand(int band) override;
    void transmitMode() override;
    void receiveMode() override;
    void ritXitClear() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitReverse() override;
    void toggleRIT() override;
    void toggleXIT() override;
    void turnRitOff() override;
    void vfoBToA() override;
    void vfoAToB() override;
    void toggleSplit() override;
    void vfoAUp() override;
    void vfoBUp() override;
    void vfoADown() override;
    void vfoBDown() override;
    void vfoReverse() override;
    void toggleSpotTone() override;
    bool playDVRMessage(int playID) override;
    void recordDVRMessage(int messageNumber) override;
    void muteAudio(bool mute) override;
    void subRxOn() override;
    void subRxOff() override;
    void toggleSubReceiver() override;
    void toggleMainRXAntenna() override;
    void diversityOn() override;
    void diversityOff() override;
    void toggleDiversity() override;
    void stopTransmitting() override;
    void changeSetPower(const QVariant& watts) override;
    void sendDataMessage(const QString& text) override;
    void changeP3TrackingMode(int mode) override;
    void changeSpanMode(int preset) override;
    bool isPlayingDVRMessage() const override { return m_playingVoice; }

    void sendDataCharacter(QChar c);
    void changeRadioMode(const QString& qsoModeName, bool didChangeBand);
    bool isSupportedFrequency(quint64 hz) const;

    // The driver's view of the radio.
    const Row& row() const { return m_row; }
    const QStringList& commandQueue() const { return m_queue; }
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    bool splitIsOn() const { return m_splitOn; }
    bool memoryBank2() const { return m_bank2; }
    bool isPlayingData() const { return m_playingData; }
    bool isRecording() const { return m_recording; }
    int p3TrackingMode() const { return m_p3Tracking; }

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    bool p_tick();
    void p_enqueue(const QString& command);
    void p_writeNow(const QString& command);
    void p_endOfRead();
    void p_processResponse(QByteArrayView reply);
    void p_handleTransmitFlag(bool transmitting);
    void p_handleTextBuffer(QByteArrayView reply);
    void p_handleModeChange(char modeDigit, char dataDigit);
    void p_frequencyUpdate();
    void p_refreshSubLabel();
    void p_post(const QString& name);
    void p_hubRereadsFlags();
    bool p_engineQueueIsEmpty() const;
    QString p_trackSubKey() const;
    int p_bankSwitchAndKey(int n, int* key);
    void p_tuneNearSplit(quint64 rx, quint64 tx);

    const Row& m_row;
    QStringList m_queue;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_ritOn = false;
    bool m_xitOn = false;
    bool m_splitOn = false;
    bool m_bank2 = false;
    bool m_playingVoice = false;
    bool m_playingData = false;
    bool m_recording = false;
    bool m_ifSeen = false;
    bool m_fbSeen = false;
    int m_p3Tracking = 0;
};
