// Morse opcodes, their expansion into uops, and the encoder's timing, envelope and tone.
#include "AudioTestSupport.h"
#include "audio/dsp/MorseEncoder.h"
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace audiotest;

namespace {

// Runs Morse opcodes through a MorseSourceEncoder and checks the samples their uops receive. Most
// encoder tests go through encodeAll, with a parameter opcode first because it sets the speed and
// pitch for the text behind it. The encoder object keeps parameters, mute and oscillator phase
// between calls, so a test that needs a clean start makes a new one, and a test of carried state
// reuses one. Lengths are compared as whole keying units, tones by level and phase. The key-click
// filter and the editing of an opcode's text are tested directly, without an encoder.
MorseOpcodeAudioParams params(uint64_t wpm, uint64_t pitch = 600, float amplitude = 1.0f, long modelType = 17)
{
    MorseOpcodeAudioParams p;
    p.wpm = wpm;
    p.pitch = pitch;
    p.amplitude = amplitude;
    // The second argument is a fixed seed, so a model that varies over time behaves alike in each
    // run.
    p.hfModel = Model::modelForType(modelType, 7);
    return p;
}

// Encodes every uop of the opcodes in order and returns their samples, joined.
std::vector<float> encodeAll(MorseSourceEncoder& encoder, const std::vector<MorseOpcodeRef>& ops,
                             std::vector<size_t>* counts = nullptr)
{
    std::vector<float> out;
    for (const MorseOpcodeRef& op : ops)
        for (const MorseUopRef& u : op->uops()) {
            encoder.encode(u, {});
            // The count is recorded even when it is zero, so positions in counts match uops and
            // not audible characters: a parameter opcode ahead of the text takes index 0.
            if (counts)
                counts->push_back(u->sampleCount());
            // A uop may have no sample buffer, as a parameter uop does; it then adds nothing to
            // the joined output.
            if (MorseSamples s = u->samples())
                out.insert(out.end(), s->begin(), s->end());
        }
    return out;
}

// Length of a text at a given speed, taken from a fresh encoder. The parameter opcode adds no
// samples, so the result is the text alone: "E" at 20 wpm gives 4 units of 960, or 3840.
size_t textSamples(uint64_t wpm, const QString& text)
{
    MorseSourceEncoder e;
    return encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(wpm)), MorseOpcode::opcodeWithText(text)}).size();
}

// A unit is 19200 / wpm samples with the fraction dropped: 19200 / 18 = 1066.67 gives 1066. Speed
// 0 is treated as 1, hence 19200 for both.
TEST(MorseTiming, SamplesPerDitFollowTheSpeed)
{
    struct Case {
        uint64_t wpm;
        int samples;
    };
    for (const Case c : {Case{18, 1066}, Case{20, 960}, Case{25, 768}, Case{0, 19200}, Case{1, 19200}}) {
        MorseSourceEncoder e;
        encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(c.wpm))});
        EXPECT_EQ(e.samplesPerDit(), c.samples) << c.wpm << " wpm";
    }
}

TEST(MorseTiming, TextsRenderToWholeUnits)
{
    struct Case {
        const char16_t* text;
        uint64_t wpm;
        size_t units;
    };
    const Case cases[] = {
        {u"E", 20, 4},          // 1 on, 1 off, 2 more off
        {u"A B", 20, 23},       // 8 + 3 + 12: a space adds three units
        {u"E|E", 20, 9},        // "|" adds one
        {u"E\u00e9E", 20, 10},  // a character below 256 without a code adds two
        {u"", 20, 0},
        {u"E", 0, 4},           // 0 wpm keys at 1 wpm instead of dividing by zero
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Repeats the encoder's rounding: the unit is cut to whole samples before it is multiplied
        // by the number of units. Multiplying first would give other totals at speeds that do not
        // divide 19200.
        const size_t spd = size_t(19200.0f / float(std::max<uint64_t>(c.wpm, 1)));
        EXPECT_EQ(textSamples(c.wpm, text), c.units * spd) << text.toStdString() << " at " << c.wpm;
    }
}

