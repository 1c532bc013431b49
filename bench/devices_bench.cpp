// Device package costs: UDP and TCP loopback transports, a serial round trip over a
// pseudo-terminal, delegate dispatch, device archives and a send with debug output off.
// USB HID reports and MIDI batches from a backend thread's callback to the main-thread delegate,
// the parse of a K-Pod-sized report descriptor and the device registry's build.
// Goals: UDP 1,000-byte datagrams at 2,000/s with no loss and p99 send-to-delegate < 2 ms;
// TCP 4,162-byte writes >= 10 MB/s; pty master to delegate < 5 ms; delegate dispatch < 20 µs;
// device archive round trip < 50 µs; a 4 KB send with debug off within 5 % of no logging;
// a connected K-Pod wakes < 25 times per idle second and decodes an answer in < 1 µs; a MOAS-II
// station status reply parses in < 2 µs; an XK-24 general input report decodes in < 1 µs.
#include "devices/ConnectableDevice.h"
#include "devices/DeviceRegistry.h"
#include "devices/accessories/KPod.h"
#include "devices/accessories/MoasII.h"
#include "devices/xk24/XK24Reports.h"
#include "platform/Clock.h"
#include "io/DeviceMidiTransport.h"
#include "io/DeviceUsbTransport.h"
#include "io/HidReportDescriptor.h"
#include "io/DeviceNetworkTransport.h"
#include "io/DeviceSerialTransport.h"
#include "platform/Dispatch.h"
#include "io/SerialPortRegistry.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QTimeZone>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Steady = std::chrono::steady_clock;

// Makes the application object on the first call and never deletes it, so it outlasts the
// transports and queues of the benchmarks. Benchmarks that need an event loop or sockets call this
// first.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "devices_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        auto* a = new QCoreApplication(argc, argv);
        // Without this a proxy configured on the machine could be applied to the loopback
        // connections.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        return a;
    }();
    return *app;
}

// Counts deliveries and keeps their arrival times.
class TimingDelegate : public DeviceTransportDelegate {
public:
    // Atomic because a delivery may run on a delegate queue's thread while the benchmark polls the
    // counters from the main thread.
    std::atomic<int> connected{0};
    std::atomic<int> received{0};
    std::atomic<qint64> bytes{0};
    std::atomic<int> sent{0};
    // Null when no times are wanted. The pointer itself is not atomic, so a benchmark sets it
    // before sending and clears it only after the queue is idle.
    std::vector<Steady::time_point>* arrivals = nullptr; // indexed by the datagram's number
    void deviceConnected(bool ok, const std::optional<DeviceError>&, const TransportRef&) override { connected += ok ? 1 : 0; }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray& d, const std::optional<DeviceError>&, const TransportRef&) override
    {
        // The first four bytes hold the datagram's number, lowest byte first: c7 00 00 00 is 199.
        // Shorter data has no number, and a number beyond the vector is counted but not timed.
        if (arrivals && d.size() >= 4) {
            const quint32 n = quint32(quint8(d[0])) | quint32(quint8(d[1])) << 8 | quint32(quint8(d[2])) << 16
                              | quint32(quint8(d[3])) << 24;
            if (n < arrivals->size())
                (*arrivals)[n] = Steady::now();
        }
        bytes += d.size();
        // Raised last, so that a thread that sees the new count also finds the arrival time and
        // the byte total already stored.
        ++received;
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>&, const TransportRef&) override { ++sent; }
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
};

