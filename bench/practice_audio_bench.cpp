// Speed of the simulator's audio chain. The real-time factor (seconds of audio per second of
// work) is a counter: a station's 10 s of CW through the encoder and its channel should take
// at most 1/200 of that on the direct path and 1/50 with fading. The render-thread pieces
// have budgets per call: the FIR kernel, a block of the CW filter, the break-in mixer over 64
// buses, the ring buffer against a plain copy, and a Morse source copying ready samples.
#include <benchmark/benchmark.h>

#include "audio/AudioRingBuffer.h"
#include "audio/PracticeResampler.h"
#include "audio/dsp/FrequencyShifter.h"
#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/FirFilter.h"
#include "audio/dsp/MorseEncoder.h"
#include "audio/dsp/MorseSource.h"
#include "audio/dsp/QskAudioMixer.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Text of at least ten seconds at 25 wpm (768 samples a unit).
MorseOpcodeRef tenSecondsOfCw()
{
    // At 16,000 samples a second and 768 samples a unit, ten seconds need 160,000 / 768 = 208.3,
    // so the loop ends at 209 units or more. The text grows by whole pieces, so it usually runs
    // past ten seconds; callers must count the samples they get and not assume 160,000.
    QString text;
    size_t units = 0;
    const QString piece = QStringLiteral("CQ TEST DE K1ABC ");
    while (units * 768 < 16000 * 10) {
        text += piece;
        for (QChar c : piece)
            units += MorseSourceEncoder::morseStreamForCharacter(c.unicode()).size();
    }
    return MorseOpcode::opcodeWithText(text);
}

// Encodes one station's text from start to end per round and reports how much audio came out per
// second of measured time. The argument picks the channel model.
void BM_StationRealTimeFactor(benchmark::State& state)
{
    const long type = long(state.range(0));
    double audioSeconds = 0;
    for (auto _ : state) {
        // Encoder, channel and text are made anew while the timer stands still, so a round
        // inherits no state from the one before. The fixed seed 1234 gives the model the same
        // starting point in every round.
        state.PauseTiming();
        MorseSourceEncoder encoder;
        MorseOpcodeAudioParams params;
        params.wpm = 25;
        params.pitch = 500;
        params.amplitude = 0.5f;
        params.hfModel = Model::modelForType(type, 1234);
        // The parameters go through the encoder as an operation of their own, ahead of the text,
        // so that speed, pitch and channel are in force when the first character comes.
        encoder.encode(MorseOpcode::opcodeWithAudioParams(params)->uops()[0], {});
        // Held by value: the opcode is a temporary, and its last reference may go at the end of
        // this statement.
        const auto uops = tenSecondsOfCw()->uops();
        state.ResumeTiming();
        size_t samples = 0;
        for (const MorseUopRef& u : uops) {
            encoder.encode(u, {});
            samples += u->sampleCount();
        }
        // Adds the audio really produced, so the overshoot of the text does not distort the
        // factor.
        audioSeconds += double(samples) / 16000.0;
    }
    // kIsRate divides the sum by the measured time. Ten seconds of audio encoded in 50 ms show as
    // 200, which is the 1/200 goal of the direct path.
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StationRealTimeFactor)->Arg(17)->Arg(9)->Arg(16)->Unit(benchmark::kMillisecond);

