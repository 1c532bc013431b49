/*
 * Draws uniform values, turns them into Gaussian ones and filters those into band noise. Except
 * for the 14-bit variants, the drawing methods share the three states that step() advances, so a
 * call to one shifts what the others return next. The band-pass kernel is built once, at
 * construction, by shifting a low-pass; each samples() call then draws fresh Gaussian values and
 * runs them through the filter.
 */
#include "audio/dsp/Noise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

double Noise::step()
{
    m_wx = (171 * m_wx) % 30269;
    m_wy = (172 * m_wy) % 30307;
    m_wz = (170 * m_wz) % 30323;
    const double sum = double(m_wx) / 30269.0 + double(m_wy) / 30307.0 + double(m_wz) / 30323.0;
    return sum - std::floor(sum);
}

std::pair<float, float> Noise::gaussianPair()
{
    double u1 = step();
    const double u2 = step();
    if (u1 <= 0.0) // the generator cannot give exactly 0 from non-zero states; kept finite anyway
        u1 = 1e-300;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double theta = 6.283185307178 * u2;
    return {float(r * std::cos(theta)), float(r * std::sin(theta))};
}

std::pair<float, float> Noise::gaussianPairWithSigma(float sigma)
{
    auto [a, b] = gaussianPair();
    return {a * sigma, b * sigma};
}

std::pair<double, double> Noise::uniformPair()
{
    const double a = step() - 0.5;
    const double b = step() - 0.5;
    return {a, b};
}

std::pair<double, double> Noise::centralLimitTheoremPair()
{
    // Each sum holds 24 uniform values of variance 1/12, so its variance is 2 and the factor 1/√2
    // brings it to 1. Results stay within 12 × 0.7071, about ±8.49.
    double a = 0, b = 0;
    for (int i = 0; i < 24; ++i) {
        auto [u, v] = wichmannHillPair();
        a += u;
        b += v;
    }
    return {a * 0.70710677, b * 0.70710677};
}

int Noise::rand14() { return int(m_rand() & 0x3FFF); }

std::pair<float, float> Noise::boxMullerRandPair()
{
    double u1 = rand14() / 16384.0;
    const double u2 = rand14() / 16384.0;
    // A 14-bit draw can be 0, whose logarithm would make the radius infinite. The smallest step
    // replaces it, which caps the radius at √(2 ln 16384), about 4.41.
    if (u1 <= 0.0)
        u1 = 1.0 / 16384.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double theta = 6.283185307178 * u2;
    return {float(r * std::cos(theta)), float(r * std::sin(theta))};
}

std::pair<double, double> Noise::centralLimitTheoremRandPair()
{
    long a = 0, b = 0;
    for (int i = 0; i < 24; ++i) {
        a += rand14();
        b += rand14();
    }
    // The mean of 24 draws from 0 to 16383 is 24 × 8191.5 = 196596; the factor is one over their
    // standard deviation, about 23170.
    return {(a - 196596) * 4.3158372e-5, (b - 196596) * 4.3158372e-5};
}

uint32_t Noise::setRandSeed(uint32_t seed)
{
    // Seed 0 makes all three states 0, so 1 is used and returned instead, giving states 171, 172
    // and 170.
    for (;; ++seed) {
        const uint64_t x = (171 * uint64_t(seed)) % 30269;
        const uint64_t y = (172 * uint64_t(seed)) % 30307;
        const uint64_t z = (170 * uint64_t(seed)) % 30323;
        if (x == 0 || y == 0 || z == 0)
            continue;
        m_wx = x;
        m_wy = y;
        m_wz = z;
        m_rand.seed(seed == 0 ? 1 : seed);
        return seed;
    }
}

float widenedPassband(float width)
{
    const double w = width;
    return float(w + 37.6755 * (1.0 + 0.001401 * (4000.0 - w) / 1000.0));
}

double blackmanHarris(int m)
{
    constexpr double pi = std::numbers::pi;
    return 0.35875 - 0.48829 * std::cos(2 * pi * m / 511.0) + 0.14128 * std::cos(4 * pi * m / 511.0) -
           0.01168 * std::cos(6 * pi * m / 511.0);
}

std::array<double, 512> lowpassKernel(float widenedBand)
{
    std::array<double, 512> h{};
    h[255] = 1.0;
    for (int k = 1; k <= 255; ++k) {
        const double x = std::numbers::pi * double(widenedBand) * k / 16000.0;
        const double v = std::sin(x) / x * blackmanHarris(256 - k);
        h[255 + k] = v;
        h[255 - k] = v;
    }
    double sum = 0;
    for (int i = 0; i < 511; ++i)
        sum += h[i];
    for (int i = 0; i < 511; ++i)
        h[i] /= sum;
    h[511] = 0.0;
    return h;
}

namespace {
std::array<double, 512> bandpassKernel(float width, float passband)
{
    const std::array<double, 512> h = lowpassKernel(passband);
    // The cosine moves the low-pass up to the middle of the band: a requested 500 Hz is widened to
    // 537.86, so the centre is 100 + 268.93 = 368.93 Hz.
    const double w0 = 2 * std::numbers::pi * (100.0 + passband / 2.0) / 16000.0;
    std::array<double, 512> b{};
    b[255] = 2 * h[255];
    for (int k = 1; k <= 255; ++k) {
        const double v = 2 * std::cos(w0 * k) * h[255 + k];
        b[255 + k] = v;
        b[255 - k] = v;
    }
    // A wider band gets a lower gain, from the width as requested: about 2.63 at 500 Hz, 2.34 at
    // 1000 Hz.
    const double scale = 3.01 / (double(width) * 0.285 / 1000.0 + 1.0);
    for (int i = 0; i < 511; ++i)
        b[i] *= scale;
    b[511] = 0.0;
    return b;
}
} // namespace

// The filter's kernel reads m_passband, which must therefore stay declared before m_filter.
BandpassNoise::BandpassNoise(float passbandWidth)
    : m_passband(widenedPassband(passbandWidth)),
      m_filter(bandpassKernel(passbandWidth, m_passband).data(), kLength)
{
}

const double* BandpassNoise::samples(int n)
{
    n = std::clamp(n, 0, kMaxSamples);
    for (int i = 0; i < n; i += 2) {
        auto [a, b] = m_awgn.gaussianPair();
        m_noiseArray[i] = a;
        m_noiseArray[i + 1] = b; // an odd n draws one value more than it uses
    }
    m_filter.apply(m_noiseArray.data(), n, m_result.data());
    return m_result.data();
}
