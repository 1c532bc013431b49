/*
 * Keeps the audio recorder of one log in step with the user's preferences, the audio devices
 * present and the state of the contest event. Preference, device and event notifications arrive
 * through observers set up in the constructor and lead to startRecorder, stopRecorder or the
 * begin, end and pause steps of the event recording. Logged QSOs, snippets and event recordings
 * all go through the one recorder held in m_recorder, so replacing it ends the recordings in
 * progress. The selected device is tracked by name, with the saved preference taking precedence.
 * Failures to start or stop are reported to the user as modal sheets.
 */
#include "audio/AudioRecordingController.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "audio/AudioLogging.h"
#include "audio/AudioRecorder.h"
#include "model/TransientQso.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {
const char* const kRecorderName = "AudioRecordingController";
const QString kEnableAudioRecording = QStringLiteral("EnableAudioRecording");
const QString kEnableEventRecording = QStringLiteral("EnableEventRecording");
const QString kDeviceName = QStringLiteral("AudioRecordingInputDeviceName");
const QString kVisibleKey = QStringLiteral("AudioRecordingControllerIsVisible");
const QString kStateNotification = QStringLiteral("ContesteEventStateDidChangeNotification");

// Shared by all controllers, so several open logs give one alert between them. It is cleared once
// a device list is no longer empty, which lets a later loss of all devices be reported again.
bool g_noDevicesAlertShown = false;

// A function-local static is constructed on first use, so it can be set or read at any point of
// program start. It stays empty until setFileOpener is called, and open() then returns false.
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> o;
    return o;
}
std::function<void(AudioRecordingController*)>& creationHook()
{
    static std::function<void(AudioRecordingController*)> h;
    return h;
}
} // namespace

// Returns the controller the log already has, in which case stateAt is ignored. A new one becomes
// a child of the log, so the log's destruction deletes it. The object name must be set before the
// hook runs, because recorderForLog finds the controller by that name.
AudioRecordingController* AudioRecordingController::makeForLog(QObject* log,
                                                               std::function<int(const QDateTime&)> stateAt)
{
    if (AudioRecordingController* r = recorderForLog(log))
        return r;
    auto* r = new AudioRecordingController(std::move(stateAt), log);
    r->setObjectName(QString::fromLatin1(kRecorderName));
    if (creationHook())
        creationHook()(r);
    return r;
}

AudioRecordingController* AudioRecordingController::recorderForLog(const QObject* log)
{
    // Only direct children are searched, so a controller that belongs to an object nested below
    // the log is not taken for the log's own.
    return log ? log->findChild<AudioRecordingController*>(QString::fromLatin1(kRecorderName),
                                                           Qt::FindDirectChildrenOnly)
               : nullptr;
}

void AudioRecordingController::setCreationHook(std::function<void(AudioRecordingController*)> hook)
{
    creationHook() = std::move(hook);
}

void AudioRecordingController::setFileOpener(std::function<bool(const QUrl&)> o)
{
    opener() = std::move(o);
}

void AudioRecordingController::resetNoDevicesAlert()
{
    g_noDevicesAlertShown = false;
}

AudioRecordingController::AudioRecordingController(std::function<int(const QDateTime&)> stateAt,
                                                   QObject* parent)
    : QObject(parent), m_stateAt(std::move(stateAt))
{
    NotificationCenter::defaultCenter().addObserver(this, kStateNotification, [this](const Notification& n) {
        // Event changes are ignored until this flag is set, by the preference, by
        // recordEvent(true) or by possiblyBeginEventRecording.
        if (!m_enableEventRecorder)
            return;
        switch (n.userInfo.value(QStringLiteral("ContestEventStateChange")).toInt()) {
        case 0:
            beginEventRecording();
            break;
        case 1:
            endEventRecording();
            break;
        case 2:
            pauseEventRecording(true);
            break;
        case 3:
            pauseEventRecording(false);
            break;
        default:
            break;
        }
    });
    // Device changes may be announced on any thread; the chooser is rebuilt on the main one.
    QPointer<AudioRecordingController> self(this);
    NotificationCenter::defaultCenter().addObserver(this, AudioDevice::kDevicesChangedNotification,
                                                    [self](const Notification&) {
                                                        // The controller may be destroyed or closed between
                                                        // the posting of this step and its run on the main
                                                        // thread, so both are checked inside it.
                                                        Dispatch::onMain([self] {
                                                            if (self && !self->m_closed)
                                                                self->updateDevices();
                                                        });
                                                    });
    // Switching event recording on in the preferences lets this log follow the event.
    UserDefaults::standard().observe(kEnableEventRecording, this, [this](const QVariant& v) {
        // Only switching on changes the flag. Switching the preference off leaves a running event
        // recording alone and merely refreshes the buttons.
        if (v.toBool())
            m_enableEventRecorder = true;
        emit buttonsChanged();
    });
    observeEnable();
}

