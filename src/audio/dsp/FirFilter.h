#pragma once
// A streaming FIR filter: a double-precision kernel over float input, keeping its history
// between calls. Output i of a call is the sum over k of h[k] * x[i - 1 - k], reaching back into
// earlier calls (zero before the first): the filter delays one sample more than the plain
// convolution, so a kernel centred on slot c delays by c + 1 samples. Any call length works;
// long calls run in pieces of the kernel's length, which gives the same sums as shorter calls.
#include <cstdint>
#include <memory>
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

// Two streaming FIR filters of one length over the same input, with the output of FirFilter
// (output n is the sum over k of h[k] * x[n - 1 - k]) up to rounding, for long kernels at a
// fraction of its cost. The first kBlock taps are summed directly; the rest come from
// transforms of whole input blocks (uniformly partitioned overlap-save, FFTW), ready before a
// block's first sample is asked for, so there is no latency. The blocks lie at fixed
// positions of the stream: any call lengths give the same bits.
class FirPair {
public:
    static constexpr int kBlock = 64;

    // length: a multiple of kBlock, at least 2 * kBlock.
    FirPair(const double* kernelA, const double* kernelB, int32_t length);
    ~FirPair();
    FirPair(const FirPair&) = delete;
    FirPair& operator=(const FirPair&) = delete;

    void apply(const float* input, int32_t count, double* outputA, double* outputB);

private:
    struct Spectra;
    void startBlock();

    int32_t m_length;
    int32_t m_partitions;          // tail partitions: length / kBlock - 1
    std::vector<double> m_headA;   // the first kBlock taps, reversed
    std::vector<double> m_headB;
    std::vector<double> m_input;   // the previous block, then the current one
    std::vector<double> m_tailA;   // the tail taps' sums for each output of the current block
    std::vector<double> m_tailB;
    std::unique_ptr<Spectra> m_spectra;
    int32_t m_offset = 0;          // position in the current block
};
