// Costs of the amplifiers: one reply parsed and reported by each driver, beside the same bytes
// cut by the reply framer alone; the drive-power key of an amplifier on a simulated radio; and
// ten simulated minutes of a KPA1500 on the network against a loopback server.
// Goals: a reply < 2 µs and at most 4× its framer reference; a drive-power key < 5 µs; the
// soak's held bytes flat and its main-thread time < 2 % of the simulated time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <time.h>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "io/ByteTransport.h"
#include "io/DeviceNetworkTransport.h"
#include "io/ReplyFramer.h"
#include "platform/Clock.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "station/AmplifierController.h"
#include "station/AmplifierDrivers.h"
#include "station/AmplifierKPA1500.h"
#include "station/AntennaConfiguration.h"
#include "station/RotatorDrivers.h"
#include "station/YXAntennaController.h"
#include "model/QLLocation.h"
#include "ui/display/PanadapterSettingsController.h"
#include "io/HidBackend.h"
#include "platform/NotificationCenter.h"
#include "station/XK24KeyPad.h"
#include "ui/station/XK24KeyPadWindowController.h"
#include <QFile>

namespace {

// Measures the drivers and controllers of amplifiers, antennas, rotators and a keypad without real
// hardware. Most benchmarks first make the one QApplication and switch to a temporary settings
// file, since the controllers read shared settings. The parsing benchmarks feed two alternating
// records to a driver, and a twin sends the same bytes through ReplyFramer alone as a yardstick.
// The soak runs a network amplifier against a loopback server under a clock it moves by hand. The
// keypad benchmarks use a HID backend that only counts reports.
QApplication& application()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static. The name is a writable array because argv takes plain char pointers.
    static int argc = 1;
    static char name[] = "station_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv); // the keypad reaches window controllers
    return *app;
}

// A private settings file for the whole run.
void privateProfile()
{
    // Static, so the folder stays until the process ends. Later calls return early, which means
    // settings written by one benchmark are still there for the next.
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return;
    done = true;
    UserDefaults::useSettingsFile(dir.path() + QStringLiteral("/QuorvelLogger.conf"));
}

// Counts the three callbacks that carry a state or a reading and ignores errors and port events,
// so the count shows whether replies really led to reports.
class CountingDelegate : public AmplifierDelegate {
public:
    qint64 reports = 0;
    void operateModeDidChange(int) override { ++reports; }
    void powerOnStateDidChange(int) override { ++reports; }
    void forwardPowerDidChange(int) override { ++reports; }
    void amplifierDidError(int, const QString&) override {}
    void amplifierPortWasRemovedFromSystem(int) override {}
    void amplifierPortDidOpen(int) override {}
    void amplifierPortDidClose(int) override {}
    void forceDisable(int) override {}
};

// The rule must cut records where the named driver does, or the comparison with the bare framer is
// not like for like.
struct ReplyCase {
    const char* type;
    FrameRule rule;
    QByteArray first, second; // two replies that each change what the amplifier reports
};

// Sets the top bit of the code: 'O' is 0x4F and becomes 0xCF, giving the bytes C1 31 CF 37 0D. The
// literal is split after \xc1 because the hex escape would otherwise take in the digit 1 as well.
QByteArray acom(char code)
{
    return QByteArray("\xc1" "1") + char(0x80 | code) + "7\r";
}

// The index comes from the benchmark's Arg and is not checked, so it must be 0 to 3. The table is
// static, so the returned reference stays valid.
const ReplyCase& replyCase(int index)
{
    static const ReplyCase cases[] = {
        {"KPA500", FrameRule::semicolon(), "^ON1;", "^ON0;"},
        {"KPA1500 Serial", FrameRule::semicolon(), "^PWK1200;", "^PWK0950;"},
        {"Alpha 87A", {FrameRule::Kind::Terminator, '\n', 0}, "STATE = READY OPER\r\n", "STATE = OFF\r\n"},
        {"ACOM 2000A", FrameRule::carriageReturn(), acom('O'), acom('S')},
    };
    return cases[index];
}

