// Radio control costs: one frequency report through the hub (checks, log, notifications, entry
// offset), recomputing a radio's capability flags, and rebuilding the serial-port list.
// Goals: report < 20 µs, flags < 20 µs, rebuild of 64 ports with 500 device names < 1 ms.
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "io/SerialPortRegistry.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

namespace {
QApplication& application()
{
    // QApplication keeps references to argc and argv for as long as it lives, so the three are
    // static instead of locals of this call.
    static int argc = 1;
    static char name[] = "radio_hub_bench";
    static char* argv[] = {name, nullptr};
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // first. A value already present in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Adds the reported values to seen, so the hub's log calls have an observable result; the queries
// return fixed answers and the other setters do nothing.
class CountingLog : public RadioLogSink {
public:
    quint64 seen = 0;
    bool hasLog() const override { return true; }
    void radioMainReceiveFrequencyDidChange(quint64 hz, int) override { seen += hz; }
    void radioSubReceiveFrequencyDidChange(quint64 hz, int) override { seen += hz; }
    void radioTransmitFrequencyDidChange(quint64 hz, int, int, int) override { seen += hz; }
    void updateTransmitFrequencyOffset(int line) override { seen += quint64(line); }
    int keyboardFocus() const override { return 0; }
    int transmitFocus() const override { return 0; }
    void setTransmitFocus(int) override {}
    void changeTransmitFocusToRun() override {}
    void changeTransmitFocusToPounce() override {}
    void toggleQsoEntryFocus() override {}
    QString nextStackedCall() const override { return {}; }
    QString hisCallToSend() const override { return {}; }
    void setEntryStatus(const QString&) override {}
};

class ListedPorts : public SerialPortEnumerator {
public:
    QList<SerialPortDescription> ports;
    QList<SerialPortDescription> availablePorts() override { return ports; }
};

// Declare it first in a benchmark: it points UserDefaults at a file in a temporary directory
// before a hub or registry is built, and being destroyed last it keeps that directory until they
// are gone.
struct Profile {
    QTemporaryDir dir;
    Profile()
    {
        application();
        UserDefaults::useSettingsFile(dir.path() + "/QuorvelLogger.conf");
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
    }
};

void BM_HubFrequencyReport(benchmark::State& state)
{
    Profile profile;
    auto registry = std::make_unique<SerialPortRegistry>(std::make_unique<ListedPorts>());
    // setShared gets a bare pointer and registry keeps ownership, so the shared pointer is reset
    // before this function's locals are destroyed.
    SerialPortRegistry::setShared(registry.get());
    CountingLog log;
    RadioHubLinks links;
    links.log = &log;
    RadioController hub(links);
    // Handles events already queued while the hub was being built, before observers are added and
    // timing starts.
    QCoreApplication::processEvents();
    QObject listener;
    quint64 heard = 0;
    for (const QString& name : {RadioController::kTransmitNotification, RadioController::kBandNotification})
        NotificationCenter::defaultCenter().addObserver(&listener, name,
                                                        [&](const Notification&) { ++heard; });
    Radio* radio = hub.radio(0);
    quint64 f = 14'025'000;
    for (auto _ : state) {
        // Alternating keeps successive reports from being equal: the first sends 14,025,100, the
        // second 14,025,000, and so on.
        f = f == 14'025'000 ? 14'025'100 : 14'025'000;
        hub.transmitFrequencyDidChange(f, radio, 20, 20);
    }
    benchmark::DoNotOptimize(heard);
    benchmark::DoNotOptimize(log.seen);
    // The callback holds a reference to heard, so it is removed under the listener's key before
    // both locals go.
    NotificationCenter::defaultCenter().removeObserver(&listener);
    SerialPortRegistry::setShared(nullptr);
}
BENCHMARK(BM_HubFrequencyReport);

void BM_CapabilityFlags(benchmark::State& state)
{
    Profile profile;
    auto registry = std::make_unique<SerialPortRegistry>(std::make_unique<ListedPorts>());
    SerialPortRegistry::setShared(registry.get());
    RadioController hub;
    for (auto _ : state)
        hub.enableRadioMenuItems(0);
    benchmark::DoNotOptimize(hub.capability(0, "HasToggleSplit"));
    SerialPortRegistry::setShared(nullptr);
}
BENCHMARK(BM_CapabilityFlags);

void BM_RegistryRebuild(benchmark::State& state)
{
    Profile profile;
    auto ports = std::make_unique<ListedPorts>();
    // Ports 0 to 63 have a stored name below; names 64 to 499 match no port in this list. The list
    // is filled before std::move, because ports is null afterwards.
    for (int i = 0; i < 64; ++i)
        ports->ports.append({QStringLiteral("usb-serial-%1").arg(i), QStringLiteral("/dev/ttyUSB%1").arg(i)});
    QVariantMap names;
    for (int i = 0; i < 500; ++i)
        names.insert(QStringLiteral("usb-serial-%1").arg(i), QStringLiteral("Device %1").arg(i));
    UserDefaults::standard().setValue(SerialPortRegistry::kDeviceNamesKey, names);
    SerialPortRegistry registry(std::move(ports));
    for (auto _ : state)
        registry.configureSerialPorts();
    benchmark::DoNotOptimize(registry.portsArray().size());
}
BENCHMARK(BM_RegistryRebuild);
} // namespace
