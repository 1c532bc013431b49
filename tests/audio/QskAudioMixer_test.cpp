// The break-in mixer: mixing, the transmitter's bus, the muting tail and the volume.
#include "audio/dsp/QskAudioMixer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A node whose sample i (counted across calls) is f(i) on both channels.
class ScriptedNode : public AudioRenderNode {
public:
    explicit ScriptedNode(std::function<float(size_t)> f) : m_f(std::move(f)) {}
    // Counts render calls rather than frames, so a test can tell that an input was pulled even
    // when none of its samples reach the output.
    int pulls = 0;
    bool render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t, AudioBufferList& out) override
    {
        ++pulls;
        // Both channels get the same values because m_at moves on only after this loop; advancing
        // it inside would give the second channel later samples than the first.
        for (uint32_t c = 0; c < out.numberBuffers; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                out.buffers[c].data[i] = m_f(m_at + i);
        m_at += frames;
        return true;
    }

private:
    std::function<float(size_t)> m_f;
    size_t m_at = 0;
};

struct MixResult {
    std::vector<float> left, right;
    uint32_t flags = 0;
};

// Renders whole calls until at least `frames` are out, so a count that is no multiple of perCall
// gives a longer result: 300 frames in calls of 128 would return 384.
MixResult mix(QskAudioMixer& mixer, size_t frames, uint32_t perCall)
{
    MixResult r;
    std::vector<float> l(perCall), rr(perCall);
    for (size_t at = 0; at < frames; at += perCall) {
        float* d[2] = {l.data(), rr.data()};
        AudioBufferList list = makeBufferList(d, 2, perCall);
        uint32_t flags = 0;
        EXPECT_TRUE(mixer.render(flags, AudioTimeStamp{}, perCall, 0, list));
        // OR-ed over the calls: a set bit means at least one call raised it, a clear bit that none
        // did.
        r.flags |= flags;
        r.left.insert(r.left.end(), l.begin(), l.end());
        r.right.insert(r.right.end(), rr.begin(), rr.end());
    }
    return r;
}

TEST(QskAudioMixer, BreakInMutesWhileKeyedAndForTheTail)
{
    struct Case {
        const char* name;
        size_t keyedFrames; // the transmitter is non-zero on samples [0, keyedFrames)
        bool qsk;
        double tail;
        float volume;
        uint32_t perCall;
        // In samples: the 0.1 s tail counts as 1600, so a key-up at 200 mutes up to 1800, which
        // lies in the fourth call of 512. The tail therefore has to carry over from one call to
        // the next.
        size_t mutedUntil; // the receive audio is silent on [0, mutedUntil)
        float level;       // and this level after
    };
    const Case cases[] = {
        {"tone stopping mid-buffer", 200, true, 0.1, 1.0f, 512, 200 + 1600, 0.25f},
        {"key-up exactly at a buffer edge", 512, true, 0.1, 1.0f, 512, 512 + 1600, 0.25f},
        {"key-up at the edge of small buffers", 64, true, 0.1, 1.0f, 64, 64 + 1600, 0.25f},
        {"tail 0 mutes only keyed samples", 300, true, 0.0, 1.0f, 512, 300, 0.25f},
        {"QSK off: the transmitter is still left out", 700, false, 0.1, 1.0f, 512, 0, 0.25f},
        {"volume 0.5 halves", 0, true, 0.1, 0.5f, 512, 0, 0.125f},
        {"volume 2 changes nothing", 0, true, 0.1, 2.0f, 512, 0, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QskAudioMixer mixer;
        ScriptedNode tx([&](size_t i) { return i < c.keyedFrames ? 0.8f : 0.0f; });
        ScriptedNode rx([](size_t) { return 0.25f; });
        const auto txBus = uint32_t(mixer.nextAvailableBus());
        const auto rxBus = uint32_t(mixer.nextAvailableBus());
        mixer.setInput(txBus, {&tx, 0});
        mixer.setInput(rxBus, {&rx, 0});
        mixer.setTransmitBus(txBus);
        mixer.setEnableQSK(c.qsk);
        mixer.setQskTail(c.tail);
        mixer.setVolume(c.volume);
        ASSERT_TRUE(mixer.allocateRenderResources());
        const MixResult r = mix(mixer, 4096, c.perCall);
        for (size_t i = 0; i < r.left.size(); ++i) {
            // The transmitter's 0.8 must not leak into the mix: with QSK off, the first 700
            // samples have to be 0.25 and not 1.05. Exact comparison works because the levels and
            // volumes are powers of two.
            const float expected = i < c.mutedUntil ? 0.0f : c.level;
            ASSERT_EQ(r.left[i], expected) << "sample " << i;
            ASSERT_EQ(r.right[i], expected) << "sample " << i;
        }
        // This covers each call, so even one muted from end to end, such as the first call of the
        // first case, must not report silence.
        EXPECT_EQ(r.flags & AudioRenderFlags::OutputIsSilence, 0u);
    }
}

TEST(QskAudioMixer, VolumeZeroIsFlaggedSilenceAndStillPullsEveryInput)
{
    QskAudioMixer mixer;
    ScriptedNode a([](size_t) { return 0.5f; });
    ScriptedNode b([](size_t) { return 0.5f; });
    mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&a, 0});
    mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&b, 0});
    mixer.setTransmitBus(0);
    mixer.setVolume(0.0f);
    ASSERT_TRUE(mixer.allocateRenderResources());
    const MixResult r = mix(mixer, 1024, 256);
    EXPECT_TRUE(r.flags & AudioRenderFlags::OutputIsSilence);
    EXPECT_TRUE(std::all_of(r.left.begin(), r.left.end(), [](float v) { return v == 0.0f; }));
    // 1024 frames in calls of 256 make four pulls. A node that was skipped at volume zero would
    // fall behind, since its position advances only in render.
    EXPECT_EQ(a.pulls, 4);
    EXPECT_EQ(b.pulls, 4);
}

