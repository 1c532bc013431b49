/*
 * Carries a log's window hook calls to the check sheets of the current LogTracking, and to two
 * sinks for pass information and the score panel. The hooks name no log, so the sheet hooks ask
 * trackingForHook which tracking the call belongs to, and a call without one is dropped.
 * Constructing a LogTracking enters it in the registry and fills its sheets; it receives hook
 * calls only after setCurrent. The registry, the current tracking and the sinks are statics shared
 * by the whole program.
 */
#include "log/LogTracking.h"

#include "log/Log.h"
#include "platform/Dispatch.h"

namespace {

// A QPointer, so a destroyed tracking reads as null here without its destructor having to clear
// it.
QPointer<LogTracking>& currentTracking()
{
    static QPointer<LogTracking> current;
    return current;
}

QHash<const Log*, LogTracking*>& registry()
{
    static QHash<const Log*, LogTracking*> all;
    return all;
}

std::function<void(const TransientQso*, Log*)>& passSink()
{
    static std::function<void(const TransientQso*, Log*)> sink;
    return sink;
}

std::function<void()>& scoreSink()
{
    static std::function<void()> sink;
    return sink;
}

// The tracking a hook call belongs to: the current log's, while it is that log that calls.
// A log that is still opening (its rescore runs before it becomes current) has none yet; its
// sheets are built when it becomes current.
LogTracking* trackingForHook(bool rescoring)
{
    LogTracking* t = LogTracking::current();
    if (!t || !t->log())
        return nullptr;
    // A rescore call while the current log is stable comes from some other log. With log A current
    // and log B opening, B's rescore would otherwise reset and refill A's sheets.
    if (rescoring && t->log()->logIsStable())
        return nullptr;
    return t;
}

} // namespace

LogTracking::LogTracking(Log* log, RecorderLookup findRecorder, QObject* parent)
    : QObject(parent), m_log(log), m_sheets(new LogChecksheets(this)), m_findRecorder(std::move(findRecorder))
{
    registry().insert(log, this);
    rebuild();
}

LogTracking::~LogTracking()
{
    registry().remove(m_log.data());
    // When the log was destroyed first, m_log is already null and the removal by key finds
    // nothing. This sweep by value drops the entry that still points here.
    for (auto it = registry().begin(); it != registry().end();)
        it = it.value() == this ? registry().erase(it) : std::next(it);
}

LogTracking* LogTracking::current()
{
    return currentTracking().data();
}

void LogTracking::setCurrent(LogTracking* tracking)
{
    currentTracking() = tracking;
}

LogTracking* LogTracking::forLog(const Log* log)
{
    return registry().value(log);
}

void LogTracking::rebuild()
{
    if (!m_log)
        return;
    m_rules = checksheetRulesFor(m_log->sharedRules());
    m_rulesSource = m_log->contestRules();
    m_sheets->setRules(m_rules);
    m_sheets->rebuild(m_log->persistentQsos());
    emit rulesChanged();
}

void LogTracking::resetChecksheets()
{
    // A rescore may follow a change of the contest rules.
    if (m_log && m_log->contestRules() != m_rulesSource) {
        m_rules = checksheetRulesFor(m_log->sharedRules());
        m_rulesSource = m_log->contestRules();
        m_sheets->setRules(m_rules);
        emit rulesChanged();
    }
    m_sheets->reset();
}

void LogTracking::updateChecksheets(const TransientQso& q, bool rebuild)
{
    // The flag is inverted on the way: feed gets true for a single QSO and false during a rebuild.
    m_sheets->feed(q, !rebuild);
}

void LogTracking::refreshChecksheets()
{
    m_sheets->rearrange();
}

void LogTracking::prepareToClose()
{
    for (ChecksheetController* s : m_sheets->sheets())
        s->setWindowLoaded(false);
    if (m_log)
        m_log->timeTracker().stop();
}

// ---- hooks ----

void TrackingWindowHooks::setPassInformationSink(std::function<void(const TransientQso*, Log*)> sink)
{
    passSink() = std::move(sink);
}

void TrackingWindowHooks::setScorePanelSink(std::function<void()> sink)
{
    scoreSink() = std::move(sink);
}

void TrackingWindowHooks::updatePassInformation(const TransientQso& q)
{
    LogTracking* t = LogTracking::current();
    if (!t || !t->log() || !passSink())
        return;
    if (!t->log()->logIsStable()) {
        // A rescore passes every QSO of the log; only the last one's marks remain, so the panel
        // is updated once, after the rescore.
        static bool pending = false;
        static TransientQso last;
        last = q;
        if (!pending) {
            pending = true;
            Dispatch::onMain([] {
                // Cleared first, so the next rescore can queue its own update. The current
                // tracking is looked up again because it may have changed or gone since the call
                // was queued.
                pending = false;
                LogTracking* now = LogTracking::current();
                if (now && now->log() && passSink())
                    passSink()(&last, now->log());
            });
        }
        return;
    }
    passSink()(&q, t->log());
}

void TrackingWindowHooks::updateChecksheets(const TransientQso& q, bool rebuild)
{
    if (LogTracking* t = trackingForHook(rebuild))
        t->updateChecksheets(q, rebuild);
}

void TrackingWindowHooks::resetChecksheets()
{
    // This hook has no rebuild flag, so it counts as part of a rescore: it acts only while the
    // current log is not stable.
    if (LogTracking* t = trackingForHook(true))
        t->resetChecksheets();
}

void TrackingWindowHooks::resetSectionHighlighting()
{
    if (LogTracking* t = trackingForHook(true))
        t->checksheets().sectionCheckoff()->resetHighlighting();
}

void TrackingWindowHooks::refreshChecksheets()
{
    if (LogTracking* t = trackingForHook(true))
        t->refreshChecksheets();
}

void TrackingWindowHooks::scorePanelUpdate()
{
    if (scoreSink())
        scoreSink()();
}
