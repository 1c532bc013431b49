#include "audio/dsp/FirFilter.h"

#include <algorithm>

FirFilter::FirFilter(const double* kernel, int32_t length)
    : m_reversedKernel(kernel, kernel + std::max(length, 0)), m_history(2 * std::max(length, 0), 0.0),
      m_length(std::max(length, 0))
{
    std::reverse(m_reversedKernel.begin(), m_reversedKernel.end());
}

void FirFilter::reset() { std::fill(m_history.begin(), m_history.end(), 0.0); }

void FirFilter::apply(const float* input, int32_t count, double* output)
{
    if (m_length == 0) {
        std::fill(output, output + std::max(count, 0), 0.0);
        return;
    }
    for (int32_t done = 0; done < count;) {
        const int32_t piece = std::min(count - done, m_length);
        applyPiece(input + done, piece, output + done);
        done += piece;
    }
}

// count <= L: the new inputs go behind the L stored ones; output i is the reversed kernel's dot
// product with the L samples from position i on. Eight running sums keep the additions
// independent of each other, so the loop vectorises; their order is fixed, so every call
// gives the same bits for the same samples.
void FirFilter::applyPiece(const float* input, int32_t count, double* output)
{
    const int32_t L = m_length;
    double* history = m_history.data();
    for (int32_t i = 0; i < count; ++i)
        history[L + i] = input[i];
    const double* kernel = m_reversedKernel.data();
    const int32_t blocked = L & ~7;
    for (int32_t i = 0; i < count; ++i) {
        const double* x = history + i;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
        for (int32_t j = 0; j < blocked; j += 8) {
            s0 += kernel[j] * x[j];
            s1 += kernel[j + 1] * x[j + 1];
            s2 += kernel[j + 2] * x[j + 2];
            s3 += kernel[j + 3] * x[j + 3];
            s4 += kernel[j + 4] * x[j + 4];
            s5 += kernel[j + 5] * x[j + 5];
            s6 += kernel[j + 6] * x[j + 6];
            s7 += kernel[j + 7] * x[j + 7];
        }
        for (int32_t j = blocked; j < L; ++j)
            s0 += kernel[j] * x[j];
        output[i] = ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7));
    }
    // Keep the last L inputs.
    std::copy(history + count, history + count + L, history);
}
