// The streaming FIR filter and the noise primitives of the simulator's audio chain.
#include "audio/dsp/FirFilter.h"
#include "audio/dsp/Noise.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Checks the streaming filter, its two-kernel block-transform variant and the noise generators
// against references worked out in the tests themselves. The input signals and kernels are fixed
// formulas, so runs can be compared bit for bit. The references are direct sums, a hand-stepped
// random generator and a power spectrum. Filters and generators carry state from call to call, so
// comparisons start from fresh objects and feed them the samples in order.
std::vector<float> ramp(size_t n)
{
    std::vector<float> x(n);
    // Not a straight ramp: a sine plus an irregular cosine term whose argument is the square of i,
    // taken modulo 977. The sum stays within 1.25 either way.
    for (size_t i = 0; i < n; ++i)
        x[i] = float(std::sin(0.37 * double(i)) + 0.25 * std::cos(0.011 * double(i * i % 977)));
    return x;
}

// Starts at 1 and dies away, with no symmetry, so a kernel applied back to front would give
// different sums.
std::vector<double> someKernel(int length)
{
    std::vector<double> h(length);
    for (int k = 0; k < length; ++k)
        h[k] = std::cos(0.05 * k) / (1.0 + k);
    return h;
}

TEST(FirFilter, ImpulseComesOutOneSampleAfterTheKernelCentre)
{
    struct Case {
        int length;
        int slot;
        int expectedDelay;
    };
    // The delay is the slot plus one: an impulse in slot 255 comes out at sample 256, because
    // output i reaches back only to input i - 1.
    for (const Case c : {Case{512, 0, 1}, Case{512, 255, 256}, Case{8, 7, 8}}) {
        std::vector<double> h(c.length, 0.0);
        h[c.slot] = 1.0;
        FirFilter f(h.data(), c.length);
        // More than twice the longest kernel, so an impulse that came round again in the filter's
        // history would show up as a second peak.
        std::vector<float> x(1200, 0.0f);
        x[0] = 1.0f;
        std::vector<double> y(x.size());
        f.apply(x.data(), int(x.size()), y.data());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_EQ(y[i], i == size_t(c.expectedDelay) ? 1.0 : 0.0) << "slot " << c.slot << " sample " << i;
    }
}

TEST(FirFilter, OutputIsTheDelayedConvolution)
{
    const std::vector<double> h = someKernel(64);
    const std::vector<float> x = ramp(300);
    FirFilter f(h.data(), 64);
    std::vector<double> y(x.size());
    f.apply(x.data(), int(x.size()), y.data());
    for (size_t i = 0; i < x.size(); ++i) {
        double expected = 0;
        // The index is made signed before subtracting; unsigned arithmetic would wrap below zero.
        // At i = 0 no term qualifies and the expected output is 0.
        for (int k = 0; k < 64; ++k)
            if (long(i) - 1 - k >= 0)
                expected += h[k] * double(x[i - 1 - k]);
        EXPECT_NEAR(y[i], expected, 1e-12) << i;
    }
}

TEST(FirFilter, CallLengthsDoNotChangeTheBits)
{
    struct Case {
        int length;
        size_t total;
        // The call lengths have to add up to the total; a single entry stands for the whole input
        // and is split further down.
        std::vector<int> pieces;
    };
    const std::vector<Case> cases = {
        {512, 1024, {512, 512}},
        {512, 1024, {1, 511, 300, 212}},
        {512, 5000, {4097, 903}},    // longer than the old 4097-sample limit in one call
        {512, 9000, {9000}},         // compared with the pieces below
        {32, 700, {33, 100, 567}},
    };
    for (const Case& c : cases) {
        const std::vector<double> h = someKernel(c.length);
        const std::vector<float> x = ramp(c.total);
        FirFilter whole(h.data(), c.length);
        std::vector<double> a(c.total);
        whole.apply(x.data(), int(c.total), a.data());
        FirFilter pieces(h.data(), c.length);
        std::vector<double> b(c.total);
        size_t at = 0;
        std::vector<int> plan = c.pieces;
        // 9000 samples become 17 calls of 512, which is 8704, and a last one of 296. The comma
        // keeps both statements under the condition.
        if (plan.size() == 1) // split the single call into calls of 512
            plan.assign(c.total / 512, 512), plan.push_back(int(c.total % 512));
        for (int n : plan) {
            pieces.apply(x.data() + at, n, b.data() + at);
            at += size_t(n);
        }
        ASSERT_EQ(at, c.total);
        // Compares bits, not values within a tolerance, so the filter has to add its products in
        // the same order wherever a call happens to end.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << "length " << c.length;
    }
}