void BM_AmpReply(benchmark::State& state)
{
    application();
    privateProfile();
    const ReplyCase& c = replyCase(int(state.range(0)));
    CountingDelegate delegate;
    std::unique_ptr<Amplifier> amp = AmplifierTypes::make(QString::fromLatin1(c.type), QString(), 0, &delegate);
    // Alternates the two replies, so that each one differs from the state the previous one left.
    // Sending one reply over and over could measure only the path where nothing changed.
    bool flip = false;
    for (auto _ : state) {
        amp->receiveBytes(flip ? c.second : c.first);
        flip = !flip;
    }
    // 2000 reports over 1000 replies would show as 2. A value near 0 means the driver took the
    // bytes without reporting. The max keeps the divisor above zero.
    state.counters["reportsPerReply"] = double(delegate.reports) / double(std::max<qint64>(1, state.iterations()));
    state.SetLabel(c.type);
}
// Arg picks the row in replyCase and Name is only the printed label, so the two have to be kept in
// step by hand.
BENCHMARK(BM_AmpReply)->Name("BM_AmpReply/KPA500")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReply)->Name("BM_AmpReply/KPA1500")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReply)->Name("BM_AmpReply/Alpha87A")->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReply)->Name("BM_AmpReply/ACOM2000A")->Arg(3)->Unit(benchmark::kMicrosecond);

// The same bytes cut by the reply framer alone.
void BM_AmpReplyFramerReference(benchmark::State& state)
{
    const ReplyCase& c = replyCase(int(state.range(0)));
    // Uses the amplifier's own limit for unterminated bytes, so both sides of the comparison work
    // under the same bound.
    ReplyFramer framer(c.rule, Amplifier::kMaxUnterminated);
    bool flip = false;
    qint64 cut = 0;
    for (auto _ : state) {
        // Adding up the sizes gives the callback a little work whose result is used after the
        // loop, so the cutting cannot be optimised away.
        framer.feed(flip ? c.second : c.first, [&cut](const QByteArray& r) { cut += r.size(); });
        flip = !flip;
    }
    benchmark::DoNotOptimize(cut);
    state.SetLabel(c.type);
}
BENCHMARK(BM_AmpReplyFramerReference)->Name("BM_AmpReplyFramerReference/KPA500")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReplyFramerReference)->Name("BM_AmpReplyFramerReference/KPA1500")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReplyFramerReference)->Name("BM_AmpReplyFramerReference/Alpha87A")->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmpReplyFramerReference)->Name("BM_AmpReplyFramerReference/ACOM2000A")->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_DrivePowerKey(benchmark::State& state)
{
    application();
    privateProfile();
    RadioController::registerDefaults();
    PhantomRadio::registerDefaults();
    AmplifierController::registerDefaults();
    // Written before the controller is fetched, so that a controller made by that call finds the
    // type already set.
    UserDefaults::standard().setString(QStringLiteral("Amplifier1Type"), QStringLiteral("KPA500"));
    {
        // The hub lives only in this block. The shared controller holds a pointer to it, which is
        // why that pointer is cleared before the block ends.
        RadioController hub;
        AmplifierController* amplifiers = AmplifierController::sharedInstance();
        amplifiers->setRadioController(&hub);
        // A radio slot may be empty, in which case the key is still asked for, but without this
        // frequency and mode.
        if (Radio* radio = hub.radio(0))
            radio->changeReceiveFrequency(14'025'000, 14'025'000, QStringLiteral("CW"));
        QString key;
        for (auto _ : state) {
            key = amplifiers->drivePowerKey(0);
            benchmark::DoNotOptimize(key);
        }
        // Shows the last key, which lets a reader check that the band and amplifier were really
        // found.
        state.SetLabel(key.toStdString());
        amplifiers->setRadioController(nullptr);
        // Devices in the registry outlast this function, so the controller and both amplifiers are
        // discarded here and do not leak into later benchmarks.
        ExternalDeviceRegistry::shared().discard(AmplifierController::kDeviceName);
        ExternalDeviceRegistry::shared().discard(QStringLiteral("Amplifier1"));
        ExternalDeviceRegistry::shared().discard(QStringLiteral("Amplifier2"));
    }
}
BENCHMARK(BM_DrivePowerKey)->Unit(benchmark::kMicrosecond);