AudioRecordingController::~AudioRecordingController()
{
    // Observers go first so that no callback starts a recorder while the object is being torn
    // down. The timeout of 0 keeps destruction from waiting for writers that are still finishing.
    NotificationCenter::defaultCenter().removeObserver(this);
    UserDefaults::standard().removeObserver(this);
    if (m_recorder && m_recorder->isRecording())
        m_recorder->stopRecordingWithTimeout(0);
}

void AudioRecordingController::observeEnable()
{
    // Called by the constructor and by each showWindow; the flag prevents a second registration,
    // which would run the handler twice per change. close() clears it together with the observer.
    if (m_observingEnable)
        return;
    m_observingEnable = true;
    UserDefaults::standard().observe(kEnableAudioRecording, this, [this](const QVariant& v) {
        if (v.toBool())
            startRecorder();
        else
            close();
    });
}

// Null while there is no recorder. The controller keeps ownership and startRecorder replaces the
// object, so callers should fetch the pointer anew rather than store it.
AudioRecorder* AudioRecordingController::recorder() const
{
    return m_recorder.get();
}

bool AudioRecordingController::isEventRecordingEnabled()
{
    return UserDefaults::standard().boolean(kEnableEventRecording);
}

void AudioRecordingController::sheet(const QString& text)
{
    Alert a;
    a.messageText = text;
    AlertPresenter::shared().runModal(a);
}

bool AudioRecordingController::open(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QUrl url = QUrl::fromLocalFile(path);
    return opener() ? opener()(url) : false;
}

void AudioRecordingController::setIsRecording(bool on)
{
    // The signal is sent only on a real change, so repeated calls with the same value are silent.
    if (on == m_isRecording)
        return;
    m_isRecording = on;
    emit isRecordingChanged(on);
}

// ---- life cycle -------------------------------------------------------------------------------

void AudioRecordingController::reopen()
{
    ++m_reopenCount;
    // Must be cleared before updateDevices, which returns without starting a recorder while the
    // controller is closed.
    m_closed = false;
    // The devices are read (and the recorder started when recording is on); their sheets wait
    // for the window.
    updateDevices();
    if (UserDefaults::standard().boolean(kVisibleKey))
        showWindow();
    possiblyBeginEventRecording();
}

void AudioRecordingController::showWindow()
{
    m_closed = false;
    // Remembers whether the window had been loaded before this call, since the flag itself is
    // about to change.
    const bool loaded = m_windowLoaded;
    if (!loaded) {
        // The chooser is filled when the window first loads (starting the recorder when
        // recording is on).
        m_windowLoaded = true;
        // The loaded flag has to be set by now, because updateDevices holds back its sheets until
        // then.
        updateDevices();
    }
    emit showWindowRequested();
    observeEnable();
    // On a first load with recording enabled, updateDevices has already tried to start, and a
    // second try would only repeat a failure sheet. In the other cases a missing recorder is
    // started here, so showing the window starts one even with the preference off.
    if (!m_recorder && (loaded || !UserDefaults::standard().boolean(kEnableAudioRecording)))
        startRecorder();
}

void AudioRecordingController::close()
{
    if (m_closed)
        return;
    // Set before the rest so that a second call returns at once and a device change still queued
    // does nothing.
    m_closed = true;
    m_marks = 0;
    UserDefaults::standard().removeObserver(this, kEnableAudioRecording);
    m_observingEnable = false;
    NotificationCenter::defaultCenter().removeObserver(this, kStateNotification);
    emit closeWindowRequested();
    stopRecorder();
}

// ---- devices ----------------------------------------------------------------------------------

