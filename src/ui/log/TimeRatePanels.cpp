/*
 * Holds what the rate and time windows show, apart from the widgets, and signals when to read it
 * again. The rate controller passes on its tracker's signals and keeps the warning levels, the
 * shown band rows and the disclosure. The time controller turns off periods into text rows, offers
 * contest events and, once started, refreshes itself on a timer. Levels and disclosure choices
 * live in the user defaults; changes to the levels are followed from the first configureForBands
 * on.
 */
#include "ui/log/TimeRatePanels.h"

#include <algorithm>

#include "audio/AudioRecordingController.h"
#include "contest/ContestInformation.h"
#include "log/Log.h"
#include "log/LogTracking.h"
#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

int RatePanelLayout::cumulativeBoxHeight(int bandCount)
{
    // Five bands give (5 + 1) × 19 + 50 = 164; thirteen or more give 316.
    return (std::min(bandCount, kMaxBands) + 1) * kRowHeight + 50;
}

int RatePanelLayout::rowY(int row)
{
    return row * kRowHeight + 4;
}

int RatePanelLayout::valueY(int row)
{
    return row * kRowHeight + 6;
}

QList<std::pair<uint, int>> RatePanelLayout::rowsForBands(const QList<uint>& contestBands)
{
    // The highest band on top.
    const QList<quint64>& order = Bands::contestBandsTo23cm();
    QList<std::pair<uint, int>> rows;
    int row = 0;
    // Only the contest's own bands use up a row number, so the rows have no gaps. A contest band
    // missing from the shared list gets no row.
    for (auto b = order.crbegin(); b != order.crend(); ++b)
        if (contestBands.contains(uint(*b)))
            rows.append({uint(*b), row++});
    return rows;
}

LevelState levelState(double value, double warning, double critical)
{
    // The order of the two levels tells which direction is bad. With warning 100 and critical 40,
    // a rate of 30 is critical, 40 is a warning and 100 is normal.
    if (critical <= warning) { // rates: low is bad
        if (value < critical)
            return LevelState::Critical;
        if (value < warning)
            return LevelState::Warning;
        return LevelState::Normal;
    }
    // With warning 5 and critical 7, 4.9 minutes is normal, 5 is a warning and 7 is critical.
    if (value >= critical) // elapsed minutes: high is bad
        return LevelState::Critical;
    if (value >= warning)
        return LevelState::Warning;
    return LevelState::Normal;
}

// ---- rate window ----

RateTrackerPanelController::RateTrackerPanelController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("RateTrackerTool"), parent)
{
    p_readLevels();
}

RateTrackerPanelController::~RateTrackerPanelController()
{
    // The callbacks registered in configureForBands capture this object, so they must not outlive
    // it.
    UserDefaults::standard().removeObserver(this);
}

const QStringList& RateTrackerPanelController::levelKeys()
{
    // p_readLevels picks these keys by position, so their order must not change.
    static const QStringList keys = {
        QStringLiteral("QsosPerHourRateWarningLevel"),  QStringLiteral("QsosPerHourRateCriticalLevel"),
        QStringLiteral("QSOPointsPerHourWarningLevel"), QStringLiteral("QSOPointsPerHourCriticalLevel"),
        QStringLiteral("ElapsedMinutesWarningLevel"),   QStringLiteral("ElapsedMinutesCriticalLevel")};
    return keys;
}

void RateTrackerPanelController::p_readLevels()
{
    UserDefaults& d = UserDefaults::standard();
    auto read = [&](const QString& key, double fallback) {
        const QVariant v = d.value(key);
        // Only a value that is absent takes the fallback; a stored 0 counts as a level.
        return v.isValid() ? v.toDouble() : fallback;
    };
    const QStringList& k = levelKeys();
    m_levels.qsoWarning = read(k.at(0), 100.0);
    m_levels.qsoCritical = read(k.at(1), 40.0);
    m_levels.pointsWarning = read(k.at(2), 100.0);
    m_levels.pointsCritical = read(k.at(3), 40.0);
    m_levels.elapsedWarning = read(k.at(4), 5.0);
    m_levels.elapsedCritical = read(k.at(5), 7.0);
}

void RateTrackerPanelController::setRateTracker(RateTracker* tracker)
{
    // Otherwise the replaced tracker would go on triggering reloads.
    if (m_tracker)
        disconnect(m_tracker, nullptr, this, nullptr);
    m_tracker = tracker;
    if (tracker) {
        connect(tracker, &RateTracker::ratesChanged, this, &RateTrackerPanelController::ratesChanged);
        connect(tracker, &RateTracker::cumulativeRatesChanged, this,
                &RateTrackerPanelController::ratesChanged);
    }
    // Sent for a null tracker too, so that a window drops the old rates.
    emit ratesChanged();
}

void RateTrackerPanelController::configureForBands(const QList<uint>& bands)
{
    m_boxHeight = RatePanelLayout::cumulativeBoxHeight(int(bands.size()));
    m_rows = RatePanelLayout::rowsForBands(bands);
    m_disclosed = false;
    // Restores the stored choice through doDisclose, which, unlike toggleDisclose, does not write
    // it back.
    if (UserDefaults::standard().boolean(QStringLiteral("RateTrackerCumulativeRatesDisclosed")))
        doDisclose(true);
    // This method may run again for other bands, yet the observers are added once, or a level
    // change would be handled several times over.
    if (!m_observing) {
        m_observing = true;
        for (const QString& key : levelKeys())
            UserDefaults::standard().observe(key, this, [this](const QVariant&) {
                p_readLevels();
                emit levelsChanged();
            });
    }
    emit layoutChanged();
}

