/*
 * Band-pass filters two channels by FFT convolution with overlap-add. The setters and
 * allocateRenderResources() design the taps, transform them into a frequency response and hand it
 * to the render thread by swapping indices. render() pulls input from the upstream node into one
 * ring, processBlock() filters blocks taken from it, and a second ring serves the caller.
 * m_designMutex keeps the designing calls apart; render() does not take it. A change of transform
 * length replaces all arrays and plans together.
 */
#include "audio/dsp/BandpassFilterUnit.h"

#include "audio/AudioLogging.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {
// FFTW's planner is not thread-safe; every plan of the process is made under this lock.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}
std::atomic<int> g_plansMade{0};

struct FftwFree {
    void operator()(void* p) const { fftwf_free(p); }
};
template <typename T> using FftwArray = std::unique_ptr<T[], FftwFree>;
template <typename T> FftwArray<T> fftwArray(size_t n)
{
    // fftwf_malloc gives every array the alignment FFTW wants, which updateEnvelope() relies on
    // when it runs a plan on other arrays than it was made for. The memory must go back through
    // fftwf_free.
    auto* p = static_cast<T*>(fftwf_malloc(sizeof(T) * n));
    std::fill_n(reinterpret_cast<char*>(p), sizeof(T) * n, 0);
    return FftwArray<T>(p);
}
} // namespace

// The arrays and plans for one transform length. front, back and the low bits of middle always
// hold 0, 1 and 2 in some order, so the designer never writes the response being rendered.
struct BandpassFilterUnit::Spectral {
    size_t fftLength = 0;
    size_t bins = 0;
    FftwArray<float> inSamples;
    FftwArray<fftwf_complex> workingData;
    FftwArray<float> designSamples;    // the taps on their way to a response (off the render thread)
    FftwArray<fftwf_complex> designBins;
    FftwArray<fftwf_complex> responses[3];
    std::atomic<int> middle{0};        // the latest response handed over; bit 4: not yet taken
    int front = 1;                      // the render thread's
    int back = 2;                       // the designer's
    std::vector<float> overlap[2];
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    ~Spectral()
    {
        // Destroying a plan needs the planner lock too; only executing one does not.
        std::lock_guard lock(plannerMutex());
        if (forward)
            fftwf_destroy_plan(forward);
        if (inverse)
            fftwf_destroy_plan(inverse);
    }
};

BandpassFilterUnit::BandpassFilterUnit()
    : m_ringBufferIn(2, 4, 1024, 16000), m_ringBufferOut(2, 4, 1024, 16000)
{
}

BandpassFilterUnit::~BandpassFilterUnit() = default;

int BandpassFilterUnit::plansMade() { return g_plansMade.load(); }

// The length is made odd so that there is a middle tap. A skirt of 100 Hz gives 4 / 0.00625 = 640,
// hence 641 taps; a narrower skirt needs more.
uint64_t BandpassFilterUnit::filterLengthForSkirt(uint64_t skirt)
{
    skirt = std::max<uint64_t>(skirt, 1);
    return uint64_t(std::ceil(4.0 / (double(skirt) / 16000.0))) | 1u;
}

// The smallest power of two that holds a block of at least 1024 frames plus the filter's tail: 641
// taps need 1664, so 2048.
uint64_t BandpassFilterUnit::fftSizeForSkirt(uint64_t skirt)
{
    const float bits = std::ceil(std::log2(float(filterLengthForSkirt(skirt) + 1023)));
    return uint64_t(1) << int(bits);
}

void BandpassFilterUnit::setCenterFrequency(uint64_t hz)
{
    m_centerFrequency.store(hz);
    updateEnvelope();
}

void BandpassFilterUnit::setBandwidth(uint64_t hz)
{
    m_bandwidth.store(hz);
    updateEnvelope();
}

void BandpassFilterUnit::setSkirt(uint64_t hz)
{
    m_skirt.store(std::max<uint64_t>(hz, 1));
    // The arrays must fit the new length before the response is designed. When the power of two
    // stays the same, as for 100 and 80 Hz (both 2048), only the response changes.
    recalculateFFT();
    updateEnvelope();
}

