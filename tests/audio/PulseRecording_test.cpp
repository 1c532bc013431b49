// A real sound device: a private PulseAudio daemon with a 1 kHz sine source, listed by the
// device list over QMediaDevices and recorded through QAudioSource to FLAC. The recording must
// peak at 1 kHz (Goertzel on what libsndfile reads back, and sox's own frequency estimate).
#include "audio/AudioRecorder.h"
#include "audio/QtAudioDevices.h"
#include "platform/AudioDevice.h"
#include "platform/UserDefaults.h"
#include "support/EventWait.h"
#include "support/PrivatePulse.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>

namespace {

// Runs the Goertzel recursion, which needs one multiplication by a fixed factor per sample instead
// of a sine and cosine each time. The result is the squared magnitude divided by the length, so
// for a steady tone it still grows with the length: compare only values taken from the same
// samples. An empty vector gives 0 / 0.
double goertzelPower(const std::vector<float>& x, double rate, double hz)
{
    const double w = 2 * M_PI * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size());
}

} // namespace

// Checks what the recording holds: the power at 1 kHz dwarfs the power at other tones, and
// sox agrees on the frequency.
void expectOneKilohertz(const QString& path)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    ASSERT_TRUE(f) << path.toStdString();
    std::vector<float> all(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    // More than half a second must be there, which also rules out an empty vector for
    // goertzelPower. A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_GT(info.frames, info.samplerate / 2);
    std::vector<float> mono(size_t(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
        mono[size_t(i)] = all[size_t(i) * size_t(info.channels)];
    const double at1k = goertzelPower(mono, info.samplerate, 1000);
    // A hundredfold in power is a tenfold in amplitude.
    for (double other : {250.0, 500.0, 700.0, 1500.0, 2000.0, 3000.0})
        EXPECT_GT(at1k, 100 * goertzelPower(mono, info.samplerate, other)) << other;
    QProcess sox;
    sox.start(QStringLiteral("sox"), {path, QStringLiteral("-n"), QStringLiteral("stat")});
    ASSERT_TRUE(sox.waitForFinished(60000));
    // The stat effect writes to standard error, and the channels are not merged here.
    const QString out = QString::fromUtf8(sox.readAllStandardError());
    const qsizetype at = out.indexOf(QStringLiteral("Rough   frequency:"));
    ASSERT_GE(at, 0) << out.toStdString();
    // The label is 18 characters long with its three spaces, so the number is what follows it up
    // to the end of the line.
    const double hz = out.mid(at + 18).section(QLatin1Char('\n'), 0, 0).trimmed().toDouble();
    EXPECT_NEAR(hz, 1000.0, 30.0) << out.toStdString();
}

TEST(PulseRecording, ASineSourceIsListedAndRecordsAtOneKilohertz)
{
    // Declared first so that it is destroyed last, after the recorder that uses its source.
    PrivatePulse pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    TestProfile profile;
    QTemporaryDir root;
    UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                      QUrl::fromLocalFile(root.path()));
    auto* devices = new QtAudioDevices(QCoreApplication::instance());
    AudioDevice sine;
    // The source may not be listed at once, so the list is searched repeatedly for up to 20
    // seconds, with devicesChanged called after each miss.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const AudioDevice& d : AudioDevice::inputDevices())
                if (QString::fromUtf8(d.deviceID) == QStringLiteral("quorvel_sine")) {
                    sine = d;
                    return true;
                }
            AudioDevice::devicesChanged();
            return false;
        },
        20000));
    EXPECT_TRUE(sine.isInput);
    EXPECT_EQ(sine.uid, QStringLiteral("QUORVEL_SINE"));

    AudioRecorder recorder(sine, [] {
        RecordingContext c;
        c.contestName = QStringLiteral("TEST");
        c.ownCall = QStringLiteral("N2QXZ");
        return c;
    });
    ASSERT_TRUE(recorder.startRecording());
    auto snippet = recorder.recordSnippetStart();
    ASSERT_TRUE(snippet);
    // Two seconds at the recorder's own rate, for example 96000 at 48 kHz, well over the half
    // second that expectOneKilohertz asks for.
    const uint32_t want = uint32_t(2 * recorder.format().sampleRate);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.qsoSampleBuffer()->count() >= want; }, 20000));
    // The snippet is ended first, then the whole recording, and only then is the snippet's file
    // read back.
    ASSERT_TRUE(recorder.recordingStop(snippet));
    ASSERT_TRUE(recorder.stopRecordingWithTimeout(5));
    expectOneKilohertz(snippet->url);
    delete devices;
}
