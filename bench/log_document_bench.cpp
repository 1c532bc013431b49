// Speed of the log document on a 10,000-QSO log on disk: logging, opening,
// rescoring, deleting, flag computation, publishing and the fingerprint.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <map>
#include <ctime>

#include "log_bench_support.h"
#include "plain_reference.h"
#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "log/Score.h"
#include "log/LogContestRules.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Countries.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"

namespace {

LogEnvironment environment()
{
    return LogBench::environment<LogBench::CountryZoneRules>();
}

quint64 frequency(int i)
{
    static const quint64 f[] = {3530000, 7025000, 14025000, 21025000, 28025000};
    return f[i % 5];
}

// A different well-formed call for every i: a prefix, a digit and a suffix of three or more
// letters (a call ending in digits is refused by the call parser, and a log of refused calls
// skips the country and multiplier work a rescore does for real calls).
QString call(int i)
{
    static const char* prefixes[] = {"K", "W", "N", "DL", "G", "F", "JA", "VE", "OH", "SP", "UA", "I"};
    QString suffix;
    for (int n = i / 120 + 703; n > 0; n = (n - 1) / 26)
        suffix.prepend(QChar(u'A' + (n - 1) % 26));
    return QString::fromLatin1(prefixes[i % 12]) + QChar(u'0' + i / 12 % 10) + suffix;
}

// One 10,000-QSO log file, built once per program in a folder on disk.
const QString& logFile()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/log-bench-XXXXXX"));
    static QString path;
    if (path.isEmpty()) {
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        path = dir.filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        LogSession log = Log::createNew(path, QStringLiteral("Bench Contest"), environment(), &e);
        log->store().begin(&e);
        const QDateTime start = log->contestEvent().startDate;
        for (int i = 0; i < 10000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = start.addSecs(i * 5);
            q.setTransmitFrequency(frequency(i));
            q.receivedExchange.setCall(call(i));
            q.receivedExchange.setZone(QString::number(i % 40 + 1));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.stationName = QStringLiteral("Bench");
            log->store().insertQso(q, &e);
        }
        log->store().commit(&e);
    }
    return path;
}

// The log the benchmarks other than opening work on, opened once.
LogSession& sharedLogHolder()
{
    static LogSession log;
    return log;
}

Log& sharedLog()
{
    LogSession& log = sharedLogHolder();
    if (!log) {
        QLError e;
        log = Log::openFile(logFile(), environment(), &e);
        Score::queue().waitForIdle();
    }
    return *log;
}

LogSession openLog()
{
    QLError e;
    LogSession log = Log::openFile(logFile(), environment(), &e);
    Score::queue().waitForIdle();
    QCoreApplication::processEvents();
    return log;
}

// The reference for opening: the same file opened by bare SQLite and every QSO row read.
qint64 bareOpenAndSelect(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    qint64 fields = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-open"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM PersistentQso ORDER BY timeStamp"));
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                fields += q.value(c).isNull() ? 0 : 1;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-open"));
    benchmark::DoNotOptimize(fields);
    return timer.nsecsElapsed();
}

void BM_OpenLog10k(benchmark::State& state)
{
    sharedLog(); // the first open stores the flags of the new QSOs
    qint64 own = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto log = openLog();
        benchmark::DoNotOptimize(log.get());
        own += timer.nsecsElapsed();
        state.PauseTiming();
        log.reset();
        reference += bareOpenAndSelect(logFile());
        state.ResumeTiming();
    }
    state.counters["bareOpenSelectMs"] = double(reference) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
}
BENCHMARK(BM_OpenLog10k)->Unit(benchmark::kMillisecond);

void BM_Rescore10k(benchmark::State& state)
{
    Log* log = &sharedLog();
    for (auto _ : state)
        log->rescoreLog();
}
BENCHMARK(BM_Rescore10k)->Unit(benchmark::kMillisecond);

std::map<int, LogSession>& sizedLogs()
{
    static std::map<int, LogSession> logs;
    return logs;
}

