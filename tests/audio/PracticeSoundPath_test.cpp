// The simulator's sound path below the simulator: the single-sideband shifter that puts each
// station at its pitch, the command queue to the render side, the renderer's mixing, placement
// and break-in, the resampler to a device's rate, and the sound output's null sink.
#include "AudioTestSupport.h"
#include "audio/AudioCommandQueue.h"
#include "audio/PracticeAudioRenderer.h"
#include "audio/PracticeResampler.h"
#include "audio/PracticeSoundOutput.h"
#include "audio/dsp/FrequencyShifter.h"
#include "audio/dsp/MorseSource.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace audiotest;

namespace {
// Renders `seconds` through the renderer, waiting for the sources' encoding first as the
// simulator's driver does, and delivering their keying events after each block.
void renderFor(PracticeAudioRenderer& r, const std::vector<MorseSource*>& sources, double seconds,
               std::vector<float>& left, std::vector<float>& right)
{
    const size_t blocks = size_t(seconds * kRate / 256);
    std::vector<float> l(256), rr(256);
    for (size_t b = 0; b < blocks; ++b) {
        for (MorseSource* s : sources)
            s->waitUntilEncoded();
        ASSERT_TRUE(r.render(256, l.data(), rr.data(), double(left.size())));
        for (MorseSource* s : sources)
            s->drainEvents();
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), rr.begin(), rr.end());
    }
}

// The level of the tone at `hz` with a Hann window: little leakage from a strong tone nearby.
double hannLevel(const std::vector<float>& x, size_t from, size_t n, double hz)
{
    std::complex<double> sum = 0;
    const double w = 2 * std::numbers::pi * hz / kRate;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n - 1));
        sum += hann * double(x[from + i]) * std::polar(1.0, -w * double(i));
    }
    return std::abs(sum) * 4.0 / double(n);
}

std::shared_ptr<MorseSource> keyer(uint64_t pitch, const QString& text, uint64_t wpm = 20)
{
    auto s = std::make_shared<MorseSource>();
    s->setPitch(pitch);
    s->setWpm(wpm);
    s->enqueueOp(MorseOpcode::opcodeWithText(text));
    return s;
}
} // namespace

TEST(FrequencyShifter, APureToneMovesByTheShiftAndBelowZeroIsHeardAtItsMirror)
{
    struct Row {
        double shift;
        double heard;
    };
    const Row rows[] = {{200, 600}, {-100, 300}, {0, 400}, {60, 460}, {-700, 300}, {400, 800}};
    for (const Row& row : rows) {
        FrequencyShifter shifter;
        shifter.setShift(row.shift);
        const std::vector<float> in = sine(16384, 400, 0.5);
        std::vector<float> out(in.size());
        for (size_t at = 0; at < in.size(); at += 512)
            shifter.process(in.data() + at, out.data() + at, 512);
        const size_t from = 4000, n = 8000; // past the transformer's start
        EXPECT_NEAR(toneLevel(out, from, n, row.heard), 0.5, 0.02) << row.shift;
        if (row.shift != 0)
            EXPECT_LT(toneLevel(out, from, n, 400), 0.01) << row.shift;
        // The other sideband stays away.
        if (std::fabs(400 - row.shift) != row.heard && row.shift != 0)
            EXPECT_LT(toneLevel(out, from, n, std::fabs(400 - row.shift)), 0.01) << row.shift;
    }
}

TEST(FrequencyShifter, SilenceInGivesSilenceOutOnceTheHistoryHasPassed)
{
    FrequencyShifter shifter;
    shifter.setShift(100);
    std::vector<float> in = sine(256, 400, 0.5), out(256);
    EXPECT_TRUE(shifter.process(in.data(), out.data(), 256));
    std::fill(in.begin(), in.end(), 0.0f);
    EXPECT_TRUE(shifter.process(in.data(), out.data(), 256)) << "the tail of the tone is still coming out";
    EXPECT_GT(power(out.data(), 256), 0.0);
    EXPECT_FALSE(shifter.process(in.data(), out.data(), 256));
    EXPECT_EQ(power(out.data(), 256), 0.0);
}

TEST(AudioCommandQueue, RefusesWhenFullAndGivesCommandsInOrder)
{
    AudioCommandQueue<int, 4> q;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(q.push(i));
    EXPECT_FALSE(q.push(9)) << "full";
    int v = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(q.pop(v));
        EXPECT_EQ(v, i);
    }
    EXPECT_FALSE(q.pop(v));
    EXPECT_TRUE(q.push(5));
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 5);
}

