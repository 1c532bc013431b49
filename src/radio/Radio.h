#pragma once
#include <QHashFunctions>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <QVariant>

class RadioDelegate;

// The optional operations of a radio driver. Callers ask respondsTo() before sending one;
// what a driver answers is also what the radio window and menus offer for that radio.
enum class RadioOp {
    StepMainAttenuatorUp,
    StepMainAttenuatorDown,
    StepBandwidthUp,
    StepBandwidthDown,
    StepMainGainUp,
    StepMainGainDown,
    PassbandOffset,
    PassbandWidth,
    TxOffset,
    ChangeSubReceiverFrequency,
    ChangePounceReceiveFrequency,
    ChangeModeToCW,
    ChangeModeToSSB,
    ChangeModeToFSK,
    ChangeModeToPSK,
    ChangeModeToData,
    ChangeModeToFM,
    ChangeBand,
    HasBand,
    TransmitMode,
    ReceiveMode,
    RitXitClear,
    RitXitUp,
    RitXitDown,
    RitXitReverse,
    ToggleRIT,
    ToggleXIT,
    TurnRitOff,
    VfoBToA,
    VfoAToB,
    ToggleSplit,
    VfoAUp,
    VfoBUp,
    VfoADown,
    VfoBDown,
    VfoReverse,
    ToggleSpotTone,
    PlayDVRMessage,
    RecordDVRMessage,
    SaveDVRRecording,
    CancelDVRRecording,
    ToggleRXInput,
    ToggleRXOutput,
    HasRXFilterWidthControl,
    NarrowRXFilter,
    WidenRXFilter,
    MuteAudio,
    SubRxOn,
    SubRxOff,
    ToggleSubReceiver,
    ToggleMainRXAntenna,
    ToggleSubRXAntenna,
    ToggleCWSplitPileupMode,
    DiversityOn,
    DiversityOff,
    ToggleDiversity,
    StopTransmitting,
    ChangeSetPower,
    TransmitFocusDidChange,
    ChangeDiversityForBand,
    SubModeDidChange,
    SwapRadioIsAboutToBeDone,
    SendDataMessage,
    SendDataString,
    ChangeP3TrackingMode,
    ChangeSpanMode,
    HasAttenuatorStepping,
    IsPlayingDVRMessage,
    HasDVRPlayRepeat,
};

inline size_t qHash(RadioOp op, size_t seed = 0) noexcept
{
    return ::qHash(int(op), seed);
}

class PanadapterSubscriber;

// The radio-to-panadapter side of a radio that delivers spectrum data. Display types are "A"
// (main), "B" (sub), "Y" (main mini display), "Z" (sub mini display).
class PanadapterProtocol {
public:
    virtual ~PanadapterProtocol() = default;
    virtual bool hasMainPan() const = 0;
    virtual bool hasSubPan() const = 0;
    virtual bool hasMainMiniPan() const = 0;
    virtual bool hasSubMiniPan() const = 0;
    // No: the radio shows data but takes no span or tracking commands.
    virtual bool canControlPanadapter() const = 0;

    // Where a frequency lies in a window of that width as the radio shows the display now,
    // and back (never below 0 Hz).
    virtual double viewXForFrequency(double hz, double width, char16_t type) const = 0;
    virtual qint64 frequencyForViewX(double x, double width, char16_t type) const = 0;
    // Whether frames of the type can come now.
    virtual bool suppliesDbBinDataForType(char16_t type) const = 0;
    // Frames of the type reach the subscriber on the radio's data thread until removed.
    virtual void addDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) = 0;
    virtual void removeDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) = 0;
    // Span in Hz; VFO 1 main, 2 sub; centring 0 band-edge page, 1 on the receive frequency,
    // 2 receive frequency near the left edge, other values the span only.
    virtual void changePanadapterSpan(qint64 spanHz, int vfo, int centerMode) = 0;
    virtual void changePanadapterTrackingMode(int mode) = 0;
    // Tells the windows which display types are usable now.
    virtual void updatePanadapterStatus() {}
    virtual bool canRecenterPanadapter() const { return false; }
    virtual void recenterPanadapter(int vfo) { Q_UNUSED(vfo); }
};

// Every transceiver driver. Frequencies are hertz; radios are numbered 0 and 1.
// The state members are plain values; drivers set them and report changes to their delegate.
class Radio : public QObject {
    Q_OBJECT
public:
    explicit Radio(QObject* parent = nullptr) : QObject(parent) {}
    ~Radio() override = default;

    // Required operations.
    virtual void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual QString connectionProperties() const = 0;
    virtual bool isTcp() const { return false; }

