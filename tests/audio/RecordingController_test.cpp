// The recording controller of a log over a tone back-end and a scripted device list: device
// choice and its sheets, the recorder's restarts, the event recording following the contest
// event's state (a real time tracker on the test's clock), snippets, the recording flag, and
// failures that leave nothing half on.
#include "audio/AudioRecordingController.h"
#include "audio/AudioRecorder.h"
#include "app/ProgramDefaults.h"
#include "audio/AudioCueSheet.h"
#include "log/TimeTracker.h"
#include "platform/AudioDevice.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace RecordingTestSupport;

// The id follows from the name, as "USB Mic" gives "usb-mic". A device listed again under the same
// name therefore keeps its id across changeDevices().
AudioHardwareDevice mic(const char* name)
{
    AudioHardwareDevice h;
    h.id = QByteArray(name).toLower().replace(' ', '-');
    h.name = QString::fromLatin1(name);
    h.inputChannels = 1;
    return h;
}

class RecordingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        // That the alert was shown is remembered outside the controller, so without this an
        // earlier test could suppress it here.
        AudioRecordingController::resetNoDevicesAlert();
        profile.clock().setNow(QDateTime(QDate(2024, 11, 23), QTime(14, 0, 0), Qt::UTC));
        UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                          QUrl::fromLocalFile(root.path()));
        // The list is read anew at each query, so a test may set `hardware` before or after making
        // the controller.
        AudioDevice::setHardwareSource([this] { return hardware; });
        AudioInputBackend::setFactory([this] {
            auto t = std::make_unique<ToneInputBackend>(1000.0, 8000, 1);
            // Copied when the back-end is made: changing the flag later affects the next back-end,
            // not one that exists.
            t->refuseStart = refuseStart;
            // Borrowed pointers, one for each back-end made. Once a recorder is replaced its entry
            // may dangle, so the tests use only the last.
            tones.append(t.get());
            return t;
        });
    }
    void TearDown() override
    {
        // The controller goes first because its event state function reads the tracker.
        controller.reset();
        tracker.reset();
        AudioInputBackend::setFactory({});
        AudioDevice::setSource({});
    }
    // The contest event the log's time tracker follows from now on.
    void track(const QDateTime& start, double seconds, const QList<MandatoryOffPeriod>& offPeriods = {})
    {
        tracker = std::make_unique<TimeTracker>();
        ContestEvent event;
        event.startDate = start;
        event.duration = seconds;
        tracker->reset(event, offPeriods);
    }
    // A controller as a log makes it: the event state from the log's tracker (a contest of 48
    // hours begun this morning unless the test chose another).
    AudioRecordingController& make()
    {
        // With the clock at 14:00 the default contest has been under way for 14 hours.
        if (!tracker)
            track(QDateTime(QDate(2024, 11, 23), QTime(0, 0), Qt::UTC), 48 * 3600);
        controller = std::make_unique<AudioRecordingController>(
            [this](const QDateTime& t) { return tracker ? tracker->contestEventStateAtDate(t) : 0; });
        controller->setContextProvider([] {
            RecordingContext c;
            c.contestName = QStringLiteral("CQ-WW-CW");
            // Fixed at midnight whatever track() was given, so event files are named
            // 20241123-000000 even when a test moves the contest.
            c.eventStart = QDateTime(QDate(2024, 11, 23), QTime(0, 0), Qt::UTC);
            c.ownCall = QStringLiteral("N2QXZ");
            return c;
        });
        return *controller;
    }
    void changeDevices(QList<AudioHardwareDevice> now)
    {
        // The new list has to be in place before the change is announced, since the devices are
        // queried through it.
        hardware = std::move(now);
        AudioDevice::devicesChanged();
        // Lets anything queued on the event loop run, so the caller can check the outcome at once.
        testsupport::drainEvents();
    }
    // Audio for the running recorder and the same time on the clock.
    void play(double seconds)
    {
        // A failure here leaves play() only; the calling test runs on.
        ASSERT_TRUE(controller->recorder());
        // Steps of 800 frames are a tenth of a second at the tone's 8000 a second.
        for (uint32_t left = uint32_t(seconds * 8000); left > 0;) {
            const uint32_t n = std::min<uint32_t>(left, 800);
            tones.last()->produce(n);
            controller->recorder()->drainCapture();
            left -= n;
        }
        // One jump after all the audio, so the controller meets a change of contest state when the
        // captured samples already reach up to it.
        profile.clock().advance(seconds);
    }
    QStringList alertTexts()
    {
        QStringList out;
        for (const Alert& a : profile.alerts().alerts)
            out << a.messageText;
        return out;
    }
    QString eventDir() const { return root.filePath(QStringLiteral("2024/11/23/CQ-WW-CW")); }
    UserDefaults& d() { return UserDefaults::standard(); }

    TestProfile profile;
    QTemporaryDir root;
    QList<AudioHardwareDevice> hardware;
    QList<ToneInputBackend*> tones;
    // Set before a recorder starts, it makes the back-end refuse.
    bool refuseStart = false;
    std::unique_ptr<TimeTracker> tracker;
    std::unique_ptr<AudioRecordingController> controller;
};

} // namespace

