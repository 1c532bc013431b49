// Speed of the QSO parties of the West, the Great Lakes, the Plains, the South-central states
// and the Midwest on the real country file: the hooks of one QSO, rules construction, the
// rules' share of a rescore (bonus included) and Oklahoma's county-activation bonus alone.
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
    QStringList logsQsoModeNames() const override
    {
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data")};
    }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
    QString categoryPower() const override { return QStringLiteral("Low"); }
};

struct Party {
    const char* cls;
    const char* name;
    const char* own;
    const RegionTable& (*counties)();
};
const Party kArizonaIn{"ArizonaQsoPartyInArizona", "Arizona QSO Party In Arizona", "W7XYZ",
                       &UnitedStatesCounties::arizonaCounties};
const Party kCaliforniaIn{"CaliforniaQsoPartyInCalifornia", "California QSO Party In California", "N6XYZ",
                          &UnitedStatesCounties::californiaCounties};
const Party kColoradoIn{"ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", "W0XYZ",
                        &UnitedStatesCounties::coloradoCounties};
const Party kKentuckyIn{"KentuckyQsoPartyInKentucky", "Kentucky QSO Party In Kentucky", "W4XYZ",
                        &UnitedStatesCounties::kentuckyCounties};
const Party kMichiganIn{"MichiganQsoPartyInMichigan", "Michigan QSO Party In Michigan", "W8XYZ",
                        &UnitedStatesCounties::michiganCounties};
const Party kOklahomaIn{"OklahomaQsoPartyInOklahoma", "Oklahoma QSO Party In Oklahome", "W5XYZ",
                        &UnitedStatesCounties::oklahomaCounties};
const Party kWisconsinIn{"WisconsinQsoPartyInWisconsin", "Wisconsin QSO Party In Wisconsin", "W9XYZ",
                         &UnitedStatesCounties::wisconsinCounties};

struct Setup {
    QTemporaryDir dir;
    Countries countryFile;
    bool haveCountries = false;
    BenchLog log;

    Setup()
    {
        static int argc = 1;
        static char name[] = "qso_parties_west_bench";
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
        log.sentInfo = party.counties().cbegin().key();
        const auto c = RulesRegistry::classNamed(QString::fromUtf8(party.cls));
        return c ? c->create(&log, QString::fromUtf8(party.name)) : nullptr;
    }

    // A log of n QSOs an inside station of the party might make: its counties, states,
    // provinces, mobiles and DX on five bands and three modes, sent from eight of its counties.
    static QList<TransientQso> qsos(const Party& party, qsizetype n)
    {
        const QStringList counties = party.counties().keys();
        static const QStringList states{"MA", "TX", "NY", "OH", "ON", "BC", "MD", "DC"};
        static const QStringList prefixes{"W1", "K4", "N7", "K0", "VE3", "DL1", "JA1", "W5"};
        static const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        static const QStringList modes{"CW", "SSB", "CW", "FSK"};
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
            q.receivedExchange.setName(QStringLiteral("JOE"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            if (prefix == QLatin1String("DL1") || prefix == QLatin1String("JA1"))
                q.receivedExchange.setInfo(prefix.left(2));
            else if (i % 3 == 0)
                q.receivedExchange.setInfo(states.at(i % states.size()));
            else
                q.receivedExchange.setInfo(counties.at(i % counties.size()));
            q.sentExchange.setCall(QString::fromUtf8(party.own));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.sentExchange.setInfo(counties.at((i / 100) % 8));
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
BENCHMARK_CAPTURE(BM_PartyHooks, CaliforniaIn, kCaliforniaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, ArizonaIn, kArizonaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, WisconsinIn, kWisconsinIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, KentuckyIn, kKentuckyIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRulesConstruction(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup().rules(party));
}
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, MichiganIn, kMichiganIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, OklahomaIn, kOklahomaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, ColoradoIn, kColoradoIn)->Unit(benchmark::kMicrosecond);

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
        rules->resetOtherMultipliers();
        for (const TransientQso& q : qsos) {
            if (!rules->maybeViable(q) || !rules->infoIsValid(q))
                continue;
            points += rules->qsoPoints(q);
            benchmark::DoNotOptimize(rules->qsoHash(q));
            if (rules->couldBeCountryMultiplier(q))
                benchmark::DoNotOptimize(rules->countryMultiplierHash(q));
            if (rules->couldBeRegionMultiplier(q))
                benchmark::DoNotOptimize(rules->regionMultiplierHash(q));
            if (rules->couldBeOtherMultiplier(q))
                benchmark::DoNotOptimize(rules->otherMultiplierHash(q));
            counted.append(&q);
        }
        points += rules->bonusPoints(counted);
        benchmark::DoNotOptimize(points);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_PartyRescore, OklahomaIn, kOklahomaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, ColoradoIn, kColoradoIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, KentuckyIn, kKentuckyIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Oklahoma's county-activation bonus alone: one pass over the counted QSOs.
void BM_PartyBonus(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    const auto rules = setup().rules(party);
    const QList<TransientQso> qsos = Setup::qsos(party, qsizetype(state.range(0)));
    QList<const TransientQso*> counted;
    for (const TransientQso& q : qsos)
        counted.append(&q);
    for (auto _ : state)
        benchmark::DoNotOptimize(rules->bonusPoints(counted));
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_PartyBonus, OklahomaIn, kOklahomaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
