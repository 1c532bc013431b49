// Speed of handing a log in and of other programs' logs: the upload body of a 10,000-QSO
// Cabrillo text, the fixed-layout reader on 10,000 lines (alone, and with the one-change
// replace), and 5,000 WSJT-X records merged into a 10,000-QSO log.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "contest/ContestInformation.h"
#include "log/CabrilloWriter.h"
#include "model/CabrilloFields.h"
#include "log/Log.h"
#include "log/LogContents.h"
#include "log/LogContestRules.h"
#include "log/LogImporters.h"
#include "log/LogSubmission.h"
#include "log/Score.h"
#include "log_bench_support.h"
#include "platform/AppFolders.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

// Builds a 10,000-QSO contest log in a temporary folder and times making an upload body, parsing
// Cabrillo text and merging ADIF records. sharedLog() creates the log on first use and fills it
// from tenThousand(). The benchmarks share that log and two of them change it, so the merge puts
// the QSOs back before each timed pass. The input texts are made outside the timed loops. main()
// releases the log before the contest information and the folder setting go.
const QString kContest = QStringLiteral("CQ World Wide DX Contest CW");
// Common origin of the times in the log, the Cabrillo lines and the ADIF records, given in UTC so
// that the machine's time zone has no effect.
const QDateTime kStart(QDate(2026, 11, 28), QTime(0, 0), QTimeZone::utc());

QTemporaryDir& folder()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/submission-bench-XXXXXX"));
    return dir;
}


// Lets main() release the log without creating it: the pointer stays null when no benchmark has
// called sharedLog().
std::unique_ptr<Log>& holder()
{
    static std::unique_ptr<Log> log;
    return log;
}

// Returns contents ready for replaceContents() and leaves the given log unchanged. Category,
// event, own data and summary are taken from that log, so a replacement swaps the QSOs and sets
// the sent call. Each call makes new identifiers.
LogContents tenThousand(Log& log)
{
    LogContents c;
    c.category = log.category();
    c.category.sentExchange.setCall(QStringLiteral("K1ABC"));
    c.event = log.contestEvent();
    c.me = log.me();
    c.summary = log.summary();
    const QStringList worked = LogBench::scpCalls(10000);
    static const quint64 bands[] = {1830000, 3530000, 7025000, 14025000, 21025000, 28025000};
    for (int i = 0; i < 10000; ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        // The last QSO falls at 9999 * 17 = 169983 seconds, a little over 47 hours after the
        // start.
        q.timeStamp = kStart.addSecs(i * 17);
        // The band changes with every QSO and repeats after six: i = 7 is on 3530000 Hz.
        q.setTransmitFrequency(bands[i % 6]);
        q.mainReceiveFrequency = q.transmitFrequency();
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.sentExchange.setCall(QStringLiteral("K1ABC"));
        q.sentExchange.setReport(QStringLiteral("599"));
        q.sentExchange.setZone(QStringLiteral("05"));
        q.receivedExchange.setCall(worked.at(i));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.receivedExchange.setZone(QString::number(i % 40 + 1));
        q.stationName = QStringLiteral("Run");
        c.qsos.append(q);
    }
    return c;
}

Log& sharedLog()
{
    std::unique_ptr<Log>& log = holder();
    if (log)
        return *log;
    // The settings file and support folder are switched before the contest information and the log
    // come into being, so these start with the temporary folder in force.
    UserDefaults::useSettingsFile(folder().filePath(QStringLiteral("settings.ini")));
    AppFolders::setApplicationSupportFolderForTesting(folder().path());
    ContestInformation::sharedContestInformation();
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    QLError e;
    log = Log::createNew(folder().filePath(QStringLiteral("bench.ql-binary")), kContest, env, &e);
    log->replaceContents(tenThousand(*log), &e);
    log->rescoreLog();
    // Waits for the queued scoring, which would otherwise share the machine with the first
    // measurement.
    Score::queue().waitForIdle();
    return *log;
}

