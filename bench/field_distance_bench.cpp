// Speed of the field-day, CQ 160 and VHF, ARRL VHF and distance contests over synthetic logs on
// the real country file: the hooks the log calls per QSO, distance rescoring, the soapbox bonus,
// Cabrillo export and rules construction.
#include <atomic>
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

// Times contest rules over three generated logs that hold the same 10,000 contacts on HF, on VHF
// and on 160 m CW. setup() builds them once, together with an exchange history that finds nothing
// and counts how often it is asked. Each benchmark checks ready(), makes its rules over the stub
// log and picks a list by the contest's vhf flag. The distance benchmark also reports how far the
// lookup counter moved. The stub log is shared, so the bonus benchmark, which writes a soapbox
// text into it, has to clear it again.
class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    // Empty except while BM_BonusPoints runs.
    QString soapboxText;
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return QStringLiteral("CT"); }
    // Four characters here, while the QSOs carry the longer FN31pr as their sent grid.
    QString categorySentGrid() const override { return QStringLiteral("FN31"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QString categoryPower() const override { return QStringLiteral("LOW"); }
    QString soapbox() const override { return soapboxText; }
    QStringList logsQsoModeNames() const override
    {
        // Holds the same modes as kModes, which Setup deals out to the QSOs; change both together.
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"),
                QStringLiteral("Data"), QStringLiteral("FM")};
    }
    QStringList stationNames() const override { return {QStringLiteral("Mult"), QStringLiteral("Run")}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// Counts its lookups: a QSO with a received grid must not need one to be scored.
class CountingHistory : public ExchangeHistoryLookup {
public:
    // Mutable because the lookup methods are const, and atomic so that counting stays correct if
    // lookups come from more than one thread.
    mutable std::atomic<qint64> lookups{0};
    QString storedText(const QString&, const QString&) const override
    {
        ++lookups;
        return {};
    }
    // Answers with no value at all, where storedText gives an empty string; both count as one
    // lookup.
    std::optional<QString> storedInfo(const QString&, const QString&) const override
    {
        ++lookups;
        return std::nullopt;
    }
};

const QStringList kPrefixes{"W1", "K5", "N7", "VE3", "KL7", "DL1", "F5", "JA1", "G4", "VK2", "KH6", "PY2"};
const QStringList kSections{"CT", "STX", "WWA", "ONE", "EMA", "SCV", "MI", "ZZ"};
// Mostly four-character grids with one of six, so both lengths go through the distance code.
const QStringList kGrids{"FN42", "EM73", "FN20xa", "DM79", "EN61", "FM18", "JO62", "CN87"};
const QStringList kModes{"CW", "SSB", "FSK", "PSK", "Data", "FM"};

struct Setup {
    ContestBench::Program program{"field_distance_bench"};
    BenchLog log;
    // Kept as a member, and by its concrete type, so that BM_DistanceRescore can read the counter
    // after the history has been installed.
    std::shared_ptr<CountingHistory> history = std::make_shared<CountingHistory>();
    // The three lists run in parallel: index i is the same call, check, section and received grid
    // in each.
    QList<TransientQso> hf, vhf, topBand;

    Setup()
    {
        RulesServices::setExchangeHistory(history);
        ContestInformation::sharedContestInformation();
        const quint64 hfBands[] = {3530000, 7030000, 14035000, 21035000, 28035000, 1830000};
        const quint64 vhfBands[] = {50125000, 144200000, 222100000, 432100000, 902100000, 1296100000};
        for (int i = 0; i < 10000; ++i) {
            const QString call = kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i);
            TransientQso q;
            q.receivedExchange.setCall(call);
            q.receivedExchange.setReport(QStringLiteral("599"));
            // Cycles through 1A to 9A; i = 9 starts again at 1A.
            q.receivedExchange.setCheck(QStringLiteral("%1A").arg(1 + i % 9));
            q.receivedExchange.setInfo(kSections.at(i % kSections.size()));
            // Sections and grids both have eight entries and use the same index, so they stay
            // paired: CT comes with FN42, STX with EM73.
            q.receivedExchange.setGrid(kGrids.at(i % kGrids.size()));
            q.sentExchange.setCall(QStringLiteral("W1XYZ"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setCheck(QStringLiteral("2A"));
            q.sentExchange.setInfo(QStringLiteral("CT"));
            q.sentExchange.setGrid(QStringLiteral("FN31pr"));
            q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
            q.setMode(kModes.at(i % kModes.size()));
            // Modes and bands both cycle by six, so each band has one mode: CW on 3.53 MHz, SSB on
            // 7.03 MHz, up to FM on 1.83 MHz. With 12 prefixes, a prefix also keeps its band.
            q.setTransmitFrequency(hfBands[i % 6]);
            hf.append(q);
            // One QSO is changed and appended three times; append stores a copy, so the earlier
            // lists are unaffected. The mode must stay untouched until the VHF copy is stored, or
            // that log would become all CW.
            q.setTransmitFrequency(vhfBands[i % 6]);
            vhf.append(q);
            q.setMode(QStringLiteral("CW"));
            q.setTransmitFrequency(1822000);
            topBand.append(q);
        }
    }

    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest)
    {
        return ContestBench::makeRules(&log, cls, contest);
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
    // Chooses the log: true takes the VHF list. False takes the HF list, except in
    // BM_DistanceRescore, where it takes the 160 m list.
    bool vhf;
};
const Contest kFD{"ARRLFieldDay", "ARRL Field Day", false};
const Contest kWFD{"WinterFieldDay", "Winter Field Day", false};
const Contest kCQ160{"CQ160", "CQ 160m Contest CW", false};
const Contest kVHF{"ARRLVHF", "ARRL VHF June", true};
const Contest kCQVHF{"CQWWVHF", "CQ World Wide VHF Contest", true};
const Contest kStew{"StewPerry", "Stew Perry 160m Contest", false};
const Contest k222{"ARRL125cmAndUp", "ARRL 222 MHz and Up Distance Contest", true};
const Contest kSerial{"GenericSerialNumberContest", "Generic Serial Number Contest", false};

bool ready(benchmark::State& state, const Setup& s)
{
    return s.program.ready(state);
}

// What the log asks per QSO as it logs or rescores: validity, points, dupe key, and every
// possible multiplier's code and key.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    // The conditional yields a reference to one of the shared lists, so choosing it copies no
    // QSOs.
    ContestBench::runHooks(state, *rules, contest.vhf ? s.vhf : s.hf);
}
BENCHMARK_CAPTURE(BM_ContestHooks, ARRLFieldDay, kFD)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, WinterFieldDay, kWFD)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, CQ160, kCQ160)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, ARRLVHF, kVHF)->Arg(10000)->Unit(benchmark::kMillisecond);

