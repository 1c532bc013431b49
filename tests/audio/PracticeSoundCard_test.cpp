// The simulator's sound on a real sound server: a private PulseAudio daemon with a null sink.
// The practice output plays to it through QAudioSink at the sink's own format; parec captures
// the sink's monitor, and the operator's sidetone (300 Hz) is found there. When the daemon goes
// away mid-run, the output goes on on the null sink with one status line.
#include "AudioTestSupport.h"
#include "audio/PracticeAudioRenderer.h"
#include "audio/PracticeSoundOutput.h"
#include "audio/dsp/MorseSource.h"
#include "support/EventWait.h"
#include "support/PrivatePulse.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <cstring>

TEST(PracticeSoundCard, TheSidetonePlaysThroughTheDeviceAndALostDeviceLeavesTheNullSink)
{
    auto pulse = std::make_unique<PrivatePulse>();
    ASSERT_TRUE(pulse->ok()) << pulse->error().toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) << "parec is not installed";
    QByteArray id;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QAudioDevice& d : QMediaDevices::audioOutputs())
                if (d.id() == QByteArrayLiteral("quorvel_null"))
                    id = d.id();
            return !id.isEmpty();
        },
        20000));

    // The practice's audio: the operator keying at 300 Hz, heard on radio 1.
    PracticeAudioRenderer renderer;
    auto op = std::make_shared<MorseSource>();
    op->setPitch(300);
    op->setWpm(15);
    op->enqueueOp(MorseOpcode::opcodeWithText(QStringLiteral("TTTTTTTTTTTTTTTTTTTT")));
    PracticeAudioRenderer::GraphOptions options;
    options.operatorSource = op;
    options.noisePercent = 0;
    ASSERT_TRUE(renderer.buildGraph(0, options));

    PracticeSoundOutput out;
    QSignalSpy lines(&out, &PracticeSoundOutput::statusLine);
    ASSERT_TRUE(out.start(id, false)) << out.lastError().toStdString();
    EXPECT_EQ(out.sink(), PracticeSoundOutput::Sink::Device);
    EXPECT_GT(out.deviceRate(), 0);

    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=quorvel_null.monitor"), QStringLiteral("--rate=16000"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--format=float32le"),
                                          QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(10000));
    QByteArray captured;
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, [&] { captured += parec.readAllStandardOutput(); });

    // Rendered as far as the device has pulled, plus a lead: the output's clock drives it.
    uint64_t rendered = 0;
    std::vector<float> l(256), r(256);
    auto feed = [&] {
        while (rendered < out.framesPulled() + 4000) {
            op->waitUntilEncoded();
            renderer.render(256, l.data(), r.data(), double(rendered));
            op->drainEvents();
            out.write(l.data(), r.data(), 256);
            rendered += 256;
        }
    };
    const uint64_t want = 3 * 16000;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            feed();
            return out.framesPulled() >= want && size_t(captured.size()) >= 2 * 16000 * sizeof(float);
        },
        30000))
        << "pulled " << out.framesPulled() << ", captured " << captured.size();
    EXPECT_EQ(out.sink(), PracticeSoundOutput::Sink::Device);
    parec.terminate();
    parec.waitForFinished(5000);
    captured += parec.readAllStandardOutput();

    std::vector<float> samples(size_t(captured.size()) / sizeof(float));
    std::memcpy(samples.data(), captured.constData(), samples.size() * sizeof(float));
    ASSERT_GT(samples.size(), 16000u);
    const double sidetone = audiotest::toneLevel(samples, 0, samples.size(), 300);
    EXPECT_GT(sidetone, 0.02) << "the sidetone reached the sound server";
    for (double other : {500.0, 700.0, 1000.0, 1500.0})
        EXPECT_LT(audiotest::toneLevel(samples, 0, samples.size(), other), 0.2 * sidetone) << other;

    // The server goes away while playing: the null sink takes over, the clock runs on.
    pulse.reset();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            feed();
            return out.sink() == PracticeSoundOutput::Sink::Null;
        },
        30000));
    EXPECT_EQ(lines.size(), 1) << "one status line";
    const uint64_t before = out.framesPulled();
    out.pullNull(1600);
    EXPECT_EQ(out.framesPulled(), before + 1600);
    out.stop();
}
