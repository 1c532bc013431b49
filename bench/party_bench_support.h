#pragma once
// What the QSO-party benchmarks share: a log view for the rules, the program's environment on
// the real country file, and the measured passes (the hooks of one QSO, rules construction, the
// rules' share of a rescore, a bonus alone). Each benchmark program names its parties and
// makes the QSOs a station of its parties might log.
#include <benchmark/benchmark.h>
#include <memory>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest_bench_support.h"
#include "model/TransientQso.h"

namespace PartyBench {

class BenchLog : public RulesLogContext {
public:
    QString sentCall = QStringLiteral("W1XYZ");
    QString sentInfo;
    QString power = QStringLiteral("Low");
    QStringList modeNames{QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")};
    QString categorySentCall() const override { return sentCall; }
    QString categorySentInfo() const override { return sentInfo; }
    QString categorySentGrid() const override { return {}; }
    QString categoryBand() const override { return QStringLiteral("All"); }
    QString categoryPower() const override { return power; }
    QStringList logsQsoModeNames() const override { return modeNames; }
    QStringList stationNames() const override { return {}; }
    bool isWorkedCall(const QString&) const override { return false; }
    bool isRoverCall(const QString&) const override { return false; }
};

// A party's class and catalogue name, the own call, the sent county (null: the first of its
// table) and its county table.
struct Party {
    const char* cls;
    const char* name;
    const char* own;
    const char* sent;
    const RegionTable& (*counties)();
};

// Makes n QSOs a station of the party might log.
using QsoMaker = QList<TransientQso> (*)(const Party& party, qsizetype n);

class Environment {
public:
    explicit Environment(const char* programName) : m_program(programName)
    {
        ContestInformation::sharedContestInformation();
    }

    BenchLog log;

    bool ready(benchmark::State& state) const { return m_program.ready(state); }

    std::shared_ptr<ContestRulesBase> rules(const Party& party)
    {
        log.sentCall = QString::fromUtf8(party.own);
        log.sentInfo = party.sent ? QString::fromUtf8(party.sent) : party.counties().cbegin().key();
        const auto c = RulesRegistry::classNamed(QString::fromUtf8(party.cls));
        return c ? c->create(&log, QString::fromUtf8(party.name)) : nullptr;
    }

private:
    ContestBench::Program m_program;
};

// Info kind, validity, region code and dupe key of one QSO.
inline void hooks(benchmark::State& state, Environment& env, const Party& party, QsoMaker makeQsos)
{
    if (!env.ready(state))
        return;
    const auto rules = env.rules(party);
    const QList<TransientQso> qsos = makeQsos(party, 64);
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

inline void construction(benchmark::State& state, Environment& env, const Party& party)
{
    if (!env.ready(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(env.rules(party));
}

// The rules' share of a rescore: validity, points, dupe key, multiplier codes and keys of
// every QSO, then the bonus over the counted QSOs.
inline void rescore(benchmark::State& state, Environment& env, const Party& party, QsoMaker makeQsos)
{
    if (!env.ready(state))
        return;
    const auto rules = env.rules(party);
    const QList<TransientQso> qsos = makeQsos(party, qsizetype(state.range(0)));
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

// The bonus alone: one pass over the QSOs of a log.
inline void bonus(benchmark::State& state, Environment& env, const Party& party, QsoMaker makeQsos)
{
    if (!env.ready(state))
        return;
    const auto rules = env.rules(party);
    const QList<TransientQso> qsos = makeQsos(party, qsizetype(state.range(0)));
    QList<const TransientQso*> counted;
    counted.reserve(qsos.size());
    for (const TransientQso& q : qsos)
        counted.append(&q);
    for (auto _ : state)
        benchmark::DoNotOptimize(rules->bonusPoints(counted));
    state.SetComplexityN(state.range(0));
}

} // namespace PartyBench
