#pragma once
// The time window and the rate window of the current log: their controllers and the pure
// layout and colouring rules the windows follow.
#include <functional>
#include <memory>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui/AuxiliaryWindowController.h"
#include "log/LogRecords.h"

class Log;
class RateTracker;
class Timer;
class TimeTracker;

namespace RatePanelLayout {
constexpr int kRowHeight = 19;
constexpr int kWindowHeight = 338;
constexpr int kMaxBands = 13;
// The cumulative box's height for n contest bands: (min(n, 13) + 1) × 19 + 50.
int cumulativeBoxHeight(int bandCount);
int rowY(int row);   // label and level: row × 19 + 4
int valueY(int row); // value text: row × 19 + 6
// The bands with a shown row and their row (0 at the bottom), filled in the order
// 1200, 902, 70, 222, 2, 4, 6, 10, 15, 20, 40, 80, 160.
QList<std::pair<uint, int>> rowsForBands(const QList<uint>& contestBands);
} // namespace RatePanelLayout

// The colour a level indicator takes for a value, given its warning and critical levels.
enum class LevelState { Normal, Warning, Critical };
LevelState levelState(double value, double warning, double critical);

class RateTrackerPanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    struct Levels {
        double qsoWarning = 100, qsoCritical = 40;
        double pointsWarning = 100, pointsCritical = 40;
        double elapsedWarning = 5, elapsedCritical = 7;
    };
    explicit RateTrackerPanelController(QObject* parent = nullptr);
    ~RateTrackerPanelController() override;

    static const QStringList& levelKeys();
    Levels levels() const { return m_levels; }
    void setRateTracker(RateTracker* tracker);
    RateTracker* rateTracker() const { return m_tracker; }

    void configureForBands(const QList<uint>& bands);
    QList<std::pair<uint, int>> shownRows() const { return m_rows; }
    int cumulativeBoxHeight() const { return m_boxHeight; }
    void doDisclose(bool on);
    void toggleDisclose(bool on);
    bool isDisclosed() const { return m_disclosed; }

signals:
    void levelsChanged();
    void layoutChanged();
    void ratesChanged();

protected:
    QWidget* makeWindow() override; // in the window's file

private:
    void p_readLevels();
    Levels m_levels;
    QPointer<RateTracker> m_tracker;
    QList<std::pair<uint, int>> m_rows;
    int m_boxHeight = 0;
    bool m_disclosed = false;
    bool m_observing = false;
};

class TimeTrackerPanelController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    static constexpr int kDisclosedHeight = 202;
    explicit TimeTrackerPanelController(QObject* parent = nullptr);
    ~TimeTrackerPanelController() override;

    // The log whose tracker is shown and whose event is chosen.
    void setLog(Log* log);
    Log* log() const { return m_log; }
    void configure();
    QDateTime logDueDate() const { return m_dueDate; }
    // The off-period table's rows: begin, end and minutes.
    QList<QStringList> offPeriodRows() const { return m_rows; }
    void updateOffTimeDisplay();
    // The events offered: the log's own and the rules' next one.
    QList<ContestEvent> eventChoices() const { return m_events; }
    void setEventChoices(const QList<ContestEvent>& events) { m_events = events; }
    QStringList eventTitles() const;
    // The operator chose an event: it becomes the log's event, the log is saved and rescored,
    // and the recording starts 0.1 s later when the event runs.
    void changeContestEvent(int index);
    void toggleDisclose(bool on);
    void willClose();
    int refreshCount() const { return m_refreshes; }

signals:
    void offPeriodsChanged();
    void configured();

protected:
    QWidget* makeWindow() override; // in the window's file

private:
    void p_rearrange();
    QPointer<Log> m_log;
    QDateTime m_dueDate;
    QList<QStringList> m_rows;
    QList<ContestEvent> m_events;
    std::unique_ptr<Timer> m_refresh;
    int m_refreshes = 0;
};