TEST(PracticeAudioRenderer, AStationIsHeardAtItsShiftAndThePlacementPutsItInTheEars)
{
    struct Row {
        float pan, volume;
        bool left, right;
    };
    // The hub's codes: 0 silent, 1 both ears, 2 right, 3 left.
    const Row rows[] = {{0, 0, false, false}, {0, 1, true, true}, {1, 1, false, true}, {-1, 1, true, false}};
    for (const Row& row : rows) {
        PracticeAudioRenderer r;
        PracticeAudioRenderer::GraphOptions o;
        o.qsk = false;
        o.noisePercent = 0;
        ASSERT_TRUE(r.buildGraph(0, o));
        auto station = keyer(400, QStringLiteral("TTTTTTTT"), 10);
        ASSERT_TRUE(r.addStation(0, station));
        r.setStation(0, station.get(), true, 250); // heard at 650 Hz
        r.setPlacement(0, row.pan, row.volume);
        std::vector<float> left, right;
        renderFor(r, {station.get()}, 2.0, left, right);
        const double l = toneLevel(left, 0, left.size(), 650), rr = toneLevel(right, 0, right.size(), 650);
        EXPECT_EQ(l > 0.01, row.left) << row.pan << " " << row.volume << " " << l;
        EXPECT_EQ(rr > 0.01, row.right) << row.pan << " " << row.volume << " " << rr;
        EXPECT_LT(toneLevel(left, 0, left.size(), 400), 0.2 * std::max(l, 0.01)) << "not at its own pitch";
    }
}

TEST(PracticeAudioRenderer, ASwitchedOffStationIsSilentAndASourceHeardTwiceIsRenderedOnceAndCounted)
{
    PracticeAudioRenderer r;
    PracticeAudioRenderer::GraphOptions o;
    o.qsk = false;
    o.noisePercent = 0;
    ASSERT_TRUE(r.buildGraph(0, o));
    ASSERT_TRUE(r.buildGraph(1, o));
    auto station = keyer(400, QStringLiteral("TTTTTTTT"), 10);
    ASSERT_TRUE(r.addStation(0, station));
    ASSERT_TRUE(r.addStation(1, station));
    EXPECT_FALSE(r.addStation(1, station)) << "once per graph";
    EXPECT_EQ(r.sourceUsers(station.get()), 2);
    r.setStation(0, station.get(), true, 0);
    r.setStation(1, station.get(), false, 0);
    r.setPlacement(0, -1, 1);
    r.setPlacement(1, 1, 1);
    std::vector<float> left, right;
    renderFor(r, {station.get()}, 2.0, left, right);
    EXPECT_GT(toneLevel(left, 0, left.size(), 400), 0.01) << "graph 0, left ear";
    EXPECT_LT(power(right, 0, right.size()), 1e-12) << "graph 1 has it switched off";

    // Both graphs play it: both ears carry the same stream, from one render of the source.
    r.setStation(1, station.get(), true, 0);
    left.clear();
    right.clear();
    renderFor(r, {station.get()}, 2.0, left, right);
    EXPECT_GT(toneLevel(right, 4000, right.size() - 4000, 400), 0.01);
    EXPECT_NEAR(toneLevel(left, 4000, left.size() - 4000, 400), toneLevel(right, 4000, right.size() - 4000, 400), 1e-6);

    // Let go by one graph, then the other: detached once no graph uses it.
    EXPECT_TRUE(r.removeStation(0, station.get()));
    EXPECT_EQ(r.sourceUsers(station.get()), 1);
    EXPECT_FALSE(r.removeStation(0, station.get())) << "not there any more";
    EXPECT_TRUE(r.removeStation(1, station.get()));
    EXPECT_EQ(r.sourceUsers(station.get()), 0);
    EXPECT_FALSE(r.rendersSource(station.get()));
    std::weak_ptr<MorseSource> weak = station;
    station.reset();
    EXPECT_FALSE(weak.expired()) << "kept until the render side has let go of it";
    std::vector<float> l(256), rr(256);
    r.render(256, l.data(), rr.data(), 0);
    r.collect();
    EXPECT_TRUE(weak.expired());
}

