// Costs of the radio driver framework: cutting replies out of a byte stream, the capability
// flags of a driver made from its model row, appending to the decoded-text panel and
// choosing a type in the connection settings.
// Goals: framer > 100 MB/s over 1 MB in 64-byte chunks, 2 MB without a terminator at most
// 2.2 × the time of 1 MB; flags < 20 µs; append at 10 000 characters < 200 µs; choosing a
// type < 1 ms; the MOAS-II receive path over 64 KB of mixed replies >= 20 MB/s and at most
// 2 × the framer alone, 64 KB without a terminator linear and bounded; the device package's
// Elecraft rig over 64 KB of answers >= 20 MB/s and at most 3 × the framer alone.
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "radio/DecodedTextPanel.h"
#include "radio/ModelRadio.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioConnectionSettings.h"
#include "radio/RadioController.h"
#include "io/ReplyFramer.h"
#include "devices/accessories/MoasII.h"
#include "devices/elecraft/ElecraftRig.h"
#include "io/SerialPortRegistry.h"
#include "ui/radio/RadioConnectionSettingsPane.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QLoggingCategory>

namespace {
QApplication& application()
{
    static int argc = 1;
    static char name[] = "radio_framework_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class NoPorts : public SerialPortEnumerator {
public:
    QList<SerialPortDescription> availablePorts() override { return {}; }
};

class SilentAlerts : public AlertPresenter {
public:
    int runModal(const Alert&) override { return 0; }
    void showError(const QLError&) override {}
    QString chooseFile(const FileChoice&) override { return {}; }
};

struct Profile {
    QTemporaryDir dir;
    SilentAlerts alerts;
    std::unique_ptr<SerialPortRegistry> registry;
    Profile()
    {
        application();
        UserDefaults::useSettingsFile(dir.path() + "/QuorvelLogger.conf");
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        AlertPresenter::setShared(&alerts);
        registry = std::make_unique<SerialPortRegistry>(std::make_unique<NoPorts>());
        SerialPortRegistry::setShared(registry.get());
    }
    ~Profile()
    {
        SerialPortRegistry::setShared(nullptr);
        AlertPresenter::setShared(nullptr);
    }
};

// 1 MB of replies: "FA00014025000;" over and over, or 16-byte blocks.
QByteArray replies(bool fixed)
{
    const QByteArray one = fixed ? QByteArray("0123456789ABCDEF") : QByteArray("IF00014025000     +0000;FA00014025000;");
    QByteArray out;
    out.reserve(1 << 20);
    while (out.size() + one.size() <= (1 << 20))
        out += one;
    return out;
}

void BM_ReplyFramer(benchmark::State& state, bool fixed)
{
    const QByteArray stream = replies(fixed);
    ReplyFramer framer(fixed ? FrameRule::fixed(16) : FrameRule::semicolon());
    qint64 count = 0;
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += 64)
            framer.feed(QByteArrayView(stream).sliced(at, qMin<qsizetype>(64, stream.size() - at)),
                        [&count](const QByteArray& r) { count += r.size(); });
    }
    benchmark::DoNotOptimize(count);
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK_CAPTURE(BM_ReplyFramer, semicolon, false);
BENCHMARK_CAPTURE(BM_ReplyFramer, fixed16, true);

// 64 KB of a K4's answers (VFOs, steps, heartbeat answers) in 64-byte chunks into the device
// package's Elecraft rig: framed, dispatched and applied to its state.
void BM_ElecraftFraming(benchmark::State& state)
{
    application();
    QByteArray stream;
    quint64 hz = 14000000;
    while (stream.size() < 64 * 1024) {
        hz += 10;
        const QByteArray f = QByteArray::number(hz).rightJustified(11, '0');
        stream += "FA" + f + ";FB" + f + ";VT" + QByteArray::number(hz % 10) + ";ID017;";
    }
    // The blocks as the transport hands them over.
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < stream.size(); at += 64)
        blocks << stream.mid(at, 64);
    auto rig = std::make_shared<ElecraftK4>();
    for (auto _ : state) {
        for (const QByteArray& block : blocks)
            rig->deviceSentData(block, std::nullopt, nullptr);
        benchmark::DoNotOptimize(rig->frequencyVFOA());
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_ElecraftFraming);

