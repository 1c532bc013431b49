// Speed of CW keying through the real WinKeyer code on a pseudo-terminal: a function key until
// its first byte is on the line, decoding what the keyer sends back, and one type-ahead step
// from an echo to the next character written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "app/ProgramDefaults.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log_bench_support.h"
#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortEnumerator.h"
#include "io/SerialPortRegistry.h"
#include "station/WinKeyerUSB.h"
#include "station/YcccSo2rBox.h"
#include "station/YcccSo2rController.h"
#include "station/YcccSo2rMini.h"
#include <poll.h>
#include "bench_positions.h"

namespace {

// The statics make the one application on the first call and hand it back afterwards.
// QCoreApplication keeps references to argc and argv, so they must live as long as it does. It is
// never deleted, so it still exists when the static Station is destroyed at exit.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "keyer_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

class BenchRules : public LogBench::PlainRules {
    QL_RULES_CLASS(BenchRules)
protected:
    using PlainRules::PlainRules;
    void initialize() override
    {
        // The base goes first because it sets the sent-exchange tags to an empty list; called
        // last, it would wipe out the tag set below.
        PlainRules::initialize();
        setActiveQsoEntryFieldTags({0});
        setActiveSentExchangeFieldTags({10});
        setHasSentSerial(false);
    }
};

// Answers with constants and drops what it is asked to play, so no radio work enters the timed
// path and nothing ever reports that it is still playing.
class BenchRadio : public MessageRadioLink {
public:
    int whichRadioIsTransmit() const override { return 0; }
    void changeTransmitRadio(int) override {}
    int qsoModeForRadio(int) const override { return 0; }
    bool dvrIsPlaying() const override { return false; }
    bool voicesynthIsPlaying() const override { return false; }
    bool dataIsPlaying() const override { return false; }
    void clearPlayingFlags(bool, bool, bool) override {}
    void playDataMessage(const MessageQueueItemPtr&) override {}
    void playDVRMessage(const MessageQueueItemPtr&) override {}
    bool listeningOnRadio1() const override { return true; }
    bool listeningOnRadio2() const override { return false; }
    void stopTransmitting() override {}
};

// Gives the pseudo-terminal a fixed port name, because its path is only known at run time while
// the WKPortName setting needs a name to refer to.
class OnePort : public SerialPortEnumerator {
public:
    explicit OnePort(QString path) : m_path(std::move(path)) {}
    QList<SerialPortDescription> availablePorts() override { return {{QStringLiteral("usb-WinKeyer"), m_path}}; }

private:
    QString m_path;
};

// Members are destroyed in reverse order, so the engine and the keyer go before the log they reach
// through the position provider, and the log goes before the directory that holds its file.
struct Station {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/keyer-bench-XXXXXX")};
    LogSession log;
    MessagesController engine;
    BenchRadio radio;
    MorseKeyerController keyer;
    std::unique_ptr<SerialPortRegistry> registry;
    std::unique_ptr<WinKeyerUSB> winKeyer;
    // The keyer's end of the line: the benchmarks read here what the WinKeyer code writes. It
    // stays -1 until openpty fills it.
    int master = -1;

    Station()
    {
        application();
        // Comes before any default or setting is written, so that they land in the temporary
        // directory.
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        ProgramDefaults::registerAll();
        LogEnvironment env;
        // The contest name is not checked: whatever log is created here is judged by BenchRules.
        env.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return ContestRulesBase::create<BenchRules>(log, name);
        };
        env.stationName = [] { return QStringLiteral("Bench"); };
        QLError e;
        log = Log::createNew(dir.filePath(QStringLiteral("bench.ql-binary")), QStringLiteral("Bench Contest"),
                             env, &e);
        Exchange sent;
        sent.setCall(QStringLiteral("N1MM"));
        log->setCategorySentExchange(sent, &e);
        // The position is looked up on every request and not stored. The lambda holds this, so a
        // Station must not be moved or copied.
        engine.setPositionProvider([this] { return positionOf(log.get()); });
        engine.setRadio(&radio);
        engine.setCwKeyer(&keyer);
        keyer.setEngine(&engine);

