// Speed of recording. A CUE sheet of 5000 tracks is rewritten after every QSO (< 10 ms); the
// capture thread's step for a 480-frame stereo buffer (conversion, an event and a snippet
// writer, the rolling buffer) stays under 0.5 ms and within three times a plain libsndfile
// FLAC write of the same frames (BM_FlacWrite/480); a 30 s QSO clip, copied from the rolling
// buffer and written as FLAC, takes under 300 ms, off the capture thread.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <vector>

#include "audio/AudioCueSheet.h"
#include "audio/AudioFileWriter.h"
#include "audio/AudioInput.h"
#include "audio/AudioRecorder.h"
#include "platform/UserDefaults.h"

namespace {

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "recording_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return *a;
}

// A 1 kHz tone at 48 kHz repeats every 48 frames, and the right channel is the left inverted. At
// frame 12 the sine is 1, so left is 0.5 and right is -0.5.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(uint32_t frames) : left(frames), right(frames)
    {
        for (uint32_t i = 0; i < frames; ++i) {
            left[i] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000));
            right[i] = -left[i];
        }
    }
    // The list is built from pointers into the two vectors, so this object has to stay alive, with
    // its vectors unresized, while the list is in use.
    AudioBufferList list()
    {
        float* d[2] = {left.data(), right.data()};
        return makeBufferList(d, 2, uint32_t(left.size()));
    }
};

void BM_CueRewrite(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    AudioMetadata tags;
    tags.albumArtist = QStringLiteral("N2QXZ");
    tags.album = QStringLiteral("CQ-WW-CW");
    AudioCueSheet sheet(dir.filePath(QStringLiteral("e.cue")), tags);
    sheet.audioUrl = dir.filePath(QStringLiteral("e.flac"));
    sheet.start();
    const QDateTime start = sheet.basetime();
    AudioMetadata q;
    q.artist = QStringLiteral("N2QXZ");
    q.comments = QStringLiteral("599 05");
    // Tracks go straight into the list, numbered from 1, so the setup does not go through addTrack
    // 5000 times.
    for (int i = 0; i < state.range(0); ++i) {
        q.title = QStringLiteral("K%1ABC").arg(i);
        sheet.tracks.append(CueTrack{int(sheet.tracks.size()) + 1, q.title, q.artist, {q.comments}, double(i)});
    }
    int n = 0;
    for (auto _ : state) {
        q.title = QStringLiteral("W%1XY").arg(++n);
        // With 5000 seeded tracks the first pass adds W1XY at 5001 seconds after the base time;
        // removing it again keeps the sheet at the same length for each pass.
        sheet.addTrack(q, start.addSecs(state.range(0) + n));
        sheet.tracks.removeLast();
    }
}
BENCHMARK(BM_CueRewrite)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FlacWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(QFile::encodeName(dir.filePath(QStringLiteral("plain.flac"))).constData(), SFM_WRITE, &info);
    const uint32_t frames = uint32_t(state.range(0));
    Stereo s(frames);
    // libsndfile takes the channels of a frame side by side: left at 2i, right at 2i + 1, hence
    // two floats a frame.
    std::vector<float> interleaved(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = s.left[i];
        interleaved[2 * i + 1] = s.right[i];
    }
    // sf_writef_float counts frames, not single samples: 480 here means 960 floats.
    for (auto _ : state)
        benchmark::DoNotOptimize(sf_writef_float(f, interleaved.data(), frames));
    sf_close(f);
}
BENCHMARK(BM_FlacWrite)->Arg(480)->Unit(benchmark::kMicrosecond);

// Runs a recorder on a tone backend for as long as the object lives. root is declared before
// recorder, so the directory outlives the recorder that uses it.
struct RunningRecorder {
    QTemporaryDir root;
    std::unique_ptr<AudioRecorder> recorder;
    ToneInputBackend* tone = nullptr;
    RunningRecorder()
    {
        app();
        UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                          QUrl::fromLocalFile(root.path()));
        // Installed before the recorder is made and started, so that the tone backend is the one
        // on offer. The lambda captures this, so the destructor clears the factory.
        AudioInputBackend::setFactory([this] {
            auto t = std::make_unique<ToneInputBackend>(1000.0, 48000, 2);
            tone = t.get();
            return t;
        });
        AudioDevice d;
        d.name = QStringLiteral("Tone");
        d.isInput = true;
        d.numChannels = 2;
        recorder = std::make_unique<AudioRecorder>(d, [] {
            RecordingContext c;
            c.contestName = QStringLiteral("CQ-WW-CW");
            c.ownCall = QStringLiteral("N2QXZ");
            return c;
        });
        // 20 s before and 10 s after make the 30 s that BM_QsoClip30s copies: 30 × 48,000 =
        // 1,440,000 frames.
        recorder->setLeadingSeconds(20);
        recorder->setTrailingSeconds(10);
        recorder->startRecording();
    }
    ~RunningRecorder()
    {
        recorder->stopRecordingWithTimeout(0);
        AudioInputBackend::setFactory({});
    }
};

void BM_TapStep(benchmark::State& state)
{
    RunningRecorder r;
    // Both recordings stay open through the loop and are stopped only after it, so their start and
    // stop are not timed.
    auto event = r.recorder->recordEventStart();
    auto snippet = r.recorder->recordSnippetStart();
    Stereo s(480);
    const AudioBufferList list = s.list();
    for (auto _ : state)
        r.recorder->tap(list, 480);
    r.recorder->recordingStop(event);
    r.recorder->recordingStop(snippet);
}
BENCHMARK(BM_TapStep)->Unit(benchmark::kMicrosecond);

void BM_QsoClip30s(benchmark::State& state)
{
    RunningRecorder r;
    Stereo s(48000);
    const AudioBufferList list = s.list();
    // 31 taps of one second each put in 1,488,000 frames, more than the 1,440,000 that each pass
    // reads back.
    for (int i = 0; i < 31; ++i)
        r.recorder->tap(list, 48000);
    AudioRingBuffer* rolling = r.recorder->qsoSampleBuffer();
    std::vector<float> left(1440000), right(1440000);
    int n = 0;
    for (auto _ : state) {
        float* d[2] = {left.data(), right.data()};
        AudioBufferList out = makeBufferList(d, 2, 1440000);
        rolling->getFrames(out, nullptr, 1440000, false, true);
        // A new name for each pass, with the finished file removed at the end, keeps clips from
        // piling up on disk. Creating, closing and removing the file all count in the measured
        // time.
        AudioFileWriter w({48000, 2}, AudioMetadata{}, r.root.filePath(QStringLiteral("clip%1.flac").arg(++n)), false);
        w.start();
        w.addSamples(out, 1440000);
        w.close();
        QFile::remove(w.url());
    }
}
BENCHMARK(BM_QsoClip30s)->Unit(benchmark::kMillisecond);

} // namespace
