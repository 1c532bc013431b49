// The HF channel model: channel types, the analytic delay line, the chunking of a channel pass,
// the upsampler's stages and the fading itself (seeded, so every run hears the same fades).
#include "AudioTestSupport.h"
#include "audio/dsp/HfChannel.h"
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace audiotest;

namespace {

// Checks the fading channel from its table of conditions up to the sound it produces. An HfPath
// feeds a buffer in chunks through an analytic delay line and hands each chunk to a Model; the
// model's paths have a delay and, where there is fading, a Spread that obtains its slow random
// gain through a chain of upsamplers. Models get fixed seeds, so fades repeat exactly. The seed
// source is shared by all models, and the test that replaces it has to put it back. Levels are
// judged against the direct path, type 17.
TEST(ChannelTypes, TableOfNamesPathsDelaysAndSpreads)
{
    struct Row {
        long type;
        const char* name;
        size_t paths;
        float delay;
        float spread;
    };
    const Row rows[] = {
        {0, "Quiet Conditions (ITU 4187 Low Latitudes)", 2, 0.5f, 0.5f},
        {1, "Moderate Conditions (ITU 4187 Low Latitudes)", 2, 2.0f, 1.5f},
        {2, "Disturbed Conditions (ITU 4187 Low Latitudes)", 2, 6.0f, 10.0f},
        {3, "Quiet Conditions (ITU 4187 Mid Latitudes)", 2, 0.5f, 0.1f},
        {4, "Moderate Conditions (ITU 4187 Mid Latitudes)", 2, 1.0f, 0.5f},
        {5, "Disturbed Conditions (ITU 4187 Mid Latitudes)", 2, 2.0f, 1.0f},
        {6, "Disturbed Conditions (NVIS) (ITU 4187 Mid Latitudes)", 2, 7.0f, 1.0f},
        {7, "Quiet Conditions (ITU 4187 High Latitudes)", 2, 1.0f, 0.5f},
        {8, "Moderate Conditions (ITU 4187 High Latitudes)", 2, 3.0f, 10.0f},
        {9, "Disturbed Conditions (ITU 4187 High Latitudes)", 2, 7.0f, 30.0f},
        {10, "CCIR Flat Fading (0.2 Hz)", 1, 0, 0.2f},
        {11, "CCIR Flat Fading (0.5 Hz)", 1, 0, 0.5f},
        {12, "CCIR Flat Fading (1 Hz)", 1, 0, 1.0f},
        {13, "CCIR Good Conditions", 2, 0.5f, 0.1f},
        {14, "CCIR Moderate Conditions", 2, 1.0f, 0.5f},
        {15, "CCIR Poor Conditions", 2, 2.0f, 1.0f},
        {16, "CCIR Flutter", 2, 0.5f, 10.0f},
        {17, "Direct Path", 1, 0, 0},
    };
    for (const Row& r : rows) {
        const auto model = Model::modelForType(r.type, 1);
        EXPECT_EQ(model->name(), QString::fromLatin1(r.name)) << r.type;
        ASSERT_EQ(model->paths().size(), r.paths) << r.type;
        EXPECT_EQ(model->paths()[0]->delay(), 0.0f);
        if (r.paths == 2)
            EXPECT_EQ(model->paths()[1]->delay(), r.delay) << r.type;
        for (const auto& path : model->paths()) {
            // No spread means no fading process at all, not one that runs with a frequency of
            // zero.
            if (r.spread == 0) {
                EXPECT_EQ(path->spread(), nullptr) << r.type;
            } else {
                ASSERT_NE(path->spread(), nullptr) << r.type;
                EXPECT_EQ(path->spread()->frequency(), r.spread) << r.type;
                EXPECT_NE(path->spread()->upsampler(), nullptr) << r.type;
            }
        }
    }
}

TEST(ChannelTypes, UnknownTypeIsLoggedAndHeardDirect)
{
    // 18 is the first number past the table and -1 lies just before it.
    for (long type : {99L, -1L, 18L}) {
        // Has to exist before the model is made, so that it catches the message.
        DiagnosticCapture log;
        const auto model = Model::modelForType(type, 1);
        EXPECT_EQ(model->name(), QStringLiteral("Direct Path"));
        EXPECT_TRUE(log.contains(QStringLiteral("Unknown model type: %1. Using direct path").arg(type)));
    }
}

TEST(ChannelPass, DirectPathGivesTheToneRootTwoLouderAndLate)
{
    HfPath path(Model::modelForType(17, 0));
    for (double hz : {300.0, 400.0, 500.0}) {
        HfPath direct(Model::modelForType(17, 0));
        const std::vector<float> in = sine(8192, hz, 0.5);
        // The path works in place, so the input is kept apart for the comparison.
        std::vector<float> out = in;
        direct.applyPathToSamples(out.data(), int(out.size()));
        double worst = 0;
        // The output lags by 256 samples, 16 ms at 16 kHz. Starting at 1024 leaves out the filling
        // of the delay line and keeps k - 256 from going below zero.
        for (size_t k = 1024; k < out.size(); ++k)
            worst = std::max(worst, std::fabs(double(out[k]) - std::sqrt(2.0) * in[k - 256]));
        // One percent of the input peak of 0.5.
        EXPECT_LT(worst, 0.01 * 0.5) << hz;
    }
}

TEST(ChannelPass, DelayLineTapsLieTheDelayBack)
{
    struct Case {
        int advance;
        float delayMs;
        int tap;
    };
    // A tap lies 16 samples per millisecond behind the write index, wrapped at 2048. Index 500
    // with 7 ms gives 500 - 112 = 388; index 0 wraps round to 1936.
    for (const Case c : {Case{0, 7, 2048 - 112}, Case{500, 7, 388}, Case{500, 0, 500}, Case{100, 0.5f, 92},
                         Case{2047, 2.0f, 2047 - 32}}) {
        HilbertPair line(500);
        line.advanceIndex(c.advance);
        EXPECT_EQ(line.tapForDelay(c.delayMs), c.tap) << c.advance << " " << c.delayMs;
    }
    HilbertPair line(500);
    line.advanceIndex(2000);
    line.advanceIndex(100);
    // 2000 + 100 = 2100 passes the end of the line and wraps to 52.
    EXPECT_EQ(line.currentIndex(), 52);
}

// A model that notes the length of every chunk it is handed.
class ChunkRecordingModel : public Model {
public:
    ChunkRecordingModel() : Model(QStringLiteral("recording")) { newPath(); }
    std::vector<int> chunks;
    // Notes the length and then passes the chunk on, so the audio is still processed as in an
    // ordinary model.
    void processDelayline(const HilbertPair& line, float* i, float* q, float* r, int n) override
    {
        chunks.push_back(n);
        Model::processDelayline(line, i, q, r, n);
    }
};

TEST(ChannelPass, LongBuffersPassInChunksOfFiveHundredTwelve)
{
    struct Case {
        int n;
        std::vector<int> chunks;
    };
    // 1100 samples split into 512, 512 and 76. An empty buffer must not reach the model at all,
    // and a short one goes through as a single chunk.
    for (const Case& c : {Case{1100, {512, 512, 76}}, Case{1024, {512, 512}}, Case{0, {}}, Case{100, {100}}}) {
        auto model = std::make_shared<ChunkRecordingModel>();
        HfPath path(model);
        std::vector<float> x = sine(size_t(c.n), 400, 0.3);
        const std::vector<float> original = x;
        path.applyPathToSamples(x.data(), c.n);
        EXPECT_EQ(model->chunks, c.chunks) << c.n;
        EXPECT_EQ(path.hilbert().currentIndex(), c.n % 2048);
        if (c.n == 0)
            EXPECT_EQ(x, original);
    }
}

TEST(Fading, SameSpreadTwiceKeepsTheProcess)
{
    Path path;
    path.setRandSeed(5);
    path.setDopplerSpread(1.0f);
    const Spread* first = path.spread();
    ASSERT_NE(first, nullptr);
    path.setDopplerSpread(1.0f);
    // The same object has to remain: setting an unchanged spread must not restart a fade that is
    // in progress.
    EXPECT_EQ(path.spread(), first);
    path.setDopplerSpread(2.0f);
    ASSERT_NE(path.spread(), nullptr);
    // Only the frequency is compared, not the pointer, since a new object may be placed at the
    // address of the old one.
    EXPECT_EQ(path.spread()->frequency(), 2.0f);
    path.setDopplerSpread(0.0f);
    EXPECT_EQ(path.spread(), nullptr);
}

TEST(Fading, UpsamplerStagesAndSourceRates)
{
    struct Case {
        float spread;
        std::vector<float> ratios; // outer stage first
        std::vector<int> rates;
    };
    // The ratios of a row multiply to about 197.8 / spread: 12.363 * 16 for 1 Hz and 15.454 * 16 *
    // 8 = 1978 for 0.1 Hz. Slower fading therefore needs more stages. Each rate is a multiple of
    // 16 just above 48000 / ratio, so a ratio of 16 gives 3008 instead of 3000.
    const Case cases[] = {
        {1.0f, {12.363f, 16.0f}, {3888, 3008}},
        {10.0f, {9.891f, 2.0f}, {4864, 24016}},
        {30.0f, {6.594f}, {7296}},
        {0.1f, {15.454f, 16.0f, 8.0f}, {3120, 3008, 6016}},
    };
    for (const Case& c : cases) {
        Spread spread(c.spread, 1);
        std::vector<float> ratios;
        std::vector<int> rates;
        // Follows the chain from the outer stage inwards until there is no further one.
        for (const Upsample* u = spread.upsampler(); u; u = u->chain()) {
            ratios.push_back(u->actualRatio());
            rates.push_back(u->sourceRate());
        }
        ASSERT_EQ(ratios.size(), c.ratios.size()) << c.spread;
        for (size_t i = 0; i < ratios.size(); ++i)
            EXPECT_NEAR(ratios[i], c.ratios[i], 0.001) << c.spread << " stage " << i;
        EXPECT_EQ(rates, c.rates) << c.spread;
    }
}

// One HfPath serves the whole render, so the fading and the delay line continue from chunk to
// chunk.
std::vector<float> passTone(long type, uint32_t seed, size_t frames, double hz = 500, double amplitude = 0.5)
{
    HfPath path(Model::modelForType(type, seed));
    std::vector<float> out(frames);
    const double w = 2 * std::numbers::pi * hz / 16000.0;
    std::vector<float> chunk(512);
    for (size_t at = 0; at < frames; at += 512) {
        const size_t n = std::min<size_t>(512, frames - at);
        // The phase comes from the absolute position, so the tone has no jump at a chunk border.
        for (size_t i = 0; i < n; ++i)
            chunk[i] = float(amplitude * std::sin(w * double(at + i)));
        path.applyPathToSamples(chunk.data(), int(n));
        std::copy_n(chunk.begin(), n, out.begin() + ptrdiff_t(at));
    }
    return out;
}

TEST(Fading, SeedsComeFromTheInjectedSourceAndStepPerPath)
{
    std::vector<uint32_t> handed = {500, 900};
    size_t next = 0;
    // Models made without a seed ask this source. Type 9 has two paths but takes only one value,
    // 500, and steps it by 137 for the second path; the next model therefore receives 900.
    Model::setSeedSource([&] { return handed[next++ % handed.size()]; });
    const auto first = Model::modelForType(9);
    const auto second = Model::modelForType(12);
    // The lambda refers to local variables of this test, so it must be removed before they go out
    // of scope.
    Model::setSeedSource(nullptr);
    EXPECT_EQ(first->paths()[0]->seed(), 500u);
    EXPECT_EQ(first->paths()[1]->seed(), 500u + 137u);
    EXPECT_EQ(second->paths()[0]->seed(), 900u);
    // The same seed given directly fades the same.
    HfPath injected(Model::modelForType(12, 900)), again(Model::modelForType(12, 900));
    std::vector<float> a = sine(4096, 500, 0.5), b = a;
    injected.applyPathToSamples(a.data(), 4096);
    again.applyPathToSamples(b.data(), 4096);
    EXPECT_EQ(a, b);
}

// A fading process whose converter cannot be made (a ratio beyond the converter's range) is
// logged and lets the signal through unfaded.
TEST(Fading, ProcessWithoutAnUpsamplerPassesTheSignalUnfaded)
{
    DiagnosticCapture log;
    Spread spread(0.002f, 3);
    EXPECT_EQ(spread.upsampler(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Spread: setupRateConverter error.")));
    std::vector<cfloat> t(512);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = cfloat(float(i) * 0.001f, -0.5f);
    // The result must equal the input exactly; even a gain very near 1 would fail.
    const cfloat* out = spread.processSamples(t.data(), 512);
    for (size_t i = 0; i < t.size(); ++i)
        ASSERT_EQ(out[i], t[i]) << i;
}

TEST(Fading, SameSeedSameBitsOtherSeedOtherFades)
{
    const std::vector<float> a = passTone(9, 42, 16000);
    const std::vector<float> b = passTone(9, 42, 16000);
    const std::vector<float> c = passTone(9, 43, 16000);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0);
}

// Needs well over one second, because the first 16000 frames are left out of the average. Dividing
// by the direct path's power cancels the channel's fixed gain of root two.
void expectMeanPowerOfDirectPath(long type, double seconds)
{
    const size_t frames = size_t(seconds * 16000);
    const std::vector<float> faded = passTone(type, 2024, frames);
    const std::vector<float> direct = passTone(17, 0, 16000);
    const double ratio = power(faded, 16000, frames - 16000) / power(direct, 4000, 12000);
    EXPECT_NEAR(ratio, 1.0, 0.2) << "type " << type;
}

// At a spread of 1 Hz, 300 seconds span many fades, enough for the mean to settle within 20
// percent.
TEST(Fading, FlatFadingKeepsTheDirectPathsMeanPower) { expectMeanPowerOfDirectPath(12, 300); }

// Slow fading needs a long listen; run with QL_LONG_TESTS=1.
TEST(FadingLong, SlowFlatFadingKeepsTheDirectPathsMeanPower)
{
    // Only the presence of the variable counts, so even QL_LONG_TESTS=0 starts the long run.
    if (!std::getenv("QL_LONG_TESTS"))
        GTEST_SKIP() << "a 20-minute render; set QL_LONG_TESTS=1 to run it";
    // Type 10 fades five times more slowly than type 12, so it is given four times the length.
    expectMeanPowerOfDirectPath(10, 1200);
}

TEST(Fading, PathsOfOneModelFadeIndependently)
{
    const auto model = Model::modelForType(9, 77);
    ASSERT_EQ(model->paths().size(), 2u);
    Spread* a = model->paths()[0]->spread();
    Spread* b = model->paths()[1]->spread();
    std::vector<double> x, y;
    for (int call = 0; call < 600; ++call) { // 19.2 s
        const cfloat* ra = a->getResponseOfLength(512);
        // Copied before the second process is asked, so the comparison does not depend on the two
        // results lying in separate storage.
        std::vector<cfloat> copy(ra, ra + 512);
        const cfloat* rb = b->getResponseOfLength(512);
        // Every eighth value is enough: that is still 2000 per second for a spread of 30 Hz.
        for (int i = 0; i < 512; i += 8) {
            x.push_back(copy[i].real());
            y.push_back(rb[i].real());
        }
    }
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i)
        mx += x[i], my += y[i];
    mx /= double(x.size());
    my /= double(y.size());
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    // The correlation of the real parts. Two paths sharing one random sequence would come out near
    // 1.
    EXPECT_LT(std::fabs(sxy / std::sqrt(sxx * syy)), 0.2);
    // Makes sure that the first path's response moved at all; a constant one would have nothing to
    // correlate.
    EXPECT_GT(sxx, 0.0);
}

// The largest ratio of the loudest to the softest 5 ms of each 0.1 s, by median over 4 s.
double medianSwingWithinATenthOfASecond(long type)
{
    const std::vector<float> out = passTone(type, 99, 16000 * 5);
    std::vector<double> windows;
    // A window of 80 samples is 5 ms, exactly two and a half cycles of the 500 Hz tone, so a
    // steady tone gives equal power in each window. The first second is left out.
    for (size_t at = 16000; at + 80 <= out.size(); at += 80)
        windows.push_back(power(out, at, 80));
    std::vector<double> swings;
    // Twenty windows make 0.1 s, so the 800 windows of four seconds give 40 swings.
    for (size_t w = 0; w + 20 <= windows.size(); w += 20) {
        const auto [lo, hi] = std::minmax_element(windows.begin() + ptrdiff_t(w), windows.begin() + ptrdiff_t(w + 20));
        // The floor avoids a division by zero when a window is completely silent.
        swings.push_back(*hi / std::max(*lo, 1e-12));
    }
    std::sort(swings.begin(), swings.end());
    return swings[swings.size() / 2];
}

TEST(Fading, FlutterFadesWithinATenthOfASecondQuietConditionsDoNot)
{
    // Types 16 and 3 both have two paths 0.5 ms apart and differ in spread, 10 Hz against 0.1 Hz,
    // so the difference in swing comes from the fading speed. A ratio of 2 is about 3 dB.
    EXPECT_GT(medianSwingWithinATenthOfASecond(16), 2.0);
    EXPECT_LT(medianSwingWithinATenthOfASecond(3), 1.5);
}

} // namespace
