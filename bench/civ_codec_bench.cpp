// The CI-V codec's costs: the stream parser over a radio's scope sweeps and reports in chunks of
// 1, 16 and 4,096 bytes, the parser over line noise (1 and 2 MB, to show it stays linear), one
// 475-point scope packet decoded through its command class, and a frequency round trip.
// Goals: parser >= 20 MB/s at every chunk size and on noise, 2 MB of noise within 2.2 x the time
// of 1 MB; scope packet decode < 2 us; frequency round trip < 100 ns.
// The rig's dispatch: scope sweeps, frequency reports, 03/04 replies and OKs through parser,
// command table, decode, completions and handlers: per frame within 4 x the parser's time per
// frame at 4,096-byte chunks, and < 5 us. Building the command table: < 2 ms.
// The ICOM network protocol, debug output off: one datagram parsed and dispatched by its
// stream (a ping answered, a CI-V data packet handed on, a 16-byte control packet) < 5 us, the
// CI-V case within 3 x the parser's time per frame at 4,096-byte chunks, and the counter
// "hex_formats" at 0 (no byte list was formatted); one CI-V packet built and handed to the link
// < 1 us; the login's credential encoding < 200 ns.
// The ICOM radio driver over a link that answers at once: one poll tick with the radio's reply
// handled < 1 us, the command lists bounded (counters "max_user", "max_poll", "max_slowpoll");
// one 689-point IC-7610 scope frame assembled and delivered to a subscriber within 3 x
// BM_ScopeDataDecode and < 0.2 ms; a frequency change on the split path queued < 20 us.
#include "devices/civ/CivCommandMap.h"
#include "devices/civ/CivCommands.h"
#include "devices/civ/CivParser.h"
#include "devices/civ/CivRig.h"
#include "devices/icomlan/IcomLanPackets.h"
#include "devices/icomlan/IcomLanStreams.h"
#include "radio/ICOMRadio.h"
#include "radio/panadapter/PanadapterData.h"
#include "radio_bench_support.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QtEndian>

#include <algorithm>

#include <random>

namespace {

class Rig : public CIV::CIVDevice {
public:
    QString description() const override { return QStringLiteral("IC_7300"); }
    double retryTimeout() const override { return 5; }
    void setRetryTimeout(double) override {}
    quint8 deviceAddr() const override { return 0x94; }
    quint8 defaultDeviceAddr() const override { return 0x94; }
    bool sendCommand(const CIV::CommandPtr&) override { return false; }
    bool sendCommand(const CIV::CommandPtr&, CIV::CommandCompletion) override { return false; }
    CIV::Model model() const override { return CIV::Model::IC_7300; }
};

class Counter : public CIV::RespHandler {
public:
    qint64 frames = 0;
    qint64 bytes = 0;
    void handlePacket(const CIV::RawPacketPtr& p) override
    {
        ++frames;
        bytes += p->data.size();
    }
};

void quiet()
{
    static const bool once = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.CI-V=false"));
        return true;
    }();
    (void)once;
}

QByteArray scopeHeader()
{
    return QByteArray::fromHex("00" "0050021400" "0000500000" "00");
}

// One sweep: a header packet and ten packets carrying 475 points between them, each a 27 00
// frame from the radio, followed by a frequency and a mode report.
QByteArray sweepStream(int sweeps)
{
    std::mt19937 random(1);
    QByteArray out;
    for (int s = 0; s < sweeps; ++s) {
        out += QByteArray::fromHex("fefee094270000" "0111") + scopeHeader() + char(0xfd);
        int points = 475;
        for (int p = 2; p <= 11; ++p) {
            const int n = p == 11 ? points : 48;
            points -= n;
            QByteArray frame = QByteArray::fromHex("fefee094270000");
            frame += char(0x00) + CIV::bcdBytes(quint64(p), 1).bytes() + char(0x11);
            for (int i = 0; i < n; ++i)
                frame += char(std::uniform_int_distribution<int>(0, 0xa0)(random));
            out += frame + char(0xfd);
        }
        out += QByteArray::fromHex("fefee094000040071400fd" "fefee094010301fd");
    }
    return out;
}

