#pragma once
// The Elecraft K-Pod: a USB HID tuning knob with eight function buttons (tap and hold), a
// three-position rocker, four LEDs, three auxiliary outputs and a beeper. It speaks only when
// asked: the device polls it with Update commands, one eight-byte output report per queue
// step, and decodes its answers into reports to the delegate and, when enabled, MIDI messages
// on a virtual output named "KPod". Settings reach the K-Pod only when they change.
//
// Everything runs on the main thread: the transport delivers there and the timers come from
// Clock::shared().
#include <QList>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <optional>

#include "devices/ConnectableDevice.h"
#include "platform/Clock.h"

class KPodDelegate;

class KPod : public ConnectableDevice {
public:
    enum class Command : char {
        Update = 'u', GetID = '=', GetVersion = 'v', JumpToBootloader = 'b', Reset = 'r', Configure = 'C',
        LedAuxCtl = 'O', BeepCtl = 'Z', NoUpdate = '\0',
    };
    static std::optional<Command> commandFromByte(char byte);
    static QString text(Command command); // the case name

    struct CmdPkt {
        Command cmd = Command::Update;
        bool force = false; // a forced Update is never folded into the one before it
        std::array<quint8, 7> data{};
        // "CMD=Update, FORCE=false, DATA=[0x00, …]"
        QString description() const;
        bool operator==(const CmdPkt&) const = default;
    };

    enum class ButtonState { Tapped = 0, Held = 1, Inactive = 2 };
    static QString text(ButtonState s); // "Tap", "Hold", "Released"
    enum class RockerState : quint8 { Center = 0, Right = 1, Left = 2 };
    static QString text(RockerState s); // "VFO B", "RIT/XIT", "VFO A"

    enum class EncoderCountsPerRev : quint8 { Count100 = 1, Count200 = 0, Count400 = 2, Count800 = 3 };
    enum class BeepFreq : quint8 { Freq1000Hz = 0, Freq1500Hz = 1, Freq2000Hz = 2, Freq500Hz = 3 };
    enum class BeepVolume : quint8 { Low = 0, Medium = 1, High = 2 };
    enum class MuteEnable : quint8 { Unmuted = 0, Muted = 1 };
    enum class LEDControl : quint8 { Software = 0, Rocker = 1 };
    static QString text(EncoderCountsPerRev v); // "100" … "800"
    static QString text(BeepFreq v);            // "1kHz", "1.5kHz", "2kHz", "500Hz"
    static QString text(BeepVolume v);          // "Low", "Medium", "High"
    static QString text(MuteEnable v);          // "Unmuted", "Muted"
    static QString text(LEDControl v);          // "Software", "Rocker"

    static constexpr double ProcessInterval = 0.1;
    static constexpr double PostTicksInterval = 0.05;
    static constexpr int midiControllerID = 102;
    static constexpr int midiKnobCCWChannel = 0;
    static constexpr int midiKnobCWChannel = 1;
    static constexpr int midiRockerChannel = 2;
    static constexpr int midiButtonTapChannel = 0;
    static constexpr int midiButtonHoldChannel = 1;
    static constexpr int midiButtonBaseNote = 60;
    static inline const QString midiOutputName = QStringLiteral("KPod");

    // Vendor 0x04D8, product 0xF12D, usage page 0xFF00, usage 1, reporting on the main queue.
    static UsbSettings usbSettings() { return UsbSettings{0x04D8, 0xF12D, 0xFF00, 1, true}; }

