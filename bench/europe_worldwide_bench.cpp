// Speed of the European and worldwide contests II over synthetic logs on the real country file:
// the hooks the log calls per QSO as it rescores, the own Cabrillo lines (the Russian DX
// contest's with its transmitter numbers), the entry line's guesses over a large exchange
// history, and rules construction.
#include <QFile>
#include <QHash>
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

// Times contest rules against one shared fixture of 10,000 generated QSOs and a 50,000-entry
// exchange history. The first benchmark to run builds the fixture through setup() and the later
// ones reuse it, so its cost stays out of the timed loops. Each benchmark first asks ready() and
// returns if refused, then makes its rules by class and contest name over the stub log. Hooks,
// export and guesses are timed by ContestBench runners, while construction is timed in a loop
// here.
class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("DL1ABC");
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return QStringLiteral("DE01"); }
    QString categorySentGrid() const override { return QStringLiteral("JO62"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override
    {
        // These are the four modes Setup deals out to the QSOs. Keep the two lists in step, or
        // QSOs appear in a mode the log does not report.
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data")};
    }
    // Setup writes exactly these two names into stationName, so each QSO belongs to a listed
    // station.
    QStringList stationNames() const override { return {QStringLiteral("alpha"), QStringLiteral("Beta")}; }
    // With both answers fixed at false, rule branches for worked or rover calls are not part of
    // the timings.
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// Infos by call and kind, as the history files them.
// Russian, Scandinavian, DX and club stations; infos that are oblasts, zones, societies, club
// numbers and serials; grids all over the map.
const QStringList kPrefixes{"UA3", "SM5", "DL1", "W1", "JA1", "LZ1", "OH0", "LA1", "UR5", "K6", "VK2", "ES5"};
const QStringList kInfos{"MO", "28", "DARC", "BS12", "R1", "123", "8", "KO", "ABC", "45", "SP", "7"};
// The lengths are mixed on purpose of coverage: the fifth entry has six characters and the tenth
// is empty, so some QSOs carry no received grid.
const QStringList kGrids{"JO62", "KO85", "FN42", "PM95", "JO89QA", "IO91", "KP20", "JN76", "QF56", "", "KN22", "EM12"};

struct Setup {
    // Declared first, so it is constructed before the log, the QSOs and the constructor body, and
    // destroyed after them.
    ContestBench::Program program{"europe_worldwide_bench"};
    BenchLog log;
    QList<TransientQso> qsos;

    Setup()
    {
        auto history = std::make_shared<ContestBench::KindHistory>();
        const QStringList kinds{"InfoKindUA", "InfoKindBlackSeaClubID", "InfoKindIARUSociety", "InfoKindITUZone"};
        for (int i = 0; i < 50000; ++i) {
            const QString call = kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i);
            // The kind moves on only after a full pass over the 12 prefixes. With i % 4 each
            // prefix would be stuck with one kind, since 12 is a multiple of 4. The info does
            // follow the prefix: i = 14 gives "DL1A14|InfoKindBlackSeaClubID" with "DARC". A call
            // has one entry, under one kind.
            history->infos.insert(call + QLatin1Char('|') + kinds.at((i / kPrefixes.size()) % kinds.size()),
                                  kInfos.at(i % kInfos.size()));
        }
        // The history is installed through a static call and not handed to makeRules, so it has to
        // be in place before a benchmark asks for guesses.
        RulesServices::setExchangeHistory(history);
        // The result is dropped; the call is here so that any first-use work happens before timing
        // starts.
        ContestInformation::sharedContestInformation();
        const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000, 1830000};
        const QStringList modes{"CW", "SSB", "FSK", "Data"};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            // Dividing by 3 makes the info drift against the prefix, so a prefix meets several
            // infos: UA3 gets "MO" at i = 0 and "R1" at i = 12.
            q.receivedExchange.setInfo(kInfos.at((i / 3) % kInfos.size()));
            // Each grid serves five QSOs in a row; i = 45 to 49 get the empty one.
            q.receivedExchange.setGrid(kGrids.at((i / 5) % kGrids.size()));
            q.sentExchange.setCall(QStringLiteral("DL1ABC"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setGrid(QStringLiteral("JO62QM"));
            q.stationName = i % 3 ? QStringLiteral("alpha") : QStringLiteral("Beta");
            q.setMode(modes.at(i % modes.size()));
            // Mode and band repeat every 4 and 6 QSOs, both divisors of 12, so each prefix keeps
            // one mode and one band. UA3, for instance, is on CW at 3.53 MHz throughout.
            q.setTransmitFrequency(bands[i % 6]);
            // QSOs are ten seconds apart in rising order, so the last one (i = 9999) falls 27 h 46
            // min 30 s after the first, on the next day.
            q.timeStamp = QDateTime(QDate(2026, 3, 21), QTime(12, 0), Qt::UTC).addSecs(i * 10);
            qsos.append(q);
        }
    }

    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest)
    {
        // The rules get the address of the fixture's own log, which stays valid because the only
        // Setup is a function-local static.
        return ContestBench::makeRules(&log, cls, contest);
    }
};

