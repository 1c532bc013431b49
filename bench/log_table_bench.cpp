// Speed of the log window over a 10,000-QSO log: a logged QSO reaching the table (on top, and in
// the middle when its time is older), a call filter, opening the log with its window, and the
// sent-exchange prompt. The calls come from the partial-call file when it is there, else they
// are made up.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QMainWindow>
#include <QTableView>
#include <charconv>
#include <sqlite3.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextStream>

#include "entry/QsoEntryController.h"
#include "entry/ExchangeArchiver.h"
#include "log/Log.h"
#include "log/Score.h"
#include "log_bench_support.h"
#include "plain_reference.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {

class BenchRules : public LogBench::CountryZoneRules {
    QL_RULES_CLASS(BenchRules)
protected:
    using CountryZoneRules::CountryZoneRules;
    void initialize() override
    {
        CountryZoneRules::initialize();
        setActiveQsoEntryFieldTags({0, 11, 1});
        setActiveSentExchangeFieldTags({0, 10, 3, 1});
    }
};

LogEnvironment environment()
{
    return LogBench::environment<BenchRules>();
}

QStringList calls()
{
    static QStringList list;
    if (!list.isEmpty())
        return list;
    QFile scp(QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP"));
    if (scp.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&scp);
        while (!in.atEnd() && list.size() < 12000) {
            const QString line = in.readLine().trimmed();
            if (!line.isEmpty() && !line.startsWith(u'#'))
                list << line;
        }
    }
    for (int i = int(list.size()); i < 12000; ++i)
        list << QStringLiteral("K%1B%2").arg(i % 10).arg(i);
    return list;
}

quint64 frequency(int i)
{
    static const quint64 f[] = {3530000, 7025000, 14025000, 21025000, 28025000};
    return f[i % 5];
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/table-bench-XXXXXX"));
    return dir;
}

// One 10,000-QSO log file, built once.
const QString& logFile()
{
    static QString path;
    if (path.isEmpty()) {
        UserDefaults::useSettingsFile(folder().filePath(QStringLiteral("settings.ini")));
        UserDefaults::standard().registerDefaults({{"RadioConfiguration", 1},
                                                   {"SendSerialLeadingZeros", true},
                                                   {"SerialNumberPrecision", 3},
                                                   {"SentExchangeCall", QStringLiteral("W1XX")}});
        path = folder().filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        LogSession log = Log::createNew(path, QStringLiteral("Bench Contest"), environment(), &e);
        const QStringList names = calls();
        log->store().begin(&e);
        const QDateTime start = log->contestEvent().startDate;
        for (int i = 0; i < 10000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = start.addSecs(i * 5);
            q.setTransmitFrequency(frequency(i));
            q.receivedExchange.setCall(names.at(i));
            q.receivedExchange.setZone(QString::number(i % 40 + 1));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.stationName = QStringLiteral("Bench");
            log->store().insertQso(q, &e);
        }
        log->store().commit(&e);
        log.reset();
        // The first open stores the flags of the new QSOs.
        LogSession first = Log::openFile(path, environment(), &e);
        Score::queue().waitForIdle();
    }
    return path;
}

LogSession openLog()
{
    QLError e;
    LogSession log = Log::openFile(logFile(), environment(), &e);
    Score::queue().waitForIdle();
    return log;
}

// The table's model and proxy over an opened log, counting their resets.
struct TableOverLog {
    LogSession log = openLog();
    LogTableModel model{log.get()};
    LogTableProxy proxy;
    int resets = 0;
    const QStringList names = calls();
    int next = 10000;

