#pragma once
// The score of a log: counts by band, mode and multiplier kind, bonus points,
// the claimed total and the display texts. A recount reads a compact projection
// of the log (one ScoreRow a QSO) on the "Score Queue" and keeps the raw counts
// there; a QSO just logged is added to those counts, so logging costs the same at
// any size of log. New tables are published whole on the main thread, so readers
// never see a half-built table.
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
class ContestRulesBase;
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
    std::shared_ptr<const ContestRulesBase> rules;
    std::vector<PersistentQso> qsos;  // an unshared copy: the main thread goes on changing its list
    ContestEvent event;
    qint64 qtcCount = 0;
    bool isWaedc = false;
    QString categoryPower, categoryStation;
    QStringList logsQsoModeNames;
    ScoreTables base; // the configured skeleton and the last results
};

// One QSO as the score reads it, made on the main thread.
struct ScoreRow {
    qint32 points = 0;  // the rules' points; read only for counted QSOs on a contest band and mode
    quint32 flags = 0;  // the QSO's flags
    qint16 band = -1;   // index of the contest's bands, -1 for none of them
    qint16 mode = -1;   // index of the contest's modes, -1 for none of them
    bool outside = false; // outside the contest period (by its time stamp)
};

// The raw counts of a log by band, mode and kind, from which the tables are made.
struct ScoreCounters {
    int nb = 0, nm = 0, nk = 0;
    std::vector<qint64> qsos, points, mults; // [band][mode], [band][mode][kind]
    std::vector<qint64> dupes, suspects, outside; // [band]
    qint64 outsideAll = 0;
    std::vector<quint32> kindFlags;
    // The counted QSOs in log order: kept only for rules that read them (bonus, their own rules).
    std::vector<TransientQso> counted;

    void reset(int bands, int modes, std::vector<quint32> kindFlags);
    void add(const ScoreRow& row);
};

class Score : public QObject {
    Q_OBJECT
public:
    Score();
    ~Score() override;

    static SerialQueue& queue(); // "Score Queue", shared by every score
    // The score panel's refresh, called on the main thread after every recount.
    static void setScorePanelHook(std::function<void()> hook);

    void configure(const ContestRulesBase& rules);
    // Recounts the whole log.
    void update(const Log& log);
    void update(ScoreSnapshot snapshot);
    // After logging: adds the QSOs appended since the last count to it; recounts the whole log
    // when anything else changed since (rows edited, removed or inserted, rules or period).
    void updateAfterLogging(const Log& log);

    std::shared_ptr<const ScoreTables> tables() const { return m_tables; }
    QString scoreString() const { return m_tables->scoreString; }
    QString informationString() const { return m_tables->informationString; }
    quint64 totalScore() const { return m_tables->totalScore; }
    qint64 bonusPoints() const { return m_tables->bonusPoints; }
    qint64 cqCount() const { return m_cqCount; }
    // How many counts of the whole log were started: logging alone adds none.
    qint64 wholeLogCounts() const { return m_wholeLogCounts; }
    void setCqCount(qint64 n) { m_cqCount = n; }

    // Recounts a snapshot (any thread); pure.
    static ScoreTables recount(const ScoreSnapshot& snapshot);
    static QString formatGrouped(qint64 value);
    // One QSO's projection for the rules and period (main thread, or any thread for rules
    // whose points are safe there).
    static ScoreRow projectQso(const ContestRulesBase& rules, const TransientQso& q, const ContestEvent& event,
                               const QHash<uint, int>& bandIndex, const QHash<QString, int>& modeIndex);

signals:
    void updated();

private:
    struct Counted; // the raw counts, owned by the "Score Queue"
    struct Layout;
    struct Settings; // what a count reads besides the QSOs
    static ScoreTables tablesFromCounts(const ScoreCounters& c, const Settings& s, const Layout& layout);
    static Settings settingsOf(const Log& log);
    // Runs work on the "Score Queue" (on the calling thread when mayRunHere and the queue is
    // idle) and publishes its tables on the main thread.
    void publishFromQueue(std::function<ScoreTables()> work, bool mayRunHere = false);
    bool p_countsCover(const Log& log) const;

    std::shared_ptr<const ScoreTables> m_tables;
    qint64 m_cqCount = 0;
    qint64 m_wholeLogCounts = 0;
    // What the queue's counts hold (main thread's record of what it sent).
    std::shared_ptr<Counted> m_counted;
    std::shared_ptr<const Layout> m_countedLayout; // the bands, modes and kinds of m_counted
    bool m_countedValid = false;
    const ContestRulesBase* m_countedRules = nullptr;
    QDateTime m_countedStart;
    double m_countedDuration = 0;
    quint64 m_countedEpoch = 0;
    qsizetype m_countedRows = 0;
};
