#pragma once
// An ICOM transceiver driven through the device package's CI-V rig, by a serial line or, for
// the LAN-capable models, over the ICOM network protocol. The driver never waits for the
// radio: operations queue CI-V commands on three prioritised lists that the poll timer drains
// one per tick; the driver's picture of the VFOs, split, RIT/XIT, mode and transmit state
// follows the radio's replies and the reports it sends by itself. It also feeds the rig's
// spectrum scope to the main panadapter.
#include <QList>
#include <QLoggingCategory>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

#include "devices/civ/CivCommands.h"
#include "devices/civ/CivRig.h"
#include "radio/BaseRadio.h"
#include "radio/RadioDelegate.h"
#include "radio/panadapter/PanadapterData.h"

Q_DECLARE_LOGGING_CATEGORY(lcRadioIcom) // "quorvel.RadioIcom"

enum class ICOMPollPriority : int { immediate = 0, user = 1, poll = 2, slowpoll = 20 };

// The scope frame being assembled and who wants the frames.
struct ICOMPanadapterContext {
    quint64 mainSpan = 0;
    quint64 mainCenterFrequency = 0;
    bool enabled = false;
    QList<PanadapterSubscriber*> subscribers;
    std::optional<CIV::ResponseHandlerToken> handlerToken;
    QByteArray scopeData;
    PanadapterData frame; // the delivered frame, its sample list kept from sweep to sweep
    quint8 sequenceID = 0;
    quint8 frameNumber = 1;

    void reset(bool full)
    {
        mainSpan = 0;
        mainCenterFrequency = 0;
        scopeData.clear();
        if (full) {
            frameNumber = 1;
            sequenceID = 0;
        }
    }
    void advanceSequence()
    {
        reset(false);
        sequenceID = quint8(sequenceID + 1);
    }
};

class ICOMRadio : public BaseRadio, public PanadapterProtocol, public CIV::ICOMRigDelegate {
    Q_OBJECT
public:
    // The rig of the type's model row; no rig for a name no row has. pollRate 0.0 polls at the
    // settings' interval.
    ICOMRadio(const QString& typeName, std::optional<TransportSettings> settings, int which,
              RadioDelegate* delegate, double pollRate, QObject* parent = nullptr);
    ~ICOMRadio() override;

    static qint32 defaultBaudRateForRadioType(const QString& typeName);
    // The transports an ICOM type can use, from its model row: ["udp", "serial"] for a model
    // on the network protocol, ["serial"] otherwise, none for a name of no model. The lookup
    // can be replaced (nullptr restores the rows').
    using TransportLookup = std::function<QStringList(const QString& typeName)>;
    static QStringList tranportsForRadioType(const QString& typeName);
    static void setTransportLookup(TransportLookup lookup);

    CIV::ICOMRig* icomRig() const { return m_rig.get(); }

    // Queues and poll cycle.
    void enqueue(const CIV::CommandPtr& command, ICOMPollPriority priority);
    void queuePollReads(std::optional<ICOMPollPriority> priority = std::nullopt);
    const std::deque<CIV::CommandPtr>& queue(ICOMPollPriority priority) const;
    int pollCount() const { return m_pollCount; }
    void poll() override;

    // Transactions: the outermost enter empties the poll lists, the outermost exit refills them.
    void enter();
    void exitWithError(const std::optional<QLError>& error = std::nullopt);
    bool isInTransaction() const { return m_transactionLevel > 0; }
    int transactionLevel() const { return m_transactionLevel; }
    // Runs body between enter and exit; a body that throws still closes its level, and the
    // failure goes no further.
    void withTransaction(const std::function<void()>& body);

    // The driver's picture of the radio.
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    bool ritIsOn() const { return m_ritIsOn; }
    bool xitIsOn() const { return m_xitIsOn; }
    bool splitIsOn() const { return m_splitIsOn; }
    qint64 ritXitOffset() const { return m_ritXitOffset; }
    CIV::TransceiverStatus rxTxStatus() const { return m_rxTxStatus; }
    bool initialSplitRead() const { return m_initialSplitRead; }
    static constexpr qint64 ritOffsetThreshold = 1000;
    bool isPlayingDVRMessage() const override { return m_isPlayingDVRMessage; }
    void setIsPlayingDVRMessage(bool playing) { m_isPlayingDVRMessage = playing; }

    // VFO bookkeeping.
    bool isSidebandMode() const;
    bool isSupportedFrequency(quint64 hz) const;
    void tuneVFOA(quint64 hz);
    void tuneVFOB(quint64 hz);
    void updateVFOA(quint64 hz);
    void publishFrequencies();
    void stepVFO(int vfo, bool up);
    // The radio mode of a CI-V mode (0 for none) and the first CI-V mode of a radio mode.
    static quint64 radioModeFor(CIV::Mode mode);
    static std::optional<CIV::Mode> civModeFor(quint64 radioMode);
    static std::optional<CIV::Band> bandStackBandFor(int band);

    // Radio.
    bool respondsTo(RadioOp op) const override;
    PanadapterProtocol* panadapter() override { return this; }
    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void disable() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void equalizeAB();
    void vfoAToB() override;
    void vfoBToA() override;
    void vfoReverse() override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToFM() override;
    void changeBand(int band) override;
    bool hasBand(int band) const override;
    void toggleSplit() override;
    void ritXitClear() override;
    void toggleRIT() override;
    void toggleXIT() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitReverse() override;
    void transmitMode() override;
    void receiveMode() override;
    void stopTransmitting() override;
    bool hasPlayDVRMessages() const { return hasDVR(); }
    bool playDVRMessage(int playID) override;

