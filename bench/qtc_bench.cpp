// Speed of QTC traffic in a 10,000-QSO WAE log with 200 stored series: filling a sent series,
// the three quota counts, and the can-do-QTCs answer for every QSO of a rescore.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "log/Log.h"
#include "log/QtcSeriesController.h"
#include "log/CheckSheet.h"
#include "log/SectionCheckoffController.h"
#include "contest/regions/Multipliers.h"
#include "messages/QtcSeriesWindowController.h"
#include "log/Score.h"
#include "log_bench_support.h"
#include "model/Countries.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {

using namespace LogBench;

// Behaves as PlainRules except that it reports itself as a WAE contest. QtcBenchLog uses it both
// to create the log and to reopen it.
class WaeBenchRules : public PlainRules {
    QL_RULES_CLASS(WaeBenchRules)
public:
    bool isWAEDC() const override { return true; }

protected:
    using PlainRules::PlainRules;
};

// Odd values of i give the European prefixes. For i = 13 the parts are DL, 3, B and 13, so the
// call is DL3B13. The whole pattern repeats only after 39,000, so the 10,000 calls of the log are
// all different.
QString call(int i)
{
    // Half of them European.
    static const char* prefixes[] = {"K", "DL", "W", "G", "N", "F", "JA", "I", "VE", "EA", "PY", "OH"};
    return QStringLiteral("%1%2%3")
               .arg(QString::fromLatin1(prefixes[i % 12]))
               .arg(i % 10)
               .arg(QChar(u'A' + i / 10 % 26)) +
           QString::number(i % 1000);
}

// Builds the log once for the QTC benchmarks. Members are destroyed in reverse order, so the log
// goes before the country data, and the temporary folder, which removes itself, goes last.
struct QtcBenchLog {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/qtc-bench-XXXXXX")};
    Countries countries;
    LogSession log;