void RateTrackerPanelController::doDisclose(bool on)
{
    m_disclosed = on;
    emit layoutChanged();
}

void RateTrackerPanelController::toggleDisclose(bool on)
{
    UserDefaults::standard().setBool(QStringLiteral("RateTrackerCumulativeRatesDisclosed"), on);
    doDisclose(on);
}

// ---- time window ----

TimeTrackerPanelController::TimeTrackerPanelController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("TimeTrackerTool"), parent)
{
}

TimeTrackerPanelController::~TimeTrackerPanelController() = default;

void TimeTrackerPanelController::setLog(Log* log)
{
    if (m_log)
        disconnect(&m_log->timeTracker(), nullptr, this, nullptr);
    m_log = log;
    if (log)
        connect(&log->timeTracker(), &TimeTracker::changed, this, [this] {
            // The old count lets the signal through when the last row has just vanished; only a
            // table that was empty and stays empty is silent.
            const int before = int(m_rows.size());
            p_rearrange();
            if (before != m_rows.size() || !m_rows.isEmpty())
                emit offPeriodsChanged();
        });
    configure();
}

void TimeTrackerPanelController::p_rearrange()
{
    m_rows.clear();
    if (!m_log)
        return;
    for (const OffPeriodData& r : m_log->timeTracker().offPeriodsData())
        m_rows.append({QLConstants::dateTimeStringForDate(r.begin), QLConstants::dateTimeStringForDate(r.end),
                       QString::number(r.durationMinutes, 'f', 1)});
}

void TimeTrackerPanelController::configure()
{
    p_rearrange();
    m_dueDate = QDateTime();
    m_events.clear();
    if (m_log && m_log->contestRules()) {
        m_dueDate = ContestInformation::logDueDateForContestName(m_log->contestRules()->contestName());
        m_events.append(m_log->contestEvent());
        const ContestEvent next = LogContestRules::contestEventFor(*m_log->contestRules(), Clock::shared().now());
        // The next event is offered only if it starts at another time than the log's own, so one
        // event is not listed twice.
        if (next.startDate.isValid() && next.startDate != m_log->contestEvent().startDate)
            m_events.append(next);
    }
    if (!m_dueDate.isValid()) // no due date in the catalogue: the distant future
        m_dueDate = QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
    emit configured();
    emit offPeriodsChanged();
}

void TimeTrackerPanelController::updateOffTimeDisplay()
{
    // One refresh timer, restarted: the off-period table is rearranged every 60 s.
    ++m_refreshes;
    p_rearrange();
    emit offPeriodsChanged();
    if (!m_refresh) {
        m_refresh = Clock::shared().createTimer();
        // The callback runs this same method, which then arms the timer for the following refresh.
        m_refresh->setCallback([this] { updateOffTimeDisplay(); });
    }
    // A call between two refreshes puts the next one off to a full 60 s from now instead of adding
    // a second.
    m_refresh->stop();
    m_refresh->start(60.0, false);
}

QStringList TimeTrackerPanelController::eventTitles() const
{
    QStringList out;
    // An event without a valid start still gets a title, because changeContestEvent uses the
    // position in this list as an index into m_events.
    for (const ContestEvent& e : m_events)
        out.append(e.startDate.isValid()
                       ? QLConstants::dateTimeStringForDate(e.startDate) + QStringLiteral(" UTC")
                       : QStringLiteral("No start date"));
    return out;
}

void TimeTrackerPanelController::changeContestEvent(int index)
{
    if (!m_log || index < 0 || index >= m_events.size())
        return;
    Log* log = m_log;
    LogTracking* tracking = LogTracking::forLog(log);
    AudioRecordingController* audio = tracking ? tracking->audioRecordingController() : nullptr;
    // Ends the event recording while the log still has the event it was made under.
    if (audio)
        audio->endEventRecording();
    // A copy, so that a change to m_events during the calls below cannot affect it.
    const ContestEvent chosen = m_events.at(index);
    QLError error;
    if (!log->setContestEvent(chosen, &error)) {
        AlertPresenter::shared().showError(error);
        return;
    }
    log->saveDocument();
    log->rescoreLog();
    p_rearrange();
    emit offPeriodsChanged();
    if (audio) {
        // The controller may be destroyed within the 0.1 s; the guarded pointer is then null and
        // nothing starts.
        QPointer<AudioRecordingController> a(audio);
        Clock::shared().singleShot(0.1, audio, [a] {
            if (a)
                a->possiblyBeginEventRecording();
        });
    }
}

void TimeTrackerPanelController::toggleDisclose(bool on)
{
    // Only stores the choice; the window shows or hides its table itself.
    UserDefaults::standard().setBool(QStringLiteral("TimeTrackerOfftimesDisclosed"), on);
}

void TimeTrackerPanelController::willClose()
{
    // The window stores the disclosure as it is shown (toggleDisclose); nothing more to keep.
}
