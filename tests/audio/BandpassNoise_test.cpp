// The receiver's CW filter (fast convolution) and its band noise.
#include "AudioTestSupport.h"
#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace audiotest;

namespace {

// Exercises the receive filter and the band-noise generator through the render call, block by
// block. A test node supplies a sine that can be recomputed at any sample index, and a helper
// pulls a node in equal calls and joins the results into one signal. Filter output is compared
// with a direct convolution over the designed taps, or measured as a tone level once the start has
// died away. Nodes keep their position and history between calls, so a second run on the same
// object continues where the first one stopped.
class ToneNode : public AudioRenderNode {
public:
    explicit ToneNode(double hz, double amplitude = 0.5) : m_hz(hz), m_amplitude(amplitude) {}
    double hz() const { return m_hz; }
    void setHz(double hz) { m_hz = hz; }
    // Depends on the index alone and leaves the play position untouched, so a test can ask again
    // for input that was already rendered.
    float sample(size_t i) const { return float(m_amplitude * std::sin(2 * std::numbers::pi * m_hz * double(i) / 16000.0)); }
    // Ignores the time stamp and the bus, and writes the same value to every channel of the list.
    bool render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t, AudioBufferList& out) override
    {
        for (uint32_t i = 0; i < frames; ++i) {
            const float v = sample(m_at + i);
            for (uint32_t c = 0; c < out.numberBuffers; ++c)
                out.buffers[c].data[i] = v;
        }
        // The position moves on by exactly the frames delivered, which keeps the sine continuous
        // whatever call sizes the filter pulls.
        m_at += frames;
        return true;
    }

private:
    double m_hz;
    double m_amplitude;
    size_t m_at = 0;
};

// Renders whole calls only, so the result can be longer than asked: 16000 frames at 512 per call
// take 32 calls and return 16384 samples. A failed render is reported, but the loop goes on.
std::vector<float> run(AudioRenderNode& node, size_t frames, uint32_t perCall, std::vector<float>* right = nullptr)
{
    std::vector<float> out;
    std::vector<float> l(perCall), r(perCall);
    for (size_t at = 0; at < frames; at += perCall) {
        float* d[2] = {l.data(), r.data()};
        AudioBufferList list = makeBufferList(d, 2, perCall);
        uint32_t flags = 0;
        EXPECT_TRUE(node.render(flags, AudioTimeStamp{}, perCall, 0, list));
        out.insert(out.end(), l.begin(), l.end());
        if (right)
            right->insert(right->end(), r.begin(), r.end());
    }
    return out;
}

TEST(BandpassFilterUnit, LengthsFollowTheSkirt)
{
    struct Case {
        uint64_t skirt;
        uint64_t taps, fft, block, maxFrames;
    };
    // The rows fit 64000 / skirt + 1 taps, so 100 Hz gives 641. That skirt uses a transform of
    // 2048, not the 1024 that would just hold the taps, which leaves 2048 - 641 + 1 = 1408 new
    // samples per block. The frame limit is two below the block.
    for (const Case c : {Case{10, 6401, 8192, 1792, 1790}, Case{100, 641, 2048, 1408, 1406}, Case{50, 1281, 4096, 2816, 2814}}) {
        BandpassFilterUnit f;
        f.setSkirt(c.skirt);
        EXPECT_EQ(BandpassFilterUnit::filterLengthForSkirt(c.skirt), c.taps);
        EXPECT_EQ(BandpassFilterUnit::fftSizeForSkirt(c.skirt), c.fft);
        EXPECT_EQ(f.fftLength() - f.filterLength() + 1, c.block);
        ASSERT_TRUE(f.allocateRenderResources());
        EXPECT_EQ(f.currentFftLength(), c.fft);
        EXPECT_EQ(f.maxAudioFrames(), c.maxFrames);
        EXPECT_EQ(f.ringBufferIn().capacity(), 3 * c.maxFrames);
    }
}

