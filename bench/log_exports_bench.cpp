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
#include <charconv>
#include <sqlite3.h>
#include <string_view>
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
// table (plain SQLite through its C interface, write-ahead log, synchronous=FULL, a file beside
// the log). The text reaches it as UTF-8 bytes, converted before the timing.
class PlainImport {
public:
    PlainImport()
    {
        const QByteArray path = QFile::encodeName(folder().filePath(QStringLiteral("plain-import.sqlite")));
        sqlite3_open(path.constData(), &m_db);
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        exec("CREATE TABLE IF NOT EXISTS t (rowid INTEGER PRIMARY KEY, identifier TEXT NOT NULL UNIQUE, "
             "timeStamp INTEGER, mainReceiveFrequency INTEGER, subReceiveFrequency INTEGER, "
             "transmitFrequency INTEGER, mode TEXT, receivedExchange BLOB, sentExchange BLOB, "
             "notes TEXT, operatorCall TEXT, stationName TEXT, flags INTEGER)");
        exec("CREATE INDEX IF NOT EXISTS t_time ON t (timeStamp)");
        const char* insert = "INSERT INTO t VALUES (NULL, ?, ?, ?, 0, ?, ?, ?, ?, '', '', '', 0)";
        sqlite3_prepare_v2(m_db, insert, -1, &m_insert, nullptr);
    }
    ~PlainImport()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }
    qint64 run(const std::string& text)
    {
        QElapsedTimer timer;
        timer.start();
        exec("BEGIN");
        exec("DELETE FROM t");
        std::string_view rest(text);
        std::string_view words[16];
        std::string sent, received;
        char identifier[40];
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (line.substr(0, 4) != "QSO:")
                continue;
            size_t n = 0;
            for (size_t i = 0; i < line.size() && n < 16;) {
                while (i < line.size() && line[i] == ' ')
                    ++i;
                const size_t start = i;
                while (i < line.size() && line[i] != ' ')
                    ++i;
                if (i > start)
                    words[n++] = line.substr(start, i - start);
            }
            if (n < 11)
                continue;
            long long kHz = 0;
            std::from_chars(words[1].data(), words[1].data() + words[1].size(), kHz);
            const std::string_view d = words[3], t = words[4];
            auto number = [](std::string_view v) {
                int x = 0;
                std::from_chars(v.data(), v.data() + v.size(), x);
                return x;
            };
            // Days from 1970-01-01 of a proleptic Gregorian date.
            int y = number(d.substr(0, 4));
            const int m = number(d.substr(5, 2)), day = number(d.substr(8, 2));
            y -= m <= 2;
            const int era = y / 400, yoe = y - era * 400;
            const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
            const long long days = era * 146097LL + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
            const long long ms = ((days * 24 + number(t.substr(0, 2))) * 60 + number(t.substr(2, 2))) * 60000;
            sent.clear();
            received.clear();
            for (size_t k = 5; k < 8; ++k)
                sent.append(words[k]).push_back('\x1f');
            for (size_t k = 8; k < n; ++k)
                received.append(words[k]).push_back('\x1f');
            ++m_serial;
            snprintf(identifier, sizeof identifier, "%08llx-0000-4000-8000-%012llx", m_run, m_serial);
            sqlite3_bind_text(m_insert, 1, identifier, -1, SQLITE_STATIC);
            sqlite3_bind_int64(m_insert, 2, ms);
            sqlite3_bind_int64(m_insert, 3, kHz * 1000);
            sqlite3_bind_int64(m_insert, 4, kHz * 1000);
            sqlite3_bind_text(m_insert, 5, words[2].data(), int(words[2].size()), SQLITE_STATIC);
            sqlite3_bind_blob(m_insert, 6, received.data(), int(received.size()), SQLITE_STATIC);
            sqlite3_bind_blob(m_insert, 7, sent.data(), int(sent.size()), SQLITE_STATIC);
            sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
        }
        exec("COMMIT");
        ++m_run;
        return timer.nsecsElapsed();
    }

private:
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    unsigned long long m_run = 1, m_serial = 0;
};

const std::string& cabrilloBytes()
{
    static const std::string bytes = cabrilloText().toStdString();
    return bytes;
}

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
        reference += plain.run(cabrilloBytes());
        state.ResumeTiming();
    }
    state.counters["plainImportMs"] = double(reference) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
    state.counters["qsos"] = double(log.qsoCount());
    AlertPresenter::setShared(nullptr);
}
BENCHMARK(BM_CabrilloImport10k)->Unit(benchmark::kMillisecond);

// The plain tokenise-and-insert of the same 10,000-QSO file on its own.
void BM_CabrilloImportReference10k(benchmark::State& state)
{
    sharedLog();
    const std::string& bytes = cabrilloBytes();
    PlainImport plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.run(bytes));
}
BENCHMARK(BM_CabrilloImportReference10k)->Unit(benchmark::kMillisecond);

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
