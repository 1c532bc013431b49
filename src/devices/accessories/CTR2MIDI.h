#pragma once
// The Lynovation CTR2-MIDI knob controller (a XIAO_ESP32S3 board seen as a MIDI source): its
// note-off messages are button releases, its control changes knob moves read by the knob
// mode's personality. Everything it does reaches its delegate; the base's event handlers are
// not told.
#include <QString>

#include <map>
#include <optional>

#include "devices/ConnectableDevice.h"

class CTR2MIDIDelegate;

class CTR2MIDI : public ConnectableDevice {
public:
    // The raw value of a switch is its note number; SW162L stands where SW106L would.
    enum class Button {
        SW1 = 1, SW2 = 2, SW3 = 3, SW4 = 4, SW5 = 5, SW6 = 6,
        SW100L = 40, SW100R = 41, SW101L = 42, SW101R = 43, SW102L = 44, SW102R = 45,
        SW103L = 46, SW103R = 47, SW104L = 48, SW104R = 49, SW105L = 50, SW105R = 51,
        SW162L = 52, SW106R = 53, SW107L = 54, SW107R = 55,
    };
    enum class ButtonState { Tapped = 0, Held = 1 };
    // The raw value is the controller number: Primary1 100, Secondary1 101, … Secondary8 115.
    enum class KnobMode {
        Primary1 = 100, Secondary1, Primary2, Secondary2, Primary3, Secondary3, Primary4, Secondary4,
        Primary5, Secondary5, Primary6, Secondary6, Primary7, Secondary7, Primary8, Secondary8,
    };
    enum class WheelDirection { CW, CCW };
    enum class EncoderPersonality { Button = 0, SliderA = 1, SliderB = 2, WheelA = 3, WheelB = 4 };

    static std::optional<Button> buttonFromRaw(int raw);
    static std::optional<ButtonState> buttonStateFromRaw(int raw);
    static std::optional<KnobMode> knobModeFromRaw(int raw);
    static std::optional<EncoderPersonality> personalityFromRaw(int raw);
    static WheelDirection wheelDirection(bool clockwise) { return clockwise ? WheelDirection::CW : WheelDirection::CCW; }
    static const QList<KnobMode>& allKnobModes();
    static const QList<EncoderPersonality>& allPersonalities();
    static QString text(Button b);             // "SW" and the raw value: "SW40"
    static QString text(ButtonState s);        // "Tap", "Hold"
    static QString text(KnobMode m);           // "Primary1 (100)"
    static QString text(WheelDirection d);     // "CW", "CCW"
    static QString text(EncoderPersonality p); // "WheelA"

    explicit CTR2MIDI(bool connect = false);
    explicit CTR2MIDI(DecodingTag tag) : ConnectableDevice(tag) {}
    const char* className() const override { return "CTR2MIDI"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override { return {DeviceTransportType::TypeID::midi}; }
    static MidiSettings midiSettings();

    // Not owned: the owner sets itself and clears it before it goes.
    CTR2MIDIDelegate* delegate() const { return m_delegate; }
    void setDelegate(CTR2MIDIDelegate* delegate) { m_delegate = delegate; }
    std::optional<EncoderPersonality> personality(KnobMode mode) const;

    // "knobPersonalities" (mode and personality raw values in turn), then the base's keys.
    QCborMap encode() override;

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;
    void deviceSentMidiEvent(const MidiEvent& event, const std::optional<DeviceError>& error,
                             const TransportRef& transport) override;

protected:
    // A read-back device connects at once.
    bool decodeFields(const QCborMap& map, QLError* error) override;

private:
    void noteOff(int note);
    void controlChange(int controller, int value);

    std::map<KnobMode, EncoderPersonality> m_personalities;
    CTR2MIDIDelegate* m_delegate = nullptr;
};

// What the controller tells its owner, on the main thread.
class CTR2MIDIDelegate {
public:
    virtual ~CTR2MIDIDelegate() = default;
    // After every connection attempt, successful or not.
    virtual void ctr2MidiConnectionChanged(CTR2MIDI& device) = 0;
    virtual void ctr2MidiDisconnected(CTR2MIDI& device) = 0;
    virtual void ctr2MidiButton(CTR2MIDI& device, CTR2MIDI::Button button, std::optional<CTR2MIDI::KnobMode> mode,
                                CTR2MIDI::ButtonState state) = 0;
    virtual void ctr2MidiWheel(CTR2MIDI& device, CTR2MIDI::KnobMode mode, CTR2MIDI::WheelDirection direction,
                               int steps) = 0;
    virtual void ctr2MidiSlider(CTR2MIDI& device, CTR2MIDI::KnobMode mode, int value) = 0;
};