void AudioRecordingController::updateDevices()
{
    // Read before anything below can replace the recorder; it is compared with the new list
    // further down.
    const QString running = m_recorder ? m_recorder->inputDevice().name : QString();
    m_devices.clear();
    const QList<AudioDevice> inputs = AudioDevice::inputDevices();
    if (inputs.isEmpty()) {
        // Without a loaded window the alert is neither shown nor marked as shown, so it can still
        // appear later. A running recorder is not touched on this path.
        if (m_windowLoaded && !g_noDevicesAlertShown) {
            g_noDevicesAlertShown = true;
            sheet(QStringLiteral("There are no sound input devices."));
        }
        emit devicesUpdated();
        return;
    }
    g_noDevicesAlertShown = false;
    // Devices are matched by name throughout, so one without a name could not be selected and is
    // left out.
    for (const AudioDevice& d : inputs)
        if (!d.name.isEmpty())
            m_devices.append(d);
    const QString saved = UserDefaults::standard().string(kDeviceName);
    bool found = false;
    for (const AudioDevice& d : std::as_const(m_devices))
        found = found || d.name == saved;
    if (found) {
        m_selected = saved;
    } else {
        // The sheet is skipped when the first device is already selected. With "USB" saved and
        // only "Mic" and "Line" present, the first pass warns and selects "Mic"; the next pass
        // finds "Mic" selected and stays quiet. The saved name is kept, so "USB" is selected again
        // once it returns.
        if (m_windowLoaded && !saved.isEmpty() && m_selected != m_devices.value(0).name)
            sheet(QStringLiteral("The previous audio source device %1 not found.").arg(saved));
        m_selected = m_devices.value(0).name;
    }
    emit devicesUpdated();
    if (!UserDefaults::standard().boolean(kEnableAudioRecording) || m_closed)
        return;
    if (!m_recorder) {
        startRecorder();
        return;
    }
    // A change elsewhere leaves a running recorder alone; when its device is gone, recording
    // goes on with the device chosen now, the event recording in a new file.
    bool present = false;
    for (const AudioDevice& d : std::as_const(m_devices))
        present = present || d.name == running;
    if (present)
        return;
    // Must be noted before startRecorder, which stops the old recorder and thereby clears
    // m_eventRecording.
    const bool hadEvent = m_eventRecording != nullptr;
    StatusLog::shared().informUser(QStringLiteral("The audio source device %1 is gone; recording goes on with %2.")
                                       .arg(running, m_selected));
    if (startRecorder() && hadEvent)
        beginEventRecording();
}

// Picks the device in a fixed order: the saved name, then the current selection, then the first in
// the list. Returns false only when there is no named device, leaving *device unchanged. The
// fallback changes m_selected but not the saved preference.
bool AudioRecordingController::audioDevice(AudioDevice* device)
{
    if (m_devices.isEmpty())
        for (const AudioDevice& d : AudioDevice::inputDevices())
            if (!d.name.isEmpty())
                m_devices.append(d);
    if (m_devices.isEmpty())
        return false;
    const QString saved = UserDefaults::standard().string(kDeviceName);
    for (const AudioDevice& d : std::as_const(m_devices))
        if (d.name == saved) {
            *device = d;
            m_selected = d.name;
            return true;
        }
    for (const AudioDevice& d : std::as_const(m_devices))
        if (d.name == m_selected) {
            *device = d;
            return true;
        }
    if (!saved.isEmpty())
        sheet(QStringLiteral("The previous audio source device %1 not found.").arg(saved));
    *device = m_devices.first();
    m_selected = device->name;
    return true;
}

void AudioRecordingController::chooseInputDevice(const QString& name)
{
    // Saved before the restart because audioDevice looks at the preference first; otherwise the
    // new recorder would open the former device.
    UserDefaults::standard().setString(kDeviceName, name);
    m_selected = name;
    stopRecorder();
    if (UserDefaults::standard().boolean(kEnableAudioRecording))
        startRecorder();
}

// ---- the recorder ------------------------------------------------------------------------------

bool AudioRecordingController::startRecorder()
{
    // The old recorder is shut down completely before the new one opens its device. Its snippet
    // and event recordings end with it.
    if (m_recorder)
        stopRecorder();
    AudioDevice device;
    if (!audioDevice(&device))
        return false;
    // The callback captures this, so the recorder must not outlive the controller.
    auto recorder = std::make_unique<AudioRecorder>(device, [this] { return context(); });
    if (!recorder->startRecording()) {
        sheet(QStringLiteral("Unable to start recording with %1.").arg(device.name));
        // m_recorder is already empty at this point; the call resets the recording flags and
        // refreshes the buttons. The recorder that failed is released on return, as m_recorder
        // only takes one that has started.
        stopRecorder();
        return false;
    }
    m_recorder = std::move(recorder);
    return true;
}

void AudioRecordingController::stopRecorder()
{
    // Waits up to five seconds for writers to finish, so the call can block the main thread for
    // that long.
    if (m_recorder && m_recorder->isRecording())
        m_recorder->stopRecordingWithTimeout(5.0);
    m_recorder.reset();
    // Whatever ran ended with the recorder.
    m_snippetRecording.reset();
    m_eventRecording.reset();
    m_isRecordingSnippet = false;
    m_isRecordingEvent = false;
    recompute();
    emit buttonsChanged();
}

void AudioRecordingController::recordQSO(const TransientQso& stored)
{
    if (m_closed)
        return;
    UserDefaults& d = UserDefaults::standard();
    // The settings are read for each QSO, so a changed preference takes effect with the next one
    // logged. A leading or trailing time that was never set leaves the member's present value.
    m_qsoRecording = d.boolean(QStringLiteral("EnableQsoRecording"));
    // Clamping to zero matters because the value is later cast to uint32_t, and converting a
    // negative double to an unsigned type is undefined.
    if (d.value(QStringLiteral("QsoRecordingLeadingSeconds")).isValid())
        m_leading = std::max(0.0, d.doubleValue(QStringLiteral("QsoRecordingLeadingSeconds")));
    if (d.value(QStringLiteral("QsoRecordingTrailingSeconds")).isValid())
        m_trailing = std::max(0.0, d.doubleValue(QStringLiteral("QsoRecordingTrailingSeconds")));
    m_recorded.append(stored.receivedExchange.call());
    // Each QSO holds one mark for its trailing time, so overlapping QSOs are counted separately.
    ++m_marks;
    double trailing = m_trailing;
    if (m_recorder) {
        m_recorder->perQSORecording = m_qsoRecording;
        m_recorder->setLeadingSeconds(uint32_t(m_leading));
        m_recorder->setTrailingSeconds(uint32_t(m_trailing));
        // Read back so that the timer uses the recorder's own figure: a preference of 15.7 is
        // passed on as 15 whole seconds.
        trailing = m_recorder->trailingSeconds();
        setIsRecording(true);
        m_recorder->recordQSO(stored);
    }
    QPointer<AudioRecordingController> self(this);
    Clock::shared().singleShot(trailing, this, [self] {
        if (!self)
            return;
        // close() sets the count to zero while timers may still be pending; the test keeps it from
        // going negative when they fire.
        if (self->m_marks > 0)
            --self->m_marks;
        self->recompute();
    });
}

void AudioRecordingController::correctQSO(const TransientQso& before, const TransientQso& after)
{
    if (m_closed)
        return;
    m_qsoRecording = UserDefaults::standard().boolean(QStringLiteral("EnableQsoRecording"));
    if (!m_qsoRecording)
        return;
    // The pair of calls is noted even when there is no recorder to pass the correction to.
    m_renamed.append({before.receivedExchange.call(), after.receivedExchange.call()});
    if (m_recorder) {
        // The recorder's flag dates from the last recordQSO and may still be off, so it is brought
        // up to date before the correction.
        m_recorder->perQSORecording = true;
        m_recorder->correctQSO(before, after);
    }
}

// ---- snippets and the event ------------------------------------------------------------------------

void AudioRecordingController::recordSnippet(bool on)
{
    if (on) {
        m_isRecordingSnippet = true;
        // Null both when there is no recorder and when the recorder cannot start the snippet;
        // either way the flag set above is taken back.
        m_snippetRecording = m_recorder ? m_recorder->recordSnippetStart() : nullptr;
        if (!m_snippetRecording) {
            sheet(QStringLiteral("Unable to start snippit recording."));
            m_isRecordingSnippet = false;
        }
    } else if (m_snippetRecording) {
        // The handle is dropped even if stopping fails, so the buttons return to the idle state
        // and a new snippet can be started.
        if (!m_recorder || !m_recorder->recordingStop(m_snippetRecording))
            sheet(QStringLiteral("Failed to stop snippit recording."));
        m_snippetRecording.reset();
        m_isRecordingSnippet = false;
    } else {
        m_isRecordingSnippet = false;
    }
    recompute();
    emit buttonsChanged();
}

