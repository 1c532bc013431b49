// Speed of the log's files on a 10,000-QSO log: the Cabrillo file (built, and written
// atomically), the Cabrillo import (read, and read plus the one-change replace), ADIF and CSV;
// and the import of a 200,000-QSO CQ WW file, whole (read, replace, rescore and score).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "platform/AlertPresenter.h"
#include "log/Score.h"
#include "log/AdifExport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloImportJob.h"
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

// The settings file, the support folder and the contest catalogue every case uses.
void benchSettings()
{
    static const bool done = [] {
        UserDefaults::useSettingsFile(folder().filePath(QStringLiteral("settings.ini")));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN20xa"));
        AppFolders::setApplicationSupportFolderForTesting(folder().path());
        ContestInformation::sharedContestInformation();
        return true;
    }();
    Q_UNUSED(done);
}

Log& sharedLog()
{
    std::unique_ptr<Log>& log = holder();
    if (log)
        return *log;
    benchSettings();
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

// ---- references in plain code, in the same program, for the 10,000-QSO Cabrillo paths

// The log's QSOs as plain text fields, taken once outside any timing.
struct PlainQso {
    unsigned frequencyKHz;
    std::string mode, date, time, sentCall, sentReport, sentSerial, call, report, info;
};

const std::vector<PlainQso>& plainQsos()
{
    static const std::vector<PlainQso> rows = [] {
        std::vector<PlainQso> out;
        for (const PersistentQso& q : sharedLog().persistentQsos()) {
            out.push_back({unsigned(q.transmitFrequency() / 1000), q.mode().toStdString(),
                           q.timeStamp.toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                           q.timeStamp.toString(QStringLiteral("HHmm")).toStdString(),
                           q.sentExchange.call().toStdString(), q.sentExchange.report().toStdString(),
                           q.sentExchange.serial().toStdString(), q.receivedExchange.call().toStdString(),
                           q.receivedExchange.report().toStdString(), q.receivedExchange.info().toStdString()});
        }
        return out;
    }();
    return rows;
}

// Every QSO line formatted by snprintf into one buffer, written to a temporary file, synced and
// renamed over the target: the least an atomic, durable Cabrillo export can do.
qint64 plainExport(const QString& target)
{
    QElapsedTimer timer;
    timer.start();
    std::string text = "START-OF-LOG: 3.0\n";
    char line[160];
    for (const PlainQso& q : plainQsos()) {
        const int n = snprintf(line, sizeof line, "QSO: %5u %-2s %s %s %-13s %3s %-6s %-13s %3s %-6s\n",
                               q.frequencyKHz, q.mode.c_str(), q.date.c_str(), q.time.c_str(), q.sentCall.c_str(),
                               q.sentReport.c_str(), q.sentSerial.c_str(), q.call.c_str(), q.report.c_str(),
                               q.info.c_str());
        text.append(line, size_t(std::clamp(n, 0, int(sizeof line) - 1)));
    }
    text += "END-OF-LOG:\n";
    const QByteArray path = QFile::encodeName(target);
    const QByteArray temp = path + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        size_t written = 0;
        while (written < text.size()) {
            const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
            if (w <= 0)
                break;
            written += size_t(w);
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.constData(), path.constData());
    }
    return timer.nsecsElapsed();
}

// The Cabrillo text split into lines and words, and each QSO line's words inserted as a row of
// the log's QSO columns by one prepared statement in one transaction that first empties the
// table (bare SQLite, write-ahead log, synchronous=FULL, a file beside the log).
class PlainImport {
public:
    PlainImport()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-plain-import"));
        m_db.setDatabaseName(folder().filePath(QStringLiteral("plain-import.sqlite")));
        m_db.open();
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        q.exec(QStringLiteral("CREATE TABLE t (rowid INTEGER PRIMARY KEY, identifier TEXT NOT NULL UNIQUE, "
                              "timeStamp INTEGER, mainReceiveFrequency INTEGER, subReceiveFrequency INTEGER, "
                              "transmitFrequency INTEGER, mode TEXT, receivedExchange BLOB, sentExchange BLOB, "
                              "notes TEXT, operatorCall TEXT, stationName TEXT, flags INTEGER)"));
        q.exec(QStringLiteral("CREATE INDEX t_time ON t (timeStamp)"));
        m_insert = QSqlQuery(m_db);
        m_insert.prepare(QStringLiteral("INSERT INTO t VALUES (NULL, ?, ?, ?, 0, ?, ?, ?, ?, '', '', '', 0)"));
    }
    ~PlainImport()
    {
        m_insert = QSqlQuery();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bench-plain-import"));
    }
    qint64 run(const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        m_db.transaction();
        QSqlQuery(m_db).exec(QStringLiteral("DELETE FROM t"));
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (!line.startsWith(u"QSO:"))
                continue;
            const QList<QStringView> w = line.split(u' ', Qt::SkipEmptyParts);
            if (w.size() < 11)
                continue;
            const qint64 kHz = w.at(1).toLongLong();
            const QDateTime at(QDate::fromString(w.at(3).toString(), Qt::ISODate),
                               QTime::fromString(w.at(4).toString(), QStringLiteral("HHmm")), QTimeZone::utc());
            QByteArray sent, received;
            for (int k = 5; k < 8; ++k)
                sent += w.at(k).toUtf8() + '\x1f';
            for (int k = 8; k < w.size(); ++k)
                received += w.at(k).toUtf8() + '\x1f';
            m_insert.bindValue(0, QUuid::createUuid().toString());
            m_insert.bindValue(1, at.toMSecsSinceEpoch());
            m_insert.bindValue(2, kHz * 1000);
            m_insert.bindValue(3, kHz * 1000);
            m_insert.bindValue(4, w.at(2).toString());
            m_insert.bindValue(5, received);
            m_insert.bindValue(6, sent);
            m_insert.exec();
        }
        m_db.commit();
        return timer.nsecsElapsed();
    }

