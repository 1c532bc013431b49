// The recorder over a tone generator: the rolling buffer and QSO clips, file names, event and
// snippet recordings, corrections and stopping. Time is the fake clock; audio is produced on
// demand, so nothing waits on real time.
#include "audio/AudioRecorder.h"
#include "audio/AudioCueSheet.h"
#include "platform/UserDefaults.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "RecordingTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace RecordingTestSupport;

// Frame counts expected below are seconds times this rate: 15 s is 720000 frames.
constexpr uint32_t kRate = 48000;

// The default is 14:05:59, which file names show as 140559. SetUp puts the clock at 14:05:00, so a
// QSO with this default time lies ahead of the clock, and its clip is still due ten played seconds
// after recordQSO: the trailing time does not run from the QSO's own time stamp.
QDateTime nov23(int h = 14, int m = 5, int s = 59)
{
    return QDateTime(QDate(2024, 11, 23), QTime(h, m, s), Qt::UTC);
}

// Each call makes a new identifier, so two QSOs with equal call and time remain distinct; a
// corrected QSO is therefore made by copying the first one, not by calling this again. The default
// frequency appears in file names as 20m.
TransientQso qso(const QString& call, const QDateTime& at, const QString& op = QStringLiteral("N2QXZ"),
                 quint64 hz = 14025000, const QString& mode = QStringLiteral("CW"))
{
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = at;
    q.receivedExchange.setCall(call);
    q.sentExchange.setCall(QStringLiteral("N2QXZ"));
    q.operatorCall = op;
    q.setTransmitFrequency(hz);
    q.setModeKeepingReports(mode);
    return q;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile.clock().setNow(nov23(14, 5, 0));
        UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                          QUrl::fromLocalFile(root.path()));
        // The caller of the factory owns the back-end; `tone` only borrows it and is valid no
        // longer than that owner keeps it. Each new back-end replaces the pointer.
        AudioInputBackend::setFactory([this] {
            auto t = std::make_unique<ToneInputBackend>(1000.0, kRate, 1);
            tone = t.get();
            return t;
        });
        // The slash cannot stand in a file name: paths show CQ-WW_CW, while the ALBUM tag keeps
        // the name as given.
        context.contestName = QStringLiteral("CQ-WW/CW");
        context.eventStart = nov23(0, 0, 0);
        context.ownCall = QStringLiteral("N2QXZ");
        context.hostCall = QStringLiteral("W1AW");
        device.name = QStringLiteral("Tone");
        device.isInput = true;
        device.numChannels = 1;
    }
    // The factory captures this fixture, so it must be gone before the fixture is; otherwise a
    // later recorder would call into a destroyed object.
    void TearDown() override { AudioInputBackend::setFactory({}); }

    // The context is read through a lambda at each request, so a test may change it before or
    // after calling this. The default window is 20 s before a QSO and 10 s after it, 30 s in all.
    std::unique_ptr<AudioRecorder> make(uint32_t leading = 20, uint32_t trailing = 10)
    {
        auto r = std::make_unique<AudioRecorder>(device, [this] { return context; });
        r->setLeadingSeconds(leading);
        r->setTrailingSeconds(trailing);
        return r;
    }
    // Audio of `seconds` and the same time on the clock.
    // Delivered a tenth of a second at a time, as a device does, so the device ring (25
    // buffers) never overflows.
    void play(AudioRecorder& r, double seconds)
    {
        // The product is cut to whole frames and the last step takes the remainder: 10 s is 480000
        // frames in 100 steps of 4800.
        for (uint32_t left = uint32_t(seconds * kRate); left > 0;) {
            const uint32_t n = std::min<uint32_t>(left, kRate / 10);
            tone->produce(n);
            r.drainCapture();
            left -= n;
        }
        // The clock moves only when all the audio is in. Whatever falls due by the clock, such as
        // a clip at the end of its trailing seconds, then finds its samples already captured;
        // advancing first would cut the clip short.
        profile.clock().advance(seconds);
    }
    QString eventDir() const { return root.filePath(QStringLiteral("2024/11/23/CQ-WW_CW")); }

    TestProfile profile;
    QTemporaryDir root;
    // Null until the factory has run, so play() may be called only after a recording was started
    // with the fixture's own factory.
    ToneInputBackend* tone = nullptr;
    RecordingContext context;
    AudioDevice device;
};

} // namespace