// A log of n QSOs on disk, made once per size, and kept open (closed before the program ends).
Log& logOfSize(int n)
{
    LogSession& log = sizedLogs()[n];
    if (!log) {
        const QString path = QFileInfo(logFile()).dir().filePath(QStringLiteral("bench-%1.ql-binary").arg(n));
        QLError e;
        QFile::remove(path);
        LogSession made = Log::createNew(path, QStringLiteral("Bench Contest"), environment(), &e);
        // The QSOs, a second apart, end an hour before now: a QSO logged now goes at the end of
        // the log, as it does in a contest, whatever the time of day the benchmark runs.
        ContestEvent event = made->contestEvent();
        event.startDate = Clock::shared().now().addSecs(-(n + 3600));
        event.duration = std::max(event.duration, double(n + 2 * 3600));
        made->setContestEvent(event, &e);
        made->store().begin(&e);
        const QDateTime start = event.startDate;
        for (int i = 0; i < n; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = start.addSecs(i);
            q.setTransmitFrequency(frequency(i));
            q.receivedExchange.setCall(call(i));
            q.receivedExchange.setZone(QString::number(i % 40 + 1));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.stationName = QStringLiteral("Bench");
            made->store().insertQso(q, &e);
        }
        made->store().commit(&e);
        made->close();
        log = Log::openFile(path, environment(), &e);
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
    }
    return *log;
}

