// The package's accessory devices: the KPA500 descriptor and the CTR2-MIDI knob controller,
// the controller over the MIDI transport and a scripted MIDI system.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QLoggingCategory>

#include "DevicesTestSupport.h"
#include "devices/accessories/Amplifier.h"
#include "devices/accessories/CTR2MIDI.h"
#include "io/DeviceArchive.h"
#include "io/MIDIConnectionManager.h"
#include "support/FakeMidiBackend.h"

namespace {
using Corvane::Amplifier;
using Corvane::KPA500;
using devicetest::DiagnosticCapture;
using devicetest::drainEvents;

// ---- KPA500 ----

TEST(KPA500, IsAnElecraftAmplifierWithAMacroInputAndNoTransport)
{
    auto amp = std::make_shared<KPA500>(false);
    EXPECT_EQ(amp->deviceType(), DeviceType::Amplifier);
    EXPECT_EQ(amp->imageName(), "amplifier");
    EXPECT_EQ(amp->make(), "Elecraft");
    EXPECT_EQ(amp->model(), "KPA500");
    // No nickname was set, so this is the default one: the make and the model joined by a space.
    EXPECT_EQ(amp->nickname(), "Elecraft KPA500");
    EXPECT_EQ(amp->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    EXPECT_TRUE(amp->supportedOutputs().isEmpty());
    EXPECT_EQ(amp->transportSettings().typeID(), DeviceTransportType::TypeID::none);
    EXPECT_EQ(amp->availability(), ConnectedStatus::disconnected);
    EXPECT_EQ(amp->deviceClass(), "Corvane.KPA500");
}

TEST(KPA500, AStoredAmplifierReadsBack)
{
    // The nickname is changed first so that the read has a value to restore that a new KPA500
    // would not have by itself. Comparing the second archive with the first also covers the stored
    // fields that have no check of their own here.
    auto amp = std::make_shared<KPA500>(false);
    amp->setNickname("Shack amp");
    const QCborMap stored = amp->encode();
    QLError error;
    const std::shared_ptr<KPA500> back = ConnectableDevice::decode<KPA500>(stored, &error);
    ASSERT_NE(back, nullptr) << error.description.toStdString();
    EXPECT_EQ(back->id(), amp->id());
    EXPECT_EQ(back->nickname(), "Shack amp");
    EXPECT_EQ(back->model(), "KPA500");
    EXPECT_EQ(back->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    EXPECT_EQ(back->encode(), stored);

    // A stored device of another class is refused, not read as an amplifier.
    QCborMap other = stored;
    // Only the class name differs from the archive that was just read, so the null result can come
    // from nothing else.
    other.insert(QStringLiteral("deviceClass"), QStringLiteral("Corvane.KAT500"));
    EXPECT_EQ(ConnectableDevice::decode<KPA500>(other, &error), nullptr);
}

TEST(AmplifierDeathTest, TheFamilyAloneCannotBeMade)
{
    // In this style the child process runs the test binary again up to the death statement instead
    // of going on from a bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Amplifier(false), "Corvane.Amplifier is a pure abstract class and shouldn't be initialized");
    // The archive is a valid KPA500 one, so the second death comes from asking for the family type
    // and not from a broken map.
    const QCborMap stored = std::make_shared<KPA500>(false)->encode();
    EXPECT_DEATH(
        {
            QLError e;
            (void)ConnectableDevice::decode<Amplifier>(stored, &e);
        },
        "Corvane.Amplifier is a pure abstract class and shouldn't be initialized");
}

// ---- CTR2-MIDI ----

struct Report {
    // One shape for every delegate call, so a test can compare a whole sequence at once. A field
    // the call does not carry stays empty, and the defaulted equality counts that: a button
    // without a mode differs from the same button with one.
    QString what;
    std::optional<CTR2MIDI::Button> button;
    std::optional<CTR2MIDI::KnobMode> mode;
    std::optional<CTR2MIDI::ButtonState> state;
    std::optional<CTR2MIDI::WheelDirection> direction;
    int number = 0; // steps or slider value
    bool operator==(const Report&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Report. Empty fields are left out but the number is always printed: a connection report reads
// "connection 0".
void PrintTo(const Report& r, std::ostream* os)
{
    *os << r.what.toStdString();
    if (r.button)
        *os << " " << CTR2MIDI::text(*r.button).toStdString();
    if (r.mode)
        *os << " " << CTR2MIDI::text(*r.mode).toStdString();
    if (r.state)
        *os << " " << CTR2MIDI::text(*r.state).toStdString();
    if (r.direction)
        *os << " " << CTR2MIDI::text(*r.direction).toStdString();
    *os << " " << r.number;
}

// Keeps the calls in order of arrival. The tests read the list only after settle(), when the
// queued deliveries are done.
class Ctr2Reports : public CTR2MIDIDelegate {
public:
    void ctr2MidiConnectionChanged(CTR2MIDI&) override { reports.push_back({"connection"}); }
    void ctr2MidiDisconnected(CTR2MIDI&) override { reports.push_back({"disconnected"}); }
    void ctr2MidiButton(CTR2MIDI&, CTR2MIDI::Button b, std::optional<CTR2MIDI::KnobMode> m,
                        CTR2MIDI::ButtonState s) override
    {
        // The mode is passed on as it came: empty for a plain button such as SW3, set for the
        // switch of a knob.
        reports.push_back({"button", b, m, s});
    }
    void ctr2MidiWheel(CTR2MIDI&, CTR2MIDI::KnobMode m, CTR2MIDI::WheelDirection d, int steps) override
    {
        // The values go in by position (what, button, mode, state, direction, number), so the
        // empty ones hold the places of the button and the state.
        reports.push_back({"wheel", std::nullopt, m, std::nullopt, d, steps});
    }
    void ctr2MidiSlider(CTR2MIDI&, CTR2MIDI::KnobMode m, int value) override
    {
        reports.push_back({"slider", std::nullopt, m, std::nullopt, std::nullopt, value});
    }
    std::vector<Report> reports;
};

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
// The channel, 0 to 15, fills the low four bits of the status byte: cc(103, 64, 5) gives B5 67 40.
QByteArray cc(int controller, int value, int channel = 0)
{
    return bytes({0xB0 | channel, controller, value});
}
QByteArray noteOff(int note)
{
    return bytes({0x80, note, 0});
}
// The velocity must not be 0, because MIDI reads a note on with velocity 0 as a note off, and the
// tests need the two apart.
QByteArray noteOn(int note)
{
    return bytes({0x90, note, 100});
}

using CTR2 = CTR2MIDI;

// Runs each test against a scripted MIDI system. The shared connection manager is replaced before
// any device is made and put back after the devices have disconnected.
class Ctr2Midi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rules are global to the process, so TearDown clears them again.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true"));
        previous = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(backend));
        // The name has to equal the source name in the device's own MIDI settings, which
        // IdentityAndMidiSettings checks.
        xiao = backend->addSource("XIAO_ESP32S3", false);
    }
    void TearDown() override
    {
        for (auto& d : devices) {
            // The delegate goes first, so that the disconnect below reports nothing to it.
            d->setDelegate(nullptr);
            d->disconnect();
        }
        // Work still queued by the disconnects finishes while the scripted manager is the shared
        // one.
        settle();
        MIDIConnectionManager::setShared(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static void settle()
    {
        // The order matters: work on the MIDI queue can post events to this thread, and draining
        // first would miss them.
        DelegateQueues::midi()->waitForIdle();
        drainEvents();
    }
    std::shared_ptr<CTR2MIDI> connected(std::shared_ptr<CTR2MIDI> d)
    {
        d->setDelegate(&delegate);
        devices.push_back(d);
        // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function
        // returning void.
        EXPECT_TRUE(d->connect());
        settle();
        EXPECT_EQ(d->availability(), ConnectedStatus::connected);
        // Drops the report of connecting, so a test sees only what its own messages cause.
        delegate.reports.clear();
        return d;
    }
    // The device read back from a default device's archive whose map is changed by rows of
    // (mode, personality).
    std::shared_ptr<CTR2MIDI> stored(const QList<std::pair<CTR2::KnobMode, CTR2::EncoderPersonality>>& changes)
    {
        QCborMap map = CTR2MIDI(false).encode();
        // The array is flat, each mode followed by its personality, hence the step of two. For
        // {Primary1, Button} the loop finds 100 and overwrites the number after it.
        QCborArray flat = map.value(QStringLiteral("knobPersonalities")).toArray();
        for (const auto& [mode, personality] : changes)
            for (qsizetype i = 0; i < flat.size(); i += 2)
                if (flat.at(i).toInteger() == int(mode))
                    flat[i + 1] = int(personality);
        // toArray() gave a copy, so the map keeps its old personalities until the array is put
        // back.
        map.insert(QStringLiteral("knobPersonalities"), flat);
        QLError error;
        auto d = ConnectableDevice::decode<CTR2MIDI>(map, &error);
        EXPECT_NE(d, nullptr) << error.description.toStdString();
        // No connect() here, as reading back already connects. On a failed read the null goes to
        // the caller, which has to check it.
        if (d) {
            d->setDelegate(&delegate);
            devices.push_back(d);
            settle();
            delegate.reports.clear();
        }
        return d;
    }
    void play(const QList<QByteArray>& messages)
    {
        backend->send(xiao, messages);
        settle();
    }

    std::shared_ptr<FakeMidiBackend> backend = std::make_shared<FakeMidiBackend>();
    std::shared_ptr<MIDIConnectionManager> previous;
    MidiSource xiao;
    Ctr2Reports delegate;
    // Holds a reference to each device, so TearDown can still reach it when the test's own pointer
    // is gone.
    std::vector<std::shared_ptr<CTR2MIDI>> devices;
};

TEST_F(Ctr2Midi, IdentityAndMidiSettings)
{
    CTR2MIDI d(false);
    EXPECT_EQ(d.deviceType(), DeviceType::CTR2_MIDI);
    EXPECT_EQ(d.imageName(), "dial.medium");
    EXPECT_EQ(d.make(), "Lynovation");
    EXPECT_EQ(d.model(), "CTR2-MIDI");
    EXPECT_EQ(d.nickname(), "Lynovation CTR2-MIDI");
    EXPECT_EQ(d.transportSettings().midiSettings(),
              std::optional(MidiSettings{QStringLiteral("XIAO_ESP32S3"), QStringLiteral("CTR2-MIDI"), true}));
    EXPECT_EQ(d.supportedTransportTypes(), QList{DeviceTransportType::TypeID::midi});
    for (CTR2::KnobMode m : CTR2::allKnobModes())
        EXPECT_EQ(d.personality(m), CTR2::EncoderPersonality::WheelA);
    // The texts are not always the enumerator names: SW100L reads SW40, Held reads Hold, and a
    // mode adds its controller number.
    EXPECT_EQ(CTR2::text(CTR2::Button::SW100L), "SW40");
    EXPECT_EQ(CTR2::text(CTR2::KnobMode::Secondary8), "Secondary8 (115)");
    EXPECT_EQ(CTR2::text(CTR2::ButtonState::Held), "Hold");
    // 7 lies in a gap between the buttons; 116 is one past the last mode, 115.
    EXPECT_FALSE(CTR2::buttonFromRaw(7).has_value());
    EXPECT_FALSE(CTR2::knobModeFromRaw(116).has_value());
}

TEST_F(Ctr2Midi, DefaultWheelsTurnByTheirDistanceFromTheCentre)
{
    auto d = connected(std::make_shared<CTR2MIDI>(false));
    // The centre is 64: 70 is 6 steps counter-clockwise, 60 is 4 clockwise. The centre itself
    // still reports, as counter-clockwise with 0 steps, and channel 5 is heard like channel 0.
    play({cc(100, 70), cc(100, 60), cc(103, 64, 5)});
    const std::vector<Report> expected{
        {"wheel", std::nullopt, CTR2::KnobMode::Primary1, std::nullopt, CTR2::WheelDirection::CCW, 6},
        {"wheel", std::nullopt, CTR2::KnobMode::Primary1, std::nullopt, CTR2::WheelDirection::CW, 4},
        {"wheel", std::nullopt, CTR2::KnobMode::Secondary2, std::nullopt, CTR2::WheelDirection::CCW, 0},
    };
    EXPECT_EQ(delegate.reports, expected);
}

TEST_F(Ctr2Midi, StoredPersonalitiesReadTheKnobsTheirWay)
{
    auto d = stored({{CTR2::KnobMode::Secondary1, CTR2::EncoderPersonality::WheelB},
                     {CTR2::KnobMode::Primary2, CTR2::EncoderPersonality::SliderA},
                     {CTR2::KnobMode::Primary1, CTR2::EncoderPersonality::Button}});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->availability(), ConnectedStatus::connected); // reading back connects
    DiagnosticCapture log;
    // WheelB takes only the direction from the value, 1 clockwise and 127 counter-clockwise, and
    // reports 0 steps. SliderA hands the value on unchanged. A knob set to Button has no meaning
    // for a controller message, so 70 is logged and not reported.
    play({cc(101, 1), cc(101, 127), cc(102, 127), cc(100, 70)});
    const std::vector<Report> expected{
        {"wheel", std::nullopt, CTR2::KnobMode::Secondary1, std::nullopt, CTR2::WheelDirection::CW, 0},
        {"wheel", std::nullopt, CTR2::KnobMode::Secondary1, std::nullopt, CTR2::WheelDirection::CCW, 0},
        {"slider", std::nullopt, CTR2::KnobMode::Primary2, std::nullopt, std::nullopt, 127},
    };
    EXPECT_EQ(delegate.reports, expected);
    EXPECT_EQ(log.count("Should never see a Button as part of CC event. channel=100 value=70"), 1);
}

TEST_F(Ctr2Midi, ButtonsAreTheirReleases)
{
    auto d = connected(std::make_shared<CTR2MIDI>(false));
    DiagnosticCapture log;
    // Note 3 released is a tap of SW3 and note 13 its hold. The press, the other notes and the
    // controllers on either side of 100 to 115 give no report.
    play({noteOff(3), noteOff(13), noteOn(3), noteOff(7), noteOff(16), noteOff(39), noteOff(56), cc(99, 1), cc(116, 1)});
    const std::vector<Report> expected{
        {"button", CTR2::Button::SW3, std::nullopt, CTR2::ButtonState::Tapped},
        {"button", CTR2::Button::SW3, std::nullopt, CTR2::ButtonState::Held},
    };
    EXPECT_EQ(delegate.reports, expected);
    EXPECT_EQ(log.captured().count("Button released: 3"), 1);
    EXPECT_EQ(log.count("Unhandled MIDI event"), 0);
}

TEST_F(Ctr2Midi, EachKnobSwitchReportsItsOwnMode)
{
    auto d = connected(std::make_shared<CTR2MIDI>(false));
    QList<QByteArray> notes;
    // Switch notes 40 to 55 run in step with modes 100 to 115, so the mode is the note plus 60:
    // note 47 belongs to mode 107.
    for (int note = 40; note <= 55; ++note)
        notes << noteOff(note);
    play(notes);
    // Fatal, because the loop below indexes sixteen reports.
    ASSERT_EQ(delegate.reports.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(delegate.reports[size_t(i)].button, CTR2::buttonFromRaw(40 + i));
        EXPECT_EQ(delegate.reports[size_t(i)].mode, CTR2::knobModeFromRaw(100 + i));
        EXPECT_EQ(delegate.reports[size_t(i)].state, CTR2::ButtonState::Tapped);
    }
}

TEST_F(Ctr2Midi, OtherMessagesAndRawDataOnlyLog)
{
    auto d = connected(std::make_shared<CTR2MIDI>(false));
    DiagnosticCapture log;
    play({QByteArray::fromHex("e00040")}); // pitch bend
    EXPECT_EQ(log.count("Unhandled MIDI event: "), 1);
    // Called directly, since the messages played here do not come in this way. It must only log
    // and leave the connection up.
    d->deviceSentData("xyz", std::nullopt, nullptr);
    EXPECT_EQ(log.count("Should never invoke deviceSentData(data:error:transport:)"), 1);
    EXPECT_TRUE(delegate.reports.empty());
    EXPECT_EQ(d->availability(), ConnectedStatus::connected);
}

TEST_F(Ctr2Midi, ConnectionChangesReachTheDelegateOnly)
{
    // Not made through connected(), which would clear the connection report this test expects.
    auto d = std::make_shared<CTR2MIDI>(false);
    int handled = 0;
    d->addEventHandler(DeviceTransportEvent::connected, [&](const ConnectableEventInfo&) { ++handled; });
    d->addEventHandler(DeviceTransportEvent::disconnected, [&](const ConnectableEventInfo&) { ++handled; });
    d->setDelegate(&delegate);
    devices.push_back(d);
    DiagnosticCapture log;
    EXPECT_TRUE(d->connect());
    settle();
    EXPECT_EQ(d->availability(), ConnectedStatus::connected);
    // The source vanishes without a disconnect() call, as when the controller is unplugged.
    backend->removeSource(xiao);
    settle();
    EXPECT_EQ(d->availability(), ConnectedStatus::disconnected);
    const std::vector<Report> expected{{"connection"}, {"disconnected"}};
    EXPECT_EQ(delegate.reports, expected);
    EXPECT_EQ(log.count("CTR2-MIDI connected"), 1);
    EXPECT_EQ(log.count("CTR2-MIDI disconnected"), 1);
    // Both handlers were registered before connecting, so the zero shows that this device does not
    // pass these events to them.
    EXPECT_EQ(handled, 0);
}

TEST_F(Ctr2Midi, ArchiveHoldsThirtyTwoNumbersAndNeedsThem)
{
    const QCborMap map = CTR2MIDI(false).encode();
    const QCborArray flat = map.value(QStringLiteral("knobPersonalities")).toArray();
    // Sixteen modes with one personality each. Fatal, because the loop reads in pairs.
    ASSERT_EQ(flat.size(), 32);
    for (qsizetype i = 0; i < flat.size(); i += 2) {
        EXPECT_TRUE(CTR2::knobModeFromRaw(int(flat.at(i).toInteger())).has_value());
        // 3 is the stored number of WheelA, the default of every knob.
        EXPECT_EQ(flat.at(i + 1).toInteger(), 3);
    }
    // Broken maps fail the whole read.
    const QList<QCborValue> broken{QCborValue(), QCborArray{100}, QCborArray{100, 9}, QCborArray{99, 3},
                                   QCborArray{100, "WheelA"}, QCborValue(12)};
    // In turn: no entry, a mode without its personality, personality 9, mode 99 just below the
    // first, text for a number, and a number for the array.
    for (const QCborValue& v : broken) {
        QCborMap m = map;
        // A default QCborValue is undefined and stands here for taking the key out altogether.
        if (v.isUndefined())
            m.remove(QStringLiteral("knobPersonalities"));
        else
            m.insert(QStringLiteral("knobPersonalities"), v);
        // New for each map, so a description left by the one before cannot satisfy the check.
        QLError error;
        EXPECT_EQ(ConnectableDevice::decode<CTR2MIDI>(m, &error), nullptr) << v.toDiagnosticNotation().toStdString();
        EXPECT_FALSE(error.description.isEmpty());
    }
}

} // namespace
