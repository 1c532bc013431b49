// Costs of the Kenwood-style drivers: cutting and parsing what the radios send (1 MB in 64-byte
// chunks through the driver's receive path to a delegate that does nothing) for a TS-590S that
// pushes its state, a polled TS-2000 and an RGO One; and one accelerated RIT step (the ring of
// step times and the command text) on a TS-480.
// Goals: parsing > 20 MB/s each; a RIT step < 2 µs.
#include "platform/Clock.h"
#include "radio_bench_support.h"
#include "radio/RadioTypes.h"
#include "radio/families/KenwoodGeneric.h"
#include "radio/families/RgoTx500.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <algorithm>
#include <memory>

using namespace RadioBench;

namespace {
QByteArray f11(quint64 hz)
{
    return QByteArray::number(hz).rightJustified(11, '0');
}

QByteArray info(quint64 hz, char mode)
{
    return "IF" + f11(hz) + "00000+0000000000" + QByteArray(1, mode) + "0000000;";
}

// About 1 MB of a radio's replies; the frequencies move so that every round reports.
enum class Kind { Pushed590, Polled, Rgo };
QByteArray stream(Kind kind)
{
    QByteArray out;
    quint64 hz = 14000000;
    while (out.size() < 1024 * 1024) {
        hz += 10;
        switch (kind) {
        case Kind::Pushed590:
            out += "FA" + f11(hz) + ";FB" + f11(hz + 5000) + ";RT0;XT0;FR0;FT0;PC100;SL005;";
            break;
        case Kind::Polled:
            out += "FA" + f11(hz) + ";FB" + f11(hz + 5000) + ";" + info(hz, (hz / 10) % 2 ? '3' : '2');
            break;
        case Kind::Rgo:
            out += "FA" + f11(hz) + ";FB" + f11(hz + 5000) + ";" + info(hz, '3') + "FT0;";
            break;
        }
    }
    return out;
}

template <typename Driver>
void parse(benchmark::State& state, const QString& type, Kind kind)
{
    NoOpDelegate d;
    auto radio = make<Driver>(type, &d);
    if constexpr (std::is_same_v<Driver, KenwoodGeneric>)
        radio->setWriteWatcher([](const QByteArray&) { return true; });
    const QByteArray bytes = stream(kind);
    for (auto _ : state) {
        for (qsizetype at = 0; at < bytes.size(); at += 64)
            emit radio->transport()->bytesReceived(bytes.mid(at, 64));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_KenwoodParse590(benchmark::State& state)
{
    parse<KenwoodGeneric>(state, QStringLiteral("TS-590S"), Kind::Pushed590);
}
BENCHMARK(BM_KenwoodParse590)->Unit(benchmark::kMillisecond);

void BM_KenwoodParsePolled(benchmark::State& state)
{
    parse<KenwoodGeneric>(state, QStringLiteral("TS-2000"), Kind::Polled);
}
BENCHMARK(BM_KenwoodParsePolled)->Unit(benchmark::kMillisecond);

void BM_RgoParse(benchmark::State& state)
{
    parse<RgoTx500Radio>(state, QStringLiteral("RGO One"), Kind::Rgo);
}
BENCHMARK(BM_RgoParse)->Unit(benchmark::kMillisecond);

// A clock that moves 10 ms on every reading, so that every step is a fast one: the 8 ms
// interval never drops it and the multiplier climbs to its top.
class SteppingClock : public Clock {
public:
    QDateTime now() const override
    {
        m_now = m_now.addMSecs(10);
        return m_now;
    }
    std::unique_ptr<Timer> createTimer() override { return m_system.createTimer(); }

private:
    mutable QDateTime m_now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    SystemClock m_system;
};

// One accelerated RIT step: the ring of step times, the shared counter and the command text.
void BM_KenwoodRitStep(benchmark::State& state)
{
    NoOpDelegate d;
    SteppingClock clock;
    Clock::setShared(&clock);
    {
        auto radio = make<KenwoodGeneric>(QStringLiteral("TS-480"), &d);
        qint64 written = 0;
        radio->setWriteWatcher([&written](const QByteArray& b) {
            written += b.size();
            return true;
        });
        emit radio->transport()->bytesReceived("FA00014025000;IF0001402500000000+000010000030000000;");
        for (auto _ : state) {
            radio->ritXitUp();
            benchmark::DoNotOptimize(written);
        }
        state.counters["bytesPerStep"] = double(written) / double(std::max<qint64>(1, state.iterations()));
        KenwoodGeneric::resetAccelerationCounters();
    }
    Clock::setShared(nullptr);
}
BENCHMARK(BM_KenwoodRitStep)->Unit(benchmark::kMicrosecond);
} // namespace
