#pragma once
// Recording of the contest event: begun when the event starts, paused in mandatory off
// periods, ended when the event ends, following the time tracker's state announcements.
// This form records nothing; it keeps the calls it was asked for.
#include <functional>
#include <QDateTime>
#include <QObject>

class AudioRecordingController : public QObject {
    Q_OBJECT
public:
    // stateAt answers the time tracker's event state at an instant (0 to 3).
    explicit AudioRecordingController(std::function<int(const QDateTime&)> stateAt = {},
                                      QObject* parent = nullptr);
    ~AudioRecordingController() override;

    // "EventRecordingEnabled"; off by default.
    static bool isEventRecordingEnabled();

    void endEventRecording();
    void possiblyBeginEventRecording();
    virtual void beginEventRecording();
    virtual void pauseEventRecording(bool pause);

    int beginCount() const { return m_begins; }
    int endCount() const { return m_ends; }
    int pauseCount() const { return m_pauses; }
    int resumeCount() const { return m_resumes; }

private:
    std::function<int(const QDateTime&)> m_stateAt;
    int m_begins = 0, m_ends = 0, m_pauses = 0, m_resumes = 0;
};