// A clock whose time moves only when the soak moves it; due timers fire in order.
class SoakClock : public Clock {
public:
    // Enters itself in the clock's list on construction and leaves it on destruction. Both sides
    // hold raw pointers, so the clock must outlive its timers.
    class SoakTimer : public Timer {
    public:
        explicit SoakTimer(SoakClock* clock) : m_clock(clock) { clock->m_timers.push_back(this); }
        ~SoakTimer() override { std::erase(m_clock->m_timers, this); }
        void start(double interval, bool repeats) override
        {
            m_interval = interval;
            m_repeats = repeats;
            // Counted from the simulated present, so starting a running timer again moves its due
            // time.
            m_due = m_clock->m_seconds + interval;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }
        double interval() const override { return m_interval; }
        // Fires at most once per call. A repeating timer moves on from its due time and not from
        // now, so it keeps its rhythm: with a 0.2 s interval and a jump from 0 to 0.5 s it fires
        // once, is next due at 0.4 s, and catches up on the next advance. The state is settled
        // before fire(), so a handler may start or stop this timer.
        void fireIfDue(double now)
        {
            if (!m_active || m_due > now)
                return;
            if (m_repeats)
                m_due += m_interval;
            else
                m_active = false;
            fire();
        }

    private:
        SoakClock* m_clock;
        double m_interval = 0, m_due = 0;
        bool m_repeats = false, m_active = false;
    };

    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(qint64(m_seconds * 1000), Qt::UTC); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<SoakTimer>(this); }
    // Moves the time first, so callbacks already see the new now(). It walks a copy of the list
    // because a callback may create or destroy timers. The search skips those destroyed meanwhile,
    // and new ones wait for the next advance. Timers are visited in the order they were created.
    void advance(double seconds)
    {
        m_seconds += seconds;
        const std::vector<SoakTimer*> timers = m_timers;
        for (SoakTimer* t : timers)
            if (std::find(m_timers.begin(), m_timers.end(), t) != m_timers.end())
                t->fireIfDue(m_seconds);
    }

private:
    // Seconds since the epoch, as now() reads it. A double still resolves well under a microsecond
    // at this size, far finer than the 0.2 s steps.
    double m_seconds = 1'700'000'000;
    std::vector<SoakTimer*> m_timers;
};

