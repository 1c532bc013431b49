#pragma once
// The HF ionospheric channel (Watterson model): the keyed tone is turned into its analytic
// signal by a complex FIR band-pass and kept in a delay line; each of one or two propagation
// paths reads the line at its delay and multiplies it by its own slowly varying complex
// Gaussian fading process with a Gaussian Doppler spectrum; the in-phase sum of the paths is
// the output. Channel types and numbers follow ITU-R F.1487 and CCIR 520, plus a direct path.
// Audio is 16000 samples per second throughout. Each object is used by one thread at a time.
#include "audio/dsp/FirFilter.h"
#include "audio/dsp/Noise.h"

#include <QString>

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct SRC_STATE_tag;
using cfloat = std::complex<float>;

// The analytic band-pass (100 Hz to 100 + pb' Hz) and the delay line behind it: a ring of 2048
// analytic samples, each stored twice, at i and i + 2048, so that any 2048 consecutive entries
// read without wrapping.
class HilbertPair {
public:
    static constexpr int kRing = 2048;
    static constexpr int kLength = 512;

    explicit HilbertPair(float passbandWidth);

    // Filters n (at most 512) real samples into the ring from currentIndex() on; the index
    // stays where it is.
    void addSamples(const float* samples, int n);
    // The ring position that lies `delayMs` before currentIndex().
    int tapForDelay(float delayMs) const;
    void advanceIndex(int n) { m_currentIndex = (m_currentIndex + n) % kRing; }
    int currentIndex() const { return m_currentIndex; }
    const cfloat* taps() const { return m_taps.data(); }
    float passband() const { return m_passband; }
    const std::array<double, kLength>& iKernel() const { return m_iKernel; }
    const std::array<double, kLength>& qKernel() const { return m_qKernel; }

private:
    float m_passband;
    std::array<double, kLength> m_iKernel{};
    std::array<double, kLength> m_qKernel{};
    std::unique_ptr<FirPair> m_filters; // in-phase and quadrature
    std::vector<cfloat> m_taps;
    std::array<double, 1024> m_resulti{};
    std::array<double, 1024> m_resultq{};
    int m_currentIndex = 0;
};

class Spread;

// Raises basic-rate samples to the audio rate through one or more sample-rate converters
// (libsamplerate, two interleaved float channels: in-phase and quadrature).
class Upsample {
public:
    // Null when a converter cannot be made.
    static std::unique_ptr<Upsample> create(float ratio, Spread* source);
    ~Upsample();
    Upsample(const Upsample&) = delete;
    Upsample& operator=(const Upsample&) = delete;

    // n (at most 512) samples at the output rate; valid until the next call.
    const cfloat* getBufferOfLength(int n);

    float aggregateRatio() const { return m_aggregateRatio; }
    float actualRatio() const { return m_actualRatio; }
    int sourceRate() const { return m_sourceRate; }
    const Upsample* chain() const { return m_chain.get(); }
    uint64_t samplesReturned() const { return m_samplesReturned; }

    // The source rate of a stage of the given ratio: the largest multiple of 16 not above the
    // nearest whole number to 48000 / ratio, plus 16.
    static int sourceRateForRatio(float ratio);

private:
    Upsample() = default;
    static long supplyInput(void* self, float** data);
    void convert(cfloat* into, int frames);

    std::array<cfloat, 1024> m_buffer{};
    std::array<cfloat, 128> m_savedBuffer{};
    uint32_t m_savedSamples = 0;
    SRC_STATE_tag* m_converter = nullptr;
    std::unique_ptr<Upsample> m_chain;
    bool m_needPrefill = true;
    Spread* m_source = nullptr;
    float m_aggregateRatio = 0;
    float m_actualRatio = 0;
    int m_sourceRate = 0;
    uint64_t m_samplesReturned = 0;
    std::array<float, 2 * 128> m_input{};
};

// One fading process: Gaussian noise through two cascades of 227 six-tap moving averages (a
// nearly Gaussian Doppler spectrum), raised to the audio rate by the ratio 197.81 / frequency.
class Spread {
public:
    enum InputType { GaussianNoise = 0, Impulse = 1, Step = 2 };
    static constexpr int kStages = 227;
    static constexpr float kNoiseGain = 6.765977f;

    Spread(float frequency, uint32_t seed, InputType input = GaussianNoise);

    void resetFilter();
    cfloat filterData(float inphase, float quadrature);
    cfloat nextBasicSample();
    void getUnresampledBuffer(cfloat* buffer, int n);
    // The faded input: result[i] = noiseGain × g[i] × t[i] (at most 512 samples).
    const cfloat* processSamples(const cfloat* t, int n);
    // The process itself, noiseGain × g (at most 512 samples).
    const cfloat* getResponseOfLength(int n);
    void setFrequency(float frequency);
    void setRandSeed(uint32_t seed);