// In a stream each digit lasts one unit, 1 for key down and 0 for key up. A dot is "1" and a dash
// "111", each followed by "0", and "00" closes the character, so "A" is 10 + 1110 + 00, eight
// units. Upper and lower case share a stream.
TEST(MorseTiming, JoinedSignsAndTheTable)
{
    struct Case {
        char16_t c;
        const char* stream;
    };
    const Case cases[] = {
        {u':', "1110101110111010" "00"}, // -.--.
        {u'(', "1110101110111010" "00"},
        {u'<', "10111010111010" "00"},   // .-.-.
        {u'a', "10111000"},
        {u'A', "10111000"},
        {u' ', "000"},
        {u'|', "0"},
        {u'\u00e9', "00"},
        {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MorseSourceEncoder::morseStreamForCharacter(c.c), c.stream) << int(c.c);
}

TEST(MorseTiming, CharactersWithoutAnyFormAreLoggedAndSendNothing)
{
    // Has to exist before the encoding starts, since the message is logged while the uop is
    // encoded.
    DiagnosticCapture log;
    MorseSourceEncoder e;
    std::vector<size_t> counts;
    encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(25)), MorseOpcode::opcodeWithText(QStringLiteral("E\u0416E"))},
              &counts);
    // One parameter uop and three characters. Index 2 is therefore the Cyrillic letter, which
    // keeps its uop and its place in the text although it renders no samples.
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[2], 0u);
    EXPECT_EQ(log.count(QStringLiteral("Invalid morse character \u0416. No encoding is known")), 1);
}

TEST(MorseOpcodes, ExpansionGivesOneUopPerCharacter)
{
    // Empty text still expands to one uop, with character 0, which is first and last at once. Code
    // that reads uops()[0] of a text opcode can rely on it.
    const MorseOpcodeRef empty = MorseOpcode::opcodeWithText(QString());
    ASSERT_EQ(empty->uops().size(), 1u);
    EXPECT_EQ(empty->uops()[0]->character(), 0);
    EXPECT_TRUE(empty->uops()[0]->isFirstUop());
    EXPECT_TRUE(empty->uops()[0]->isLastUop());
    MorseSourceEncoder e;
    e.encode(empty->uops()[0], {});
    EXPECT_EQ(empty->uops()[0]->sampleCount(), 0u);

    const MorseOpcodeRef abc = MorseOpcode::opcodeWithText(QStringLiteral("ABC"));
    const auto uops = abc->uops();
    ASSERT_EQ(uops.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(uops[i]->character(), u'A' + i);
        EXPECT_EQ(uops[i]->characterIndex(), i);
        EXPECT_EQ(uops[i]->isFirstUop(), i == 0);
        EXPECT_EQ(uops[i]->isLastUop(), i == 2);
        EXPECT_EQ(uops[i]->parent(), abc.get());
    }
    // The delay is given in seconds and held in nanoseconds: 0.25 s becomes 250,000,000.
    EXPECT_EQ(MorseOpcode::opcodeWithDelay(0.25)->uops()[0]->nsDelay(), 250000000u);
    EXPECT_EQ(abc->description(), QStringLiteral("[MorseOpcode]::Text text=ABC"));
    EXPECT_EQ(MorseOpcode::opcodeWithMute(true)->description(), QStringLiteral("[MorseOpcode]::Mute enable=YES"));
    EXPECT_EQ(uops[1]->text(), QStringLiteral("'B'"));
}

TEST(KeyclickEnvelope, StepRisesInElevenAndAHalfMillisecondsAndComesOutLate)
{
    KeyclickFilter f;
    std::vector<float> step(2048, 0.0f);
    // The key goes down at sample 100, so the positions below are measured from there.
    std::fill(step.begin() + 100, step.end(), 1.0f);
    std::vector<double> y(step.size());
    f.filterSamples(step.data(), int(step.size()), y.data());
    // Index of the first output at or above the level, or -1 if it is never reached. A flat output
    // would give a rise of 0 and fail the check.
    auto crossing = [&](double level) {
        for (size_t i = 0; i < y.size(); ++i)
            if (y[i] >= level)
                return long(i);
        return -1L;
    };
    // The rise is taken between 10% and 90%: 184 samples at 16 kHz are 11.5 ms.
    const long rise = crossing(0.9) - crossing(0.1);
    EXPECT_NEAR(rise, 184, 1);
    EXPECT_NEAR(crossing(0.5) - 100, 256, 1); // the whole envelope comes out 256 samples late
    EXPECT_NEAR(y.back(), 1.0, 1e-12);        // unit gain for a steady key
    // The index is 611. The comparison is exact because from here on no input from before the step
    // contributes to the output.
    EXPECT_EQ(y[100 + 511 - 1 + 1], y.back()); // complete after 511 samples
}

