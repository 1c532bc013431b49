#include "entry/EntryHost.h"

#include "entry/ContestEntryRules.h"
#include "entry/EntryRules.h"
#include "log/ContestRulesAdapter.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/Error.h"

namespace {
// The contest's rules object of a log: the one place the entry lines find it. Null when the
// log's rules are not a contest class (a test's rules, or none).
ContestRulesBase* contestRulesOfLog(const Log* log)
{
    const auto* adapter = log ? dynamic_cast<const ContestRulesAdapter*>(log->contestRules()) : nullptr;
    return adapter ? &adapter->rules() : nullptr;
}

// Rules that are no contest class know only the log's questions; the lines get those and the
// plain answers for the rest.
class LogRulesEntryAdapter : public EntryRules {
public:
    explicit LogRulesEntryAdapter(const LogRules* rules) : m_rules(rules) {}

    QList<int> activeQsoEntryFieldTags() const override { return m_rules->activeQsoEntryFieldTags(); }
    bool hasRovers() const override { return m_rules->hasRovers(); }
    int qsoPoints(const TransientQso& q) const override { return m_rules->qsoPoints(q); }
    bool isExchangeComplete(const TransientQso& q, QLError* error) const override
    {
        return m_rules->isExchangeComplete(q, error);
    }
    bool hasMultipliersOfKind(int kind) const override
    {
        return kind >= 0 && kind < LogRules::multiplierKindNames().size()
            && m_rules->contestMultTypeNames().contains(LogRules::multiplierKindNames().at(kind));
    }
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& modeName) const override
    {
        TransientQso copy = q;
        copy.setTransmitFrequency(Bands::bandEdgeForBand(band));
        copy.setModeKeepingReports(modeName);
        return m_rules->multiplierHash(kind, copy);
    }

private:
    const LogRules* m_rules;
};
} // namespace

LogEntryHost::LogEntryHost(Log* log) : m_log(log), m_contestRules(std::make_unique<ContestEntryRules>()) {}
LogEntryHost::~LogEntryHost() = default;

const EntryRules& LogEntryHost::rules() const
{
    // Asked anew each time: replacing the log's contest replaces its rules object.
    if (ContestRulesBase* contest = contestRulesOfLog(m_log)) {
        m_contestRules->setContestRules(contest);
        return *m_contestRules;
    }
    const LogRules* r = m_log ? m_log->contestRules() : nullptr;
    if (const auto* own = dynamic_cast<const EntryRules*>(r))
        return *own;
    if (!r) {
        m_contestRules->setContestRules(nullptr);
        return *m_contestRules;
    }
    if (!m_logRulesAdapter || m_adapted != r) {
        m_logRulesAdapter = std::make_unique<LogRulesEntryAdapter>(r);
        m_adapted = r;
    }
    return *m_logRulesAdapter;
}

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
    Summary s = m_log->summary();
    s.nextSerialNumber = n;
    QLError error;
    m_log->setSummary(s, &error);
}

qint64 LogEntryHost::keyboardFocus() const { return m_log ? m_log->keyboardFocus() : 0; }
qint64 LogEntryHost::transmitFocus() const { return m_log ? m_log->transmitFocus() : 0; }

bool LogEntryHost::multiplierWorked(int kind, const QString& key) const
{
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
    if (!m_log)
        return;
    pounce ? m_log->changeKeyboardFocusToPounce() : m_log->changeKeyboardFocusToRun();
}

void LogEntryHost::logIt()
{
    if (m_log)
        m_log->logIt();
}

void LogEntryHost::doMagicMessage()
{
    if (m_log)
        m_log->doMagicMessage();
}

void LogEntryHost::clearFocusedQsoEntry()
{
    if (m_log)
        m_log->clearFocusedQsoEntry();
}

void LogEntryHost::clearUnfocusedQsoEntry()
{
    if (m_log)
        m_log->clearUnfocusedQsoEntry();
}

void LogEntryHost::correctLastQso()
{
    if (m_log)
        m_log->correctLastQso();
}

QsoEntryController* LogEntryHost::lineWithKeyboardFocus() const
{
    return m_log ? m_log->entryControllerWithKeyboardFocus() : nullptr;
}
