#pragma once
// Gaussian noise from the Wichmann–Hill uniform generator (Algorithm AS 183) and the
// Box–Muller transform, and band-limited noise filtered through a windowed-sinc band-pass.
// Everything runs at 16000 samples per second.
#include "audio/dsp/FirFilter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>

class Noise {
public:
    Noise() = default;

    // Two independent standard normal values.
    std::pair<float, float> gaussianPair();
    std::pair<float, float> gaussianPairWithSigma(float sigma);
    // Two successive uniform values, each minus 0.5.
    std::pair<double, double> uniformPair();
    std::pair<double, double> wichmannHillPair() { return uniformPair(); }
    std::pair<double, double> centralLimitTheoremPair();
    // The same from 14-bit draws of a second generator seeded with the same seed.
    std::pair<float, float> boxMullerRandPair();
    std::pair<double, double> centralLimitTheoremRandPair();

    // Sets the three states from the seed. A seed that would make a state 0 (which would stay 0
    // for ever) is passed over for the next one that does not; the seed used is returned.
    uint32_t setRandSeed(uint32_t seed);

    uint64_t wx() const { return m_wx; }
    uint64_t wy() const { return m_wy; }
    uint64_t wz() const { return m_wz; }

    // One Wichmann–Hill step: the fractional part of wx/30269 + wy/30307 + wz/30323.
    double step();

private:
    int rand14();

    uint64_t m_wx = 29241; // 171²
    uint64_t m_wy = 29584; // 172²
    uint64_t m_wz = 28900; // 170²
    std::minstd_rand m_rand{1};
};

// The pass band that a requested width w is widened to: w + 37.6755 (1 + 0.001401 (4000 - w) /
// 1000), as a float (537.86 for 500 Hz).
float widenedPassband(float width);
// The 512-slot windowed-sinc low-pass of the widened pass band pb (cut-off pb/2), centred on
// slot 255, unit gain at 0 Hz, slot 511 zero.
std::array<double, 512> lowpassKernel(float widenedBand);
// The four-term Blackman–Harris window over 512 points, w(m) for m in 0..511.
double blackmanHarris(int m);

class BandpassNoise {
public:
    static constexpr int kMaxSamples = 1024;
    static constexpr int kLength = 512;

    explicit BandpassNoise(float passbandWidth);

    // n (at most 1024; more is cut to 1024) samples of noise in the band 100 Hz to 100 + pb'
    // Hz; valid until the next call.
    const double* samples(int n);
    uint32_t setRandSeed(uint32_t seed) { return m_awgn.setRandSeed(seed); }
    float passband() const { return m_passband; }
    const Noise& noise() const { return m_awgn; }

private:
    float m_passband;
    FirFilter m_filter;
    std::array<float, kMaxSamples> m_noiseArray{};
    std::array<double, kMaxSamples> m_result{};
    Noise m_awgn;
};