TEST_F(RecordingControllerTest, NoInputDevicesIsSaidOncePerRunUntilOneReturns)
{
    AudioRecordingController& c = make();
    c.showWindow();
    EXPECT_EQ(alertTexts(), QStringList{"There are no sound input devices."});
    EXPECT_FALSE(c.recorder());
    // Announcing the same empty list again must not repeat the alert.
    changeDevices({});
    changeDevices({});
    EXPECT_EQ(alertTexts().size(), 1);
    // A device coming back raises no alert but arms it again, so the next empty list is reported a
    // second time.
    changeDevices({mic("USB Mic")});
    EXPECT_EQ(alertTexts().size(), 1);
    ASSERT_EQ(c.inputDevices().size(), 1);
    changeDevices({});
    EXPECT_EQ(alertTexts(), (QStringList{"There are no sound input devices.", "There are no sound input devices."}));
}

TEST_F(RecordingControllerTest, ASavedDeviceThatIsGoneSelectsTheFirst)
{
    hardware = {mic("Line In"), mic("USB Mic")};
    d().setString(QStringLiteral("AudioRecordingInputDeviceName"), QStringLiteral("Old Mic"));
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    AudioRecordingController& c = make();
    c.showWindow();
    EXPECT_EQ(alertTexts(), QStringList{"The previous audio source device Old Mic not found."});
    EXPECT_EQ(c.selectedDeviceName(), QStringLiteral("Line In"));
    ASSERT_TRUE(c.recorder());
    // Checks the device the back-end was really started with, not just the one shown as selected.
    EXPECT_EQ(tones.last()->startedWith, QStringLiteral("Line In"));
}

TEST_F(RecordingControllerTest, AnotherDeviceRestartsTheRecorderAndEndsWhatRan)
{
    hardware = {mic("Line In"), mic("USB Mic")};
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    AudioRecordingController& c = make();
    c.showWindow();
    ASSERT_TRUE(c.recorder());
    c.recordSnippet(true);
    ASSERT_TRUE(c.snippetRecording());
    // Copied now because snippetRecording() is empty after the change of device.
    const QString snippet = c.snippetRecording()->url;
    play(1);
    c.chooseInputDevice(QStringLiteral("USB Mic"));
    EXPECT_EQ(d().string(QStringLiteral("AudioRecordingInputDeviceName")), QStringLiteral("USB Mic"));
    ASSERT_TRUE(c.recorder());
    EXPECT_EQ(c.recorder()->inputDevice().name, QStringLiteral("USB Mic"));
    // A snippet is not taken up again on the new device: its button goes off, but what was
    // recorded stays on disk.
    EXPECT_FALSE(c.snippetButtonOn());
    EXPECT_FALSE(c.snippetRecording());
    EXPECT_TRUE(QFile::exists(snippet));
}

