// Costs of the Yaesu text CAT drivers: cutting and reading what a radio sends (1 MB of mixed
// answers in 64-byte chunks, through the driver's receive path to a delegate that does
// nothing) for each way of cutting answers, one accelerated FTdx-3000 step, and a tune
// request turned into its command bytes.
// Goals: parsing > 20 MB/s each; an FTdx-3000 step < 2 µs; a tune < 5 µs.
#include "radio_bench_support.h"
#include "radio/RadioTypes.h"
#include "radio/families/YaesuFTDX3000.h"
#include "radio/families/YaesuText.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDateTime>
#include <memory>

using namespace RadioBench;

namespace {
// A driver whose writes go nowhere.
template <typename Driver>
std::unique_ptr<Driver> makeTapped(const QString& type, RadioDelegate* d)
{
    auto out = RadioBench::make<Driver>(type, d);
    out->setWriteTap([](const QByteArray&) {});
    return out;
}

QByteArray digits(quint64 v, int width)
{
    return QByteArray::number(v).rightJustified(width, '0');
}

// About 1 MB of a radio's answers; the frequencies move so that every round reports.
QByteArray stream(int width, bool ftdx3000)
{
    QByteArray out;
    quint64 hz = 14000000;
    while (out.size() < 1024 * 1024) {
        hz += 10;
        const QByteArray ifAnswer = "IF001" + digits(hz, width) + "+0050" + ((hz / 10) % 2 ? "10" : "00") + "700000;";
        const QByteArray fb = "FB" + digits(hz + 5000, width) + ";";
        if (ftdx3000)
            out += "FR0;FT0;" + ifAnswer + fb + "MD07;PC100;";
        else if (width == 9)
            out += "FA" + digits(hz, width) + ";" + fb + ifAnswer + "ST0;RI40;AN01;AN11;";
        else
            out += "FA" + digits(hz, width) + ";" + fb + ifAnswer + "FT0;RI40;";
    }
    return out;
}

template <typename Driver>
void parse(benchmark::State& state, const QString& type, int width, bool ftdx3000 = false)
{
    NoOpDelegate d;
    auto radio = makeTapped<Driver>(type, &d);
    const QByteArray bytes = stream(width, ftdx3000);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += 64)
            emit radio->transport()->bytesReceived(bytes.mid(at, 64));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_YaesuParse(benchmark::State& state, const char* type)
{
    const QString t = QString::fromLatin1(type);
    if (t == QLatin1String("FTdx-3000"))
        parse<YaesuFTDX3000>(state, t, 8, true);
    else
        parse<YaesuTextRadio>(state, t, t == QLatin1String("FTdx101D") ? 9 : 8);
}
BENCHMARK_CAPTURE(BM_YaesuParse, FTdx101, "FTdx101D")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YaesuParse, FT2000, "FT-2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YaesuParse, FT950, "FT-950")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_YaesuParse, FTdx3000, "FTdx-3000")->Unit(benchmark::kMillisecond);

// One VFO A step 10 ms after the last: the ring, the fast-step counter and the command text.
void BM_FTdx3000Step(benchmark::State& state)
{
    NoOpDelegate d;
    auto radio = makeTapped<YaesuFTDX3000>(QStringLiteral("FTdx-3000"), &d);
    QDateTime now = QDateTime::currentDateTimeUtc().addSecs(3);
    for (auto _ : state) {
        now = now.addMSecs(10);
        benchmark::DoNotOptimize(radio->stepCommand(YaesuFTDX3000::VfoUp, now));
    }
}
BENCHMARK(BM_FTdx3000Step)->Unit(benchmark::kMicrosecond);

// A tune with a mode, near split, split and simplex in turn, to the bytes of its write.
void BM_YaesuTuneCommand(benchmark::State& state)
{
    NoOpDelegate d;
    auto radio = makeTapped<YaesuTextRadio>(QStringLiteral("FTdx101D"), &d);
    qsizetype written = 0;
    radio->setWriteTap([&](const QByteArray& bytes) { written += bytes.size(); });
    const struct {
        quint64 rx, tx;
        const char* mode;
    } tunes[] = {{7025000, 7025000, "CW"}, {14025000, 14025500, "SSB"}, {14025000, 14035000, nullptr},
                 {21025000, 21025000, "CW"}};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& t = tunes[i++ % 4];
        radio->changeReceiveFrequency(t.rx, t.tx, t.mode ? QString::fromLatin1(t.mode) : QString());
    }
    benchmark::DoNotOptimize(written);
}
BENCHMARK(BM_YaesuTuneCommand)->Unit(benchmark::kMicrosecond);
} // namespace