    RadioDelegate* radioDelegate() const { return m_delegate; }
    void setRadioDelegate(RadioDelegate* d) { m_delegate = d; }
    const QString& radioTypeName() const { return m_typeName; }
    void setRadioTypeName(const QString& n) { m_typeName = n; }
    qint64 whichRadio() const { return m_which; }
    void setWhichRadio(qint64 w) { m_which = w; }
    quint64 mainReceiveFrequency() const { return m_mainRx; }
    void setMainReceiveFrequency(quint64 f) { m_mainRx = f; }
    quint64 subReceiveFrequency() const { return m_subRx; }
    void setSubReceiveFrequency(quint64 f) { m_subRx = f; }
    quint64 transmitFrequency() const { return m_tx; }
    void setTransmitFrequency(quint64 f) { m_tx = f; }
    quint64 radioMode() const { return m_mode; }
    void setRadioMode(quint64 m) { m_mode = m; }
    QVariant transmitPower() const { return m_power; } // invalid until known
    void setTransmitPower(const QVariant& watts) { m_power = watts; }
    bool isTransmitting() const { return m_isTransmitting; }
    void setIsTransmitting(bool v) { m_isTransmitting = v; }
    bool hasDVR() const { return m_hasDVR; }
    void setHasDVR(bool v) { m_hasDVR = v; }
    bool hasSubReceiver() const { return m_hasSubReceiver; }
    void setHasSubReceiver(bool v) { m_hasSubReceiver = v; }
    bool subReceiverIsOn() const { return m_subReceiverIsOn; }
    void setSubReceiverIsOn(bool v) { m_subReceiverIsOn = v; }
    bool hasDiversity() const { return m_hasDiversity; }
    void setHasDiversity(bool v) { m_hasDiversity = v; }
    bool diversityIsOn() const { return m_diversityIsOn; }
    void setDiversityIsOn(bool v) { m_diversityIsOn = v; }
    bool hasTRDetection() const { return m_hasTRDetection; }
    void setHasTRDetection(bool v) { m_hasTRDetection = v; }
    bool hasTextDecode() const { return m_hasTextDecode; }
    void setHasTextDecode(bool v) { m_hasTextDecode = v; }
    bool hasPanadapter() const { return m_hasPanadapter; }
    void setHasPanadapter(bool v) { m_hasPanadapter = v; }
    const QString& subreceiverStateLabel() const { return m_subLabel; }
    void setSubreceiverStateLabel(const QString& s) { m_subLabel = s; }

    // Optional operations: each does nothing unless respondsTo() answers yes for it.
    virtual bool respondsTo(RadioOp) const { return false; }
    // The panadapter side, or nullptr for a radio without one.
    virtual PanadapterProtocol* panadapter() { return nullptr; }

    virtual void stepMainAttenuatorUp() {}
    virtual void stepMainAttenuatorDown() {}
    virtual void stepBandwidthUp() {}
    virtual void stepBandwidthDown() {}
    virtual void stepMainGainUp() {}
    virtual void stepMainGainDown() {}
    virtual double passbandOffset(int vfo) { return 0; }
    virtual double passbandWidth(int vfo) { return 0; }
    virtual double txOffset(int vfo) { return 0; }
    virtual void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) {}
    virtual void changePounceReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) {}
    virtual void changeModeToCW() {}
    virtual void changeModeToSSB() {}
    virtual void changeModeToFSK() {}
    virtual void changeModeToPSK() {}
    virtual void changeModeToData() {}
    virtual void changeModeToFM() {}
    virtual void changeBand(int band) {}
    virtual bool hasBand(int band) const { return false; }
    virtual void transmitMode() {}
    virtual void receiveMode() {}
    virtual void ritXitClear() {}
    virtual void ritXitUp() {}
    virtual void ritXitDown() {}
    virtual void ritXitReverse() {}
    virtual void toggleRIT() {}
    virtual void toggleXIT() {}
    virtual void turnRitOff() {}
    virtual void vfoBToA() {}
    virtual void vfoAToB() {}
    virtual void toggleSplit() {}
    virtual void vfoAUp() {}
    virtual void vfoBUp() {}
    virtual void vfoADown() {}
    virtual void vfoBDown() {}
    virtual void vfoReverse() {}
    virtual void toggleSpotTone() {}
    virtual bool playDVRMessage(int playID) { return false; }
    virtual void recordDVRMessage(int messageNumber) {}
    virtual void saveDVRRecording() {}
    virtual void cancelDVRRecording() {}
    virtual void toggleRXInput() {}
    virtual void toggleRXOutput() {}
    virtual bool hasRXFilterWidthControl() const { return false; }
    virtual void narrowRXFilter() {}
    virtual void widenRXFilter() {}
    virtual void muteAudio(bool mute) {}
    virtual void subRxOn() {}
    virtual void subRxOff() {}
    virtual void toggleSubReceiver() {}
    virtual void toggleMainRXAntenna() {}
    virtual void toggleSubRXAntenna() {}
    virtual void toggleCWSplitPileupMode() {}
    virtual void diversityOn() {}
    virtual void diversityOff() {}
    virtual void toggleDiversity() {}
    virtual void stopTransmitting() {}
    virtual void changeSetPower(const QVariant& watts) {}
    virtual void transmitFocusDidChange(int focus) {}
    virtual void changeDiversityForBand(int band) {}
    virtual void subModeDidChange(int subMode) {}
    virtual void swapRadioIsAboutToBeDone() {}
    virtual void sendDataMessage(const QString& text) {}
    virtual void sendDataString(const QString& text) {}
    virtual void changeP3TrackingMode(int mode) {}
    virtual void changeSpanMode(int preset) {}
    virtual bool hasAttenuatorStepping() const { return false; }
    virtual bool isPlayingDVRMessage() const { return false; }
    virtual bool hasDVRPlayRepeat() const { return false; }

protected:
    RadioDelegate* m_delegate = nullptr;
    QString m_typeName;
    qint64 m_which = 0;
    quint64 m_mainRx = 0;
    quint64 m_subRx = 0;
    quint64 m_tx = 0;
    quint64 m_mode = 0;
    QVariant m_power;
    bool m_isTransmitting = false;
    bool m_hasDVR = false;
    bool m_hasSubReceiver = false;
    bool m_subReceiverIsOn = false;
    bool m_hasDiversity = false;
    bool m_diversityIsOn = false;
    bool m_hasTRDetection = false;
    bool m_hasTextDecode = false;
    bool m_hasPanadapter = false;
    QString m_subLabel;
};
