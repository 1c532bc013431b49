/*
 * Runs the simulated band on the main thread from a repeating timer. When practice is switched on,
 * start() resets the scheduler, publishes a fresh environment, fills the station manager and
 * creates a driver; every tick then renders blocks, which the driver hands to the sound output.
 * stop() takes this down again in one place. The state is one static Band plus a weak pointer to
 * the output, and its running flag guards ticks, queued radio updates and direct calls to
 * runFor().
 */
#include "app/wiring/PracticeBandProgram.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "app/AppController.h"
#include "audio/PracticeSoundOutput.h"
#include "entry/LogDocumentController.h"
#include "log/Log.h"
#include "model/Countries.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeOfflineDriver.h"
#include "practice/PracticeRunRole.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeStationManager.h"
#include "practice/SimScheduler.h"
#include "practice/SimulatedStation.h"
#include "radio/RadioController.h"

namespace PracticeBandProgram {
namespace {
// The pace timer's period and the most time one tick renders (a stalled main thread makes
// the band skip, not race to catch up).
constexpr int kPaceMilliseconds = 50;
constexpr double kMostSecondsPerTick = 0.25;
// With a sound output the band renders as far as the output has pulled, plus this lead.
constexpr quint64 kLeadFrames = 2048;
// Bounds the catching up within a tick. At twenty ticks a second it still allows about 80,000
// frames a second, and as the count is tested before a block is rendered, the last block may pass
// it.
constexpr quint64 kMostFramesPerTick = 4000;

// The output belongs to others; the pointer turns null when it is destroyed, which is why its
// users test it first.
QPointer<PracticeSoundOutput> g_output;

struct Band {
    // Cleared by stop(), and tested by code that may run later than the stop.
    bool running = false;
    // A child of the application object that is kept from one run to the next and merely stopped
    // in between.
    QPointer<QTimer> pace;
    QElapsedTimer sinceTick;
    std::unique_ptr<PracticeOfflineDriver> driver;
    // Radios whose frequency report waits for the main queue (a retune reports receive and
    // transmit frequencies one after the other; the manager follows them once).
    bool pendingRadio[2] = {false, false};
};

Band& band()
{
    static Band b;
    return b;
}

// One pace tick: as far as the sound output has pulled, else the time since the last tick.
void paceTick()
{
    Band& b = band();
    // Restarted in the sound case as well, so a tick that falls back to elapsed time, after the
    // output has gone, measures from the previous tick.
    const double seconds = double(b.sinceTick.restart()) / 1000.0;
    if (g_output && g_output->sink() != PracticeSoundOutput::Sink::None && b.driver) {
        // With 10,000 frames pulled the target is 12,048. If 9,000 are rendered the limit is
        // 13,000 and the target wins; if just 5,000 are rendered, this tick ends at about 9,000
        // and the next goes on from there.
        const quint64 target = g_output->framesPulled() + kLeadFrames;
        const quint64 limit = b.driver->framesRendered() + kMostFramesPerTick;
        // The running flag and the driver are tested again before every block, so a stop between
        // two blocks ends the loop.
        while (b.running && b.driver && b.driver->framesRendered() < std::min(target, limit))
            b.driver->renderBlock();
        return;
    }
    // After a stall of 2 seconds this renders 0.25 seconds and drops the other 1.75.
    runFor(std::min(seconds, kMostSecondsPerTick));
}

quint64 runnerQsos(const SimulatedStationPtr& station)
{
    // The cast gives null for a station in another role, or without a role, and such a station
    // counts as zero.
    const auto* run = dynamic_cast<const PracticeRunRole*>(station->roleDelegate());
    return run ? run->totalQSOs() : 0;
}

void start()
{
    Band& b = band();
    SimScheduler::shared().reset(Clock::shared().now());
    Practice::sharedPractice().resetNextMessageID();
    // Without a current log the rules, the generator and the call keep their defaults, and the
    // band is started all the same.
    PracticeEnvironment env;
    if (Log* log = LogDocumentController::shared().currentLog()) {
        env.rules = log->sharedRules();
        env.generator = Practice::sharedPractice().determineGenerator(env.rules);
        env.myCall = log->sentCall();
    }
    // A stored setting outside the known range is moved to the nearer end instead of reaching the
    // simulator.
    env.opMode = std::clamp<qint64>(UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")),
                                    PracticeEnvironment::TwoTxTwoRx, PracticeEnvironment::OneTxTwoRx);
    env.countries = &Countries::sharedCountries();
    env.radio = &PracticeBandProgram::radioState;
    env.radio1Submode = UserDefaults::standard().integer(QStringLiteral("Radio1Submode"));
    env.radio2Submode = UserDefaults::standard().integer(QStringLiteral("Radio2Submode"));
    // Published before the stations are made below, so that they are set up under this run's rules
    // and radio settings.
    PracticeEnvironment::current() = env;

    PracticeSpectrum& spectrum = PracticeSpectrum::sharedInstance();
    spectrum.reset();
    PracticeStationManager& manager = PracticeStationManager::sharedInstance();
    manager.reset();
    manager.setupRadio(0);
    // The second radio gets its own operator station in this one mode.
    if (env.opMode == PracticeEnvironment::TwoTxTwoRx)
        manager.setupRadio(1);
    manager.generateStations();
    b.driver = std::make_unique<PracticeOfflineDriver>();
    // The output is looked up for every block, so setSoundOutput() takes effect during a run
    // without a restart.
    b.driver->setBlockSink([](const float* left, const float* right, quint32 frames) {
        if (g_output)
            g_output->write(left, right, frames);
    });
    b.running = true;
    // One timer serves all runs; connecting a new one at each start would multiply the ticks.
    if (!b.pace) {
        b.pace = new QTimer(AppController::sharedInstance());
        b.pace->setInterval(kPaceMilliseconds);
        QObject::connect(b.pace, &QTimer::timeout, [] { paceTick(); });
    }
    // Started after the setup, so the time spent making stations is not rendered as band time by
    // the first tick.
    b.sinceTick.start();
    b.pace->start();
}

void stop()
{
    Band& b = band();
    if (b.pace)
        b.pace->stop();
    b.running = false;
    PracticeStationManager::sharedInstance().clear();
    PracticeSpectrum::sharedInstance().reset();
    SimulatedStation::flushLogs();
    SimScheduler::shared().reset();
    // Replaces the whole environment with a default one, so no rules, call or generator of the old
    // log remain.
    PracticeEnvironment::current() = PracticeEnvironment{};
    b.driver.reset();
    b.pendingRadio[0] = b.pendingRadio[1] = false;
}

void radioDidMove(const Notification& n)
{
    if (!band().running || !Practice::sharedPractice().enabled())
        return;
    // Any value other than 1, a missing one included, means radio 0.
    const int radio = n.userInfo.value(QStringLiteral("WhichRadio")).toInt() == 1 ? 1 : 0;
    Band& b = band();
    if (b.pendingRadio[radio])
        return;
    b.pendingRadio[radio] = true;
    // Bound to the application object, so the queued call is dropped if that object is destroyed
    // first.
    QTimer::singleShot(0, AppController::sharedInstance(), [radio] {
        Band& b = band();
        // Cleared before the update, so a report that arrives while the stations are being moved
        // queues another pass.
        b.pendingRadio[radio] = false;
        // Tested again because practice may have been switched off between the report and this
        // call.
        if (b.running && Practice::sharedPractice().enabled())
            PracticeStationManager::sharedInstance().updateRxTxFrequencies(radio);
    });
}
} // namespace

void connect()
{
    AppController* app = AppController::sharedInstance();
    if (band().running)
        stop();
    QObject::connect(&Practice::sharedPractice(), &Practice::enabledChanged, app, [](bool on) {
        if (on)
            start();
        else if (band().running)
            stop();
    });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name : {RadioController::kMainReceiveNotification, RadioController::kSubReceiveNotification,
                                RadioController::kTransmitNotification})
        center.addObserver(app, name, &radioDidMove);
    // This signal comes before the application's children are deleted, so stop() can still reach
    // the timer. The pointer is then cleared, and a later start would make a new timer.
    QObject::connect(app, &QObject::destroyed, [] {
        if (band().running)
            stop();
        band().pace = nullptr;
    });
}