Setup& setup()
{
    // Built on the first call and kept until the program exits, so the benchmarks share one log
    // and one set of QSOs.
    static Setup s;
    return s;
}

struct Contest {
    const char* cls;
    const char* name;
};
const Contest kRDXC{"RussianDXContest", "Russian DX Contest"};
const Contest kBlackSeaCup{"BlackSeaCup", "Black Sea Cup"};
const Contest kSARTG{"SARTGWWRTTY", "SARTG WW RTTY Contest"};
const Contest kSACOutside{"ScandinavianActivityContest", "Scandinavian Activity Contest CW Outside Scandinavia"};
const Contest kMakrothen{"MakrothenRTTYContest", "Makrothen RTTY Contest"};
const Contest kWWDigi{"WorldWideDigiDXContest", "World Wide Digi DX Contest"};
const Contest kTesla{"TeslaHFCWContest", "Tesla HF CW Contest"};
const Contest kSMT{"SwedishMonthlyTest", "Swedish Monthly Test CW"};
const Contest kURE{"Concurso80mCWURE", "Concurso 80 m CW URE Manises"};

bool ready(benchmark::State& state, const Setup& s)
{
    return s.program.ready(state);
}

// What the log asks per QSO as it rescores: validity, points, dupe key, and every possible
// multiplier's code and key.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runHooks(state, *rules, s.qsos);
}
// The second argument becomes part of the benchmark's name (BM_ContestHooks/RDXC/10000), which is
// what a filter on the command line matches. The Arg equals the number of QSOs Setup makes.
BENCHMARK_CAPTURE(BM_ContestHooks, RDXC, kRDXC)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, BlackSeaCup, kBlackSeaCup)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, SARTG, kSARTG)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, SACOutside, kSACOutside)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, Makrothen, kMakrothen)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, WWDigi, kWWDigi)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, Tesla, kTesla)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runCabrilloExport(state, *rules, s.qsos);
}
BENCHMARK_CAPTURE(BM_CabrilloExport, RDXC, kRDXC)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, SMT, kSMT)->Arg(10000)->Unit(benchmark::kMillisecond);

// The entry line's pre-fill for a call the history knows.
void BM_Guesses(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    TransientQso q = s.qsos.at(0);
    // UA3A12 is entry i = 12 of the history: prefix 0, kind (12 / 12) % 4 = 1, so its "MO" is
    // filed under InfoKindBlackSeaClubID. The QSO is a copy, so the shared one keeps its call.
    q.receivedExchange.setCall(QStringLiteral("UA3A12"));
    // QSO 0 arrives with "MO" already filled in; emptying it leaves the info open for the guess.
    q.receivedExchange.setInfo(QString());
    ContestBench::runGuesses(state, *rules, q);
}
BENCHMARK_CAPTURE(BM_Guesses, BlackSeaCup, kBlackSeaCup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, RDXC, kRDXC)->Unit(benchmark::kMicrosecond);

void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // The temporary pointer dies at the end of each pass, so releasing the rules is timed along
    // with making them.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, SACOutside, kSACOutside)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, RDXC, kRDXC)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, URE, kURE)->Unit(benchmark::kMicrosecond);

} // namespace