// Polls the predicate while running the main event loop, so that deliveries bound for the main
// thread can happen during the wait. The predicate is tested before the time limit, and one that
// already holds returns true at once. False means that the limit passed.
bool spinUntil(const std::function<bool()>& pred, int limitMs = 2000)
{
    const auto end = Steady::now() + std::chrono::milliseconds(limitMs);
    while (!pred()) {
        if (Steady::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Opens a UDP socket on the loopback address. The port is left at zero so that the system picks a
// free one, which getsockname then reads back. The caller owns the descriptor and must close it.
int udpPeer(quint16& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    // Asks for a 4 MB receive buffer (4 << 20 = 4,194,304 bytes) so that bursts can wait there
    // until they are read; the system may grant less.
    const int big = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    return fd;
}

// A connected UDP transport and a plain socket as its peer. Construction ends once the peer knows
// the transport's address, so a benchmark can send either way from the start.
struct UdpPair {
    int peer = -1;
    sockaddr_in transportAddress{};
    std::shared_ptr<TimingDelegate> delegate = std::make_shared<TimingDelegate>();
    std::shared_ptr<DeviceUdpTransport> transport;
    UdpPair()
    {
        application();
        quint16 port = 0;
        peer = udpPeer(port);
        transport = std::make_shared<DeviceUdpTransport>(
            NetworkUdpSettings::make(QString("127.0.0.1"), port, {}, {}, {}, {}, false, {}, {}, false));
        transport->setDelegate(delegate);
        transport->connect();
        spinUntil([&] { return delegate->connected.load() > 0; });
        transport->sendData("hello"); // tells the peer where the transport is
        char buf[64];
        // The receive blocks until the greeting arrives, and it fills in the sender's address,
        // which sendto needs later.
        socklen_t len = sizeof transportAddress;
        ::recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&transportAddress), &len);
    }
    ~UdpPair()
    {
        // The transport goes first, while its peer's socket is still open.
        transport.reset();
        ::close(peer);
    }
};
} // namespace

