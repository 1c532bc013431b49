// Speed of the weekly CW events, the Asian, RAC, QRP-ARCI and South American contests over
// synthetic logs on the real country file: the hooks the log calls per QSO, the each-call
// multipliers, Cabrillo export, rules construction and entry guesses.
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

// The log side the rules question: one fixed station whose own call is the only thing that changes
// between contests. No call counts as worked or as a rover.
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

// 50,000 calls with an info of each kind the guesses ask for.
class BenchHistory : public ExchangeHistoryLookup {
public:
    QHash<QString, QString> infos;
    QString storedText(const QString&, const QString&) const override { return {}; }
    // Finds the info by call alone; the second argument is ignored. An unknown call gives nullopt,
    // which differs from an empty info. The explicit optional is needed because nullopt and a
    // QString have no common type for the ?: operator.
    std::optional<QString> storedInfo(const QString& call, const QString&) const override
    {
        const auto it = infos.constFind(call);
        return it == infos.cend() ? std::nullopt : std::optional<QString>(*it);
    }
};

const QStringList kInfos{"CT", "1234", "ON", "SAM", "EUC", "TX", "13", "BJ"};
// 14 prefixes run against the 8 infos, so a pairing comes back after 56 entries: W1 goes with CT
// at 0 and again at 56, while BY1 gets CT at 8.
const QStringList kPrefixes{"W1", "K5", "DL1", "F5", "JA1", "UA3", "VE3", "HL1", "BY1", "VK2", "PY2", "LU1", "ZS6", "KL7"};

// What all benchmarks of this program share: the program environment, the log, the history and
// 10,000 QSOs. The program member stands first so that it is built before the others and destroyed
// after them.
struct Setup {
    ContestBench::Program program{"weekly_contests_bench"};
    BenchLog log;
    QList<TransientQso> qsos;

    Setup()
    {
        auto history = std::make_shared<BenchHistory>();
        // History calls have a B before the number and logged calls an A, as in W1B0 and W1A0, so
        // no logged call is found in the history.
        for (int i = 0; i < 50000; ++i)
            history->infos.insert(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("B%1").arg(i),
                                  kInfos.at(i % kInfos.size()));
        // Installed here because rules are made through this object, so the history is in place
        // before the first of them exists.
        RulesServices::setExchangeHistory(history);
        // The result is dropped: calling it here puts the first use into the setup instead of a
        // timed loop.
        ContestInformation::sharedContestInformation();
        const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000, 1830000};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            // Frequencies are in Hz. The band changes with each QSO and comes round after six,
            // ending with 1830000 before it returns to 3530000.
            q.setTransmitFrequency(bands[i % 6]);
            q.setMode(QStringLiteral("CW"));
            // The running number makes all 10,000 calls different, W1A0, K5A1 and so on, which
            // BM_EachCallMultipliers relies on to add a multiplier per QSO.
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setInfo(kInfos.at(i % kInfos.size()));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setName(QStringLiteral("OP"));
            // Runs from 20 to 79, so the check always has two digits.
            q.receivedExchange.setCheck(QString::number(20 + i % 60));
            q.sentExchange.setCall(QStringLiteral("W1XYZ"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setInfo(QStringLiteral("NAC"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setName(QStringLiteral("BOB"));
            q.sentExchange.setCheck(QStringLiteral("45"));
            // The two names must be among those BenchLog::stationNames() returns.
            q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
            qsos.append(q);
        }
    }

    // Sets the own call before making the rules, so that a question to the log during construction
    // already gets the right one. All rules get a pointer to the same log, so a later call with
    // another contest changes the own call for rules made earlier too. Use one contest at a time.
    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest, const char* own)
    {
        log.sentCall = QString::fromUtf8(own);
        return ContestBench::makeRules(&log, cls, contest);
    }
};

Setup& setup()
{
    // Built on the first call and shared from then on. The benchmarks call setup() before their
    // loops, so the cost of making the 50,000 history entries and 10,000 QSOs is not timed.
    static Setup s;
    return s;
}

// When this returns false, the benchmark must return at once, before making rules or entering its
// loop.
bool ready(benchmark::State& state, const Setup& s)
{
    return s.program.ready(state);
}

// Names one contest to build: the rules class, the contest name and the own call. The pointers
// refer to string literals, which last for the whole run, so copying the struct is cheap.
struct Contest {
    const char* cls;
    const char* name;
    const char* own;
};
const Contest kMiniCwt{"CwOpsMiniCwt13Z", "13Z CWOps Mini-CWT", "W1XYZ"};
const Contest kSst{"K1USNSlowSpeedTestMonday", "K1USN Slow Speed Test Monday", "W1XYZ"};
const Contest kMst{"MediumSpeedTest13Z", "13Z Medium Speed Test", "W1XYZ"};
const Contest kCwOpen{"CwOpenCompetition", "CWOps CW Open Competition", "W1XYZ"};
// The same class serves both sides of this contest; the name and the own call together choose the
// side, JA1XYZ inside Asia here and DL1ABC outside it below.
const Contest kAAIn{"AllAsianDxContest", "All Asian DX Contest CW In Asia", "JA1XYZ"};
const Contest kAAOut{"AllAsianDxContest", "All Asian DX Contest CW Outside Asia", "DL1ABC"};
const Contest kJidxIn{"JapanInternationalDXContest", "Japan International DX Contest CW In Japan", "JA1XYZ"};
const Contest kWapc{"WorkedAllProvincesChinaContest", "Worked All Provinces of China Outside China", "DL1ABC"};
const Contest kQrp{"QrpArciQsoParty", "QRP-ARCI Qso Party", "W1XYZ"};
const Contest kCqmm{"CQMMDXContest", "CQMM DX Contest", "DL1ABC"};

// What the log asks per QSO as it logs or rescores: validity, points, dupe key, info kind and
// every possible multiplier's key.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // Made before the run, so building the rules stays out of the hook times; BM_RulesConstruction
    // measures that.
    const auto rules = s.rules(contest.cls, contest.name, contest.own);
    ContestBench::runHooks(state, *rules, s.qsos);
}
// The argument equals the number of QSOs that Setup builds; keep the two in step.
BENCHMARK_CAPTURE(BM_ContestHooks, CwOpsMiniCwt, kMiniCwt)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, K1USNSST, kSst)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, AllAsianInAsia, kAAIn)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, CQMM, kCqmm)->Arg(10000)->Unit(benchmark::kMillisecond);

