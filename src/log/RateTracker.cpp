#include "log/RateTracker.h"

#include <algorithm>
#include <cmath>

#include "log/Log.h"
#include "log/TimeTracker.h"
#include "model/Bands.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

const QList<uint>& RateTracker::cumulativeBands()
{
    static const QList<uint> bands(Bands::contestBandsTo23cm().cbegin(), Bands::contestBandsTo23cm().cend());
    return bands;
}

RateTracker::RateTracker(QObject* parent) : QObject(parent), m_kept(std::make_shared<KeptPass>()) {}

RateTracker::~RateTracker() = default;

SerialQueue& RateTracker::queue()
{
    // The queue's passes read the band list. Statics are destroyed in the reverse order of
    // their making, so the list is made first: at exit the queue is joined while the list
    // still stands, even when a pass is under way.
    (void)cumulativeBands();
    static SerialQueue q(QStringLiteral("Rate Tracker Queue"));
    return q;
}

void RateTracker::setLog(Log* log)
{
    m_log = log;
}

QColor RateTracker::standardLabelColor()
{
    return QColor(Qt::black);
}

QColor RateTracker::warningLabelColor()
{
    return QColor(Qt::red);
}

double RateTracker::averagingIntervalSeconds()
{
    double minutes = UserDefaults::standard().doubleValue(QStringLiteral("RateAveragingIntervalMinutes"));
    // An interval of zero or less would divide by zero: at least one minute.
    if (!std::isfinite(minutes))
        minutes = 5.0;
    return std::max(minutes, 1.0) * 60.0;
}

qsizetype RateTracker::firstIndexAfter(const QList<PersistentQso>& qsos, const QDateTime& limit)
{
    const qint64 ms = limit.toMSecsSinceEpoch();
    auto it = std::upper_bound(qsos.cbegin(), qsos.cend(), ms, [](qint64 t, const PersistentQso& q) {
        return t < q.timeStamp.toMSecsSinceEpoch();
    });
    return it - qsos.cbegin();
}

quint64 RateTracker::qsoPointsForRecentQsos(const QList<PersistentQso>& qsos, qsizetype from,
                                            const ContestRulesBase* rules)
{
    quint64 sum = 0;
    for (qsizetype i = from; i < qsos.size(); ++i) {
        const int p = rules ? rules->qsoPoints(qsos.at(i)) : 1;
        if (p > 0)
            sum += quint64(p);
    }
    return sum;
}

void RateTracker::updateRatesForLog()
{
    if (m_log)
        updateRatesForLog(*m_log);
}

void RateTracker::updateRatesForLog(const Log& log)
{
    if (CwPlayState::cwMessageIsPlaying())
        return;
    const bool myStationOnly =
        m_hasPeers && m_hasPeers() && !UserDefaults::standard().boolean(QStringLiteral("PartnerMode"));
    QList<PersistentQso> mine;
    if (myStationOnly)
        mine = log.qsosForMyStation();
    const QList<PersistentQso>& qsos = myStationOnly ? mine : log.persistentQsos();
    if (!qsos.isEmpty()) {
        const ShortTermRates r = computeShortTermRates(qsos, log.contestRules(), Clock::shared().now(),
                                                       averagingIntervalSeconds());
        m_instantaneousQsoPointRate = r.instantaneousQsoPointRate;
        m_instantaneousRate = r.instantaneousRate;
        m_lastTenQsoPointRate = r.lastTenQsoPointRate;
        m_lastTenRate = r.lastTenRate;
        m_lastHundredQsoPointRate = r.lastHundredQsoPointRate;
        m_lastHundredRate = r.lastHundredRate;
        m_minutesSinceLastQso = r.minutesSinceLastQso;
        auto color = [](double rate) { return rate > 0 ? standardLabelColor() : warningLabelColor(); };
        m_instantaneousColor = color(m_instantaneousRate);
        m_lastTenColor = color(m_lastTenRate);
        m_lastHundredColor = color(m_lastHundredRate);
    }
    m_updating = false;
    emit ratesChanged();
}

RateTracker::ShortTermRates RateTracker::computeShortTermRates(const QList<PersistentQso>& qsos,
                                                               const ContestRulesBase* rules, const QDateTime& now,
                                                               double intervalSeconds)
{
    ShortTermRates r;
    if (qsos.isEmpty())
        return r;
    // The list is sorted by time: each window is a binary search and a walk over its own QSOs.
    auto window = [&](double seconds, double& pointRate, double& rate) {
        const qsizetype from = firstIndexAfter(qsos, now.addMSecs(-qint64(std::llround(seconds * 1000.0))));
        const double hours = seconds / 3600.0;
        pointRate = double(qsoPointsForRecentQsos(qsos, from, rules)) / hours;
        rate = double(qsos.size() - from) / hours;
    };
    window(intervalSeconds, r.instantaneousQsoPointRate, r.instantaneousRate);
    window(600.0, r.lastTenQsoPointRate, r.lastTenRate);
    window(6000.0, r.lastHundredQsoPointRate, r.lastHundredRate);
    r.minutesSinceLastQso = double(qsos.last().timeStamp.msecsTo(now)) / 60000.0;
    return r;
}