// CPU time of the calling thread only. Work done on other threads and time spent asleep are left
// out, which is what the main-thread goal needs.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs the event loop until the condition holds. The condition is tested before each pass, so one
// that already holds costs no pass and returns true even with a limit of 0. The limit is checked
// between passes, so a slow handler can overrun it.
bool runUntil(const std::function<bool()>& done, int limitMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void BM_Kpa1500TcpSoak(benchmark::State& state)
{
    application();
    privateProfile();
    SoakClock clock;
    // Installed before the amplifier is made, so timers it takes from the shared clock move only
    // with advance(). The clock is a local, so it is uninstalled before the function returns.
    Clock::setShared(&clock);
    QTcpServer server;
    // Port 0 lets the system choose a free port, which is then read back into the settings below.
    server.listen(QHostAddress::LocalHost, 0);
    QUdpSocket wake;
    wake.bind(QHostAddress::LocalHost, 0);
    QTcpSocket* peer = nullptr;
    qint64 queries = 0;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] {
            const QByteArray in = peer->readAll();
            // Counts semicolons and not reads, because TCP may deliver several queries in one read
            // or split one over two. A read holding three semicolons adds 3.
            for (qsizetype at = in.indexOf(';'); at >= 0; at = in.indexOf(';', at + 1))
                ++queries;
            // The same four replies go out for each read, whatever was asked, so the amplifier has
            // a steady flow to parse.
            peer->write("^ON1;^OS1;^PWK0500;^BN05;");
        });
    });
    UserDefaults& d = UserDefaults::standard();
    d.setString(QStringLiteral("KPA1500 TCP 1 TCPIP"), QStringLiteral("127.0.0.1"));
    d.setInteger(QStringLiteral("KPA1500 TCP 1 TCPPort"), server.serverPort());
    d.setString(QStringLiteral("KPA1500 TCP 1 MAC"), QStringLiteral("00:11:22:33:44:55"));
    // Sends the wake-up packet to the loopback socket above, so it stays on this machine. The
    // empty address after the loop ends that redirection.
    AmplifierKPA1500TCP::setWakeOnLanDestination(QStringLiteral("127.0.0.1"), wake.localPort());
    CountingDelegate delegate;
    double held = 0, heldAtStart = 0, share = 0;
    for (auto _ : state) {
        auto amp = AmplifierTypes::make(QStringLiteral("KPA1500 TCP"), QString(), 0, &delegate);
        amp->enable();
        // Waits for both ends: the driver must count as enabled, and the server must have
        // accepted, which sets peer.
        if (!runUntil([&] { return amp->isEnabled() && peer; })) {
            state.SkipWithError("the loopback connection did not come up");
            break;
        }
        // The cast relies on the type name passed to make() above; the two have to change
        // together.
        auto* tcp = static_cast<AmplifierKPA1500TCP*>(amp.get());
        // Adds the bytes the driver has not parsed yet to those waiting in the transport. With no
        // device transport present, that part counts as 0.
        const auto heldNow = [&] {
            return double(amp->bufferedBytes() + (tcp->transport()->deviceTransport()
                                                       ? tcp->transport()->deviceTransport()->pendingBytes()
                                                       : 0));
        };
        // 3000 ticks of 0.2 s make 600 simulated seconds.
        constexpr int kTicks = 10 * 60 * 5; // ten minutes of 0.2 s polls
        const double cpuStart = threadSeconds();
        for (int tick = 0; tick < kTicks; ++tick) {
            // Taken before the clock moves, so a query set off by this tick counts as new. If none
            // arrives within a second of real time, the soak goes on to the next tick.
            const qint64 before = queries;
            clock.advance(0.2);
            runUntil([&] { return queries > before; }, 1000);
            // The base value is read on the eleventh tick, 2.2 simulated seconds in, so the
            // start-up traffic is not taken for growth.
            if (tick == 10)
                heldAtStart = heldNow();
        }
        // The condition never holds, so this simply runs the event loop for about 20 ms and lets
        // the last replies come in before the final reading.
        runUntil([&] { return false; }, 20);
        // CPU seconds over simulated seconds: 3 s of CPU in the 600 s run gives 0.005. The 2 %
        // goal corresponds to 12 s.
        share = (threadSeconds() - cpuStart) / (kTicks * 0.2);
        held = heldNow();
        amp->disable();
        // Cleared so that another pass would wait for a fresh connection and not accept the old
        // pointer.
        peer = nullptr;
    }
    AmplifierKPA1500TCP::setWakeOnLanDestination(QString(), 0);
    Clock::setShared(nullptr);
    state.counters["heldBytesAtStart"] = heldAtStart;
    state.counters["heldBytesAtEnd"] = held;
    state.counters["mainThreadShare"] = share;
    state.counters["queries"] = double(queries);
}
// A single iteration already holds the whole ten minutes, so the library must not pick a count of
// its own.
BENCHMARK(BM_Kpa1500TcpSoak)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// ---- Antennas and rotators ----
// Goals: a band change of 64 antennas of 16 segments each < 1 ms; reading such a file with its
// checks < 10 ms; the best antenna of 64 < 50 µs; a rotator record < 2 µs and at most 4× the
// same bytes through the reply framer alone.

