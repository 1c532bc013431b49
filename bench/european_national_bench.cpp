// Speed of the European national contests over synthetic logs on the real country file: the
// hooks the log calls per QSO as it rescores, the own Cabrillo lines, the entry line's guesses
// over a large exchange history, and rules construction (list-0 and list-1 country copies).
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

class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("DL1ABC");
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return QStringLiteral("DE01"); }
    QString categorySentGrid() const override { return {}; }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override { return {QStringLiteral("CW"), QStringLiteral("SSB")}; }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// Infos by call and kind, as the history files them.
// Home stations of the contests, DX and stations of the European Union; infos that are
// sections, regions, districts, zones and serials.
const QStringList kPrefixes{"ON4", "DL1", "SP5", "HA5", "OK1", "LZ1", "F5", "W1", "JA1", "EA4", "HB9", "VK2"};
const QStringList kInfos{"AAA", "DE01", "B", "BP", "APA", "BU", "FR13", "5", "45", "ES37", "ZH", "123"};

struct Setup {
    ContestBench::Program program{"european_national_bench"};
    BenchLog log;
    QList<TransientQso> qsos;

    Setup()
    {
        auto history = std::make_shared<ContestBench::KindHistory>();
        const QStringList kinds{"InfoKindCanton", "InfoKindLZ", "InfoKindEURegion", "InfoKindITUZone"};
        for (int i = 0; i < 50000; ++i) {
            const QString call = kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i);
            history->infos.insert(call + QLatin1Char('|') + kinds.at((i / kPrefixes.size()) % kinds.size()), kInfos.at(i % kInfos.size()));
        }
        RulesServices::setExchangeHistory(history);
        ContestInformation::sharedContestInformation();
        const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000, 1830000};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setInfo(kInfos.at((i / 3) % kInfos.size()));
            q.sentExchange.setCall(QStringLiteral("DL1ABC"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setZone(QStringLiteral("28"));
            q.setMode(i % 2 ? QStringLiteral("SSB") : QStringLiteral("CW"));
            q.setTransmitFrequency(bands[i % 6]);
            qsos.append(q);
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
};
const Contest kUBADX{"UBADXContest", "UBA DX Contest CW"};
const Contest kEUDXInside{"EuropeanUnionDXContestInEuropeanUnion", "European Union DX Contest In European Union"};
const Contest kPolishDX{"PolishDXContest", "Polish DX Contest"};
const Contest kHungarianDX{"HungarianDXContest", "Hungarian DX Contest"};
const Contest kOKOM{"OK_OMDXContestCW", "OK-OM DX Contest CW"};
const Contest kHelvetia{"HelvetiaOutsideSwitzerland", "Helvetia Outside Switzerland"};
const Contest kLZDX{"LZDXContest", "LZ DX Contest"};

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
BENCHMARK_CAPTURE(BM_ContestHooks, UBADX, kUBADX)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, EUDXInside, kEUDXInside)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, PolishDX, kPolishDX)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, HungarianDX, kHungarianDX)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runCabrilloExport(state, *rules, s.qsos);
}
BENCHMARK_CAPTURE(BM_CabrilloExport, UBADX, kUBADX)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, OKOM, kOKOM)->Arg(10000)->Unit(benchmark::kMillisecond);

// The entry line's pre-fill for a call the history knows.
void BM_Guesses(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    TransientQso q = s.qsos.at(0);
    q.receivedExchange.setCall(QStringLiteral("HB9A12346"));
    q.receivedExchange.setInfo(QString());
    ContestBench::runGuesses(state, *rules, q);
}
BENCHMARK_CAPTURE(BM_Guesses, Helvetia, kHelvetia)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, LZDX, kLZDX)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Guesses, EUDX, kEUDXInside)->Unit(benchmark::kMicrosecond);

// Construction copies the country list: list 0 for Helvetia and UBA DX, list 1 for the
// Hungarian contest.
void BM_RulesConstruction(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules(contest.cls, contest.name));
}
BENCHMARK_CAPTURE(BM_RulesConstruction, Helvetia, kHelvetia)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, HungarianDX, kHungarianDX)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RulesConstruction, UBADX, kUBADX)->Unit(benchmark::kMicrosecond);

} // namespace