TEST_F(RecordingControllerTest, ADeviceListChangeRestartsOnlyWhenTheChosenDeviceIsGone)
{
    hardware = {mic("Line In"), mic("USB Mic")};
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    d().setString(QStringLiteral("AudioRecordingInputDeviceName"), QStringLiteral("USB Mic"));
    AudioRecordingController& c = make();
    c.showWindow();
    c.recordEvent(true);
    ASSERT_TRUE(c.eventRecording());
    AudioRecorder* first = c.recorder();
    changeDevices({mic("Line In"), mic("USB Mic"), mic("Headset")});
    // The same pointer means that the recorder was not rebuilt; the added Headset does not concern
    // the chosen device.
    EXPECT_EQ(c.recorder(), first); // untouched
    // The status log is shared, so it is emptied to make sure that the message found below comes
    // from the next change.
    StatusLog::shared().clear();
    changeDevices({mic("Line In")});
    ASSERT_TRUE(c.recorder());
    EXPECT_EQ(c.recorder()->inputDevice().name, QStringLiteral("Line In"));
    ASSERT_TRUE(c.eventRecording());
    // Unlike a snippet, the event recording goes on with the new recorder. It cannot continue the
    // old file, and as the contest start in the name is the same, it gets "-1".
    EXPECT_TRUE(c.eventRecording()->url.endsWith(QStringLiteral("20241123-000000-CQ-WW-CW-1.flac")));
    testsupport::drainEvents();
    EXPECT_TRUE(StatusLog::shared().text().contains(
        QStringLiteral("The audio source device USB Mic is gone; recording goes on with Line In.")));
}

TEST_F(RecordingControllerTest, TheEventRecordingFollowsTheContestState)
{
    // A minute's contest starting in 5 s, with off periods 15 s to 25 s in and from 35 s in
    // past its end.
    const QDateTime start = profile.clock().now().addSecs(5);
    // From the present time, the contest runs from 5 s to 65 s, with the first off period from 20
    // s to 30 s and the second from 40 s on. The plays below stop at 6 s (on), 22 s (off), 32 s
    // (on), 42 s (off) and 68 s (over).
    track(start, 60, {{15, 10}, {35, 60}});
    hardware = {mic("USB Mic")};
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    AudioRecordingController& c = make();
    c.showWindow();
    // Nothing while the event recorder is off: the start passes unrecorded.
    play(6);
    ASSERT_EQ(tracker->contestEventStateAtDate(profile.clock().now()), TimeTracker::On);
    EXPECT_FALSE(c.eventRecording());
    // Switched on in the middle of a contest, the recording starts at once instead of waiting for
    // the next change of state.
    c.recordEvent(true);
    ASSERT_TRUE(c.eventRecording());
    EXPECT_TRUE(c.isRecording());
    // Borrowed from the recorder and read only while the event recording is open; it is not
    // touched after the contest's end.
    AudioFileWriter* writer = c.recorder()->writerFor(c.eventRecording());
    ASSERT_TRUE(writer);
    play(16); // into the first off period
    ASSERT_EQ(tracker->contestEventStateAtDate(profile.clock().now()), TimeTracker::InMandatoryOffPeriod);
    // An off period pauses the same writer instead of closing it, and the cue sheet pauses with it
    // so that track times keep in step with the audio in the file.
    EXPECT_FALSE(writer->recordingEnabled());
    EXPECT_TRUE(writer->cuesheet()->isPaused());
    // The flag goes off while paused, although the event recording still exists and the recorder
    // still captures.
    EXPECT_FALSE(c.isRecording());
    play(10); // on again
    EXPECT_TRUE(writer->recordingEnabled());
    EXPECT_FALSE(writer->cuesheet()->isPaused());
    EXPECT_TRUE(c.isRecording());
    // A contest end in an off period closes the paused recording too.
    play(10);
    EXPECT_FALSE(writer->recordingEnabled());
    // Paused again, but still open.
    ASSERT_TRUE(c.eventRecording());
    // Reaches 63 s into a contest of 60 s. No on state comes between the pause and the end, so the
    // close must not depend on a resume.
    play(26);
    ASSERT_EQ(tracker->contestEventStateAtDate(profile.clock().now()), TimeTracker::AfterEnd);
    EXPECT_FALSE(c.eventRecording());
    EXPECT_FALSE(c.isRecording());
    EXPECT_TRUE(QFile::exists(eventDir() + QStringLiteral("/20241123-000000-CQ-WW-CW.cue")))
        << filesUnder(eventDir()).join(' ').toStdString();
    // Switched off, the next event's start does nothing.
    c.recordEvent(false);
    // The running controller is given a new contest that starts in 5 s, and play(6) passes its
    // start.
    track(profile.clock().now().addSecs(5), 60);
    play(6);
    ASSERT_EQ(tracker->contestEventStateAtDate(profile.clock().now()), TimeTracker::On);
    EXPECT_FALSE(c.eventRecording());
}

