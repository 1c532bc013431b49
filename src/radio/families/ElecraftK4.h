#pragma once
#include <limits>
#include <optional>
// The Elecraft K4's text protocol, over a serial line ("K4 Serial") and over the network
// ("K4 TCP"). Both switch the radio's automatic reports on and keep their model of the radio
// from what it reports; the network driver also keeps the link alive with a heartbeat, runs
// the CW split pile-up mode, steps attenuator, gain and bandwidth and feeds the panadapter
// windows from the radio's spectrum stream.
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <memory>

#include "radio/ModelRadio.h"
#include "radio/NetworkRadioBase.h"
#include "radio/panadapter/K4PanadapterDataStream.h"
#include "radio/panadapter/PanadapterData.h"

class RadioPanadapterLink;
class Timer;

namespace K4Dialect {
// The K4's band code for a band number, -1 when it has none (60 m only with the network table).
int bandCode(int band, bool with60m);
// Radio mode of a mode digit and data digit; -1 for a mode digit outside the table.
int radioModeFor(int modeDigit, int dataDigit, bool network);
// "KY" commands for a text: printable ASCII without ";", in pieces of at most 58 characters,
// the end-of-text character (code 4) after the last piece.
QStringList keyerCommands(const QString& text);
} // namespace K4Dialect

// ---- serial ----

class ElecraftK4Serial : public TextRadioBase {
    Q_OBJECT
public:
    ElecraftK4Serial(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    static QString familyName() { return QStringLiteral("ElecraftK4Serial"); }
    static RadioModel row();

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    bool hasBand(int band) const override { return K4Dialect::bandCode(band, false) >= 0; }
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToPSK() override;
    void changeModeToData() override;
    void changeModeToFM() override;
    void changeBand(int band) override;
    void stopTransmitting() override;
    bool playDVRMessage(int playID) override;
    void recordDVRMessage(int messageNumber) override;
    void saveDVRRecording() override;
    void cancelDVRRecording() override;
    void sendDataMessage(const QString& text) override;
    void sendDataString(const QString& text) override;
    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    bool isPlayingDVRMessage() const override { return m_playingVoice; }

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    bool splitIsOn() const { return m_splitOn; }
    bool isPlayingData() const { return m_playingData; }
    void processReply(QByteArrayView reply); // without its ";"

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    void p_endOfRead();
    void p_update();
    void p_post(const QString& name);

    quint64 m_vfoA = 0, m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_ritOn = false, m_xitOn = false, m_splitOn = false;
    int m_modeDigit = -1, m_dataDigit = 0;
    bool m_playingVoice = false, m_playingData = false;
    int m_recording = 0;
};

// ---- network ----

class ElecraftK4Tcp : public RadioBaseTcp, public PanadapterProtocol, public PanadapterDataAdjuster {
    Q_OBJECT
public:
    ElecraftK4Tcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~ElecraftK4Tcp() override;
    static QString familyName() { return QStringLiteral("ElecraftK4Tcp"); }
    static RadioModel row();
    static constexpr double kHeartbeatInterval = 1.0;
    static constexpr int kSilentHeartbeats = 5;
    static QString trackingNotification() { return QStringLiteral("K4TrackingModeChanged"); }

    // Radio.
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void disable() override;
    bool hasBand(int band) const override { return K4Dialect::bandCode(band, true) >= 0; }
    PanadapterProtocol* panadapter() override { return this; }
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToPSK() override;
    void changeModeToData() override;
    void changeModeToFM() override;
    void changeBand(int band) override;
    void transmitMode() override;
    void receiveMode() override;
    void stopTransmitting() override;
    bool playDVRMessage(int playID) override;
    void recordDVRMessage(int messageNumber) override;
    void saveDVRRecording() override;
    void cancelDVRRecording() override;
    void sendDataMessage(const QString& text) override;
    void sendDataString(const QString& text) override;
    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    void toggleMainRXAntenna() override;
    void toggleSubRXAntenna() override;
    void toggleSpotTone() override;
    void toggleSubReceiver() override;
    void toggleDiversity() override;
    void toggleCWSplitPileupMode() override;
    void transmitFocusDidChange(int focus) override;
    void stepMainAttenuatorUp() override;
    void stepMainAttenuatorDown() override;
    void stepSubAttenuatorUp();
    void stepSubAttenuatorDown();
    void stepMainGainUp() override;
    void stepMainGainDown() override;
    void stepSubGainUp();
    void stepSubGainDown();
    void stepBandwidthUp() override;
    void stepBandwidthDown() override;
    bool hasAttenuatorStepping() const override { return true; }
    bool isPlayingDVRMessage() const override { return m_playingVoice; }
    double passbandOffset(int vfo) override;
    double passbandWidth(int vfo) override;
    double txOffset(int vfo) override;