TEST(KeyclickEnvelope, ChunksOfFiveHundredTwelveRunOn)
{
    std::vector<float> env(1536);
    // The key is down for 768 samples and up for 768. The release falls inside the second chunk of
    // 512 and its slope runs past sample 1024 into the third, so a filter that forgot its history
    // between calls would differ there.
    for (size_t i = 0; i < env.size(); ++i)
        env[i] = (i / 768) % 2 ? 0.0f : 0.7f;
    KeyclickFilter once, thrice;
    std::vector<double> a(1536), b(1536);
    once.filterSamples(env.data(), 1536, a.data());
    for (int k = 0; k < 3; ++k)
        thrice.filterSamples(env.data() + 512 * k, 512, b.data() + 512 * k);
    // Compares bit for bit: splitting the input must not change even the rounding.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

TEST(MorseTone, SteadyKeyOnTheDirectPathHasTheAmplitude)
{
    for (float amplitude : {1.0f, 0.5f, 0.1f}) {
        MorseSourceEncoder e;
        // A dash at 5 wpm: 11520 samples of key-down.
        const std::vector<float> x =
            encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(5, 400, amplitude)),
                          MorseOpcode::opcodeWithText(QStringLiteral("T"))});
        // Starts at 2000, well after the 511-sample rise, and ends at 10000, before the dash does
        // at 11520. At 400 Hz a cycle is 40 samples, so the stretch holds 200 whole cycles.
        const double level = toneLevel(x, 2000, 8000, 400);
        EXPECT_NEAR(level, amplitude, 0.002 * amplitude) << amplitude;
    }
}

TEST(MorseTone, DelayRendersZerosAndLeavesThePhase)
{
    MorseSourceEncoder e;
    encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(25)), MorseOpcode::opcodeWithText(QStringLiteral("E"))});
    const double phase = e.phase();
    std::vector<size_t> counts;
    const std::vector<float> x = encodeAll(e, {MorseOpcode::opcodeWithDelay(0.5)}, &counts);
    // Half a second at 16 kHz is 8000 samples; the speed plays no part.
    ASSERT_EQ(counts, std::vector<size_t>{8000});
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; }));
    // Exact equality is meant: a delay must not advance the oscillator at all, or the next
    // character would start at another phase.
    EXPECT_EQ(e.phase(), phase);
}

TEST(MorseTone, MuteSilencesTheWholeTextAndUnmuteRestoresIt)
{
    MorseSourceEncoder e;
    encodeAll(e, {MorseOpcode::opcodeWithAudioParams(params(25, 400))});
    std::vector<size_t> counts;
    const std::vector<float> muted =
        encodeAll(e, {MorseOpcode::opcodeWithMute(true), MorseOpcode::opcodeWithText(QStringLiteral("TEST"))}, &counts);
    EXPECT_TRUE(e.muted());
    // Muting changes the sound but not the timing. "TEST" takes 6 + 4 + 8 + 6 = 24 units, 18432
    // samples, either way.
    EXPECT_EQ(muted.size(), textSamples(25, QStringLiteral("TEST")));
    EXPECT_LT(*std::max_element(muted.begin(), muted.end()), 1e-6f);
    const std::vector<float> back =
        encodeAll(e, {MorseOpcode::opcodeWithMute(false), MorseOpcode::opcodeWithText(QStringLiteral("T"))});
    // Samples 1000 to 2000 lie inside the dash, which lasts 3 * 768 = 2304 samples, and past its
    // rise.
    EXPECT_NEAR(toneLevel(back, 1000, 1000, 400), 1.0, 0.01);
}

TEST(MorseTone, CharactersJoinWithoutAPhaseJump)
{
    MorseSourceEncoder e;
    // 401 Hz at 25 wpm: 19.25 cycles per unit, so a restarted phase would show.
    MorseOpcodeAudioParams p = params(25, 401);
    const std::vector<float> x =
        encodeAll(e, {MorseOpcode::opcodeWithAudioParams(p), MorseOpcode::opcodeWithText(QStringLiteral("TT"))});
    const size_t charLength = 6 * 768; // "111000": dash and the character's end
    // Must stop the test on failure, because the pointers below read up to sample 6432.
    ASSERT_EQ(x.size(), 2 * charLength);
    // Both windows start 800 samples into a dash, past the envelope's rise, and end at 1824,
    // before the release at 2304.
    const size_t window = 1024, first = 800, second = charLength + 800;
    // The windows are 4608 samples apart, or 115.488 cycles at 401 Hz, so the phase should move by
    // 0.488 of a cycle, about 3.07 radians. An oscillator restarted for the second character would
    // give about 0.
    const double expected = std::remainder(2 * std::numbers::pi * 401.0 * double(second - first) / 16000.0,
                                           2 * std::numbers::pi);
    // The difference of two angles can leave the range of half a turn either way, so it is wrapped
    // just like the expected value.
    const double measured = std::remainder(std::arg(goertzel(x.data() + second, window, 401)) -
                                               std::arg(goertzel(x.data() + first, window, 401)),
                                           2 * std::numbers::pi);
    EXPECT_NEAR(measured, expected, 0.01);
}