    // Panadapter.
    bool hasMainPan() const override;
    bool hasSubPan() const override { return false; }
    bool hasMainMiniPan() const override { return false; }
    bool hasSubMiniPan() const override { return false; }
    bool canControlPanadapter() const override { return false; }
    bool suppliesDbBinDataForType(char16_t type) const override;
    void addDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) override;
    void removeDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type) override;
    double viewXForFrequency(double hz, double width, char16_t type) const override;
    qint64 frequencyForViewX(double x, double width, char16_t type) const override;
    void changePanadapterSpan(qint64, int, int) override {}
    void changePanadapterTrackingMode(int) override {}
    // The main panadapter window shows the scope's levels from 0 dB over 60 dB.
    void updatePanadapterStatus() override;
    void toggleScopeDataWithEnable(bool enable);
    const ICOMPanadapterContext& panadapterContext() const { return m_pan; }

    // ICOMRigDelegate.
    bool acceptBroadcastPacketsFromRadio(CIV::ICOMRig&) override { return true; }
    void radioSentPacket(CIV::ICOMRig&, const CIV::CommandPtr&) override;

    // How long a read may go unanswered before it is sent once more, and how long the radio
    // may stay silent before the link counts as lost.
    static constexpr double kReadRetrySeconds = 1.0;
    static constexpr double kSilenceSeconds = 10.0;
    // How long a voice memory may take to key the transmitter.
    static constexpr double kPlayStartSeconds = 3.0;

protected:
    void radioConnected() override;
    void radioDisconnected() override;

private:
    void sendNow(const CIV::CommandPtr& command, bool retryAllowed);
    std::deque<CIV::CommandPtr>& list(ICOMPollPriority priority);
    void registerHandlers();
    void endPlay();
    void queueMode(const QString& qsoModeName, quint64 txHz);

    // Response handlers.
    bool handlerPrologue(const char* name, const CIV::BaseCommand& command) const;
    void warnAbsent(const char* name, const char* what) const;
    // A reply's field for its handler: null when the reply comes inside a transaction (it is
    // ignored there) or lacks the field (warned).
    template <CIV::FixedString Field, class C>
    const auto* handlerField(const char* name, const C& command, const char* what) const
    {
        const auto& v = command.template value<Field>();
        using Value = std::remove_cvref_t<decltype(*v)>;
        if (!handlerPrologue(name, command))
            return static_cast<const Value*>(nullptr);
        if (!v) {
            warnAbsent(name, what);
            return static_cast<const Value*>(nullptr);
        }
        return &*v;
    }
    void updateOperatingFrequency(const std::shared_ptr<CIV::Commands::ReadOpFrequency>& c);
    void updateOperatingFrequencyT(const std::shared_ptr<CIV::Commands::TransceiveFrequencyData>& c);
    void takeFrequency(quint64 hz, bool underVfoB);
    void updateOperatingMode(const std::shared_ptr<CIV::Commands::ReadOpMode>& c);
    void updateOperatingModeT(const std::shared_ptr<CIV::Commands::TransceiveMode>& c);
    void updateTransceiverStatus(const std::shared_ptr<CIV::Commands::TransceiverStatus>& c);
    void updateRitXitOffset(const std::shared_ptr<CIV::Commands::RitXitOffset>& c);
    void updateRitEnable(const std::shared_ptr<CIV::Commands::RitEnable>& c);
    void updateXitEnable(const std::shared_ptr<CIV::Commands::XitEnable>& c);
    void updateSplit(const std::shared_ptr<CIV::Commands::ReadSplitDupDD>& c);
    void updateBandStack(const std::shared_ptr<CIV::Commands::BandStackRegister>& c);
    void handleScopeData(const std::shared_ptr<CIV::Commands::ScopeData>& c);

    std::shared_ptr<CIV::ICOMRig> m_rig;
    // Gone when the radio goes: the rig may still call a completion of a request sent before.
    std::shared_ptr<bool> m_alive;
    // Reads that are already the second try of a lost read.
    std::set<const CIV::BaseCommand*> m_noRetry;
    int m_transactionLevel = 0;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    bool m_ritIsOn = false;
    bool m_xitIsOn = false;
    bool m_splitIsOn = false;
    qint64 m_ritXitOffset = 0;
    CIV::TransceiverStatus m_rxTxStatus = CIV::TransceiverStatus::RX;
    bool m_isPlayingDVRMessage = false;
    bool m_sawTxDuringPlay = false;
    qint64 m_playStartedMs = 0;
    int m_playingNumber = 0;
    bool m_initialSplitRead = true;
    int m_pollCount = 0;
    std::deque<CIV::CommandPtr> m_user, m_poll, m_slowpoll;
    ICOMPanadapterContext m_pan;
    std::vector<CIV::ResponseHandlerToken> m_handlerTokens;

    // The VFO the radio operates on, as the selections this driver sent leave it; the VFO of
    // the frequency read whose reply is being handled.
    bool m_vfoBSelected = false;
    bool m_replyUnderVfoB = false;
    // The time the radio was last heard, and whether a silence was already reported.
    qint64 m_lastHeardMs = 0;
    bool m_silenceReported = false;
};
