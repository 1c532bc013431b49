/*
 * Answers the entry lines from an operating position and the log behind it. Queries go to the log
 * or the position, and key commands go to the position, which finds the line concerned. Both
 * pointers are fixed at construction and not owned, so the position must outlive the host. Without
 * a position, queries give neutral answers and commands do nothing.
 */
#include "entry/EntryHost.h"

#include "entry/OperatingPosition.h"
#include "log/Log.h"
#include "platform/Error.h"

LogEntryHost::LogEntryHost(OperatingPosition* position)
    : m_position(position), m_log(position ? &position->log() : nullptr)
{
}
LogEntryHost::~LogEntryHost() = default;

ContestRulesBase* LogEntryHost::rules() const { return m_log ? m_log->contestRules() : nullptr; }

void LogEntryHost::updateQsoFlags(TransientQso& q) const
{
    if (m_log && m_log->contestRules())
        m_log->updateQsoFlags(q);
}

qint64 LogEntryHost::nextSerialNumber() const { return m_log ? m_log->summary().nextSerialNumber : 1; }

void LogEntryHost::setNextSerialNumber(qint64 n)
{
    if (!m_log)
        return;
    // The summary is set as a whole, so it is copied first to keep its other values.
    Summary s = m_log->summary();
    s.nextSerialNumber = n;
    QLError error;
    m_log->setSummary(s, &error);
}

qint64 LogEntryHost::keyboardFocus() const { return m_position ? m_position->keyboardFocus() : 0; }
qint64 LogEntryHost::transmitFocus() const { return m_position ? m_position->transmitFocus() : 0; }

bool LogEntryHost::multiplierWorked(int kind, const QString& key) const
{
    // Without a log, or for a kind outside the table, the answer is "worked", so callers see no
    // new multiplier. The range test also guards the array index below.
    if (!m_log || kind < 0 || kind >= QsoFlag::kMultKindCount)
        return true;
    return m_log->workedSets().mults[kind].contains(key);
}

void LogEntryHost::updatePassInformation(const TransientQso* q)
{
    if (m_log && q)
        m_log->window().updatePassInformation(*q);
}

bool LogEntryHost::isCommitingQso() const { return m_log && m_log->commitingQso(); }

void LogEntryHost::focusLine(bool pounce)
{
    if (!m_position)
        return;
    pounce ? m_position->changeKeyboardFocusToPounce() : m_position->changeKeyboardFocusToRun();
}

void LogEntryHost::logIt()
{
    if (m_position)
        m_position->logQsoForController(m_position->entryControllerWithKeyboardFocus());
}

void LogEntryHost::doMagicMessage()
{
    if (m_position)
        m_position->doMagicMessage();
}

void LogEntryHost::clearFocusedQsoEntry()
{
    if (m_position)
        m_position->clearFocusedQsoEntry();
}

void LogEntryHost::clearUnfocusedQsoEntry()
{
    if (m_position)
        m_position->clearUnfocusedQsoEntry();
}

void LogEntryHost::correctLastQso()
{
    if (m_position)
        m_position->correctLastQso();
}

QsoEntryController* LogEntryHost::lineWithKeyboardFocus() const
{
    return m_position ? m_position->entryControllerWithKeyboardFocus() : nullptr;
}