        int slave = -1;
        char name[256] = {0};
        // Only the path in name is needed from the slave side. The descriptor is closed because
        // the WinKeyer code opens the port itself, by that path.
        openpty(&master, &slave, name, nullptr, nullptr);
        ::close(slave);
        // Without O_NONBLOCK a read of an empty line would block, and drain() would never return.
        // The flags already set are kept.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // The registry is shared and has listed its port before the WinKeyer is made and enabled,
        // so the port name in the settings can be matched to the pseudo-terminal.
        registry = std::make_unique<SerialPortRegistry>(std::make_unique<OnePort>(QString::fromLocal8Bit(name)));
        SerialPortRegistry::setShared(registry.get());
        registry->configureSerialPorts();
        winKeyer = std::make_unique<WinKeyerUSB>();
        keyer.setWinKeyer(winKeyer.get());
        auto& d = UserDefaults::standard();
        d.setString(QStringLiteral("WKPortName"), QStringLiteral("usb-WinKeyer"));
        keyer.toggleEnable(true);
        // The keyer's side of the handshake.
        QByteArray in;
        // Events must run here for the port's notifications and timers to be served. The limit of
        // 100,000 rounds ends a handshake that never completes; benchmarks that need the line
        // check isInHostMode() afterwards.
        for (int spins = 0; spins < 100000 && !winKeyer->isInHostMode(); ++spins) {
            QCoreApplication::processEvents();
            in += drain();
            // Looks for a two-byte request in what has arrived, removes everything up to its end
            // and writes one reply byte. The explicit length 2 matters because each request starts
            // with a zero byte, which would end a C string at once. With 00 04 00 02 waiting, the
            // first call answers 0x55 and leaves 00 02, which the last call answers with 31 in the
            // same round.
            auto answer = [&](const char* request, char reply) {
                const QByteArray r(request, 2);
                if (in.contains(r)) {
                    in.remove(0, in.indexOf(r) + 2);
                    (void)::write(master, &reply, 1);
                }
            };
            answer("\x00\x04", 0x55);
            answer("\x00\x09", 31);
            answer("\x00\x17", 53);
            answer("\x00\x18", 2);
            answer("\x00\x02", 31);
        }
        // Throws away what is left of the set-up traffic, so a first timed read does not mistake
        // it for a message.
        drain();
    }
    // The keyer lets go of the WinKeyer before it is destroyed, and the WinKeyer goes while the
    // registry is still shared and the master end still open.
    ~Station()
    {
        keyer.setWinKeyer(nullptr);
        winKeyer.reset();
        SerialPortRegistry::setShared(nullptr);
        if (master >= 0)
            ::close(master);
    }
    // Takes all that is waiting and returns at the first read that yields nothing, be it an empty
    // line or an error.
    QByteArray drain()
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, qsizetype(n));
        }
        return out;
    }
};

// Built on first use and shared by the benchmarks, so the handshake runs once and outside the
// timed loops. Whatever state one benchmark leaves behind, the next one finds.
Station& station()
{
    static Station s;
    return s;
}

} // namespace

