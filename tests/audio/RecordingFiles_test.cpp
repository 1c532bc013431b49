// The recording files: CUE sheets (written and read back), the FLAC writer and its tags, and
// the audio-device list.
#include "audio/AudioCueSheet.h"
#include "audio/AudioFileWriter.h"
#include "audio/AudioInput.h"
#include "platform/AudioDevice.h"
#include "platform/NotificationCenter.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "RecordingTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <thread>

namespace {

using namespace RecordingTestSupport;

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// cannot tell the two apart.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fixed start of the timeline. The tests give track times as offsets from it, and UTC keeps
// the instant independent of the machine's time zone.
QDateTime march1() { return QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9), Qt::UTC); }

// Tags of a whole recording. The sheet's station call is read back from albumArtist. Title and
// album hold the same text, so a check for it does not tell which of the two was used.
AudioMetadata eventTags()
{
    AudioMetadata m;
    m.artist = QStringLiteral("N2QXZ");
    m.albumArtist = QStringLiteral("N2QXZ@W1AW");
    m.title = QStringLiteral("CQ-WW-CW");
    m.album = QStringLiteral("CQ-WW-CW");
    m.trackNumber = 1;
    m.totalTracks = 1;
    m.year = QStringLiteral("2024");
    return m;
}

// Tags of one contact; album, track numbers and year stay at their defaults.
AudioMetadata qsoTags(const QString& call, const QString& comments = {})
{
    AudioMetadata m;
    m.artist = QStringLiteral("N2QXZ");
    m.title = call;
    m.comments = comments;
    return m;
}

// The INDEX line of a track in a sheet's text.
QString indexOf(const QString& text, int track)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The number is padded to at least two digits: 1 gives "01", while 100 stays "100".
    const QString head = QStringLiteral("    TRACK %1 AUDIO").arg(track, 2, 10, QLatin1Char('0'));
    bool in = false;
    for (const QString& l : lines) {
        // The whole line must match, indentation included. After that the first INDEX 01 line is
        // taken, and mid(9) cuts its nine leading characters: "INDEX 01 00:05:37" gives
        // "00:05:37".
        if (l == head)
            in = true;
        else if (in && l.trimmed().startsWith(QLatin1String("INDEX 01 ")))
            return l.trimmed().mid(9);
    }
    // A missing track or index gives an empty string, which equals none of the expected times.
    return {};
}

