#pragma once
// The environment the contest-rules benchmarks run in: an application object, settings and
// the application folder in a temporary folder, and the real country file as the rules'
// country service when it is there.
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

#include "contest/ContestRulesBase.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "model/Countries.h"
#include "model/QsoWalk.h"
#include "model/TransientQso.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

namespace ContestBench {

class Program {
public:
    explicit Program(const char* programName)
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        UserDefaults::useSettingsFile(m_dir.path() + QStringLiteral("/settings.conf"));
        AppFolders::setApplicationSupportFolderForTesting(m_dir.path());
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        if (QFile::exists(cty) && m_countryFile.loadDatabaseFromPath(cty)) {
            m_haveCountries = true;
            RulesServices::setCountries(std::make_shared<CountryFileLookup>(&m_countryFile));
        }
    }

    bool haveCountries() const { return m_haveCountries; }
    QString folder() const { return m_dir.path(); }
    Countries& countries() { return m_countryFile; }

    // False, with the benchmark skipped and the reason given, without the country file.
    bool ready(benchmark::State& state) const
    {
        if (m_haveCountries)
            return true;
        state.SkipWithError("the shared cty.dat is missing");
        return false;
    }

private:
    QTemporaryDir m_dir;
    Countries m_countryFile;
    bool m_haveCountries = false;
};

// Exchange history answering stored infos from one table keyed "CALL|Kind".
class KindHistory : public ExchangeHistoryLookup {
public:
    QHash<QString, QString> infos;
    QString storedText(const QString&, const QString&) const override { return {}; }
    std::optional<QString> storedInfo(const QString& call, const QString& kind) const override
    {
        const auto it = infos.constFind(call + QLatin1Char('|') + kind);
        return it == infos.cend() ? std::nullopt : std::optional<QString>(*it);
    }
};

// A rules object of a registered class for a contest name, judging the given log.
inline std::shared_ptr<ContestRulesBase> makeRules(RulesLogContext* log, const char* cls, const char* contest)
{
    const auto c = RulesRegistry::classNamed(QString::fromUtf8(cls));
    return c ? c->create(log, QString::fromUtf8(contest)) : nullptr;
}

// What the log asks the rules of one QSO as it logs or rescores: validity, points, the dupe
// key, the exchange's kind and the key of every multiplier the rules count (with its code too
// when `codes` is set). Returns the QSO's points.
inline qint64 askEveryHook(ContestRulesBase& rules, const TransientQso& q, bool codes = false)
{
    const qint64 points = rules.maybeViable(q) ? rules.qsoPoints(q) : 0;
    benchmark::DoNotOptimize(rules.qsoHash(q));
    benchmark::DoNotOptimize(rules.infoKind(q));
    if (rules.hasCountryMultipliers() && rules.couldBeCountryMultiplier(q)) {
        if (codes)
            benchmark::DoNotOptimize(rules.countryMultiplierCode(q));
        benchmark::DoNotOptimize(rules.countryMultiplierHash(q));
    }
    if (rules.hasLocatorMultipliers() && rules.couldBeLocatorMultiplier(q)) {
        if (codes)
            benchmark::DoNotOptimize(rules.locatorMultiplierCode(q));
        benchmark::DoNotOptimize(rules.locatorMultiplierHash(q));
    }
    if (rules.hasOtherMultipliers() && rules.couldBeOtherMultiplier(q))
        benchmark::DoNotOptimize(rules.otherMultiplierHash(q));
    if (rules.hasPrefixMultipliers() && rules.couldBePrefixMultiplier(q))
        benchmark::DoNotOptimize(rules.prefixMultiplierHash(q));
    if (rules.hasRegionMultipliers() && rules.couldBeRegionMultiplier(q)) {
        if (codes)
            benchmark::DoNotOptimize(rules.regionMultiplierCode(q));
        benchmark::DoNotOptimize(rules.regionMultiplierHash(q));
    }
    if (rules.hasZoneMultipliers() && rules.couldBeZoneMultiplier(q)) {
        if (codes)
            benchmark::DoNotOptimize(rules.zoneMultiplierCode(q));
        benchmark::DoNotOptimize(rules.zoneMultiplierHash(q));
    }
    return points;
}

// The hooks over the first state.range(0) QSOs.
inline void runHooks(benchmark::State& state, ContestRulesBase& rules, const QList<TransientQso>& qsos,
                     bool codes = false)
{
    const qsizetype n = qsizetype(state.range(0));
    for (auto _ : state) {
        qint64 total = 0;
        for (qsizetype i = 0; i < n; ++i)
            total += askEveryHook(rules, qsos.at(i), codes);
        benchmark::DoNotOptimize(total);
    }
}

// The points alone over the first state.range(0) QSOs.
inline void runPoints(benchmark::State& state, ContestRulesBase& rules, const QList<TransientQso>& qsos)
{
    const qsizetype n = qsizetype(state.range(0));
    for (auto _ : state) {
        qint64 total = 0;
        for (qsizetype i = 0; i < n; ++i)
            total += rules.qsoPoints(qsos.at(i));
        benchmark::DoNotOptimize(total);
    }
}

// The QSO lines of a Cabrillo file for the first state.range(0) QSOs.
inline void runCabrilloExport(benchmark::State& state, ContestRulesBase& rules, const QList<TransientQso>& qsos)
{
    const qsizetype n = qsizetype(state.range(0));
    for (auto _ : state) {
        QString text;
        text.reserve(n * 90);
        QsoWalk::forEach(qsos, n, [&](const TransientQso& q) { rules.appendCabrillo(text, q); });
        benchmark::DoNotOptimize(text);
    }
}

// The entry line's pre-fill for a call: the guesses and the kind of exchange expected.
inline void runGuesses(benchmark::State& state, ContestRulesBase& rules, const TransientQso& q)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(rules.guessesForQso(q));
        benchmark::DoNotOptimize(rules.infoKind(q));
    }
}

// The bonus over the first state.range(0) QSOs, as the score engine asks for it.
inline void runBonusPoints(benchmark::State& state, ContestRulesBase& rules, const QList<TransientQso>& qsos)
{
    QList<const TransientQso*> counted;
    for (qsizetype i = 0; i < qsizetype(state.range(0)); ++i)
        counted.append(&qsos.at(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.bonusPoints(counted));
}

} // namespace ContestBench