// F1 through the engine, the manager and the WinKeyer until its first byte is read on the line.
static void BM_KeyToFirstByte(benchmark::State& state)
{
    Station& s = station();
    // Without host mode no message byte may ever arrive, and the read loop below has no other way
    // out.
    if (!s.winKeyer->isInHostMode()) {
        state.SkipWithError("the WinKeyer did not open on the pseudo-terminal");
        return;
    }
    char byte = 0;
    for (auto _ : state) {
        s.engine.sendFunctionKeyMessage(1);
        // Spins without running Qt events, so the byte has to be written during the call above or
        // by another thread.
        while (::read(s.master, &byte, 1) != 1) {
        }
        // Off the clock, the message is stopped and the line emptied, so that the next round's
        // first byte is its own and not a leftover.
        state.PauseTiming();
        s.engine.stopTransmitting();
        s.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyToFirstByte)->Unit(benchmark::kMicrosecond);

// 10,000 received bytes (echoes, status, speed pot) through the decoder.
static void BM_WinKeyerDecode(benchmark::State& state)
{
    Station& s = station();
    QByteArray bytes;
    for (int i = 0; bytes.size() < 10000; ++i) {
        bytes += "CQ TEST ";
        bytes += char(0xC4);
        bytes += char(0xC0);
        if (i % 16 == 0)
            bytes += char(0x85);
    }
    // A round adds 10 bytes, and every sixteenth one more, so 16 rounds make 161. After 992 rounds
    // there are 9,982 bytes, the next two bring 9,993 and 10,003, and the cut drops the last
    // three.
    bytes.truncate(10000);
    for (auto _ : state) {
        for (const char b : std::as_const(bytes))
            s.winKeyer->processReceivedData(quint8(b));
        // Queued events are run off the clock, so they neither count as decoding nor pile up from
        // one iteration to the next.
        state.PauseTiming();
        QCoreApplication::processEvents(); // the speed-pot reports
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_WinKeyerDecode)->Unit(benchmark::kMicrosecond);

// One echo during type-ahead until the call's next character is written.
static void BM_TypeAheadStep(benchmark::State& state)
{
    Station& s = station();
    if (!s.winKeyer->isInHostMode()) {
        state.SkipWithError("the WinKeyer did not open on the pseudo-terminal");
        return;
    }
    // The call has 22 characters, more than the 20 steps taken before each restart, so at one
    // character an echo it is not used up.
    positionOf(s.log)->entryControllerForRun()->callFieldTextDidChange(QStringLiteral("K1ABCDEFGHIJKLMNOPQRST"));
    // Begins a fresh type-ahead message. Afterwards hisCallAsSent() must hold at least one
    // character, because the loop takes its last one.
    auto start = [&] {
        auto item = std::make_shared<MessageQueueItem>();
        item->message = QStringLiteral("*");
        item->messageID = 5;
        s.keyer.sendMessageString(item);
    };
    start();
    int steps = 0;
    for (auto _ : state) {
        // The keyer echoes the last character it was given.
        s.winKeyer->processReceivedData(quint8(s.keyer.hisCallAsSent().back().toLatin1()));
        // The timed steps never read the master end, so this restart also empties the line before
        // unread bytes can build up.
        if (++steps == 20) {
            state.PauseTiming();
            s.keyer.stopSending();
            s.drain();
            start();
            steps = 0;
            state.ResumeTiming();
        }
    }
    // Leaves the shared keyer idle for the benchmarks that follow.
    s.keyer.stopSending();
}
BENCHMARK(BM_TypeAheadStep);

namespace {
// A keyer delegate that does nothing: the decoders' own work is measured.
class QuietDelegate : public MorseKeyerDelegate {
public:
    void stopSending() override {}
    void didSendCharacter() override {}
    void didSendMessage() override {}
    void didBeginPaddleBreak() override {}
    void didEndPaddleBreak() override {}
    void didPressButton(int) override {}
    void updateSpeedPreferenceValue(qint64) override {}
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override {}
};

// One SO2R box on the system; what is written to it is dropped.
class OneBoxBackend : public HidBackend {
public:
    // The same record is listed by devices() and later passed along with the input report, so the
    // report comes from the device the box took.
    HidDeviceInfo box{1, QStringLiteral("/dev/hidraw0"), 0x16C0, 0x065E, 0xFF00, 3};
    Outcome watch(HidBackendWatcher*) override { return {}; }
    QList<HidDeviceInfo> devices() override { return {box}; }
    void unwatch(HidBackendWatcher*) override {}
    Outcome open(HidBackendWatcher*, const HidDeviceInfo&) override { return {}; }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo&) override
    {
        return QByteArray::fromHex("0600ff0901a101150026ff007508950209018102950209019102c0");
    }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray&) override { return 0; }
};
} // namespace