namespace {

// 64 antennas, each serving 16 bands (the last one default) with relays for both radios.
QByteArray largeAntennaFile()
{
    // Written as text, so the reader is tested on the same form as a file. Commas go before each
    // element except the first, in both loops.
    QByteArray json = R"({"Antennas": [)";
    const QStringList bands = AntennaFile::bandNames();
    for (int id = 0; id < 64; ++id) {
        if (id)
            json += ',';
        // The first arg() fills both %1 marks, so antenna 5 is named "Antenna 5". Bearings step by
        // 5 degrees, from 0 to 315 for the last antenna.
        json += QStringLiteral(R"({"AntennaID": %1, "AntennaName": "Antenna %1", "MainLobeBearing": %2, "BandSegments": [)")
                    .arg(id)
                    .arg(id * 5)
                    .toUtf8();
        for (int b = 0; b < 16; ++b) {
            if (b)
                json += ',';
            // The three-string arg() fills its marks in one go, then the relay numbers follow.
            // Radio 1 uses relays 0 to 15 and radio 2 uses 16 to 31, so the radios share none. The
            // loop needs bandNames() to hold at least 16 names.
            json += QStringLiteral(R"({"BandName": "%1", "PatternTypeName": "%2", "MainLobeBeamwidth": 60, "IsDefault": %3, "Radio1Relays": [%4], "Radio2Relays": [%5]})")
                        .arg(bands[b], id % 2 ? QStringLiteral("Unidirectional") : QStringLiteral("Bidirectional"),
                             id == 63 ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(b)
                        .arg(b + 16)
                        .toUtf8();
        }
        json += "]}";
    }
    json += "]}";
    return json;
}

// Built once and shared by the band change and best antenna benchmarks, so frequency and locations
// set by one carry over to the other. The application and the settings file come first, since the
// controller is made inside the initialiser.
YXAntennaController& largeStation()
{
    static std::unique_ptr<ExternalDevice> device = [] {
        application();
        privateProfile();
        std::unique_ptr<ExternalDevice> d = YXAntennaController::make(YXAntennaController::kDeviceName);
        auto* c = static_cast<YXAntennaController*>(d.get());
        // Counts on the generated text being accepted: the parse result is used without a check.
        c->setAntennas(AntennaFile::parse(largeAntennaFile())->antennas);
        // Gives 20 m for either radio, whichever index is asked.
        c->setTransmitFrequencyProvider([](int) { return quint64(14'100'000); });
        return d;
    }();
    return *static_cast<YXAntennaController*>(device.get());
}

} // namespace

void BM_AntennaBandChange(benchmark::State& state)
{
    YXAntennaController& c = largeStation();
    bool flip = false;
    for (auto _ : state) {
        // The first call gives 14.1 MHz and later ones switch between 20 m and 15 m, so from the
        // second call on there is a real band change to handle.
        c.handleFrequencyDidChange(flip ? 21'100'000 : 14'100'000, 0);
        flip = !flip;
    }
    state.counters["antennas"] = double(c.menu(0, false).size());
}
BENCHMARK(BM_AntennaBandChange)->Unit(benchmark::kMicrosecond);

void BM_AntennaFileLoad(benchmark::State& state)
{
    application();
    privateProfile();
    // Built before the loop, so only the parsing and its checks are timed, not the writing of the
    // text.
    const QByteArray json = largeAntennaFile();
    qsizetype antennas = 0;
    for (auto _ : state)
        antennas = AntennaFile::parse(json)->antennas.size();
    state.counters["antennas"] = double(antennas);
}
BENCHMARK(BM_AntennaFileLoad)->Unit(benchmark::kMillisecond);

void BM_BestAntenna(benchmark::State& state)
{
    YXAntennaController& c = largeStation();
    c.setMyLocation(QLLocation(QStringLiteral("FN31pr")));
    c.setTargetLocation(QLLocation(QStringLiteral("JO51aa")));
    QList<int> all;
    // The candidates are the IDs 0 to 63 that the generated file assigns. Each of those antennas
    // serves the same 16 bands, so the choice rests on more than band coverage.
    for (int i = 0; i < 64; ++i)
        all << i;
    int best = -1;
    for (auto _ : state)
        best = c.closestAntennaToTarget(all, QStringLiteral("20m"), 0);
    benchmark::DoNotOptimize(best);
}
BENCHMARK(BM_BestAntenna)->Unit(benchmark::kMicrosecond);

namespace {
struct RotatorCase {
    const char* type;
    FrameRule rule;
    QByteArray first, second; // two records of different bearings
};

// The order matches the Arg values below, and the index must be 0 to 2. The three rows end their
// records differently: line feed, semicolon and carriage return.
const RotatorCase& rotatorCase(int index)
{
    static const RotatorCase cases[] = {
        {"EA4TX Rotator Controller", {FrameRule::Kind::Terminator, '\n', 0}, "+0123\r\n", "+0240\r\n"},
        {"Green Heron", FrameRule::semicolon(), "123;", "240;"},
        {"Easy Rotator Control", FrameRule::carriageReturn(), "AZ=123\r", "AZ=240\r"},
    };
    return cases[index];
}
} // namespace

void BM_RotatorParse(benchmark::State& state)
{
    application();
    privateProfile();
    const RotatorCase& c = rotatorCase(int(state.range(0)));
    std::unique_ptr<RotatorBase> driver = RotatorDrivers::make(QString::fromLatin1(c.type));
    bool flip = false;
    for (auto _ : state) {
        // The bytes are handed straight to the driver's receive method with no port behind it, so
        // no serial device is needed and no I/O is timed.
        driver->serialPortDidReceiveData(nullptr, flip ? c.second : c.first);
        flip = !flip;
    }
    benchmark::DoNotOptimize(driver->bearing());
    state.SetLabel(c.type);
}
BENCHMARK(BM_RotatorParse)->Name("BM_RotatorParse/EA4TX")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotatorParse)->Name("BM_RotatorParse/GreenHeron")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotatorParse)->Name("BM_RotatorParse/Easy")->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_RotatorParseFramerReference(benchmark::State& state)
{
    const RotatorCase& c = rotatorCase(int(state.range(0)));
    // Made once and fed in turn like the driver, so its set-up is outside the timing.
    ReplyFramer framer(c.rule, 256);
    bool flip = false;
    qint64 cut = 0;
    for (auto _ : state) {
        framer.feed(flip ? c.second : c.first, [&cut](const QByteArray& r) { cut += r.size(); });
        flip = !flip;
    }
    benchmark::DoNotOptimize(cut);
    state.SetLabel(c.type);
}
BENCHMARK(BM_RotatorParseFramerReference)->Name("BM_RotatorParseFramerReference/EA4TX")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotatorParseFramerReference)->Name("BM_RotatorParseFramerReference/GreenHeron")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RotatorParseFramerReference)->Name("BM_RotatorParseFramerReference/Easy")->Arg(2)->Unit(benchmark::kMicrosecond);

