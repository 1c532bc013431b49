#include "audio/dsp/FrequencyShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FrequencyShifter::FrequencyShifter(double sampleRate) : m_sampleRate(sampleRate)
{
    // Hilbert transformer: 2 / (pi n) at odd n, Blackman window over 2 × kHalfLength + 1 taps.
    const double span = 2.0 * kHalfLength;
    for (int32_t j = 1, k = 0; j <= kHalfLength; j += 2, ++k) {
        const double pos = double(kHalfLength + j) / span;
        const double w = 0.42 - 0.5 * std::cos(2 * M_PI * pos) + 0.08 * std::cos(4 * M_PI * pos);
        m_taps[size_t(k)] = float(2.0 / (M_PI * j) * w);
    }
}

void FrequencyShifter::setShift(double hz)
{
    if (hz == m_shift)
        return;
    m_shift = hz;
    const double step = 2 * M_PI * hz / m_sampleRate;
    m_stepCos = std::cos(step);
    m_stepSin = std::sin(step);
}

void FrequencyShifter::reset()
{
    m_history.fill(0.0f);
    m_quietFrames = 2 * kHalfLength;
    m_cos = 1;
    m_sin = 0;
}

bool FrequencyShifter::p_run(const float* input, uint32_t frames)
{
    constexpr int32_t M = kHalfLength;
    bool silentIn = true;
    for (uint32_t i = 0; i < frames; ++i)
        if (input[i] != 0.0f) {
            silentIn = false;
            break;
        }
    if (silentIn && m_quietFrames >= 2 * M)
        return false; // the history is silence and stays so
    float* h = m_history.data();
    std::memcpy(h + 2 * M, input, frames * sizeof(float));
    if (silentIn) {
        m_quietFrames += frames;
    } else {
        uint32_t trailing = 0;
        while (trailing < frames && input[frames - 1 - trailing] == 0.0f)
            ++trailing;
        m_quietFrames = trailing;
    }
    m_quietFrames = std::min<int64_t>(m_quietFrames, 4 * M);
    // Quadrature: sum over odd j of tap(j) × (x[n - M - j] - x[n - M + j]), one tap at a time
    // over the whole call so that the inner loop runs over consecutive frames.
    float* q = m_quadrature.data();
    std::fill_n(q, frames, 0.0f);
    for (int32_t j = 1, k = 0; j <= M; j += 2, ++k) {
        const float t = m_taps[size_t(k)];
        const float* before = h + M - j;
        const float* after = h + M + j;
        for (uint32_t i = 0; i < frames; ++i)
            q[i] += t * (before[i] - after[i]);
    }
    // Real part of (x + jH x) × e^(j shift t): in-phase (the delayed input) × cos - H x × sin.
    float* r = m_result.data();
    const float* in = h + M;
    double c = m_cos, s = m_sin;
    for (uint32_t i = 0; i < frames; ++i) {
        r[i] = float(in[i] * c - q[i] * s);
        const double nc = c * m_stepCos - s * m_stepSin;
        s = s * m_stepCos + c * m_stepSin;
        c = nc;
    }
    const double norm = 1.0 / std::sqrt(c * c + s * s);
    m_cos = c * norm;
    m_sin = s * norm;
    std::memmove(h, h + frames, 2 * M * sizeof(float));
    return true;
}

bool FrequencyShifter::process(const float* input, float* output, uint32_t frames)
{
    frames = std::min<uint32_t>(frames, kMaxFrames);
    if (!p_run(input, frames)) {
        std::fill_n(output, frames, 0.0f);
        return false;
    }
    std::copy_n(m_result.data(), frames, output);
    return true;
}

bool FrequencyShifter::processAdding(const float* input, float* output, uint32_t frames, float gain)
{
    frames = std::min<uint32_t>(frames, kMaxFrames);
    if (!p_run(input, frames))
        return false;
    for (uint32_t i = 0; i < frames; ++i)
        output[i] += gain * m_result[i];
    return true;
}