TEST(QskAudioMixer, MixesEveryReceiveBus)
{
    QskAudioMixer mixer;
    ScriptedNode tx([](size_t) { return 0.0f; });
    ScriptedNode a([](size_t i) { return 0.125f * float(i % 3); });
    ScriptedNode b([](size_t) { return 0.5f; });
    // No transmit bus is set here; the first node gives zeros, so the expected sum is the same
    // whether or not it is mixed.
    for (ScriptedNode* n : {&tx, &a, &b})
        mixer.setInput(uint32_t(mixer.nextAvailableBus()), {n, 0});
    ASSERT_TRUE(mixer.allocateRenderResources());
    const MixResult r = mix(mixer, 300, 100);
    // A call of 100 frames is no multiple of the period 3, so each call starts at another phase:
    // sample 100 is 0.125 * 1 + 0.5 = 0.625.
    for (size_t i = 0; i < r.left.size(); ++i)
        ASSERT_EQ(r.left[i], 0.125f * float(i % 3) + 0.5f) << i;
}

TEST(QskAudioMixer, AtMostOneHundredTwentyEightBuses)
{
    QskAudioMixer mixer;
    uint64_t last = 0;
    for (int i = 0; i < 128; ++i)
        last = mixer.nextAvailableBus();
    EXPECT_EQ(last, 127u);
    // When full, the answer is all ones instead of a bus number, and the count stays at 128. Code
    // that narrows the result to uint32_t has to test for this before the cast.
    EXPECT_EQ(mixer.nextAvailableBus(), ~uint64_t(0));
    EXPECT_EQ(mixer.inputBusCount(), 128u);
}

TEST(QskAudioMixer, NoInputsGiveSilence)
{
    QskAudioMixer mixer;
    ASSERT_TRUE(mixer.allocateRenderResources());
    // The helper expects render to return true, so a mixer without inputs counts as a success that
    // yields zeros, not as a failed call.
    const MixResult r = mix(mixer, 512, 512);
    EXPECT_TRUE(std::all_of(r.left.begin(), r.left.end(), [](float v) { return v == 0.0f; }));
}

} // namespace