// ---- The XK-24 keypad ----
// Goals: an input report to its dispatched action < 50 µs; the script data file for two radios
// built and written < 1 ms; the key maps and one notification's backlight reports < 100 µs.

namespace {
// One keypad that is always there and takes every report.
class BenchHidBackend : public HidBackend {
public:
    // The single device that devices() lists; open() then accepts it without touching the system.
    HidDeviceInfo keypad{1, QStringLiteral("/dev/hidraw-bench"), 0x05F3, 0x0405, 12, 1};
    qint64 reports = 0;
    Outcome watch(HidBackendWatcher* w) override
    {
        m_watcher = w;
        return {};
    }
    QList<HidDeviceInfo> devices() override { return {keypad}; }
    void unwatch(HidBackendWatcher*) override { m_watcher = nullptr; }
    Outcome open(HidBackendWatcher*, const HidDeviceInfo&) override { return {}; }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo&) override
    {
        // Vendor page, 8-byte input and 35-byte output reports, unnumbered.
        return QByteArray::fromHex("0600ff0901a101150026ff0075089508090181029523" "09019102c0");
    }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray&) override
    {
        // Only counts and reports success, so the benchmarks time the building of reports and not
        // a device write.
        ++reports;
        return 0;
    }

private:
    HidBackendWatcher* m_watcher = nullptr;
};