// Keeps each call as an (old, new) pair, so a test sees both how often it was notified and with
// what.
struct RecordingTextDelegate : MorseOpcodeDelegate {
    std::vector<std::pair<QString, QString>> changes;
    void textChangedForOpcode(const MorseOpcodeRef&, const QString& oldText, const QString& newText) override
    {
        changes.emplace_back(oldText, newText);
    }
};

TEST(MorseOpcodes, SetTextReplacesRemovesAndAppends)
{
    struct Case {
        const char* newText;
        // Character positions to replace or drop. An index just past the end, such as 4 in "ABCD",
        // appends, and then no old uop is reported.
        std::set<uint64_t> indices;
        std::vector<char16_t> reported; // characters of the uops reported
        const char* resulting;          // characters of the uop list
        bool originalsKept;             // the unreported uops are the same objects
    };
    const Case cases[] = {
        {"ABCE", {3}, {u'D'}, "ABCE", true},
        {"ABC", {3}, {u'D'}, "ABC", true},
        {"ABCDE", {4}, {}, "ABCDE", true},
        {"", {0, 1, 2, 3}, {u'A', u'B', u'C', u'D'}, "", false},
        {"", {2, 3}, {}, "ABCD", true}, // an empty text without index 0 changes nothing
    };
    for (const Case& c : cases) {
        const MorseOpcodeRef op = MorseOpcode::opcodeWithText(QStringLiteral("ABCD"));
        auto delegate = std::make_shared<RecordingTextDelegate>();
        op->setDelegate(delegate);
        const auto before = op->uops();
        const auto reported = op->setText(QString::fromLatin1(c.newText), c.indices);
        std::vector<char16_t> chars;
        for (const auto& u : reported)
            chars.push_back(u->character());
        EXPECT_EQ(chars, c.reported) << c.newText;
        const auto after = op->uops();
        // Character 0 is skipped: it marks the single uop that stands for an empty text and is no
        // part of the text.
        QString listed;
        for (const auto& u : after)
            if (u->character())
                listed += QChar(u->character());
        EXPECT_EQ(listed, QString::fromLatin1(c.resulting)) << c.newText;
        // Indices and the first and last marks must fit the new list, including uops carried over.
        // When "ABCD" becomes "ABC", the kept "C" turns into the last uop.
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i]->characterIndex(), i);
            EXPECT_EQ(after[i]->isFirstUop(), i == 0);
            EXPECT_EQ(after[i]->isLastUop(), i + 1 == after.size());
        }
        // False just for the empty text with indices 2 and 3. Clearing a text needs index 0 in the
        // set; otherwise the call leaves text and uops alone and the delegate hears nothing.
        const bool changed = !(c.newText[0] == 0 && !c.indices.contains(0));
        EXPECT_EQ(op->text(), changed ? QString::fromLatin1(c.newText) : QStringLiteral("ABCD"));
        if (changed) {
            ASSERT_EQ(delegate->changes.size(), 1u) << c.newText;
            EXPECT_EQ(delegate->changes[0].first, QStringLiteral("ABCD"));
            EXPECT_EQ(delegate->changes[0].second, QString::fromLatin1(c.newText));
        } else {
            EXPECT_TRUE(delegate->changes.empty());
        }
        // Compares object identity, not content. The cases marked as kept touch no index below 3,
        // so A, B and C must be the very same uops, with whatever they already hold.
        if (c.originalsKept)
            for (size_t i = 0; i < std::min<size_t>(3, after.size()); ++i)
                EXPECT_EQ(after[i].get(), before[i].get()) << c.newText << " " << i;
        if (QString::fromLatin1(c.newText).isEmpty() && changed) {
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0]->character(), 0);
        }
    }
}

} // namespace