// Times the filter alone: kernel, input and output are set up before the loop, and the same block
// is filtered in every round.
void BM_Fir(benchmark::State& state)
{
    const int taps = int(state.range(0)), n = int(state.range(1));
    std::vector<double> kernel(static_cast<size_t>(taps));
    // The divisor 1 + k keeps the first tap, k = 0, from dividing by zero.
    for (int k = 0; k < taps; ++k)
        kernel[size_t(k)] = std::sin(0.01 * k) / (1 + k);
    FirFilter filter(kernel.data(), taps);
    std::vector<float> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        in[size_t(i)] = float(std::sin(0.1 * i));
    std::vector<double> out(static_cast<size_t>(n));
    for (auto _ : state) {
        filter.apply(in.data(), n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
// With 512 taps over 1024 samples a direct convolution takes 512 * 1024 = 524,288 multiplications
// a call.
BENCHMARK(BM_Fir)->Name("BM_Fir512")->Args({512, 1024})->ArgNames({"", ""})->Unit(benchmark::kMicrosecond);

// A steady 520 Hz sine as the filter's input, the same in every channel.
class Tone : public AudioRenderNode {
public:
    bool render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t, AudioBufferList& out) override
    {
        for (uint32_t i = 0; i < frames; ++i) {
            // The position moves once per frame, outside the channel loop; advancing it per
            // channel would double the pitch in stereo and make the two sides differ.
            const float v = float(0.3 * std::sin(2 * std::numbers::pi * 520.0 * double(m_at++) / 16000.0));
            for (uint32_t c = 0; c < out.numberBuffers; ++c)
                out.buffers[c].data[i] = v;
        }
        return true;
    }

private:
    // Runs on from call to call, so consecutive 256-frame calls join without a jump in phase.
    size_t m_at = 0;
};

// One block of the default skirt (1792 frames) comes through per seven 256-frame calls.
void BM_BandpassBlock(benchmark::State& state)
{
    // Declared before the filter, which is given a pointer to it, so the tone is destroyed after
    // the filter.
    Tone tone;
    BandpassFilterUnit filter;
    filter.setInput({&tone, 0});
    filter.allocateRenderResources();
    std::vector<float> l(256), r(256);
    for (auto _ : state) {
        // 7 * 256 = 1792 frames, one whole block, so every round carries the same share of block
        // work. Another number of calls would make some rounds cheap and others dear.
        for (int call = 0; call < 7; ++call) {
            float* d[2] = {l.data(), r.data()};
            AudioBufferList list = makeBufferList(d, 2, 256);
            uint32_t flags = 0;
            filter.render(flags, AudioTimeStamp{}, 256, 0, list);
        }
        benchmark::DoNotOptimize(l.data());
    }
}
// The argument just labels the result. The work is set by the seven calls and their 256 frames, so
// a change there has to be repeated here.
BENCHMARK(BM_BandpassBlock)->Arg(1792)->Unit(benchmark::kMicrosecond);

// Hands out the same ready frames every call, so that only the mixer is timed.
class Ready : public AudioRenderNode {
public:
    // Holds 1024 frames, and render copies from them without a check, so no caller may ask for
    // more than 1024 at once.
    Ready() : m_frames(1024, 0.125f) {}
    bool render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t, AudioBufferList& out) override
    {
        for (uint32_t c = 0; c < out.numberBuffers; ++c)
            std::memcpy(out.buffers[c].data, m_frames.data(), frames * sizeof(float));
        return true;
    }

private:
    std::vector<float> m_frames;
};

void BM_QskMix(benchmark::State& state)
{
    const int buses = int(state.range(0));
    const uint32_t frames = uint32_t(state.range(1));
    // Sized once and not grown afterwards, because the mixer is handed pointers to the elements
    // and a reallocation would leave them dangling.
    std::vector<Ready> tones(static_cast<size_t>(buses));
    QskAudioMixer mixer;
    for (Ready& t : tones)
        mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&t, 0});
    // Comes after all inputs are connected and before the first render, outside the timed loop.
    mixer.allocateRenderResources();
    std::vector<float> l(frames), r(frames);
    for (auto _ : state) {
        float* d[2] = {l.data(), r.data()};
        AudioBufferList list = makeBufferList(d, 2, frames);
        uint32_t flags = 0;
        mixer.render(flags, AudioTimeStamp{}, frames, 0, list);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(BM_QskMix)->Args({64, 512})->ArgNames({"", ""})->Unit(benchmark::kMicrosecond);

void BM_RingBuffer(benchmark::State& state)
{
    const uint32_t frames = uint32_t(state.range(0));
    // The capacity grows with the block: 4 * 512 = 2048 for the size used here.
    AudioRingBuffer ring(2, 4, 4 * frames, 16000);
    std::vector<float> inL(frames, 0.5f), inR(frames, -0.5f), outL(frames), outR(frames);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    AudioBufferList src = makeBufferList(in, 2, frames), dst = makeBufferList(out, 2, frames);
    for (auto _ : state) {
        // Every round puts in one block and takes out one of the same size, so the fill does not
        // grow however many rounds are run.
        ring.addFrames(src, nullptr, frames, true);
        ring.getFrames(dst, nullptr, frames, false, false);
        benchmark::DoNotOptimize(outL.data());
    }
}
BENCHMARK(BM_RingBuffer)->Args({512, 2})->ArgNames({"", ""})->Unit(benchmark::kMicrosecond);

// The same frames in and out with plain copies: the floor for the ring buffer.
void BM_CopyFrames(benchmark::State& state)
{
    const size_t frames = size_t(state.range(0));
    std::vector<float> inL(frames, 0.5f), inR(frames, -0.5f), midL(frames), midR(frames), outL(frames), outR(frames);
    for (auto _ : state) {
        std::memcpy(midL.data(), inL.data(), frames * sizeof(float));
        std::memcpy(midR.data(), inR.data(), frames * sizeof(float));
        // A compiler barrier between the copy in and the copy out, so that the two are not merged
        // into one and the floor stays a fair one.
        benchmark::ClobberMemory();
        std::memcpy(outL.data(), midL.data(), frames * sizeof(float));
        std::memcpy(outR.data(), midR.data(), frames * sizeof(float));
        benchmark::DoNotOptimize(outL.data());
    }
}
BENCHMARK(BM_CopyFrames)->Args({512, 2})->ArgNames({"", ""})->Unit(benchmark::kMicrosecond);

void BM_MorseSourceRender(benchmark::State& state)
{
    const uint32_t frames = uint32_t(state.range(0));
    MorseSource source;
    source.setWpm(25);
    source.setPitch(500);
    std::vector<float> l(frames), r(frames);
    for (auto _ : state) {
        // True in the first round and whenever the text has been played out. Ten seconds last
        // about 160,000 / 512 = 313 renders, so refills are rare.
        if (source.encodedCount(0) == 0) {
            state.PauseTiming();
            // Events of the text just played are cleared before the next is queued, so they do not
            // pile up over a long run.
            source.drainEvents();
            source.enqueueOp(tenSecondsOfCw());
            // Blocks until the samples are ready; otherwise the timed renders would compete with
            // the encoder or find nothing to copy.
            source.waitUntilEncoded();
            state.ResumeTiming();
        }
        float* d[2] = {l.data(), r.data()};
        AudioBufferList list = makeBufferList(d, 2, frames);
        uint32_t flags = 0;
        source.render(flags, AudioTimeStamp{}, frames, 0, list);
        benchmark::DoNotOptimize(l.data());
    }
    source.drainEvents();
}
BENCHMARK(BM_MorseSourceRender)->Arg(512)->Unit(benchmark::kMicrosecond);


// One station moved to its pitch: 512 frames through the single-sideband shifter (< 20 us).
void BM_FrequencyShift(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    std::vector<float> in(n), out(n);
    for (uint32_t i = 0; i < n; ++i)
        in[i] = float(0.5 * std::sin(2 * std::numbers::pi * 400.0 * i / 16000.0));
    // One shifter serves all rounds, so its set-up is not in the time. The 512 frames hold 12.8
    // periods of 400 Hz, so the wave jumps where the block repeats; that does not matter here, as
    // the output is not judged.
    FrequencyShifter shifter;
    shifter.setShift(237);
    for (auto _ : state) {
        shifter.process(in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FrequencyShift)->Arg(512)->Unit(benchmark::kMicrosecond);

// 512 stereo frames from 16 kHz to a 48 kHz device (< 30 us, at most twice the shifter's time).
void BM_OutputResample(benchmark::State& state)
{
    const uint32_t n = uint32_t(state.range(0));
    // Room for two channels of 3n + 64 frames: 48,000 / 16,000 gives three frames out per frame
    // in, and 64 are spare. For n = 512 that is 1600 frames or 3200 floats.
    std::vector<float> left(n), right(n), out(2 * (3 * n + 64));
    for (uint32_t i = 0; i < n; ++i)
        left[i] = right[i] = float(0.5 * std::sin(2 * std::numbers::pi * 300.0 * i / 16000.0));
    PracticeResampler resampler(16000, 48000);
    for (auto _ : state) {
        // The capacity is passed in frames, not floats, hence the half of out.size().
        benchmark::DoNotOptimize(resampler.process(left.data(), right.data(), n, out.data(), uint32_t(out.size() / 2)));
    }
}
BENCHMARK(BM_OutputResample)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace
