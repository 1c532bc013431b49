#pragma once
// Audio recording of one log: offers the input devices, keeps one recorder running for the
// chosen device while recording is enabled, hands it every logged QSO and correction, follows
// the contest event with the event recording (begun at the start, paused in off periods,
// ended at the end), records snippets on request and finds a QSO's clip. Its window (the
// device chooser and the snippet and event buttons) is drawn by the ui over this controller;
// sheets go through the alert presenter; files and folders open through the file opener.
// Everything runs on the main thread.
#include <functional>
#include <memory>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "audio/RecordingContext.h"
#include "platform/AudioDevice.h"

class AudioRecorder;
struct AudioRecording;
class TransientQso;

class AudioRecordingController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
public:
    // stateAt answers the time tracker's event state at an instant (0 to 3).
    explicit AudioRecordingController(std::function<int(const QDateTime&)> stateAt = {},
                                      QObject* parent = nullptr);
    explicit AudioRecordingController(QObject* parent) : AudioRecordingController({}, parent) {}
    ~AudioRecordingController() override;

    // The one controller of a log: made once as the log's child, found again afterwards.
    static AudioRecordingController* makeForLog(QObject* log, std::function<int(const QDateTime&)> stateAt);
    static AudioRecordingController* recorderForLog(const QObject* log);
    // Called with each controller made by makeForLog (the program names it in its registry).
    static void setCreationHook(std::function<void(AudioRecordingController*)> hook);

    // What the recorder needs of the log (names, calls, the event's start).
    void setContextProvider(std::function<RecordingContext()> provider) { m_context = std::move(provider); }
    RecordingContext context() const { return m_context ? m_context() : RecordingContext{}; }

    // "EnableEventRecording"; off by default.
    static bool isEventRecordingEnabled();

    // The log opened: shows the window when it was open at the last close, then may begin the
    // event recording. The chooser (and its sheets) come with the window's first showing.
    void reopen();
    // Shows the window (the ui listens), observes "EnableAudioRecording" again and starts the
    // recorder.
    void showWindow();
    // The log closes: stops observing and stops the recorder.
    void close();

    void recordQSO(const TransientQso& stored);
    void correctQSO(const TransientQso& before, const TransientQso& after);
    void stopRecorder();
    bool startRecorder();
    void possiblyBeginEventRecording();
    void beginEventRecording();
    void endEventRecording();
    void pauseEventRecording(bool pause);

    // The window's controls.
    QList<AudioDevice> inputDevices() const { return m_devices; }
    QString selectedDeviceName() const { return m_selected; }
    void chooseInputDevice(const QString& name);
    void recordSnippet(bool on);
    void recordEvent(bool on);
    void pauseEventRecorder(bool on) { pauseEventRecording(on); }
    bool snippetButtonOn() const { return m_isRecordingSnippet; }
    bool eventButtonOn() const { return m_enableEventRecorder; }
    void openQsoRecordingsFolder();
    void openSnippetRecordingsFolder();
    void openSnippetRecording();
    // The clips of the QSOs, opened; the calls without a clip are named in one sheet.
    void openAudioFilesForQsos(const QList<TransientQso>& qsos);

    // Rebuilds the chooser from the device list (also on each device change).
    void updateDevices();

    bool isRecording() const { return m_isRecording; }
    bool isRecordingEvent() const { return m_isRecordingEvent; }
    bool isRecordingSnippet() const { return m_isRecordingSnippet; }
    bool enableEventRecorder() const { return m_enableEventRecorder; }
    AudioRecorder* recorder() const;
    std::shared_ptr<AudioRecording> eventRecording() const { return m_eventRecording; }
    std::shared_ptr<AudioRecording> snippetRecording() const { return m_snippetRecording; }

    // Opens files and folders (the program installs the desktop's opener).
    static void setFileOpener(std::function<bool(const QUrl&)> opener);
    // Forgets that the alert about missing input devices was shown (tests).
    static void resetNoDevicesAlert();

    // What this controller was asked, for the log's own checks.
    bool qsoRecordingEnabled() const { return m_qsoRecording; }
    double leadingSeconds() const { return m_leading; }
    double trailingSeconds() const { return m_trailing; }
    bool isMarkingQso() const { return m_marks > 0; }
    QStringList recordedCalls() const { return m_recorded; }
    QList<QPair<QString, QString>> renamedClips() const { return m_renamed; }
    bool isClosed() const { return m_closed; }
    int reopenCount() const { return m_reopenCount; }
    int beginCount() const { return m_begins; }
    int endCount() const { return m_ends; }
    int pauseCount() const { return m_pauses; }
    int resumeCount() const { return m_resumes; }

signals:
    void isRecordingChanged(bool recording);
    void showWindowRequested();
    void closeWindowRequested();
    void devicesUpdated();
    void buttonsChanged();

private:
    void setIsRecording(bool on);
    void recompute() { setIsRecording(m_isRecordingSnippet || m_isRecordingEvent); }
    bool audioDevice(AudioDevice* device);
    void sheet(const QString& text);
    void observeEnable();
    bool open(const QString& path);

    std::function<int(const QDateTime&)> m_stateAt;
    std::function<RecordingContext()> m_context;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::shared_ptr<AudioRecording> m_eventRecording;
    std::shared_ptr<AudioRecording> m_snippetRecording;
    QList<AudioDevice> m_devices;
    QString m_selected;
    bool m_isRecordingSnippet = false;
    bool m_isRecordingEvent = false;
    bool m_isRecording = false;
    bool m_enableEventRecorder = false;
    bool m_observingEnable = false;
    bool m_windowLoaded = false;
    int m_begins = 0, m_ends = 0, m_pauses = 0, m_resumes = 0;
    int m_reopenCount = 0;
    bool m_qsoRecording = false;
    double m_leading = 20, m_trailing = 10;
    int m_marks = 0;
    QStringList m_recorded;
    QList<QPair<QString, QString>> m_renamed;
    bool m_closed = false;
};
