// Speed of the QSO-party rules on the real country file: the hooks of one QSO, rules
// construction, the merged county table of the New England weekend, the rules' share of a
// rescore (bonus included) and reading the bonus-station file.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "contest_bench_support.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "model/Countries.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace {

// Answers what the rules ask about the user's own station. Only the call and info vary, and they
// are public so that Setup::rules can set them for a party. The grid is empty, the band is All,
// and no call counts as worked or as a rover.
class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    QString sentInfo = QStringLiteral("MEPIS");
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return sentInfo; }
    QString categorySentGrid() const override { return {}; }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QStringList logsQsoModeNames() const override
    {
        return {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")};
    }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// cls is looked up in the registry, and its first letters also pick the county table; name goes to
// create; own and sent fill both the log and the sent exchange. The pointers refer to string
// literals, so the copies passed by value into the benchmarks stay valid.
struct Party {
    const char* cls;
    const char* name;
    const char* own;
    const char* sent;
};
const Party kGeneric{"GenericQsoParty", "Generic QSO Party", "W1XYZ", "MA"};
const Party kFloridaIn{"FloridaQsoPartyInFlorida", "Florida QSO Party In Florida", "W4XYZ", "ORA"};
const Party kNEQPIn{"NewEnglandQsoPartyInNewEngland", "New England QSO Party In New England", "W1XYZ", "MEPIS"};
const Party kSeventhIn{"SeventhCallAreaQsoPartyInW7", "Seventh Call Area QSO Party In W7", "W7XYZ", "WAKNG"};
const Party kVirginiaIn{"VirginiaQsoPartyInVirginia", "Virginia QSO Party In Virginia", "W4XYZ", "FFX"};

struct Setup {
    ContestBench::Program program{"qso_parties_bench"};
    BenchLog log;

    Setup()
    {
        // The result is dropped. Calling it here means that any work done on first use falls
        // before a timed loop.
        ContestInformation::sharedContestInformation();
    }

    // Fills the shared log before create, which gets a pointer to that log and may read the call
    // and info. A later call for another party overwrites both, so rules of two parties must not
    // be used side by side. A class name the registry doesn't know gives a null pointer.
    std::shared_ptr<ContestRulesBase> rules(const Party& party)
    {
        log.sentCall = QString::fromUtf8(party.own);
        log.sentInfo = QString::fromUtf8(party.sent);
        const auto c = RulesRegistry::classNamed(QString::fromUtf8(party.cls));
        return c ? c->create(&log, QString::fromUtf8(party.name)) : nullptr;
    }

    // A log of n QSOs a station of the party might make: the party's counties, states,
    // provinces, mobiles and DX, on five bands and three modes.
    static QList<TransientQso> qsos(const Party& party, qsizetype n)
    {
        const QString cls = QString::fromUtf8(party.cls);
        QStringList counties;
        // The New England and Seventh Call Area parties both reach the last branch and draw on
        // both tables, one key list after the other.
        if (cls.startsWith(QLatin1String("Virginia")))
            counties = UnitedStatesCounties::virginiaCounties().keys();
        else if (cls.startsWith(QLatin1String("Florida")))
            counties = UnitedStatesCounties::floridaCounties().keys();
        else
            counties = UnitedStatesCounties::seventhCallAreaCounties().keys() + UnitedStatesCounties::neqpCounties().keys();
        static const QStringList states{"MA", "TX", "NY", "CA", "OH", "ON", "BC", "MD"};
        static const QStringList prefixes{"W1", "K4", "N7", "K4", "VE3", "DL1", "JA1", "W4"};
        static const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
        static const QStringList modes{"CW", "SSB", "CW", "Data"};
        QList<TransientQso> list;
        list.reserve(n);
        // Every field follows from i, n and the party. For i = 3 the QSO is K4A3 on 21035000 in
        // Data, and since 3 divides by 3 the info is states[3], CA. For i = 23 the call is W4A23/M
        // and the info is a county.
        for (qsizetype i = 0; i < n; ++i) {
            TransientQso q;
            q.setTransmitFrequency(bands[i % 5]);
            q.setMode(modes.at(i % modes.size()));
            // Calls repeat after 4,000 QSOs, and as 4,000 is a multiple of 8, 5 and 4, prefix,
            // band and mode repeat with them. QSO 4001 is K4A1 on 7030000 in SSB, just like QSO 1,
            // so the larger logs contain repeats.
            QString call = prefixes.at(i % prefixes.size()) + QStringLiteral("A%1").arg(i % 4000);
            if (i % 23 == 0)
                call += QStringLiteral("/M");
            q.receivedExchange.setCall(call);
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(QString::number(i + 1));
            const QString prefix = prefixes.at(i % prefixes.size());
            if (prefix == QLatin1String("DL1") || prefix == QLatin1String("JA1"))
                q.receivedExchange.setInfo(QStringLiteral("DX"));
            else if (i % 3 == 0)
                q.receivedExchange.setInfo(states.at(i % states.size()));
            else
                q.receivedExchange.setInfo(counties.at(i % counties.size()));
            q.sentExchange.setCall(QString::fromUtf8(party.own));
            q.sentExchange.setSerial(QString::number(i + 1));
            // The own station moves halfway through: with n = 1000, QSOs 0 to 499 send the party's
            // info and 500 to 999 send ARL.
            q.sentExchange.setInfo(i < n / 2 ? QString::fromUtf8(party.sent) : QStringLiteral("ARL"));
            list.append(q);
        }
        return list;
    }
};

Setup& setup()
{
    // A function static is built on first use, after main has started, and not while the
    // benchmarks are being registered.
    static Setup s;
    return s;
}

bool ready(benchmark::State& state)
{
    return setup().program.ready(state);
}

// Info kind, validity, region code and dupe key of one QSO.
void BM_PartyHooks(benchmark::State& state, Party party)
{
    // This call also builds the shared Setup if needed, which keeps that cost out of the timed
    // loop.
    if (!ready(state))
        return;
    const auto rules = setup().rules(party);
    const QList<TransientQso> qsos = Setup::qsos(party, 64);
    qsizetype i = 0;
    for (auto _ : state) {
        // Each iteration handles one QSO and cycles through the 64, so the time is a mean over the
        // mix. Three of them are mobiles (0, 23 and 46) and sixteen are DX.
        const TransientQso& q = qsos.at(i++ % qsos.size());
        benchmark::DoNotOptimize(rules->infoKind(q));
        benchmark::DoNotOptimize(rules->infoIsValid(q));
        if (rules->couldBeRegionMultiplier(q))
            benchmark::DoNotOptimize(rules->regionMultiplierCode(q));
        benchmark::DoNotOptimize(rules->qsoHash(q));
    }
}
BENCHMARK_CAPTURE(BM_PartyHooks, FloridaIn, kFloridaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, NEQPIn, kNEQPIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, SeventhCallAreaIn, kSeventhIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, VirginiaIn, kVirginiaIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRulesConstruction(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    // Besides create, each iteration times the registry lookup, the string conversions and the
    // destruction of the temporary rules object.
    for (auto _ : state)
        benchmark::DoNotOptimize(setup().rules(party));
}
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, Generic, kGeneric)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, NEQPIn, kNEQPIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, VirginiaIn, kVirginiaIn)->Unit(benchmark::kMicrosecond);

