/*
 * Runs 16 kHz audio through a simulated HF radio channel, in place. HfPath takes up to 512 samples
 * at a time: HilbertPair turns them into a complex signal in a ring, each Path of the Model reads
 * that ring at its own delay, multiplies it by the slow complex noise of its Spread, and adds the
 * result into shared sums, to which HfPath applies noise and gain. The fading is pulled on demand:
 * Spread asks its chain of Upsample stages, whose deepest stage calls back into the same Spread
 * for low-rate samples. The ring index may move only after the paths have read.
 */
#include "audio/dsp/HfChannel.h"

#include "audio/AudioLogging.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

// ---- HilbertPair ---------------------------------------------------------------------------

HilbertPair::HilbertPair(float passbandWidth) : m_passband(widenedPassband(passbandWidth)), m_taps(2 * kRing)
{
    const std::array<double, 512> h = lowpassKernel(m_passband);
    // Centre of a band whose lower edge is at 100 Hz: a passband of 500 Hz gives 100 + 250 = 350
    // Hz.
    const double w0 = 2 * std::numbers::pi * (100.0 + m_passband / 2.0) / 16000.0;
    m_iKernel[255] = 2 * h[255];
    m_qKernel[255] = 0;
    // Multiplying the low-pass by a complex exponential moves it up to w0: cosine terms are even
    // about slot 255, sine terms odd. With positive frequencies alone passed, the factor 2
    // restores a real tone's amplitude.
    for (int m = 1; m <= 255; ++m) {
        const double c = 2 * std::cos(w0 * m) * h[255 + m];
        const double s = 2 * std::sin(w0 * m) * h[255 + m];
        m_iKernel[255 + m] = c;
        m_iKernel[255 - m] = c;
        m_qKernel[255 + m] = s;
        m_qKernel[255 - m] = -s;
    }
    // Slot 511 has no partner about the centre, but pads the kernel to 512 taps, as FirPair needs
    // a multiple of 64. Centred on slot 255, the pair delays by 256 samples, 16 ms.
    m_iKernel[511] = 0;
    m_qKernel[511] = 0;
    m_filters = std::make_unique<FirPair>(m_iKernel.data(), m_qKernel.data(), kLength);
}

// Writes from the current index without moving it, so that a delay of 0 finds the start of this
// very chunk; the caller advances the index afterwards. Each value is stored twice, kRing apart,
// so a reader starting anywhere in the first half can run on past the ring's end without wrapping.
void HilbertPair::addSamples(const float* samples, int n)
{
    n = std::clamp(n, 0, 512);
    m_filters->apply(samples, n, m_resulti.data(), m_resultq.data());
    for (int i = 0; i < n; ++i) {
        const cfloat v{float(m_resulti[i]), float(m_resultq[i])};
        const int at = (m_currentIndex + i) % kRing;
        m_taps[at] = v;
        m_taps[at + kRing] = v;
    }
}

// Whole samples at 16 per ms, the fraction dropped: 0.5 ms is 8 samples back. The index is wrapped
// just once, so the delay must not exceed the ring.
int HilbertPair::tapForDelay(float delayMs) const
{
    int index = m_currentIndex - int(delayMs * 16.0f);
    if (index < 0)
        index += kRing;
    return index;
}

// ---- Upsample ------------------------------------------------------------------------------

int Upsample::sourceRateForRatio(float ratio)
{
    // Rounds down to a multiple of 16 and then adds 16, so the result lies above q even when q is
    // a multiple already: ratio 16 gives 3000, then 2992 + 16 = 3008.
    const long q = std::lround(48000.0 / double(ratio));
    return int(q / 16 * 16 + 16);
}

