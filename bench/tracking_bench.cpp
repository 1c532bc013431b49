// Speed of the trackers and sheets: short-term rates over 10,000 and 50,000 QSOs, the
// cumulative per-band rates (main-thread copy and worker pass), a rescore's replay into the
// time tracker and six sheets, and the pass information marks for one call.
#include <benchmark/benchmark.h>
#include <QCoreApplication>

#include "model/Bands.h"
#include "log/CheckSheet.h"
#include "log/Log.h"
#include "log_bench_support.h"
#include "ui/log/PassInformation.h"
#include "log/RateTracker.h"
#include "log/TimeTracker.h"
#include "platform/Clock.h"

namespace {

// All time stamps here are offsets from this instant: QSOs, off periods, the contest event and the
// still clock. Moving it shifts them together. It is in UTC, so no daylight saving change can
// stretch or shrink the 48 hours.
const QDateTime kStart = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);

// A clock standing still at the end of the contest; its timers never fire.
class StillClock : public Clock {
public:
    // 172,800 s after kStart, so 2026-11-30 00:00 UTC. makeQsos() caps its stamps one second
    // before this, which keeps the synthetic QSOs out of the clock's future.
    QDateTime now() const override { return kStart.addSecs(48 * 3600); }
    std::unique_ptr<Timer> createTimer() override
    {
        // start() drops its interval and only sets the flag, so code that asks isActive() sees a
        // running timer although nothing is scheduled.
        class Idle : public Timer {
        public:
            void start(double, bool) override { m_active = true; }
            void stop() override { m_active = false; }
            bool isActive() const override { return m_active; }
            double interval() const override { return 1; }

        private:
            bool m_active = false;
        };
        return std::make_unique<Idle>();
    }
};