TEST_F(RecordingControllerTest, ALogOpenedDuringTheContestStartsTheEventRecording)
{
    hardware = {mic("USB Mic")};
    d().setBool(QStringLiteral("EnableEventRecording"), true);
    track(profile.clock().now().addSecs(600), 3600); // before the start
    AudioRecordingController& before = make();
    before.reopen();
    // The stored setting alone does not switch the event recorder on; before the start it stays
    // off.
    EXPECT_FALSE(before.enableEventRecorder());
    EXPECT_FALSE(before.eventRecording());
    // The first controller ends before its tracker is replaced, so it never sees the second
    // contest.
    controller.reset();
    // Begun an hour ago and two hours long, so an hour is left.
    track(profile.clock().now().addSecs(-3600), 7200); // under way
    AudioRecordingController& during = make();
    during.reopen();
    EXPECT_TRUE(during.enableEventRecorder());
    ASSERT_TRUE(during.eventRecording());
    EXPECT_TRUE(during.isRecording());
}

TEST_F(RecordingControllerTest, AQsoLeavesOneClipAndOneCueTrack)
{
    hardware = {mic("USB Mic")};
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    d().setBool(QStringLiteral("EnableQsoRecording"), true);
    // The same length as the play(2) after the QSO, so the clip is complete before the event
    // recording is switched off.
    d().setInteger(QStringLiteral("QsoRecordingTrailingSeconds"), 2);
    AudioRecordingController& c = make();
    c.showWindow();
    c.recordEvent(true);
    play(3);
    TransientQso q;
    q.identifier = QUuid::createUuid();
    // Three seconds have been played since 14:00:00, hence 140003 in the clip's name.
    q.timeStamp = profile.clock().now();
    q.receivedExchange.setCall(QStringLiteral("K1ABC"));
    q.sentExchange.setCall(QStringLiteral("N2QXZ"));
    q.operatorCall = QStringLiteral("N2QXZ");
    q.setTransmitFrequency(14025000);
    c.recordQSO(q);
    EXPECT_TRUE(c.isRecording());
    play(2);
    // Ends the event recording, so its sheet is complete when it is loaded below.
    c.recordEvent(false);
    EXPECT_EQ(filesUnder(eventDir()), (QStringList{"20241123-000000-CQ-WW-CW.cue", "20241123-000000-CQ-WW-CW.flac",
                                                   "20241123-140003-K1ABC-N2QXZ-20m-CW.flac"}));
    auto sheet = AudioCueSheet::loadCueSheet(eventDir() + QStringLiteral("/20241123-000000-CQ-WW-CW.cue"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->tracks.size(), 2);
    EXPECT_EQ(sheet->tracks[1].title, QStringLiteral("K1ABC"));
    // The clip opens through the opener; a QSO without one is named in a sheet.
    QList<QUrl> opened;
    // The opener is static and captures a local list by reference, so it has to be reset before
    // this test returns.
    AudioRecordingController::setFileOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    // The copy shares q's identifier but has another call. It must count as having no file, so the
    // identifier alone does not find a clip.
    TransientQso other = q;
    other.receivedExchange.setCall(QStringLiteral("W9ZZ"));
    // One file is found and one is missing: the missing one is named in an alert and does not keep
    // the other from opening.
    c.openAudioFilesForQsos({q, other});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().toLocalFile().endsWith(QStringLiteral("K1ABC-N2QXZ-20m-CW.flac")));
    EXPECT_EQ(alertTexts().last(), QStringLiteral("Audio file not found for W9ZZ."));
    c.openAudioFilesForQsos({});
    EXPECT_EQ(alertTexts().last(), QStringLiteral("No QSOs selected in current log."));
    AudioRecordingController::setFileOpener({});
}