// Splits a large ratio into stages of at most 16 where it can, the remainder going to a chained
// stage. For a 0.5 Hz spread the ratio is 395.62: c stops at 32, this stage takes 12.36, and the
// chain for 32 becomes 16 and 2. As c ends at 128, a huge ratio can leave this stage one the
// converter rejects; the result is then null, and Spread works without fading.
std::unique_ptr<Upsample> Upsample::create(float ratio, Spread* source)
{
    std::unique_ptr<Upsample> stage(new Upsample);
    stage->m_aggregateRatio = ratio;
    stage->m_source = source;
    if (ratio <= 16.0f) {
        stage->m_actualRatio = ratio;
    } else {
        int c = 2;
        while (ratio / float(c) > 16.0f && c < 128)
            c *= 2;
        stage->m_actualRatio = ratio / float(c);
        stage->m_chain = create(float(c), source);
        if (!stage->m_chain)
            return nullptr;
    }
    stage->m_sourceRate = sourceRateForRatio(stage->m_actualRatio);
    int error = 0;
    // The converter keeps this raw pointer for its callback. The stage lives on the heap, so
    // handing over the unique_ptr leaves the address valid.
    stage->m_converter = src_callback_new(&Upsample::supplyInput, SRC_SINC_FASTEST, 2, &error, stage.get());
    const double conversion = 48000.0 / stage->m_sourceRate;
    if (!stage->m_converter || !src_is_valid_ratio(conversion)) {
        qCWarning(lcAudio, "Spread: setupRateConverter error.\n");
        return nullptr;
    }
    return stage;
}

Upsample::~Upsample()
{
    if (m_converter)
        src_delete(m_converter);
}

// Called by libsamplerate whenever it runs out of input. The data must outlive the return, hence
// the member array, filled as interleaved real and imaginary parts.
long Upsample::supplyInput(void* self, float** data)
{
    auto* stage = static_cast<Upsample*>(self);
    constexpr int frames = 128;
    if (stage->m_chain) {
        const cfloat* in = stage->m_chain->getBufferOfLength(frames);
        for (int i = 0; i < frames; ++i) {
            stage->m_input[2 * i] = in[i].real();
            stage->m_input[2 * i + 1] = in[i].imag();
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            const cfloat s = stage->m_source->nextBasicSample();
            stage->m_input[2 * i] = s.real();
            stage->m_input[2 * i + 1] = s.imag();
        }
    }
    stage->m_samplesReturned += frames;
    *data = stage->m_input.data();
    return frames;
}

void Upsample::convert(cfloat* into, int frames)
{
    const long got = src_callback_read(m_converter, 48000.0 / m_sourceRate, frames, reinterpret_cast<float*>(into));
    if (got != frames) {
        qCWarning(lcAudio,
                  "WARNING: requested samples = %d converted samples = %d (ratio = %f) (accumulated %ld) original "
                  "samples needed %d",
                  frames, int(got), double(m_actualRatio), long(m_samplesReturned), frames);
        // A short read is padded with zeros.
        std::fill(into + std::max<long>(got, 0), into + frames, cfloat(0, 0));
    }
}

// Hands out n frames from the stored surplus, converting at least 128 whenever that is too small.
// With n = 100 the first call converts 128 and keeps 28, the next joins 28 + 128 and keeps 56. The
// surplus left by a conversion is at most 127, so 512 frames of buffer suffice. The pointer holds
// good until the next call.
const cfloat* Upsample::getBufferOfLength(int n)
{
    if (n > 512) {
        qCWarning(lcAudio, "Spread: processSamples called with length > 512!\n");
        n = 512;
    }
    if (n <= 0)
        return m_buffer.data();
    if (m_needPrefill) { // priming: the converter's first samples are discarded
        // Cleared before the nested call, which would otherwise recurse without end. That call
        // converts exactly 128 frames and leaves no surplus.
        m_needPrefill = false;
        getBufferOfLength(128);
    }
    if (m_savedSamples >= uint32_t(n)) {
        std::copy(m_savedBuffer.begin(), m_savedBuffer.begin() + n, m_buffer.begin());
        std::copy(m_savedBuffer.begin() + n, m_savedBuffer.begin() + m_savedSamples, m_savedBuffer.begin());
        m_savedSamples -= n;
        return m_buffer.data();
    }
    const int saved = int(m_savedSamples);
    std::copy(m_savedBuffer.begin(), m_savedBuffer.begin() + saved, m_buffer.begin());
    const int want = std::max(n - saved, 128);
    convert(m_buffer.data() + saved, want);
    const int total = saved + want;
    std::copy(m_buffer.begin() + n, m_buffer.begin() + total, m_savedBuffer.begin());
    m_savedSamples = uint32_t(total - n);
    return m_buffer.data();
}