TEST_F(RecorderTest, TheRollingBufferHoldsTheClipWindowAndClipsAreCutFromIt)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    ASSERT_TRUE(r->qsoSampleBuffer());
    // The window of 20 + 10 s is 1440000 frames at 48000 a second; the buffer holds 100 more than
    // that.
    EXPECT_EQ(r->qsoSampleBuffer()->capacity(), 1440100u);
    // Longer than the 30 s the buffer holds, so it has wrapped by the time the QSO is logged.
    play(*r, 40);
    TransientQso q = qso(QStringLiteral("K1ABC"), profile.clock().now());
    r->recordQSO(q);
    play(*r, 10); // the trailing seconds pass: the clip is written
    const QString clip = eventDir() + QStringLiteral("/20241123-140540-K1ABC-N2QXZ-20m-CW.flac");
    ASSERT_TRUE(QFile::exists(clip)) << filesUnder(root.path()).join(' ').toStdString();
    SF_INFO info{};
    readFlac(clip, &info);
    // The QSO comes at 40 s, so the clip runs from 20 s to 50 s: 30 s, the whole window. The clock
    // had then reached 14:05:40, the time in the file's name.
    EXPECT_EQ(info.frames, 1440000);
    EXPECT_TRUE(r->stopRecordingWithTimeout(0));
}