// The reference for logging: one row inserted and committed by bare SQLite (write-ahead log,
// synchronous=FULL) in a file beside the logs, into a table of the log's shape: the same
// columns, the unique identifier and the index of time stamps.
class BareInsert {
public:
    BareInsert()
    {
        const QString path = QFileInfo(logFile()).dir().filePath(QStringLiteral("bare.sqlite"));
        QFile::remove(path);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-bare"));
        m_db.setDatabaseName(path);
        m_db.open();
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        q.exec(QStringLiteral("CREATE TABLE t (rowid INTEGER PRIMARY KEY, identifier TEXT NOT NULL UNIQUE, "
                              "timeStamp INTEGER, mainReceiveFrequency INTEGER, subReceiveFrequency INTEGER, "
                              "transmitFrequency INTEGER, mode TEXT, receivedExchange BLOB, sentExchange BLOB, "
                              "notes TEXT, operatorCall TEXT, stationName TEXT, flags INTEGER)"));
        q.exec(QStringLiteral("CREATE INDEX tTime ON t (timeStamp)"));
        m_insert = QSqlQuery(m_db);
        m_insert.prepare(QStringLiteral("INSERT INTO t VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }
    // One insert and commit; its time in nanoseconds.
    qint64 run(int i)
    {
        QElapsedTimer timer;
        timer.start();
        m_db.transaction();
        const QVariantList values = {QUuid::createUuid().toString(), qint64(i), 14025000, 0, 14025000,
                                     QStringLiteral("CW"), QByteArray(120, 'r'), QByteArray(60, 's'),
                                     QString(), QStringLiteral("DL1ABC"), QStringLiteral("Bench"), 0};
        for (int k = 0; k < values.size(); ++k)
            m_insert.bindValue(k, values.at(k));
        m_insert.exec();
        m_db.commit();
        return timer.nsecsElapsed();
    }

private:
    QSqlDatabase m_db;
    QSqlQuery m_insert;
};

BareInsert& bareInsert()
{
    static BareInsert b;
    return b;
}

// Processor time in nanoseconds: of the whole process, or of the calling thread.
qint64 cpuTime(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Logging one QSO into logs of 1,000 to 50,000 QSOs (stored, committed, scored), side by side
// with a bare insert and commit: "ratio" is the first's mean time over the second's.
void BM_LogOneQso(benchmark::State& state)
{
    Log* log = &logOfSize(int(state.range(0)));
    QsoEntryController* e = positionOf(log)->entryControllerForRun();
    BareInsert& bare = bareInsert();
    int i = 100000;
    qint64 own = 0, reference = 0, otherThreads = 0;
    const qint64 wholeCountsBefore = log->score()->wholeLogCounts();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const qint64 process = cpuTime(CLOCK_PROCESS_CPUTIME_ID), thread = cpuTime(CLOCK_THREAD_CPUTIME_ID);
        // A whole exchange, so that the QSO counts: its keys join the worked sets, as nearly
        // every QSO's do in a contest.
        e->qso().receivedExchange.setCall(call(i++));
        e->qso().receivedExchange.setZone(QString::number(i % 40 + 1));
        e->qso().receivedExchange.setReport(QStringLiteral("599"));
        e->qso().setTransmitFrequency(frequency(i));
        positionOf(log)->logQsoForController(e);
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
        own += timer.nsecsElapsed();
        otherThreads += (cpuTime(CLOCK_PROCESS_CPUTIME_ID) - process) - (cpuTime(CLOCK_THREAD_CPUTIME_ID) - thread);
        state.PauseTiming();
        reference += bare.run(i);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["bareInsertCommitMs"] = double(reference) / n / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
    // The processor time the program's other threads (the score, the rates) took per QSO: a
    // thread that waits by spinning shows here.
    state.counters["otherThreadsCpuMs"] = double(otherThreads) / n / 1e6;
    state.counters["qsos"] = double(log->qsoCount());
    // Whole-log recounts per logged QSO: 0 when logging adds to the counts kept.
    state.counters["recounts"] = double(log->score()->wholeLogCounts() - wholeCountsBefore) / n;
}
BENCHMARK(BM_LogOneQso)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The reference of logging on its own: the bare insert and commit BM_LogOneQso interleaves
// with its QSOs (its "ratio" is the goal's figure; this case gives the reference's own time).
void BM_BareCommitReference(benchmark::State& state)
{
    logOfSize(50000); // the same disk state as the case it is compared with
    BareInsert& bare = bareInsert();
    int i = 300000;
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.run(i++));
}
BENCHMARK(BM_BareCommitReference)->Unit(benchmark::kMillisecond);

// One Enter in the call field of the real run line of a 10,000-QSO log: the field's key
// command, the delegate, the operating position, the log and the store, committed to disk,
// with the score and the rates as BM_LogOneQso counts them.
EntryLinesPane*& enterPane()
{
    static EntryLinesPane* pane = nullptr;
    return pane;
}

void BM_EnterToCommit(benchmark::State& state)
{
    Log* log = &logOfSize(10000);
    OperatingPosition* position = positionOf(log);
    EntryLinesPane*& pane = enterPane();
    if (!pane)
        pane = new EntryLinesPane(position);
    position->changeKeyboardFocusToRun();
    QsoEntryController* e = position->entryControllerForRun();
    QWidget* field = pane->runLine()->field(0);
    const int before = log->qsoCount();
    int i = 200000;
    for (auto _ : state) {
        state.PauseTiming();
        e->qso().receivedExchange.setCall(call(i++));
        e->qso().setTransmitFrequency(frequency(i));
        state.ResumeTiming();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(field, &enter);
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
    }
    if (log->qsoCount() - before != int(state.iterations()))
        state.SkipWithError("an Enter did not log exactly one QSO");
    state.counters["qsos"] = double(log->qsoCount());
}
BENCHMARK(BM_EnterToCommit)->Unit(benchmark::kMillisecond);

void BM_DeleteOneQso10k(benchmark::State& state)
{
    Log* log = &sharedLog();
    for (auto _ : state)
        log->deleteQso(log->persistentQsos().at(log->qsoCount() / 2).rowId);
}
BENCHMARK(BM_DeleteOneQso10k)->Unit(benchmark::kMillisecond);

// Deleting a scattered tenth of a 10,000-QSO log through the table's selection (a log of this
// size is not rescored after it): one pass over the log, whatever the size of the selection.
void BM_DeleteSelected1000Of10k(benchmark::State& state)
{
    sharedLog();
    const QString copy = QFileInfo(logFile()).dir().filePath(QStringLiteral("delete-copy.ql-binary"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(logFile(), copy);
        QLError e;
        LogSession log = Log::openFile(copy, environment(), &e);
        Score::queue().waitForIdle();
        QList<qint64> selected;
        for (int i = 0; i < log->qsoCount(); i += 10)
            selected.append(log->persistentQsos().at(i).rowId);
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->deleteSelectedQsos(selected));
        state.PauseTiming();
        log->close();
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteSelected1000Of10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UpdateQsoFlags(benchmark::State& state)
{
    Log* log = &sharedLog();
    TransientQso q;
    q.receivedExchange.setCall(call(1234));
    q.receivedExchange.setZone(QStringLiteral("14"));
    q.setTransmitFrequency(14025000);
    for (auto _ : state) {
        log->updateQsoFlags(q);
        benchmark::DoNotOptimize(q.flags);
    }
}
BENCHMARK(BM_UpdateQsoFlags)->Unit(benchmark::kMicrosecond);

void BM_SnapshotPublish(benchmark::State& state)
{
    Log* log = &sharedLog();
    for (auto _ : state)
        log->publishFlagContext();
}
BENCHMARK(BM_SnapshotPublish)->Unit(benchmark::kMicrosecond);

void BM_HashOfQsos10k(benchmark::State& state)
{
    Log* log = &sharedLog();
    for (auto _ : state)
        benchmark::DoNotOptimize(log->hashOfQSOs());
}
BENCHMARK(BM_HashOfQsos10k)->Unit(benchmark::kMillisecond);

void BM_PersistentQsos10k(benchmark::State& state)
{
    Log* log = &sharedLog();
    for (auto _ : state) {
        QList<PersistentQso> list = log->persistentQsos();
        benchmark::DoNotOptimize(list.size());
    }
}
BENCHMARK(BM_PersistentQsos10k)->Unit(benchmark::kMicrosecond);

// The same work with a real contest's rules (CQ World Wide CW, countries from the shared
// cty.dat) reached through the log's rules adapter.
struct CatalogueLog {
    bool ready = false;
    Countries countries;
    LogSession log;

    CatalogueLog()
    {
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        logFile(); // the settings file and folder
        if (!QFile::exists(cty) || !countries.loadDatabaseFromPath(cty))
            return;
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
        ContestInformation::sharedContestInformation();
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ABC"));
        LogEnvironment env = environment();
        env.rulesFactory = &LogContestRules::fromCatalogue;
        const QString path = QFileInfo(logFile()).absolutePath() + QStringLiteral("/cqww.ql-binary");
        QLError e;
        log = Log::createNew(path, QStringLiteral("CQ World Wide DX Contest CW"), env, &e);
        if (!log)
            return;
        Exchange sent;
        sent.setCall(QStringLiteral("DL1ABC"));
        sent.setZone(QStringLiteral("14"));
        sent.setReport(QStringLiteral("599"));
        log->setCategorySentExchange(sent, &e);
        log->store().begin(&e);
        const QDateTime start = log->contestEvent().startDate;
        for (int i = 0; i < 10000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = start.addSecs(i * 5);
            q.setTransmitFrequency(frequency(i));
            const QString worked = call(i);
            q.receivedExchange.setCall(worked);
            // The zone of the call's country, as a contester copies it; one QSO in fifty has
            // a zone miscopied, which makes it a suspect.
            const MultiplierInfoPtr info = countries.infoForCall(worked, kCqList);
            const quint64 zone = info ? info->cqZone : 0;
            q.receivedExchange.setZone(QString::number(i % 50 == 49 ? zone % 40 + 1 : zone));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange = sent;
            q.sentExchange.setSerial(QString::number(i + 1));
            q.stationName = QStringLiteral("Bench");
            log->store().insertQso(q, &e);
        }
        log->store().commit(&e);
        log->close();
        log = Log::openFile(path, env, &e);
        Score::queue().waitForIdle();
        ready = bool(log);
    }
};

CatalogueLog& catalogueLog()
{
    static CatalogueLog c;
    return c;
}

// The reference for a rescore: a plain pass over the same QSOs (PlainReference::cqwwPass), its
// records and country lookup built from the log's QSOs and the same cty.dat before the timing.
struct PlainCqww {
    PlainReference::PrefixLookup lookup;
    std::vector<PlainReference::Qso> qsos;
    PlainReference::Country own;

    explicit PlainCqww(CatalogueLog& c)
        : lookup(*c.countries.tables())
    {
        for (const PersistentQso& q : c.log->persistentQsos()) {
            PlainReference::Qso p;
            p.call = q.receivedExchange.call().toStdString();
            p.band = int(q.transmitFrequency() / 7000000);
            p.zone = q.receivedExchange.zone().toInt();
            qsos.push_back(std::move(p));
        }
        if (const PlainReference::Country* mine = lookup.find("DL1ABC"))
            own = *mine;
    }
    // One pass; its time in nanoseconds.
    qint64 run() const
    {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(PlainReference::cqwwPass(lookup, qsos, own));
        return timer.nsecsElapsed();
    }
};

PlainCqww& plainCqww()
{
    static PlainCqww p(catalogueLog());
    return p;
}

// Rescoring the 10,000-QSO CQ World Wide log, interleaved with the plain pass: "ratio" is the
// first's time over the second's.
void BM_Rescore10kCqww(benchmark::State& state)
{
    CatalogueLog& c = catalogueLog();
    if (!c.ready) {
        state.SkipWithError("the shared cty.dat is missing");
        return;
    }
    const PlainCqww& plain = plainCqww();
    qint64 own = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        c.log->rescoreLog();
        Score::queue().waitForIdle();
        own += timer.nsecsElapsed();
        state.PauseTiming();
        // The history learns the QSOs that count on a thread of its own: the plain pass does
        // not run beside it.
        ExchangeArchiver::sharedExchangeArchiver().waitForLearning();
        reference += plain.run();
        state.ResumeTiming();
    }
    state.counters["plainMs"] = double(reference) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = reference > 0 ? double(own) / double(reference) : 0.0;
}
BENCHMARK(BM_Rescore10kCqww)->Unit(benchmark::kMillisecond);

void BM_RescoreReference10kCqww(benchmark::State& state)
{
    if (!catalogueLog().ready) {
        state.SkipWithError("the shared cty.dat is missing");
        return;
    }
    const PlainCqww& plain = plainCqww();
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.run());
}
BENCHMARK(BM_RescoreReference10kCqww)->Unit(benchmark::kMillisecond);

void BM_UpdateQsoFlagsCqww(benchmark::State& state)
{
    CatalogueLog& c = catalogueLog();
    if (!c.ready) {
        state.SkipWithError("the shared cty.dat is missing");
        return;
    }
    TransientQso q;
    q.receivedExchange.setCall(QStringLiteral("JA1XYZ"));
    q.receivedExchange.setZone(QStringLiteral("25"));
    q.receivedExchange.setReport(QStringLiteral("599"));
    q.timeStamp = c.log->contestEvent().startDate.addSecs(3600);
    q.setTransmitFrequency(14025000);
    for (auto _ : state) {
        c.log->updateQsoFlags(q);
        benchmark::DoNotOptimize(q.flags);
    }
}
BENCHMARK(BM_UpdateQsoFlagsCqww)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The run line of BM_EnterToCommit is a real window's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete enterPane();
    sharedLogHolder().reset();
    sizedLogs().clear();
    catalogueLog().log.reset();
    RulesServices::setCountries(nullptr);
    return 0;
}

// Opening the 10,000-QSO CQ World Wide log as File > Open does: the records, the QSOs, the
// rescore with the contest's own rules and the score's recount (closing is not counted).
void BM_ReopenLog10k(benchmark::State& state)
{
    CatalogueLog& c = catalogueLog();
    if (!c.ready) {
        state.SkipWithError("the shared cty.dat is missing");
        return;
    }
    const QString path = c.log->filePath();
    LogEnvironment env = environment();
    env.rulesFactory = &LogContestRules::fromCatalogue;
    for (auto _ : state) {
        QLError e;
        LogSession log = Log::openFile(path, env, &e);
        if (!log) {
            state.SkipWithError("the log did not open");
            return;
        }
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(log->score()->totalScore());
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReopenLog10k)->Unit(benchmark::kMillisecond);