    // PanadapterProtocol.
    bool hasMainPan() const override { return true; }
    bool hasSubPan() const override { return true; }
    bool hasMainMiniPan() const override { return true; }
    bool hasSubMiniPan() const override { return true; }
    bool canControlPanadapter() const override { return true; }
    // The windows map every point of every line: the main and sub displays' case with the band
    // already known is answered here, the rest by the out-of-line forms.
    double viewXForFrequency(double hz, double width, char16_t type) const override
    {
        if (type == u'A' || type == u'B') {
            MappingBand& m = m_mappingBand[type == u'A' ? 0 : 1];
            if (m.generation == m_bandViewGeneration && hz >= m.low && hz <= m.high) {
                const double span = double(m.view.span);
                if (span == 0)
                    return width / 2;
                if (width != m.width) // one division per window width, not per point
                    m.width = width, m.widthOverSpan = width / span;
                return m.widthOverSpan * (hz - double(m.view.center) + span / 2);
            }
        }
        return p_viewXForFrequency(hz, width, type);
    }
    qint64 frequencyForViewX(double x, double width, char16_t type) const override
    {
        if (type == u'A' || type == u'B') {
            const MappingBand& m = m_mappingBand[type == u'A' ? 0 : 1];
            const double rx = double(type == u'A' ? mainReceiveFrequency() : subReceiveFrequency());
            if (m.generation == m_bandViewGeneration && rx >= m.low && rx <= m.high)
                return p_frequency(x, width, double(m.view.center), double(m.view.span));
        }
        return p_frequencyForViewX(x, width, type);
    }
    bool suppliesDbBinDataForType(char16_t type) const override;
    void addDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) override;
    void removeDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) override;
    // Hands one packet's frame (converted once) to every subscriber of its type; the stream
    // listener's work, on the stream's thread.
    void fanOut(char16_t type, const K4DbBinPacket& packet) const;
    int subscriberCount(char16_t type) const;
    void changePanadapterSpan(qint64 spanHz, int vfo, int centerMode) override;
    void changePanadapterTrackingMode(int mode) override;
    void updatePanadapterStatus() override;
    bool canRecenterPanadapter() const override { return true; }
    void recenterPanadapter(int vfo) override;
    QString panadapterDisabledReason(char16_t type) const; // empty when enabled
    qint64 adjustedMainDataSpan(const PanadapterData* frame) const;
    qint64 adjustedMiniDataSpan(const PanadapterData* frame) const;
    static double passbandOffsetFor(double width, double shift, double cwPitch, int radioMode);

    // PanadapterDataAdjuster.
    qint64 adjustedDataFrequency(const PanadapterData& frame) const override;
    qint64 adjustedDataSpan(const PanadapterData& frame) const override;

    // The driver's model of the radio.
    void processReply(QByteArrayView reply); // with its ";"
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offsetA() const { return m_offsetA; }
    qint64 offsetB() const { return m_offsetB; }
    bool splitIsOn() const { return m_splitOn; }
    bool xitAIsOn() const { return m_xitA; }
    bool pileupModeIsOn() const { return m_pileup; }
    bool isPlayingData() const { return m_playingData; }
    int mainAttenuation() const { return m_attMain; }
    int subAttenuation() const { return m_attSub; }
    int receiverBandwidth() const { return m_bandwidth; }
    quint64 receiveFrequencyA() const { return m_rxA; }
    quint64 receiveFrequencyB() const { return m_rxB; }
    quint64 transmitFrequencyA() const { return m_txA; }
    int radioModeA() const { return m_modeA; }
    int radioModeB() const { return m_modeB; }
    int trackingMode() const { return m_tracking; }
    int cwPitch() const { return int(m_cwPitch); }
    qint64 storedSpan(int vfo, int band) const { return p_bandView(vfo, band).span; }
    qint64 storedCenter(int vfo, int band) const { return p_bandView(vfo, band).center; }
    K4PanadapterDataStream* dataStream() const { return m_stream.get(); }
    int silentHeartbeats() const { return m_silentBeats; }

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    void p_write(const QString& text);
    void p_heartbeat();
    void p_frequencyUpdate();
    void p_modeUpdate();
    void p_pileupStep();
    void p_textBuffer(QByteArrayView reply);
    void p_trackingModeChanged();
    void p_post(const QString& name);
    void p_stepAttenuator(bool sub, bool up);
    void p_stepGain(bool sub, bool up);
    void p_modeCommands(int modeDigit, int dataDigit, const char* dataA, const char* dataB);
    bool p_parsePanadapter(QByteArrayView r, qsizetype n);
    RadioPanadapterLink* p_link() const;
    int p_transmitFocus() const;

    quint64 m_vfoA = 0, m_vfoB = 0;
    qint64 m_offsetA = 0, m_offsetB = 0;
    bool m_ritA = false, m_ritB = false, m_xitA = false, m_splitOn = false, m_pileup = false;
    bool m_vfoAChanged = false, m_offsetAChanged = false;
    int m_bandwidth = 0;
    bool m_playingVoice = false;
    int m_recording = 0;
    bool m_playingData = false;
    int m_attMain = 0, m_attSub = 0;
    int m_gainMain = 0, m_gainSub = 0;
    int m_modeDigitA = -1, m_modeDigitB = -1, m_subModeA = -1, m_subModeB = -1;
    int m_widthA = 0, m_widthB = 0;
    quint64 m_shiftA = 0, m_shiftB = 0, m_cwPitch = 0;
    quint64 m_rxA = 0, m_rxB = 0, m_txA = 0;
    int m_modeA = 0, m_modeB = 0;
    // Panadapter side.
    int m_fixedTuneMode = 0, m_fixedTuneToggle = 0, m_tracking = 0;
    int m_dualPan = 0, m_hdmiDualPan = 0;
    bool m_miniPanBIsOn = false;
    // Changed only through p_storeBandView, on the radio's (main) thread, which alone reads them
    // without the lock; panadapter frames ask for a span from the stream's thread under it.
    QHash<int, QMap<int, qint64>> m_center, m_span;
    mutable QMutex m_bandViewMutex;
    // The screen mapping asks for a VFO's band centre and span once per point: the last pair
    // found is kept until a stored value changes.
    struct BandView {
        qint64 center = 0, span = 0;
    };
    BandView p_bandView(int vfo, int band) const;
    void p_storeBandView(int vfo, int band, std::optional<qint64> center, std::optional<qint64> span);
    struct LastBandView {
        int vfo = 0, band = -1;
        quint64 generation = 0;
        BandView view;
    };
    mutable LastBandView m_lastBandView;
    quint64 m_bandViewGeneration = 1;
    // The mapping's own memory per VFO: the band last looked up, the span of frequencies seen
    // to lie in it, and its view. A band is one interval, so any frequency between two seen in
    // it lies in it too and needs no look-up.
    struct MappingBand {
        int band = 0;
        quint64 generation = 0;
        double low = 1, high = 0;
        BandView view;
        // The last width mapped to (none yet: not a number) and that width over the view's span.
        double width = std::numeric_limits<double>::quiet_NaN(), widthOverSpan = 0;
    };
    BandView p_mappingView(int vfo, double hz) const;
    double p_viewXForFrequency(double hz, double width, char16_t type) const;
    qint64 p_frequencyForViewX(double x, double width, char16_t type) const;
    // The same arithmetic as the quick path of viewXForFrequency, so both give the same bits.
    static double p_viewX(double hz, double width, double center, double span)
    {
        if (span == 0)
            return width / 2;
        return (width / span) * (hz - center + span / 2);
    }
    static qint64 p_frequency(double x, double width, double center, double span)
    {
        if (width <= 0)
            return qint64(qMax(0.0, center));
        const double f = center - span / 2 + x * span / width;
        return f > 0 ? qint64(f) : 0;
    }
    mutable MappingBand m_mappingBand[2];
    std::unique_ptr<K4PanadapterDataStream> m_stream;
    // The windows subscribed to each display type, and the one stream listener of a type with
    // subscribers. Delivery runs on the stream's thread, so the lists are guarded.
    mutable QMutex m_subscriberLock;
    QHash<char16_t, QList<PanadapterSubscriber*>> m_subscribers;
    QHash<char16_t, K4PanadapterDataStream::Token> m_listenerTokens;
    std::unique_ptr<Timer> m_heartbeat;
    int m_silentBeats = 0;
};
