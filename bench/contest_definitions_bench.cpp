// Speed of the contest definitions over synthetic logs on the real country file: rescoring
// (validity, points, dupe key, every multiplier code and key), Cabrillo export, entry guesses
// and rules construction.
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "contest_bench_support.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

// The log as the rules see it. The answers are constant except for the sent call, which
// Setup::rules changes so that one log can serve contests entered from different countries.
class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return QStringLiteral("CT"); }
    QString categorySentGrid() const override { return QStringLiteral("FN31"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override
    {
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK")};
    }
    QStringList stationNames() const override { return {QStringLiteral("Mult"), QStringLiteral("Run")}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// Answers from a table of states keyed by call. A request for another kind, or for a call that is
// not in the table, gives nullopt rather than an empty text, so "nothing stored" stays distinct
// from a stored value.
class BenchHistory : public ExchangeHistoryLookup {
public:
    QHash<QString, QString> states;
    QString storedText(const QString&, const QString&) const override { return {}; }
    std::optional<QString> storedInfo(const QString& call, const QString& kind) const override
    {
        if (kind != QLatin1String("InfoKindState"))
            return std::nullopt;
        const auto it = states.constFind(call);
        return it == states.cend() ? std::nullopt : std::optional<QString>(*it);
    }
};

const QStringList kStates{"CT", "TX", "NY", "CA", "OH", "FL", "WA", "MA"};
const QStringList kPrefixes{"W1", "K5", "DL1", "F5", "JA1", "UA3", "VE3", "XE1", "G4", "I2", "EA3", "VK2", "PY2", "LU1", "ZS6", "OH2"};

// Data shared by the benchmarks, made once and outside their timed loops. The program member
// stands first so that the application object, the settings file and the folders are in place
// before any QSO or rules object is made.
struct Setup {
    ContestBench::Program program{"contest_definitions_bench"};
    BenchLog log;
    QList<TransientQso> qsos;

    Setup()
    {
        auto history = std::make_shared<BenchHistory>();
        // The running number keeps the 50,000 calls distinct. For i = 12343 the call is K3A12343
        // (12343 % 10 = 3) and the state is MA (12343 % 8 = 7), which is the entry BM_Guesses asks
        // for.
        for (int i = 0; i < 50000; ++i)
            history->states.insert(QStringLiteral("K%1A%2").arg(i % 10).arg(i), kStates.at(i % kStates.size()));
        RulesServices::setExchangeHistory(history);
        // The result is dropped. Calling it here puts any first-use work into the set-up instead
        // of into a timed loop.
        ContestInformation::sharedContestInformation();
        const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        // Cycles of different lengths mix bands, prefixes, states and zones. For i = 17 the QSO is
        // on 14035000 Hz with K5A17, state TX, zone 18, serial 18 and station Run. The number in
        // the call keeps the calls distinct.
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            q.setTransmitFrequency(bands[i % 5]);
            q.setMode(QStringLiteral("CW"));
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setInfo(kStates.at(i % kStates.size()));
            q.receivedExchange.setZone(QString::number(1 + i % 40));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setName(QStringLiteral("OP"));
            q.sentExchange.setCall(QStringLiteral("W1XYZ"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setInfo(QStringLiteral("CT"));
            q.sentExchange.setZone(QStringLiteral("5"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setName(QStringLiteral("BOB"));
            q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
            qsos.append(q);
        }
    }

    // Sets the own call before making the rules, so that a constructor reading it from the log
    // finds the right one. The log is shared, so rules made earlier see the new call too. A class
    // name that isn't registered gives a null pointer, which the benchmarks don't test for.
    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest, const QString& own)
    {
        log.sentCall = own;
        return ContestBench::makeRules(&log, cls, contest);
    }
};

// Built on the first call, not at program start, and then kept for the benchmarks that follow.
Setup& setup()
{
    static Setup s;
    return s;
}

// One case for the benchmarks: the registered class, the contest name handed to its rules and the
// call the log is entered under. The pointers refer to string literals, so copies are cheap and
// stay valid.
struct Contest {
    const char* cls;
    const char* name;
    const char* own;
};
const Contest kCQWW{"CQWW", "CQ World Wide DX Contest CW", "DL1ABC"};
const Contest kDxOutside{"ARRLDxContestOutside", "ARRL International DX Contest CW Outside", "DL1ABC"};
const Contest kNAQP{"NorthAmericanQsoPartyCW", "North American QSO Party CW", "W1XYZ"};
const Contest kSS{"ARRLSweepstakes", "ARRL Sweepstakes CW", "W1XYZ"};
const Contest kRtty{"CQWWRTTY", "CQ World Wide DX Contest RTTY In K/VE", "W1XYZ"};
const Contest kTen{"ARRL10", "ARRL 10 Meter Contest In K/VE", "W1XYZ"};

void BM_Rescore(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name, QString::fromUtf8(contest.own));
    ContestBench::runHooks(state, *rules, s.qsos, true);
}
// The argument is the number of QSOs visited and must not exceed the 10,000 that Setup makes,
// because the hooks index the list with it.
BENCHMARK_CAPTURE(BM_Rescore, CQWW, kCQWW)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rescore, ARRLDxOutside, kDxOutside)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rescore, NAQP, kNAQP)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name, QString::fromUtf8(contest.own));
    ContestBench::runCabrilloExport(state, *rules, s.qsos);
}
BENCHMARK_CAPTURE(BM_CabrilloExport, CQWW, kCQWW)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, SS, kSS)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Guesses(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name, QString::fromUtf8(contest.own));
    // A copy, so that the shared QSO list stays as it is for the other benchmarks. The new call is
    // one the history holds, and the info is cleared as it would be before the operator has typed
    // an exchange.
    TransientQso q = s.qsos.at(0);
    q.receivedExchange.setCall(QStringLiteral("K3A12343"));
    q.receivedExchange.setInfo(QString());
    ContestBench::runGuesses(state, *rules, q);
}
BENCHMARK_CAPTURE(BM_Guesses, CQWWRTTY, kRtty)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, ARRLDxOutside, kDxOutside)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, NAQP, kNAQP)->Unit(benchmark::kMicrosecond);

void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    // The temporary pointer is released at the end of each pass, so the time covers the registry
    // lookup, the construction and the destruction of the rules.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name, QString::fromUtf8(contest.own)));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, CQWW, kCQWW)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, NAQP, kNAQP)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, ARRL10, kTen)->Unit(benchmark::kMicrosecond);

} // namespace
