// The whole chain rendered offline, end to end: a Morse source through the direct path, the
// break-in mixer with band noise and the CW filter, written to a WAV file by libsndfile and
// checked from the file with sox, Goertzel filters and an FFTW band-energy table made with
// an independent numpy model (golden/make_cq_test_bands.py).
#include "AudioTestSupport.h"
#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/MorseSource.h"
#include "audio/dsp/NoiseGenerator.h"
#include "audio/dsp/OfflineRenderer.h"
#include "audio/dsp/QskAudioMixer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fftw3.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <sstream>

using namespace audiotest;

namespace {

// The golden band table and the count of 36 key-down runs below both belong to this text, so a
// change here needs new values in both places.
const QString kMessage = QStringLiteral("CQ TEST DE K1ABC");

// ThreadSanitizer reports false races in a process that forks while its worker threads wait
// (sox is started with fork), so under it the sox part is left out.
#if defined(__SANITIZE_THREAD__)
constexpr bool kCanStartSox = false;
#else
// A constant tested with a plain if, not more conditional blocks, so the sox checks are still
// compiled in a build that does not run them.
constexpr bool kCanStartSox = true;
#endif

// Operator's bus (silent) 0, the station 1, the band noise 2; then the CW filter.
struct Chain {
    // The declaration order matters: the mixer is given pointers to the station and the noise, and
    // the renderer is built from a reference to the filter. Members are built from top to bottom
    // and destroyed in reverse, so whatever is pointed to outlives its user.
    MorseSource station;
    NoiseGenerator noise;
    QskAudioMixer mixer;
    BandpassFilterUnit filter;
    OfflineRenderer renderer{filter};

    Chain(std::shared_ptr<Model> model, double noisePercent, const QString& text = kMessage)
    {
        // At 25 words a minute a dit lasts 1.2 / 25 = 0.048 s, which is 768 samples at 16 kHz. The
        // timing checks rely on this number, and the 600 Hz pitch is repeated in keyDownRuns and
        // the tone checks.
        station.setWpm(25);
        station.setPitch(600);
        station.setAmplitude(0.5f);
        station.setPropagationModel(std::move(model));
        if (!text.isEmpty())
            station.enqueueOp(MorseOpcode::opcodeWithText(text));
        noise.setAmplitudePercent(noisePercent);
        // The returned number is dropped on purpose: this takes bus 0 and gives it no input, so
        // the station gets 1 and the noise 2. As the transmit bus it stays silent, and the
        // break-in never mutes the other two.
        mixer.nextAvailableBus();
        mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&station, 0});
        mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&noise, 0});
        mixer.setTransmitBus(0);
        filter.setCenterFrequency(600);
        filter.setBandwidth(500);
        filter.setInput({&mixer, 0});
        mixer.allocateRenderResources();
        renderer.addSource(&station);
    }
};

std::vector<float> readWavLeft(const QString& path, SF_INFO* info = nullptr)
{
    // libsndfile wants the format field zeroed before a file is opened for reading, hence the
    // braces.
    SF_INFO i{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &i);
    EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
    if (!f)
        return {};
    // sf_readf_float counts in frames, not single values, so the buffer needs frames times
    // channels. On a failed open the function has already returned an empty vector and left the
    // caller's info untouched.
    std::vector<float> interleaved(size_t(i.frames) * size_t(i.channels));
    sf_readf_float(f, interleaved.data(), i.frames);
    sf_close(f);
    if (info)
        *info = i;
    std::vector<float> left(size_t(i.frames));
    for (size_t k = 0; k < left.size(); ++k)
        left[k] = interleaved[k * size_t(i.channels)];
    return left;
}

struct Golden {
    uint64_t frames = 0;
    struct Band {
        double low, high, energy;
    };
    std::vector<Band> bands;
};

Golden readGolden()
{
    Golden g;
    // A file that cannot be opened ends the loop at once and leaves zero frames and no bands,
    // which the test checks for before it renders anything.
    std::ifstream in(QL_TEST_SOURCE_DIR "/audio/golden/cq_test_bands.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        if (line.rfind("frames", 0) == 0) {
            std::string word;
            s >> word >> g.frames;
        } else {
            Golden::Band b{};
            s >> b.low >> b.high >> b.energy;
            g.bands.push_back(b);
        }
    }
    return g;
}

