// Speed of the rules framework on the paths every QSO takes, with the real country file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesServices.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

// A log with fixed answers: no station names, and no call counted as worked or as a rover.
class BenchLog : public RulesLogContext {
public:
    QString categorySentCall() const override { return QStringLiteral("N2QXZ"); }
    QString categorySentInfo() const override { return QStringLiteral("NY"); }
    QString categorySentGrid() const override { return QStringLiteral("FN31"); }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override { return {QStringLiteral("CW"), QStringLiteral("SSB")}; }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// History with two tables: free texts by call and key, and exchange infos by call and kind. The
// number of calls is chosen by the benchmark that installs it.
class BenchHistory : public ExchangeHistoryLookup {
public:
    explicit BenchHistory(int calls)
    {
        for (int i = 0; i < calls; ++i) {
            // For i = 4567 this gives K7AB4567, the call BM_RulesGuesses looks up, so the history
            // must be built with more than 4567 calls for that lookup to hit.
            const QString call = QStringLiteral("K%1AB%2").arg(i % 10).arg(i);
            texts[call] = {{QStringLiteral("Name"), QStringLiteral("OP%1").arg(i)},
                           {QStringLiteral("ITUZone"), QStringLiteral("8")},
                           {QStringLiteral("Grid"), QStringLiteral("FN31pr")}};
            infos[call] = {{QStringLiteral("InfoKindState"), QStringLiteral("NY")}};
        }
    }
    // An unknown call yields an empty inner table and an unknown key an empty string, so a miss at
    // either level ends in empty text.
    QString storedText(const QString& call, const QString& key) const override { return texts.value(call).value(key); }
    std::optional<QString> storedInfo(const QString& call, const QString& kind) const override
    {
        auto c = infos.constFind(call);
        // Tests for the kind before reading it, because value() alone would turn a missing kind
        // into an empty string instead of nullopt.
        if (c == infos.cend() || !c->contains(kind))
            return std::nullopt;
        return c->value(kind);
    }
    QHash<QString, QHash<QString, QString>> texts;
    QHash<QString, QHash<QString, QString>> infos;
};

// One process-wide set-up: settings in a temporary folder, the country file read in place.
struct Setup {
    QTemporaryDir dir;
    BenchLog log;
    std::shared_ptr<ContestRulesBase> rules;
    bool haveCountries = false;
    // CountryFileLookup is given this object's address, so it has to stay alive while the country
    // service is in use; the static Setup sees to that.
    Countries countryFile;

    Setup()
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as the
        // application does.
        static int argc = 1;
        static char name[] = "contest_rules_bench";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        // Redirected before the rules are created, so that settings and application files go to
        // the temporary folder instead of the user's own.
        UserDefaults::useSettingsFile(dir.path() + QStringLiteral("/settings.conf"));
        AppFolders::setApplicationSupportFolderForTesting(dir.path());
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        if (QFile::exists(cty) && countryFile.loadDatabaseFromPath(cty)) {
            haveCountries = true;
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countryFile));
        }
        ContestInformation::sharedContestInformation();
        rules = ContestRulesBase::create(&log, QStringLiteral("Generic Info Contest"));
        // Every country the service lists becomes a multiplier, keyed by its code. This needs the
        // country service installed above.
        auto countries = std::make_shared<CountryTable>();
        for (const MultiplierInfoPtr& c : RulesServices::countries()->countries(0))
            countries->insert(c->code, c);
        rules->setCountryMultipliers(countries);
        rules->setHasZoneMultipliers(true);
        rules->setHasPrefixMultipliers(true);
        // NY is among the three regions, so the received info of sampleQso names one of them.
        rules->setRegionMultipliers(std::make_shared<RegionTable>(RegionTables::build(
            {{u"NY", u"New York", nullptr}, {u"NJ", u"New Jersey", nullptr}, {u"CT", u"Connecticut", nullptr}})));
        rules->setQsosArePerBand(true);
        rules->setQsosArePerMode(true);
        rules->setMultipliersArePerBand(true);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// A complete CW contact in which only the call varies, so differences between benchmarks come from