    float frequency() const { return m_frequency; }
    const Upsample* upsampler() const { return m_upsampler.get(); }
    InputType inputType() const { return m_inputType; }

private:
    struct ShortFir {
        double tap[6] = {};
        double sum = 0;
    };
    float m_frequency;
    float m_noiseGain = kNoiseGain;
    std::array<ShortFir, kStages> m_firi{};
    std::array<ShortFir, kStages> m_firq{};
    int m_firCycle = 0;
    Noise m_noise;
    std::unique_ptr<Upsample> m_upsampler;
    std::array<cfloat, 512> m_result{};
    std::array<cfloat, 512> m_spare{};
    cfloat m_impulse{0, 0};
    InputType m_inputType;
};

// One propagation path: a delay, an optional frequency offset and an optional fading process.
class Path {
public:
    Path() = default;

    void setDelay(float ms) { m_delay = ms; }
    float delay() const { return m_delay; }
    // Keeps the process when it has this frequency already; otherwise drops it and, above
    // 0.001 Hz, makes a new one seeded with the path's seed.
    void setDopplerSpread(float hz);
    void setDopplerSpreadWithImpulseResponse(float hz);
    void setDopplerOffset(float hz);
    void setGain(float g);
    void setAttenuation(float db);
    void setRandSeed(uint32_t seed);
    uint32_t seed() const { return m_seed; }
    float dopplerOffset() const { return m_dopplerOffset; }
    float gain() const { return m_gain; }
    float refGain() const { return m_refGain; }
    Spread* spread() { return m_spread.get(); }
    const Spread* spread() const { return m_spread.get(); }

    void processAndAccumulate(const HilbertPair& line, float* inphase, float* quadrature, float* reference, int n);

private:
    float m_delay = 0;
    float m_dopplerOffset = 0;
    float m_gain = 1;
    float m_refGain = 1.41421f;
    uint8_t m_enabled = 1;
    uint32_t m_seed = 0;
    std::unique_ptr<Spread> m_spread;
    double m_offsetPhase = 0;
    double m_offsetDeltaPhase = 0;
    std::array<cfloat, 512> m_offsetBuffer{};
};

class Model {
public:
    static constexpr long kDirectPath = 17;
    static constexpr uint32_t kPathSeedStep = 137;

    explicit Model(QString name);
    virtual ~Model() = default;

    // A new model of the type (the table of channel types); an unknown type is logged and
    // gives the direct path. Without a seed, the seed comes from the seed source.
    static std::shared_ptr<Model> modelForType(long type);
    static std::shared_ptr<Model> modelForType(long type, uint32_t seed);
    // Where seeds of new models come from; the default gives a fixed sequence. A null source
    // restores the default.
    static void setSeedSource(std::function<uint32_t()> source);
    static uint32_t nextSeed();
    static QString nameForType(long type);

    Path& newPath();
    const QString& name() const { return m_name; }
    std::vector<std::unique_ptr<Path>>& paths() { return m_paths; }
    const std::vector<std::unique_ptr<Path>>& paths() const { return m_paths; }
    uint64_t currentPath() const { return m_currentPath; }
    // Path k takes seed + 137 k.
    void setRandSeed(uint32_t seed);

    // Each path in order adds into the three buffers; then the in-phase and quadrature sums
    // are scaled by √2 / N and, for N paths other than 1, the reference by 1 / N.
    virtual void processDelayline(const HilbertPair& line, float* inphase, float* quadrature, float* reference, int n);

private:
    QString m_name;
    std::vector<std::unique_ptr<Path>> m_paths;
    uint64_t m_currentPath = 0;
};

// The channel through which an encoder's text passes, in chunks of at most 512 samples.
class HfPath {
public:
    HfPath();
    explicit HfPath(std::shared_ptr<Model> model);

    void setModel(std::shared_ptr<Model> model);
    const std::shared_ptr<Model>& model() const { return m_model; }
    void applyPathToSamples(float* samples, int n);
    void setBandwidth(float hz);
    float bandwidth() const { return m_bandwidth; }
    void setNoiseGain(float g) { m_noiseGain = g; }
    float noiseGain() const { return m_noiseGain; }
    void setOutputGain(float g) { m_outputGain = g; }
    float outputGain() const { return m_outputGain; }
    const HilbertPair& hilbert() const { return *m_hilbert; }

private:
    std::unique_ptr<HilbertPair> m_hilbert;
    std::unique_ptr<BandpassNoise> m_bandpassNoise;
    std::array<float, 1024> m_inphase{};
    std::array<float, 1024> m_quadrature{};
    std::array<float, 1024> m_reference{};
    float m_bandwidth = 500;
    float m_noiseGain = 0;
    float m_outputGain = 1;
    std::shared_ptr<Model> m_model;
};