void AudioRecordingController::recordEvent(bool on)
{
    // Switching on starts a recording at once only if the event state is 3 now. Otherwise the flag
    // lets a later state change start it.
    m_enableEventRecorder = on;
    if (!on)
        endEventRecording();
    else if (m_stateAt && m_stateAt(Clock::shared().now()) == 3)
        beginEventRecording();
    emit buttonsChanged();
}

void AudioRecordingController::possiblyBeginEventRecording()
{
    if (!isEventRecordingEnabled())
        return;
    // A recorder already running keeps its rolling buffer.
    if (!m_recorder && !startRecorder())
        return;
    // The recorder has been started by now whatever the event state, so its rolling buffer can
    // serve QSOs logged outside the event too.
    if (m_stateAt && m_stateAt(Clock::shared().now()) == 3) {
        m_enableEventRecorder = true;
        beginEventRecording();
    }
    emit buttonsChanged();
}

void AudioRecordingController::beginEventRecording()
{
    // Counts every call, including those that find a recording already running.
    ++m_begins;
    if (m_eventRecording)
        return; // already running
    m_isRecordingEvent = true;
    m_eventRecording = m_recorder ? m_recorder->recordEventStart() : nullptr;
    if (!m_eventRecording) {
        sheet(QStringLiteral("Unable to start event recording."));
        m_isRecordingEvent = false;
        // After a failed start, later event changes are ignored until event recording is switched
        // on again, which avoids a sheet for each of them.
        m_enableEventRecorder = false;
    }
    recompute();
    emit buttonsChanged();
}

void AudioRecordingController::endEventRecording()
{
    ++m_ends;
    // A recording paused in an off period ends too.
    if (!m_eventRecording) {
        m_isRecordingEvent = false;
        recompute();
        return;
    }
    // The recorder needs the handle to find the recording, so the handle is released only
    // afterwards, whether or not the stop succeeded.
    if (!m_recorder || !m_recorder->recordingStop(m_eventRecording))
        sheet(QStringLiteral("Failed to stop event recording."));
    m_isRecordingEvent = false;
    m_eventRecording.reset();
    recompute();
    emit buttonsChanged();
}

void AudioRecordingController::pauseEventRecording(bool pause)
{
    pause ? ++m_pauses : ++m_resumes;
    if (!m_eventRecording)
        return;
    // Only the flag and the writing change; m_eventRecording is kept, so resuming continues the
    // same recording. A paused recording therefore has a handle while m_isRecordingEvent is false.
    m_isRecordingEvent = !pause;
    if (m_recorder)
        m_recorder->recordingEnable(m_eventRecording, !pause);
    recompute();
}

// ---- files --------------------------------------------------------------------------------------

void AudioRecordingController::openAudioFilesForQsos(const QList<TransientQso>& qsos)
{
    if (qsos.isEmpty()) {
        sheet(QStringLiteral("No QSOs selected in current log."));
        return;
    }
    QString missing;
    for (const TransientQso& q : qsos) {
        // The recorder may be null here, as recordings can be looked up while nothing is being
        // recorded.
        const QString path = AudioRecorder::recordingForQso(q, m_recorder.get());
        if (!path.isEmpty())
            open(path);
        else
            missing += QLatin1Char(' ') + q.receivedExchange.call();
    }
    // Each call was added with a leading blank, so two misses read "Audio file not found for AB1
    // CD2." in a single sheet after the files that were found have been opened.
    if (!missing.isEmpty())
        sheet(QStringLiteral("Audio file not found for") + missing + QLatin1Char('.'));
}

void AudioRecordingController::openQsoRecordingsFolder()
{
    // The folder is derived from the context rather than from the recorder, so it can be opened
    // while no recorder exists.
    const RecordingContext c = context();
    open(AudioRecorder::eventDirectoryFor(c.eventStart, c.contestName, true));
}

void AudioRecordingController::openSnippetRecordingsFolder()
{
    open(AudioRecorder::snippetsDirectoryURL(true));
}

void AudioRecordingController::openSnippetRecording()
{
    const QString dir = AudioRecorder::snippetsDirectoryURL(true);
    if (dir.isEmpty())
        return;
    const QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    // Opens the last file in name order, not the one modified last. With no files in the folder
    // nothing happens.
    if (!names.isEmpty())
        open(QDir(dir).filePath(names.last()));
}
