// The DX-cluster client's hot paths: reading spot lines (parse and mode guess, no band store),
// the transcript kept to its cap as lines arrive, and the spot filter of long buddy and
// rejected lists.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QStringList>

#include "net/DXClusterController.h"
#include "net/DXClusterLines.h"
#include "net/PeerFrames.h"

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
