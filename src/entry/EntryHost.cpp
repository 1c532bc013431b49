#include "entry/EntryHost.h"

#include "entry/EntryRules.h"
#include "contest/ContestRulesBase.h"
#include "contest/definitions/ARRLSweepstakes.h"
#include "log/ContestRulesAdapter.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/Error.h"

namespace {
// The entry lines' view of rules that know only what the log asks of them.
class LogRulesEntryAdapter : public EntryRules {
public:
    explicit LogRulesEntryAdapter(const LogRules* rules) : m_rules(rules) {}

    QList<int> activeQsoEntryFieldTags() const override
    {
        return m_rules ? m_rules->activeQsoEntryFieldTags() : QList<int>{0};
    }
    bool hasRovers() const override { return m_rules && m_rules->hasRovers(); }
    int qsoPoints(const TransientQso& q) const override { return m_rules ? m_rules->qsoPoints(q) : -1; }
    bool isExchangeComplete(const TransientQso& q, QLError* error) const override
    {
        return !m_rules || m_rules->isExchangeComplete(q, error);
    }
    bool hasMultipliersOfKind(int kind) const override
    {
        return m_rules && kind >= 0 && kind < LogRules::multiplierKindNames().size()
            && m_rules->contestMultTypeNames().contains(LogRules::multiplierKindNames().at(kind));
    }
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& modeName) const override
    {
        if (!m_rules)
            return {};
        TransientQso copy = q;
        copy.setTransmitFrequency(Bands::bandEdgeForBand(band));
        copy.setModeKeepingReports(modeName);
        return m_rules->multiplierHash(kind, copy);
    }

    bool isSweepstakes() const override { return dynamic_cast<const ARRLSweepstakes*>(p_contest()) != nullptr; }
    QStringList infoCodes() const override
    {
        const ContestRulesBase* c = p_contest();
        return c ? c->infoCodes() : QStringList();
    }
    QStringList sentCountyCodes() const override
    {
        const ContestRulesBase* c = p_contest();
        if (!c || !c->isInside() || !c->sentInfoIsCounties())
            return {};
        const std::shared_ptr<const RegionTable> table = c->sentCounties();
        if (!table)
            return {};
        QStringList codes = table->keys();
        std::sort(codes.begin(), codes.end());
        return codes;
    }

private:
    const ContestRulesBase* p_contest() const
    {
        const auto* adapter = dynamic_cast<const ContestRulesAdapter*>(m_rules);
        return adapter ? &adapter->rules() : nullptr;
    }

    const LogRules* m_rules;
};
} // namespace

LogEntryHost::LogEntryHost(Log* log) : m_log(log) {}
LogEntryHost::~LogEntryHost() = default;

const EntryRules& LogEntryHost::rules() const
{
    const LogRules* r = m_log ? m_log->contestRules() : nullptr;
    if (const auto* own = dynamic_cast<const EntryRules*>(r))
        return *own;
    if (!m_adapter || m_adapted != r) {
        m_adapter = std::make_unique<LogRulesEntryAdapter>(r);
        m_adapted = r;
    }
    return *m_adapter;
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