void BM_CivParser(benchmark::State& state)
{
    quiet();
    const QByteArray stream = sweepStream(200);
    const qsizetype chunk = state.range(0);
    Counter counter;
    for (auto _ : state) {
        CIV::RespParser parser;
        parser.setHandler(&counter);
        for (qsizetype at = 0; at < stream.size(); at += chunk)
            parser.appendData(stream.constData() + at, std::min(chunk, stream.size() - at));
        benchmark::DoNotOptimize(counter.frames);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames"] = double(counter.frames) / double(state.iterations());
}
BENCHMARK(BM_CivParser)->Arg(1)->Arg(16)->Arg(4096);

void BM_CivParserNoise(benchmark::State& state)
{
    quiet();
    std::mt19937 random(3);
    QByteArray noise(state.range(0), Qt::Uninitialized);
    for (char& c : noise)
        c = char(std::uniform_int_distribution<int>(0, 255)(random));
    Counter counter;
    for (auto _ : state) {
        CIV::RespParser parser;
        parser.setHandler(&counter);
        for (qsizetype at = 0; at < noise.size(); at += 4096)
            parser.appendData(noise.constData() + at, std::min<qsizetype>(4096, noise.size() - at));
        benchmark::DoNotOptimize(counter.frames);
    }
    state.SetBytesProcessed(state.iterations() * noise.size());
}
BENCHMARK(BM_CivParserNoise)->Arg(1 << 20)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

void BM_ScopeDataDecode(benchmark::State& state)
{
    quiet();
    const Rig rig;
    QByteArray frame = QByteArray::fromHex("fefee094270000" "0101") + scopeHeader();
    for (int i = 0; i < 475; ++i)
        frame += char(i % 0xa0);
    frame += char(0xfd);
    const CIV::RawPacket packet(frame, 1);
    for (auto _ : state) {
        auto object = CIV::Commands::ScopeData::decode(packet, rig);
        benchmark::DoNotOptimize(object);
    }
}
BENCHMARK(BM_ScopeDataDecode);

void BM_FrequencyRoundTrip(benchmark::State& state)
{
    quint64 hz = 14025000;
    for (auto _ : state) {
        const CIV::Encoded e = CIV::Frequency{hz}.encode();
        const auto back = CIV::Frequency::decode(e.bytes());
        benchmark::DoNotOptimize(back);
        hz += 10;
    }
}
BENCHMARK(BM_FrequencyRoundTrip);

// The rig's link for the benchmark: takes every frame.
class Sink : public DeviceTransport {
public:
    QString description() const override { return QStringLiteral("sink"); }
    QString transportDescription() const override { return QStringLiteral("Serial"); }
    DeviceTransportType settings() const override { return DeviceTransportType(SerialPortSettings{}); }
    void setSettings(const DeviceTransportType&) override {}
    QString status() const override { return QStringLiteral("Connected"); }
    bool connected() const override { return true; }
    bool connect() override { return true; }
    bool disconnect(const std::optional<QString>&) override { return true; }
    using DeviceTransport::sendData;
    bool sendData(const QByteArray&, bool) override { return true; }
    void flush() override {}
};

// The rig runs as in the program: its reply time-out is a Qt timer, which needs the
// application object (without one every arming only prints Qt's warning).
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "civ_codec_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

void BM_CivDispatch(benchmark::State& state)
{
    application();
    quiet();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.CI-V=false\nquorvel.device=false"));
    const auto rig = CIV::ICOMRig::create(QStringLiteral("IC-7300"));
    auto sink = std::make_shared<Sink>();
    rig->setRawTransport(sink);
    qint64 handled = 0;
    using namespace CIV::Commands;
    rig->addHandler<ScopeData>([&](const std::shared_ptr<ScopeData>&) { ++handled; });
    rig->addHandler<TransceiveFrequencyData>([&](const std::shared_ptr<TransceiveFrequencyData>&) { ++handled; });
    rig->addHandler<ReadOpFrequency>([&](const std::shared_ptr<ReadOpFrequency>&) { ++handled; });
    rig->addHandler<ReadOpMode>([&](const std::shared_ptr<ReadOpMode>&) { ++handled; });
    // One sweep (11 frames), a frequency report, the replies to 03 and 04, and an OK.
    const QByteArray stream = sweepStream(1) + QByteArray::fromHex("fefee094030040071400fd" "fefee094040301fd" "fefee094fbfd");
    qint64 frames = 0;
    for (const char c : stream)
        frames += c == char(0xfd);
    qint64 completed = 0;
    const auto done = [&](const CIV::CommandPtr&, bool) { ++completed; };
    for (auto _ : state) {
        rig->sendCommand(std::make_shared<ReadOpFrequency>(), done);
        rig->sendCommand(std::make_shared<ReadOpMode>(), done);
        rig->sendCommand(std::make_shared<SetOpFrequency>(CIV::Frequency{14074000}), done);
        rig->deviceSentData(stream, std::nullopt, sink);
    }
    if (rig->pendingCount() != 0 || completed != 3 * qint64(state.iterations()))
        state.SkipWithError("requests were not all answered");
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["per_frame"] = benchmark::Counter(double(frames) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_CivDispatch);

void BM_CommandTableBuild(benchmark::State& state)
{
    for (auto _ : state) {
        const CIV::CommandMap::Table table = CIV::CommandMap::buildTable();
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_CommandTableBuild)->Unit(benchmark::kMicrosecond);

// A stream's link for the network benchmarks: UDP settings, takes every datagram.
class UdpSink : public Sink {
public:
    DeviceTransportType settings() const override
    {
        return DeviceTransportType(NetworkUdpSettings::make(QStringLiteral("127.0.0.1"), 50001, std::nullopt,
                                                            std::nullopt, false, true, false, std::nullopt,
                                                            std::nullopt, true));
    }
    QString transportDescription() const override { return QStringLiteral("UDP"); }
};

class FrameCounter : public DeviceTransportDelegate {
public:
    void deviceConnected(bool, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray& d, const std::optional<DeviceError>&, const TransportRef&) override
    {
        bytes += d.size();
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    qint64 bytes = 0;
};

QByteArray lanHeader(quint32 length, quint16 type, quint16 sequence, quint32 sender)
{
    QByteArray b(qsizetype(std::max<quint32>(length, 16)), '\0');
    qToLittleEndian(length, b.data());
    qToLittleEndian(type, b.data() + 4);
    qToLittleEndian(sequence, b.data() + 6);
    qToLittleEndian(sender, b.data() + 8);
    qToLittleEndian(quint32(0x11223344), b.data() + 12);
    return b;
}

void BM_LanDatagramIn(benchmark::State& state, int kind)
{
    quiet();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.ICOMLan.debug=false\nquorvel.transport.debug=false"));
    auto sink = std::make_shared<UdpSink>();
    auto counter = std::make_shared<FrameCounter>();
    auto stream = std::make_shared<ICOMLan::CIVStream>(QStringLiteral("CI-V Stream"), sink);
    stream->setDelegate(counter);
    stream->context().targetID = 0xA1B2C3D4;
    stream->deviceSentData(lanHeader(16, 6, 1, 0xA1B2C3D4), std::nullopt, sink); // open
    QByteArray datagram;
    switch (kind) {
    case 0: // ping
        datagram = lanHeader(21, 7, 9, 0xA1B2C3D4);
        qToLittleEndian(quint32(12345678), datagram.data() + 17);
        break;
    case 1: { // civ: the reply to a frequency read
        const QByteArray frame = QByteArray::fromHex("fefee094030040071400fd");
        datagram = lanHeader(quint32(21 + frame.size()), 0, 9, 0xA1B2C3D4);
        datagram[16] = char(0xC1);
        qToLittleEndian(quint16(frame.size()), datagram.data() + 17);
        datagram.replace(21, frame.size(), frame);
        break;
    }
    default: // control: a 16-byte Idle
        datagram = lanHeader(16, 0, 9, 0xA1B2C3D4);
        break;
    }
    const quint64 formatsBefore = ICOMLan::byteListTextCount();
    for (auto _ : state)
        stream->deviceSentData(datagram, std::nullopt, sink);
    state.counters["hex_formats"] = double(ICOMLan::byteListTextCount() - formatsBefore);
    benchmark::DoNotOptimize(counter->bytes);
}
BENCHMARK_CAPTURE(BM_LanDatagramIn, ping, 0);
BENCHMARK_CAPTURE(BM_LanDatagramIn, civ, 1);
BENCHMARK_CAPTURE(BM_LanDatagramIn, control, 2);

void BM_LanCivPacketOut(benchmark::State& state)
{
    quiet();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.ICOMLan.debug=false"));
    auto sink = std::make_shared<UdpSink>();
    auto stream = std::make_shared<ICOMLan::CIVStream>(QStringLiteral("CI-V Stream"), sink);
    stream->context().targetID = 0xA1B2C3D4;
    stream->deviceSentData(lanHeader(16, 6, 1, 0xA1B2C3D4), std::nullopt, sink); // open
    const QByteArray frame = QByteArray::fromHex("fefe94e003fd");
    bool ok = true;
    for (auto _ : state)
        ok = stream->sendCIV(frame) && ok;
    if (!ok)
        state.SkipWithError("the CI-V stream refused a frame");
}
BENCHMARK(BM_LanCivPacketOut);

void BM_CredentialEncode(benchmark::State& state)
{
    QByteArray table(ICOMLan::kCredentialTableSize, '\0');
    for (int i = 0; i < table.size(); ++i)
        table[i] = char(i * 7 + 0x21);
    const std::optional<QByteArray> t = table;
    const QString password = QStringLiteral("s3cret-password!");
    for (auto _ : state) {
        auto encoded = ICOMLan::encodeCredential(password, t);
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(BM_CredentialEncode);

// A CI-V radio that answers every frame at once, from the command tables: reads with the
// radio's state, everything else with OK. Replies wait until the bench hands them on.
class AnsweringRadio : public Sink {
public:
    explicit AnsweringRadio(quint8 address) : m_address(address) {}
    QByteArray pending;
    qint64 frames = 0;
    bool sendData(const QByteArray& frame, bool) override
    {
        ++frames;
        if (frame.size() < 6 || quint8(frame[2]) != m_address)
            return true;
        const quint8 cmd = quint8(frame[4]);
        const quint8 sub = frame.size() > 6 ? quint8(frame[5]) : 0xff;
        const bool read = frame.size() == 6 || (frame.size() == 7 && (cmd == 0x14 || cmd == 0x1a || cmd == 0x1c || cmd == 0x21));
        QByteArray body;
        if (!read)
            body = QByteArray(1, char(0xfb));
        else if (cmd == 0x03)
            body = QByteArray(1, char(0x03)) + CIV::Frequency{14074000}.encode().bytes();
        else if (cmd == 0x04)
            body = QByteArray::fromHex("040101");
        else if (cmd == 0x0f)
            body = QByteArray::fromHex("0f00");
        else if (cmd == 0x14 && sub == 0x09)
            body = QByteArray::fromHex("14090128");
        else if (cmd == 0x1a && sub == 0x03)
            body = QByteArray::fromHex("1a0331");
        else if (cmd == 0x1c && sub == 0x00)
            body = QByteArray::fromHex("1c0000");
        else if (cmd == 0x21 && sub == 0x00)
            body = QByteArray::fromHex("2100000000");
        else if (cmd == 0x21)
            body = QByteArray(1, char(0x21)) + char(sub) + char(0x00);
        else
            body = QByteArray(1, char(0xfa));
        pending += QByteArray("\xfe\xfe\xe0", 3) + char(m_address) + body + char(0xfd);
        return true;
    }

private:
    quint8 m_address;
};

// An ICOM radio of the type on an answering link, connected, its poll timer stopped (the bench
// calls the tick itself).
struct IcomOnTheBench {
    RadioBench::NoOpDelegate delegate;
    std::unique_ptr<ICOMRadio> radio;
    std::shared_ptr<AnsweringRadio> link;
    IcomOnTheBench(const char* type, quint8 address)
    {
        RadioBench::application();
        QLoggingCategory::setFilterRules(
            QStringLiteral("quorvel.CI-V=false\nquorvel.device=false\nquorvel.RadioIcom=false\nquorvel.*=false"));
        radio = std::make_unique<ICOMRadio>(type, TransportSettings::serial(QStringLiteral("bench"), 19200), 0, &delegate, 0.0);
        link = std::make_shared<AnsweringRadio>(address);
        radio->icomRig()->setRawTransport(link);
        radio->icomRig()->deviceConnected(true, std::nullopt, link);
        radio->stopPolling();
    }
    void answer()
    {
        if (link->pending.isEmpty())
            return;
        const QByteArray replies = std::exchange(link->pending, {});
        radio->icomRig()->deviceSentData(replies, std::nullopt, link);
    }
    void tick()
    {
        radio->poll();
        answer();
    }
};

void BM_IcomPollCycle(benchmark::State& state)
{
    IcomOnTheBench bench("IC-7300", 0x94);
    std::size_t maxUser = 0, maxPoll = 0, maxSlow = 0;
    constexpr int kTicks = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kTicks; ++i) {
            bench.tick();
            maxUser = std::max(maxUser, bench.radio->queue(ICOMPollPriority::user).size());
            maxPoll = std::max(maxPoll, bench.radio->queue(ICOMPollPriority::poll).size());
            maxSlow = std::max(maxSlow, bench.radio->queue(ICOMPollPriority::slowpoll).size());
        }
    }
    if (bench.radio->vfoA() != 14074000 || bench.radio->icomRig()->pendingCount() != 0)
        state.SkipWithError("the radio's replies were not all taken");
    state.SetItemsProcessed(state.iterations() * kTicks);
    state.counters["per_tick"] = benchmark::Counter(double(kTicks) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["max_user"] = double(maxUser);
    state.counters["max_poll"] = double(maxPoll);
    state.counters["max_slowpoll"] = double(maxSlow);
    state.counters["frames_per_tick"] = double(bench.link->frames) / (double(kTicks) * double(state.iterations()));
}
BENCHMARK(BM_IcomPollCycle)->Unit(benchmark::kMicrosecond);

class ScopeFrameCounter : public PanadapterSubscriber {
public:
    qint64 frames = 0;
    qint64 samples = 0;
    void handlePanadapterData(const PanadapterData& frame) override
    {
        ++frames;
        samples += frame.samples.size();
    }
};

void BM_IcomScopeFrame(benchmark::State& state)
{
    IcomOnTheBench bench("IC-7610", 0x98);
    ScopeFrameCounter subscriber;
    bench.radio->addDbBinSubscriber(&subscriber, u'A');
    for (int i = 0; i < 4; ++i)
        bench.tick();
    // Main receiver, packet 1 of 1, fixed mode, the edges of 20 m, in range, 689 points.
    QByteArray frame = QByteArray::fromHex("fefee098" "270000010101") + CIV::Frequency{14000000}.encode().bytes()
                       + CIV::Frequency{14350000}.encode().bytes() + char(0x00);
    for (int i = 0; i < 689; ++i)
        frame += char(i % 0xa0);
    frame += char(0xfd);
    for (auto _ : state)
        bench.radio->icomRig()->deviceSentData(frame, std::nullopt, bench.link);
    if (subscriber.frames != qint64(state.iterations()))
        state.SkipWithError("not every sweep reached the subscriber");
    state.counters["samples"] = subscriber.frames ? double(subscriber.samples) / double(subscriber.frames) : 0.0;
    bench.radio->removeDbBinSubscriber(&subscriber, u'A');
}
BENCHMARK(BM_IcomScopeFrame);

void BM_IcomSplitChange(benchmark::State& state)
{
    IcomOnTheBench bench("IC-7300", 0x94);
    for (int i = 0; i < 60; ++i)
        bench.tick();
    quint64 tx = 14026000;
    std::size_t queued = 0;
    for (auto _ : state) {
        bench.radio->changeReceiveFrequency(14025000, tx, QString());
        state.PauseTiming();
        queued = bench.radio->queue(ICOMPollPriority::user).size();
        while (!bench.radio->queue(ICOMPollPriority::user).empty())
            bench.tick();
        tx = tx == 14026000 ? 14027000 : 14026000;
        state.ResumeTiming();
    }
    state.counters["queued"] = double(queued);
}
BENCHMARK(BM_IcomSplitChange);

} // namespace