// ---- Spread --------------------------------------------------------------------------------

Spread::Spread(float frequency, uint32_t seed, InputType input) : m_frequency(frequency), m_inputType(input)
{
    m_upsampler = Upsample::create(197.81f / frequency, this);
    resetFilter();
    if (input == GaussianNoise) {
        m_noise.setRandSeed(seed);
        // Runs the averaging stages in, so that the fading does not start from their zeroed taps.
        for (int i = 0; i < 1024; ++i) {
            auto [x, y] = m_noise.gaussianPair();
            filterData(x, y);
        }
    } else {
        m_impulse = cfloat(1, 0);
    }
}

void Spread::resetFilter()
{
    m_firCycle = 0;
    m_firi.fill(ShortFir{});
    m_firq.fill(ShortFir{});
}

// A cascade of six-point moving averages, entered at the last stage and left at stage 0. Each sum
// is taken before the new value overwrites the oldest tap, and all stages share one slot number,
// so they must step together. Walking from output to input is what lets each stage read its
// neighbour's earlier sum.
cfloat Spread::filterData(float inphase, float quadrature)
{
    m_firCycle = (m_firCycle + 1) % 6;
    const int slot = m_firCycle;
    for (int s = 0; s < kStages; ++s) {
        ShortFir& a = m_firi[s];
        ShortFir& b = m_firq[s];
        a.sum = (a.tap[0] + a.tap[1] + a.tap[2] + a.tap[3] + a.tap[4] + a.tap[5]) / 6.0;
        b.sum = (b.tap[0] + b.tap[1] + b.tap[2] + b.tap[3] + b.tap[4] + b.tap[5]) / 6.0;
        // The next stage's sum as it was before this call (it is updated after this one).
        a.tap[slot] = s + 1 < kStages ? m_firi[s + 1].sum : double(inphase);
        b.tap[slot] = s + 1 < kStages ? m_firq[s + 1].sum : double(quadrature);
    }
    return cfloat(float(m_firi[0].sum), float(m_firq[0].sum));
}

cfloat Spread::nextBasicSample()
{
    cfloat in;
    if (m_inputType == GaussianNoise) {
        auto [x, y] = m_noise.gaussianPair();
        in = cfloat(x, y);
    } else {
        in = m_impulse;
        // The impulse is spent after one sample; other non-noise inputs keep repeating it.
        if (m_inputType == Impulse)
            m_impulse = cfloat(0, 0);
    }
    return filterData(in.real(), in.imag());
}

void Spread::getUnresampledBuffer(cfloat* buffer, int n)
{
    for (int i = 0; i < n; ++i)
        buffer[i] = nextBasicSample();
}

// Fades t by the complex gain sequence, sample by sample. The result lies in a member array that
// the next call, or getResponseOfLength, overwrites.
const cfloat* Spread::processSamples(const cfloat* t, int n)
{
    if (n > 512) {
        qCWarning(lcAudio, "Spread: processSamples called with length > 512!\n");
        n = 512;
    }
    if (!m_upsampler) { // no converter: the signal passes unfaded
        std::copy(t, t + std::max(n, 0), m_result.begin());
        return m_result.data();
    }
    const cfloat* g = m_upsampler->getBufferOfLength(n);
    for (int i = 0; i < n; ++i)
        m_result[i] = (m_noiseGain * g[i]) * t[i];
    return m_result.data();
}