TEST(PracticeAudioRenderer, BreakInMutesTheBandWhileTheOperatorKeysAndForTheTailAfter)
{
    // The same station rendered twice, once with the operator keying: the band is silent in the
    // second wherever the operator's keying sounds and for 0.1 s after its last element.
    auto run = [](bool keying, std::vector<float>& left, std::vector<float>& sidetone) {
        PracticeAudioRenderer r;
        auto op = std::make_shared<MorseSource>();
        op->setPitch(400);
        op->setWpm(30);
        if (keying)
            op->enqueueOp(MorseOpcode::opcodeWithText(QStringLiteral("TEST")));
        PracticeAudioRenderer::GraphOptions o;
        o.operatorSource = op;
        o.noisePercent = 0;
        o.qskTailSeconds = 0.1;
        ASSERT_TRUE(r.buildGraph(0, o));
        auto station = keyer(400, QStringLiteral("EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"), 25);
        ASSERT_TRUE(r.addStation(0, station));
        r.setStation(0, station.get(), true, 600); // 1000 Hz
        std::vector<float> right;
        renderFor(r, {op.get(), station.get()}, 3.0, left, right);
        sidetone = left;
    };
    std::vector<float> quiet, withOp, ignored, keyed;
    run(false, quiet, ignored);
    run(true, withOp, keyed);
    ASSERT_EQ(quiet.size(), withOp.size());
    // The operator's keying: where its 400 Hz tone sounds, found in 20 ms windows.
    const size_t w = 320;
    size_t first = withOp.size(), last = 0;
    for (size_t at = 0; at + w <= withOp.size(); at += w / 2)
        if (hannLevel(withOp, at, w, 400) > 0.05) {
            first = std::min(first, at);
            last = at + w;
        }
    ASSERT_LT(first, last) << "the operator keyed";
    // Inside the keying and the tail: none of the station's 1000 Hz.
    for (size_t at = first; at + w <= std::min(withOp.size(), last + size_t(0.09 * kRate)); at += w / 2)
        EXPECT_LT(hannLevel(withOp, at, w, 1000), 0.01) << "muted at " << at;
    // Well after the tail: the band as without the operator.
    const size_t after = last + size_t(0.2 * kRate);
    ASSERT_LT(after + 4000, withOp.size());
    EXPECT_GT(toneLevel(quiet, after, 4000, 1000), 0.01) << "the station is keying there";
    EXPECT_NEAR(toneLevel(withOp, after, 4000, 1000), toneLevel(quiet, after, 4000, 1000), 1e-4);
}

TEST(PracticeResampler, SixteenKilohertzBecomesTheDevicesRateWithTheToneKept)
{
    PracticeResampler r(16000, 48000);
    ASSERT_TRUE(r.isValid());
    const std::vector<float> in = sine(16384, 300, 0.5);
    std::vector<float> out(2 * 3 * 16384 + 4096);
    size_t made = 0;
    for (size_t at = 0; at < in.size(); at += 512)
        made += r.process(in.data() + at, in.data() + at, 512, out.data() + 2 * made, uint32_t(out.size() / 2 - made));
    EXPECT_NEAR(double(made), 3 * 16384.0, 200.0);
    std::vector<float> left(made);
    for (size_t i = 0; i < made; ++i)
        left[i] = out[2 * i];
    // Goertzel at the device's rate: 300 Hz at 48 kHz is 100 Hz at the 16 kHz helper's scale.
    EXPECT_NEAR(toneLevel(left, 8000, 24000, 100), 0.5, 0.03);
}

TEST(PracticeSoundOutput, WithoutTheDeviceTheNullSinkTakesTheFramesAndCountsThem)
{
    PracticeSoundOutput out;
    QSignalSpy lines(&out, &PracticeSoundOutput::statusLine);
    EXPECT_FALSE(out.start(QByteArrayLiteral("no-such-device"), false));
    EXPECT_EQ(out.sink(), PracticeSoundOutput::Sink::Null);
    ASSERT_EQ(lines.size(), 1) << "one status line";
    EXPECT_FALSE(out.lastError().isEmpty());
    std::vector<float> l(1000, 0.25f), r(1000, -0.25f);
    EXPECT_EQ(out.write(l.data(), r.data(), 1000), 1000u);
    EXPECT_EQ(out.queuedFrames(), 1000u);
    out.pullNull(600);
    EXPECT_EQ(out.framesPulled(), 600u);
    EXPECT_EQ(out.queuedFrames(), 400u);
    EXPECT_EQ(out.underrunFrames(), 0u);
    out.pullNull(1000);
    EXPECT_EQ(out.framesPulled(), 1600u) << "the clock runs on through an empty ring";
    EXPECT_EQ(out.underrunFrames(), 600u);
    // A full ring takes what fits.
    std::vector<float> big(PracticeSoundOutput::kRingFrames + 10, 0.0f);
    EXPECT_EQ(out.write(big.data(), big.data(), uint32_t(big.size())), PracticeSoundOutput::kRingFrames);
    out.stop();
    EXPECT_EQ(out.sink(), PracticeSoundOutput::Sink::None);
    EXPECT_EQ(lines.size(), 1);
}
