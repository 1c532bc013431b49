// Speed of the Northeast to Canadian QSO-party rules on the real country file: the hooks of
// one QSO, rules construction (Tennessee's retitled county records included) and the rules'
// share of a rescore, bonus included.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    QString sentInfo;
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return sentInfo; }
    QString categorySentGrid() const override { return {}; }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QString categoryPower() const override { return QStringLiteral("QRP"); }
    QStringList logsQsoModeNames() const override
    {
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")};
    }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

struct Party {
    const char* cls;
    const char* name;
    const char* own;
    const char* sent;
    const RegionTable& (*counties)();
};
const RegionTable& prairiesDistricts()
{
    static const RegionTable table = [] {
        RegionTable t = Multipliers::albertaDistricts();
        t.insert(Multipliers::manitobaDistricts());
        t.insert(Multipliers::saskatchewanDistricts());
        return t;
    }();
    return table;
}
const Party kNewMexicoIn{"NewMexicoQsoPartyInNewMexico", "New Mexico QSO Party In New Mexico", "K5XYZ", "SFE",
                         &UnitedStatesCounties::newMexicoCounties};
const Party kTennesseeIn{"TennesseeQsoPartyInTennessee", "Tennessee QSO Party In Tennessee", "W4XYZ", "ANDE",
                         &UnitedStatesCounties::tennesseeCounties};
const Party kNorthCarolinaIn{"NorthCarolinaQsoPartyInNorthCarolina", "North Carolina QSO Party In North Carolina", "W4XYZ",
                             "WAK", &UnitedStatesCounties::northCarolinaCounties};
const Party kCanadianPrairiesIn{"CanadianPrairiesQsoPartyInCP", "Canadian Prairies QSO Party In CP", "VE5XYZ", "RGQ",
                                &prairiesDistricts};
const Party kNevadaOut{"NevadaQsoPartyOutsideNevada", "Nevada QSO Party Outside Nevada", "W1XYZ", "MA",
                       &UnitedStatesCounties::nevadaCounties};
const Party kNevadaIn{"NevadaQsoPartyInNevada", "Nevada QSO Party In Nevada", "K7XYZ", "NVCLA",
                      &UnitedStatesCounties::nevadaCounties};
const Party kOntarioIn{"OntarioQsoPartyInOntario", "Ontario QSO Party In Ontario", "VE3XYZ", "TOR",
                       &Multipliers::ontarioCounties};

struct Setup {
    QTemporaryDir dir;
    Countries countryFile;
    bool haveCountries = false;
    BenchLog log;

    Setup()
    {
        static int argc = 1;
        static char name[] = "qso_parties_iii_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        UserDefaults::useSettingsFile(dir.path() + QStringLiteral("/settings.conf"));
        AppFolders::setApplicationSupportFolderForTesting(dir.path());
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        if (QFile::exists(cty) && countryFile.loadDatabaseFromPath(cty)) {
            haveCountries = true;
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countryFile));
        }
        ContestInformation::sharedContestInformation();
    }

    std::shared_ptr<ContestRulesBase> rules(const Party& party)
    {
        log.sentCall = QString::fromUtf8(party.own);
        log.sentInfo = QString::fromUtf8(party.sent);
        const auto c = RulesRegistry::classNamed(QString::fromUtf8(party.cls));
        return c ? c->create(&log, QString::fromUtf8(party.name)) : nullptr;
    }

    // A log of n QSOs a station of the party might make: the party's counties, states,
    // provinces, mobiles, Hawaii and DX, on five bands and three modes, sent from a handful
    // of counties.
    static QList<TransientQso> qsos(const Party& party, qsizetype n)
    {
        const QStringList counties = party.counties().keys();
        static const QStringList states{"MA", "TX", "NY", "CA", "OH", "ON", "BC", "MD", "SK", "HI"};
        static const QStringList prefixes{"W1", "K4", "VE5", "N7", "VE3", "DL1", "JA1", "W4", "KH6", "VE4"};
        static const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        static const QStringList modes{"CW", "SSB", "CW", "Data"};
        const QStringList sentCounties = counties.mid(0, 4);
        QList<TransientQso> list;
        list.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            TransientQso q;
            q.setTransmitFrequency(bands[i % 5]);
            q.setMode(modes.at(i % modes.size()));
            const QString prefix = prefixes.at(i % prefixes.size());
            QString call = prefix + QStringLiteral("A%1").arg(i % 4000);
            if (i % 23 == 0)
                call += QStringLiteral("/M");
            q.receivedExchange.setCall(call);
            q.receivedExchange.setReport(QStringLiteral("599"));
            if (prefix == QLatin1String("DL1") || prefix == QLatin1String("JA1"))
                q.receivedExchange.setInfo(prefix.left(2));
            else if (i % 3 == 0)
                q.receivedExchange.setInfo(states.at(i % states.size()));
            else
                q.receivedExchange.setInfo(counties.at(i % counties.size()));
            q.sentExchange.setCall(QString::fromUtf8(party.own));
            q.sentExchange.setInfo(sentCounties.at((i / 7) % sentCounties.size()));
            list.append(q);
        }
        return list;
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

