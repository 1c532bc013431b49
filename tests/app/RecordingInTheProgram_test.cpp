// Audio recording in the running program, offscreen: a private PulseAudio daemon's 1 kHz sine
// source is the input, the Logging preferences switch recording and clips on (1 s trailing), a
// real log file takes a QSO typed into the run line, and the clip of that QSO is tagged, holds
// the tone, and opens through the program's opener; quitting stops the recorder and leaves
// every FLAC file sound.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <sndfile.h>

#include "audio/AudioRecordingController.h"
#include "audio/AudioRecorder.h"
#include "log/Log.h"
#include "platform/AudioDevice.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "RunningProgram.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/PrivatePulse.h"
#include "support/TestProfile.h"

namespace {

// Returns standard output and standard error as one text. "<timeout>" also comes back when the
// program could not be started, since waitForFinished fails in that case as well.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(p.readAll());
}

// flac -t decodes the whole file without writing anything, so damage or a bad ending shows in the
// exit code. A missing flac tool counts as a failure too.
bool flacVerifies(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Goertzel's algorithm: the power at one frequency from a single pass with two state values,
// without a full Fourier transform. For a rate of 48000 and 1000 Hz, c is 2·cos(7.5°), about
// 1.983. Dividing by the length means x must not be empty.
double goertzelPower(const std::vector<float>& x, double rate, double hz)
{
    const double c = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / double(x.size());
}

} // namespace