void RateTracker::p_zeroAll()
{
    m_instantaneousQsoPointRate = m_instantaneousRate = 0;
    m_lastTenQsoPointRate = m_lastTenRate = 0;
    m_lastHundredQsoPointRate = m_lastHundredRate = 0;
    m_minutesSinceLastQso = 0;
    m_cumulativeTotal = 0;
    m_cumulative13 = 0;
    for (uint b : cumulativeBands())
        m_cumulative[b] = 0;
    emit ratesChanged();
    emit cumulativeRatesChanged();
}

RateTracker::CumulativeInput RateTracker::cumulativeInput(const QList<PersistentQso>& qsos,
                                                          const QList<OffPeriodData>& offPeriods)
{
    CumulativeInput in;
    in.qsos.reserve(size_t(qsos.size()));
    for (const PersistentQso& q : qsos)
        in.qsos.emplace_back(q.timeStamp.toMSecsSinceEpoch(), q.band());
    in.offPeriods.reserve(size_t(offPeriods.size()));
    for (const OffPeriodData& p : offPeriods)
        in.offPeriods.emplace_back(p.begin.toMSecsSinceEpoch(), p.end.toMSecsSinceEpoch());
    return in;
}

std::vector<std::pair<qint64, uint>> RateTracker::p_cumulativeQsosToSend(const Log& log, bool* replace)
{
    const QList<PersistentQso>& qsos = log.persistentQsos();
    const auto entryOf = [](const PersistentQso& q) { return std::pair<qint64, uint>(q.timeStamp.toMSecsSinceEpoch(), q.band()); };
    const qsizetype kept = m_sentCount;
    const bool onlyAdded = m_cumulativeQsosLog == &log && m_cumulativeQsosEpoch == log.qsoEpoch() &&
                           kept <= qsos.size() && (kept == 0 || m_sentLast == entryOf(qsos.at(kept - 1)));
    *replace = !onlyAdded;
    const qsizetype from = onlyAdded ? kept : 0;
    std::vector<std::pair<qint64, uint>> out;
    out.reserve(size_t(qsos.size() - from));
    for (qsizetype i = from; i < qsos.size(); ++i)
        out.push_back(entryOf(qsos.at(i)));
    m_sentCount = qsos.size();
    if (!qsos.isEmpty())
        m_sentLast = entryOf(qsos.last());
    m_cumulativeQsosLog = &log;
    m_cumulativeQsosEpoch = log.qsoEpoch();
    return out;
}

// A log holds a handful of bands: a short list searched from the front beats a hash here.
struct RateTracker::CumulativeSums {
    struct BandSums {
        uint band;
        double count, seconds;
    };
    std::vector<BandSums> bands;
    uint previousBand = 0;
    // Where the pass ended: the off periods it read, the QSOs it read and the time of the last,
    // and whether its last segment (from the end of the last off period) was running; then
    // the time its next QSO is measured from.
    std::vector<std::pair<qint64, qint64>> offPeriods;
    size_t read = 0;
    qint64 lastTime = 0;
    bool lastSegmentOpen = false;
    qint64 previousTime = 0;

    BandSums& of(uint band)
    {
        for (BandSums& b : bands)
            if (b.band == band)
                return b;
        return bands.emplace_back(BandSums{band, 0, 0});
    }
    double value(uint band, double BandSums::*member) const
    {
        for (const BandSums& b : bands)
            if (b.band == band)
                return b.*member;
        return 0.0;
    }
    // Counts the QSOs of one segment; the time of the first is measured from the segment's start.
    template <typename It>
    void count(It first, It last, qint64& previous)
    {
        for (auto it = first; it != last; ++it) {
            const uint b = it->second;
            BandSums& here = of(b);
            here.count += 1;
            if (previousBand != 0) {
                const double d = double(it->first - previous) / 1000.0;
                of(previousBand).seconds += d / 2;
                here.seconds += d / 2;
                previous = it->first;
            }
            previousBand = b;
        }
    }
    CumulativeResult result() const
    {
        CumulativeResult r;
        double totalCount = 0, totalHours = 0;
        for (uint b : cumulativeBands()) {
            const double h = value(b, &BandSums::seconds) / 3600.0;
            const double c = value(b, &BandSums::count);
            r.perBand[b] = h > 0 ? c / h : 0.0;
            totalCount += c;
            totalHours += h;
        }
        r.total = totalHours > 0 ? totalCount / totalHours : 0.0;
        return r;
    }
    // Whether a pass over these off periods and these QSOs (those read, then later ones, all
    // sorted) comes to the same sums by counting only the QSOs added in the last segment.
    bool canGoOn(const std::vector<std::pair<qint64, uint>>& qsos,
                 const std::vector<std::pair<qint64, qint64>>& periods) const
    {
        if (!lastSegmentOpen || read == 0 || read > qsos.size() || qsos[read - 1].first != lastTime ||
            periods != offPeriods)
            return false;
        // An added QSO at or before the start of an off period would fall in an earlier segment.
        for (const auto& period : periods)
            if (period.first >= lastTime)
                return false;
        const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
        return std::is_sorted(qsos.begin() + qsizetype(read - 1), qsos.end(), earlier);
    }
};

