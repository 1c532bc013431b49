// Costs of the network radios: a K4 reply parsed and applied, the panadapter screen mapping
// (4,096 points there and back), one panadapter frame to four subscribers, 1 MB of SmartSDR
// replies, the packet CRC, and the packet framer over noise and packets in TCP-sized pieces.
// Goals: K4 reply < 2 µs; mapping < 20 µs; fan-out < 2 µs; Flex > 20 MB/s; CRC of 4,160
// bytes < 10 µs; framer < 20 µs a packet, and 2 MB of noise at most 2.2 × 1 MB; the device
// package's panadapter stream over the same bytes at most 1.5 × the framer a packet.
#include "radio_bench_support.h"
#include "devices/elecraft/K4Panadapter.h"
#include "radio/RadioTypes.h"
#include "radio/families/ElecraftK4.h"
#include "radio/families/Flex.h"
#include "io/K4Packet.h"
#include "radio/panadapter/K4DbBinPacket.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <memory>

using namespace RadioBench;

namespace {
template <typename Driver>
Driver* driver(const QString& type)
{
    application();
    static Driver* made = qobject_cast<Driver*>(
        RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QString(), 0, nullptr, 1}));
    return made;
}

QByteArray packet(char type, quint8 sequence)
{
    QList<qint16> tenths(K4Packet::kSampleCount);
    for (int i = 0; i < tenths.size(); ++i)
        tenths[i] = qint16(-1200 + (i * 7) % 400);
    return K4Packet::build(type, sequence, "050000", "00014025000", "-1100", tenths);
}

void BM_K4TcpReply(benchmark::State& state)
{
    ElecraftK4Tcp* k4 = driver<ElecraftK4Tcp>(QStringLiteral("K4 TCP"));
    const QByteArray replies[] = {"FA00014025000;", "FA00014025010;"};
    int i = 0;
    for (auto _ : state) {
        emit k4->transport()->bytesReceived(replies[i ^= 1]);
        benchmark::DoNotOptimize(k4->mainReceiveFrequency());
    }
}
BENCHMARK(BM_K4TcpReply);

void BM_K4ScreenMapping(benchmark::State& state)
{
    ElecraftK4Tcp* k4 = driver<ElecraftK4Tcp>(QStringLiteral("K4 TCP"));
    emit k4->transport()->bytesReceived("FA00014025000;FI+00014025000;#SPN50;");
    for (auto _ : state) {
        qint64 sum = 0;
        for (int x = 0; x < 4096; ++x) {
            const qint64 f = k4->frequencyForViewX(x, 4096, u'A');
            sum += qint64(k4->viewXForFrequency(double(f), 4096, u'A'));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_K4ScreenMapping);

struct Sink : PanadapterSubscriber {
    double last = 0;
    void handlePanadapterData(const PanadapterData& frame) override { last = frame.samples.constLast(); }
};

void BM_K4FrameFanout(benchmark::State& state)
{
    ElecraftK4Tcp* k4 = driver<ElecraftK4Tcp>(QStringLiteral("K4 TCP"));
    Sink sinks[4];
    for (Sink& s : sinks)
        k4->addDbBinSubscriber(&s, u'A');
    const K4DbBinPacket p(packet('A', 1), k4);
    for (auto _ : state) {
        k4->fanOut(u'A', p);
        benchmark::DoNotOptimize(sinks[3].last);
    }
    for (Sink& s : sinks)
        k4->removeDbBinSubscriber(&s, u'A');
}
BENCHMARK(BM_K4FrameFanout);

void BM_FlexParse(benchmark::State& state)
{
    RadioFlex* flex = driver<RadioFlex>(QStringLiteral("SmartSDR"));
    QList<QByteArray> replies;
    qsizetype bytes = 0;
    quint64 hz = 14000000;
    while (bytes < 1024 * 1024) {
        hz += 10;
        const QByteArray f = QByteArray::number(hz).rightJustified(11, '0');
        for (const QByteArray& r : {"IF" + f + "    +00000000000" + ((hz / 10) % 2 ? '3' : '2') + "000000;",
                                    "FA" + f + ";", "FB" + f + ";"}) {
            replies << r;
            bytes += r.size();
        }
    }
    for (auto _ : state) {
        for (const QByteArray& r : replies) {
            flex->processResponse(r, 0);
            flex->handleFrequencyChanges();
            flex->handleModeChange();
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_FlexParse);

void BM_Crc16X25(benchmark::State& state)
{
    const QByteArray bytes = packet('A', 1).first(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(K4Packet::crc16X25(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Crc16X25)->Arg(4160);

// Noise (range(0) MB) then 100 packets, in 1,460-byte deliveries; time per packet is the total
// over 100.
void BM_K4Framer(benchmark::State& state)
{
    QByteArray bytes(state.range(0) * 1024 * 1024, char(0x5A));
    for (int i = 0; i < 100; ++i)
        bytes += packet("ABYZ"[i % 4], quint8(i));
    int delivered = 0;
    for (auto _ : state) {
        K4Packet::Framer framer;
        delivered = 0;
        for (qsizetype at = 0; at < bytes.size(); at += 1460)
            framer.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(1460, bytes.size() - at)),
                        [&](QByteArrayView p) {
                            const K4DbBinPacket packet(p, nullptr);
                            if (!packet.valid())
                                return false;
                            benchmark::DoNotOptimize(packet.panadapterData());
                            ++delivered;
                            return true;
                        });
    }
    if (delivered != 100)
        state.SkipWithError("packets lost");
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_K4Framer)->Arg(1)->Arg(2);

// The same bytes through the device package's K4 panadapter stream: delivered as its transport
// would, decoded and handed to one subscriber.
void BM_K4Parse(benchmark::State& state)
{
    struct Count : K4PanadapterSubscriber {
        int n = 0;
        float last = 0;
        void handle(const K4PanadapterData& d) override
        {
            ++n;
            last = d.samples.constLast();
        }
    };
    QByteArray bytes(state.range(0) * 1024 * 1024, char(0x5A));
    for (int i = 0; i < 100; ++i)
        bytes += packet("ABYZ"[i % 4], quint8(i));
    // The blocks as the transport hands them over.
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < bytes.size(); at += 1460)
        blocks << bytes.mid(at, 1460);
    int delivered = 0;
    for (auto _ : state) {
        auto pan = std::make_shared<K4Panadapter>();
        auto count = std::make_shared<Count>();
        for (K4PanadapterStreamType t : allK4PanadapterStreamTypes())
            pan->addSubscriber(count, t);
        for (const QByteArray& block : blocks)
            pan->deviceSentData(block, std::nullopt, nullptr);
        benchmark::DoNotOptimize(count->last);
        delivered = count->n;
    }
    if (delivered != 100)
        state.SkipWithError("packets lost");
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_K4Parse)->Arg(1)->Arg(2);
} // namespace
