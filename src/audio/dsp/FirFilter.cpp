#include "audio/dsp/FirFilter.h"

#include <fftw3.h>

#include <algorithm>
#include <utility>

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

// ---- FirPair ----------------------------------------------------------------------------------

namespace {
constexpr int kTransform = 2 * FirPair::kBlock; // real samples per transform
constexpr int kBins = FirPair::kBlock + 1;      // complex bins of a real transform

struct FftwDeleter {
    void operator()(void* p) const { fftw_free(p); }
};
template <typename T>
std::unique_ptr<T[], FftwDeleter> fftwArray(size_t n)
{
    auto* p = static_cast<T*>(fftw_malloc(sizeof(T) * n));
    std::fill_n(reinterpret_cast<char*>(p), sizeof(T) * n, 0);
    return std::unique_ptr<T[], FftwDeleter>(p);
}

// One plan each way, made once (the planner is not thread-safe) and run on any thread's own
// arrays, all from fftw_malloc and so equally aligned.
struct Plans {
    fftw_plan forward;
    fftw_plan inverse;
    Plans()
    {
        auto time = fftwArray<double>(kTransform);
        auto bins = fftwArray<fftw_complex>(kBins);
        forward = fftw_plan_dft_r2c_1d(kTransform, time.get(), bins.get(), FFTW_ESTIMATE);
        inverse = fftw_plan_dft_c2r_1d(kTransform, bins.get(), time.get(), FFTW_ESTIMATE);
    }
};
const Plans& plans()
{
    static const Plans p;
    return p;
}
} // namespace

struct FirPair::Spectra {
    std::unique_ptr<fftw_complex[], FftwDeleter> kernelA, kernelB; // [partition][bin], scaled by 1/N
    std::unique_ptr<fftw_complex[], FftwDeleter> blocks;           // input spectra, newest at `newest`
    std::unique_ptr<fftw_complex[], FftwDeleter> sum;
    std::unique_ptr<double[], FftwDeleter> time;
    int newest = 0;
};

FirPair::FirPair(const double* kernelA, const double* kernelB, int32_t length)
    : m_length(length), m_partitions(length / kBlock - 1), m_headA(kBlock), m_headB(kBlock), m_input(2 * kBlock, 0.0),
      m_tailA(kBlock, 0.0), m_tailB(kBlock, 0.0), m_spectra(std::make_unique<Spectra>())
{
    for (int m = 0; m < kBlock; ++m) {
        m_headA[size_t(m)] = kernelA[kBlock - 1 - m];
        m_headB[size_t(m)] = kernelB[kBlock - 1 - m];
    }
    Spectra& s = *m_spectra;
    const size_t bins = size_t(m_partitions) * kBins;
    s.kernelA = fftwArray<fftw_complex>(bins);
    s.kernelB = fftwArray<fftw_complex>(bins);
    s.blocks = fftwArray<fftw_complex>(std::max<size_t>(bins, 1));
    s.sum = fftwArray<fftw_complex>(kBins);
    s.time = fftwArray<double>(kTransform);
    // Partition p holds taps p·B to p·B + B − 1 at slots 1 to B: the extra slot is the filter's
    // one-sample delay, so a block transform of the plain input serves every partition.
    for (int p = 1; p <= m_partitions; ++p) {
        for (const auto& [kernel, spectrum] : {std::pair{kernelA, s.kernelA.get()}, std::pair{kernelB, s.kernelB.get()}}) {
            std::fill_n(s.time.get(), kTransform, 0.0);
            for (int k = 1; k <= kBlock; ++k)
                s.time[size_t(k)] = kernel[p * kBlock + k - 1] / kTransform;
            fftw_execute_dft_r2c(plans().forward, s.time.get(), spectrum + size_t(p - 1) * kBins);
        }
    }
}

FirPair::~FirPair() = default;

// At the first sample of a block: the spectrum of the two blocks just passed joins the line, and
// the tail sums of the new block's outputs come from the line.
void FirPair::startBlock()
{
    Spectra& s = *m_spectra;
    if (m_partitions == 0)
        return;
    s.newest = (s.newest + 1) % m_partitions;
    std::copy(m_input.begin(), m_input.end(), s.time.get());
    fftw_execute_dft_r2c(plans().forward, s.time.get(), s.blocks.get() + size_t(s.newest) * kBins);
    std::copy(m_input.begin() + kBlock, m_input.end(), m_input.begin());
    std::fill(m_input.begin() + kBlock, m_input.end(), 0.0);
    for (const auto& [kernel, tail] : {std::pair{s.kernelA.get(), &m_tailA}, std::pair{s.kernelB.get(), &m_tailB}}) {
        std::fill_n(&s.sum[0][0], 2 * kBins, 0.0);
        for (int p = 1; p <= m_partitions; ++p) {
            const fftw_complex* f = kernel + size_t(p - 1) * kBins;
            const fftw_complex* x = s.blocks.get() + size_t((s.newest - (p - 1) + m_partitions) % m_partitions) * kBins;
            for (int b = 0; b < kBins; ++b) {
                s.sum[b][0] += f[b][0] * x[b][0] - f[b][1] * x[b][1];
                s.sum[b][1] += f[b][0] * x[b][1] + f[b][1] * x[b][0];
            }
        }
        fftw_execute_dft_c2r(plans().inverse, s.sum.get(), s.time.get());
        std::copy_n(s.time.get() + kBlock, kBlock, tail->begin());
    }
}

void FirPair::apply(const float* input, int32_t count, double* outputA, double* outputB)
{
    for (int32_t i = 0; i < count; ++i) {
        if (m_offset == 0)
            startBlock();
        // The head taps reach back over the previous block and this one, up to the sample before.
        const double* x = m_input.data() + m_offset;
        double a0 = 0, a1 = 0, a2 = 0, a3 = 0, b0 = 0, b1 = 0, b2 = 0, b3 = 0;
        for (int m = 0; m < kBlock; m += 4) {
            a0 += m_headA[size_t(m)] * x[m];
            a1 += m_headA[size_t(m + 1)] * x[m + 1];
            a2 += m_headA[size_t(m + 2)] * x[m + 2];
            a3 += m_headA[size_t(m + 3)] * x[m + 3];
            b0 += m_headB[size_t(m)] * x[m];
            b1 += m_headB[size_t(m + 1)] * x[m + 1];
            b2 += m_headB[size_t(m + 2)] * x[m + 2];
            b3 += m_headB[size_t(m + 3)] * x[m + 3];
        }
        outputA[i] = ((a0 + a2) + (a1 + a3)) + m_tailA[size_t(m_offset)];
        outputB[i] = ((b0 + b2) + (b1 + b3)) + m_tailB[size_t(m_offset)];
        m_input[size_t(kBlock + m_offset)] = input[i];
        if (++m_offset == kBlock)
            m_offset = 0;
    }
}