struct KeypadBench {
    // Shared with the window controller, so the bench can still read the report count from its own
    // handle.
    std::shared_ptr<BenchHidBackend> hid = std::make_shared<BenchHidBackend>();
    std::unique_ptr<XK24KeyPadWindowController> keypad;
    QTemporaryDir folder;
    KeypadBench()
    {
        application();
        privateProfile();
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        XK24KeyPadWindowController::registerDefaults();
        keypad = std::make_unique<XK24KeyPadWindowController>(hid);
        keypad->setScriptsFolder(folder.path());
        keypad->setDataFileFolder(folder.path());
        keypad->launch();
        // Lets work queued by launch() run here and not inside the first timed iteration.
        QCoreApplication::processEvents();
        UserDefaults& d = UserDefaults::standard();
        // Entry k - 1 belongs to key k, so "Pan A Wide" at index 2 is on key 3, the key pressed by
        // BM_KeypadReportToAction. The loop expects exactly nine entries.
        const char* actions[] = {"Pan A Narrow", "Pan A Medium", "Pan A Wide", "Pan A Focus", "Select Antenna for Key ID",
                                 "Select Antenna for Key ID", "2T2R > Listen to Radio 1", "2T2R > Listen to Radio 2",
                                 "Morse > Keyboard Mode"};
        for (int k = 1; k <= 9; ++k)
            d.setString(XK24KeyPadWindowController::actionKey(k), QString::fromLatin1(actions[k - 1]));
    }
};

// Makes a report with one key down, or with none for ID 0. The key's index picks a bit, starting
// at byte 2: index 10 sets bit 2 of byte 3, the value 4.
QByteArray keyReport(int keyID)
{
    QByteArray r(32, '\0');
    const qint64 index = XK24KeyPad::mapIDToIndex(keyID);
    if (keyID > 0)
        r[2 + int(index / 8)] = char(1 << (index % 8));
    return r;
}
} // namespace

static void BM_KeypadReportToAction(benchmark::State& state)
{
    KeypadBench bench;
    const QByteArray down = keyReport(3); // "Pan A Wide": the span changes and its keys light
    const QByteArray up = keyReport(0);
    // Each pass is a press and a release, so the time shown covers two reports. The release leaves
    // the key up, so the next press is again a change.
    for (auto _ : state) {
        bench.keypad->keyPad().handleInputReport(down);
        bench.keypad->keyPad().handleInputReport(up);
    }
    benchmark::DoNotOptimize(bench.hid->reports);
}
BENCHMARK(BM_KeypadReportToAction)->Unit(benchmark::kMicrosecond);

static void BM_ScriptDataFile(benchmark::State& state)
{
    KeypadBench bench;
    // Called only so that the shared radio controller exists before the loop; its creation would
    // otherwise fall into the first timed pass.
    RadioController::sharedInstance();
    for (auto _ : state) {
        const QString path = bench.keypad->createScriptJsonFile(4, 1);
        // Removing the file is not timed, and it makes the next pass create the file anew instead
        // of writing over an old one.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScriptDataFile)->Unit(benchmark::kMicrosecond);

static void BM_BacklightRefresh(benchmark::State& state)
{
    KeypadBench bench;
    // Built once outside the loop, so the timing holds the map update and the handling of the
    // notification, not the making of its payload.
    const QVariantMap info{{QStringLiteral("PanSpanMode"), 2}, {QStringLiteral("WhichRadio"), 0},
                           {QStringLiteral("WhichVFO"), 1}};
    for (auto _ : state) {
        bench.keypad->updateKeyIDMaps();
        NotificationCenter::defaultCenter().post(PanadapterSettingsController::spanWidthDidChangeNotification(), nullptr, info);
    }
    benchmark::DoNotOptimize(bench.hid->reports);
}
BENCHMARK(BM_BacklightRefresh)->Unit(benchmark::kMicrosecond);
