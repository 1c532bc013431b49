// Speed of the RSGB HF and UKEI contests over synthetic logs on the real country file: the
// bonus sums, the hooks the log calls per QSO, distance rescoring, Cabrillo lines and reading
// the club list.
#include <QDir>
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
#include "contest/definitions/RSGBClubs.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

// Builds one synthetic log of 10,000 QSOs in three band variants and times contest rules over it.
// Each rules benchmark fetches the shared Setup, stops if the program is not ready, makes rules
// for one class and contest name, and hands them with a matching QSO list to a ContestBench
// runner. The log context below answers with fixed values, so the rules see the same entrant on
// each run. The two club benchmarks go another way: they write a generated club file, point the
// shared club list at it, and clear that path afterwards.
class BenchLog : public RulesLogContext {
public:
    QString categorySentCall() const override { return QStringLiteral("G4XYZ"); }
    QString categorySentInfo() const override { return QStringLiteral("AB"); }
    QString categorySentGrid() const override { return QStringLiteral("IO91wm"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override { return {QStringLiteral("CW"), QStringLiteral("SSB")}; }
    QStringList stationNames() const override { return {QStringLiteral("Mult"), QStringLiteral("Run")}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// The three lists are cycled by QSO number, so their lengths decide which values meet. For i = 25
// the picks are GM4 (25 % 12 = 1), EU005 (25 % 10 = 5) and JO40ll (25 % 6 = 1). As 12 is a
// multiple of 6, a given prefix meets the same grid each time.
const QStringList kPrefixes{"G3", "GM4", "DL1", "F5", "W1", "VE3", "VK2", "ZL1", "JA1", "EI2", "GW0", "ZS6"};
const QStringList kInfos{"AB", "NK", "NR", "HQ", "--", "EU005", "-", "EU116", "BA", "DN"};
const QStringList kGrids{"IO83ll", "JO40ll", "JN65ll", "IO91wm", "JO62ll", "IN73ll"};

// The rules are made with a pointer to log, so this object has to outlive them. Members are built
// in declaration order, so program exists before the constructor body touches the contest
// information.
struct Setup {
    ContestBench::Program program{"rsgb_hf_bench"};
    BenchLog log;
    QList<TransientQso> hf, topBand, eighty;
    QByteArray clubFile;

    Setup()
    {
        ContestInformation::sharedContestInformation();
        const quint64 hfBands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        for (int i = 0; i < 10000; ++i) {
            TransientQso q;
            // The prefix cycle of 12 and the number cycle of 2000 meet again after 6000 QSOs. The
            // log therefore holds 6000 different calls, and the last 4000 QSOs repeat earlier
            // ones, such as G3A0 at i = 0 and i = 6000.
            q.receivedExchange.setCall(kPrefixes.at(i % kPrefixes.size()) + QStringLiteral("A%1").arg(i % 2000));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.receivedExchange.setInfo(kInfos.at(i % kInfos.size()));
            q.receivedExchange.setGrid(kGrids.at(i % kGrids.size()));
            q.sentExchange.setCall(QStringLiteral("G4XYZ"));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            // Every third QSO, starting with the first, sends an island reference; the others send
            // a dash.
            q.sentExchange.setInfo(i % 3 ? QStringLiteral("-") : QStringLiteral("EU005"));
            q.sentExchange.setGrid(QStringLiteral("IO91wm"));
            // Ten seconds apart, so the last QSO falls 99,990 s, or about 27.8 hours, after the
            // first and the log crosses midnight.
            q.timeStamp = QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC).addSecs(i * 10);
            q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
            // Every fourth QSO is SSB. Mode repeats after 4 and band after 5, so both modes occur
            // on each of the five bands.
            q.setMode(i % 4 ? QStringLiteral("CW") : QStringLiteral("SSB"));
            q.setTransmitFrequency(hfBands[i % 5]);
            // The list keeps its own copy, so the same q can be changed to CW and another
            // frequency for the next two lists. The three logs differ only in mode and frequency.
            hf.append(q);
            q.setMode(QStringLiteral("CW"));
            q.setTransmitFrequency(1830000);
            topBand.append(q);
            q.setTransmitFrequency(3530000);
            eighty.append(q);
        }
        // One line starting with #, then 3000 name and code pairs. A single arg() fills both %1
        // marks, padded to four digits: i = 7 gives "Amateur Radio Club Number 0007,C0007".
        clubFile = "#2026-01-15\n";
        for (int i = 0; i < 3000; ++i)
            clubFile += QStringLiteral("Amateur Radio Club Number %1,C%1\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    }

    std::shared_ptr<ContestRulesBase> rules(const char* cls, const char* contest)
    {
        return ContestBench::makeRules(&log, cls, contest);
    }
};

Setup& setup()
{
    // Built by the first benchmark body that runs and then shared, so the cost of making the logs
    // stays outside the timed loops.
    static Setup s;
    return s;
}

// The class and the contest name are separate because one class can serve several contests:
// UKEIDXContest appears below with an inside and an outside name.
struct Contest {
    const char* cls;
    const char* name;
};
const Contest kDXIn{"RSGBDXContestInUnitedKingdom", "RSGB DX Contest In UK"};
const Contest kUKEIIn{"UKEIDXContest", "UKEI DX Contest CW In UK/EI"};
const Contest kIOTA{"IOTA", "RSGB Islands On The Air Contest"};
const Contest kNFD{"RSGBNFD", "RSGB National Field Day"};
const Contest k160{"RSGB160mContest", "RSGB 160m Contest"};
const Contest kCommonwealth{"RSGBCommonwealthContest", "RSGB Commonwealth Contest"};
const Contest kUKEI{"UKEIDXContest", "UKEI DX Contest CW Outside UK/EI"};
const Contest kUKEICC{"UKEICC80m", "UKEICC 80m CW Contest"};

bool ready(benchmark::State& state, const Setup& s)
{
    return s.program.ready(state);
}

// Picks by class, not by contest name, and returns a reference into Setup, so no list is copied. A
// single-band contest added here needs its own case, or it gets the five-band log.
const QList<TransientQso>& qsosFor(const Setup& s, const Contest& contest)
{
    const QString cls = QString::fromUtf8(contest.cls);
    if (cls == QLatin1String("RSGB160mContest"))
        return s.topBand;
    if (cls == QLatin1String("UKEICC80m"))
        return s.eighty;
    return s.hf;
}

void BM_BonusPoints(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runBonusPoints(state, *rules, qsosFor(s, contest));
}
// The argument travels inside state. Keep it within the 10,000 QSOs each list holds.
BENCHMARK_CAPTURE(BM_BonusPoints, RSGB160, k160)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BonusPoints, Commonwealth, kCommonwealth)->Arg(5000)->Unit(benchmark::kMillisecond);

// What the log asks per QSO as it logs or rescores.
void BM_ContestHooks(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runHooks(state, *rules, qsosFor(s, contest));
}
BENCHMARK_CAPTURE(BM_ContestHooks, RSGBDXInUK, kDXIn)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, UKEIInside, kUKEIIn)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, IOTA, kIOTA)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ContestHooks, RSGBNFD, kNFD)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DistanceRescore(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    // The rules are made once, before the runner starts, so construction is not part of the
    // rescoring time.
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runPoints(state, *rules, qsosFor(s, contest));
}
BENCHMARK_CAPTURE(BM_DistanceRescore, UKEICC80m, kUKEICC)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CabrilloExport(benchmark::State& state, Contest contest)
{
    Setup& s = setup();
    if (!ready(state, s))
        return;
    const auto rules = s.rules(contest.cls, contest.name);
    ContestBench::runCabrilloExport(state, *rules, qsosFor(s, contest));
}
BENCHMARK_CAPTURE(BM_CabrilloExport, IOTA, kIOTA)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, UKEI, kUKEI)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CabrilloExport, RSGB160, k160)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reading a 3,000-line club file and publishing its table; then lookups, which take no lock.
void BM_LoadClubFile(benchmark::State& state)
{
    Setup& s = setup();
    const QString path = QDir(s.program.folder()).filePath(RSGBClubs::fileName());
    {
        // The inner scope closes the file, which flushes it, before the club list reads the same
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the club file");
            return;
        }
        file.write(s.clubFile);
    }
    RSGBClubs& clubs = RSGBClubs::sharedRSGBClubs();
    // The club list is shared by the whole process, so the path set here is cleared again at the
    // end.
    clubs.setFilePathForTesting(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(clubs.loadClubNamesFile());
    state.counters["clubs"] = double(clubs.rsgbClubCodes().size());
    clubs.setFilePathForTesting({});
}
BENCHMARK(BM_LoadClubFile)->Unit(benchmark::kMillisecond);

void BM_ClubLookups(benchmark::State& state)
{
    // Writes and loads its own file, so it also works when a filter leaves BM_LoadClubFile out.
    Setup& s = setup();
    const QString path = QDir(s.program.folder()).filePath(RSGBClubs::fileName());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the club file");
            return;
        }
        file.write(s.clubFile);
    }
    RSGBClubs& clubs = RSGBClubs::sharedRSGBClubs();
    clubs.setFilePathForTesting(path);
    // Loaded once before the loop, which leaves only the table access and the lookup in the
    // timing. The key C1234 stands on the generated line for i = 1234.
    clubs.loadClubNamesFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(clubs.table()->names.value(QStringLiteral("C1234")));
    clubs.setFilePathForTesting({});
}
BENCHMARK(BM_ClubLookups);

} // namespace
