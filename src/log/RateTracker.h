#pragma once
// QSO and QSO-point rates of one log: over the averaging interval, the last 10 and the last
// 100 minutes, the minutes since the last QSO, and cumulative per-band rates that divide each
// band's QSO count by the time spent on it, leaving out the recorded off periods.
//
// Short-term rates are computed on the main thread by binary search over the log's sorted
// time stamps. Cumulative rates run on the shared "Rate Tracker Queue" from a copy of the
// time stamps, bands and off periods taken on the main thread when the pass is queued (the
// stamps and bands kept on the queue from pass to pass, the main thread sending what a pass
// adds); the results are set on the main thread.
#include <functional>
#include <memory>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <vector>

class Log;
class ContestRulesBase;
class SerialQueue;
struct OffPeriodData;
class PersistentQso;

class RateTracker : public QObject {
    Q_OBJECT
public:
    // The thirteen bands with a cumulative rate, in display order.
    static const QList<uint>& cumulativeBands();

    // What one cumulative pass reads, copied on the main thread.
    struct CumulativeInput {
        std::vector<std::pair<qint64, uint>> qsos;         // time stamp (ms since 1970) and band
        std::vector<std::pair<qint64, qint64>> offPeriods; // begin and end (ms since 1970)
    };
    struct CumulativeResult {
        QHash<uint, double> perBand; // QSOs per hour for each of the thirteen bands
        double total = 0;
    };

    explicit RateTracker(QObject* parent = nullptr);
    ~RateTracker() override;

    static SerialQueue& queue(); // "Rate Tracker Queue", shared by every log

    // The log the no-argument forms follow.
    void setLog(Log* log);
    // Whether this station has connected network peers (none by default).
    void setHasConnectedPeers(std::function<bool()> peers) { m_hasPeers = std::move(peers); }

    bool isUpdatingRates() const { return m_updating; }
    void setUpdatingRates(bool on) { m_updating = on; }

    void updateRatesForLog();
    void updateRatesForLog(const Log& log);
    void updatePerBandCumulativeRates();
    void updatePerBandCumulativeRates(const Log& log);

    // Pure pieces, for tests and benchmarks.
    static double averagingIntervalSeconds(); // "RateAveragingIntervalMinutes", at least 1 minute
    // Index of the first QSO strictly later than the limit in a list sorted by time.
    static qsizetype firstIndexAfter(const QList<PersistentQso>& qsos, const QDateTime& limit);
    static quint64 qsoPointsForRecentQsos(const QList<PersistentQso>& qsos, qsizetype from,
                                          const ContestRulesBase* rules);
    struct ShortTermRates {
        double instantaneousQsoPointRate = 0, instantaneousRate = 0;
        double lastTenQsoPointRate = 0, lastTenRate = 0;
        double lastHundredQsoPointRate = 0, lastHundredRate = 0;
        double minutesSinceLastQso = 0;
    };
    // The short-term rates of a list sorted by time, as of now; the list must not be empty.
    static ShortTermRates computeShortTermRates(const QList<PersistentQso>& qsos, const ContestRulesBase* rules,
                                                const QDateTime& now, double intervalSeconds);
    static CumulativeInput cumulativeInput(const QList<PersistentQso>& qsos,
                                           const QList<OffPeriodData>& offPeriods);
    static CumulativeResult computeCumulativeRates(CumulativeInput input);

    // Properties.
    double instantaneousQsoPointRate() const { return m_instantaneousQsoPointRate; }
    double instantaneousRate() const { return m_instantaneousRate; }
    QColor instantaneousRateLabelColor() const { return m_instantaneousColor; }
    double lastTenQsoPointRate() const { return m_lastTenQsoPointRate; }
    double lastTenRate() const { return m_lastTenRate; }
    QColor lastTenRateLabelColor() const { return m_lastTenColor; }
    double lastHundredQsoPointRate() const { return m_lastHundredQsoPointRate; }
    double lastHundredRate() const { return m_lastHundredRate; }
    QColor lastHundredRateLabelColor() const { return m_lastHundredColor; }
    double minutesSinceLastQso() const { return m_minutesSinceLastQso; }
    double cumulativeTotalQsoRate() const { return m_cumulativeTotal; }
    double cumulativeQsoRateForBand(uint band) const { return m_cumulative.value(band, 0.0); }
    double cumulative13QsoRate() const { return m_cumulative13; }
    int cumulativePassCount() const { return m_passes; }

    static QColor standardLabelColor();
    static QColor warningLabelColor();

signals:
    void ratesChanged();
    void cumulativeRatesChanged();

private:
    void p_zeroAll();
    // The QSO part of the pass's input, kept from pass to pass on the queue: a QSO logged at the
    // end of the log sends one entry; any other change of the log's rows (its QSO epoch moves)
    // sends them all again (replace is set then).
    std::vector<std::pair<qint64, uint>> p_cumulativeQsosToSend(const Log& log, bool* replace);
    // The sums of a pass, and where it ended: a pass over the same off periods and the same
    // QSOs followed by later ones goes on from there and reads only the QSOs added.
    struct CumulativeSums;
    // What the queue keeps from pass to pass: the input and the last pass's sums.
    struct KeptPass;
    // A pass over the kept input, sorted already or not.
    static CumulativeResult p_cumulativeRatesOfKept(KeptPass& kept,
                                                    const std::vector<std::pair<qint64, qint64>>& offPeriods);
    static CumulativeResult p_cumulativeRatesOfSorted(const std::vector<std::pair<qint64, uint>>& qsos,
                                                      const std::vector<std::pair<qint64, qint64>>& offPeriods,
                                                      CumulativeSums* sums = nullptr);

    QPointer<Log> m_log;
    std::function<bool()> m_hasPeers;
    bool m_updating = false;
    double m_instantaneousQsoPointRate = 0, m_instantaneousRate = 0;
    double m_lastTenQsoPointRate = 0, m_lastTenRate = 0;
    double m_lastHundredQsoPointRate = 0, m_lastHundredRate = 0;
    double m_minutesSinceLastQso = 0;
    QColor m_instantaneousColor, m_lastTenColor, m_lastHundredColor;
    double m_cumulativeTotal = 0;
    double m_cumulative13 = 0;
    QHash<uint, double> m_cumulative;
    int m_passes = 0;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    // The kept input and sums: read and changed by the queue's passes only, in their order.
    std::shared_ptr<KeptPass> m_kept;
    // What the main thread has sent of it: how many entries, and the last one.
    qsizetype m_sentCount = 0;
    std::pair<qint64, uint> m_sentLast;
    const Log* m_cumulativeQsosLog = nullptr;
    quint64 m_cumulativeQsosEpoch = 0;
};
