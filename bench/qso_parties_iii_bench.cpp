// Speed of the Northeast to Canadian QSO-party rules on the real country file: the hooks of
// one QSO, rules construction (Tennessee's retitled county records included) and the rules'
// share of a rescore, bonus included.
#include "contest/regions/Multipliers.h"
#include "party_bench_support.h"

namespace {

using PartyBench::Party;

// Joins three province tables into one, because a Party takes a single function for its counties.
// t is a copy, so the inserts leave the Alberta table unchanged. The static is filled on the first
// call, and later calls return the same table.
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
// Each party holds the address of its county function and not a table, so defining these constants
// builds no table. partyQsos calls the function when it makes a log.
const Party kNewMexicoIn{"NewMexicoQsoPartyInNewMexico", "New Mexico QSO Party In New Mexico", "K5XYZ", "SFE",
                         &UnitedStatesCounties::newMexicoCounties};
const Party kTennesseeIn{"TennesseeQsoPartyInTennessee", "Tennessee QSO Party In Tennessee", "W4XYZ", "ANDE",
                         &UnitedStatesCounties::tennesseeCounties};
const Party kNorthCarolinaIn{"NorthCarolinaQsoPartyInNorthCarolina", "North Carolina QSO Party In North Carolina", "W4XYZ",
                             "WAK", &UnitedStatesCounties::northCarolinaCounties};
const Party kCanadianPrairiesIn{"CanadianPrairiesQsoPartyInCP", "Canadian Prairies QSO Party In CP", "VE5XYZ", "RGQ",
                                &prairiesDistricts};
// The own station is outside, but the table is still Nevada's, because it supplies the counties
// received from the other stations.
const Party kNevadaOut{"NevadaQsoPartyOutsideNevada", "Nevada QSO Party Outside Nevada", "W1XYZ", "MA",
                       &UnitedStatesCounties::nevadaCounties};
const Party kNevadaIn{"NevadaQsoPartyInNevada", "Nevada QSO Party In Nevada", "K7XYZ", "NVCLA",
                      &UnitedStatesCounties::nevadaCounties};
const Party kOntarioIn{"OntarioQsoPartyInOntario", "Ontario QSO Party In Ontario", "VE3XYZ", "TOR",
                       &Multipliers::ontarioCounties};

// A log of n QSOs a station of the party might make: the party's counties, states,
// provinces, mobiles, Hawaii and DX, on five bands and three modes, sent from a handful
// of counties.
QList<TransientQso> partyQsos(const Party& party, qsizetype n)
{
    // The list must not be empty: its size is a divisor below, and so is the size of sentCounties.
    const QStringList counties = party.counties().keys();
    static const QStringList states{"MA", "TX", "NY", "CA", "OH", "ON", "BC", "MD", "SK", "HI"};
    static const QStringList prefixes{"W1", "K4", "VE5", "N7", "VE3", "DL1", "JA1", "W4", "KH6", "VE4"};
    static const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
    static const QStringList modes{"CW", "SSB", "CW", "Data"};
    // mid stops at the end of the list, so a table with fewer than four counties simply gives a
    // shorter list. The index below therefore uses the real size, not 4.
    const QStringList sentCounties = counties.mid(0, 4);
    QList<TransientQso> list;
    list.reserve(n);
    // For i = 7 the QSO is W4A7 on 14035000 in Data. It is neither DX nor a multiple of 3, so the
    // info received is a county, and 7 / 7 = 1 picks the second sent county.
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
        // The test uses the prefix and not the finished call, so /M has no effect on it. The info
        // becomes DL or JA.
        if (prefix == QLatin1String("DL1") || prefix == QLatin1String("JA1"))
            q.receivedExchange.setInfo(prefix.left(2));
        else if (i % 3 == 0)
            q.receivedExchange.setInfo(states.at(i % states.size()));
        else
            q.receivedExchange.setInfo(counties.at(i % counties.size()));
        q.sentExchange.setCall(QString::fromUtf8(party.own));
        // The own station changes county every seven QSOs. With four counties, QSOs 0 to 6 come
        // from the first, 7 to 13 from the second, and QSO 28 is back in the first.
        q.sentExchange.setInfo(sentCounties.at((i / 7) % sentCounties.size()));
        list.append(q);
    }
    return list;
}


PartyBench::Environment& env()
{
    static PartyBench::Environment e("qso_parties_iii_bench");
    // Sets the power once, on the first call. e is declared above it and so is already built when
    // the lambda runs. The setting then holds for all the benchmarks that use env().
    static const bool configured = [] {
        e.log.power = QStringLiteral("QRP");
        return true;
    }();
    Q_UNUSED(configured);
    return e;
}

void BM_PartyHooks(benchmark::State& state, Party party)
{
    // Passing partyQsos lets the shared helper work on this file's own mix of QSOs.
    PartyBench::hooks(state, env(), party, &partyQsos);
}
BENCHMARK_CAPTURE(BM_PartyHooks, CanadianPrairiesIn, kCanadianPrairiesIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, NevadaOut, kNevadaOut)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, OntarioIn, kOntarioIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, TennesseeIn, kTennesseeIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRulesConstruction(benchmark::State& state, Party party)
{
    PartyBench::construction(state, env(), party);
}
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, OntarioIn, kOntarioIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, NevadaIn, kNevadaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, TennesseeIn, kTennesseeIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, CanadianPrairiesIn, kCanadianPrairiesIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRescore(benchmark::State& state, Party party)
{
    PartyBench::rescore(state, env(), party, &partyQsos);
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
    // The party is fixed here, so a plain BENCHMARK with two log sizes is enough and no capture is
    // needed.
    PartyBench::bonus(state, env(), kNewMexicoIn, &partyQsos);
}
BENCHMARK(BM_NewMexicoCountyBonus)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
