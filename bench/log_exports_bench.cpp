// Speed of the log's files on a 10,000-QSO log: the Cabrillo file (built, and written
// atomically), the Cabrillo import (read, and read plus the one-change replace), ADIF and CSV;
// and the import of a 200,000-QSO CQ WW file, whole (read, replace, rescore and score).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <sys/resource.h>

#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "platform/AlertPresenter.h"
#include "log/Score.h"
#include "log/AdifExport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/LogContestRules.h"
#include "log/CsvExport.h"
#include "log/Log.h"
#include "log_bench_support.h"
#include "log/LogContents.h"
#include "model/Countries.h"
#include "platform/AppFolders.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

const QString kContest = QStringLiteral("ARRL 10 Meter Contest In DX");

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/exports-bench-XXXXXX"));
    return dir;
}


std::unique_ptr<Log>& holder()
{
    static std::unique_ptr<Log> log;
    return log;
}

Log& sharedLog()
{
    std::unique_ptr<Log>& log = holder();
    if (log)
        return *log;
    UserDefaults::useSettingsFile(folder().filePath(QStringLiteral("settings.ini")));
    UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN20xa"));
    AppFolders::setApplicationSupportFolderForTesting(folder().path());
    ContestInformation::sharedContestInformation();
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    QLError e;
    log = Log::createNew(folder().filePath(QStringLiteral("bench.ql-binary")), kContest, env, &e);

    LogContents c;
    c.category = log->category();
    c.category.sentExchange.setCall(QStringLiteral("W3HQ"));
    c.category.hostCall = QStringLiteral("W3HQ");
    c.category.mode = QStringLiteral("Mixed");
    c.event = log->contestEvent();
    c.event.startDate = QDateTime(QDate(2026, 12, 12), QTime(0, 0), QTimeZone::utc());
    c.event.duration = 48 * 3600;
    c.me = log->me();
    c.summary = log->summary();
    c.summary.soapbox = QStringLiteral("Bench");
    c.operators = {{QStringLiteral("K1ABC")}, {QStringLiteral("N2XYZ")}};
    static const char* states[] = {"MA", "CT", "NY", "CA", "TX", "ON", "QC", "FL"};
    const QStringList worked = LogBench::scpCalls(10000);
    for (int i = 0; i < 10000; ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = c.event.startDate.addSecs(i / 4 * 60);
        q.setTransmitFrequency(28000000 + quint64(i % 300) * 1000);
        q.mainReceiveFrequency = q.transmitFrequency();
        q.setModeKeepingReports(i % 3 ? QStringLiteral("CW") : QStringLiteral("SSB"));
        q.sentExchange.setCall(QStringLiteral("W3HQ"));
        q.sentExchange.setReport(i % 3 ? QStringLiteral("599") : QStringLiteral("59"));
        q.sentExchange.setSerial(QString::number(i + 1));
        q.receivedExchange.setCall(worked.at(i));
        q.receivedExchange.setReport(q.sentExchange.report());
        q.receivedExchange.setInfo(QString::fromLatin1(states[i % 8]));
        q.stationName = i % 2 ? QStringLiteral("Run") : QStringLiteral("Mult");
        q.operatorCall = QStringLiteral("K1ABC");
        q.notes = i % 50 ? QString() : QStringLiteral("note, with comma");
        c.qsos.append(q);
    }
    log->replaceContents(c, &e);
    log->rescoreLog();
    Score::queue().waitForIdle();
    return *log;
}

const QString& cabrilloText()
{
    static const QString text = CabrilloWriter::constructCabrilloContent(sharedLog());
    return text;
}