private:
    QSqlDatabase m_db;
    QSqlQuery m_insert;
};

// The silent Cabrillo export of the 10,000-QSO log (built, written atomically and synced) beside
// the plain export above: "ratio" is the first's time over the second's.
void BM_CabrilloExport10k(benchmark::State& state)
{
    Log& log = sharedLog();
    plainQsos();
    const QString plainTarget = folder().filePath(QStringLiteral("plain-export.log"));
    qint64 own = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CabrilloWriter::silentlyExportCabrillo(log));
        own += timer.nsecsElapsed();
        state.PauseTiming();
        reference += plainExport(plainTarget);
        state.ResumeTiming();
    }
    state.counters["plainExportMs"] = double(reference) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
}
BENCHMARK(BM_CabrilloExport10k)->Unit(benchmark::kMillisecond);

// The import of the 10,000-QSO file (read, and the log's contents replaced in one change) beside
// the plain tokenise-and-insert above.
void BM_CabrilloImport10k(benchmark::State& state)
{
    Log& log = sharedLog();
    ReplacingAlerts alerts;
    AlertPresenter::setShared(&alerts);
    const QString& text = cabrilloText();
    PlainImport plain;
    qint64 own = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(CabrilloImport::doCabrilloFileImport(log, text));
        own += timer.nsecsElapsed();
        state.PauseTiming();
        reference += plain.run(text);
        state.ResumeTiming();
    }
    state.counters["plainImportMs"] = double(reference) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
    state.counters["qsos"] = double(log.qsoCount());
    AlertPresenter::setShared(nullptr);
}
BENCHMARK(BM_CabrilloImport10k)->Unit(benchmark::kMillisecond);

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

// The process's resident memory now, in MB.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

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

// Arg 0: reading the file only; arg 1: the whole import as the program runs it from the menu
// (the import job: the file read and checked, its lines read on a worker thread, the replace in
// memory and the rescore on the main thread, the file written on a worker thread again), timed
// until the job has finished and the score is counted. The counter "maxRssMB" is the process's peak memory so far, "startRssMB" its memory
// when the import starts (the program, the catalogue and the country file; for arg 0 the file's
// text too); "mainBlockedMs" the longest time the main thread's event loop did not turn while the
// job ran. Run one arg per process for a peak of that arg alone. The bench keeps no copy of the
// file's text for arg 1, nor another log open: the peak is the import's.
void BM_CabrilloImport200k(benchmark::State& state)
{
    benchSettings();
    static Countries countries;
    static const bool loaded = countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
    const auto previousCountries = RulesServices::countries();
    if (loaded)
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
    ReplacingAlerts alerts;
    AlertPresenter::setShared(&alerts);
    const QString file = folder().filePath(QStringLiteral("cqww200k.log"));
    if (!QFile::exists(file)) {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(cqwwText(200000).toUtf8());
    }
    // Arg 0 reads the text in memory; the menu's import (arg 1) reads the file.
    const QString text = state.range(0) == 0 ? cqwwText(200000) : QString();
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    QLError e;
    const QString logFile = folder().filePath(QStringLiteral("import200k-%1.ql-binary").arg(state.range(0)));
    QFile::remove(logFile);
    auto log = Log::createNew(logFile, QStringLiteral("CQ World Wide DX Contest CW"), env, &e);
    state.counters["startRssMB"] = residentMB();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const CabrilloImport::Parsed parsed = CabrilloImport::parse(*log, text);
            benchmark::DoNotOptimize(parsed.contents.qsos.size());
        } else {
            // A timer without interval fires once per turn of the event loop.
            QElapsedTimer sinceTurn;
            qint64 longest = 0;
            QTimer turns;
            QObject::connect(&turns, &QTimer::timeout, [&] {
                longest = std::max(longest, sinceTurn.restart());
            });
            turns.start(0);
            QEventLoop loop;
            sinceTurn.start();
            CabrilloImportJob* job = CabrilloImportJob::start(*log, file);
            if (!job) {
                state.SkipWithError("the import job did not start");
                break;
            }
            QObject::connect(job, &CabrilloImportJob::finished, &loop, &QEventLoop::quit);
            loop.exec();
            turns.stop();
            longest = std::max(longest, sinceTurn.elapsed());
            state.counters["mainBlockedMs"] = double(longest);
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
