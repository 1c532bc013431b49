#pragma once
// Recording of the contest event: begun when the event starts, paused in mandatory off
// periods, ended when the event ends, following the time tracker's state announcements.
// This form records nothing; it keeps the calls it was asked for, so the recording
// indicator and the log's life cycle work around it.
#include <functional>
#include <QDateTime>
#include <QObject>

class AudioRecordingController : public QObject {
    Q_OBJECT
public:
    // stateAt answers the time tracker's event state at an instant (0 to 3).
    explicit AudioRecordingController(std::function<int(const QDateTime&)> stateAt = {},
                                      QObject* parent = nullptr);
    explicit AudioRecordingController(QObject* parent) : AudioRecordingController({}, parent) {}
    ~AudioRecordingController() override;

    // "EventRecordingEnabled"; off by default.
    static bool isEventRecordingEnabled();

    void endEventRecording();
    void possiblyBeginEventRecording();
    virtual void beginEventRecording();
    virtual void pauseEventRecording(bool pause);

    // Resumes recording for a log that has just opened (nothing is recorded yet).
    void reopen() { ++m_reopenCount; }
    int reopenCount() const { return m_reopenCount; }
    bool isRecording() const { return false; }

    int beginCount() const { return m_begins; }
    int endCount() const { return m_ends; }
    int pauseCount() const { return m_pauses; }
    int resumeCount() const { return m_resumes; }

private:
    std::function<int(const QDateTime&)> m_stateAt;
    int m_begins = 0, m_ends = 0, m_pauses = 0, m_resumes = 0;
    int m_reopenCount = 0;
};