// Arg 0: the text only; arg 1: the text written atomically into the support folder.
void BM_CabrilloExport(benchmark::State& state)
{
    Log& log = sharedLog();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const QString text = CabrilloWriter::constructCabrilloContent(log);
            benchmark::DoNotOptimize(text.size());
        } else {
            CabrilloWriter::silentlyExportCabrillo(log);
        }
    }
}
BENCHMARK(BM_CabrilloExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The import answers "Replace" when the log holds QSOs already.
class ReplacingAlerts : public AlertPresenter {
public:
    int runModal(const Alert& alert) override { return alert.messageText == u"Replace the QSOs of this log?" ? 1 : 0; }
    void showError(const QLError&) override {}
    QString chooseFile(const FileChoice&) override { return {}; }
};

// Arg 0: reading the file; arg 1: reading it and replacing the log's contents in one change
// (the rescore that follows an import is not counted).
void BM_CabrilloImport(benchmark::State& state)
{
    Log& log = sharedLog();
    ReplacingAlerts alerts;
    AlertPresenter::setShared(&alerts);
    const QString& text = cabrilloText();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const CabrilloImport::Parsed parsed = CabrilloImport::parse(log, text);
            benchmark::DoNotOptimize(parsed.contents.qsos.size());
        } else {
            CabrilloImport::doCabrilloFileImport(log, text);
        }
    }
    state.counters["qsos"] = double(log.qsoCount());
    AlertPresenter::setShared(nullptr);
}
BENCHMARK(BM_CabrilloImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_AdifExport(benchmark::State& state)
{
    Log& log = sharedLog();
    static Countries countries;
    static const bool loaded = countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
    state.counters["countryFile"] = loaded ? 1 : 0;
    for (auto _ : state) {
        const QString text = AdifExport::adifContent(log, countries);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_AdifExport)->Unit(benchmark::kMillisecond);

void BM_CsvExport(benchmark::State& state)
{
    Log& log = sharedLog();
    for (auto _ : state) {
        const QString text = CsvExport::csvContent(log);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

// A CQ WW CW file of n QSOs over the contest's 48 hours, calls from the partial-call file.
QString cqwwText(int n)
{
    const QStringList worked = LogBench::scpCalls(20000);
    static const int bands[] = {1830, 3530, 7025, 14025, 21025, 28025};
    const QDateTime start(QDate(2025, 11, 29), QTime(0, 0), QTimeZone::utc());
    QString text = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\nCALLSIGN: W3QV\n"
                                  "CATEGORY-OPERATOR: MULTI-OP\nCATEGORY-BAND: ALL\n");
    text.reserve(n * 84 + 256);
    for (int i = 0; i < n; ++i) {
        const QDateTime t = start.addSecs(qint64(i) * 172000 / n);
        text += QStringLiteral("QSO: %1 CW %2 W3QV          599 05     %3 599 %4    \n")
                    .arg(bands[(i / 7) % 6] + i % 30, 5)
                    .arg(t.toString(QStringLiteral("yyyy-MM-dd HHmm")))
                    .arg(worked.at(i % worked.size()), -13)
                    .arg(1 + i % 40, 2, 10, QLatin1Char('0'));
    }
    text += QStringLiteral("END-OF-LOG:\n");
    return text;
}

// Arg 0: reading the file only; arg 1: the whole import (read, replace, save, rescore, score).
// The counter "maxRssMB" is the process's peak memory so far.
void BM_CabrilloImport200k(benchmark::State& state)
{
    sharedLog(); // settings and folders
    static Countries countries;
    static const bool loaded = countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
    const auto previousCountries = RulesServices::countries();
    if (loaded)
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
    ReplacingAlerts alerts;
    AlertPresenter::setShared(&alerts);
    static const QString text = cqwwText(200000);
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    QLError e;
    const QString file = folder().filePath(QStringLiteral("import200k-%1.ql-binary").arg(state.range(0)));
    QFile::remove(file);
    auto log = Log::createNew(file, QStringLiteral("CQ World Wide DX Contest CW"), env, &e);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const CabrilloImport::Parsed parsed = CabrilloImport::parse(*log, text);
            benchmark::DoNotOptimize(parsed.contents.qsos.size());
        } else {
            CabrilloImport::doCabrilloFileImport(*log, text);
            log->saveDocument();
            log->rescoreLog();
            Score::queue().waitForIdle();
            QCoreApplication::processEvents();
        }
    }
    state.counters["qsos"] = double(log->qsoCount());
    state.counters["countryFile"] = loaded ? 1 : 0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxRssMB"] = double(usage.ru_maxrss) / 1024.0;
    log.reset();
    AlertPresenter::setShared(nullptr);
    RulesServices::setCountries(previousCountries);
}
BENCHMARK(BM_CabrilloImport200k)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    holder().reset();
    ContestInformation::destroyForTesting();
    AppFolders::setApplicationSupportFolderForTesting({});
    return 0;
}