// The output is the input convolved with the taps, late by the calls played before the first
// block: silent calls first, then continuous across every block boundary.
TEST(BandpassFilterUnit, FirstBlockAfterSilentCallsThenContinuous)
{
    struct Case {
        uint64_t skirt;
        uint32_t perCall;
        // The calls that pass before a whole block has been gathered. At a 10 Hz skirt the block
        // is 1792: three calls of 512 bring 1536, the fourth reaches 2048, so three are silent.
        int silentCalls;
    };
    // Call sizes that do not divide the block (500, 1024 and 512 against 1408) once let a call
    // run dry a little after the start: a gap of silence in the middle of the signal.
    for (const Case c : {Case{10, 512, 3}, Case{10, 256, 6}, Case{100, 256, 5}, Case{10, 1024, 1}, Case{10, 500, 3},
                         Case{100, 512, 2}}) {
        SCOPED_TRACE(std::to_string(c.skirt) + " Hz skirt, " + std::to_string(c.perCall) + " frames per call");
        ToneNode tone(470, 0.5);
        BandpassFilterUnit f;
        f.setSkirt(c.skirt);
        f.setInput({&tone, 0});
        ASSERT_TRUE(f.allocateRenderResources());
        const size_t frames = 512 * 16;
        const std::vector<float> out = run(f, frames, c.perCall);
        const size_t latency = c.perCall * size_t(c.silentCalls);
        for (size_t i = 0; i < latency; ++i)
            ASSERT_EQ(out[i], 0.0f) << i;
        // Shows that the silence ends in this very call. The tolerance below is absolute, so a
        // call of zeros could slip through it while the response is still building up.
        EXPECT_GT(*std::max_element(out.begin() + ptrdiff_t(latency), out.begin() + ptrdiff_t(latency + c.perCall)), 0.0f);
        // The filter was left at its default centre and width, so 500 and 100 here have to agree
        // with those defaults.
        const std::vector<double> taps = BandpassFilterUnit::designTaps(500, 100, f.filterLength());
        // Each check sums up to 6401 products, so only every seventh frame is tested. A gap of one
        // 256-frame call would still cover more than thirty checked frames.
        for (size_t t = latency; t < frames; t += 7) {
            const size_t n = t - latency;
            double y = 0;
            // Stopping at k = n treats the input before sample 0 as silence.
            for (size_t k = 0; k < taps.size() && k <= n; ++k)
                y += taps[k] * tone.sample(n - k);
            ASSERT_NEAR(out[t], y, 2e-4) << "frame " << t;
        }
    }
}

// Allocates only when needed, so a filter that is already running keeps its state. The tone lives
// only as long as this call: give the filter a new input before rendering it again.
std::vector<float> steadyTone(BandpassFilterUnit& f, double hz, size_t frames = 16000 * 2)
{
    ToneNode tone(hz, 0.5);
    f.setInput({&tone, 0});
    if (!f.renderResourcesAllocated())
        EXPECT_TRUE(f.allocateRenderResources());
    return run(f, frames, 512);
}

TEST(BandpassFilterUnit, CentrePassesAtUnityAndTonesPastTheSkirtAreDown)
{
    struct Case {
        uint64_t centre, width;
        double hz;
        double minDb, maxDb;
    };
    // The -400 floor means "any finite attenuation": db() of a level of zero is minus infinity and
    // would fail it.
    const Case cases[] = {
        {500, 100, 500, -0.5, 0.5},
        {500, 100, 430, -400, -40}, // 20 Hz below the lower edge
        {500, 100, 570, -400, -40}, // 20 Hz above the upper edge
        {600, 500, 600, -0.5, 0.5},
        {300, 700, 300, -0.5, 0.5}, // a width of more than twice the centre: the lower edge stays at 0 Hz
        {300, 700, 700, -400, -40},
        {300, 700, 40, -3, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centre) + "/" + std::to_string(c.width) + " at " + std::to_string(c.hz));
        BandpassFilterUnit f;
        f.setCenterFrequency(c.centre);
        f.setBandwidth(c.width);
        const std::vector<float> out = steadyTone(f, c.hz);
        // Skips the first second, where the filter is still filling. The second one holds whole
        // cycles of these whole-number frequencies, so the measurement is not smeared.
        const double level = toneLevel(out, 16000, 16000, c.hz);
        // 0.25 is the squared input peak of 0.5. A measured peak of 0.005 gives 0.000025 / 0.25,
        // which is -40 dB.
        const double gain = db(level * level / 0.25);
        EXPECT_GE(gain, c.minDb);
        EXPECT_LE(gain, c.maxDb);
    }
    for (double v : BandpassFilterUnit::designTaps(300, 700, 6401))
        ASSERT_TRUE(std::isfinite(v));
    // The upper edge would be 7900 + 500 = 8400 Hz, beyond the 8000 Hz limit of a 16 kHz rate.
    for (double v : BandpassFilterUnit::designTaps(7900, 1000, 641))
        ASSERT_TRUE(std::isfinite(v));
}