// Distinct calls: each one added, then the log's rebuild (reset and replay).
void BM_EachCallMultipliers(benchmark::State& state)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(kMst.cls, kMst.name, kMst.own);
    // Must not exceed the 10,000 QSOs in the setup, since the loops index them directly.
    const qsizetype n = qsizetype(state.range(0));
    for (auto _ : state) {
        // Clears what the previous pass left, so each pass starts from nothing. One pass makes two
        // resets and 2n updates, 20,000 for n = 10,000, and the reported time covers both halves.
        rules->resetOtherMultipliers();
        for (qsizetype i = 0; i < n; ++i)
            rules->updateOtherMultipliers(s.qsos.at(i));
        rules->resetOtherMultipliers();
        for (qsizetype i = 0; i < n; ++i)
            rules->updateOtherMultipliers(s.qsos.at(i));
    }
}
BENCHMARK(BM_EachCallMultipliers)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name, contest.own);
    ContestBench::runCabrilloExport(state, *rules, s.qsos);
}
BENCHMARK_CAPTURE(BM_CabrilloExport, CwOpen, kCwOpen)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, AllAsian, kAAOut)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, CQMM, kCqmm)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // The time includes setting the own call and releasing the returned pointer at the end of each
    // pass, as well as construction.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name, contest.own));
}
// These take no size argument, because building rules does not replay the QSOs.
BENCHMARK_CAPTURE(BM_RulesConstruction, JIDXInJapan, kJidxIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, WAPC, kWapc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, QrpArci, kQrp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, K1USNSST, kSst)->Unit(benchmark::kMicrosecond);

// The entry line's guesses for a call the history holds.
void BM_Guesses(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name, contest.own);
    // A copy, so the changes below do not reach the shared QSOs used by the other benchmarks.
    TransientQso q = s.qsos.at(0);
    q.receivedExchange.setCall(QStringLiteral("PY2B12354"));
    // The first QSO carries the info CT; clearing it leaves the field empty, as on an entry line
    // where only the call has been typed.
    q.receivedExchange.setInfo(QString());
    ContestBench::runGuesses(state, *rules, q);
}
BENCHMARK_CAPTURE(BM_Guesses, CwOpsMiniCwt, kMiniCwt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, CQMM, kCqmm)->Unit(benchmark::kMicrosecond);

} // namespace
