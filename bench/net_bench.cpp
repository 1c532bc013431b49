// The DX-cluster client's hot paths: reading spot lines (parse and mode guess, no band store),
// the transcript kept to its cap as lines arrive, and the spot filter of long buddy and
// rejected lists. The multi-operator network: a frame sealed and opened, the contest key, a merge,
// the packets, the peer table's redraw and a peer's QSO stored.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <map>

#include "entry/LogSession.h"
#include "log/Log.h"
#include "log/LogContestRules.h"
#include "net/DXClusterController.h"
#include "net/DXClusterLines.h"
#include "net/PeerFrames.h"
#include "net/QuorvelNetController.h"
#include "net/QuorvelNetPackets.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {
// Calls of the partial-call list, else made-up calls of the same shape.
QStringList calls(int n)
{
    QStringList out;
    QFile f(QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP"));
    if (f.open(QIODevice::ReadOnly)) {
        while (out.size() < n && !f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            if (!line.isEmpty() && !line.startsWith('#'))
                out << QString::fromLatin1(line);
        }
    }
    for (int i = int(out.size()); i < n; ++i)
        out << QStringLiteral("K%1AB").arg(i % 10);
    return out;
}

QString spotLine(const QString& call, int i)
{
    static const char* comments[] = {"CW 25 WPM", "FT8 -12 dB", "USB", "QSX 14.205", "", "RTTY", "up 5"};
    const double kHz = 14001.0 + (i % 340);
    QString line = QStringLiteral("DX de ") + QStringLiteral("W3LPL:").leftJustified(10);
    line += QString::number(kHz, 'f', 1).rightJustified(8) + QStringLiteral("  ") + call.leftJustified(12).left(12);
    line += QLatin1Char(' ') + QString::fromLatin1(comments[i % 7]).leftJustified(30) + QStringLiteral(" 1158Z\n");
    return line;
}
} // namespace