TEST_F(RecorderTest, AQsoSoonAfterTheStartGetsTheClipFromTheFirstSample)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    // Shorter than the 20 leading seconds: the clip can reach back only to the start, which leaves
    // 5 + 10 = 15 s.
    play(*r, 5);
    r->recordQSO(qso(QStringLiteral("K1ABC"), profile.clock().now()));
    play(*r, 10);
    const QStringList files = filesUnder(eventDir());
    ASSERT_EQ(files.size(), 1);
    SF_INFO info{};
    const std::vector<float> audio = readFlac(eventDir() + QLatin1Char('/') + files.first(), &info);
    EXPECT_EQ(info.frames, 15 * kRate);
    // Comparing with the tone's samples from index 0 shows that the clip begins at the very first
    // one. FLAC stores integers, so some rounding is allowed, but 1 / 2^22 is far finer than a
    // 16-bit step of 1 / 32768.
    for (uint32_t i = 0; i < 480; ++i)
        ASSERT_NEAR(audio[i], tone->sampleAt(i), 1.0 / (1 << 22)) << i;
    const QString tags = run(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"),
                                                          eventDir() + QLatin1Char('/') + files.first()});
    EXPECT_TRUE(tags.contains(QStringLiteral("TITLE=K1ABC")));
    EXPECT_TRUE(tags.contains(QStringLiteral("ARTIST=N2QXZ")));
    // The own call and the host call of the context, joined by an @.
    EXPECT_TRUE(tags.contains(QStringLiteral("ALBUMARTIST=N2QXZ@W1AW")));
    EXPECT_TRUE(tags.contains(QStringLiteral("ALBUM=CQ-WW/CW")));
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, NamesOfClipsEventsAndSnippets)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    const QDateTime t = nov23();
    struct Case {
        TransientQso q;
        QString name;
    };
    // An empty operator leaves two hyphens in a row, an unusable mode becomes NOMODE and frequency
    // 0 becomes NOBAND. In a call each slash and dot turns into an underscore, so "../x" gives
    // "___x", while a space stays.
    const QList<Case> cases = {
        {qso("K1ABC", t), "20241123-140559-K1ABC-N2QXZ-20m-CW.flac"},
        {qso("K1ABC", t, ""), "20241123-140559-K1ABC--20m-CW.flac"},
        {qso("K1ABC", t, "N2QXZ", 14025000, "NS"), "20241123-140559-K1ABC-N2QXZ-20m-NOMODE.flac"},
        {qso("K1ABC", t, "N2QXZ", 0), "20241123-140559-K1ABC-N2QXZ-NOBAND-CW.flac"},
        {qso("K1ABC/P", t), "20241123-140559-K1ABC_P-N2QXZ-20m-CW.flac"},
        {qso("../x", t), "20241123-140559-___x-N2QXZ-20m-CW.flac"},
        {qso("A B", t), "20241123-140559-A B-N2QXZ-20m-CW.flac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = r->qsoAudioFileURL(c.q, true, true);
        EXPECT_EQ(path, eventDir() + QLatin1Char('/') + c.name);
        EXPECT_TRUE(AudioRecorder::isUnderRoot(path));
    }
    // Same second, call, band and mode: the second clip gets "-1".
    r->recordQSO(qso("K1ABC", t));
    // Both clips are waiting at once when this is called, so the name clash has to be settled
    // between pending clips too, not just against files already on disk.
    r->recordQSO(qso("K1ABC", t));
    play(*r, 10);
    // The numbered clip is listed first because '-' sorts before '.'.
    EXPECT_EQ(filesUnder(eventDir()), (QStringList{"20241123-140559-K1ABC-N2QXZ-20m-CW-1.flac",
                                                   "20241123-140559-K1ABC-N2QXZ-20m-CW.flac"}));
    // A second event start for the same contest, and a snippet.
    auto first = r->recordEventStart();
    ASSERT_TRUE(first);
    // The time in the name is the contest's start from the context, not the clock's. Each event
    // recording of one contest therefore wants the same name, and the second has to be numbered.
    EXPECT_EQ(first->url, eventDir() + QStringLiteral("/20241123-000000-CQ-WW_CW.flac"));
    ASSERT_TRUE(r->recordingStop(first));
    auto second = r->recordEventStart();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->url, eventDir() + QStringLiteral("/20241123-000000-CQ-WW_CW-1.flac"));
    auto snippet = r->recordSnippetStart();
    ASSERT_TRUE(snippet);
    // A snippet is named for the clock's present time and lies in its own folder under the root,
    // outside the dated event folder.
    EXPECT_EQ(snippet->url, root.filePath(QStringLiteral("snippets/snippet-%1.flac")
                                              .arg(AudioRecorder::timestampStringForDate(profile.clock().now()))));
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, AContestNameCannotLeaveTheRoot)
{
    context.contestName = QStringLiteral("../../etc");
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    const QString dir = r->eventDirectory();
    // All six characters of "../../" become underscores, so the name stays a single folder below
    // the date and cannot climb out of it.
    EXPECT_TRUE(dir.endsWith(QStringLiteral("2024/11/23/______etc"))) << dir.toStdString();
    EXPECT_TRUE(AudioRecorder::isUnderRoot(dir));
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, ACorrectionBeforeTheClipNamesAndTagsTheClipForTheCorrectedQso)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    play(*r, 2);
    TransientQso q = qso("K1ABC", nov23());
    // The copy keeps the identifier and time of q; only the call differs.
    TransientQso fixed = q;
    fixed.receivedExchange.setCall(QStringLiteral("K1ABD"));
    r->recordQSO(q);
    DiagnosticCapture log;
    // This succeeds although no file exists yet, because the clip is still waiting for its
    // trailing seconds; the correction changes what will be written.
    EXPECT_TRUE(r->correctQSO(q, fixed));
    play(*r, 10);
    // Exactly one file: the old call must leave no clip behind.
    EXPECT_EQ(filesUnder(eventDir()), QStringList{"20241123-140559-K1ABD-N2QXZ-20m-CW.flac"});
    EXPECT_TRUE(log.contains(QStringLiteral("Info: Corrected in-flight QSO:")));
    EXPECT_TRUE(log.contains(QStringLiteral("                           to:")));
    EXPECT_TRUE(run("metaflac", {"--export-tags-to=-", eventDir() + "/20241123-140559-K1ABD-N2QXZ-20m-CW.flac"})
                    .contains("TITLE=K1ABD"));
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, ACorrectionAfterTheClipRenamesAndRetagsTheSameAudio)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    play(*r, 2);
    TransientQso q = qso("K1ABC", nov23());
    r->recordQSO(q);
    play(*r, 10);
    const QString before = eventDir() + "/20241123-140559-K1ABC-N2QXZ-20m-CW.flac";
    ASSERT_TRUE(QFile::exists(before));
    // The checksum in a FLAC header is taken over the decoded audio, so it survives a change of
    // name or tags and would differ if any sample changed.
    const QString md5 = run("metaflac", {"--show-md5sum", before});
    TransientQso fixed = q;
    fixed.receivedExchange.setCall(QStringLiteral("K1ABD"));
    EXPECT_TRUE(r->correctQSO(q, fixed));
    const QString after = eventDir() + "/20241123-140559-K1ABD-N2QXZ-20m-CW.flac";
    // The old name must be gone: the clip is moved, not copied.
    EXPECT_EQ(filesUnder(eventDir()), QStringList{QFileInfo(after).fileName()});
    EXPECT_EQ(run("metaflac", {"--show-md5sum", after}), md5);
    EXPECT_TRUE(run("metaflac", {"--export-tags-to=-", after}).contains("TITLE=K1ABD"));
    // A correction of a QSO without a clip fails with a log line.
    DiagnosticCapture log;
    // This QSO was never recorded, so there is neither a waiting clip nor a file to rename.
    EXPECT_FALSE(r->correctQSO(qso("W9ZZ", nov23()), fixed));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: No such QSO recording found at")));
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, WithClipsOffAQsoOnlyAddsACueTrack)
{
    auto r = make();
    r->perQSORecording = false;
    ASSERT_TRUE(r->startRecording());
    auto event = r->recordEventStart();
    ASSERT_TRUE(event);
    play(*r, 3);
    r->recordQSO(qso("K1ABC", profile.clock().now()));
    play(*r, 10);
    ASSERT_TRUE(r->recordingStop(event));
    // The sheet lies beside the audio under the same base name, and there is no third file for the
    // QSO.
    EXPECT_EQ(filesUnder(eventDir()), (QStringList{"20241123-000000-CQ-WW_CW.cue", "20241123-000000-CQ-WW_CW.flac"}));
    auto sheet = AudioCueSheet::loadCueSheet(eventDir() + "/20241123-000000-CQ-WW_CW.cue");
    ASSERT_TRUE(sheet);
    // The first track covers the audio before the QSO, so the QSO is at index 1.
    ASSERT_EQ(sheet->tracks.size(), 2);
    EXPECT_EQ(sheet->tracks[1].title, QStringLiteral("K1ABC"));
    // Cue sheets count time in 75ths of a second, so the 3 s position may be off by up to one such
    // step.
    EXPECT_NEAR(sheet->tracks[1].timestamp, 3.0, 1.0 / 75);
    // This decodes the whole file and compares it with its stored checksum, which an unfinished
    // file would not pass.
    EXPECT_TRUE(run("flac", {"-t", eventDir() + "/20241123-000000-CQ-WW_CW.flac"}).contains("ok"));
    SF_INFO info{};
    readFlac(eventDir() + "/20241123-000000-CQ-WW_CW.flac", &info);
    // The event took in all that was played, 3 + 10 s.
    EXPECT_EQ(info.frames, 13 * kRate);
    r->stopRecordingWithTimeout(0);
}