// A peer that never ends its reply: the cost grows with the bytes, not with their square.
void BM_ReplyFramerRunaway(benchmark::State& state)
{
    const QByteArray chunk(64, 'x');
    const qsizetype total = state.range(0) << 20;
    for (auto _ : state) {
        ReplyFramer framer(FrameRule::semicolon());
        framer.setDiagnostic([](const QString&) {});
        for (qsizetype at = 0; at < total; at += 64)
            framer.feed(chunk, [](const QByteArray&) {});
        benchmark::DoNotOptimize(framer.buffered());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_ReplyFramerRunaway)->Arg(1)->Arg(2);

// 64 KB of a MOAS-II's replies (arg 0: mixed kinds; arg 1: no terminator at all) in 64-byte
// chunks through the switch's receive path, parser and a delegate that counts.
void BM_MoasReceive(benchmark::State& state)
{
    class Counter : public MOAS_II_Delegate {
    public:
        long reports = 0;
        void moasPingResponse(MOAS_II&, bool) override { ++reports; }
        void moasAntennaReport(MOAS_II&, quint8, quint8, MOAS_II_Antenna_Status) override { ++reports; }
        void moasRelayStatus(MOAS_II&, const QList<quint8>&) override { ++reports; }
        void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>&) override { ++reports; }
        void moasInhibitedStations(MOAS_II&, const QList<quint8>&) override { ++reports; }
        void moasUnhandledResponse(MOAS_II&, const QString&) override { ++reports; }
    };
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device*=false"));
    const QByteArray one = state.range(0) ? QByteArray("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")
                                          : QByteArray("';!1F5;|0000000000};\"BTRITRI123456abcdef{}0000;(13;%0;");
    QByteArray stream;
    while (stream.size() + one.size() <= (64 << 10))
        stream += one;
    // The blocks as the transport hands them over.
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < stream.size(); at += 64)
        blocks << stream.mid(at, 64);
    auto counter = std::make_shared<Counter>();
    for (auto _ : state) {
        MOAS_II moas;
        moas.setDelegate(counter);
        for (const QByteArray& block : blocks)
            moas.deviceSentData(block, std::nullopt, nullptr);
        benchmark::DoNotOptimize(moas.bufferedBytes());
    }
    benchmark::DoNotOptimize(counter->reports);
    state.SetBytesProcessed(state.iterations() * stream.size());
    QLoggingCategory::setFilterRules(QString());
}
BENCHMARK(BM_MoasReceive)->Arg(0)->Arg(1);

void BM_CapabilityFlagsFromRows(benchmark::State& state)
{
    Profile profile;
    RadioModel row;
    row.name = "BENCH-1";
    row.maker = "Bench";
    row.ops = {RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB, RadioOp::VfoAUp, RadioOp::VfoADown,
               RadioOp::RitXitUp, RadioOp::RitXitDown, RadioOp::ToggleSplit};
    row.bands = {160, 80, 40, 20, 15, 10};
    RadioTypes::registerFamily({"BenchFamily",
                                [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
                                    return new TextRadioBase(m, s);
                                },
                                {row}});
    RadioController hub;
    UserDefaults::standard().setString(RadioController::radioTypeNameKey(0), "BENCH-1");
    UserDefaults::standard().setString(RadioController::radioPortNameKey(0), "None");
    UserDefaults::standard().setBool(RadioController::radioEnabledKey(0), true); // refused: no port
    if (!qobject_cast<ModelRadio*>(hub.radio(0)))
        state.SkipWithError("the row's driver was not installed");
    for (auto _ : state)
        hub.enableRadioMenuItems(0);
    benchmark::DoNotOptimize(hub.capability(0, "HasVfoAStep"));
    RadioTypes::unregisterFamily("BenchFamily");
}
BENCHMARK(BM_CapabilityFlagsFromRows);

void BM_DecodedTextAppend(benchmark::State& state)
{
    application();
    DecodedTextPanel panel(nullptr);
    const QString word = QStringLiteral("CQ TEST DL1ABC ");
    while (panel.length() < 10000)
        panel.append(word, false);
    for (auto _ : state) {
        panel.didReceiveDecodedText(QStringLiteral("5NN-599 TU."));
        if (panel.length() < 9990) {
            state.PauseTiming();
            while (panel.length() < 10000)
                panel.append(word, false);
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(panel.length());
}
BENCHMARK(BM_DecodedTextAppend);

void BM_ConnectionPanelConfigure(benchmark::State& state)
{
    Profile profile;
    RadioController hub;
    RadioConnectionSettingsPane pane(&hub, 0);
    const QString types[] = {"K3", "K4 TCP", "IC-7300", "SmartSDR"};
    int i = 0;
    for (auto _ : state)
        pane.configureForType(types[i++ % 4]);
    benchmark::DoNotOptimize(pane.settings()->connectionType());
}
BENCHMARK(BM_ConnectionPanelConfigure);
} // namespace
