// Speed of the HTML reports on a 48-hour CQ WW CW log of 10,000 QSOs by 3 operators on six
// bands (calls from the partial-call file, continents from the country file when they are
// there): the whole statistics report, the best rates, the rate sheets, the six band files and
// the escaping of 1 MB of text.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "log/CheckSheet.h"
#include "log/Log.h"
#include "log/LogContents.h"
#include "log/LogContestRules.h"
#include "log/LogReports.h"
#include "log/Score.h"
#include "log_bench_support.h"
#include "model/Countries.h"
#include "platform/AppFolders.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

// Builds one synthetic contest log in a temporary folder and times the report code on it. The
// first benchmark that needs the log makes sharedLog() create, fill and rescore it; holder() then
// keeps it, and later benchmarks get the same log. Preparation stays outside the timed loops, and
// each loop passes the size of its result to DoNotOptimize so that the work cannot be dropped as
// unused. The escaping benchmark works on plain text and needs no log. At the end main() must
// release the log before it takes down the contest information and the folder setting.
QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/reports-bench-XXXXXX"));
    return dir;
}


// Separate from sharedLog() so that main() can release the log without building one: if no
// benchmark asked for it, the pointer is still null and the reset does nothing.
std::unique_ptr<Log>& holder()
{
    static std::unique_ptr<Log> log;
    return log;
}

Log& sharedLog()
{
    std::unique_ptr<Log>& log = holder();
    // The benchmark library may call a function several times while it settles on an iteration
    // count, so the costly build below must run once per process.
    if (log)
        return *log;
    // Both redirections come before the contest information and the log are created, so these
    // start with the temporary folder in force.
    UserDefaults::useSettingsFile(folder().filePath(QStringLiteral("settings.ini")));
    AppFolders::setApplicationSupportFolderForTesting(folder().path());
    // Static because the lookup is given its address, which must stay valid after this function
    // returns. If the file does not load, no lookup is set and the build goes on.
    static Countries countries;
    if (countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat")))
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
    ContestInformation::sharedContestInformation();
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    QLError e;
    log = Log::createNew(folder().filePath(QStringLiteral("bench.ql-binary")),
                         QStringLiteral("CQ World Wide DX Contest CW"), env, &e);
    LogContents c;
    c.category = log->category();
    c.category.sentExchange.setCall(QStringLiteral("W3HQ"));
    c.category.mode = QStringLiteral("CW");
    c.event = log->contestEvent();
    c.event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), QTimeZone::utc());
    c.event.duration = 48 * 3600;
    c.me = log->me();
    c.summary = log->summary();
    c.operators = {{QStringLiteral("K1ABC")}, {QStringLiteral("N2XYZ")}, {QStringLiteral("W3QQ")}};
    static const quint64 bands[] = {1830000, 3530000, 7025000, 14025000, 21025000, 28025000};
    const QStringList worked = LogBench::scpCalls(10000);
    for (int i = 0; i < 10000; ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        // Spreads the QSOs 17.2 seconds apart. Multiplying before dividing keeps the fraction: i =
        // 5 gives 86 seconds, and the last, i = 9999, gives 171982, still inside the 172800
        // seconds of the event.
        q.timeStamp = c.event.startDate.addSecs(qint64(i) * 172000 / 10000);
        // Stays on a band for 40 QSOs, then moves to the next, with an offset of 0 to 4900 Hz: i =
        // 45 gives 3530000 + 4500 = 3534500 Hz.
        q.setTransmitFrequency(bands[(i / 40) % 6] + quint64(i % 50) * 100);
        q.mainReceiveFrequency = q.transmitFrequency();
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.sentExchange.setCall(QStringLiteral("W3HQ"));
        q.sentExchange.setReport(QStringLiteral("599"));
        q.sentExchange.setZone(QStringLiteral("5"));
        q.receivedExchange.setCall(worked.at(i));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.receivedExchange.setZone(QString::number(1 + i % 40));
        q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
        static const char* ops[] = {"K1ABC", "N2XYZ", "W3QQ"};
        // Operators change every 500 QSOs, about 2 hours 23 minutes, so each has several separate
        // spells: QSOs 0 to 499 are K1ABC's, and so are 1500 to 1999.
        q.operatorCall = QString::fromLatin1(ops[(i / 500) % 3]);
        if (i % 3 == 0)
            q.setFlag(QsoFlag::Pounce);
        c.qsos.append(q);
    }
    log->replaceContents(c, &e);
    log->rescoreLog();
    // Lets the queued scoring finish, so that it does not run beside the first timed loop.
    Score::queue().waitForIdle();
    return *log;
}

void BM_StatisticsReport(benchmark::State& state)
{
    Log& log = sharedLog();
    LogReports::ReportBuilder builder(log);
    for (auto _ : state) {
        const QString doc = builder.statisticsReport();
        benchmark::DoNotOptimize(doc.size());
    }
    state.counters["qsos"] = double(log.qsoCount());
}
BENCHMARK(BM_StatisticsReport)->Unit(benchmark::kMillisecond);

// The three operators' blocks and the one for all of them.
void BM_BestRates(benchmark::State& state)
{
    Log& log = sharedLog();
    LogReports::ReportBuilder builder(log);
    // Selected once before the loop, so the timing covers the rates and not the choice of QSOs.
    const LogReports::QsoList good = builder.goodQsos();
    for (auto _ : state) {
        QString text;
        builder.addBestRates(text, good);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_BestRates)->Unit(benchmark::kMillisecond);

void BM_RateSheets(benchmark::State& state)
{
    Log& log = sharedLog();
    LogReports::ReportBuilder builder(log);
    const LogReports::QsoList good = builder.goodQsos();
    for (auto _ : state) {
        // A new string on each pass, so no pass starts with the text of the one before.
        QString text;
        builder.addRateTables(text, good);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_RateSheets)->Unit(benchmark::kMillisecond);

// The six band documents built.
void BM_PerBandLogs(benchmark::State& state)
{
    Log& log = sharedLog();
    LogReports::ReportBuilder builder(log);
    const QList<quint64> bands = log.contestRules()->contestBands();
    for (auto _ : state) {
        qsizetype size = 0;
        for (quint64 b : bands)
            size += builder.perBandLog(b).size();
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_PerBandLogs)->Unit(benchmark::kMillisecond);

void BM_HtmlEscape(benchmark::State& state)
{
    QString text;
    const QString piece = QStringLiteral("K1ABC <b>\"Field & Stream\"</b> 599 MA; ");
    // size() counts two-byte QChars, so half of 1024 * 1024 characters makes 1 MB. The piece has
    // 38 characters, 7 of them markup characters or quotes; the loop ends at 524324 characters,
    // just over the limit.
    while (text.size() < 1024 * 1024 / 2)
        text += piece;
    for (auto _ : state) {
        const QString escaped = ChecksheetController::escapeHtml(text);
        benchmark::DoNotOptimize(escaped.size());
    }
    // Throughput is counted on the input text, not on the escaped result.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_HtmlEscape)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here rather than at static destruction: folder() is first used after holder(), so
    // its directory would be removed while the log still existed.
    holder().reset();
    ContestInformation::destroyForTesting();
    AppFolders::setApplicationSupportFolderForTesting({});
    return 0;
}
