// Costs of the binary-CAT Yaesu and CI-V serial drivers: one record decoded and reported
// through the driver's receive path (the frequency alternates, so every record reports), and
// 1 MB of CI-V frames with their echoes through the CI-V stream parser and the driver.
// Goals: one record < 300 ns; CI-V parsing > 20 MB/s.
#include "radio_bench_support.h"
#include "radio/RadioTypes.h"
#include "radio/families/IcomGeneric.h"
#include "radio/families/YaesuBinary.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <memory>

using namespace RadioBench;

namespace {
void binaryCatDecode(benchmark::State& state, const char* type, const QByteArray& a, const QByteArray& b)
{
    application();
    NoOpDelegate d;
    const QString name = QString::fromLatin1(type);
    std::unique_ptr<Radio> radio(
        RadioTypes::factoryFor(name)(*RadioTypes::model(name), {name, QStringLiteral("Radio1PortName"), 0, &d, 0}));
    auto* driver = qobject_cast<ModelRadio*>(radio.get());
    bool flip = false;
    for (auto _ : state) {
        emit driver->transport()->bytesReceived((flip = !flip) ? a : b);
        benchmark::DoNotOptimize(driver->mainReceiveFrequency());
    }
}

void BM_BinaryCatDecode_FT847(benchmark::State& state)
{
    binaryCatDecode(state, "FT-847", QByteArray::fromHex("0140250001"), QByteArray::fromHex("0140250501"));
}
BENCHMARK(BM_BinaryCatDecode_FT847)->Name("BM_BinaryCatDecode/FT847");

void BM_BinaryCatDecode_FT1000MP(benchmark::State& state)
{
    QByteArray a(16, '\0'), b(16, '\0');
    a.replace(1, 4, QByteArray::fromHex("01566840"));
    b.replace(1, 4, QByteArray::fromHex("01566900"));
    binaryCatDecode(state, "FT-1000MP", a, b);
}
BENCHMARK(BM_BinaryCatDecode_FT1000MP)->Name("BM_BinaryCatDecode/FT1000MP");

// About 1 MB of a CI-V bus: each poll's echo, then the radio's reply, in 64-byte chunks.
QByteArray civStream()
{
    QByteArray out;
    quint64 hz = 14000000;
    while (out.size() < 1024 * 1024) {
        hz += 10;
        QByteArray bcd(5, '\0');
        quint64 v = hz;
        for (int i = 0; i < 5; ++i, v /= 100)
            bcd[i] = char((((v % 100) / 10) << 4) | (v % 10));
        out += QByteArray::fromHex("FEFE94AA03FD") + QByteArray::fromHex("FEFEAA9403") + bcd + char(0xFD);
        out += QByteArray::fromHex("FEFE94AA04FD") + QByteArray::fromHex("FEFEAA94040301FD");
        out += QByteArray::fromHex("FEFE94AA2100FD") + QByteArray::fromHex("FEFEAA942100000500FD");
    }
    return out;
}

void BM_CivParse(benchmark::State& state)
{
    application();
    NoOpDelegate d;
    const QByteArray stream = civStream();
    for (auto _ : state) {
        IcomGeneric civ(RadioTypes::RadioSlot{QStringLiteral("IC-7300"), QStringLiteral("Radio1PortName"), 0, &d, 0});
        for (qsizetype at = 0; at < stream.size(); at += 64)
            emit civ.transport()->bytesReceived(stream.mid(at, 64));
        benchmark::DoNotOptimize(civ.vfoA());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream.size());
}
BENCHMARK(BM_CivParse)->Unit(benchmark::kMillisecond);
} // namespace