const cfloat* Spread::getResponseOfLength(int n)
{
    if (n > 512) {
        qCWarning(lcAudio, "Spread: processSamples called with length > 512!\n");
        n = 512;
    }
    if (!m_upsampler) {
        std::fill(m_result.begin(), m_result.begin() + std::max(n, 0), cfloat(1, 0));
        return m_result.data();
    }
    const cfloat* g = m_upsampler->getBufferOfLength(n);
    for (int i = 0; i < n; ++i)
        m_result[i] = m_noiseGain * g[i];
    return m_result.data();
}

// The frequency divides the ratio, so it must not be zero. The filter restarts empty here, without
// the constructor's run-in.
void Spread::setFrequency(float frequency)
{
    if (frequency == m_frequency)
        return;
    m_frequency = frequency;
    m_upsampler = Upsample::create(197.81f / frequency, this);
    m_noiseGain = kNoiseGain;
    resetFilter();
}

// Affects later draws only: noise already in the filter and the converters still plays out.
void Spread::setRandSeed(uint32_t seed)
{
    m_result.fill(cfloat(0, 0));
    m_spare.fill(cfloat(0, 0));
    m_noise.setRandSeed(seed);
}

// ---- Path ----------------------------------------------------------------------------------

void Path::setDopplerSpread(float hz)
{
    if (m_spread && m_spread->frequency() == hz)
        return;
    // At 0.001 Hz or below no Spread is made, and the path passes its signal unfaded.
    m_spread.reset();
    if (hz > 0.001f)
        m_spread = std::make_unique<Spread>(hz, m_seed);
}

void Path::setDopplerSpreadWithImpulseResponse(float hz)
{
    m_spread.reset();
    if (hz > 0.001f)
        m_spread = std::make_unique<Spread>(hz, m_seed, Spread::Impulse);
}

void Path::setDopplerOffset(float hz)
{
    m_dopplerOffset = hz;
    m_offsetPhase = 0;
    m_offsetDeltaPhase = hz * 3.1415926535 / 16000.0;
}

void Path::setGain(float g)
{
    m_gain = g;
    // The reference carries its factor of root 2 here, while the faded sums get theirs in
    // Model::processDelayline.
    m_refGain = g * 1.41421f;
}

void Path::setAttenuation(float db)
{
    // Amplitude decibels: 6 dB gives a gain of about 0.50.
    m_gain = std::pow(10.0f, -db / 20.0f);
    m_refGain = m_gain * 1.41421f;
}

void Path::setRandSeed(uint32_t seed)
{
    m_seed = seed;
    if (m_spread)
        m_spread->setRandSeed(seed);
}

// Adds to the outputs, so the caller clears them first; a null output is skipped. The reference
// takes the delayed signal before fading, the other two after it.
void Path::processAndAccumulate(const HilbertPair& line, float* inphase, float* quadrature, float* reference, int n)
{
    const cfloat* t = line.taps() + line.tapForDelay(m_delay);
    if (m_dopplerOffset > 0.01f) {
        if (n > 512) {
            qCWarning(lcAudio, "Path: truncating processAndAccumulate length to 512\n");
            n = 512;
        }
        for (int i = 0; i < n; ++i) {
            m_offsetBuffer[i] = t[i] * cfloat(float(std::cos(m_offsetPhase)), float(std::sin(m_offsetPhase)));
            m_offsetPhase += m_offsetDeltaPhase;
        }
        t = m_offsetBuffer.data();
    }
    const cfloat* f = t;
    if (m_spread) {
        n = std::min(n, 512);
        f = m_spread->processSamples(t, n);
    }
    for (int i = 0; i < n; ++i) {
        if (inphase)
            inphase[i] += m_gain * f[i].real();
        if (quadrature)
            quadrature[i] += m_gain * f[i].imag();
        if (reference)
            reference[i] += m_refGain * t[i].real();
    }
}

// ---- Model ---------------------------------------------------------------------------------

