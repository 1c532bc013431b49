#pragma once
// Recording of the contest event: begun when the event starts, paused in mandatory off
// periods, ended when the event ends, following the time tracker's state announcements.
// This form records nothing; it keeps the calls it was asked for, so the recording
// indicator and the log's life cycle work around it.
#include <functional>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class TransientQso;

class AudioRecordingController : public QObject {
    Q_OBJECT
public:
    // stateAt answers the time tracker's event state at an instant (0 to 3).
    explicit AudioRecordingController(std::function<int(const QDateTime&)> stateAt = {},
                                      QObject* parent = nullptr);
    explicit AudioRecordingController(QObject* parent) : AudioRecordingController({}, parent) {}
    ~AudioRecordingController() override;

    // The one recorder of a log: made once as the log's child, found again afterwards.
    static AudioRecordingController* makeForLog(QObject* log, std::function<int(const QDateTime&)> stateAt);
    static AudioRecordingController* recorderForLog(const QObject* log);

    // "EnableEventRecording"; off by default.
    static bool isEventRecordingEnabled();

    // A stored QSO: per-QSO recording follows "EnableQsoRecording" with its leading and trailing
    // seconds; the QSO is marked and the mark ends after the trailing seconds.
    void recordQSO(const TransientQso& stored);
    // A corrected QSO: its clip is renamed when per-QSO recording is on.
    void correctQSO(const TransientQso& before, const TransientQso& after);
    // The log closes: the recorder stops.
    void close();

    bool qsoRecordingEnabled() const { return m_qsoRecording; }
    double leadingSeconds() const { return m_leading; }
    double trailingSeconds() const { return m_trailing; }
    bool isMarkingQso() const { return m_marks > 0; }
    // The calls of the QSOs handed over, and the clips renamed (old call, new call).
    QStringList recordedCalls() const { return m_recorded; }
    QList<QPair<QString, QString>> renamedClips() const { return m_renamed; }
    bool isClosed() const { return m_closed; }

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
    bool m_qsoRecording = false;
    double m_leading = 20, m_trailing = 10;
    int m_marks = 0;
    QStringList m_recorded;
    QList<QPair<QString, QString>> m_renamed;
    bool m_closed = false;
};
