/*
 * Turns MIDI messages from the knob controller into delegate calls. deviceSentMidiEvent sorts an
 * event by kind: a note-off goes to noteOff, which works out switch, knob mode and tap or hold
 * from the note number, and a control change goes to controlChange, which looks up the knob mode's
 * personality to choose between slider and wheel. The personality table is filled by the
 * constructor or by decodeFields, and both do so before connecting. Raw numbers from messages and
 * archives pass through the FromRaw functions, which give nothing for a number outside their
 * ranges.
 */
#include "devices/accessories/CTR2MIDI.h"

#include <QCborArray>
#include <QLoggingCategory>

#include "io/DeviceArchive.h"
#include "io/MidiEventView.h"

namespace {
const QString kPersonalitiesKey = QStringLiteral("knobPersonalities");

// A stored raw value; -1 for anything that is not a small integer.
int rawValue(const QCborValue& v)
{
    // The bounds are checked on the 64-bit value before it is narrowed to int; -1 then falls
    // outside the ranges of both knobModeFromRaw and personalityFromRaw.
    if (!v.isInteger() || v.toInteger() < 0 || v.toInteger() > 1000)
        return -1;
    return int(v.toInteger());
}
} // namespace

std::optional<CTR2MIDI::Button> CTR2MIDI::buttonFromRaw(int raw)
{
    // Raw values 7 to 39 name no switch, so a cast without this check would make a Button outside
    // the enum's names.
    if ((raw >= 1 && raw <= 6) || (raw >= 40 && raw <= 55))
        return Button(raw);
    return std::nullopt;
}

std::optional<CTR2MIDI::ButtonState> CTR2MIDI::buttonStateFromRaw(int raw)
{
    if (raw == 0 || raw == 1)
        return ButtonState(raw);
    return std::nullopt;
}

std::optional<CTR2MIDI::KnobMode> CTR2MIDI::knobModeFromRaw(int raw)
{
    if (raw >= 100 && raw <= 115)
        return KnobMode(raw);
    return std::nullopt;
}

std::optional<CTR2MIDI::EncoderPersonality> CTR2MIDI::personalityFromRaw(int raw)
{
    if (raw >= 0 && raw <= 4)
        return EncoderPersonality(raw);
    return std::nullopt;
}

const QList<CTR2MIDI::KnobMode>& CTR2MIDI::allKnobModes()
{
    static const QList<KnobMode> modes = [] {
        QList<KnobMode> m;
        for (int raw = 100; raw <= 115; ++raw)
            m.append(KnobMode(raw));
        return m;
    }();
    return modes;
}

const QList<CTR2MIDI::EncoderPersonality>& CTR2MIDI::allPersonalities()
{
    static const QList<EncoderPersonality> all{EncoderPersonality::Button, EncoderPersonality::SliderA,
                                               EncoderPersonality::SliderB, EncoderPersonality::WheelA,
                                               EncoderPersonality::WheelB};
    return all;
}

QString CTR2MIDI::text(Button b)
{
    return QStringLiteral("SW%1").arg(int(b));
}

QString CTR2MIDI::text(ButtonState s)
{
    return s == ButtonState::Tapped ? QStringLiteral("Tap") : QStringLiteral("Hold");
}

QString CTR2MIDI::text(KnobMode m)
{
    // Modes alternate between primary and secondary: 103 is position 3, which is odd and gives 3 /
    // 2 + 1 = 2, so the text is "Secondary2 (103)".
    const int position = int(m) - 100;
    return QStringLiteral("%1%2 (%3)")
        .arg(position % 2 == 0 ? QStringLiteral("Primary") : QStringLiteral("Secondary"))
        .arg(position / 2 + 1)
        .arg(int(m));
}

QString CTR2MIDI::text(WheelDirection d)
{
    return d == WheelDirection::CW ? QStringLiteral("CW") : QStringLiteral("CCW");
}

QString CTR2MIDI::text(EncoderPersonality p)
{
    switch (p) {
    case EncoderPersonality::Button: return QStringLiteral("Button");
    case EncoderPersonality::SliderA: return QStringLiteral("SliderA");
    case EncoderPersonality::SliderB: return QStringLiteral("SliderB");
    case EncoderPersonality::WheelA: return QStringLiteral("WheelA");
    case EncoderPersonality::WheelB: return QStringLiteral("WheelB");
    }
    return {};
}

MidiSettings CTR2MIDI::midiSettings()
{
    return MidiSettings{QStringLiteral("XIAO_ESP32S3"), QStringLiteral("CTR2-MIDI"), true};
}

CTR2MIDI::CTR2MIDI(bool connect)
{
    // The table comes before initialise, which may connect, so a knob message finds a personality
    // for its mode.
    for (KnobMode m : allKnobModes())
        m_personalities[m] = EncoderPersonality::WheelA;
    initialise(DeviceType::CTR2_MIDI, QStringLiteral("dial.medium"), QStringLiteral("Lynovation"),
               QStringLiteral("CTR2-MIDI"), DeviceTransportType(midiSettings()), std::nullopt, std::nullopt,
               std::nullopt, connect);
}

std::optional<CTR2MIDI::EncoderPersonality> CTR2MIDI::personality(KnobMode mode) const
{
    // A read-back table can lack modes, and controlChange drops the messages of a mode that has
    // none.
    const auto it = m_personalities.find(mode);
    return it == m_personalities.end() ? std::nullopt : std::optional(it->second);
}

QCborMap CTR2MIDI::encode()
{
    QCborMap map;
    QCborArray flat;
    // The pairs lie flat in ascending mode order, as in 100, 3, 101, 3 for two modes set to
    // WheelA.
    for (const auto& [mode, personality] : m_personalities) {
        flat.append(int(mode));
        flat.append(int(personality));
    }
    map.insert(kPersonalitiesKey, flat);
    encodeFields(map);
    return map;
}