// The sum of squares of the part of x in [low, high) Hz.
std::vector<double> bandEnergies(const std::vector<float>& x, const std::vector<Golden::Band>& bands)
{
    const int n = int(x.size());
    // FFTW takes a non-const input pointer, so it works on a copy. FFTW_ESTIMATE plans without
    // overwriting the arrays; a measuring plan would destroy the samples that are already in
    // place.
    std::vector<float> in(x);
    std::vector<fftwf_complex> out(size_t(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    std::vector<double> energies;
    for (const Golden::Band& b : bands) {
        double e = 0;
        for (int k = 0; k <= n / 2; ++k) {
            const double hz = double(k) * 16000.0 / n;
            // FFTW does not scale its result, so dividing by n turns squared magnitudes into a sum
            // of squares over time. The factor 2 stands for the negative frequencies, which the
            // real transform leaves out. The half-open range keeps a bin on the border of two
            // adjoining bands from being counted twice.
            if (hz >= b.low && hz < b.high)
                e += (double(out[size_t(k)][0]) * out[size_t(k)][0] + double(out[size_t(k)][1]) * out[size_t(k)][1]) * 2 / n;
        }
        energies.push_back(e);
    }
    return energies;
}

// Lengths of the key-down runs: where the 600 Hz envelope (I/Q mixing, a three-cycle moving
// average, symmetric so that the edges keep their places) stays above half the loudest.
std::vector<size_t> keyDownRuns(const std::vector<float>& x)
{
    // One cycle is 16000 / 600 = 26.67 samples, so 80 is the shortest window of whole cycles. The
    // mixing also makes a 1200 Hz product, which fits six times into the window and sums to zero,
    // leaving a smooth envelope.
    constexpr size_t w = 80; // three cycles of 600 Hz
    std::vector<double> i(x.size()), q(x.size());
    for (size_t k = 0; k < x.size(); ++k) {
        const double a = 2 * std::numbers::pi * 600.0 * double(k) / 16000.0;
        i[k] = x[k] * std::cos(a);
        q[k] = x[k] * std::sin(a);
    }
    std::vector<double> env(x.size(), 0.0);
    double si = 0, sq = 0;
    for (size_t k = 0; k < x.size(); ++k) {
        si += i[k];
        sq += q[k];
        if (k >= w) {
            si -= i[k - w];
            sq -= q[k - w];
        }
        // The window ending at k covers k - 79 to k, and its value is stored at k - 40, the
        // middle. The first is k = 79, stored at 39. The last 40 entries therefore stay zero,
        // which closes a run that would otherwise reach the end of the vector.
        if (k + 1 >= w)
            env[k + 1 - w / 2 - 1] = 2 * std::hypot(si, sq) / double(w);
    }
    // A sharp edge passes half height when half the window is inside the tone, so the averaging
    // shifts neither end and a dit of 768 samples gives a run of about 768.
    const double half = *std::max_element(env.begin(), env.end()) / 2;
    std::vector<size_t> runs;
    size_t run = 0;
    for (double v : env) {
        if (v > half) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// The -n means no output file, and the stat effect prints its table on standard error, so the
// channels are merged to catch it. If sox does not finish within a minute the expectation fails
// and the text may be empty.
QString soxStat(const QString& path)
{
    QProcess sox;
    sox.setProcessChannelMode(QProcess::MergedChannels);
    sox.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
    EXPECT_TRUE(sox.waitForFinished(60000));
    return QString::fromLocal8Bit(sox.readAll());
}

double statValue(const QString& stat, const QString& name)
{
    // Escaping turns each space into a backslash and a space, which is then widened to any run of
    // white space because sox pads its labels into columns. Brackets, as in "Length (seconds)",
    // stay literal. Without a match the expectation fails and the result is 0.
    QString pattern = QRegularExpression::escape(name);
    pattern.replace(QStringLiteral("\\ "), QStringLiteral("\\s+"));
    const QRegularExpression re(pattern + QStringLiteral(":\\s*(-?[0-9.]+)"));
    const QRegularExpressionMatch m = re.match(stat);
    EXPECT_TRUE(m.hasMatch()) << name.toStdString() << " in " << stat.toStdString();
    return m.captured(1).toDouble();
}

TEST(OfflineRender, CqTestThroughTheWholeChainToAWavFile)
{
    if (kCanStartSox)
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
            << "sox is missing (scripts/setup.sh installs it)";
    const Golden golden = readGolden();
    ASSERT_GT(golden.frames, 0u);
    ASSERT_FALSE(golden.bands.empty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // Without noise: timing and spectrum.
    const QString quietPath = dir.filePath(QStringLiteral("quiet.wav"));
    {
        Chain chain(Model::modelForType(17, 0), 0);
        QString error;
        ASSERT_TRUE(chain.renderer.renderToFile(quietPath, golden.frames, &error)) << error.toStdString();
    }
    SF_INFO info{};
    const std::vector<float> quiet = readWavLeft(quietPath, &info);
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(quiet.size(), golden.frames);
    const std::vector<size_t> runs = keyDownRuns(quiet);
    ASSERT_EQ(runs.size(), 36u); // the elements of CQ TEST DE K1ABC
    for (size_t r : runs) {
        // 1536 is two dits, midway between a dit of 768 and a dash of 2304 samples. The tolerance
        // of 8 samples is half a millisecond.
        const bool dit = r < 1536;
        EXPECT_NEAR(double(r), dit ? 768.0 : 3 * 768.0, 8.0);
    }
    const std::vector<double> energies = bandEnergies(quiet, golden.bands);
    double peak = 0;
    for (const auto& b : golden.bands)
        peak = std::max(peak, b.energy);
    for (size_t i = 0; i < golden.bands.size(); ++i) {
        const Golden::Band& b = golden.bands[i];
        SCOPED_TRACE(std::to_string(int(b.low)) + "-" + std::to_string(int(b.high)) + " Hz");
        // Only bands above a millionth of the strongest are compared closely. The limit for the
        // others is ten times that cut, so a band just under it has room for rounding.
        if (b.energy > peak * 1e-6)
            EXPECT_NEAR(db(energies[i] / b.energy), 0.0, 0.5);
        else // below what float arithmetic resolves: only as quiet
            EXPECT_LT(energies[i], peak * 1e-5);
    }

    // With noise: the file as sox reads it, the tone and the noise.
    const QString noisyPath = dir.filePath(QStringLiteral("noisy.wav"));
    {
        Chain chain(Model::modelForType(17, 0), 1.0);
        ASSERT_TRUE(chain.renderer.renderToFile(noisyPath, golden.frames));
    }
    const std::vector<float> noisy = readWavLeft(noisyPath);
    if (kCanStartSox) {
        const QString stat = soxStat(noisyPath);
        // sox counts the samples of both channels, so the number is twice the frames.
        EXPECT_EQ(statValue(stat, QStringLiteral("Samples read")), 2.0 * double(golden.frames));
        EXPECT_NEAR(statValue(stat, QStringLiteral("Length (seconds)")), double(golden.frames) / 16000.0, 1e-3);
        EXPECT_GT(statValue(stat, QStringLiteral("Maximum amplitude")), 0.3);
        EXPECT_LT(statValue(stat, QStringLiteral("Maximum amplitude")), 0.6);
        // sox measures both channels together while noisy holds only the left one, so agreement
        // also requires the right channel to be equally loud.
        EXPECT_NEAR(statValue(stat, QStringLiteral("RMS amplitude")), std::sqrt(power(noisy, 0, noisy.size())), 1e-3);
        const QString quietStat = soxStat(quietPath);
        EXPECT_NEAR(statValue(quietStat, QStringLiteral("Maximum amplitude")),
                    double(*std::max_element(quiet.begin(), quiet.end())), 1e-5);
    }
    // The first dash of C, steady part: the tone as in the quiet render, far above 450 and 750 Hz.
    const size_t from = 1536 + 3200 + 512 + 300, n = 1600;
    // The 1600 samples hold 60, 45 and 75 whole cycles of 600, 450 and 750 Hz, so the strong tone
    // does not leak into the other two readings. Starting 300 samples into the dash, the window
    // ends at 1900, before its 2304 are over.
    const double tone = toneLevel(noisy, from, n, 600);
    EXPECT_NEAR(tone, toneLevel(quiet, from, n, 600), 0.02);
    EXPECT_GT(db(tone / toneLevel(noisy, from, n, 450)), 20);
    EXPECT_GT(db(tone / toneLevel(noisy, from, n, 750)), 20);
    // Both renders use the same station and model settings, so subtracting the quiet one leaves
    // the noise. The first second is skipped when its level is measured.
    std::vector<float> difference(noisy.size());
    for (size_t i = 0; i < noisy.size(); ++i)
        difference[i] = noisy[i] - quiet[i];
    const double noiseRms = std::sqrt(power(difference, 16000, difference.size() - 16000));
    EXPECT_GT(noiseRms, 0.0);

    // The noise is as set: three times the level, three times the amplitude.
    const QString louderPath = dir.filePath(QStringLiteral("louder.wav"));
    {
        Chain chain(Model::modelForType(17, 0), 3.0);
        ASSERT_TRUE(chain.renderer.renderToFile(louderPath, golden.frames));
    }
    const std::vector<float> louder = readWavLeft(louderPath);
    for (size_t i = 0; i < louder.size(); ++i)
        difference[i] = louder[i] - quiet[i];
    EXPECT_NEAR(std::sqrt(power(difference, 16000, difference.size() - 16000)) / noiseRms, 3.0, 0.01);
}

// The hash covers the header as well as the samples, so a header field that varied between runs,
// such as a time stamp, would make equal renders differ.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(OfflineRender, SameSeedSameFileOtherSeedOtherFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto render = [&](uint32_t seed, const QString& name) {
        // Each render builds a fresh chain, so no state carries over. The seed goes only to the
        // propagation model, while text and noise level stay the same; equal files therefore also
        // need the noise to repeat.
        Chain chain(Model::modelForType(9, seed), 1.0, QStringLiteral("TEST"));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(chain.renderer.renderToFile(path, 16000 * 3));
        return fileHash(path);
    };
    const QByteArray a = render(4242, QStringLiteral("a.wav"));
    const QByteArray b = render(4242, QStringLiteral("b.wav"));
    const QByteArray c = render(4243, QStringLiteral("c.wav"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(OfflineRender, UnwritablePathIsReported)
{
    Chain chain(Model::modelForType(17, 0), 1.0, QStringLiteral("E"));
    QString error;
    // A missing folder makes the open fail even for root, whom file permissions would not stop.
    EXPECT_FALSE(chain.renderer.renderToFile(QStringLiteral("/nonexistent-folder/x.wav"), 1024, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-folder/x.wav")));
}

} // namespace