TEST_F(RecordingControllerTest, AQsoDuringASnippetLeavesTheFlagOnAfterItsTrailingTime)
{
    hardware = {mic("USB Mic")};
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    d().setInteger(QStringLiteral("QsoRecordingTrailingSeconds"), 2);
    AudioRecordingController& c = make();
    c.showWindow();
    QSignalSpy changes(&c, &AudioRecordingController::isRecordingChanged);
    // A QSO alone turns the flag on for its trailing two seconds.
    c.recordQSO(TransientQso());
    EXPECT_TRUE(c.isRecording());
    play(2);
    EXPECT_FALSE(c.isRecording());
    c.recordSnippet(true);
    c.recordQSO(TransientQso());
    play(2);
    // The QSO's trailing time has run out, but the snippet is still going, so the end of the one
    // must not clear the flag for both.
    EXPECT_TRUE(c.isRecording());
    c.recordSnippet(false);
    EXPECT_FALSE(c.isRecording());
    // On with the first QSO, off after its two seconds, on with the snippet and off at its end.
    // The second QSO begins and ends while the flag is on, so it adds no signal.
    EXPECT_EQ(changes.size(), 4);
}

TEST_F(RecordingControllerTest, FailedStartsLeaveNothingOn)
{
    hardware = {mic("USB Mic")};
    refuseStart = true;
    d().setBool(QStringLiteral("EnableAudioRecording"), true);
    AudioRecordingController& c = make();
    c.showWindow();
    EXPECT_FALSE(c.recorder());
    EXPECT_TRUE(alertTexts().contains(QStringLiteral("Unable to start recording with USB Mic.")));

    refuseStart = false;
    UserDefaults::standard().setValue(QStringLiteral("AudioRecordingRecordingsDirectoryURL"),
                                      QUrl::fromLocalFile(QStringLiteral("/proc/none")));
    // Showing the window again retries the start, now with a back-end that accepts it.
    c.showWindow();
    ASSERT_TRUE(c.recorder());
    c.recordEvent(true);
    EXPECT_TRUE(alertTexts().contains(QStringLiteral("Unable to start event recording.")));
    // After a failed start the recording, the event state and the button must all be off, or the
    // window would show a recording that does not exist.
    EXPECT_FALSE(c.eventRecording());
    EXPECT_FALSE(c.isRecordingEvent());
    EXPECT_FALSE(c.eventButtonOn());
    // The recorder is running here, yet the flag is off: it stands for events, snippets and QSOs,
    // not for the rolling capture.
    EXPECT_FALSE(c.isRecording());
    c.recordSnippet(true);
    EXPECT_TRUE(alertTexts().contains(QStringLiteral("Unable to start snippit recording.")));
    EXPECT_FALSE(c.snippetButtonOn());
    EXPECT_FALSE(c.isRecording());
}
