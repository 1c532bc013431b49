#pragma once
// The score of a log: counts by band, mode and multiplier kind, bonus points,
// the claimed total and the display texts. Every update recounts the whole log
// from a snapshot on the "Score Queue"; new tables are published whole on the
// main thread, so readers never see a half-built table.
#include <functional>
#include <memory>
#include <vector>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "log/LogRecords.h"
#include "log/PersistentQso.h"

class Log;
class LogRules;
class SerialQueue;

struct ScoreTables {
    using Counts = QMap<QString, qint64>;
    Counts dupes, suspects;
    // QSOs outside the contest period, by band: shown on their own, and counted by their flags
    // (the contest-period test makes them suspect unless the operator turned it off).
    Counts outsidePeriod;
    QMap<QString, Counts> qsos, points;
    QMap<QString, QMap<QString, Counts>> mults;
    qint64 bonusPoints = 0;
    quint64 totalScore = 0;
    QString scoreString, informationString;
    QStringList diagnostics; // "Warning: ..." and mode-score lines of the last recount
};

// What one recount reads, taken on the main thread.
struct ScoreSnapshot {
    std::shared_ptr<const LogRules> rules;
    std::vector<PersistentQso> qsos;  // an unshared copy: the main thread goes on changing its list
    ContestEvent event;
    qint64 qtcCount = 0;
    bool isWaedc = false;
    QString categoryPower, categoryStation;
    QStringList logsQsoModeNames;
    ScoreTables base; // the configured skeleton and the last results
};

class Score : public QObject {
    Q_OBJECT
public:
    Score();
    ~Score() override;

    static SerialQueue& queue(); // "Score Queue", shared by every score
    // The score panel's refresh, called on the main thread after every recount.
    static void setScorePanelHook(std::function<void()> hook);

    void configure(const LogRules& rules);
    void update(const Log& log);
    void update(ScoreSnapshot snapshot);

    std::shared_ptr<const ScoreTables> tables() const { return m_tables; }
    QString scoreString() const { return m_tables->scoreString; }
    QString informationString() const { return m_tables->informationString; }
    quint64 totalScore() const { return m_tables->totalScore; }
    qint64 bonusPoints() const { return m_tables->bonusPoints; }
    qint64 cqCount() const { return m_cqCount; }
    void setCqCount(qint64 n) { m_cqCount = n; }

    // Recounts a snapshot (any thread); pure.
    static ScoreTables recount(const ScoreSnapshot& snapshot);
    static QString formatGrouped(qint64 value);

signals:
    void updated();

private:
    std::shared_ptr<const ScoreTables> m_tables;
    qint64 m_cqCount = 0;
};
