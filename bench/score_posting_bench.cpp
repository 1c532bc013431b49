// Speed of the live score: the score distributor's full breakdown over 20 bands, 6 modes and
// 6 multiplier kinds, the first scoreboard service's document, and one whole posting pass on
// the main thread (decisions, both documents, encoding and request set-up; the transfers go to
// a loopback port nobody listens on).
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "log/LogContents.h"
#include "log/LogScoreXml.h"
#include "log/Score.h"
#include "log/ScorePosting.h"
#include "log/TimeTracker.h"
#include "log_bench_support.h"
#include "model/Bands.h"
#include "platform/AppFolders.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

namespace {

// Every multiplier kind, each the first two letters of the call (zone: the received zone), per band.
class AllKindsRules : public LogBench::PlainRules {
    QL_RULES_CLASS(AllKindsRules)
public:
    bool couldBeCountryMultiplier(const TransientQso&) const override { return true; }
    bool couldBeLocatorMultiplier(const TransientQso&) const override { return true; }
    bool couldBeOtherMultiplier(const TransientQso&) const override { return true; }
    bool couldBePrefixMultiplier(const TransientQso&) const override { return true; }
    bool couldBeRegionMultiplier(const TransientQso&) const override { return true; }
    bool couldBeZoneMultiplier(const TransientQso&) const override { return true; }
    QString countryMultiplierCode(const TransientQso& q, QLError*) const override { return two(q); }
    QString locatorMultiplierCode(const TransientQso& q, QLError*) const override { return two(q); }
    QString otherMultiplierCode(const TransientQso& q, QLError*) const override { return two(q); }
    QString prefixMultiplierCode(const TransientQso& q, QLError*) const override { return two(q); }
    QString regionMultiplierCode(const TransientQso& q, QLError*) const override { return two(q); }
    QString zoneMultiplierCode(const TransientQso& q, QLError*) const override { return q.receivedExchange.zone(); }
    void makeMultiplierKey(int, const TransientQso&, const QString& code, quint64 b, const QString&,
                           RulesKey& made) const override
    {
        made.share(key(code, b));
    }

protected:
    using PlainRules::PlainRules;
    static QString two(const TransientQso& q) { return q.receivedExchange.call().left(2); }
    static QString key(const QString& code, quint64 band) { return code + u'#' + QString::number(band); }
    void initialize() override
    {
        PlainRules::initialize();
        setContestBands(Bands::allBands());
        setContestQsoModeNames({"CW", "SSB", "FSK", "PSK", "Data", "FM"});
        setCountryMultipliers(std::make_shared<const CountryTable>());
        setHasLocatorMultipliers(true);
        setOtherMultipliers(std::make_shared<const RegionTable>());
        setHasPrefixMultipliers(true);
        setRegionMultipliers(std::make_shared<const RegionTable>());
        setHasZoneMultipliers(true);
        setMultipliersArePerBand(true);
    }
};

struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<Log> log;
    quint16 closedPort = 0;

    Bench()
    {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>("score_posting_bench"), nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        AppFolders::setApplicationSupportFolderForTesting(dir.path());
        ContestInformation::sharedContestInformation();
        QLError e;
        log = Log::createNew(dir.filePath(QStringLiteral("bench.ql-binary")), QStringLiteral("Bench Contest"),
                             LogBench::environment<AllKindsRules>(), &e);
        LogContents c;
        c.category = log->category();
        c.category.sentExchange.setCall(QStringLiteral("W1AW"));
        c.category.operatorType = QStringLiteral("Multi-Op");
        c.category.station = QStringLiteral("Fixed");
        c.event = log->contestEvent();
        // The event runs now, so the pass posts.
        c.event.startDate = QDateTime::currentDateTimeUtc().addSecs(-3600);
        c.event.duration = 48 * 3600;
        c.me = log->me();
        c.summary = log->summary();
        c.operators = {{QStringLiteral("K1ABC")}, {QStringLiteral("N2XYZ")}, {QStringLiteral("W1AW")}};
        static const char* modes[] = {"CW", "SSB", "FSK", "PSK", "Data", "FM"};
        const QList<quint64>& bands = Bands::allBands();
        // Several QSOs in every band and mode, so every line of the full breakdown is written.
        for (int i = 0; i < 6000; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = c.event.startDate.addSecs(i * 20);
            const quint64 band = bands.at(i % bands.size());
            q.setTransmitFrequency(Bands::bandEdgeForBand(band) + 1000);
            q.mainReceiveFrequency = q.transmitFrequency();
            q.setModeKeepingReports(QString::fromLatin1(modes[(i / bands.size()) % 6]));
            q.sentExchange.setCall(QStringLiteral("W1AW"));
            q.receivedExchange.setCall(QStringLiteral("%1%2A%3").arg(QChar(u'A' + i % 26)).arg(i % 10).arg(i));
            q.receivedExchange.setZone(QString::number(1 + i % 40));
            c.qsos.append(q);
        }
        log->replaceContents(c, &e);
        log->rescoreLog();
        Score::queue().waitForIdle();
        QCoreApplication::processEvents();

        // A loopback port that refuses: found free, then closed again.
        {
            QTcpServer s;
            s.listen(QHostAddress::LocalHost);
            closedPort = s.serverPort();
        }
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
        ScorePoster::setServiceAddress(ScorePoster::Service::Scoreboard, address);
        ScorePoster::setServiceAddress(ScorePoster::Service::Distributor, address);
        UserDefaults::standard().setBool(QLatin1String(ScorePoster::kPostScoreKey), true);
        UserDefaults::standard().setBool(QLatin1String(ScorePoster::kDistributeScoreKey), true);
        // The refused transfers' diagnostics are expected here.
        QLoggingCategory::setFilterRules(QStringLiteral("ql.log.score-posting.warning=false"));
    }
};

Bench& bench()
{
    static Bench* b = new Bench; // lives to the end of the process
    return *b;
}

void BM_ScoreXmlFull(benchmark::State& state)
{
    Log& log = *bench().log;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString text = LogScoreXml::distributeScoreXmlWithBreakdown(log, true);
        bytes = text.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["chars"] = double(bytes);
    state.counters["bands"] = double(log.contestRules()->contestBands().size());
}
BENCHMARK(BM_ScoreXmlFull)->Unit(benchmark::kMicrosecond);

void BM_ScoreboardXml(benchmark::State& state)
{
    Log& log = *bench().log;
    for (auto _ : state) {
        const QString text = LogScoreXml::scoreXml(log);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_ScoreboardXml)->Unit(benchmark::kMicrosecond);

// Inside the event, both services on: decisions, both documents, encoding and the two requests
// handed to the network access. The refused transfers are finished between iterations.
void BM_PostingPass(benchmark::State& state)
{
    Bench& b = bench();
    b.log->timeTracker().doUpdate();
    ScorePoster::Environment env;
    env.currentLog = [&b] { return b.log.get(); };
    env.practiceEnabled = [] { return false; };
    env.isMember = [] { return true; };
    // Made and ended here, so its network threads are gone before the process ends.
    auto poster = std::make_unique<ScorePoster>(std::move(env));
    for (auto _ : state) {
        poster->doPostScore();
        state.PauseTiming();
        for (int i = 0; i < 100 && poster->postsInFlight() > 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
    state.counters["bodyBytes"] = double(poster->lastPostedData().size());
    poster.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_PostingPass)->Unit(benchmark::kMicrosecond);

} // namespace