// the call and the hooks asked.
TransientQso sampleQso(const QString& call)
{
    TransientQso q;
    q.setTransmitFrequency(14025000);
    q.setMode(QStringLiteral("CW"));
    q.receivedExchange.setCall(call);
    q.receivedExchange.setReport(QStringLiteral("599"));
    q.receivedExchange.setInfo(QStringLiteral("NY"));
    q.sentExchange.setCall(QStringLiteral("N2QXZ"));
    q.sentExchange.setReport(QStringLiteral("599"));
    q.sentExchange.setInfo(QStringLiteral("NJ"));
    return q;
}

void BM_RulesKeys(benchmark::State& state)
{
    Setup& s = setup();
    // SkipWithError doesn't leave the function. The lines up to the loop still run, and the loop
    // then makes no passes.
    if (!s.haveCountries)
        state.SkipWithError("no country file");
    const TransientQso q = sampleQso(QStringLiteral("K1ABC/3"));
    const ContestRulesBase& r = *s.rules;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.qsoHash(q));
        benchmark::DoNotOptimize(r.countryMultiplierHash(q));
        // Setup switches on country, prefix, region and zone multipliers but neither locator nor
        // other ones, so these two keys are asked for only when the rules say they apply.
        if (r.couldBeLocatorMultiplier(q))
            benchmark::DoNotOptimize(r.locatorMultiplierHash(q));
        if (r.couldBeOtherMultiplier(q))
            benchmark::DoNotOptimize(r.otherMultiplierHash(q));
        benchmark::DoNotOptimize(r.prefixMultiplierHash(q));
        benchmark::DoNotOptimize(r.regionMultiplierHash(q));
        benchmark::DoNotOptimize(r.zoneMultiplierHash(q));
    }
}
BENCHMARK(BM_RulesKeys);

void BM_RulesValidation(benchmark::State& state)
{
    Setup& s = setup();
    const TransientQso q = sampleQso(QStringLiteral("DL1ABC"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.rules->maybeViable(q));
        benchmark::DoNotOptimize(s.rules->isExchangeComplete(q));
    }
}
BENCHMARK(BM_RulesValidation);

void BM_RulesGuesses(benchmark::State& state)
{
    Setup& s = setup();
    RulesServices::setExchangeHistory(std::make_shared<BenchHistory>(10000));
    // The rules object is shared by the benchmarks in this file, so the field tags changed here
    // are set again after the loop and the history is taken out.
    s.rules->setActiveQsoEntryFieldTags({0, 1, 2, 6, 10, 11, 12});
    const TransientQso q = sampleQso(QStringLiteral("K7AB4567"));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.rules->guessesForQso(q));
    s.rules->setActiveQsoEntryFieldTags({0, 10, 11, 2});
    RulesServices::setExchangeHistory(nullptr);
}
BENCHMARK(BM_RulesGuesses);

void BM_CabrilloLines(benchmark::State& state)
{
    Setup& s = setup();
    QList<TransientQso> qsos;
    for (int i = 0; i < 10000; ++i)
        qsos.append(sampleQso(QStringLiteral("K%1XY%2").arg(i % 10).arg(i)));
    for (auto _ : state) {
        QString text;
        // Room for 82 characters a line, 820,000 in all, keeps the string from growing repeatedly
        // as lines are added. A new string is made in each pass, so its allocation is part of the
        // time.
        text.reserve(10000 * 82);
        for (const TransientQso& q : qsos)
            s.rules->appendCabrillo(text, q);
        benchmark::DoNotOptimize(text);
    }
    // Counts lines rather than passes: 10,000 items for each pass, reported as lines per second.
    state.SetItemsProcessed(state.iterations() * qsos.size());
}
BENCHMARK(BM_CabrilloLines)->Unit(benchmark::kMillisecond);

} // namespace