namespace {
struct ChannelType {
    const char* name;
    int paths;
    float delay; // of the second path, ms
    float spread; // Hz
};

// Indexed by the type number, so the rows must keep the order of the type constants, with the
// direct path at kDirectPath, the highest index accepted.
constexpr ChannelType kChannelTypes[] = {
    {"Quiet Conditions (ITU 4187 Low Latitudes)", 2, 0.5f, 0.5f},
    {"Moderate Conditions (ITU 4187 Low Latitudes)", 2, 2.0f, 1.5f},
    {"Disturbed Conditions (ITU 4187 Low Latitudes)", 2, 6.0f, 10.0f},
    {"Quiet Conditions (ITU 4187 Mid Latitudes)", 2, 0.5f, 0.1f},
    {"Moderate Conditions (ITU 4187 Mid Latitudes)", 2, 1.0f, 0.5f},
    {"Disturbed Conditions (ITU 4187 Mid Latitudes)", 2, 2.0f, 1.0f},
    {"Disturbed Conditions (NVIS) (ITU 4187 Mid Latitudes)", 2, 7.0f, 1.0f},
    {"Quiet Conditions (ITU 4187 High Latitudes)", 2, 1.0f, 0.5f},
    {"Moderate Conditions (ITU 4187 High Latitudes)", 2, 3.0f, 10.0f},
    {"Disturbed Conditions (ITU 4187 High Latitudes)", 2, 7.0f, 30.0f},
    {"CCIR Flat Fading (0.2 Hz)", 1, 0.0f, 0.2f},
    {"CCIR Flat Fading (0.5 Hz)", 1, 0.0f, 0.5f},
    {"CCIR Flat Fading (1 Hz)", 1, 0.0f, 1.0f},
    {"CCIR Good Conditions", 2, 0.5f, 0.1f},
    {"CCIR Moderate Conditions", 2, 1.0f, 0.5f},
    {"CCIR Poor Conditions", 2, 2.0f, 1.0f},
    {"CCIR Flutter", 2, 0.5f, 10.0f},
    {"Direct Path", 1, 0.0f, 0.0f},
};

std::mutex& seedMutex()
{
    static std::mutex m;
    return m;
}
std::function<uint32_t()>& seedSource()
{
    static std::function<uint32_t()> source;
    return source;
}
uint64_t& defaultSeedState()
{
    static uint64_t state = 0x5EEDC0FFEEull;
    return state;
}
} // namespace

Model::Model(QString name) : m_name(std::move(name)) {}

// An empty source brings back the built-in sequence from its start, which makes the seeds that
// follow repeatable.
void Model::setSeedSource(std::function<uint32_t()> source)
{
    std::lock_guard lock(seedMutex());
    seedSource() = std::move(source);
    if (!seedSource())
        defaultSeedState() = 0x5EEDC0FFEEull;
}

uint32_t Model::nextSeed()
{
    std::lock_guard lock(seedMutex());
    // The source runs with the mutex held, so it must not call nextSeed or setSeedSource itself.
    if (seedSource())
        return seedSource()();
    // SplitMix64 over a fixed start: a fixed, well-spread sequence.
    uint64_t z = (defaultSeedState() += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 16);
}

QString Model::nameForType(long type)
{
    if (type < 0 || type > kDirectPath)
        type = kDirectPath;
    return QString::fromLatin1(kChannelTypes[type].name);
}

std::shared_ptr<Model> Model::modelForType(long type) { return modelForType(type, nextSeed()); }

std::shared_ptr<Model> Model::modelForType(long type, uint32_t seed)
{
    if (type < 0 || type > kDirectPath) {
        qCWarning(lcAudio, "Unknown model type: %ld. Using direct path", type);
        type = kDirectPath;
    }
    const ChannelType& t = kChannelTypes[type];
    auto model = std::make_shared<Model>(QString::fromLatin1(t.name));
    for (int k = 0; k < t.paths; ++k) {
        Path& path = model->newPath();
        // The seed has to be set before the spread, since the Spread is built and run in with it.
        // The step per path gives each its own noise.
        path.setRandSeed(seed + kPathSeedStep * uint32_t(k));
        path.setDelay(k == 0 ? 0.0f : t.delay);
        path.setDopplerSpread(t.spread);
    }
    return model;
}