TEST(RecordingInTheProgram, ARunLineQsoLeavesATaggedClipOfTheToneAndQuitClosesTheFiles)
{
    PrivatePulse pulse; // before anything of Qt Multimedia
    ASSERT_TRUE(pulse.ok()) << pulse.error().toStdString();
    TestProfile profile;
    QTemporaryDir dir, root;
    profile.clock().setNow(QDateTime(QDate(2024, 11, 30), QTime(12, 0), Qt::UTC));
    RunningProgram program(profile.alerts());
    // The country file is external data, so its absence skips the test and does not fail it.
    if (!program.loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
        GTEST_SKIP() << "cty.dat is not present beside the project";
    QList<QUrl> opened;
    AppController::setUrlOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });

    // The sine source, as the device list shows it; chosen in the Logging preferences.
    QString sine;
    // Devices appear some time after the daemon starts. Each failed look calls devicesChanged()
    // before the next one; the source is matched by its ID, but its display name is kept because
    // that is what the preference stores.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const AudioDevice& d : AudioDevice::inputDevices())
                if (d.deviceID == "quorvel_sine")
                    sine = d.name;
            if (sine.isEmpty())
                AudioDevice::devicesChanged();
            return !sine.isEmpty();
        },
        20000));
    // These settings go in before the log is opened, because the window's controller is expected
    // to have its recorder as soon as newLog returns.
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("MyCall"), QStringLiteral("N2QXZ"));
    d.setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"), QUrl::fromLocalFile(root.path()));
    d.setString(QStringLiteral("AudioRecordingInputDeviceName"), sine);
    d.setBool(QStringLiteral("EnableQsoRecording"), true);
    d.setInteger(QStringLiteral("QsoRecordingTrailingSeconds"), 1);
    d.setBool(QStringLiteral("EnableAudioRecording"), true);
    // 14.025 MHz lies in the 20 m band, which together with CW is what the clip's file name must
    // show.
    RadioController::sharedInstance()->radio(2)->changeReceiveFrequency(14'025'000, 14'025'000, QStringLiteral("CW"));

    LogWindow* w = program.newLog(QStringLiteral("CQ World Wide DX Contest CW"),
                                  dir.filePath(QStringLiteral("recorded.ql-binary")));
    ASSERT_TRUE(w);
    AudioRecordingController* controller = w->audioRecordingController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->recorder());
    EXPECT_EQ(controller->recorder()->inputDevice().name, sine);
    AudioRingBuffer* rolling = controller->recorder()->qsoSampleBuffer();
    const uint32_t rate = uint32_t(controller->recorder()->format().sampleRate);
    // Waits until the rolling buffer holds as many samples as the sample rate, one second's worth,
    // so there is audio from before the QSO.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rolling->count() >= rate; }, 20000));

    // Focus must already be in the call field of a new log, since the keys below are typed without
    // setting it.
    ASSERT_EQ(QApplication::focusWidget(), w->entryLines()->runLine()->field(0));
    RunningProgram::typeKeys(QStringLiteral("k1abc 5\n"));
    ASSERT_EQ(w->log()->qsoCount(), 1);
    // Logging the QSO does not end the clip: the trailing second is still to come.
    EXPECT_TRUE(controller->isRecording());
    // The trailing second of audio arrives, and the same second passes on the clock.
    const uint32_t atQso = rolling->count();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rolling->count() >= atQso + rate; }, 20000));
    // Audio already captured is taken in before the clock moves, because advancing it by the one
    // trailing second ends the clip.
    controller->recorder()->drainCapture();
    profile.clock().advance(1);
    EXPECT_FALSE(controller->isRecording());

    // The clip opens from the log's selected row.
    w->qsoTableView()->selectRow(0);
    w->openAudioFileForSelectedQso();
    ASSERT_EQ(opened.size(), 1);
    const QString clip = opened.first().toLocalFile();
    // The folder name is the year of the test clock.
    EXPECT_TRUE(clip.startsWith(root.path() + QStringLiteral("/2024/")));
    EXPECT_TRUE(clip.endsWith(QStringLiteral("-K1ABC-N2QXZ-20m-CW.flac"))) << clip.toStdString();
    // The "-" makes metaflac write the tags to standard output, where run() picks them up.
    const QString tags = run(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), clip});
    EXPECT_TRUE(tags.contains(QStringLiteral("TITLE=K1ABC"))) << tags.toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("ALBUM=CQ World Wide DX Contest CW"))) << tags.toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("GENRE=Ham Radio")));
    SF_INFO info{};
    SNDFILE* f = sf_open(QFile::encodeName(clip).constData(), SFM_READ, &info);
    ASSERT_TRUE(f);
    // libsndfile delivers interleaved samples, so the buffer needs frames times channels; the loop
    // below keeps the first channel, which in stereo means indexes 0, 2, 4.
    std::vector<float> all(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    ASSERT_GE(info.frames, sf_count_t(rate));
    std::vector<float> mono;
    for (sf_count_t i = 0; i < info.frames; ++i)
        mono.push_back(all[size_t(i) * size_t(info.channels)]);
    const double at1k = goertzelPower(mono, info.samplerate, 1000);
    // A factor of 100 in power is 20 dB, enough to tell the tone from noise or a wrong source.
    for (double other : {300.0, 700.0, 1500.0, 2500.0})
        EXPECT_GT(at1k, 100 * goertzelPower(mono, info.samplerate, other)) << other;

    // A snippet runs when the program quits: quitting stops the recorder and closes it.
    controller->recordSnippet(true);
    ASSERT_TRUE(controller->snippetRecording());
    const QString snippet = controller->snippetRecording()->url;
    const uint32_t atSnippet = rolling->count();
    // The goal is half a second more audio, capped at the buffer's capacity because a full buffer
    // could never reach a higher count.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rolling->count() >= std::min(atSnippet + rate / 2, rolling->capacity()); }, 20000));
    ASSERT_TRUE(program.app->applicationShouldTerminate(false));
    // The recorder must be gone before the files are checked, as a FLAC file is complete only once
    // it has been closed.
    EXPECT_FALSE(controller->recorder());
    for (const QString& file : {clip, snippet})
        EXPECT_TRUE(flacVerifies(file)) << file.toStdString() << run(QStringLiteral("flac"), {QStringLiteral("-t"), file}).toStdString();
    // The opener refers to the local list opened, so it is removed before that list goes out of
    // scope.
    AppController::setUrlOpener(nullptr);
}
