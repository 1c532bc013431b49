// Speed of the IARU HF Championship, the WRTC 2018 rules and the WAE contest over synthetic
// logs on the real country file: the hooks the log calls per QSO as it rescores (with the
// worked-society dictionary reset and replayed), the WAE score with QTCs, the QTC lines,
// building the WAE region table, and the entry line's guesses over a large exchange history.
#include <QHash>
#include <benchmark/benchmark.h>

#include "contest_bench_support.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/WAEDC.h"
#include "log/Log.h"
#include "log/Score.h"
#include "model/TransientQso.h"

namespace {

// Times contest rules whose results depend on more than the single QSO: a record of what was
// worked before, and QTC series held by the log. setup() builds the history, 10,000 QSOs and 1,000
// series once for all benchmarks. Unlike a plain per-QSO run, the hook benchmark also feeds each
// QSO back into the rules and then replays the lot. The score benchmark first flags its QSOs in
// log order, untimed, and then times only the recount of the finished snapshot. The QTC benchmark
// reaches the series through the rules, which were given the log's address.
class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("DL1ABC");
    QList<LoggedQtcSeries> series;
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return {}; }
    QString categorySentGrid() const override { return {}; }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override { return {QStringLiteral("CW"), QStringLiteral("SSB")}; }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
    // Returns the list by value; QList shares its data implicitly, so the series are not copied
    // unless someone modifies the result.
    QList<LoggedQtcSeries> qtcSeries() const override { return series; }
};

// Stations of both sides of Europe; infos that are zones, societies, alternates and junk.
const QStringList kPrefixes{"W1", "K7", "JA1", "VK2", "DL1", "F5", "5B4", "OE1", "RA0", "PY2", "ZL2", "LU1"};
// The last entry is empty, so both the history and the QSOs include stations without an info.
const QStringList kInfos{"8", "ARRL", "28", "DARC", "CARS", "OV", "R1", "45", "XYZ", "27", "91", ""};

struct Setup {
    ContestBench::Program program{"iaru_wae_bench"};
    BenchLog log;
    QList<TransientQso> qsos;