void useStillClock()
{
    // setShared() gets a bare pointer, so the clock has to outlive the benchmark that installs it.
    // As a function static it lasts until the program exits, and repeated calls hand over the same
    // object.
    static StillClock clock;
    Clock::setShared(&clock);
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it exists, so
        // both must be static like the application itself.
        static int argc = 1;
        static char name[] = "tracking_bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

const QList<uint> kBands = {160, 80, 40, 20, 15, 10, 6, 2, 70, 2300};

// QSOs every ~17 s over 48 hours with gaps, across the bands.
QList<PersistentQso> makeQsos(int n)
{
    QList<PersistentQso> qsos;
    qsos.reserve(n);
    // 10,000 QSOs give 172,800 / 10,000 = 17.28 s between QSOs; 50,000 give 3.456 s. n must be
    // above zero.
    const double step = 48.0 * 3600 / n;
    for (int i = 0; i < n; ++i) {
        PersistentQso q;
        double t = i * step;
        // Hits the last 500 of each 5,000 QSOs: with n = 10,000 these are 4500 to 4999 and 9500 to
        // 9999. Moving them half an hour later opens a gap before the block and makes its end
        // overlap the QSOs that follow.
        if ((i / 500) % 10 == 9)
            t += 1800; // some breaks
        // The cap keeps the shifted last block inside the contest. With n = 10,000, QSO 9999 would
        // fall at 174,582.72 s and is put at 172,799 s; the QSOs from 9896 on share that stamp.
        q.timeStamp = kStart.addMSecs(qint64(std::min(t, 48.0 * 3600 - 1) * 1000));
        // The band holds for 37 QSOs and then moves to the next entry, coming round after 370: QSO
        // 36 is on 160, QSO 37 on 80, QSO 370 on 160 again.
        q.setTransmitFrequency(Bands::bandEdgeForBand(kBands.at((i / 37) % kBands.size())));
        q.setModeKeepingReports((i % 3) ? QStringLiteral("CW") : QStringLiteral("SSB"));
        // Calls repeat after 5,000 QSOs, so a log of 10,000 holds each one twice: QSOs 0 and 5000
        // are both K0AB, on different bands.
        q.receivedExchange.setCall(QStringLiteral("K%1AB").arg(i % 5000));
        q.receivedExchange.setZone(QString::number(1 + i % 40));
        // R0 to R2999 are the same codes BenchSheetRules gives its regions, so the received info
        // matches a prefilled region. Change both together.
        q.receivedExchange.setInfo(QStringLiteral("R%1").arg(i % 3000));
        // The number is split into two letters A to R and a digit, which gives a different grid
        // for each g below 1,000. For g = 500: 500 % 18 = 14 is O, 27 % 18 = 9 is J, 500 / 324 =
        // 1, so the grid is OJ10.
        const int g = i % 1000; // about a thousand grids
        q.receivedExchange.setGrid(QStringLiteral("%1%2%3%4")
                                       .arg(QChar('A' + g % 18))
                                       .arg(QChar('A' + (g / 18) % 18))
                                       .arg((g / 324) % 10)
                                       .arg(0));
        q.receivedExchange.setCheck(QStringLiteral("O%1").arg(i % 50));
        qsos.append(q);
    }
    // The shifted blocks put the list out of order: QSO 4999 lands at 88,182.72 s, after QSO 5000
    // at 86,400 s. Callers take the last element as the newest and replay the list in time order.
    // QSOs with equal stamps may end up in either order.
    std::sort(qsos.begin(), qsos.end(),
              [](const auto& a, const auto& b) { return a.timeStamp < b.timeStamp; });
    return qsos;
}

// Contest rules reduced to string work: multiplier codes come straight from the received exchange
// and nothing is looked up in a country file. The timings therefore show the cost of the sheets
// and marks rather than that of a real contest's rules.
class BenchSheetRules : public ChecksheetRules {
public:
    BenchSheetRules()
    {
        for (int i = 0; i < 3000; ++i) {
            auto m = std::make_shared<MultiplierInfo>();
            m->code = QStringLiteral("R%1").arg(i);
            m->name = QStringLiteral("Region %1").arg(i);
            // Areas hold 300 regions each: R0 to R299 are in Area 0 and R2700 to R2999 in Area 9.
            m->area = QStringLiteral("Area %1").arg(i / 300);
            regions.append(m);
        }
        auto c = std::make_shared<MultiplierInfo>();
        c->code = QStringLiteral("K");
        c->name = QStringLiteral("United States");
        // infoForQso() hands out this one shared object for all QSOs, so callers must not change
        // it.
        country = c;
    }
    QList<MultiplierInfoPtr> regions;
    MultiplierInfoPtr country;

    QString contestName() const override { return QStringLiteral("Bench"); }
    QList<uint> contestBands() const override { return kBands; }
    QStringList contestQsoModeNames() const override { return {QStringLiteral("CW"), QStringLiteral("SSB")}; }
    QStringList contestMultTypeNames() const override
    {
        return {QStringLiteral("Country"), QStringLiteral("Grid"),   QStringLiteral("Other"),
                QStringLiteral("Prefix"),  QStringLiteral("Region"), QStringLiteral("Zone")};
    }
    // With no kind refused, a QSO counts as a possible multiplier of all six kinds, the heaviest
    // case for the sheets.
    bool couldBeMultiplier(int, const TransientQso&) const override { return true; }
    // K1234AB gives K as country and K12 as prefix. The calls of makeQsos() thus make one country
    // and 100 prefixes, K0A to K9A and K10 to K99. Zone, and a kind not named here, falls to the
    // default.
    QString multiplierCode(int kind, const TransientQso& q) const override
    {
        const Exchange& r = q.receivedExchange;
        switch (kind) {
        case Country:
            return r.call().left(1);
        case Grid:
            return r.grid();
        case Other:
            return r.check();
        case Prefix:
            return r.call().left(3);
        case Region:
            return r.info();
        default:
            return r.zone();
        }
    }
    MultiplierInfoPtr infoForQso(const TransientQso&) const override { return country; }
    MultiplierInfoPtr otherInfoForQso(const TransientQso& q) const override
    {
        // Copies the country object, not the pointer, so setting the code leaves the shared
        // country as it was. Each call allocates a new object.
        auto m = std::make_shared<MultiplierInfo>(*country);
        m->code = q.receivedExchange.check();
        return m;
    }
    QList<MultiplierInfoPtr> regionMultiplierInfos() const override { return regions; }
    QList<MultiplierInfoPtr> countryMultiplierInfos() const override { return {country}; }
    int zoneKind() const override { return 0; }
    quint64 maxZones() const override { return 40; }
    bool gridIsEntryField() const override { return false; }
    QString gridGuess(const TransientQso&) const override { return {}; }
    std::optional<QLLocation> myLocation() const override { return std::nullopt; }
    // The key joins call, band and mode, such as K12AB#20#CW. Mode belongs in it because
    // qsosArePerMode() returns true.
    QString qsoHash(const TransientQso& q, uint band, const QString& mode) const override
    {
        return q.receivedExchange.call() + u'#' + QString::number(band) + u'#' + mode;
    }
    // The kind is not part of the key, so keys of different kinds have to be kept in separate
    // sets, as BM_PassInformation does with sets.mults[k].
    QString multiplierHash(int kind, const TransientQso& q, uint band, const QString& mode) const override
    {
        return multiplierCode(kind, q) + u'#' + QString::number(band) + u'#' + mode;
    }
    bool qsosArePerMode() const override { return true; }
    bool multipliersArePerMode() const override { return true; }
    int qsoPoints(const TransientQso&) const override { return 2; }
};

void BM_ShortTermRates(benchmark::State& state)
{
    useStillClock();
    const QList<PersistentQso> qsos = makeQsos(int(state.range(0)));
    const auto rules = LogContestRules::generalLogging(nullptr);
    // The time is passed in, so the result does not depend on the still clock. For both log sizes
    // the last QSO is at the capped 172,799 s.
    const QDateTime now = qsos.last().timeStamp.addSecs(30);
    for (auto _ : state) {
        const RateTracker::ShortTermRates r = RateTracker::computeShortTermRates(qsos, rules.get(), now, 300.0);
        // Without this the compiler could see that the result is unused and drop the work being
        // timed.
        benchmark::DoNotOptimize(r.lastHundredRate);
    }
}
BENCHMARK(BM_ShortTermRates)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Spreads n periods of 300 s evenly over the contest. With n = 200 they start 864 s apart: the
// first covers 60 to 360 s, the second 924 to 1,224 s. They stay in order and apart while n is
// below 576, where the spacing shrinks to 300 s.
QList<OffPeriodData> offPeriods(int n)
{
    QList<OffPeriodData> out;
    for (int i = 0; i < n; ++i) {
        const QDateTime b = kStart.addSecs(qint64(i) * 48 * 3600 / n + 60);
        out.append({b, b.addSecs(300), 5.0});
    }
    return out;
}

void BM_CumulativeRates(benchmark::State& state)
{
    useStillClock();
    // Built once before the loop, so only the computing is timed; BM_CumulativeRatesSnapshot times
    // the copy.
    const RateTracker::CumulativeInput input = RateTracker::cumulativeInput(makeQsos(10000), offPeriods(200));
    for (auto _ : state) {
        RateTracker::CumulativeResult r = RateTracker::computeCumulativeRates(input);
        benchmark::DoNotOptimize(r.total);
    }
}
BENCHMARK(BM_CumulativeRates)->Unit(benchmark::kMicrosecond);

// What the main thread does when it queues a pass: copy the time stamps, bands and off periods.
void BM_CumulativeRatesSnapshot(benchmark::State& state)
{
    useStillClock();
    const QList<PersistentQso> qsos = makeQsos(10000);
    const QList<OffPeriodData> off = offPeriods(200);
    for (auto _ : state) {
        // The snapshot lives for one pass, so freeing it is timed as well as filling it.
        RateTracker::CumulativeInput in = RateTracker::cumulativeInput(qsos, off);
        benchmark::DoNotOptimize(in.qsos.data());
    }
}
BENCHMARK(BM_CumulativeRatesSnapshot)->Unit(benchmark::kMicrosecond);

// A rescore's share: the time tracker reset and fed every time stamp, and the six sheets
// emptied and refilled (3,000 regions prefilled, about 1,000 grids made on the way).
void BM_RescoreReplay(benchmark::State& state)
{
    useStillClock();
    const QList<PersistentQso> qsos = makeQsos(10000);
    auto rules = std::make_shared<BenchSheetRules>();
    TimeTracker tracker;
    LogChecksheets sheets;
    sheets.setRules(rules);
    ContestEvent event;
    event.startDate = kStart;
    event.duration = 48 * 3600;
    for (auto _ : state) {
        // Starts each pass from an empty tracker; otherwise the stamps of earlier passes would
        // still be in it. The QSOs must then follow in time order, and updateLastOffPeriod() comes
        // after the last one.
        tracker.reset(event, {});
        sheets.rebuild(qsos);
        for (const PersistentQso& q : qsos)
            tracker.didCommitQso(q.timeStamp);
        tracker.updateLastOffPeriod();
        benchmark::DoNotOptimize(tracker.offIntervalCount());
    }
    // Read after the loop, so it adds nothing to the time. It shows beside the result how many
    // grid items the refilled sheet holds.
    state.counters["grids"] =
        double(sheets.sheet(ChecksheetRules::Grid)->checksheetItemsForQsoMode(QStringLiteral("All"))->size());
}
BENCHMARK(BM_RescoreReplay)->Unit(benchmark::kMillisecond);

void BM_PassInformation(benchmark::State& state)
{
    useStillClock();
    auto rules = std::make_shared<BenchSheetRules>();
    PassInformationModel model;
    model.configureWindow(rules, {QStringLiteral("CW"), QStringLiteral("SSB")});
    WorkedSets sets;
    const QList<PersistentQso> qsos = makeQsos(10000);
    for (const PersistentQso& q : qsos) {
        // The whole log goes into the sets before timing, with keys made by the same rules the
        // model is given. Each QSO shown later is thus one already worked.
        sets.uniqueQso.insert(rules->qsoHash(q, q.band(), q.mode()));
        for (int k = 0; k < ChecksheetRules::kKindCount; ++k)
            sets.mults[k].insert(rules->multiplierHash(k, q, q.band(), q.mode()));
    }
    int i = 0;
    for (auto _ : state) {
        // Walks through the log and starts again at its end, so successive passes show different
        // calls. The model gets a pointer into qsos, which must not change while the loop runs.
        const PersistentQso& q = qsos.at(i++ % qsos.size());
        model.updateWithQso(&q, sets);
    }
}
BENCHMARK(BM_PassInformation)->Unit(benchmark::kMicrosecond);

} // namespace