void runFor(double seconds)
{
    Band& b = band();
    if (!b.running || !b.driver || seconds <= 0)
        return;
    // The cap on a tick's time is applied by paceTick(), so a direct caller gets the full time
    // asked for.
    b.driver->run(seconds);
    // The graphs follow the stations that came and went on the way.
    Practice::sharedPractice().alignGraphs();
}

PracticeRadioState radioState(int n)
{
    RadioController* hub = RadioController::sharedInstance();
    Radio* r = hub ? hub->radio(n == 1 ? 1 : 0) : nullptr;
    if (!r) {
        // The other fields keep their defaults; callers are expected to look at the enabled flag
        // first.
        PracticeRadioState absent;
        absent.enabled = false;
        return absent;
    }
    PracticeRadioState s;
    s.txFrequency = r->transmitFrequency();
    s.mainReceiveFrequency = r->mainReceiveFrequency();
    s.subReceiveFrequency = r->subReceiveFrequency();
    s.qsoMode = hub->qsoModeForRadio(n == 1 ? 1 : 0);
    s.hasSubReceiver = r->hasSubReceiver();
    s.subReceiverOn = r->subReceiverIsOn();
    s.radioMode = r->radioMode();
    return s;
}

void setSoundOutput(PracticeSoundOutput* output)
{
    g_output = output;
}

bool isRunning()
{
    return band().running;
}

quint64 completedQsos()
{
    if (!band().running)
        return 0;
    // Counts the stations present at this moment, so the total can fall when a runner leaves the
    // band.
    quint64 total = 0;
    for (const auto& station : PracticeSpectrum::sharedInstance().allStations())
        total += runnerQsos(station);
    return total;
}
} // namespace PracticeBandProgram
