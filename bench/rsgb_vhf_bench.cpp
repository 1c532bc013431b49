// Speed of the RSGB VHF contests over synthetic logs with random locators on the real country
// file: the hooks the log calls per QSO, the square bonus, Cabrillo lines and making the rules.
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <random>

#include "contest_bench_support.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "model/TransientQso.h"

namespace {

// Times VHF contest rules over 10,000 synthetic QSOs, held once as a 2 m log and once spread over
// four bands. The shared Setup builds both logs from a seeded random generator, and each benchmark
// makes its rules from a class and a contest name. Three benchmarks hand those rules to a
// ContestBench runner, while the last one times the making itself. The context below gives the
// rules a fixed entrant whose call, info and grid match the sent exchanges.
class BenchLog : public RulesLogContext {
public:
    QString categorySentCall() const override { return QStringLiteral("G4ABC"); }
    QString categorySentInfo() const override { return QStringLiteral("AL"); }
    QString categorySentGrid() const override { return QStringLiteral("IO91WM"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override
    {
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data"),
                QStringLiteral("FM")};
    }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

const QStringList kPrefixes{"G3", "GM4", "GW0", "GI4", "DL1", "F5", "PA3", "ON4", "EI2", "OZ1", "SM6", "G8"};
const QStringList kInfos{"AB", "AL", "NR", "NK", "--", "ZZ", "CF", "BT"};
// Cycled by QSO number like the prefixes and infos. Both of those list lengths are multiples of 4,
// so each position in them stays tied to one mode: G3 is CW each time it comes up.
const QStringList kModes{"CW", "SSB", "FM", "Data"};

// A random six-character locator of Europe's VHF range (fields I-J, N-O).
QString randomGrid(std::mt19937& random)
{
    // Both bounds are inclusive, so sub gives A to X. The draws 0, 1, 9, 1, 22, 12 spell IO91WM.
    // One draw per statement fixes the order in which the generator is used.
    std::uniform_int_distribution<int> field1(0, 1), field2(0, 1), digit(0, 9), sub(0, 23);
    QString grid;
    grid += QChar(u'I' + field1(random));
    grid += QChar(u'N' + field2(random));
    grid += QChar(u'0' + digit(random));
    grid += QChar(u'0' + digit(random));
    grid += QChar(u'A' + sub(random));
    grid += QChar(u'A' + sub(random));
    return grid;
}

struct Setup {
    ContestBench::Program program{"rsgb_vhf_bench"};
    BenchLog log;
    QList<TransientQso> twoMetre, christmas;

    Setup()
    {
        ContestInformation::sharedContestInformation();
        // A fixed seed gives the same locators on each run with the same standard library, so
        // timings can be compared.
        std::mt19937 random(20251214);
        const quint64 xmasBands[] = {50150000, 70200000, 144300000, 432200000};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            // 3000 is a multiple of 12, so the calls repeat whole after 3000 QSOs: i = 3001 gives
            // GM4A1 again, as i = 1 did. The locator is drawn anew, so a repeated call usually
            // comes with another square.
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i % 3000));
            q.receivedExchange.setReport(QStringLiteral("59"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setInfo(kInfos.at(i % kInfos.size()));
            q.receivedExchange.setGrid(randomGrid(random));
            q.sentExchange.setCall(QStringLiteral("G4ABC"));
            q.sentExchange.setReport(QStringLiteral("59"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setInfo(QStringLiteral("AL"));
            q.sentExchange.setGrid(QStringLiteral("IO91WM"));
            // One QSO a second, so the log spans 9999 s, a little under 2 hours 47 minutes.
            q.timeStamp = QDateTime(QDate(2026, 3, 3), QTime(19, 0), Qt::UTC).addSecs(i);
            q.setMode(kModes.at(i % kModes.size()));
            q.setTransmitFrequency(144300000);
            twoMetre.append(q);
            // Changed only after the 2 m copy is stored. Band and mode share the cycle of 4, so in
            // this list CW is found on 50 MHz, SSB on 70 MHz, FM on 144 MHz and Data on 432 MHz.
            q.setTransmitFrequency(xmasBands[i % 4]);
            christmas.append(q);
        }
    }

    // The rules are given the address of log, so they must not outlive this Setup.
    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest)
    {
        return ContestBench::makeRules(&log, cls, contest);
    }
};

Setup& setup()
{
    // Made on first use, after the benchmarks are registered, and then shared by them.
    static Setup s;
    return s;
}

struct Contest {
    const char* cls;
    const char* name;
};
const Contest kUKAC2m{"RSGBUKAC2m", "RSGB 2m UK Activity Contest"};
const Contest kVHFLP2m{"RSGBVHFLP2m", "RSGB 2m Low Power Contest"};
const Contest kXmasCum{"RSGBChristmasCumulatives", "RSGB 6m-70cm Christmas Cumulatives Contest"};
const Contest kJubilee{"RSGBPlatinumJubilee", "RSGB Platinum Jubilee VHF"};

// Only the Christmas class gets the four-band log; any other class falls through to the 2 m log.
// The test is on the class name, so it must match the spelling in the Contest entry exactly.
const QList<TransientQso>& qsosFor(const Setup& s, const Contest& contest)
{
    return QLatin1String(contest.cls) == QLatin1String("RSGBChristmasCumulatives") ? s.christmas : s.twoMetre;
}

// The rules' share of a rescore: validity, points, the dupe key and every multiplier code and key.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runHooks(state, *rules, qsosFor(s, contest), true);
}
BENCHMARK_CAPTURE(BM_ContestHooks, UKAC2m, kUKAC2m)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, VHFLP2m, kVHFLP2m)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, XmasCum, kXmasCum)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SquareBonus(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    // Takes the 2 m log directly, which is also what qsosFor would choose for the one contest
    // registered here.
    ContestBench::runBonusPoints(state, *rules, s.twoMetre);
}
BENCHMARK_CAPTURE(BM_SquareBonus, UKAC, kUKAC2m)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    // Made before the runner is called, so the export figure leaves construction out.
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runCabrilloExport(state, *rules, qsosFor(s, contest));
}
BENCHMARK_CAPTURE(BM_CabrilloExport, UKAC, kUKAC2m)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, District, kVHFLP2m)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, Jubilee, kJubilee)->Arg(10000)->Unit(benchmark::kMillisecond);

// Making a rules object (M3 and the Christmas contest copy the country table).
void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!s.program.ready(state))
        return;
    // Here the making is the thing measured. The temporary pointer is dropped at the end of each
    // pass, so the time includes letting the rules object go.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, UKAC2m, kUKAC2m)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, VHFLP2m, kVHFLP2m)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, XmasCum, kXmasCum)->Unit(benchmark::kMillisecond);

} // namespace