// The same 10,000 received bytes through the SO2R Mini keyer's decoder, as one block.
static void BM_MiniKeyerDecode(benchmark::State& state)
{
    // Called for its side effects: the application exists and the settings point to the temporary
    // directory before defaults are registered.
    station();
    YcccSo2rController::registerDefaults();
    QByteArray bytes;
    for (int i = 0; bytes.size() < 10000; ++i) {
        bytes += "CQ TEST ";
        bytes += char(0xC4);
        bytes += char(0xC0);
        if (i % 16 == 0)
            bytes += char(0x85);
    }
    bytes.truncate(10000);
    YcccSo2rMini mini;
    QuietDelegate delegate;
    mini.keyer()->setKeyerDelegate(&delegate);
    for (auto _ : state) {
        // One call takes the whole block, so unlike BM_WinKeyerDecode there is no call per byte in
        // the time.
        mini.keyer()->handleMiniResponse(bytes);
        state.PauseTiming();
        QCoreApplication::processEvents(); // the speed-pot reports
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MiniKeyerDecode)->Unit(benchmark::kMicrosecond);

// A receive choice until its routing byte is on the master side of the Mini's pseudo-terminal.
static void BM_So2rRouteToWire(benchmark::State& state)
{
    station();
    YcccSo2rController::registerDefaults();
    int master = -1;
    int slave = -1;
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    ::close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    UserDefaults& d = UserDefaults::standard();
    // Both settings are in place before the Mini is made and opened, as the path of this
    // pseudo-terminal is new on each run.
    d.setInteger(QStringLiteral("NeoInsteadOfMini"), 1);
    d.setString(QStringLiteral("MiniPortName"), QString::fromLocal8Bit(name));
    YcccSo2rMini mini;
    mini.open();
    if (!mini.isOpen()) {
        state.SkipWithError("the Mini's port did not open");
        ::close(master);
        return;
    }
    char buf[512];
    // Alternates events and reads for 50 rounds, so bytes that are only written once events run
    // are also taken before timing starts.
    auto drainMaster = [&] {
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
            while (::read(master, buf, sizeof buf) > 0) {
            }
        }
    };
    drainMaster();
    for (auto _ : state) {
        // The same choice is made every time, so the loop below relies on the Mini writing a byte
        // for a repeated choice too. Any byte that arrives ends the wait.
        mini.chooseReceive2();
        for (;;) {
            QCoreApplication::processEvents();
            pollfd p{master, POLLIN, 0};
            // A timeout of 0 makes poll return at once, so the wait spins and no sleep or wake-up
            // delay enters the time.
            if (::poll(&p, 1, 0) > 0 && ::read(master, buf, sizeof buf) > 0)
                break;
        }
    }
    // The Mini closes first, while the other end of its line is still open.
    mini.close();
    ::close(master);
}
BENCHMARK(BM_So2rRouteToWire)->Unit(benchmark::kMicrosecond);

// One two-byte report from the SO2R box handled on the box's own thread.
static void BM_BoxInputReport(benchmark::State& state)
{
    station();
    YcccSo2rController::registerDefaults();
    auto backend = std::make_shared<OneBoxBackend>();
    YcccSo2rBox box(backend);
    box.start();
    // Reports only make sense for a box that accepted the listed device, so the run is skipped
    // otherwise.
    if (!box.isAvailable()) {
        state.SkipWithError("the box was not taken");
        return;
    }
    const QByteArray report = QByteArray::fromHex("3002");
    // The report is handed straight to the box, so no reading from a device is in the time.
    for (auto _ : state)
        box.hidInputReport(backend->box, report);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxInputReport)->Unit(benchmark::kNanosecond);