static void BM_UdpLoopback(benchmark::State& state)
{
    UdpPair pair;
    constexpr int perRound = 200; // 0.1 s at 2,000 datagrams a second
    std::vector<double> latencies;
    int lost = 0;
    for (auto _ : state) {
        // Fresh vectors for each round. A default time point in the arrival vector marks a
        // datagram that never came.
        std::vector<Steady::time_point> sentAt(perRound), arrived(perRound);
        pair.delegate->arrivals = &arrived;
        const int before = pair.delegate->received.load();
        const auto start = Steady::now();
        QByteArray d(1000, 'x');
        for (int i = 0; i < perRound; ++i) {
            // Each send is due at a fixed offset from the round's start, so one late wake-up
            // doesn't shift the rest. The last datagram, i = 199, is due after 99.5 ms.
            std::this_thread::sleep_until(start + std::chrono::microseconds(500 * i));
            d[0] = char(i & 0xff);
            d[1] = char(i >> 8);
            d[2] = d[3] = 0;
            // Taken before sendto, so the latency includes the send call itself.
            sentAt[size_t(i)] = Steady::now();
            ::sendto(pair.peer, d.constData(), size_t(d.size()), 0, reinterpret_cast<sockaddr*>(&pair.transportAddress),
                     sizeof pair.transportAddress);
        }
        // With a datagram lost the count never reaches 200, and the 500 ms limit ends the wait.
        spinUntil([&] { return pair.delegate->received.load() - before >= perRound; }, 500);
        // A delegate call may still be writing into the vectors of this round, which die at the
        // end of the pass. The queue has to be idle before the pointer is cleared and the times
        // are read.
        DelegateQueues::udp()->waitForIdle();
        pair.delegate->arrivals = nullptr;
        for (int i = 0; i < perRound; ++i) {
            if (arrived[size_t(i)] == Steady::time_point{})
                ++lost;
            else
                latencies.push_back(std::chrono::duration<double, std::milli>(arrived[size_t(i)] - sentAt[size_t(i)]).count());
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["lost"] = lost;
    // The index is rounded down: five rounds without loss give 1,000 latencies, and 999 * 0.99 =
    // 989.01 picks element 989 of the sorted list.
    state.counters["p99_ms"] = latencies.empty() ? 0.0 : latencies[size_t(double(latencies.size() - 1) * 0.99)];
}
BENCHMARK(BM_UdpLoopback)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_TcpLoopbackThroughput(benchmark::State& state)
{
    application();
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(server, 1);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    std::atomic<qint64> drained{0};
    std::atomic<bool> closed{false};
    std::atomic<int> accepted{-1};
    // Takes the one connection and keeps reading, so that the sender isn't held up by a full
    // receive window. A read of zero bytes means that the transport closed its side, and a
    // negative one an error; both end the thread.
    std::thread reader([&] {
        const int c = ::accept(server, nullptr, nullptr);
        accepted = c;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            drained += n;
        }
        ::close(c);
        closed = true;
    });
    auto delegate = std::make_shared<TimingDelegate>();
    auto t = std::make_shared<DeviceTcpTransport>(
        NetworkTcpSettings::make(QString("127.0.0.1"), ntohs(a.sin_port), {}, {}, {}, {}, {}, false));
    t->setDelegate(delegate);
    t->connect();
    // Goes on after a failure instead of returning, because the reader thread must be woken and
    // joined first: destroying a std::thread that is still joinable terminates the program.
    if (!spinUntil([&] { return delegate->connected.load() > 0; }, 30000))
        state.SkipWithError("the transport did not connect");
    const QByteArray block(4162, 'k');
    for (auto _ : state) {
        // One pass sends 100 blocks, 416,200 bytes. The flush belongs to the timed part so that
        // data only queued isn't taken as sent.
        for (int i = 0; i < 100; ++i)
            t->sendData(block);
        t->flush();
    }
    state.SetBytesProcessed(state.iterations() * 100 * block.size());
    // A delegate call still queued may hold the last reference; it hands the transport back to
    // the main thread to be released, so the main loop runs until the socket is closed.
    t.reset();
    if (!spinUntil([&] { return closed.load(); }, 60000)) {
        state.SkipWithError("the transport never closed its connection");
        ::shutdown(server, SHUT_RDWR); // wakes an accept still waiting
        // The descriptor stays at -1 until accept has returned, so a connection that never came is
        // not shut down.
        if (accepted.load() >= 0)
            ::shutdown(accepted.load(), SHUT_RDWR);
    }
    // The thread uses the locals above by reference, so it must end before they go out of scope.
    reader.join();
    ::close(server);
}
BENCHMARK(BM_TcpLoopbackThroughput)->Unit(benchmark::kMillisecond);

static void BM_SerialPtyRoundTrip(benchmark::State& state)
{
    application();
    int master = -1, slave = -1;
    char name[256] = {0};
    // openpty reports the slave's path in name. The transport opens that path itself, so the slave
    // descriptor made here is closed and only the master is kept.
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::close(slave);
    auto delegate = std::make_shared<TimingDelegate>();
    auto t = std::make_shared<DeviceSerialTransport>(
        DeviceTransportType(SerialPortSettings::make({}, QString::fromLocal8Bit(name), 115200, {}, {}, {}, false)));
    t->setDelegate(delegate);
    if (!t->connect()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    const QByteArray frame = QByteArray::fromHex("fefee094030000501401fd");
    for (auto _ : state) {
        const qint64 before = delegate->bytes.load();
        (void)::write(master, frame.constData(), size_t(frame.size()));
        // Waits for the byte count, not for a number of calls, because the serial side may hand
        // over the 11 bytes in more than one piece.
        spinUntil([&] { return delegate->bytes.load() - before >= frame.size(); });
    }
    // Order matters at the end: stop the transport, let the delegate queue finish, run what it
    // posted to the main thread, and only then close the master.
    t->disconnectWithoutStatus();
    DelegateQueues::uart()->waitForIdle();
    QCoreApplication::processEvents();
    ::close(master);
}
BENCHMARK(BM_SerialPtyRoundTrip)->Unit(benchmark::kMicrosecond);

namespace {
// Derives from a transport to reach its scheduleDelegate, so that dispatch is measured with no
// device or socket behind it.
class DispatchProbe : public DeviceInvalidTransport {
public:
    // The call captures hits by reference and runs later, so the counter must outlive it. A null
    // queue sends the call to the main thread.
    void schedule(SerialQueue* q, std::atomic<int>& hits)
    {
        scheduleDelegate(q, [&hits](DeviceTransportDelegate&, const auto&) { ++hits; });
    }
};
} // namespace

static void BM_DelegateDispatch(benchmark::State& state)
{
    application();
    auto probe = std::make_shared<DispatchProbe>();
    auto delegate = std::make_shared<TimingDelegate>();
    probe->setDelegate(delegate);
    SerialQueue* queue = state.range(0) == 0 ? DelegateQueues::uart() : nullptr;
    std::atomic<int> hits{0};
    for (auto _ : state) {
        const int before = hits.load();
        probe->schedule(queue, hits);
        // With a null queue the call waits in the main thread's event loop, which has to be run
        // here or the count would never change. With an executor queue another thread raises the
        // count and this one just spins.
        while (hits.load() == before)
            if (!queue)
                QCoreApplication::processEvents();
    }
    state.SetLabel(queue ? "executor" : "main thread");
}
BENCHMARK(BM_DelegateDispatch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

namespace {
// A radio with serial settings, a firmware property and two inputs, so that the archive has real
// content to carry.
class BenchRig : public Rig {
public:
    BenchRig()
    {
        setProperties(RigProperties{QStringLiteral("1.40")});
        initialise(DeviceType::Radio, "radio", "ICOM", "IC-7610",
                   DeviceTransportType(SerialPortSettings::make(QString("usb-icom"), {}, 115200, {}, {}, {}, true)),
                   QList<DeviceInput>{DeviceInput::Macro, DeviceInput::Knob});
    }
    // Leaves out the properties and the initialise call of the default constructor, so an object
    // made for decoding starts without the sample values.
    explicit BenchRig(DecodingTag t) : Rig(t) {}
    const char* className() const override { return "BenchRig"; }
};
} // namespace

static void BM_DeviceArchiveRoundTrip(benchmark::State& state)
{
    application();
    auto rig = std::make_shared<BenchRig>();
    for (auto _ : state) {
        // Encoding and decoding are timed together, along with the construction and release of the
        // decoded device.
        QLError error;
        auto back = ConnectableDevice::decode<BenchRig>(rig->encode(), &error);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_DeviceArchiveRoundTrip)->Unit(benchmark::kMicrosecond);

// Arg 0: transport logging switched off entirely; Arg 1: the default (debug off).
static void BM_SendWithDebugOff(benchmark::State& state)
{
    UdpPair pair;
    // An empty rule string restores the default filter. The rules apply to the whole process, so
    // they are reset after the loop for the benchmarks that follow.
    QLoggingCategory::setFilterRules(state.range(0) == 0 ? QStringLiteral("quorvel.transport.*=false") : QString());
    const QByteArray block(4096, 'q');
    int n = 0;
    char sink[8192];
    for (auto _ : state) {
        pair.transport->sendData(block);
        // Every 64 sends, 262,144 bytes of payload, the transport is flushed and the peer's socket
        // emptied, which bounds both the queue and the receive buffer. MSG_DONTWAIT makes recv
        // fail when nothing is left, and that ends the inner loop.
        if (++n % 64 == 0) {
            pair.transport->flush();
            while (::recv(pair.peer, sink, sizeof sink, MSG_DONTWAIT) > 0) {
            }
        }
    }
    pair.transport->flush();
    QLoggingCategory::setFilterRules(QString());
    state.SetLabel(state.range(0) == 0 ? "no logging" : "debug off");
}
BENCHMARK(BM_SendWithDebugOff)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

namespace {
const HidDeviceInfo kKnob{1, QStringLiteral("/dev/hidraw-bench"), 0x04D8, 0xF12D, 0xFF00, 1};
// fromHex skips characters that aren't hex digits, so the space in the text doesn't affect the
// bytes.
const QByteArray kKnobDescriptor = QByteArray::fromHex("0600ff0901a101150026ff0075089508090181029508090191 02c0");

// One knob, present from the start; the benchmark plays its backend thread.
class BenchHid : public HidBackend {
public:
    // Kept from watch() so that the benchmark's thread can deliver reports through it. It is null
    // before watch() and after unwatch(), so reports may be sent only between the two.
    HidBackendWatcher* watcher = nullptr;
    Outcome watch(HidBackendWatcher* w) override
    {
        watcher = w;
        return {};
    }
    void unwatch(HidBackendWatcher*) override { watcher = nullptr; }
    QList<HidDeviceInfo> devices() override { return {kKnob}; }
    Outcome open(HidBackendWatcher*, const HidDeviceInfo&) override { return {}; }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo&) override { return kKnobDescriptor; }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray&) override { return 0; }
};

// One source "XIAO_ESP32S3" with an open input.
class BenchMidi : public MidiBackend {
public:
    // Set by start() and cleared by stop(). The benchmark's thread calls it directly, as a real
    // backend would from its own thread.
    MidiBackendListener* listener = nullptr;
    const MidiSource source{QStringLiteral("XIAO_ESP32S3"), QStringLiteral("XIAO_ESP32S3:0"), 128 * 256, 128, 0};
    bool start(const QString&, MidiBackendListener* l, QString*) override
    {
        listener = l;
        return true;
    }
    void stop() override { listener = nullptr; }
    QList<MidiSource> sources() override { return {source}; }
    bool openInput(const QString&, const MidiSource&, QString*) override { return true; }
    void closeInput(const QString&) override {}
    bool addVirtualOutput(const QString&, QString*) override { return true; }
    bool hasVirtualOutput(const QString&) override { return true; }
    void removeVirtualOutput(const QString&) override {}
    bool sendThroughVirtualOutput(const QString&, const QByteArray&) override { return true; }
};

// Counts data and MIDI deliveries in a single counter; the benchmark's main thread watches it to
// learn that a report or batch has arrived.
class CountingDelegate : public DeviceTransportDelegate {
public:
    std::atomic<int> hits{0};
    void deviceConnected(bool, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray&, const std::optional<DeviceError>&, const TransportRef&) override { ++hits; }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override { ++hits; }
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
};
} // namespace

// A K-Pod input report from the backend's callback (a thread of its own) to the delegate on the
// main thread; compare with BM_DelegateDispatch/1. Timed from the callback's start to the
// delegate's call: the benchmark's own request to its device thread (a spinning thread that a
// loaded machine may not be running) is not part of the path.
static void BM_HidReportToDelegate(benchmark::State& state)
{
    application();
    auto backend = std::make_shared<BenchHid>();
    auto delegate = std::make_shared<CountingDelegate>();
    // The four numbers equal those of kKnob, so the settings describe the one device the backend
    // lists.
    auto transport = std::make_shared<DeviceUsbTransport>(DeviceTransportType(UsbSettings{0x04D8, 0xF12D, 0xFF00, 1, true}), backend);
    transport->setDelegate(delegate);
    transport->connect();
    const QByteArray report = QByteArray::fromHex("0102030405060708");
    std::atomic<int> asked{0};
    std::atomic<bool> done{false};
    std::atomic<Steady::rep> calledAt{0};
    // Plays the backend's thread. It compares the requests made with those served, so each
    // increment of asked leads to exactly one report, and it spins rather than sleeps to answer
    // quickly.
    std::thread device([&] {
        int served = 0;
        while (!done) {
            if (asked.load() > served) {
                // Stored before the callback, so once the main thread sees the new hit, calledAt
                // holds the start time of this pass and not of the one before.
                calledAt = Steady::now().time_since_epoch().count();
                backend->watcher->hidInputReport(kKnob, report);
                ++served;
            }
        }
    });
    for (auto _ : state) {
        const int before = delegate->hits.load();
        ++asked;
        while (delegate->hits.load() == before)
            QCoreApplication::processEvents();
        const auto arrived = Steady::now().time_since_epoch().count();
        state.SetIterationTime(std::chrono::duration<double>(Steady::duration(arrived - calledAt.load())).count());
    }
    // The thread reads backend->watcher, which unwatch() sets to null, so it is joined before the
    // transport disconnects.
    done = true;
    device.join();
    transport->disconnect(std::nullopt);
}
BENCHMARK(BM_HidReportToDelegate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A batch of 16 MIDI events from the backend's thread to the main-thread delegate.
static void BM_MidiBatchToDelegate(benchmark::State& state)
{
    application();
    auto backend = std::make_shared<BenchMidi>();
    // The connection manager is shared by the whole process. The previous one is kept and put back
    // at the end, so later benchmarks don't inherit this backend.
    auto previous = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(backend));
    auto delegate = std::make_shared<CountingDelegate>();
    auto transport = std::make_shared<DeviceMidiTransport>(DeviceTransportType(MidiSettings{"XIAO_ESP32S3", "CTR2-MIDI", true}));
    transport->setDelegate(delegate);
    transport->connect();
    QList<MidiEvent> batch;
    // The events differ in their last byte and their timestamp: for i = 5 the bytes are b0 64 05.
    for (int i = 0; i < 16; ++i)
        batch.append(MidiEvent{QByteArray::fromHex("b064") + QByteArray(1, char(i)), quint64(i)});
    std::atomic<int> asked{0};
    std::atomic<bool> done{false};
    std::thread device([&] {
        int served = 0;
        while (!done) {
            if (asked.load() > served) {
                backend->listener->midiEventsReceived("CTR2-MIDI", backend->source, batch);
                ++served;
            }
        }
    });
    for (auto _ : state) {
        // The delegate is called once for each event, so a pass ends only when the whole batch of
        // 16 has arrived, not at its first event.
        const int target = delegate->hits.load() + 16;
        ++asked;
        while (delegate->hits.load() < target)
            QCoreApplication::processEvents();
    }
    // The device thread is stopped before the transport disconnects, because it still calls the
    // backend's listener.
    done = true;
    device.join();
    transport->disconnect(std::nullopt);
    MIDIConnectionManager::setShared(previous);
}
BENCHMARK(BM_MidiBatchToDelegate)->Unit(benchmark::kMicrosecond);

static void BM_ReportDescriptorParse(benchmark::State& state)
{
    // Only the parser runs here, on the same descriptor that BenchHid hands out; no transport or
    // backend takes part.
    for (auto _ : state) {
        auto info = parseHidReportDescriptor(kKnobDescriptor);
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ReportDescriptorParse)->Unit(benchmark::kMicrosecond);

// The four lists with their nine prototypes, from nothing.
static void BM_RegistryBuild(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        // Drops the lists so that allDevices() has to build them in every pass. The call after the
        // loop leaves no lists behind for other benchmarks.
        DeviceRegistry::forgetLists();
        auto all = DeviceRegistry::allDevices();
        benchmark::DoNotOptimize(all);
    }
    DeviceRegistry::forgetLists();
}
BENCHMARK(BM_RegistryBuild)->Unit(benchmark::kMicrosecond);

// ---- accessories ----

// A clock that only moves when told, counting the timer firings it makes.
class CountingClock : public ::Clock {
public:
    // Enters itself in the clock's list when made and leaves it when destroyed, so advance() never
    // meets a dead timer. It must not outlive its clock.
    class CountingTimer : public Timer {
    public:
        explicit CountingTimer(CountingClock& c) : clock(c) { clock.timers.push_back(this); }
        ~CountingTimer() override { std::erase(clock.timers, this); }
        void start(double seconds, bool repeat) override
        {
            interval_ = seconds;
            repeats = repeat;
            due = clock.nowSeconds + seconds;
            active = true;
        }
        void stop() override { active = false; }
        bool isActive() const override { return active; }
        double interval() const override { return interval_; }
        // The next due time, or the inactive state, is set before the callback runs, so a callback
        // that stops or restarts the timer has the last word. Adding the interval to the old due
        // time keeps a repeating timer in step.
        void fireNow()
        {
            ++clock.firings;
            if (repeats)
                due += interval_;
            else
                active = false;
            fire();
        }
        CountingClock& clock;
        double interval_ = 0;
        double due = 0;
        bool repeats = false;
        bool active = false;
    };
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(qint64(nowSeconds * 1000), Qt::UTC); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<CountingTimer>(*this); }
    // Fires what falls due up to the new time, earliest first, with the clock set to each due
    // time. A repeating 0.4 s timer started at 0 fires at 0.4 and 0.8 in advance(1.0) and is next
    // due at 1.2. A repeating interval must be above zero, or the loop would not end.
    void advance(double seconds)
    {
        const double end = nowSeconds + seconds;
        for (;;) {
            CountingTimer* next = nullptr;
            // The list is searched again after each firing, because a callback may create, stop or
            // destroy timers. The small tolerance catches rounding: three steps of 0.1 add up to
            // slightly more than 0.3 in a double.
            for (CountingTimer* t : timers)
                if (t->active && t->due <= end + 1e-9 && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            nowSeconds = next->due;
            next->fireNow();
        }
        nowSeconds = end;
    }
    double nowSeconds = 0;
    long firings = 0;
    std::vector<CountingTimer*> timers;
};

// Timer firings in one idle second of a connected K-Pod (goal: < 25; a 1 kHz poll would be 1,000).
static void BM_KPodIdleWakeups(benchmark::State& state)
{
    application();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device*=false"));
    // Installed as the shared clock before the K-Pod is made, so that its timers belong to this
    // one and time passes only through advance().
    CountingClock clock;
    ::Clock::setShared(&clock);
    auto previous = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(std::make_shared<BenchMidi>()));
    auto kpod = std::make_shared<KPod>(false, false);
    // The connection is reported directly, with no USB transport involved.
    kpod->deviceConnected(true, std::nullopt, nullptr);
    clock.advance(1.0); // the connection packets
    long seconds = 0;
    // Firings from the first second belong to the connection and are left out of the idle count.
    clock.firings = 0;
    for (auto _ : state) {
        clock.advance(1.0);
        ++seconds;
    }
    state.counters["firings_per_second"] = double(clock.firings) / double(std::max(1L, seconds));
    kpod->deviceDisconnected(std::nullopt, nullptr);
    // Released while the clock still exists, because its timers remove themselves from the clock's
    // list when they are destroyed.
    kpod.reset();
    MIDIConnectionManager::setShared(previous);
    ::Clock::setShared(nullptr);
    QLoggingCategory::setFilterRules(QString());
}
BENCHMARK(BM_KPodIdleWakeups)->Unit(benchmark::kMicrosecond);

// One Update answer with knob steps and a button, decoded (goal: < 1 µs).
static void BM_KPodReportDecode(benchmark::State& state)
{
    application();
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device*=false"));
    auto previous = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(std::make_shared<BenchMidi>()));
    KPod kpod(false, false);
    const QByteArray steps = QByteArray::fromHex("7503004000000000");
    const QByteArray button = QByteArray::fromHex("75fdff4300000000");
    for (auto _ : state) {
        kpod.processReport(steps);
        kpod.processReport(button);
    }
    benchmark::DoNotOptimize(kpod.encoderTicks());
    // Two reports are decoded in a pass, so the item rate is per report, while the time shown for
    // a pass covers both.
    state.SetItemsProcessed(state.iterations() * 2);
    MIDIConnectionManager::setShared(previous);
    QLoggingCategory::setFilterRules(QString());
}
BENCHMARK(BM_KPodReportDecode)->Unit(benchmark::kNanosecond);

