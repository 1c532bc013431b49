#pragma once
// On-time and off-time of one log against its contest event: off periods derived from the
// gaps between QSOs, totals, the event state at any instant and its change announcements,
// status texts for QSOs outside the allowed time, and the Cabrillo "OFFTIME:" lines.
//
// Main thread only. One restartable one-second timer per tracker; stop() (the log's close)
// ends it. State changes are announced by comparing the state now with the last announced
// one, so a change that falls while CW plays is announced when the CW ends.
#include <functional>
#include <memory>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "log/LogRecords.h"

class Timer;

// One recorded off period; durationMinutes = (end - begin) / 60 always.
struct OffPeriodData {
    QDateTime begin;
    QDateTime end;
    double durationMinutes = 0;
};

// Whether the CW keyer is sending a message right now. Answers no until a keyer
// installs its own answer.
class CwPlayState {
public:
    static bool cwMessageIsPlaying();
    static void setProvider(std::function<bool()> provider); // empty: answers no
};

class TimeTracker : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kStateDidChangeNotification = "ContesteEventStateDidChangeNotification";
    static constexpr const char* kStateChangeKey = "ContestEventStateChange";
    enum EventState { BeforeStart = 0, AfterEnd = 1, InMandatoryOffPeriod = 2, On = 3 };

    explicit TimeTracker(QObject* parent = nullptr);
    ~TimeTracker() override;

    // Takes the event and the mandatory off periods, repairs missing event values in place
    // (answering whether it changed any), clears the accounting and (re)starts the cycle.
    bool reset(ContestEvent& event, const QList<MandatoryOffPeriod>& mandatoryOffPeriods);
    void reset(const ContestEvent& event, const QList<MandatoryOffPeriod>& mandatoryOffPeriods);
    // Stops the one-second cycle (the log closes).
    void stop();
    bool isCycleRunning() const;

    bool isInMandatoryOffPeriod(const QDateTime& t) const;
    void didCommitQso(const QDateTime& t);
    int contestEventStateAtDate(const QDateTime& t) const;
    void announceContestEventStateChange();
    void doUpdate();
    void cacheOffPeriodData(const QDateTime& begin, const QDateTime& end);
    void updateOffPeriodsWithQsoDate(const QDateTime& t);
    void updateOffPeriodsWithNowDate(const QDateTime& n);
    void updateLastOffPeriod();
    void update(const QDateTime& d);
    void appendReport(QString& text) const;
    double onPeriodBetween(const QDateTime& a, const QDateTime& b) const;
    void appendOfftimesToCabrillo(QString& text) const;

    // Properties.
    bool didBeginOffPeriod() const { return m_didBeginOffPeriod; }
    const ContestEvent& contestEvent() const { return m_event; }
    const QList<MandatoryOffPeriod>& mandatoryOffPeriods() const { return m_mandatory; }
    double timeSinceLastQso() const { return m_timeSinceLastQso; }
    double timeRemaining() const { return m_timeRemaining; }
    double onTime() const { return m_onTime; }
    double onTimeRemaining() const { return m_onTimeRemaining; }
    double offTime() const { return m_offTime; }
    double offTimeRemaining() const { return m_offTimeRemaining; }
    quint64 offIntervalCount() const { return m_offIntervalCount; }
    QDateTime endDate() const { return m_endDate; }
    QString timeTrackerStatus() const { return m_status; }
    QString status() const { return m_status; }
    // The records; a value copy is a consistent snapshot.
    QList<OffPeriodData> offPeriodsData() const { return m_records; }

    int commitCount() const { return m_commits; }
    int resetCount() const { return m_resetCount; }

signals:
    void changed(); // after every change of the accounting or the records

private:
    void p_schedule();
    void p_setStatus(const QString& s);
    static double p_seconds(const QDateTime& a, const QDateTime& b);
    // updateOffPeriodsWithQsoDate for the time t, at milliseconds since the epoch (any for an
    // invalid t).
    void p_takeQsoTime(const QDateTime& t, qint64 at);

    ContestEvent m_event;
    QList<MandatoryOffPeriod> m_mandatory;
    QList<OffPeriodData> m_records;
    QDateTime m_previousQso;
    QDateTime m_endDate;
    // The event's bounds and the previous QSO's time as milliseconds since the epoch, read
    // once: a rescore commits every QSO of the log.
    bool m_startValid = false;
    bool m_boundsValid = false;
    qint64 m_startMs = 0;
    qint64 m_endMs = 0;
    qint64 m_previousQsoMs = 0;
    QString m_status;
    bool m_didBeginOffPeriod = false;
    double m_timeSinceLastQso = 0;
    double m_timeRemaining = 0;
    double m_onTime = 0;
    double m_onTimeRemaining = 0;
    double m_offTime = 0;
    double m_offTimeRemaining = 0;
    quint64 m_offIntervalCount = 0;
    int m_announcedState = -1;
    std::unique_ptr<Timer> m_timer;
    int m_commits = 0;
    int m_resetCount = 0;
};