bool BandpassFilterUnit::allocateRenderResources()
{
    m_pcm.assign(size_t(2) * m_maximumFramesToRender, 0.0f);
    m_fftPcm.assign(size_t(2) * fftLength(), 0.0f);
    recalculateFFT();
    updateEnvelope();
    return AudioRenderNode::allocateRenderResources();
}

void BandpassFilterUnit::deallocateRenderResources()
{
    AudioRenderNode::deallocateRenderResources();
    std::lock_guard lock(m_designMutex);
    m_spectral.reset();
    // Without this, recalculateFFT() would find the length unchanged, return early and leave
    // m_spectral null.
    m_currentFftLength = 0;
}

// No lock is taken here: recalculateFFT() calls it with m_designMutex already held.
void BandpassFilterUnit::freeAllocatedData() { m_spectral.reset(); }

void BandpassFilterUnit::recalculateFFT()
{
    std::lock_guard lock(m_designMutex);
    const uint64_t fft = fftLength();
    if (fft == m_currentFftLength)
        return;
    freeAllocatedData();
    auto s = std::make_unique<Spectral>();
    s->fftLength = fft;
    // A real transform has only this many distinct bins: 1025 for 2048 samples.
    s->bins = fft / 2 + 1;
    s->inSamples = fftwArray<float>(fft);
    s->workingData = fftwArray<fftwf_complex>(s->bins);
    s->designSamples = fftwArray<float>(fft);
    s->designBins = fftwArray<fftwf_complex>(s->bins);
    for (auto& r : s->responses)
        r = fftwArray<fftwf_complex>(s->bins);
    s->overlap[0].assign(fft, 0.0f);
    s->overlap[1].assign(fft, 0.0f);
    {
        std::lock_guard planner(plannerMutex());
        // FFTW_ESTIMATE plans without measuring. The inverse writes its result back into inSamples
        // and may destroy workingData, which processBlock() refills for each channel.
        s->forward = fftwf_plan_dft_r2c_1d(int(fft), s->inSamples.get(), s->workingData.get(), FFTW_ESTIMATE);
        s->inverse = fftwf_plan_dft_c2r_1d(int(fft), s->workingData.get(), s->inSamples.get(), FFTW_ESTIMATE);
        g_plansMade.fetch_add(2);
    }
    m_spectral = std::move(s);
    // Keeps render() from filtering short blocks until a call has been served from the output ring
    // again.
    m_outputStarted = false;
    m_fftPcm.assign(size_t(2) * fft, 0.0f);
    m_maxAudioFrames = fft - filterLength() - 1;
    for (AudioRingBuffer* ring : {&m_ringBufferIn, &m_ringBufferOut})
        if (ring->capacity() < m_maxAudioFrames)
            ring->setCapacity(uint32_t(3 * m_maxAudioFrames));
    m_currentFftLength = fft;
}