static void BM_SpotLineParse(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QStringList cs = calls(n);
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << spotLine(cs.at(i), i);
    DXClusterLines::SpotContext context;
    context.now = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    context.myCall = QStringLiteral("N2QXZ");
    for (auto _ : state) {
        int kept = 0;
        for (const QString& line : lines) {
            QString why;
            kept += DXClusterLines::parseSpot(line, context, &why).has_value();
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_per_line"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SpotLineParse)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_TranscriptAppend(benchmark::State& state)
{
    const int n = int(state.range(0));
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("W3LPL de node   %1  Announcement number %2 for everyone\n").arg(i).arg(i * 7);
    for (auto _ : state) {
        QString transcript;
        for (const QString& line : lines)
            DXClusterController::appendTrimmed(transcript, line);
        benchmark::DoNotOptimize(transcript.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TranscriptAppend)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

static void BM_SpotFilterBuild(benchmark::State& state)
{
    const QStringList cs = calls(1000);
    const QStringList buddies = cs.mid(0, 500);
    const QStringList rejects = cs.mid(500, 500);
    const QString filter =
        QStringLiteral("set/skimmer\nclear/spot all\naccept/spots 0 call <buddies>\nreject/spots 0 call <rejects>\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(DXClusterLines::spotFilter(filter, buddies, rejects));
}
BENCHMARK(BM_SpotFilterBuild)->Unit(benchmark::kMicrosecond);

// One 1 MB packet of the multi-operator network through its whole wire path: sealed (sequence
// number and HMAC-SHA256), framed, cut from the stream and opened on the other side.
static void BM_FrameAuth(benchmark::State& state)
{
    const QByteArray packet(qsizetype(state.range(0)), 'q');
    const QByteArray key = PeerFrames::mac("bench", {"key"});
    PeerFrames::Sealer out(key), in(key);
    PeerFrames::Reader reader;
    for (auto _ : state) {
        reader.feed(PeerFrames::frame(out.seal(packet)));
        const auto body = reader.next();
        const auto opened = in.open(*body);
        if (!opened || opened->size() != packet.size())
            state.SkipWithError("the frame did not open");
        benchmark::DoNotOptimize(opened->constData());
    }
    state.SetBytesProcessed(state.iterations() * packet.size());
}
BENCHMARK(BM_FrameAuth)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The contest key a station derives from the passphrase when it joins (on the main thread).
static void BM_ContestKey(benchmark::State& state)
{
    const QDateTime start(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerFrames::contestKey(QStringLiteral("contest words"), QStringLiteral("CQ-WW-CW"), start));
}
BENCHMARK(BM_ContestKey)->Unit(benchmark::kMillisecond);

// ---- the multi-operator network ----------------------------------------------------------------
// A merge of a peer's log (half of it held already), the packets of one QSO and of a whole log,
// the peer table's redraw over a 10,000-QSO log, and a peer's QSO stored in one.
namespace {
const QString kNetContest = QStringLiteral("CQ World Wide WPX Contest CW");

QTemporaryDir& netDir()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/net-bench-XXXXXX"));
    static bool once = [] {
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        return true;
    }();
    (void)once;
    return dir;
}

LogEnvironment netEnvironment()
{
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    env.stationName = [] { return QStringLiteral("Bench"); };
    return env;
}

TransientQso netQso(int i, const QDateTime& start)
{
    static const char* prefixes[] = {"K", "W", "N", "DL", "G", "F", "JA", "VE", "OH", "SP", "UA", "I"};
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = start.addSecs(i * 5);
    static const quint64 f[] = {3530000, 7025000, 14025000, 21025000, 28025000};
    q.setTransmitFrequency(f[i % 5]);
    q.mainReceiveFrequency = f[i % 5];
    q.setModeKeepingReports(QStringLiteral("CW"));
    q.receivedExchange.setCall(QStringLiteral("%1%2%3").arg(QString::fromLatin1(prefixes[i % 12])).arg(i % 10).arg(
                                   QChar(u'A' + i / 10 % 26)) +
                               QString::number(i));
    q.receivedExchange.setReport(QStringLiteral("599"));
    q.receivedExchange.setSerial(QString::number(i % 999 + 1));
    q.sentExchange.setSerial(QString::number(i + 1));
    q.operatorCall = QStringLiteral("K1ZZ");
    q.stationName = QStringLiteral("Bench");
    q.notes = QStringLiteral("bench note");
    return q;
}

// A log file of n QSOs (written straight to its store), and the QSOs.
QString netLogFile(int n, QList<TransientQso>* qsos = nullptr)
{
    static std::map<int, std::pair<QString, QList<TransientQso>>> made;
    auto it = made.find(n);
    if (it == made.end()) {
        const QString path = netDir().filePath(QStringLiteral("log%1.ql-binary").arg(n));
        QLError e;
        LogSession log = Log::createNew(path, kNetContest, netEnvironment(), &e);
        const QDateTime start = log->contestEvent().startDate.isValid()
                                    ? log->contestEvent().startDate
                                    : QDateTime(QDate(2026, 5, 30), QTime(0, 0), QTimeZone::utc());
        QList<TransientQso> list;
        log->store().begin(&e);
        for (int i = 0; i < n; ++i) {
            list.append(netQso(i, start));
            PersistentQso p;
            p.copyFromQso(list.last());
            log->store().insertQso(p, &e);
        }
        log->store().commit(&e);
        it = made.emplace(n, std::make_pair(path, list)).first;
    }
    if (qsos)
        *qsos = it->second.second;
    return it->second.first;
}

LogSession openCopy(const QString& file, const QString& name)
{
    const QString copy = netDir().filePath(name);
    QFile::remove(copy);
    QFile::copy(file, copy);
    QLError e;
    return LogSession(Log::openFile(copy, netEnvironment(), &e));
}

// The transport of a station alone: nothing connected.
class SilentLink : public QuorvelNetLink {
public:
    void setHandler(QuorvelNetSessionHandler*) override {}
    void setContest(const QString&, const QDateTime&) override {}
    void start(bool) override {}
    void invalidate(bool) override {}
    bool sendDataToAllPeers(const QByteArray&) override { return false; }
    bool sendData(const QByteArray&, const QList<QuorvelPeerID>&) override { return false; }
    QuorvelPeerID myPeerID() const override { return {}; }
    QList<QuorvelPeerID> connectedPeers() const override { return {}; }
};
} // namespace

static void BM_MergeQsos(benchmark::State& state)
{
    const int held = int(state.range(0)), received = int(state.range(1));
    QList<TransientQso> heldQsos;
    const QString file = netLogFile(held, &heldQsos);
    // Half of the reply is held already, half is new.
    QList<TransientQso> reply = heldQsos.mid(0, received / 2);
    const QDateTime start = heldQsos.first().timeStamp.addSecs(2);
    for (int i = 0; i < received - received / 2; ++i)
        reply.append(netQso(held + i, start));
    for (auto _ : state) {
        state.PauseTiming();
        LogSession log = openCopy(file, QStringLiteral("merge.ql-binary"));
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->mergeQsos(reply));
        state.PauseTiming();
        log.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeQsos)->Args({5000, 5000})->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PacketCodec(benchmark::State& state)
{
    const int n = int(state.range(0));
    QList<TransientQso> qsos;
    netLogFile(10000, &qsos);
    qsos = qsos.mid(0, n);
    const QuorvelPeerID me{QUuid::createUuid(), QStringLiteral("Bench")};
    for (auto _ : state) {
        const QByteArray bytes = n == 1 ? QuorvelNetPackets::encodeQso(QuorvelNetPackets::kAddQso, qsos.first())
                                        : QuorvelNetPackets::encodeQsos(QuorvelNetPackets::kMergeReply, qsos, &me);
        benchmark::DoNotOptimize(QuorvelNetPackets::decode(bytes));
    }
}
BENCHMARK(BM_PacketCodec)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PacketCodec)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same QSO through the keyed archive alone.
static void BM_ArchiveQso(benchmark::State& state)
{
    QList<TransientQso> qsos;
    netLogFile(10000, &qsos);
    const TransientQso q = qsos.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(TransientQso::unarchive(q.archive()));
}
BENCHMARK(BM_ArchiveQso)->Unit(benchmark::kMicrosecond);

// Four rows judged against a fresh record of this station and every cell read, after a peer's
// QSO was added to the 10,000-QSO log (its hash is folded in, not computed again). The log
// lies in memory-backed storage where there is one, so the QSO added (untimed) before each
// redraw costs no disk flush; a fixed count of redraws keeps those additions few.
static void BM_PeerTableRedraw(benchmark::State& state)
{
    static QTemporaryDir shm(QStringLiteral("/dev/shm/net-bench-XXXXXX"));
    const QString source = netLogFile(int(state.range(0)));
    QString file = QStringLiteral("table.ql-binary");
    if (shm.isValid()) {
        file = shm.filePath(file);
        QFile::remove(file);
        QFile::copy(source, file);
    }
    QLError openError;
    LogSession log = shm.isValid() ? LogSession(Log::openFile(file, netEnvironment(), &openError))
                                   : openCopy(source, file);
    if (!log.get()) {
        state.SkipWithError("the log did not open");
        return;
    }
    QuorvelNetController controller(std::make_unique<SilentLink>(), QStringLiteral("Bench"));
    controller.setProviders({[&] { return log.get(); }, {}, {}});
    controller.joinQuorvelNet();
    PeerInformation own = *controller.peerInformation();
    for (int i = 0; i < 3; ++i) {
        PeerInformation p = own;
        p.peerHostName = QStringLiteral("Peer %1").arg(i);
        p.hashOfQSOs += quint64(i);
        controller.peerTable()->store(p, own);
    }
    QuorvelNetPeerTable* table = controller.peerTable();
    int n = 0;
    const QDateTime start = log->mostRecentQso()->timeStamp.addSecs(10);
    for (auto _ : state) {
        state.PauseTiming();
        QLError e;
        log->addPeerQso(netQso(100000 + n, start.addSecs(n)), &e);
        ++n;
        state.ResumeTiming();
        table->refresh(*controller.peerInformation());
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c) {
                benchmark::DoNotOptimize(table->data(table->index(r, c), Qt::DisplayRole));
                benchmark::DoNotOptimize(table->data(table->index(r, c), Qt::ForegroundRole));
            }
    }
    controller.leaveQuorvelNet();
}
BENCHMARK(BM_PeerTableRedraw)->Arg(10000)->Iterations(200)->Unit(benchmark::kMicrosecond);

static void BM_AddPeerQso(benchmark::State& state)
{
    LogSession log = openCopy(netLogFile(int(state.range(0))), QStringLiteral("add.ql-binary"));
    const QDateTime start = log->mostRecentQso()->timeStamp.addSecs(10);
    int n = 0;
    for (auto _ : state) {
        QLError e;
        benchmark::DoNotOptimize(log->addPeerQso(netQso(200000 + n, start.addSecs(n)), &e));
        ++n;
    }
}
BENCHMARK(BM_AddPeerQso)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
