// Costs of the Elecraft drivers: cutting and parsing what a K3 or a K2 sends (1 MB of mixed
// replies in 64-byte chunks, through the driver's receive path to a delegate that does
// nothing), and turning a tune request into the K3's queued commands.
// Goals: K3 and K2 parsing > 20 MB/s; a K3 tune < 5 µs.
#include "radio_bench_support.h"
#include "radio/RadioTypes.h"
#include "radio/families/ElecraftK2.h"
#include "radio/families/ElecraftK3.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <memory>

using namespace RadioBench;

namespace {
QByteArray ifReply(quint64 hz, char mode)
{
    return "IF" + QByteArray::number(hz).rightJustified(11, '0') + "     +00000000" + mode + "00000001 ;";
}

// About 1 MB of a radio's replies; the frequencies move so that every round reports.
QByteArray stream(bool k2)
{
    QByteArray out;
    quint64 hz = 14000000;
    while (out.size() < 1024 * 1024) {
        hz += 10;
        const QByteArray fb = "FB" + QByteArray::number(hz + 5000).rightJustified(11, '0') + ";";
        if (k2)
            out += fb + ifReply(hz, '3') + "FA" + QByteArray::number(hz).rightJustified(11, '0') + ";";
        else
            out += "TQ0;" + fb + ifReply(hz, (hz / 10) % 2 ? '3' : '2') + "TB000;PC100;IC\x20\x20\x20 ;";
    }
    return out;
}

template <typename Driver>
void parse(benchmark::State& state, const QString& type, bool k2)
{
    NoOpDelegate d;
    auto radio = make<Driver>(type, &d);
    const QByteArray bytes = stream(k2);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += 64)
            emit radio->transport()->bytesReceived(bytes.mid(at, 64));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_K3ParseReplies(benchmark::State& state)
{
    parse<ElecraftRadio>(state, QStringLiteral("K3"), false);
}
BENCHMARK(BM_K3ParseReplies)->Unit(benchmark::kMillisecond);

void BM_K2ParseReplies(benchmark::State& state)
{
    parse<ElecraftK2>(state, QStringLiteral("K2"), true);
}
BENCHMARK(BM_K2ParseReplies)->Unit(benchmark::kMillisecond);

// A tune across bands with a mode, near split, split and simplex in turn; the queue is
// emptied after each (the port is closed, so closing costs little).
void BM_K3TuneCommand(benchmark::State& state)
{
    NoOpDelegate d;
    auto radio = make<ElecraftRadio>(QStringLiteral("K3"), &d);
    const struct {
        quint64 rx, tx;
        const char* mode;
    } tunes[] = {{7025000, 7025000, "CW"}, {14025000, 14025500, "SSB"}, {14025000, 14035000, nullptr},
                 {21025000, 21025000, "CW"}};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& t = tunes[i++ % 4];
        radio->changeReceiveFrequency(t.rx, t.tx, t.mode ? QString::fromLatin1(t.mode) : QString());
        benchmark::DoNotOptimize(radio->commandQueue().size());
        radio->disable();
    }
}
BENCHMARK(BM_K3TuneCommand)->Unit(benchmark::kMicrosecond);
} // namespace