    Setup()
    {
        auto history = std::make_shared<ContestBench::KindHistory>();
        const QStringList kinds{"InfoKindIARUSociety", "InfoKindITUZone"};
        for (int i = 0; i < 50000; ++i) {
            const QString call = kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i);
            // The kind alternates and the info changes every second entry. Since 12 prefixes is an
            // even number, a prefix keeps one kind: DL1 (index 4) is always filed under
            // InfoKindIARUSociety, with "28" for DL1A4 and "XYZ" for DL1A16.
            history->infos.insert(call + QLatin1Char('|') + kinds.at(i % 2), kInfos.at((i / 2) % kInfos.size()));
        }
        RulesServices::setExchangeHistory(history);
        ContestInformation::sharedContestInformation();
        const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setInfo(kInfos.at((i / 3) % kInfos.size()));
            q.sentExchange.setCall(QStringLiteral("DL1ABC"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            // One QSO in four is SSB. As 4 divides 12, those are always the W1, DL1 and RA0
            // stations.
            q.setMode(i % 4 ? QStringLiteral("CW") : QStringLiteral("SSB"));
            // Five bands against 12 prefixes share no factor, so each prefix turns up on every
            // band.
            q.setTransmitFrequency(bands[i % 5]);
            q.timeStamp = QDateTime(QDate(2026, 8, 8), QTime(0, 0), Qt::UTC).addSecs(i * 10);
            qsos.append(q);
        }
        // 1,000 series of ten QTCs.
        for (int s = 0; s < 1000; ++s) {
            LoggedQtcSeries series;
            // Adding s gives each series its own frequency, a few hertz up to 999 Hz above the
            // band's base.
            series.frequency = bands[s % 5] + quint64(s);
            series.mode = s % 2 ? QStringLiteral("CW") : QStringLiteral("SSB");
            series.receivedByCall = QStringLiteral("DL1ABC");
            // Only the first four prefixes send QTCs: W1, K7, JA1 and VK2.
            series.sentByCall = kPrefixes.at(s % 4) + QStringLiteral("B%1").arg(s);
            series.seriesNumber = s + 1;
            series.seriesCount = 10;
            // Time runs backwards: series 0 is stamped 16:40 and series 999 is stamped 00:01. The
            // list is therefore in falling time order while the series numbers rise.
            series.timeStamp = QDateTime(QDate(2026, 8, 8), QTime(0, 0), Qt::UTC).addSecs((1000 - s) * 60);
            for (int k = 0; k < 10; ++k) {
                LoggedQtc qtc;
                qtc.qsoCall = QStringLiteral("K%1C%2").arg(k).arg(s);
                qtc.qsoHourMinute = (k * 7) % 2400;
                // Numbers the QTCs 0 to 9999 across all series, without repeats; series 12, k = 3
                // gives 123.
                qtc.qsoSerial = s * 10 + k;
                series.qtcs.append(qtc);
            }
            log.series.append(series);
        }
    }

    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest)
    {
        const auto c = RulesRegistry::classNamed(QString::fromUtf8(cls));
        // An unregistered class name gives a null pointer. The benchmarks dereference the result
        // without testing it, so each cls below must match a registered name.
        return c ? c->create(&log, QString::fromUtf8(contest)) : nullptr;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

struct Contest {
    const char* cls;
    const char* name;
};
const Contest kIARU{"IARUHFChampionship", "IARU HF Championship"};
const Contest kWRTC2018{"WRTC2018", "World Radiosport Team Championship 2018"};
// Both WAE entries use the same class; only the contest name passed to create() tells the two
// sides apart.
const Contest kWAEInEurope{"WAEDC", "Worked All Europe CW In Europe"};
const Contest kWAEOutside{"WAEDC", "Worked All Europe CW Outside Europe"};

// Per QSO as the log rescores: validity, points, dupe key, every possible multiplier's code
// and key, and the worked-society record; then the dictionary is reset and replayed.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    // Must not exceed the 10,000 QSOs built by Setup, because the loops index the list directly.
    const qsizetype n = qsizetype(state.range(0));
    for (auto _ : state) {
        qint64 total = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const TransientQso& q = s.qsos.at(i);
            // Points are asked for only when the QSO may be viable; otherwise it adds 0.
            total += rules->maybeViable(q) ? rules->qsoPoints(q) : 0;
            benchmark::DoNotOptimize(rules->qsoHash(q));
            benchmark::DoNotOptimize(rules->infoKind(q));
            // The hash is taken only for kinds the rules accept for this QSO, so the cost varies
            // with the contest.
            for (int kind = 0; kind < 6; ++kind)
                if (rules->couldBeMultiplier(kind, q))
                    benchmark::DoNotOptimize(rules->multiplierHash(kind, q));
            // Comes after the other hooks, so a QSO is judged on the record left by those before
            // it.
            rules->updateOtherMultipliers(q);
        }
        // The replay refills the record after the reset. From the second iteration on, the first
        // loop therefore starts with a full record, not an empty one.
        rules->resetOtherMultipliers();
        for (qsizetype i = 0; i < n; ++i)
            rules->updateOtherMultipliers(s.qsos.at(i));
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK_CAPTURE(BM_ContestHooks, IARU, kIARU)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, WRTC2018, kWRTC2018)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, WAEInEurope, kWAEInEurope)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, WAEOutside, kWAEOutside)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole WAE score of a judged log with 500 QTCs.
void BM_WAEScore(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(kWAEInEurope.cls, kWAEInEurope.name);
    FlagContext context;
    ScoreSnapshot snapshot;
    for (qsizetype i = 0; i < qsizetype(state.range(0)); ++i) {
        TransientQso q = s.qsos.at(i);
        // The snapshot below lists CW as its only mode, so the SSB quarter of the log is turned
        // into CW first.
        q.setMode(QStringLiteral("CW"));
        Log::updateQsoFlags(q, *rules, context);
        // The sets grow only after the QSO has its flags; inserted earlier, a QSO would meet its
        // own hash as a duplicate. Suspect QSOs add nothing, so they cannot take a multiplier from
        // a later one.
        if (!q.isSuspectQso()) {
            context.sets.uniqueQso.insert(rules->qsoHash(q));
            for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind)
                if (q.testFlag(QsoFlag::multFlag(kind)))
                    context.sets.mults[kind].insert(rules->multiplierHash(kind, q));
        }
        PersistentQso p;
        p.copyFromQso(q);
        p.flags = q.flags;
        snapshot.qsos.push_back(p);
    }
    Score score;
    // Configured from the rules before its tables are copied into the snapshot.
    score.configure(*rules);
    snapshot.rules = rules;
    snapshot.base = *score.tables();
    snapshot.isWaedc = true;
    // Set by hand and independent of the 10,000 QTCs in the log's series.
    snapshot.qtcCount = 500;
    snapshot.logsQsoModeNames = {QStringLiteral("CW")};
    for (auto _ : state)
        benchmark::DoNotOptimize(Score::recount(snapshot).totalScore);
}
BENCHMARK(BM_WAEScore)->Arg(10000)->Unit(benchmark::kMillisecond);

// The "QTC:" lines of 1,000 series of ten.
void BM_QtcLines(benchmark::State& state)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(kWAEInEurope.cls, kWAEInEurope.name);
    // The cast gives null for rules that are no QTC source, and the loop uses the pointer
    // directly, so only such rules belong here.
    const auto* source = dynamic_cast<const CabrilloQtcSource*>(rules.get());
    for (auto _ : state) {
        QString text;
        // Reserves 94 characters per QTC, 940,000 for 10,000, so that regrowing the string does
        // not blur the timing. The argument sets only this reservation; the number of lines
        // follows from the log's series.
        text.reserve(state.range(0) * 94);
        source->appendCabrilloQtcs(text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_QtcLines)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, WAEInEurope, kWAEInEurope)->Unit(benchmark::kMillisecond);

// The entry line's pre-fill and info kind for a call the history knows.
void BM_Guesses(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    TransientQso q = s.qsos.at(0);
    // DL1A4 is history entry i = 4, filed as "28" under InfoKindIARUSociety.
    q.receivedExchange.setCall(QStringLiteral("DL1A4"));
    // Empties the "8" that QSO 0 carries, so neither call below sees a received info.
    q.receivedExchange.setInfo(QString());
    for (auto _ : state) {
        benchmark::DoNotOptimize(rules->guessesForQso(q));
        benchmark::DoNotOptimize(rules->infoKind(q));
    }
}
BENCHMARK_CAPTURE(BM_Guesses, IARU, kIARU)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, WRTC2018, kWRTC2018)->Unit(benchmark::kMicrosecond);

} // namespace