bool ready(benchmark::State& state)
{
    if (setup().haveCountries)
        return true;
    state.SkipWithError("the shared cty.dat is missing");
    return false;
}

// Info kind, validity, region code and dupe key of one QSO.
void BM_PartyHooks(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    const auto rules = setup().rules(party);
    const QList<TransientQso> qsos = Setup::qsos(party, 64);
    qsizetype i = 0;
    for (auto _ : state) {
        const TransientQso& q = qsos.at(i++ % qsos.size());
        benchmark::DoNotOptimize(rules->infoKind(q));
        benchmark::DoNotOptimize(rules->infoIsValid(q));
        if (rules->couldBeRegionMultiplier(q))
            benchmark::DoNotOptimize(rules->regionMultiplierCode(q));
        benchmark::DoNotOptimize(rules->qsoHash(q));
    }
}
BENCHMARK_CAPTURE(BM_PartyHooks, CanadianPrairiesIn, kCanadianPrairiesIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, NevadaOut, kNevadaOut)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, OntarioIn, kOntarioIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, TennesseeIn, kTennesseeIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRulesConstruction(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup().rules(party));
}
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, OntarioIn, kOntarioIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, NevadaIn, kNevadaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, TennesseeIn, kTennesseeIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, CanadianPrairiesIn, kCanadianPrairiesIn)->Unit(benchmark::kMicrosecond);

// The rules' share of a rescore: validity, points, dupe key, multiplier codes and keys of
// every QSO, then the bonus over the counted QSOs.
void BM_PartyRescore(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    const auto rules = setup().rules(party);
    const QList<TransientQso> qsos = Setup::qsos(party, qsizetype(state.range(0)));
    QList<const TransientQso*> counted;
    counted.reserve(qsos.size());
    for (auto _ : state) {
        qint64 points = 0;
        counted.clear();
        for (const TransientQso& q : qsos) {
            if (!rules->maybeViable(q) || !rules->infoIsValid(q))
                continue;
            points += rules->qsoPoints(q);
            benchmark::DoNotOptimize(rules->qsoHash(q));
            if (rules->couldBeCountryMultiplier(q))
                benchmark::DoNotOptimize(rules->countryMultiplierHash(q));
            if (rules->couldBeRegionMultiplier(q))
                benchmark::DoNotOptimize(rules->regionMultiplierHash(q));
            counted.append(&q);
        }
        points += rules->bonusPoints(counted);
        benchmark::DoNotOptimize(points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_PartyRescore, NewMexicoIn, kNewMexicoIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, TennesseeIn, kTennesseeIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, NorthCarolinaIn, kNorthCarolinaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// New Mexico's county activation bonus alone over the QSOs of a log.
void BM_NewMexicoCountyBonus(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto rules = setup().rules(kNewMexicoIn);
    const QList<TransientQso> qsos = Setup::qsos(kNewMexicoIn, qsizetype(state.range(0)));
    QList<const TransientQso*> pointers;
    for (const TransientQso& q : qsos)
        pointers.append(&q);
    for (auto _ : state)
        benchmark::DoNotOptimize(rules->bonusPoints(pointers));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NewMexicoCountyBonus)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
