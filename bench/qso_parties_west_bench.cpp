// Speed of the QSO parties of the West, the Great Lakes, the Plains, the South-central states
// and the Midwest on the real country file: the hooks of one QSO, rules construction, the
// rules' share of a rescore (bonus included) and Oklahoma's county-activation bonus alone.
#include "party_bench_support.h"

namespace {

using PartyBench::Party;

// sent is null for the parties here: partyQsos never reads it and takes the sent info from the
// county table instead.
const Party kArizonaIn{"ArizonaQsoPartyInArizona", "Arizona QSO Party In Arizona", "W7XYZ", nullptr,
                       &UnitedStatesCounties::arizonaCounties};
const Party kCaliforniaIn{"CaliforniaQsoPartyInCalifornia", "California QSO Party In California", "N6XYZ", nullptr,
                          &UnitedStatesCounties::californiaCounties};
const Party kColoradoIn{"ColoradoQsoPartyInColorado", "Colorado QSO Party In Colorado", "W0XYZ", nullptr,
                        &UnitedStatesCounties::coloradoCounties};
const Party kKentuckyIn{"KentuckyQsoPartyInKentucky", "Kentucky QSO Party In Kentucky", "W4XYZ", nullptr,
                        &UnitedStatesCounties::kentuckyCounties};
const Party kMichiganIn{"MichiganQsoPartyInMichigan", "Michigan QSO Party In Michigan", "W8XYZ", nullptr,
                        &UnitedStatesCounties::michiganCounties};
const Party kOklahomaIn{"OklahomaQsoPartyInOklahoma", "Oklahoma QSO Party In Oklahome", "W5XYZ", nullptr,
                        &UnitedStatesCounties::oklahomaCounties};
const Party kWisconsinIn{"WisconsinQsoPartyInWisconsin", "Wisconsin QSO Party In Wisconsin", "W9XYZ", nullptr,
                         &UnitedStatesCounties::wisconsinCounties};

// A log of n QSOs an inside station of the party might make: its counties, states,
// provinces, mobiles and DX on five bands and three modes, sent from eight of its counties.
QList<TransientQso> partyQsos(const Party& party, qsizetype n)
{
    // The table must hold at least eight counties, because the sent info below indexes the first
    // eight without looking at the size.
    const QStringList counties = party.counties().keys();
    static const QStringList states{"MA", "TX", "NY", "OH", "ON", "BC", "MD", "DC"};
    static const QStringList prefixes{"W1", "K4", "N7", "K0", "VE3", "DL1", "JA1", "W5"};
    static const quint64 bands[] = {3530000, 7030000, 14035000, 21035000, 28035000};
    static const QStringList modes{"CW", "SSB", "CW", "FSK"};
    QList<TransientQso> list;
    list.reserve(n);
    // For i = 105 the QSO is K4A105 on 3530000 in SSB with serial 106. As 105 divides by 3, the
    // info is states[1], TX, and 105 / 100 = 1 makes it sent from the second county.
    for (qsizetype i = 0; i < n; ++i) {
        TransientQso q;
        q.setTransmitFrequency(bands[i % 5]);
        q.setMode(modes.at(i % modes.size()));
        const QString prefix = prefixes.at(i % prefixes.size());
        // The number restarts after 4,000 QSOs, and prefix, band and mode restart with it, so a
        // log of 5,000 or 20,000 holds repeated contacts. The /M suffix follows a cycle of 23 and
        // does not line up with that.
        QString call = prefix + QStringLiteral("A%1").arg(i % 4000);
        if (i % 23 == 0)
            call += QStringLiteral("/M");
        q.receivedExchange.setCall(call);
        // Name, serial and info are all filled in, so one generator can serve parties that
        // exchange different fields.
        q.receivedExchange.setName(QStringLiteral("JOE"));
        q.receivedExchange.setSerial(QString::number(i + 1));
        // DX is decided first, so DL1 and JA1 stations never give a state or county. QSO 46 is
        // JA1A46/M with info JA.
        if (prefix == QLatin1String("DL1") || prefix == QLatin1String("JA1"))
            q.receivedExchange.setInfo(prefix.left(2));
        else if (i % 3 == 0)
            q.receivedExchange.setInfo(states.at(i % states.size()));
        else
            q.receivedExchange.setInfo(counties.at(i % counties.size()));
        q.sentExchange.setCall(QString::fromUtf8(party.own));
        q.sentExchange.setSerial(QString::number(i + 1));
        // The own station stays in a county for 100 QSOs: 0 to 99 in the first, 700 to 799 in the
        // eighth, and from 800 in the first again. A log of 1,000 or more therefore uses all
        // eight, while a log of up to 100 uses only one.
        q.sentExchange.setInfo(counties.at((i / 100) % 8));
        list.append(q);
    }
    return list;
}


PartyBench::Environment& env()
{
    static PartyBench::Environment e("qso_parties_west_bench");
    // The lambda runs once, after e above it has been built, and its mode names then hold for all
    // the benchmarks in this file. They include the FSK that partyQsos gives every fourth QSO.
    static const bool configured = [] {
        e.log.modeNames = {QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data")};
        return true;
    }();
    Q_UNUSED(configured);
    return e;
}

void BM_PartyHooks(benchmark::State& state, Party party)
{
    PartyBench::hooks(state, env(), party, &partyQsos);
}
BENCHMARK_CAPTURE(BM_PartyHooks, CaliforniaIn, kCaliforniaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, ArizonaIn, kArizonaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, WisconsinIn, kWisconsinIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyHooks, KentuckyIn, kKentuckyIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRulesConstruction(benchmark::State& state, Party party)
{
    // Construction needs no log of QSOs, so no generator is passed.
    PartyBench::construction(state, env(), party);
}
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, MichiganIn, kMichiganIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, OklahomaIn, kOklahomaIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PartyRulesConstruction, ColoradoIn, kColoradoIn)->Unit(benchmark::kMicrosecond);

void BM_PartyRescore(benchmark::State& state, Party party)
{
    PartyBench::rescore(state, env(), party, &partyQsos);
}
// Three sizes, from 1,000 to 20,000, give the linear fit points to work on. A time that grows
// faster than the log shows up as a larger fit error.
BENCHMARK_CAPTURE(BM_PartyRescore, OklahomaIn, kOklahomaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, ColoradoIn, kColoradoIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_PartyRescore, KentuckyIn, kKentuckyIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Oklahoma's county-activation bonus alone: one pass over the counted QSOs.
void BM_PartyBonus(benchmark::State& state, Party party)
{
    // Uses the same generator as the rescore. The changing sent county matters here, since the
    // bonus depends on county activation.
    PartyBench::bonus(state, env(), party, &partyQsos);
}
BENCHMARK_CAPTURE(BM_PartyBonus, OklahomaIn, kOklahomaIn)
    ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