    TableOverLog()
    {
        proxy.setSourceModel(&model);
        for (QAbstractItemModel* m :
             {static_cast<QAbstractItemModel*>(&model), static_cast<QAbstractItemModel*>(&proxy)})
            QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    // Logs the next call from the run line unseen: the benchmark tells the table as logging tells it.
    void logUnseen()
    {
        const QSignalBlocker quiet(log.get());
        QsoEntryController* line = positionOf(log)->entryControllerForRun();
        line->qso().receivedExchange.setCall(names.at(next % names.size()));
        line->qso().setTransmitFrequency(frequency(next));
        ++next;
        positionOf(log)->logQsoForController(line);
        Score::queue().waitForIdle();
    }
};

void BM_TableAppend10k(benchmark::State& state)
{
    TableOverLog t;
    for (auto _ : state) {
        state.PauseTiming();
        t.logUnseen();
        state.ResumeTiming();
        emit t.log->qsoInserted(t.log->qsoCount() - 1);
        benchmark::DoNotOptimize(t.proxy.index(0, 0).data());
    }
    if (t.resets != 0 || t.proxy.rowCount() != t.log->qsoCount())
        state.SkipWithError("the table was reset or is behind the log");
}
BENCHMARK(BM_TableAppend10k)->Unit(benchmark::kMillisecond);

// A station clock set back to the middle of the log: what it logs lands mid-table.
class SetBackClock : public Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
    std::unique_ptr<Timer> createTimer() override { return m_system.createTimer(); }

private:
    SystemClock m_system;
};

void BM_LogTableInsertMiddle10k(benchmark::State& state)
{
    TableOverLog t;
    const QList<PersistentQso>& qsos = t.log->persistentQsos();
    SetBackClock clock;
    clock.at = qsos.at(qsos.size() / 2).timeStamp.addSecs(1);
    Clock::setShared(&clock);
    int index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.logUnseen();
        // After the QSOs of the same time.
        const auto after =
            std::upper_bound(qsos.begin(), qsos.end(), clock.at,
                             [](const QDateTime& at, const PersistentQso& q) { return at < q.timeStamp; });
        index = int(after - qsos.begin()) - 1;
        state.ResumeTiming();
        emit t.log->qsoInserted(index);
        benchmark::DoNotOptimize(t.proxy.index(t.proxy.rowCount() - 1 - index, 0).data());
    }
    Clock::setShared(nullptr);
    const QModelIndex row = t.proxy.mapToSource(t.proxy.index(t.proxy.rowCount() - 1 - index, 0));
    const PersistentQso* shown = t.model.qsoAtRow(row.row());
    if (t.resets != 0 || t.proxy.rowCount() != t.log->qsoCount() || !shown ||
        shown->identifier != qsos.at(index).identifier)
        state.SkipWithError("the table was reset or is not the log's");
}
BENCHMARK(BM_LogTableInsertMiddle10k)->Unit(benchmark::kMillisecond);