bool CTR2MIDI::decodeFields(const QCborMap& map, QLError* error)
{
    using namespace DeviceArchive;
    QCborArray flat;
    if (!requireArray(map, kPersonalitiesKey, flat, error))
        return false;
    if (flat.size() % 2 != 0)
        return fail(error, QStringLiteral("\"knobPersonalities\" holds an odd number of values."));
    // Pairs are gathered in a local table, so an invalid one leaves the present personalities
    // untouched. A mode that appears twice keeps its last personality, and an empty array is
    // accepted and gives an empty table.
    std::map<KnobMode, EncoderPersonality> personalities;
    for (qsizetype i = 0; i < flat.size(); i += 2) {
        const auto mode = knobModeFromRaw(rawValue(flat.at(i)));
        const auto personality = personalityFromRaw(rawValue(flat.at(i + 1)));
        if (!mode || !personality)
            return fail(error, QStringLiteral("\"knobPersonalities\" holds an invalid knob mode or personality."));
        personalities[*mode] = *personality;
    }
    if (!ConnectableDevice::decodeFields(map, error))
        return false;
    // The table is in place before the connection starts, and the result of connect() does not
    // affect the decoding.
    m_personalities = std::move(personalities);
    (void)connect();
    return true;
}

void CTR2MIDI::deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef&)
{
    if (success) {
        qCInfo(log(), "CTR2-MIDI connected");
        setAvailability(ConnectedStatus::connected);
    } else {
        qCCritical(log(), "CTR2-MIDI failed to connect");
        setAvailability(ConnectedStatus::disconnected);
    }
    // The delegate is called last, after the new availability has been set.
    if (m_delegate)
        m_delegate->ctr2MidiConnectionChanged(*this);
}

void CTR2MIDI::deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&)
{
    qCInfo(log(), "CTR2-MIDI disconnected");
    setAvailability(ConnectedStatus::disconnected);
    if (m_delegate)
        m_delegate->ctr2MidiDisconnected(*this);
}

void CTR2MIDI::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    qCCritical(log(), "Should never invoke %s. Data: %s, Error: %s", "deviceSentData(data:error:transport:)",
               data.toHex(' ').constData(), error ? qUtf8Printable(error->description) : "nil");
}

void CTR2MIDI::deviceSentMidiEvent(const MidiEvent& event, const std::optional<DeviceError>&, const TransportRef&)
{
    const MidiEventView view = MidiEventView::of(event);
    switch (view.kind) {
    // Switches act on release, so the press is dropped without a log line.
    case MidiEventView::Kind::noteOn: return;
    case MidiEventView::Kind::noteOff: noteOff(view.number); return;
    case MidiEventView::Kind::controlChange: controlChange(view.number, view.value); return;
    case MidiEventView::Kind::other: break;
    }
    qCCritical(log(), "Unhandled MIDI event: %s", event.bytes.toHex(' ').constData());
}

void CTR2MIDI::noteOff(int note)
{
    qCDebug(log(), "Button released: %d", note);
    std::optional<Button> button;
    std::optional<KnobMode> mode;
    ButtonState state = ButtonState::Tapped;
    if (note >= 1 && note <= 6) {
        button = buttonFromRaw(note);
    } else if (note >= 11 && note <= 15) {
        // Held switches send their number plus 10: note 13 gives SW3 with the state Held.
        button = buttonFromRaw(note - 10);
        state = ButtonState::Held;
    } else if (note >= 40 && note <= 55) {
        // Each knob switch has its own mode: SW100L Primary1, SW100R Secondary1, … SW107R
        // Secondary8.
        button = buttonFromRaw(note);
        // Note 43 is SW101R and gives 60 + 43 = 103, Secondary2; note 55 gives 115, the last mode.
        mode = knobModeFromRaw(60 + note);
    }
    if (button && m_delegate)
        m_delegate->ctr2MidiButton(*this, *button, mode, state);
}

void CTR2MIDI::controlChange(int controller, int value)
{
    qCDebug(log(), "CC: channel: %d value: %d", controller, value);
    const std::optional<KnobMode> mode = knobModeFromRaw(controller);
    if (!mode)
        return;
    const std::optional<EncoderPersonality> p = personality(*mode);
    if (!p)
        return;
    switch (*p) {
    case EncoderPersonality::Button:
        qCCritical(log(), "Should never see a Button as part of CC event. channel=%d value=%d", controller, value);
        return;
    case EncoderPersonality::SliderA:
    case EncoderPersonality::SliderB:
        if (m_delegate)
            m_delegate->ctr2MidiSlider(*this, *mode, value);
        return;
    case EncoderPersonality::WheelA: {
        // A relative knob centred on 64.
        const WheelDirection direction = value >= 64 ? WheelDirection::CCW : WheelDirection::CW;
        // The distance from 64 is the number of steps: 70 is 6 steps CCW, 60 is 4 steps CW, and 64
        // itself is reported as CCW with 0 steps.
        const int steps = value >= 64 ? value - 64 : 64 - value;
        if (m_delegate)
            m_delegate->ctr2MidiWheel(*this, *mode, direction, steps);
        return;
    }
    // This personality carries direction alone: 1 is CW, other values are CCW, and the step count
    // passed on is 0.
    case EncoderPersonality::WheelB:
        if (m_delegate)
            m_delegate->ctr2MidiWheel(*this, *mode, value == 1 ? WheelDirection::CW : WheelDirection::CCW, 0);
        return;
    }
}