// Windowed-sinc design. With the steps below worked out, the taps are lowpass(f1) - lowpass(f2):
// centre 600 and bandwidth 400 pass 400 to 800 Hz. A bandwidth of 0 makes both edges equal and all
// taps zero, which is silence.
std::vector<double> BandpassFilterUnit::designTaps(int64_t centerFrequency, int64_t bandwidth, uint64_t filterLength)
{
    const int L = int(filterLength);
    const int c = (L - 1) / 2;
    constexpr double pi = std::numbers::pi;
    std::vector<double> w(L);
    for (int i = 0; i < L; ++i)
        w[i] = 0.42 - 0.5 * std::cos(2 * pi * i / L) + 0.08 * std::cos(4 * pi * i / L);
    // Signed edges, clamped to the band 0-8000 Hz: a width of more than twice the centre
    // leaves the lower edge at 0 Hz instead of wrapping round.
    const int64_t f1 = std::clamp<int64_t>(centerFrequency + bandwidth / 2, 0, 8000);
    const int64_t f2 = std::clamp<int64_t>(centerFrequency - bandwidth / 2, 0, 8000);
    // A unit-gain low-pass up to f (none at 0 Hz; everything at 8000 Hz).
    auto lowpass = [&](int64_t f) {
        std::vector<double> h(L, 0.0);
        // At 0 Hz every tap would be zero, and dividing by their sum would give NaN.
        if (f <= 0)
            return h;
        if (f >= 8000) {
            h[c] = 1.0;
            return h;
        }
        const double omega = 2 * pi * double(float(double(f) / 16000.0));
        double sum = 0;
        for (int i = 0; i < L; ++i) {
            const int k = i - c;
            // omega is the limit of sin(omega * k) / k at k = 0, where the division itself is
            // undefined.
            h[i] = (k == 0 ? omega : std::sin(omega * k) / k) * w[i];
            sum += h[i];
        }
        // Taps that add up to 1 give a gain of exactly 1 at 0 Hz, so the two low-passes cancel
        // there.
        for (double& v : h)
            v /= sum;
        return h;
    };
    std::vector<double> a = lowpass(f1); // high-pass from f1: a unit impulse less the low-pass
    for (double& v : a)
        v = -v;
    a[c] += 1.0;
    const std::vector<double> b = lowpass(f2);
    std::vector<double> taps(L);
    for (int i = 0; i < L; ++i)
        taps[i] = -(a[i] + b[i]); // the band stop from f2 to f1, turned into the band-pass
    taps[c] += 1.0;
    return taps;
}

void BandpassFilterUnit::updateEnvelope()
{
    std::lock_guard lock(m_designMutex);
    Spectral* s = m_spectral.get();
    if (!s)
        return; // stored; designed when the arrays are made
    const std::vector<double> taps =
        designTaps(int64_t(m_centerFrequency.load()), int64_t(m_bandwidth.load()), filterLength());
    // The taps are shorter than the transform, and the remainder must be zero; a longer earlier
    // design could have left values there.
    std::fill_n(s->designSamples.get(), s->fftLength, 0.0f);
    for (size_t i = 0; i < taps.size() && i < s->fftLength; ++i)
        s->designSamples[i] = float(taps[i]);
    // Runs the forward plan on the designer's own arrays, so the render thread's inSamples and
    // workingData stay untouched. This requires the same length and alignment as the arrays it was
    // planned with.
    fftwf_execute_dft_r2c(s->forward, s->designSamples.get(), s->designBins.get());
    const float scale = 1.0f / float(s->fftLength); // the inverse transform is not normalised
    fftwf_complex* target = s->responses[s->back].get();
    for (size_t k = 0; k < s->bins; ++k) {
        target[k][0] = s->designBins[k][0] * scale;
        target[k][1] = s->designBins[k][1] * scale;
    }
    // Publishes the finished response and takes back the index that was in the middle. At first
    // back is 2 and middle 0: middle becomes 6 and back 0. An untaken response is simply replaced
    // by the newer one.
    const int previous = s->middle.exchange(s->back | 4, std::memory_order_acq_rel);
    s->back = previous & 3;
}

// Overlap-add of one block of `block` frames (at most fftLength - L + 1; shorter blocks are as
// exact, since their convolution fits the transform as well).
void BandpassFilterUnit::processBlock(size_t block)
{
    Spectral& s = *m_spectral;
    // Continuing that case, front 1 goes into the middle and 6 & 3 = 2 becomes front. The flag
    // must be tested first: an exchange without a new response would bring back an older one.
    if (s.middle.load(std::memory_order_acquire) & 4) // a new response waits: take it at this block
        s.front = s.middle.exchange(s.front, std::memory_order_acq_rel) & 3;
    const fftwf_complex* response = s.responses[s.front].get();
    const size_t fft = s.fftLength;
    const size_t L = filterLength();
    const size_t overlap = L - 1;
    for (int ch = 0; ch < 2; ++ch) {
        float* channel = m_fftPcm.data() + ch * fft;
        std::copy_n(channel, block, s.inSamples.get());
        // The zeros leave room for the filter's tail; without them it would wrap round into the
        // block's start. With 641 taps, 1408 + 640 frames fill 2048 exactly.
        std::fill(s.inSamples.get() + block, s.inSamples.get() + fft, 0.0f);
        fftwf_execute(s.forward);
        for (size_t k = 0; k < s.bins; ++k) {
            const float re = s.workingData[k][0] * response[k][0] - s.workingData[k][1] * response[k][1];
            const float im = s.workingData[k][0] * response[k][1] + s.workingData[k][1] * response[k][0];
            s.workingData[k][0] = re;
            s.workingData[k][1] = im;
        }
        fftwf_execute(s.inverse);
        float* result = s.inSamples.get();
        float* tail = s.overlap[ch].data();
        for (size_t i = 0; i < overlap; ++i)
            result[i] += tail[i];
        // Saved after the old tail was added, so a block shorter than the overlap keeps what is
        // still due: with 100 frames and an overlap of 640, results 100 to 739 are saved, and the
        // first 540 of them include the old tail.
        std::copy(result + block, result + block + overlap, tail);
        std::copy_n(result, block, channel);
    }
}