    explicit KPod(bool connect = false, std::optional<bool> enableMIDI = std::nullopt);
    explicit KPod(DecodingTag tag);
    ~KPod() override;
    const char* className() const override { return "KPod"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override { return {DeviceTransportType::TypeID::usb}; }

    // Not owned: the owner sets itself and clears it before it goes.
    KPodDelegate* delegate() const { return m_delegate; }
    void setDelegate(KPodDelegate* delegate) { m_delegate = delegate; }
    bool enableMIDI() const { return m_enableMIDI; }
    void setEnableMIDI(bool on) { m_enableMIDI = on; } // read at the next connection
    bool midiEnabled() const { return m_enableMIDI; }

    const std::deque<CmdPkt>& commandQueue() const { return m_queue; }
    std::optional<QString> firmwareVersion() const { return m_firmwareVersion; }
    ButtonState button(int index) const { return m_buttons.at(size_t(index)); }
    qint16 encoderTicks() const { return m_encoderTicks; }
    RockerState rocker() const { return m_rocker; }

    // Settings; a change queues the command that carries it.
    QList<bool> leds() const { return m_leds; }
    void setLeds(const QList<bool>& leds);
    QList<bool> aux() const { return m_aux; }
    void setAux(const QList<bool>& aux);
    LEDControl ledctl() const { return m_ledctl; }
    void setLedctl(LEDControl v);
    MuteEnable muted() const { return m_muted; }
    void setMuted(MuteEnable v);
    EncoderCountsPerRev scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(EncoderCountsPerRev v);
    BeepFreq beepFrequency() const { return m_beepFrequency; }
    void setBeepFrequency(BeepFreq v);
    BeepVolume beepVolume() const { return m_beepVolume; }
    void setBeepVolume(BeepVolume v);
    quint8 beepDuration() const { return m_beepDuration; }
    void setBeepDuration(quint8 v);
    quint8 ledMask() const;
    void setLedMask(quint8 mask);
    quint8 auxMask() const;
    void setAuxMask(quint8 mask);

    // "D1" … "D4" and the four LEDs.
    std::pair<QStringList, QList<bool>> ledStates() const override;
    // Exactly four states, applied through ledMask (at most one packet).
    bool setLedStates(const QList<bool>& states) override;

    static CmdPkt makePacket(Command command);
    static CmdPkt makeLedAuxPacket(LEDControl ledctl, const QList<bool>& leds, const QList<bool>& aux);
    static CmdPkt makeConfigurePacket(EncoderCountsPerRev scaleFactor, MuteEnable muted);
    static CmdPkt makeBeepPacket(BeepFreq frequency, BeepVolume volume, quint8 duration);

    void reset();
    // Timer actions: a poll, one queue step (which makes the poll itself), one tick post.
    void pollForKPodStatus();
    void processCommandQueue();
    void postTicksToDelegate();
    void enqueue(const CmdPkt& packet);

    // Lets the K-Pod go; the disconnection steps run also when the link does not report it.
    bool disconnect() override;

    using ConnectableDevice::send;
    void send(const CmdPkt& packet);
    void processReport(const QByteArray& report);

    // The seven setting keys, the base's keys beside them, and the base's keys again in "super".
    QCborMap encode() override;

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;

protected:
    // Reads the settings without queueing anything, then connects.
    bool decodeFields(const QCborMap& map, QLError* error) override;

private:
    void startMIDI();
    void sendMidi(const QByteArray& bytes, const char* failure, bool* ok = nullptr);
    void midiButton(int index, ButtonState state);
    void midiRocker(RockerState state);
    void addTicks(int delta);
    // A poll before the packets queued since the last step and one after them, unless a
    // plain Update stands there already: the polls a 1 kHz timer would have made, folded.
    void insertPolls();

    std::deque<CmdPkt> m_queue;
    qsizetype m_queuedBeforeLastStep = 0;
    KPodDelegate* m_delegate = nullptr;
    std::unique_ptr<Timer> m_processTimer;
    std::unique_ptr<Timer> m_postTicksTimer;
    bool m_enableMIDI = true;
    std::optional<QString> m_firmwareVersion;
    std::array<ButtonState, 8> m_buttons;
    qint16 m_encoderTicks = 0;
    RockerState m_rocker = RockerState::Left;
    QList<bool> m_aux{false, false, false};
    QList<bool> m_leds{false, false, false, false};
    LEDControl m_ledctl = LEDControl::Software;
    MuteEnable m_muted = MuteEnable::Muted;
    EncoderCountsPerRev m_scaleFactor = EncoderCountsPerRev::Count200;
    BeepFreq m_beepFrequency = BeepFreq::Freq500Hz;
    BeepVolume m_beepVolume = BeepVolume::Low;
    quint8 m_beepDuration = 0;
};

// What the K-Pod tells its owner, on the main thread.
class KPodDelegate {
public:
    virtual ~KPodDelegate() = default;
    virtual void kpodConnected(KPod& device) = 0; // before the device counts as connected
    virtual void kpodDisconnected(KPod& device) = 0;
    virtual void kpodVersionRead(KPod& device) = 0;
    virtual void kpodButton(KPod& device, int index, KPod::ButtonState state) = 0;
    virtual void kpodTicks(KPod& device, qint16 ticks) = 0;
    virtual void kpodRocker(KPod& device, KPod::RockerState state) = 0;
};