void BM_TableFilter10k(benchmark::State& state)
{
    auto log = openLog();
    LogTableModel model(log.get());
    LogTableProxy proxy;
    proxy.setSourceModel(&model);
    const QStringList filters{QStringLiteral("k1"), QStringLiteral("DL"), QStringLiteral("w2"),
                              QStringLiteral("A"), QStringLiteral("9")};
    int i = 0;
    for (auto _ : state) {
        proxy.setCallFilter(filters.at(i++ % filters.size()));
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}
BENCHMARK(BM_TableFilter10k)->Unit(benchmark::kMillisecond);

// The plain reference of opening a log with its window: the same file's rows read with SQLite's
// C interface (every column of every QSO), the plain CQ World Wide key pass over their calls,
// bands and zones (PlainReference::cqwwPass with the shared cty.dat), and a bare main window
// with an empty table shown and idle.
const PlainReference::PrefixLookup* plainLookup()
{
    static Countries countries;
    using Lookup = PlainReference::PrefixLookup;
    static const std::unique_ptr<Lookup> lookup = []() -> std::unique_ptr<Lookup> {
        if (!countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat")))
            return nullptr;
        return std::make_unique<Lookup>(*countries.tables());
    }();
    return lookup.get();
}

// The size the log window opens at: a window of that size is what the machine paints.
QSize logWindowSize()
{
    static const QSize size = [] {
        auto log = openLog();
        MenuRouter menus;
        LogWindow window(positionOf(log), menus);
        return window.size();
    }();
    return size;
}

// A bare main window with an empty table, of the log window's size, shown until the event loop
// is idle, then closed. Shown once before the timing, it loads the fonts and style, as the
// program has them before a log is opened.
void showBareWindow()
{
    QMainWindow window;
    window.setCentralWidget(new QTableView);
    window.resize(logWindowSize());
    window.show();
    QApplication::processEvents();
}

// One plain open of the file with a bare window; its time in nanoseconds.
qint64 plainOpenWithWindow(const QByteArray& path, const PlainReference::PrefixLookup& lookup)
{
    QElapsedTimer timer;
    timer.start();
    // Opened for writing, as the program opens it: the last connection of a write-ahead file
    // that closes removes the journal beside it, so the next open finds the file closed cleanly.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM PersistentQso ORDER BY timeStamp", -1, &select, nullptr);
    const int columns = sqlite3_column_count(select);
    std::vector<PlainReference::Qso> qsos;
    qsos.reserve(10000);
    int received = -1, frequencyColumn = -1;
    for (int c = 0; c < columns; ++c) {
        const std::string_view name = sqlite3_column_name(select, c);
        received = name == "receivedExchange" ? c : received;
        frequencyColumn = name == "transmitFrequency" ? c : frequencyColumn;
    }
    int64_t fields = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            fields += sqlite3_column_type(select, c) == SQLITE_NULL ? 0 : 1;
        PlainReference::Qso q;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, received));
        const size_t size = size_t(sqlite3_column_bytes(select, received));
        const std::string_view exchange(bytes ? bytes : "", size);
        // The call is the first field of the stored exchange, the zone its last.
        q.call.assign(exchange.substr(0, exchange.find('^')));
        const std::string_view zone = exchange.substr(exchange.rfind('^') + 1);
        std::from_chars(zone.data(), zone.data() + zone.size(), q.zone);
        q.band = int(sqlite3_column_int64(select, frequencyColumn) / 7000000);
        qsos.push_back(std::move(q));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    PlainReference::Country own;
    benchmark::DoNotOptimize(PlainReference::cqwwPass(lookup, qsos, own) + fields);
    showBareWindow();
    return timer.nsecsElapsed();
}

// Opening the log with its window, interleaved with the plain open: "ratio" is the first's
// time over the second's, both taken in the same minute.
void BM_OpenLogWindow10k(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(logFile());
    const PlainReference::PrefixLookup* lookup = plainLookup();
    // The program has shown its windows before a log is opened: the fonts, the style and the
    // table's delegates are loaded once, outside the timing.
    {
        auto log = openLog();
        MenuRouter menus;
        auto* window = new LogWindow(positionOf(log), menus);
        QApplication::processEvents();
        delete window;
    }
    showBareWindow();
    qint64 own = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto log = openLog(); // opening rescores the whole log
        MenuRouter menus;
        auto* window = new LogWindow(positionOf(log), menus);
        QApplication::processEvents();
        benchmark::DoNotOptimize(window->qsoTableView());
        delete window;
        log.reset();
        own += timer.nsecsElapsed();
        if (lookup) {
            state.PauseTiming();
            // The history learns the log, and the closed log is freed, each on a thread of its
            // own: the plain pass does not run beside them.
            ExchangeArchiver::sharedExchangeArchiver().waitForLearning();
            Log::waitForReleases();
            reference += plainOpenWithWindow(path, *lookup);
            state.ResumeTiming();
        }
    }
    if (reference > 0) {
        state.counters["plainMs"] = double(reference) / double(state.iterations()) / 1e6;
        state.counters["ratio"] = double(own) / double(reference);
    }
}
BENCHMARK(BM_OpenLogWindow10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenLogWindowReference10k(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(logFile());
    const PlainReference::PrefixLookup* lookup = plainLookup();
    if (!lookup) {
        state.SkipWithError("the shared cty.dat is missing");
        return;
    }
    showBareWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainOpenWithWindow(path, *lookup));
}
BENCHMARK(BM_OpenLogWindowReference10k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Prompt(benchmark::State& state)
{
    auto log = openLog();
    for (auto _ : state) {
        positionOf(log)->setSentExchangePromptString();
        benchmark::DoNotOptimize(positionOf(log)->sentExchangePromptString());
    }
}
BENCHMARK(BM_Prompt)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