TEST(BandpassFilterUnit, NewCentreTakesEffectAtTheNextBlock)
{
    BandpassFilterUnit f;
    ToneNode tone(800, 0.5);
    f.setInput({&tone, 0});
    ASSERT_TRUE(f.allocateRenderResources());
    const std::vector<float> before = run(f, 16000, 500);
    EXPECT_LT(toneLevel(before, 8000, 8000, 800), 0.005);
    // Changed while the resources stay allocated; the same tone, stopped until now, has to come
    // through without a reallocation.
    f.setCenterFrequency(800);
    const std::vector<float> after = run(f, 32000, 500);
    EXPECT_NEAR(toneLevel(after, 16000, 16000, 800), 0.5, 0.03);
}

TEST(BandpassFilterUnit, ReallocationLeavesItWorking)
{
    BandpassFilterUnit f;
    std::vector<float> out = steadyTone(f, 500);
    EXPECT_NEAR(toneLevel(out, 16000, 16000, 500), 0.5, 0.03);
    const int plans = BandpassFilterUnit::plansMade();
    f.deallocateRenderResources();
    EXPECT_EQ(f.currentFftLength(), 0u);
    ASSERT_TRUE(f.allocateRenderResources());
    // The counter belongs to the class and other tests add to it, so only the difference counts:
    // two plans for each allocation.
    EXPECT_EQ(BandpassFilterUnit::plansMade(), plans + 2);
    out = steadyTone(f, 500);
    EXPECT_NEAR(toneLevel(out, 16000, 16000, 500), 0.5, 0.03);
}

TEST(NoiseGenerator, ChannelsMuteAndLevel)
{
    struct Case {
        bool left, right, mute;
        bool leftNoise, rightNoise;
    };
    for (const Case c : {Case{true, true, false, true, true}, Case{true, false, false, true, false},
                         Case{false, true, false, false, true}, Case{true, true, true, false, false},
                         Case{false, false, false, false, false}}) {
        NoiseGenerator noise;
        noise.setPlayToLeftChannel(c.left);
        noise.setPlayToRightChannel(c.right);
        noise.setMute(c.mute);
        std::vector<float> right;
        const std::vector<float> left = run(noise, 2048, 512, &right);
        EXPECT_EQ(power(left, 0, left.size()) > 0, c.leftNoise);
        EXPECT_EQ(power(right, 0, right.size()) > 0, c.rightNoise);
        if (c.leftNoise && c.rightNoise)
            EXPECT_EQ(left, right);
    }
    NoiseGenerator noise;
    EXPECT_EQ(noise.amplitude(), 0.01);
    noise.setAmplitudePercent(25);
    EXPECT_EQ(noise.amplitude(), 0.25);
}

TEST(NoiseGenerator, LongRequestsComeInPiecesAndLevelScales)
{
    NoiseGenerator whole, pieces;
    std::vector<float> a(4096), b(4096);
    whole.fillBuffer(a.data(), 4096);
    for (int k = 0; k < 4; ++k)
        pieces.fillBuffer(b.data() + 1024 * k, 1024);
    // Both generators start from the same state, so one long request has to draw exactly the same
    // values as four short ones, down to the last bit.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_GT(power(a, 0, a.size()), 0.0);

    NoiseGenerator quiet, loud;
    loud.setAmplitudePercent(10); // ten times the default 1 %
    std::vector<float> q(1024), l(1024);
    quiet.fillBuffer(q.data(), 1024);
    loud.fillBuffer(l.data(), 1024);
    for (size_t i = 0; i < q.size(); ++i)
        ASSERT_NEAR(l[i], 10 * q[i], 1e-6);
}

TEST(NoiseGenerator, NewWidthSwapsTheSource)
{
    NoiseGenerator noise;
    // The reported passband is wider than the nominal one; this default is what a width of 1000 Hz
    // gives.
    EXPECT_NEAR(noise.passband(), 1037.83f, 0.01f);
    noise.setBandwidthHz(500);
    EXPECT_NEAR(noise.passband(), 537.86f, 0.01f);
    std::vector<float> x(1024);
    noise.fillBuffer(x.data(), 1024);
    EXPECT_GT(power(x, 0, x.size()), 0.0);
}

} // namespace