bool BandpassFilterUnit::render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t,
                                AudioBufferList& output)
{
    if (!m_renderResourcesAllocated || !m_spectral || frames > m_maximumFramesToRender)
        return false;
    const uint32_t stride = m_maximumFramesToRender;
    float* pcm[2] = {m_pcm.data(), m_pcm.data() + stride};
    for (uint32_t c = 0; c < output.numberBuffers && c < 2; ++c) {
        output.buffers[c].numberChannels = 1;
        output.buffers[c].dataByteSize = frames * sizeof(float);
        // A caller without buffers gets m_pcm, which also receives the input below. That works
        // because the input is copied into m_ringBufferIn before any output is written.
        if (!output.buffers[c].data)
            output.buffers[c].data = pcm[c];
    }
    AudioBufferList in = makeBufferList(pcm, 2, frames);
    uint32_t flags = actionFlags;
    // Missing or failed input counts as silence, so the filter keeps running and its tail still
    // comes out.
    if (!m_input.node || !m_input.node->render(flags, timeStamp, frames, m_input.bus, in))
        for (float* p : pcm)
            std::fill_n(p, frames, 0.0f);
    const AudioTimeStamp* stamp = (timeStamp.flags & AudioTimeStamp::HostTimeValid) ? &timeStamp : nullptr;
    m_ringBufferIn.addFrames(in, stamp, frames, true);
    const size_t fft = m_spectral->fftLength;
    float* blockData[2] = {m_fftPcm.data(), m_fftPcm.data() + fft};
    // The list points into m_fftPcm, which processBlock() filters in place, so the same list
    // carries the input in and the result out.
    auto filterFrames = [&](uint32_t n) {
        AudioBufferList blockList = makeBufferList(blockData, 2, n);
        m_ringBufferIn.getFrames(blockList, nullptr, n, false, false);
        processBlock(n);
        m_ringBufferOut.addFrames(blockList, stamp, n, true);
    };
    const uint32_t block = uint32_t(fft - filterLength() + 1);
    if (m_ringBufferIn.count() >= block)
        filterFrames(block);
    // Once playing, a call never runs dry: when whole blocks leave too few frames (call sizes
    // that do not divide the block), the missing frames are filtered as a shorter block.
    if (m_outputStarted && m_ringBufferOut.count() < frames) {
        // With calls of 512 and blocks of 1408 frames, the fifth call finds 384 frames ready, so
        // 128 more are filtered as a short block.
        const uint32_t missing = std::min(frames - m_ringBufferOut.count(), m_ringBufferIn.count());
        if (missing > 0)
            filterFrames(missing);
    }
    // Until the first block is complete the caller gets silence and still true: in that example
    // the first two calls, with 512 and 1024 frames collected, are silent and the third plays.
    if (m_ringBufferOut.count() >= frames && output.numberBuffers == 2) {
        m_outputStarted = true;
        m_ringBufferOut.getFrames(output, nullptr, frames, false, false);
    } else {
        for (uint32_t c = 0; c < output.numberBuffers; ++c)
            std::fill_n(output.buffers[c].data, frames, 0.0f);
    }
    return true;
}