// A MOAS-II station status reply parsed into its six records (goal: < 2 µs).
static void BM_MoasStatusB(benchmark::State& state)
{
    application();
    class Sink : public MOAS_II_Delegate {
    public:
        int states = 0;
        // Adds up the records received. The sum is used after the loop so that the delegate's work
        // counts as needed.
        void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>& s) override { states += int(s.size()); }
    };
    auto sink = std::make_shared<Sink>();
    MOAS_II moas;
    moas.setDelegate(sink);
    const QString line = QStringLiteral("\"BTRITRI123456abcdef{}0000;");
    for (auto _ : state)
        benchmark::DoNotOptimize(moas.parseResponse(line));
    benchmark::DoNotOptimize(sink->states);
}
BENCHMARK(BM_MoasStatusB)->Unit(benchmark::kNanosecond);

// One general input report of the XK-24 (a key down) read with the keypad's 4 × 6 descriptor.
void BM_XK24Decode(benchmark::State& state)
{
    QByteArray descriptor(32, '\0');
    descriptor[1] = char(0xD6);
    descriptor[2] = 2;
    descriptor[7] = 4;
    descriptor[8] = 6;
    // The descriptor is decoded once, outside the loop, so that only the reading of the report is
    // timed.
    const auto info = XK24Reports::decodeDescriptor(descriptor);
    QByteArray report(32, '\0');
    report[3] = 0x04;
    for (auto _ : state) {
        const auto r = XK24Reports::decodeGeneralInput(report, *info);
        // Passing on the pointer to the decoded keys keeps the compiler from dropping the decode
        // as unused.
        benchmark::DoNotOptimize(r->keys.constData());
    }
}
BENCHMARK(BM_XK24Decode)->Unit(benchmark::kNanosecond);