TEST_F(RecorderTest, StartingTwiceAndStopping)
{
    auto r = make();
    ASSERT_TRUE(r->startRecording());
    DiagnosticCapture log;
    EXPECT_FALSE(r->startRecording());
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Cannot start recording if already recording. state=2")));
    // A clip still waiting at the stop is written from what was recorded.
    play(*r, 3);
    r->recordQSO(qso("K1ABC", profile.clock().now()));
    // Only one of the ten trailing seconds passes before the stop, so the clip cannot have been
    // written by the clock.
    play(*r, 1);
    int waits = 0;
    // Replaces the real sleep and counts the calls; with a time-out of 0 the stop must not wait
    // even once.
    r->sleeper = [&](double) { ++waits; };
    EXPECT_TRUE(r->stopRecordingWithTimeout(0));
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(filesUnder(eventDir()).size(), 1);
    // A second stop reports failure and logs state 0, whereas the refused second start above
    // logged state 2.
    EXPECT_FALSE(r->stopRecordingWithTimeout(0));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Cannot stop recording if not recording one. state=0")));
    EXPECT_FALSE(r->recordEventStart());
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Cannot start event. No recording is in progress. state=0")));
}

TEST_F(RecorderTest, StoppingWaitsForAWriterStillFinishingUpToTheTimeOut)
{
    // The event writer finishes its file only when the test says so; the wait between looks
    // moves the fake clock.
    struct Case {
        const char* name;
        double timeout;
        int finishOnWait; // 0: never while stopping
        int waits;
        bool timedOut;
    };
    // Each wait is half a second, so a time-out of 2 s allows four; in the second row the file is
    // finished during the second wait, after one second.
    const Case cases[] = {
        {"no time-out: no wait", 0, 0, 0, false},
        {"finishing in time", 2, 2, 2, false},
        {"still finishing at the time-out", 2, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = make();
        ASSERT_TRUE(r->startRecording());
        auto event = r->recordEventStart();
        ASSERT_TRUE(event);
        AudioFileWriter* writer = r->writerFor(event);
        ASSERT_TRUE(writer);
        std::function<void()> pending;
        // The writer hands over its closing work instead of doing it, and the file counts as still
        // being written until `pending` is run.
        writer->setFinisher([&](std::function<void()> finish) { pending = std::move(finish); });
        play(*r, 1);
        int waits = 0;
        const QDateTime before = profile.clock().now();
        r->sleeper = [&](double seconds) {
            ++waits;
            profile.clock().advance(seconds);
            // The count goes up before this test, so a finishOnWait of 2 runs the job inside the
            // second wait, and 0 never matches.
            if (waits == c.finishOnWait) {
                pending();
                // Dropped after use so that the closing work cannot run a second time.
                pending = nullptr;
            }
        };
        DiagnosticCapture log;
        EXPECT_TRUE(r->stopRecordingWithTimeout(c.timeout));
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(before.msecsTo(profile.clock().now()), qint64(waits) * 500);
        // Compared in both directions: the message must appear in the last row and must be absent
        // from the others.
        EXPECT_EQ(log.contains(QStringLiteral("Timed out after 2.000000s waiting for %1 to complete writing")
                                   .arg(event->url)),
                  c.timedOut)
            << log.captured().join('\n').toStdString();
        // A file left finishing is finished when the recorder lets its writer go.
        SF_INFO info{};
        // The URL comes from the recording because the rows share one root and one event start, so
        // later rows get a numbered name. In each row the file must hold the one second played.
        readFlac(event->url, &info);
        EXPECT_EQ(info.frames, kRate);
    }
}

TEST_F(RecorderTest, ABackEndThatCannotStartLeavesNoRecording)
{
    // Takes the place of the fixture's factory, so `tone` stays null and play() cannot be used in
    // this test.
    AudioInputBackend::setFactory([] {
        auto t = std::make_unique<ToneInputBackend>();
        t->refuseStart = true;
        return t;
    });
    auto r = make();
    DiagnosticCapture log;
    EXPECT_FALSE(r->startRecording());
    EXPECT_FALSE(r->isRecording());
    EXPECT_TRUE(log.contains(QStringLiteral("Error configuring recording for Tone")));
}

TEST_F(RecorderTest, AnUnwritableRootStartsNoEventRecording)
{
    // No directory can be created under /proc, not even by root, so this fails whatever user runs
    // the test.
    UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                      QUrl::fromLocalFile(QStringLiteral("/proc/none")));
    auto r = make();
    // The recorder itself still starts; the bad root shows only when an event recording needs its
    // folder.
    ASSERT_TRUE(r->startRecording());
    DiagnosticCapture log;
    EXPECT_FALSE(r->recordEventStart());
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Unable to create contest recordings directory")));
    r->stopRecordingWithTimeout(0);
}