// Paths are held by pointer, so the returned reference survives later additions.
Path& Model::newPath()
{
    m_paths.push_back(std::make_unique<Path>());
    m_currentPath = m_paths.size() - 1;
    return *m_paths.back();
}

void Model::setRandSeed(uint32_t seed)
{
    for (size_t k = 0; k < m_paths.size(); ++k)
        m_paths[k]->setRandSeed(seed + kPathSeedStep * uint32_t(k));
}

void Model::processDelayline(const HilbertPair& line, float* inphase, float* quadrature, float* reference, int n)
{
    n = std::min(n, 1024);
    for (auto& path : m_paths)
        path->processAndAccumulate(line, inphase, quadrature, reference, n);
    const size_t count = m_paths.size();
    if (count == 0)
        return;
    // Two paths at unit gain are each scaled by 1.414 / 2 = 0.707. The reference comes out the
    // same, as 1.414 from the path times 1 / 2 below; with a single path that second factor is 1
    // and is skipped.
    const float scale = float(1.41421356 / double(count));
    for (int i = 0; i < n; ++i) {
        inphase[i] *= scale;
        quadrature[i] *= scale;
    }
    if (count != 1) {
        const float refScale = float(1.0 / double(count));
        for (int i = 0; i < n; ++i)
            reference[i] *= refScale;
    }
}

// ---- HfPath --------------------------------------------------------------------------------

HfPath::HfPath() : HfPath(Model::modelForType(Model::kDirectPath, 0)) {}

HfPath::HfPath(std::shared_ptr<Model> model)
    : m_hilbert(std::make_unique<HilbertPair>(500.0f)), m_bandpassNoise(std::make_unique<BandpassNoise>(500.0f)),
      m_model(std::move(model))
{
}

void HfPath::setModel(std::shared_ptr<Model> model) { m_model = std::move(model); }

// Both parts are rebuilt, so the delay line's past is lost and its output starts from silence
// again.
void HfPath::setBandwidth(float hz)
{
    m_bandwidth = hz;
    m_hilbert = std::make_unique<HilbertPair>(hz);
    m_bandpassNoise = std::make_unique<BandpassNoise>(hz);
}

// Works through any length in chunks of 512, the most that HilbertPair and Spread take at once.
// Without a model the output is noise alone, or silence at zero noise gain.
void HfPath::applyPathToSamples(float* samples, int n)
{
    for (int done = 0; done < n;) {
        const int m = std::min(n - done, 512);
        float* chunk = samples + done;
        m_hilbert->addSamples(chunk, m);
        std::fill_n(m_inphase.begin(), m, 0.0f);
        std::fill_n(m_quadrature.begin(), m, 0.0f);
        std::fill_n(m_reference.begin(), m, 0.0f);
        if (m_model)
            m_model->processDelayline(*m_hilbert, m_inphase.data(), m_quadrature.data(), m_reference.data(), m);
        if (m_noiseGain != 0.0f) {
            // Separate draws for the two components; the reference stays free of noise.
            const double* a = m_bandpassNoise->samples(m);
            for (int i = 0; i < m; ++i)
                m_inphase[i] += float(m_noiseGain * a[i]);
            const double* b = m_bandpassNoise->samples(m);
            for (int i = 0; i < m; ++i)
                m_quadrature[i] += float(m_noiseGain * b[i]);
        }
        // Applied after the noise, so it changes the level but not the signal-to-noise ratio.
        if (m_outputGain != 1.0f) {
            for (int i = 0; i < m; ++i) {
                m_inphase[i] *= m_outputGain;
                m_quadrature[i] *= m_outputGain;
                m_reference[i] *= m_outputGain;
            }
        }
        std::copy_n(m_inphase.begin(), m, chunk);
        // Must stay last in the chunk: moved earlier, the paths would read from beyond the samples
        // just written.
        m_hilbert->advanceIndex(m);
        done += m;
    }
}