void BM_ScpUploadBody(benchmark::State& state)
{
    // Static, so repeated calls of this function reuse the text made from the log at the first
    // call, whatever later happens to the log's QSOs.
    static const QString text = CabrilloWriter::constructCabrilloContent(sharedLog());
    const QString key(64, u'a');
    for (auto _ : state) {
        const QByteArray body = LogSubmission::uploadBody(text, key);
        benchmark::DoNotOptimize(body.size());
    }
    // Size of the Cabrillo text in UTF-8, not of the finished body.
    state.counters["bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_ScpUploadBody)->Unit(benchmark::kMillisecond);

// Arg 0: reading 10,000 lines; arg 1: reading them and replacing the log's QSOs in one change.
void BM_FixedLayoutImport(benchmark::State& state)
{
    Log& log = sharedLog();
    // 10,000 QSO lines with the transmitter column (as multi-transmitter logs write them).
    static const QString text = [] {
        const QStringList worked = LogBench::scpCalls(10000);
        QString t = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\n");
        // The columns are padded because the reader under test expects a fixed layout. For i = 4
        // the line has 14004, a time 68 seconds after the start, zone 05 and transmitter 0. A call
        // longer than 13 characters would not be cut and would push the later columns right.
        for (int i = 0; i < 10000; ++i)
            t += QStringLiteral("QSO: %1 CW %2 K1ABC         599 05     %3 599 %4     %5\n")
                     .arg(QString::number(14000 + i % 300).rightJustified(5),
                          CabrilloFields::dateTime(kStart.addSecs(i * 17)), worked.at(i).leftJustified(13),
                          QString::number(i % 40 + 1).rightJustified(2, u'0'), QString::number(i % 2));
        return t + QStringLiteral("END-OF-LOG:\n");
    }();
    for (auto _ : state) {
        const LogImporters::Result r = LogImporters::parseFixedLayoutCabrillo(text, LogImporters::LineKind::Zone);
        // The header data comes from the log itself and only the QSOs from the text. Since the
        // contents are replaced, not added to, the log does not grow from pass to pass.
        if (state.range(0) == 1) {
            LogContents c;
            c.category = log.category();
            c.event = log.contestEvent();
            c.me = log.me();
            c.summary = log.summary();
            c.qsos.reserve(r.qsos.size());
            for (const TransientQso& q : r.qsos) {
                PersistentQso p;
                p.copyFromQso(q);
                c.qsos.append(p);
            }
            QLError e;
            log.replaceContents(c, &e);
        }
        benchmark::DoNotOptimize(r.qsos.size());
        // Shows in the results how many QSOs came out of the 10,000 lines, so a reader that drops
        // some is not mistaken for a faster one.
        state.counters["read"] = double(r.qsos.size());
    }
}
BENCHMARK(BM_FixedLayoutImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 5,000 records merged into a 10,000-QSO log (saved and rescored once).
void BM_WsjtxMerge(benchmark::State& state)
{
    Log& log = sharedLog();
    QString adif = QStringLiteral("WSJT-X ADIF Export\n<EOH>\n");
    // The first 10,000 places are the ones tenThousand() uses; the records take places 10000 to
    // 14999.
    const QStringList worked = LogBench::scpCalls(15000);
    // An ADIF tag states the length of its value, so the call's size is worked out for each
    // record: W1AW gives <call:4>W1AW. The other lengths are fixed and must be changed together
    // with their values.
    for (int i = 0; i < 5000; ++i)
        adif += QStringLiteral("<call:%1>%2 <gridsquare:4>FN42 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
                               "<qso_date_off:8>20261128 <time_off:6>%3 <freq:9>14.074123 "
                               "<station_callsign:5>K1ABC <contest_id:8>CQ-WW-CW <eor>\n")
                    .arg(worked.at(10000 + i).size())
                    .arg(worked.at(10000 + i))
                    .arg(kStart.addSecs(i * 30).toString(QStringLiteral("HHmmss")));
    LogImporters::WsjtxSetup setup;
    // The same text as the contest_id field in the records above.
    setup.contestId = QStringLiteral("CQ-WW-CW");
    for (auto _ : state) {
        state.PauseTiming();
        QLError e;
        // Undoes what an earlier merge or the import benchmark left in the log. The clock is
        // stopped meanwhile, so only parsing and merging are timed.
        log.replaceContents(tenThousand(log), &e);
        state.ResumeTiming();
        const LogImporters::Result r = LogImporters::parseWsjtxAdif(adif, setup);
        const int added = log.mergeQsos(r.qsos);
        benchmark::DoNotOptimize(added);
    }
    // Read after the merge: 15,000 if every record was added, fewer if some were not.
    state.counters["qsos"] = double(log.qsoCount());
}
// Fixed at one pass, because each pass needs the whole log refilled first.
BENCHMARK(BM_WsjtxMerge)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The log goes first, while the application object, the contest information and the temporary
    // folder still exist.
    holder().reset();
    ContestInformation::destroyForTesting();
    AppFolders::setApplicationSupportFolderForTesting({});
    return 0;
}
