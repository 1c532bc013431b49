// Speed of the log's files on a 10,000-QSO log: the Cabrillo file (built, and written
// atomically), the Cabrillo import (read, and read plus the one-change replace), ADIF and CSV.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "log/Score.h"
#include "log/AdifExport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/ContestRulesAdapter.h"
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

// Calls from the partial-call file when it is there, made up otherwise.
QStringList calls(int n)
{
    QStringList out;
    QFile scp(QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP"));
    if (scp.open(QIODevice::ReadOnly)) {
        while (out.size() < n && !scp.atEnd()) {
            const QString line = QString::fromLatin1(scp.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                out << line;
        }
    }
    for (int i = out.size(); i < n; ++i)
        out << QStringLiteral("K%1A%2").arg(i % 10).arg(i);
    return out;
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
    env.rulesFactory = &ContestRulesAdapter::fromCatalogue;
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
    const QStringList worked = calls(10000);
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

// Arg 0: reading the file; arg 1: reading it and replacing the log's contents in one change
// (the rescore that follows an import is not counted).
void BM_CabrilloImport(benchmark::State& state)
{
    Log& log = sharedLog();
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