class CueSheetTest : public ::testing::Test {
protected:
    // The clock must stand at march1() before sheet() starts a sheet, or the offsets in the tests
    // would count from another moment.
    void SetUp() override
    {
        profile.clock().setNow(march1());
        path = dir.filePath(QStringLiteral("x.cue"));
    }
    // Returns a started sheet that already holds its opening track, so the first track a test adds
    // is number 2. The audio file is only named here; none is created.
    std::unique_ptr<AudioCueSheet> sheet()
    {
        auto s = std::make_unique<AudioCueSheet>(path, eventTags());
        s->audioUrl = dir.filePath(QStringLiteral("x.flac"));
        s->start();
        return s;
    }
    // Members are destroyed in reverse order, so the temporary folder is removed while the profile
    // still exists.
    TestProfile profile;
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(CueSheetTest, WritesTheGoldenSheet)
{
    auto s = sheet();
    s->addTrack(qsoTags(QStringLiteral("K1ABC"), QStringLiteral("599 05 note")), march1().addMSecs(5500));
    // The full text is compared, so a change in spacing, line ends or line order fails here even
    // where the other tests look for single lines.
    EXPECT_EQ(readAll(path), readAll(QStringLiteral(QL_TEST_SOURCE_DIR "/audio/golden/event.cue")));
}

// Track times: the offset from the start less the finished pauses, in minutes, seconds and
// 75ths of a second; minutes are not limited to two digits.
TEST_F(CueSheetTest, TrackTimesFollowTheTimelineWithoutPauses)
{
    // A case gets a freshly started sheet and the clock; index is the expected time of track 2,
    // the one it adds.
    struct Case {
        const char* name;
        std::function<void(AudioCueSheet&, FakeClock&)> run;
        QString index;
    };
    // Frames are cut, not rounded: 0.5 s is 37.5 frames and gives 37. In the second case 3725.25 -
    // 600 = 3125.25 s, which is 52 min 5 s and 18.75 frames, written as 18. 48 hours are 2880
    // minutes.
    const QList<Case> cases = {
        {"5.5 s", [](AudioCueSheet& s, FakeClock&) { s.addTrack(qsoTags("A"), march1().addMSecs(5500)); },
         QStringLiteral("00:05:37")},
        {"3725.25 s, 600 s paused",
         [](AudioCueSheet& s, FakeClock& c) {
             // The pause runs from 100 s to 700 s on the clock. The track's own time is passed in
             // and lies well after the clock's 700 s.
             c.advance(100);
             s.pause();
             c.advance(600);
             s.resume();
             s.addTrack(qsoTags("A"), march1().addMSecs(3725250));
         },
         QStringLiteral("52:05:18")},
        {"added while paused counts finished pauses only",
         [](AudioCueSheet& s, FakeClock& c) {
             c.advance(10);
             s.pause();
             c.advance(30);
             s.resume();
             // The second pause is still open when the track is added. Taking its 10 s off as well
             // would give 20 s instead of 30.
             c.advance(10);
             s.pause();
             c.advance(10);
             s.addTrack(qsoTags("A"), c.now()); // 60 s in, 30 s of finished pause
         },
         QStringLiteral("00:30:00")},
        {"48 hours", [](AudioCueSheet& s, FakeClock&) { s.addTrack(qsoTags("A"), march1().addSecs(48 * 3600)); },
         QStringLiteral("2880:00:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has moved the clock, so it is set back before the next sheet starts. The
        // sheets share one path, and each replaces the text of the last.
        profile.clock().setNow(march1());
        auto s = sheet();
        c.run(*s, profile.clock());
        const QString text = readAll(path);
        EXPECT_EQ(indexOf(text, 1), QStringLiteral("00:00:00"));
        EXPECT_EQ(indexOf(text, 2), c.index);
    }
}

TEST_F(CueSheetTest, TrackOneHundredIsWrittenAndWarnedOncePerWrite)
{
    auto s = sheet();
    DiagnosticCapture log;
    // The loop counter equals the track number each call gets, because the opening track is number
    // 1.
    for (int i = 2; i <= 101; ++i)
        s->addTrack(qsoTags(QStringLiteral("K%1").arg(i)), march1().addSecs(i));
    const QString text = readAll(path);
    EXPECT_TRUE(text.contains(QStringLiteral("    TRACK 100 AUDIO\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("    TRACK 101 AUDIO\n")));
    // Two writes held tracks above 99 (after tracks 100 and 101): one warning each.
    EXPECT_EQ(log.count(QStringLiteral("Warning: More than 99 tracks in cue sheet at ") + path), 2);
}

TEST_F(CueSheetTest, QuotesAndLineBreaksStayInsideOneLine)
{
    auto s = sheet();
    // Each offending character is replaced on its own: the quote becomes an apostrophe, a line
    // feed becomes a space, and the pair \r\n becomes two spaces.
    s->addTrack(qsoTags(QStringLiteral("K1\"ABC\nX"), QStringLiteral("two\r\nlines")), march1().addSecs(3));
    const QString text = readAll(path);
    EXPECT_TRUE(text.contains(QStringLiteral("        TITLE \"K1'ABC X\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("        REM two  lines\n")));
    // Reading back does not undo the replacement: the title returns with the apostrophe and the
    // space.
    auto back = AudioCueSheet::loadCueSheet(path);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tracks.size(), 2);
    EXPECT_EQ(back->tracks[1].title, QStringLiteral("K1'ABC X"));
}

TEST_F(CueSheetTest, ReadsBackWhatItWrote)
{
    auto s = sheet();
    s->addTrack(qsoTags(QStringLiteral("K1ABC"), QStringLiteral("first")), march1().addMSecs(5500));
    s->addTrack(qsoTags(QStringLiteral("W2XY"), QStringLiteral("second")), march1().addMSecs(61234));
    auto back = AudioCueSheet::loadCueSheet(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, QStringLiteral("CQ-WW-CW"));
    EXPECT_EQ(back->stationCall, QStringLiteral("N2QXZ@W1AW"));
    EXPECT_EQ(back->audioFormat, QStringLiteral("WAVE"));
    // Only the file name is compared, so this check does not depend on how the loader completes
    // the folder.
    EXPECT_EQ(QFileInfo(back->audioUrl).fileName(), QStringLiteral("x.flac"));
    // Stops the test on a wrong count, since the loop below indexes three tracks.
    ASSERT_EQ(back->tracks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->tracks[i].track, s->tracks[i].track);
        EXPECT_EQ(back->tracks[i].title, s->tracks[i].title);
        EXPECT_EQ(back->tracks[i].artist, s->tracks[i].artist);
        EXPECT_EQ(back->tracks[i].comments, s->tracks[i].comments);
        // A time loses less than one frame when written. 61.234 s has 17.55 frames, is stored as
        // 17 and returns as about 61.2267 s, some 0.007 s early; one frame is about 0.0133 s.
        EXPECT_NEAR(back->tracks[i].timestamp, s->tracks[i].timestamp, 1.0 / 75);
    }
    // value(0) gives an empty string for an empty list, so a lost header fails the check without
    // an out-of-range access.
    EXPECT_TRUE(back->comments.value(0).startsWith(QStringLiteral("Created by QuorvelLogger on")));
}

TEST_F(CueSheetTest, ARemarkBetweenFileAndTheFirstTrackIsDropped)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three remarks in three places: before FILE it belongs to the sheet, after TRACK to that
    // track, and the one in between to neither. The quoted file name contains a space and must
    // stay whole.
    f.write("REM header\nTITLE \"T\"\nFILE \"a b.flac\" WAVE\nREM stray\n  TRACK 01 AUDIO\n    REM kept\n"
            "    INDEX 01 01:02:03\n");
    f.close();
    auto back = AudioCueSheet::loadCueSheet(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->comments, QStringList{QStringLiteral("header")});
    EXPECT_EQ(QFileInfo(back->audioUrl).fileName(), QStringLiteral("a b.flac"));
    ASSERT_EQ(back->tracks.size(), 1);
    EXPECT_EQ(back->tracks[0].comments, QStringList{QStringLiteral("kept")});
    // 1 min 2 s and 3 frames: 62 + 3/75 = 62.04.
    EXPECT_NEAR(back->tracks[0].timestamp, 62.04, 1e-9);
}

TEST_F(CueSheetTest, AnUnreadableSheetGivesNoneAndALogLine)
{
    DiagnosticCapture log;
    EXPECT_FALSE(AudioCueSheet::loadCueSheet(dir.filePath(QStringLiteral("missing.cue"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Unable to parse cue sheet at")));
    // Garbage parses to an empty sheet, without a crash.
    auto junk = AudioCueSheet::parseCueSheet(path, QStringLiteral("TRACK\nINDEX\nINDEX 01 ::::\nFILE\nTRACK x y\n"));
    // Only the existence of a result is checked, not what the parser kept of the broken lines.
    ASSERT_TRUE(junk);
}

// ---- the FLAC writer ------------------------------------------------------------------------

namespace {

// Half of full scale keeps the samples well inside the range -1 to 1. With the defaults one period
// is 48 frames.
std::vector<float> tone(uint32_t frames, double rate = 48000, double hz = 1000)
{
    std::vector<float> v(frames);
    for (uint32_t i = 0; i < frames; ++i)
        v[i] = float(0.5 * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

} // namespace

TEST(AudioFileWriter, AToneReadsBackAt24BitsWithEveryTag)
{
    TestProfile profile;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tone.flac"));
    AudioMetadata tags = eventTags();
    tags.comments = QStringLiteral("a comment");
    // The last argument is false here; the next test passes true and then finds a cue sheet beside
    // the audio.
    AudioFileWriter w({48000, 1}, tags, path, false);
    ASSERT_TRUE(w.start());
    std::vector<float> t = tone(48000);
    // 100 buffers of 480 frames, 10 ms each. The length is a multiple of 480, so the last buffer
    // ends exactly at the end of the tone.
    for (uint32_t at = 0; at < t.size(); at += 480) {
        float* p = t.data() + at;
        ASSERT_TRUE(w.addSamples(makeBufferList(&p, 1, 480), 480));
    }
    w.close();
    EXPECT_EQ(w.status(), AudioFileWriter::Completed);

    // libsndfile wants the format field zero when a file is opened for reading.
    SF_INFO info{};
    const std::vector<float> back = readFlac(path, &info);
    // readFlac gives no samples when the file cannot be opened. The frame count then stays 0 and
    // this assertion stops the test, where the loop below would have nothing to compare.
    ASSERT_EQ(info.frames, 48000);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    EXPECT_EQ(info.samplerate, 48000);
    // The tolerance is one step of a 24-bit sample, 2^-23.
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(back[i], t[i], 1.0 / (1 << 23)) << i;

    const QString tagsText = run(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), path});
    // ORGANIZATION and GENRE are not in the tags passed in; the writer adds them itself.
    for (const char* line : {"ARTIST=N2QXZ", "ALBUMARTIST=N2QXZ@W1AW", "TITLE=CQ-WW-CW", "ALBUM=CQ-WW-CW",
                             "TRACKNUMBER=1", "TRACKTOTAL=1", "DATE=2024", "COMMENT=a comment",
                             "ORGANIZATION=QuorvelLogger", "GENRE=Ham Radio"})
        EXPECT_TRUE(tagsText.contains(QString::fromLatin1(line))) << line << "\n" << tagsText.toStdString();
    // flac -t decodes the whole file. It reports on standard error, which run() returns together
    // with standard output.
    EXPECT_TRUE(run(QStringLiteral("flac"), {QStringLiteral("-t"), path}).contains(QStringLiteral("ok")));
}

TEST(AudioFileWriter, ADisabledWriterWritesNothingAndPausesTheSheetOnce)
{
    TestProfile profile;
    profile.clock().setNow(march1());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("event.flac"));
    AudioFileWriter w({48000, 1}, eventTags(), path, true);
    ASSERT_TRUE(w.start());
    std::vector<float> t = tone(480);
    float* p = t.data();
    // The pause lasts from the first disabling to the enabling, 5 + 5 = 10 s. If the repeated call
    // began it anew, the interval would be 5.
    w.setRecordingEnabled(false);
    profile.clock().advance(5);
    w.setRecordingEnabled(false); // the pause still began at the first
    // Samples given to a disabled writer count as accepted, although the file ends with none.
    EXPECT_TRUE(w.addSamples(makeBufferList(&p, 1, 480), 480));
    profile.clock().advance(5);
    w.setRecordingEnabled(true);
    EXPECT_DOUBLE_EQ(w.cuesheet()->pauseTimeInterval(), 10.0);
    w.close();
    EXPECT_EQ(w.status(), AudioFileWriter::Completed);
    EXPECT_EQ(run(QStringLiteral("metaflac"), {QStringLiteral("--show-total-samples"), path}).trimmed(),
              QStringLiteral("0"));
    // The tags are written even when the file has no audio.
    EXPECT_TRUE(run(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), path})
                    .contains(QStringLiteral("GENRE=Ham Radio")));
    // The sheet beside it holds only the opening track.
    const QString cue = readAll(dir.filePath(QStringLiteral("event.cue")));
    EXPECT_TRUE(cue.contains(QStringLiteral("FILE \"event.flac\" WAVE\n")));
    EXPECT_TRUE(cue.contains(QStringLiteral("TITLE \"Intro\"")));
    EXPECT_FALSE(cue.contains(QStringLiteral("TRACK 02")));
}

TEST(AudioFileWriter, RetaggingARenamedCopyKeepsTheAudio)
{
    TestProfile profile;
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("a.flac"));
    const QString to = dir.filePath(QStringLiteral("b.flac"));
    AudioFileWriter w({48000, 1}, qsoTags(QStringLiteral("K1ABC")), from, false);
    ASSERT_TRUE(w.start());
    std::vector<float> t = tone(4800);
    float* p = t.data();
    w.addSamples(makeBufferList(&p, 1, 4800), 4800);
    w.close();
    // This sum in the FLAC header covers the decoded audio and not the tags, so it must survive
    // the change of title.
    const QString md5 = run(QStringLiteral("metaflac"), {QStringLiteral("--show-md5sum"), from});
    ASSERT_TRUE(AudioFileWriter::updateMetadata(qsoTags(QStringLiteral("K1ABD")), from, to));
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(run(QStringLiteral("metaflac"), {QStringLiteral("--show-md5sum"), to}), md5);
    EXPECT_TRUE(run(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), to})
                    .contains(QStringLiteral("TITLE=K1ABD")));
    // A source that is no FLAC file stays where it is, with an error line.
    QFile junk(dir.filePath(QStringLiteral("junk.flac")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio");
    junk.close();
    DiagnosticCapture log;
    EXPECT_FALSE(AudioFileWriter::updateMetadata(qsoTags("X"), junk.fileName(), dir.filePath("c.flac")));
    EXPECT_TRUE(QFile::exists(junk.fileName()));
    EXPECT_FALSE(QFile::exists(dir.filePath("c.flac")));
    // Hidden files are counted too, so a temporary file left by either call would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // b.flac, junk.flac
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Failed to update metadata for")));
}

// ---- devices ----------------------------------------------------------------------------------

namespace {
// Replaces the real hardware for one test. The source captures this, so the object must stay where
// it is while in use; the destructor sets an empty source before the device list goes away.
struct FakeHardware {
    QList<AudioHardwareDevice> devices;
    // Counts how often the list is asked for, which lets a test tell a cached answer from a new
    // read.
    int reads = 0;
    FakeHardware()
    {
        AudioDevice::setHardwareSource([this] {
            ++reads;
            return devices;
        });
    }
    ~FakeHardware() { AudioDevice::setSource({}); }
};
// Output channels come before input channels; a count of 0 means the device lacks that direction.
AudioHardwareDevice hw(const char* id, const char* name, uint32_t out, uint32_t in)
{
    AudioHardwareDevice h;
    h.id = id;
    h.name = QString::fromLatin1(name);
    h.outputChannels = out;
    h.inputChannels = in;
    return h;
}
} // namespace

TEST(AudioDevices, EntriesPerDirectionCachedUntilAChange)
{
    TestProfile profile;
    FakeHardware fake;
    fake.devices = {hw("usb-codec", "USB Codec", 2, 1), hw("agg", "CADefaultDeviceAggregate-1", 2, 2),
                    hw("mic", "Mic", 0, 1)};
    AudioDevice::List all = AudioDevice::audioDevices();
    // One entry per direction that has channels: two for the codec, two for the aggregate, one for
    // the microphone.
    ASSERT_EQ(all->size(), 5);
    EXPECT_FALSE(all->at(0).isInput);
    EXPECT_TRUE(all->at(1).isInput);
    EXPECT_EQ(all->at(0).name, all->at(1).name);
    EXPECT_EQ(all->at(0).uid, QStringLiteral("USB-CODEC"));
    // The count is that of the entry's own direction: the codec has 2 outputs but 1 input.
    EXPECT_EQ(all->at(1).numChannels, 1u);
    EXPECT_EQ(all->at(0).bufferFrameSizeMin, -1.0);
    QStringList inputs, outputs;
    for (const AudioDevice& d : AudioDevice::inputDevices())
        inputs << d.name;
    for (const AudioDevice& d : AudioDevice::outputDevices())
        outputs << d.name;
    // The aggregate is in the full list but in neither of the lists by direction.
    EXPECT_EQ(inputs, (QStringList{"USB Codec", "Mic"}));
    EXPECT_EQ(outputs, QStringList{"USB Codec"});

    // No change: the same list, the back-end not asked again.
    const int reads = fake.reads;
    EXPECT_EQ(AudioDevice::audioDevices().get(), all.get());
    EXPECT_EQ(fake.reads, reads);

    // A change from another thread: one notification, on the main thread, and a new list.
    QList<QThread*> heard;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, AudioDevice::kDevicesChangedNotification,
                                                    [&](const Notification&) { heard << QThread::currentThread(); });
    // The fake is changed before the thread starts, so no read can overlap the change.
    fake.devices.removeLast();
    std::thread t([] {
        AudioDevice::devicesChanged();
        AudioDevice::devicesChanged();
    });
    t.join();
    // The notification reaches the main thread through its event loop. Both calls were made before
    // the loop ran, and they merge into one.
    QCoreApplication::processEvents();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first(), QThread::currentThread());
    AudioDevice::List after = AudioDevice::audioDevices();
    // The old list is still held here, so the new one cannot reuse its address and the comparison
    // is meaningful.
    EXPECT_NE(after.get(), all.get());
    EXPECT_EQ(after->size(), 4);
    EXPECT_EQ(all->size(), 5); // the list handed out before is unchanged
}

TEST(AudioDevices, TransformerAndBufferSizes)
{
    TestProfile profile;
    FakeHardware fake;
    fake.devices = {hw("a", "Speakers", 2, 0), hw("b", "Mic", 0, 1)};
    // Only the name of a present output device gives a value; an empty name, an input-only device
    // and an unknown name do not.
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue(QString()).isValid());
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue(QStringLiteral("Mic")).isValid());
    EXPECT_FALSE(AudioDeviceTransformer::transformedValue(QStringLiteral("Gone")).isValid());
    EXPECT_EQ(AudioDeviceTransformer::transformedValue(QStringLiteral("Speakers")).value<AudioDevice>().name,
              QStringLiteral("Speakers"));

    AudioDevice d;
    d.bufferFrameSize = 512;
    DiagnosticCapture log;
    // The size already in force is accepted even though no range is set.
    EXPECT_TRUE(d.updateBufferFrameSize(512));
    EXPECT_FALSE(d.updateBufferFrameSize(256)); // no range reported: refused
    d.bufferFrameSizeMin = 64;
    d.bufferFrameSizeMax = 4096;
    EXPECT_FALSE(d.updateBufferFrameSize(8192));
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: Will not update AU bufferFrameSize to 8192 outside of valid "
                                            "range (64.000000, 4096.000000)")));
    // The same 256 that was refused above passes now that the range is known.
    EXPECT_TRUE(d.updateBufferFrameSize(256));
    EXPECT_EQ(d.bufferFrameSize, 256u);
}

TEST(AudioDeviceSourceNode, AnEmptyRingRendersSilenceAndAFullOneDropsTheNewest)
{
    AudioDevice d;
    d.name = QStringLiteral("Mic");
    AudioDeviceSourceNode node(d, {48000, 1}, 10);
    EXPECT_EQ(node.capacity(), 250u); // 25 buffers
    // Nines mark the buffer, so any write by render would show.
    float out[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    float* o = out;
    AudioBufferList list = makeBufferList(&o, 1, 10);
    bool silence = false;
    // For an empty ring the caller learns of the silence from the result and the flag, not from
    // zeros in the buffer.
    EXPECT_FALSE(node.render(list, 10, &silence));
    EXPECT_TRUE(silence);
    EXPECT_EQ(out[0], 9.0f); // left untouched
    std::vector<float> in(300, 0.25f);
    float* i = in.data();
    // 300 frames meet room for 250, so the last 50 are dropped; the result is the number taken.
    EXPECT_EQ(node.handleDeviceData(makeBufferList(&i, 1, 300), 300), 250u);
    EXPECT_TRUE(node.render(list, 10, &silence));
    EXPECT_FALSE(silence);
    EXPECT_EQ(out[0], 0.25f);
}