struct RateTracker::KeptPass {
    std::vector<std::pair<qint64, uint>> qsos;
    CumulativeSums sums;
};

RateTracker::CumulativeResult RateTracker::computeCumulativeRates(CumulativeInput in)
{
    auto& qsos = in.qsos;
    const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(qsos.begin(), qsos.end(), earlier)) // a log's list is sorted already
        std::stable_sort(qsos.begin(), qsos.end(), earlier);
    return p_cumulativeRatesOfSorted(qsos, in.offPeriods);
}

RateTracker::CumulativeResult
RateTracker::p_cumulativeRatesOfKept(KeptPass& kept, const std::vector<std::pair<qint64, qint64>>& offPeriods)
{
    const auto& qsos = kept.qsos;
    CumulativeSums& sums = kept.sums;
    if (sums.canGoOn(qsos, offPeriods)) {
        // QSOs logged at the end: the last segment goes on with them.
        sums.count(qsos.begin() + qsizetype(sums.read), qsos.end(), sums.previousTime);
        sums.read = qsos.size();
        sums.lastTime = qsos.back().first;
        return sums.result();
    }
    sums = CumulativeSums();
    const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (std::is_sorted(qsos.begin(), qsos.end(), earlier))
        return p_cumulativeRatesOfSorted(qsos, offPeriods, &sums);
    // The kept entries stay in the log's order: a sorted copy is read.
    return computeCumulativeRates({qsos, offPeriods});
}

RateTracker::CumulativeResult
RateTracker::p_cumulativeRatesOfSorted(const std::vector<std::pair<qint64, uint>>& qsos,
                                       const std::vector<std::pair<qint64, qint64>>& offPeriods,
                                       CumulativeSums* kept)
{
    if (qsos.empty())
        return {};
    CumulativeSums local;
    CumulativeSums& sums = kept ? *kept : local;
    const auto segment = [&](qint64 s, qint64 upTo) {
        auto first = std::lower_bound(qsos.begin(), qsos.end(), s,
                                      [](const auto& q, qint64 t) { return q.first < t; });
        auto last =
            std::upper_bound(first, qsos.end(), upTo, [](qint64 t, const auto& q) { return t < q.first; });
        qint64 previousTime = s;
        sums.count(first, last, previousTime);
        return previousTime;
    };
    qint64 s = qsos.front().first;
    const qint64 lastTime = qsos.back().first;
    for (const auto& [begin, end] : offPeriods) {
        segment(s, begin);
        s = end;
    }
    if (s < lastTime) {
        sums.previousTime = segment(s, lastTime);
        sums.lastSegmentOpen = true;
    }
    sums.offPeriods = offPeriods;
    sums.read = qsos.size();
    sums.lastTime = lastTime;
    return sums.result();
}

void RateTracker::updatePerBandCumulativeRates()
{
    if (m_log)
        updatePerBandCumulativeRates(*m_log);
}

void RateTracker::updatePerBandCumulativeRates(const Log& log)
{
    if (log.persistentQsos().isEmpty()) {
        ++*m_generation; // passes still queued must not bring old values back
        p_zeroAll();
        return;
    }
    // The main thread goes on changing its lists: the pass works on what is sent now, added
    // to what the passes before it kept.
    CumulativeInput input = cumulativeInput({}, const_cast<Log&>(log).timeTracker().offPeriodsData());
    bool replace = false;
    input.qsos = p_cumulativeQsosToSend(log, &replace);
    const int generation = *m_generation;
    std::weak_ptr<int> alive = m_generation;
    QPointer<RateTracker> self(this);
    auto pass = [input = std::move(input), replace, kept = m_kept, alive, generation, self]() mutable {
        if (replace) {
            kept->qsos = std::move(input.qsos);
            kept->sums = CumulativeSums();
        } else {
            kept->qsos.insert(kept->qsos.end(), input.qsos.begin(), input.qsos.end());
        }
        CumulativeResult result = p_cumulativeRatesOfKept(*kept, input.offPeriods);
        Dispatch::onMain([result = std::move(result), alive, generation, self] {
            const auto gen = alive.lock();
            if (!gen || !self || *gen != generation)
                return; // the log was emptied after this pass was queued
            self->m_cumulative = result.perBand;
            self->m_cumulativeTotal = result.total;
            self->m_passes++;
            emit self->cumulativeRatesChanged();
        });
    };
    // A pass that adds a QSO or two to the kept sums costs less than waking the queue's thread:
    // with the queue idle it runs here. One over the whole log stays on the queue.
    if (replace)
        queue().async(std::move(pass));
    else
        queue().asyncOrHere(std::move(pass));
}