    QtcBenchLog()
    {
        // Comes first so that settings read or written from here on use the temporary folder.
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        countries.loadDatabaseFromPath(QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat"));
        // The lookup keeps a pointer to the countries member, so it must be withdrawn before that
        // member is destroyed; the destructor does this.
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
        const QString path = dir.filePath(QStringLiteral("wae.ql-binary"));
        QLError e;
        log = Log::createNew(path, QStringLiteral("Bench Contest"), environment<WaeBenchRules>(), &e);
        Exchange own = log->category().sentExchange;
        own.setCall(QStringLiteral("K1AA"));
        log->setCategorySentExchange(own, &e);
        // All QSOs and series are written between this begin and the single commit below.
        log->store().begin(&e);
        const QDateTime start = log->contestEvent().startDate;
        QList<QUuid> ids;
        for (int i = 0; i < 10000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            ids.append(q.identifier);
            // Times rise by five seconds, so the order of ids is also oldest first. The last QSO
            // is 49,995 seconds after the start.
            q.timeStamp = start.addSecs(i * 5);
            q.setTransmitFrequency(14025000);
            q.setModeKeepingReports(QStringLiteral("CW"));
            q.receivedExchange.setCall(call(i));
            q.receivedExchange.setSerial(QString::number(i + 1));
            q.stationName = QStringLiteral("Bench");
            log->store().insertQso(q, &e);
        }
        // 200 series of 5 QTCs to 200 European stations: the oldest 1,000 QSOs are reported.
        for (int s = 0; s < 200; ++s) {
            QtcSeriesRecord series;
            series.timeStamp = start.addSecs(s * 60);
            series.receivedByCall = QStringLiteral("DL%1ZZ").arg(s);
            series.sentByCall = QStringLiteral("K1AA");
            series.seriesNumber = s + 1;
            series.seriesCount = 5;
            for (int k = 0; k < 5; ++k) {
                QtcRecord r;
                // Identifier, call and serial must all point to the same QSO. Series 0 reports
                // QSOs 0 to 4 and series 199 reports 995 to 999, so no QSO is reported twice.
                r.qsoIdentifier = ids.at(s * 5 + k);
                r.qsoCall = call(s * 5 + k);
                r.qsoHourMinute = 1200;
                r.qsoSerial = s * 5 + k + 1;
                series.qtcs.append(r);
            }
            log->store().insertQtcSeries(series, &e);
        }
        log->store().commit(&e);
        // Closed before the same path is opened again, so the benchmarks run on a log read back
        // from its file.
        log->close();
        log = Log::openFile(path, environment<WaeBenchRules>(), &e);
        // Waits for queued scoring work to finish, so that it does not run alongside the timed
        // loops.
        Score::queue().waitForIdle();
    }
    ~QtcBenchLog() { RulesServices::setCountries(nullptr); }
};

QtcBenchLog& benchLog()
{
    static QtcBenchLog b;
    return b;
}

// Opening a series to a station: the oldest unreported QSOs, past the 1,000 already reported.
void BM_PopulateSentSeries(benchmark::State& state)
{
    Log& log = *benchLog().log;
    QtcSeriesController* qtc = log.qtcSeriesController();
    // OH2BH is not among the DL stations with stored series, so it starts without any QTCs.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("OH2BH"));
    for (auto _ : state) {
        qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
        benchmark::DoNotOptimize(qtc->qtcSeries()->qtcs.size());
        // Abandoning the series lets every iteration open a new one from the same state. Its cost
        // is left out of the result.
        state.PauseTiming();
        qtc->abandonQtcSeries();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PopulateSentSeries)->Unit(benchmark::kMicrosecond);

void BM_QtcQuotas(benchmark::State& state)
{
    QtcSeriesController* qtc = benchLog().log->qtcSeriesController();
    int i = 0;
    for (auto _ : state) {
        // Cycles through the 200 stations, DL0ZZ to DL199ZZ, each of which already has five stored
        // QTCs.
        const QString station = QStringLiteral("DL%1ZZ").arg(i++ % 200);
        benchmark::DoNotOptimize(qtc->neededQtcCountForReceiver(station));
        benchmark::DoNotOptimize(qtc->neededQtcCountForSender(station));
        benchmark::DoNotOptimize(qtc->unsentQtcsCount());
    }
}
BENCHMARK(BM_QtcQuotas)->Unit(benchmark::kMicrosecond);

void BM_CanDoQtcsRescore(benchmark::State& state)
{
    Log& log = *benchLog().log;
    QtcSeriesController* qtc = log.qtcSeriesController();
    for (auto _ : state) {
        // Adding up the answers and handing on the sum keeps the compiler from removing the calls.
        int yes = 0;
        for (const PersistentQso& q : log.persistentQsos())
            yes += qtc->canDoQtcs(q.receivedExchange.call()) ? 1 : 0;
        benchmark::DoNotOptimize(yes);
    }
}
BENCHMARK(BM_CanDoQtcsRescore)->Unit(benchmark::kMillisecond);

// The QTC window's status line for a station (goal: under 1 ms).
void BM_QtcStatus(benchmark::State& state)
{
    QtcSeriesWindowController window(*benchLog().log.position(), nullptr);
    int i = 0;
    for (auto _ : state) {
        window.updateStatus(QStringLiteral("DL%1ZZ").arg(i++ % 200), true);
        benchmark::DoNotOptimize(window.messageString());
    }
}
BENCHMARK(BM_QtcStatus)->Unit(benchmark::kMicrosecond);

// A rescore of the section check-off: reset, then 10,000 worked sections (goal: under 20 ms).
void BM_SectionRescore(benchmark::State& state)
{
    const RegionTable& table = Multipliers::arrlSections();
    QList<const MultiplierInfo*> fed;
    // fed holds raw pointers, and this list keeps the records alive while the benchmark uses them.
    const QList<MultiplierInfoPtr> records = table.values();
    // Steps through the table seven records at a time (0, 7, 14 and so on, wrapping at the end),
    // so neighbouring calls report different sections unless the table size divides 7.
    for (int i = 0; i < 10000; ++i)
        fed.append(records.at((i * 7) % records.size()).get());
    // Declared before the controller attached to it, so the controller is destroyed first.
    SectionCheckoff feed;
    SectionCheckoffController checkoff;
    checkoff.setSections(table);
    checkoff.attach(&feed);
    for (auto _ : state) {
        // Clears the marks of the previous pass, so each iteration does the same work.
        feed.resetHighlighting();
        for (const MultiplierInfo* info : std::as_const(fed))
            feed.didWorkSection(info);
        benchmark::DoNotOptimize(checkoff.labels().size());
    }
    state.counters["labels"] = double(checkoff.labels().size());
}
BENCHMARK(BM_SectionRescore)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must exist before the first benchLog() call, which opens a log and waits on the scoring
    // queue.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The log lives in a function static that would outlast app. Releasing it here destroys the
    // session while the application object still exists.
    benchLog().log.reset();
    return 0;
}