void BM_MergedCountyTable(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DefinitionSupport::joinedTables(
            {&UnitedStatesCounties::seventhCallAreaCounties(), &UnitedStatesCounties::neqpCounties(),
             &UnitedStatesCounties::indianaCounties(), &UnitedStatesCounties::delawareCounties()}));
}
BENCHMARK(BM_MergedCountyTable)->Unit(benchmark::kMicrosecond);

// The rules' share of a rescore: validity, points, dupe key, multiplier codes and keys of
// every QSO, then the bonus over the counted QSOs.
void BM_PartyRescore(benchmark::State& state, Party party)
{
    if (!ready(state))
        return;
    const auto rules = setup().rules(party);
    const QList<TransientQso> qsos = Setup::qsos(party, qsizetype(state.range(0)));
    // Holds pointers into qsos, which is const and lives until the benchmark ends. Space is
    // reserved once for the case that every QSO counts.
    QList<const TransientQso*> counted;
    counted.reserve(qsos.size());
    for (auto _ : state) {
        qint64 points = 0;
        // Without this, the bonus would also cover the QSOs of earlier passes.
        counted.clear();
        for (const TransientQso& q : qsos) {
            // A rejected QSO earns no points and stays out of the bonus list. Repeats are not
            // dropped: the hash is computed but not compared, so a second contact with the same
            // key scores again.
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
    // Supplies the N that Complexity(oN) needs to fit the times of the three sizes to a straight
    // line.
    state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(BM_PartyRescore, NEQPIn, kNEQPIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, VirginiaIn, kVirginiaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A bonus file naming a station for every slot of every contest: 49 entries, the Club
// Championship's a call suffix.
void BM_BonusStationFile(benchmark::State& state)
{
    QJsonObject parties;
    // Runs on across contests, so their calls differ: 0 gives w0bA and 27 gives w7bB, and a digit
    // and letter pair returns only after 130. At the end it is the total number of calls written.
    int serial = 0;
    const QHash<QString, int>& counts = QsoPartyBonusStations::slotCounts();
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const bool suffix =
            QsoPartyBonusStations::entryKind(it.key()) == QsoPartyBonusStations::EntryKind::CallSuffix;
        QJsonArray calls;
        // Full calls mix lower and upper case and end in a space, so the parser does not get tidy
        // upper-case input. A suffix entry is a digit followed by rs, such as 3rs.
        for (int i = 0; i < it.value(); ++i, ++serial)
            calls.append(suffix ? QStringLiteral("%1rs").arg(serial % 10)
                                : QStringLiteral("w%1b%2 ").arg(serial % 10).arg(QChar('A' + serial % 26)));
        parties.insert(it.key(), calls);
    }
    // Serialised once, ahead of the loop, so only parse is timed, and on bytes in memory.
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("format"), 1}, {QStringLiteral("parties"), parties}}).toJson();
    for (auto _ : state) {
        const auto parsed = QsoPartyBonusStations::parse(bytes, QStringLiteral("bonus.json"));
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["calls"] = serial;
}
BENCHMARK(BM_BonusStationFile)->Unit(benchmark::kMicrosecond);

} // namespace
