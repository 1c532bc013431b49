#pragma once
// The contest simulator as the rest of the program sees it: whether it is running, the
// numbers of its messages and the exchange generator of the open log's contest.
#include <QObject>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <memory>

class ContestRulesBase;
class PracticeExchangeGenerator;

class Practice : public QObject {
    Q_OBJECT
public:
    static Practice& sharedPractice();

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);

    // The number of the next simulator message (taken from the main thread and the band's
    // queue alike): the counter, which then grows by one.
    quint64 nextMessageID() { return m_nextMessageID.fetch_add(1); }

    // The contest's generator: the rules' own, else for contests with zone multipliers the
    // zone generator (one per rules object, kept while the rules live), else none. The
    // generators' sources (partial calls, exchange history, names) are installed first.
    PracticeExchangeGenerator* determineGenerator(const std::shared_ptr<const ContestRulesBase>& rules);

signals:
    void enabledChanged(bool on);

private:
    Practice() = default;
    bool m_enabled = false;
    std::atomic<quint64> m_nextMessageID{0};
    QMutex m_zoneMutex;
    // Zone generators by the rules they serve; an entry whose rules are gone is dropped.
    struct ZoneEntry {
        std::weak_ptr<const ContestRulesBase> rules;
        std::shared_ptr<PracticeExchangeGenerator> generator;
    };
    QHash<const ContestRulesBase*, ZoneEntry> m_zoneGenerators;
};