// The block-transform pair gives the plain filter's sums up to rounding, whatever the call
// lengths (across block edges, single samples, a whole kernel at once), and the same bits for
// any cutting of the input.
TEST(FirPair, MatchesThePlainFilterInAnyCallLengths)
{
    const std::vector<double> a = someKernel(512);
    std::vector<double> b(512);
    // The second kernel differs from the first, so outputs that were swapped or shared would be
    // noticed.
    for (int k = 0; k < 512; ++k)
        b[size_t(k)] = std::sin(0.3 * k) / (2.0 + k);
    const std::vector<float> x = ramp(3000);
    FirFilter plainA(a.data(), 512), plainB(b.data(), 512);
    std::vector<double> ya(x.size()), yb(x.size());
    plainA.apply(x.data(), int(x.size()), ya.data());
    plainB.apply(x.data(), int(x.size()), yb.data());
    // Holds the outputs of the first plan. Later plans must match them bit for bit, while the
    // plain filter is matched only to 1e-12 because the transforms round differently.
    std::vector<double> first[2];
    for (const std::vector<int>& plan : {std::vector<int>{3000}, std::vector<int>{1, 63, 64, 65, 512, 7, 300, 1988},
                                         std::vector<int>{512, 512, 512, 512, 512, 440}}) {
        FirPair pair(a.data(), b.data(), 512);
        std::vector<double> pa(x.size()), pb(x.size());
        size_t at = 0;
        for (int n : plan) {
            pair.apply(x.data() + at, n, pa.data() + at, pb.data() + at);
            at += size_t(n);
        }
        ASSERT_EQ(at, x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(pa[i], ya[i], 1e-12) << i;
            ASSERT_NEAR(pb[i], yb[i], 1e-12) << i;
        }
        if (first[0].empty()) {
            first[0] = pa, first[1] = pb;
        } else {
            EXPECT_EQ(std::memcmp(first[0].data(), pa.data(), pa.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(first[1].data(), pb.data(), pb.size() * sizeof(double)), 0);
        }
    }
    // Silence stays silent, and an impulse comes out where the plain filter puts it.
    std::vector<double> h(512, 0.0);
    // Slot 255 delays by 256 samples, so the impulse at 700 has to appear at 956.
    h[255] = 1.0;
    FirPair impulse(h.data(), h.data(), 512);
    std::vector<float> one(1200, 0.0f);
    one[700] = 1.0f;
    std::vector<double> ia(one.size()), ib(one.size());
    impulse.apply(one.data(), int(one.size()), ia.data(), ib.data());
    for (size_t i = 0; i < one.size(); ++i)
        EXPECT_NEAR(ia[i], i == 956 ? 1.0 : 0.0, 1e-15) << i;
    // Samples 0 to 700 must be exactly zero, without the rounding residue allowed above. Output
    // 700 still belongs to the silence, since it reaches only to input 699.
    EXPECT_TRUE(std::all_of(ia.begin(), ia.begin() + 701, [](double v) { return v == 0.0; }));
}

TEST(Noise, FirstGaussianPairIsTheWichmannHillBoxMullerValue)
{
    // AS 183 from the fixed start 171², 172², 170².
    uint64_t wx = 29241, wy = 29584, wz = 28900;
    // Advances the three states first and then returns the fractional part of their scaled sum, so
    // the start values are never used directly: wx goes from 29241 to 5826 before the first
    // result.
    auto step = [&] {
        wx = 171 * wx % 30269;
        wy = 172 * wy % 30307;
        wz = 170 * wz % 30323;
        const double s = wx / 30269.0 + wy / 30307.0 + wz / 30323.0;
        return s - std::floor(s);
    };
    // Two separate statements fix the order of the draws: the first value sets the radius and the
    // second the angle.
    const double u1 = step();
    const double u2 = step();
    const double r = std::sqrt(-2 * std::log(u1));
    // This constant is slightly short of two pi. The results are compared exactly, so a more
    // precise value here could change the last bit.
    const double theta = 6.283185307178 * u2;
    Noise n;
    const auto [a, b] = n.gaussianPair();
    EXPECT_EQ(a, float(r * std::cos(theta)));
    EXPECT_EQ(b, float(r * std::sin(theta)));
    Noise again;
    EXPECT_EQ(again.gaussianPair(), std::make_pair(a, b));
}

TEST(Noise, SeedsThatWouldZeroAStateArePassedOver)
{
    struct Case {
        uint32_t seed;
        uint32_t used;
    };
    // A seed divisible by any of the three moduli would leave that state at zero, so the next seed
    // is taken and returned. 30269 * 30307 is divisible by two of them and still moves by just
    // one; 12345 is kept.
    for (const Case c : {Case{0, 1}, Case{30269, 30270}, Case{30307, 30308}, Case{30323, 30324},
                         Case{30269u * 30307u, 30269u * 30307u + 1}, Case{12345, 12345}}) {
        Noise n;
        EXPECT_EQ(n.setRandSeed(c.seed), c.used) << c.seed;
        EXPECT_NE(n.wx(), 0u);
        EXPECT_NE(n.wy(), 0u);
        EXPECT_NE(n.wz(), 0u);
        // The generator keeps running (a zero state would stay zero for ever).
        for (int i = 0; i < 100; ++i) {
            const auto [a, b] = n.gaussianPair();
            ASSERT_TRUE(std::isfinite(a) && std::isfinite(b));
        }
        EXPECT_NE(n.wx(), 0u);
    }
}

TEST(BandpassNoise, PassbandIsWidened)
{
    struct Case {
        float width;
        float widened;
    };
    // The widening is nearly constant, not proportional: about 37.9 Hz at 500 and 37.7 Hz at 4000.
    for (const Case c : {Case{500, 537.86f}, Case{1000, 1037.83f}, Case{4000, 4037.6755f}}) {
        EXPECT_NEAR(widenedPassband(c.width), c.widened, 0.01f) << c.width;
        EXPECT_NEAR(BandpassNoise(c.width).passband(), c.widened, 0.01f) << c.width;
    }
}

TEST(BandpassNoise, PowerLiesInTheBandFromOneHundredHertz)
{
    // 65536 samples are about 4.1 seconds at 16 kHz, giving bins 0.24 Hz apart. The count is also
    // a multiple of the 1024 drawn per call.
    constexpr int n = 1 << 16;
    BandpassNoise noise(500);
    std::vector<float> x(n);
    for (int at = 0; at < n; at += 1024) {
        const double* s = noise.samples(1024);
        for (int i = 0; i < 1024; ++i)
            x[at + i] = float(s[i]);
    }
    std::vector<fftwf_complex> bins(n / 2 + 1);
    // FFTW_ESTIMATE plans without touching the arrays. A measuring plan would overwrite x, which
    // is already filled.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, x.data(), bins.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    double inBand = 0, total = 0;
    for (int k = 0; k <= n / 2; ++k) {
        const double p = double(bins[k][0]) * bins[k][0] + double(bins[k][1]) * bins[k][1];
        const double hz = k * 16000.0 / n;
        total += p;
        // The band begins at 100 Hz and has the widened width, 537.86 Hz, so it ends near 638.
        if (hz >= 100 && hz <= 638)
            inBand += p;
    }
    EXPECT_GE(inBand / total, 0.95);
}

TEST(BandpassNoise, OddCountDrawsOneValueMore)
{
    struct Case {
        int n;
        int pairs;
    };
    // Values are drawn in pairs, so 3 samples cost two pairs and the fourth value is drawn as
    // well. The generator states show how many draws were made.
    for (const Case c : {Case{3, 2}, Case{4, 2}, Case{1, 1}, Case{1023, 512}}) {
        BandpassNoise noise(500);
        noise.samples(c.n);
        Noise reference;
        for (int i = 0; i < c.pairs; ++i)
            reference.gaussianPair();
        EXPECT_EQ(noise.noise().wx(), reference.wx()) << c.n;
        EXPECT_EQ(noise.noise().wy(), reference.wy()) << c.n;
        EXPECT_EQ(noise.noise().wz(), reference.wz()) << c.n;
    }
}

TEST(BandpassNoise, RequestsAboveTheBufferAreCut)
{
    BandpassNoise noise(500);
    const double* s = noise.samples(5000);
    ASSERT_NE(s, nullptr);
    Noise reference;
    // 512 pairs are 1024 values: the request for 5000 has to stop there, leaving the generator
    // where a request for 1024 would.
    for (int i = 0; i < 512; ++i)
        reference.gaussianPair();
    EXPECT_EQ(noise.noise().wx(), reference.wx());
}

} // namespace
