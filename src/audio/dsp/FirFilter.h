#pragma once
// A streaming FIR filter: a double-precision kernel over float input, keeping its history
// between calls. Output i of a call is the sum over k of h[k] * x[i - 1 - k], reaching back into
// earlier calls (zero before the first): the filter delays one sample more than the plain
// convolution, so a kernel centred on slot c delays by c + 1 samples. Any call length works;
// long calls run in pieces of the kernel's length, which gives the same sums as shorter calls.
#include <cstdint>
#include <vector>

class FirFilter {
public:
    FirFilter(const double* kernel, int32_t length);

    void apply(const float* input, int32_t count, double* output);
    int32_t length() const { return m_length; }
    void reset();

private:
    void applyPiece(const float* input, int32_t count, double* output);

    std::vector<double> m_reversedKernel;
    std::vector<double> m_history; // the last L inputs, then room for up to L new ones
    int32_t m_length;
};