// Points of QSOs that carry both grids: no history lookup is needed.
void BM_DistanceRescore(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    // Read after the rules are made, so lookups during construction are left out, as are those of
    // earlier benchmarks on the same history.
    const qint64 before = s.history->lookups.load();
    ContestBench::runPoints(state, *rules, contest.vhf ? s.vhf : s.topBand);
    // A plain counter, reported as the total for the whole run and not divided by iterations. Zero
    // means the points came from the grids in the QSOs alone.
    state.counters["historyLookups"] = double(s.history->lookups.load() - before);
}
BENCHMARK_CAPTURE(BM_DistanceRescore, StewPerry, kStew)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DistanceRescore, ARRL222, k222)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BonusPoints(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // The filler is 21 characters repeated 200 times, so 4,200 characters come before the sentence
    // with the bonus phrases. A search from the front has to pass all of them. The text is set
    // before the rules are made, so it is there whether they read it at construction or later.
    s.log.soapboxText = QStringLiteral("We had a great time. ").repeated(200)
                        + QStringLiteral("Setting up outdoors, NOT USING COMMERCIAL POWER, one satellite QSO.");
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runBonusPoints(state, *rules, s.hf);
    // Later benchmarks use the same log and would otherwise score with this text.
    s.log.soapboxText.clear();
}
// Runs over the first half of the size the other benchmarks use.
BENCHMARK_CAPTURE(BM_BonusPoints, WinterFieldDay, kWFD)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runCabrilloExport(state, *rules, contest.vhf ? s.vhf : s.hf);
}
BENCHMARK_CAPTURE(BM_CabrilloExport, ARRLFieldDay, kFD)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, CQWWVHF, kCQVHF)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // Each pass makes and releases a full set of rules; the fixture and the check above stay
    // outside the timing.
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, CQ160, kCQ160)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, GenericSerialNumber, kSerial)->Unit(benchmark::kMicrosecond);

} // namespace
