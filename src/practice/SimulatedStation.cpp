/*
 * Gives a simulated station what it needs whatever its role: receiving by passband, keying text,
 * replays, exchanges, a list of callers and a debug log. What it hears goes from processMessage()
 * to the role delegate. sendMessage() queues text on the Morse source, whose callbacks send a
 * snapshot to the band at the start, after each character and at the end. startStation() must
 * follow construction, because the callbacks need a shared owner, and goQRT() takes the station
 * off the air. Replays and moves wait on the shared SimScheduler, while log lines go to one serial
 * strand.
 */
#include "practice/SimulatedStation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "audio/dsp/WorkStrand.h"
#include "contest/ContestRulesBase.h"
#include "model/Bands.h"
#include "model/PracticeRandom.h"
#include "model/WeightedObjectGenerator.h"
#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeEnvironment.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeStationManager.h"
#include "practice/PracticeSystemLog.h"
#include "practice/PracticeTransmitterStation.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}
qint64 intSetting(const QString& key)
{
    return defaults().integer(key);
}
double doubleSetting(const QString& key)
{
    return defaults().doubleValue(key);
}
bool boolSetting(const QString& key)
{
    return defaults().boolean(key);
}
// The random traits and choices here draw from one shared generator, so an added or removed draw
// shifts the values that later draws get.
PracticeRandom& rng()
{
    return PracticeRandom::shared();
}
// Width in hertz above the band edge where findFrequencyInBand() looks for run frequencies. It is
// one value for all stations, set by whichever ran updateSettings() last; 50000 holds until then.
std::atomic<quint64> g_aiMaxRunnerQRG{50000};
std::atomic<bool> g_loggedNoLogsNotice{false};
std::atomic<bool> g_loggedNoLogDir{false};

// The debug-log writer: one serial strand for every station's file and system-log lines.
WorkStrand& logQueue()
{
    // Never deleted, so a station destroyed late in the program's exit can still post its closing
    // job.
    static WorkStrand* strand = new WorkStrand(QCoreApplication::organizationDomain().isEmpty()
                                                   ? QStringLiteral("QuorvelLogger.LogQueue")
                                                   : QCoreApplication::organizationDomain() + QStringLiteral(".LogQueue"));
    return *strand;
}

// Guards the cached path below, which the log strand fills through practiceLogDirectory() and
// resetLogNoticeForTesting() clears on its caller's thread.
QMutex& logDirMutex()
{
    static QMutex m;
    return m;
}
QString& logDirCache()
{
    static QString dir;
    return dir;
}
} // namespace

// The second number is the width, not the upper edge.
QString FrequencyRange::description() const
{
    return QStringLiteral("{%1, %2}").arg(lowest).arg(width);
}

// Shared between the station and the jobs it posts to the log strand, so it outlives the station
// until the last job is done. After construction its fields are touched only by those jobs, which
// is why it has no lock.
struct SimulatedStation::LogFile {
    QFile file;
    bool open = false;
    bool reportedFailure = false; // one line per station, not one per debug line
};

SimulatedStation::SimulatedStation(const QString& call, quint64 band, qint64 mode,
                                   std::optional<bool> stationIsInside, bool hasSubreceiver)
    : m_call(call), m_hasSubreceiver(hasSubreceiver), m_stationIsInside(stationIsInside), m_qsoMode(mode),
      m_band(band), m_log(std::make_shared<LogFile>())
{
    m_enableDebugInFiles = boolSetting(QStringLiteral("PracticeStationEnableDebugLogs"));
    m_enableDebugInNSLog = boolSetting(QStringLiteral("PracticeStationEnableDebugNSLog"));
    // Sources are made synchronously, so nothing sent is ever lost for want of one.
    m_source = std::make_shared<MorseSource>();
    m_exchangeStateInfo = {};
    m_bandpassWidth = randomizeBandwidth(QStringLiteral("PracticeStationMainRxBandpassCenter"),
                                         QStringLiteral("PracticeStationMainRxBandpassSpread"));
    // With no subreceiver the width is 0 and rxSubBandPassRange() shrinks to the single frequency
    // it is tuned to.
    m_bandpassSubWidth = hasSubreceiver ? randomizeBandwidth(QStringLiteral("PracticeStationSubRxBandpassCenter"),
                                                             QStringLiteral("PracticeStationSubRxBandpassSpread"))
                                        : 0;
    m_maximumCallers = quint64(std::max<qint64>(1, intSetting(QStringLiteral("PracticeMaximumUserCallers"))));
    m_runnerLidLevel = determineLidLevel(true);
    m_pouncerLidLevel = determineLidLevel(false);
    // Has to come after the state info is emptied above, or the serial settings would be lost.
    setupSerialLeadingZeros();
}

// Stops the waiting repeat and the source for a station destroyed without goQRT(), which otherwise
// has already let go of both.
SimulatedStation::~SimulatedStation()
{
    if (m_replayTask)
        m_replayTask->cancel();
    if (m_source)
        m_source->shutdown();
    closeLog();
}

QStringList SimulatedStation::userDefaultsToObserve() const
{
    return {QStringLiteral("PracticeMaximumUserCallers"), QStringLiteral("PracticeMaximumAICallers"),
            QStringLiteral("PracticeStationEnableDebugLogs"), QStringLiteral("PracticeStationEnableDebugNSLog"),
            QStringLiteral("PracticeSourceEnableDebugTypeahead"), QStringLiteral("PracticeAdjustPitches"),
            QStringLiteral("PracticeMaximumAIRunnerQRG"), QStringLiteral("RadioConfiguration")};
}

// Registers one observer object for the whole key list, so that removing it ends all the
// subscriptions at once. An earlier one is taken off first, which keeps a second start from
// running updateSettings() twice per change.
void SimulatedStation::p_observeSettings()
{
    p_stopObservingSettings();
    m_settingsObserver = std::make_unique<QObject>();
    // A weak pointer, so the subscriptions do not keep the station alive and a late notice finds
    // nothing to do.
    std::weak_ptr<SimulatedStation> weak = weak_from_this();
    for (const QString& key : userDefaultsToObserve()) {
        defaults().observe(key, m_settingsObserver.get(), [weak](const QVariant&) {
            if (auto self = weak.lock())
                self->updateSettings();
        });
    }
}

void SimulatedStation::p_stopObservingSettings()
{
    if (m_settingsObserver) {
        defaults().removeObserver(m_settingsObserver.get());
        m_settingsObserver.reset();
    }
}

// Kept out of the constructor because weak_from_this() is empty until a shared_ptr owns the
// station. The settings are read again once the observers are in place, so a change made since
// construction is not missed.
void SimulatedStation::startStation()
{
    if (m_source)
        m_source->setDelegate(weak_from_this());
    p_observeSettings();
    logFormat(QStringLiteral("Starting up station"));
    updateSettings();
}

void SimulatedStation::updateSettings()
{
    m_enableDebugInFiles = boolSetting(QStringLiteral("PracticeStationEnableDebugLogs"));
    m_enableDebugInNSLog = boolSetting(QStringLiteral("PracticeStationEnableDebugNSLog"));
    m_enablePitchAdjustment = boolSetting(QStringLiteral("PracticeAdjustPitches"));
    if (m_source) {
        m_source->setEnableDebugTypeahead(boolSetting(QStringLiteral("PracticeSourceEnableDebugTypeahead")));
        m_source->setEnableDebugOpcodeCallbacks(boolSetting(QStringLiteral("PracticeSourceEnableDebugOpcodeCallbacks")));
    }
    // A copy of the mode for the bus filter and the log texts; a change of mode reaches them
    // through this method.
    m_currentOpMode = PracticeEnvironment::current().opMode;
    // A negative setting is stored as 0, which leaves runners no stretch and makes
    // findFrequencyInBand() return 0 for them.
    g_aiMaxRunnerQRG.store(quint64(std::max<qint64>(0, intSetting(QStringLiteral("PracticeMaximumAIRunnerQRG")))));
    updateMaxCallers();
}

// AI stations take their setting as it is, but at least 1. A user station gets either a new random
// number up to the limit on each call, or a sawtooth that falls as stations are worked. With a
// limit of 4, counts of 0, 1 and 2 give 4, 3 and 2; a count of 3 gives 1, or 5 during a QSO; a
// count of 4 starts over at 4.
void SimulatedStation::updateMaxCallers()
{
    const quint64 u = quint64(std::max<qint64>(1, intSetting(QStringLiteral("PracticeMaximumUserCallers"))));
    if (isAI()) {
        m_maximumCallers = quint64(std::max<qint64>(1, intSetting(QStringLiteral("PracticeMaximumAICallers"))));
        return;
    }
    if (!boolSetting(QStringLiteral("PracticeMaxCallersSawtooth"))) {
        m_maximumCallers = quint64(rng().between(1, qint64(u)));
        return;
    }
    const quint64 w = m_sawtoothStationsWorked;
    // Tested first, so that in the branches below w is less than u and u - w stays at 1 or more in
    // unsigned arithmetic.
    if (w >= u) {
        m_sawtoothStationsWorked = 0;
        m_maximumCallers = u;
    } else if (w == u - 1 && inQSO()) {
        m_maximumCallers = u + 1;
    } else {
        m_maximumCallers = u - w;
    }
}

// Without a delegate the role is 0, which stringForRole() shows as "Unknown".
qint64 SimulatedStation::role() const
{
    return m_roleDelegate ? m_roleDelegate->role() : 0;
}

bool SimulatedStation::isQRV() const
{
    return m_roleDelegate && m_roleDelegate->isQRV();
}

bool SimulatedStation::inQSO() const
{
    return m_roleDelegate && m_roleDelegate->inQSO();
}

quint64 SimulatedStation::currentTxBand() const
{
    return Bands::bandForFrequency(m_txFrequency);
}

void SimulatedStation::goQRT()
{
    if (m_isQRT)
        return;
    // Set before the rest, so a second call returns at once and callbacks that arrive while the
    // source is being stopped send nothing to the band or the role.
    m_isQRT = true;
    logFormat(QStringLiteral("Going QRT..."));
    cancel(QStringLiteral("Going QRT"));
    p_stopObservingSettings();
    // A strong reference, so the station lives to the end of this method even if the spectrum held
    // the last other one.
    auto self = shared_from_this();
    PracticeSpectrum::sharedInstance().removeStations({self});
    if (m_source) {
        m_source->shutdown();
        // The source holds the operations it was keying, and they hold this station: it is
        // let go once the present task (perhaps one of its own keying events) is over.
        SimScheduler::shared().post([source = std::move(m_source)]() mutable { source.reset(); });
        m_source.reset();
    }
    // Told once the station has left the band and has no source, so whatever the role still sends
    // is logged but not keyed.
    if (m_roleDelegate)
        m_roleDelegate->shutdownStation(*this);
    m_qrzStations = {};
}

// Drops the cached exchange answer and the calls this station has out, then resets the role.
// m_stationsIAmCalling is emptied on this side only; removeStationsIAmCalling() is the call that
// also takes this station off the lists of those it called.
void SimulatedStation::reset(const QString& reason, bool cancelSending)
{
    m_cachedExchangeInfo.reset();
    m_stationsIAmCalling.clear();
    if (cancelSending)
        cancel(reason);
    if (m_roleDelegate)
        m_roleDelegate->reset();
}

// With `replaysOnly` the text being keyed goes on and just the waiting repeat is dropped.
// Otherwise the source is cancelled too, and m_isTransmitting is cleared here without waiting for
// the source's callback, which a station gone QRT ignores.
void SimulatedStation::cancel(const QString& reason, bool replaysOnly)
{
    logFormat(QStringLiteral("Cancelling %1 transmission(s). hasActiveReplay=%2 reason=%3")
                  .arg(replaysOnly ? QStringLiteral("REPLAY") : QStringLiteral("ALL"),
                       replayInFlight() ? QStringLiteral("YES") : QStringLiteral("NO"), reason));
    if (m_replayTask) {
        m_replayTask->cancel();
        m_replayTask.reset();
    }
    if (!replaysOnly) {
        m_isTransmitting = false;
        if (m_source)
            m_source->cancel();
    }
    logFormat(QStringLiteral("Cancel complete"));
}

// ---- Receiving

FrequencyRange SimulatedStation::rxBandPassRange() const
{
    // Centred on the receive frequency: 14025000 Hz with a width of 400 gives a lowest edge of
    // 14024800, and the range ends at 14025200.
    return {m_rxFrequency - m_bandpassWidth / 2, m_bandpassWidth};
}

FrequencyRange SimulatedStation::rxSubBandPassRange() const
{
    return {m_rxSubFrequency - m_bandpassSubWidth / 2, m_bandpassSubWidth};
}

bool SimulatedStation::frequencyInBandpass(quint64 hertz, const FrequencyRange& range)
{
    // Both edges count as inside. The lower edge is tested first, because the unsigned difference
    // would wrap for a frequency below it.
    return hertz >= range.lowest && hertz - range.lowest <= range.width;
}

// Filters what the band delivers by frequency before the role sees it. An AI station listens on
// its main receiver alone; a user station also accepts the subreceiver's passband, but only in
// one-transmitter, two-receiver mode with that receiver switched on.
void SimulatedStation::processMessage(const PracticeMessagePtr& item)
{
    bool heard = frequencyInBandpass(item->frequency, rxBandPassRange());
    if (!heard) {
        if (!isUserStation())
            return;
        const auto& env = PracticeEnvironment::current();
        if (!(env.opMode == PracticeEnvironment::OneTxTwoRx
              && frequencyInBandpass(item->frequency, rxSubBandPassRange()) && env.radioState(0).subReceiverOn))
            return;
    }
    const bool oneTwo = m_currentOpMode == PracticeEnvironment::OneTxTwoRx;
    // With logs off the message text is not built, yet logFormat() is still called so it can give
    // its one notice that nothing is logged.
    if (logsEnabled())
        logFormat(QStringLiteral("RECV de %1 (%2MHz%3) state=%4 msg=%5")
                      .arg(item->txStation ? item->txStation->call() : QString(), formatFrequencyMHz(m_rxFrequency),
                           oneTwo ? QStringLiteral(", RXSUB=%1").arg(formatFrequencyMHz(m_rxSubFrequency)) : QString(),
                           m_roleDelegate ? m_roleDelegate->qsoStateString() : QString(), item->description()));
    else
        logFormat({});
    handleMessage(item);
}

// The role acts on the message first and then shows through shouldQRT() and shouldQSY() what the
// station is to do. Leaving wins over moving: after goQRT() no frequency change is scheduled.
void SimulatedStation::handleMessage(const PracticeMessagePtr& item)
{
    if (!m_roleDelegate)
        return;
    m_roleDelegate->handleMessage(item, *this);
    if (m_roleDelegate->shouldQRT()) {
        logFormat(QStringLiteral("S&P station decided to call it quits. Going QRT"));
        goQRT();
        return;
    }
    if (m_roleDelegate->shouldQSY()) {
        const quint64 delay = m_roleDelegate->qsyDelay();
        logFormat(QStringLiteral("About to QSY after %1 seconds. Removing station from user QRZ list").arg(delay));
        std::weak_ptr<SimulatedStation> weak = weak_from_this();
        // The delay runs on the virtual clock, and by its end the station may be gone, hence the
        // weak pointer.
        SimScheduler::shared().schedule(double(delay), [weak] {
            if (auto self = weak.lock())
                self->spinVFO();
        });
    }
}

// ---- Sending

MessageQueueItemPtr SimulatedStation::createMessage(qint64 messageID, const QString& text,
                                                    const QVariantMap& info) const
{
    auto message = std::make_shared<MessageQueueItem>();
    message->message = text;
    message->messageID = messageID;
    message->qsoMode = 0;
    message->shouldLog = false;
    message->practiceInfo = info;
    return message;
}

// Builds the replay plan for a message that may be repeated: 3 or 4 repeats, since below(2) gives
// 0 or 1, with the first sending not counted. scheduleRetransmitIfNeeded() draws a new delay
// before each repeat, in place of the one set here.
MorseOpcodeRef SimulatedStation::sendMessage(const MessageQueueItemPtr& message, qint64 role, double delay,
                                             bool allowReplay)
{
    ReplayPlan replay;
    if (allowReplay) {
        replay.allow = true;
        replay.replayDelay = RandUtils::clampedParameterByLogNormal(
            doubleSetting(QStringLiteral("PracticeCallersRetransmitTimerCenter")),
            doubleSetting(QStringLiteral("PracticeCallersRetransmitTimerSpread")));
        replay.maxReplays = 3 + rng().below(2);
    }
    return sendMessage(message, role, delay, replay);
}

// The queue item is both the opcode's user object and its delegate: the operation callbacks get it
// back from the opcode to report progress, and the replay plan travels on it. The opcode is
// returned even when the station has no source and nothing was queued.
MorseOpcodeRef SimulatedStation::sendMessage(const MessageQueueItemPtr& message, qint64 role, double delay,
                                             const ReplayPlan& replay)
{
    auto item = PracticeMessageQueueItem::create(message, role, shared_from_this());
    item->debug = message->debug;
    item->replayPlan = replay;
    auto opcode = MorseOpcode::opcodeWithText(message->message, item);
    opcode->setDelegate(item);
    // Off the air the station has no source: what its role still says is never keyed.
    if (m_source && !m_isQRT) {
        // The wait is an opcode of its own ahead of the text. The operation callbacks pass over
        // opcodes that are not text, so it puts nothing on the band.
        if (delay > 0)
            m_source->enqueueOp(MorseOpcode::opcodeWithDelay(delay));
        m_source->enqueueOp(opcode);
    }
    logFormat(QStringLiteral("Sending opcode %1; Delay=%2s; Replay=%3; Message=%4")
                  .arg(opcode->description())
                  .arg(delay, 0, 'f', 6)
                  .arg(replay.allow ? maxReplayString(replay) : QStringLiteral("None"), message->message));
    return opcode;
}

MorseOpcodeRef SimulatedStation::sendDelay(double seconds)
{
    auto opcode = MorseOpcode::opcodeWithDelay(seconds);
    if (m_source && !m_isQRT)
        m_source->enqueueOp(opcode);
    logFormat(QStringLiteral("Sending opcode %1; Delay=%2s").arg(opcode->description()).arg(seconds, 0, 'f', 6));
    return opcode;
}

QString SimulatedStation::maxReplayString(const ReplayPlan& replay)
{
    return replay.infiniteReplays ? QStringLiteral("∞") : QString::number(replay.maxReplays);
}

// Schedules one repeat of a message that has been sent in full. The repeat is a new opcode around
// the same queue item, so its attempt count carries over, and operationComplete() comes back here
// until the plan's limit is reached or a draw ends the series.
void SimulatedStation::scheduleRetransmitIfNeeded(const MorseOpcodeRef& opcode)
{
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    if (!item)
        return;
    // Draws of 90 to 99 end the series, so about one time in ten the station gives up early;
    // `force` skips the draw.
    if (!item->replayPlan.force && rng().below(100) > 89)
        return;
    item->replayPlan.replayDelay = RandUtils::clampedParameterByLogNormal(
        doubleSetting(QStringLiteral("PracticeCallersRetransmitTimerCenter")),
        doubleSetting(QStringLiteral("PracticeCallersRetransmitTimerSpread")));
    logFormat(QStringLiteral("Rescheduling opcode for %1 seconds from now: %2")
                  .arg(item->replayPlan.replayDelay, 0, 'f', 2)
                  .arg(opcode->description()));
    // Only one repeat waits at a time; the repeat of a newer message takes the place of an older
    // one.
    if (m_replayTask)
        m_replayTask->cancel();
    std::weak_ptr<SimulatedStation> weak = weak_from_this();
    // The work has to know its own task, which exists only once schedule() has returned, so it
    // reads the task through this shared holder. Filling it afterwards is in time, because
    // schedule() only queues the work and the driver runs it later.
    auto holder = std::make_shared<SimTaskRef>();
    *holder = SimScheduler::shared().schedule(item->replayPlan.replayDelay, [weak, item, holder] {
        auto self = weak.lock();
        if (!self)
            return;
        // Pointer identity tells whether this is still the repeat the station waits for. cancel()
        // clears m_replayTask and a newer repeat replaces it, and in both cases this one must not
        // key anything.
        const bool mine = self->m_replayTask && self->m_replayTask == *holder;
        if (mine)
            self->m_replayTask.reset();
        if (!mine || self->m_isQRT) {
            self->logFormat(QStringLiteral("Replay was cancelled"));
            return;
        }
        item->replayPlan.replayAttempts += 1;
        // operationSentCharacter() appends to this string, so without clearing it the repeat would
        // follow on from the text of the sending before.
        item->currentString.clear();
        self->logFormat(QStringLiteral("Replaying %1/%2...")
                            .arg(item->replayPlan.replayAttempts)
                            .arg(maxReplayString(item->replayPlan)));
        auto again = MorseOpcode::opcodeWithText(item->message ? item->message->message : QString(), item);
        again->setDelegate(item);
        if (self->m_source)
            self->m_source->enqueueOp(again);
    });
    m_replayTask = *holder;
}

// A copy goes out because later callbacks change the same item; receivers would otherwise see the
// state and text move on under a message already sent.
void SimulatedStation::p_sendToBand(const PracticeMessagePtr& item)
{
    PracticeSpectrum::sharedInstance().sendMessage(item->copy());
}

// Picks which of the source's buses may report an operation. A user station counts bus 0 alone.
// For an AI station any bus counts with one receiver; in the two-receiver modes bus 0 counts, and
// the others only while the two receivers are on different bands.
bool SimulatedStation::handleDelegateMessageForBus(uint64_t bus) const
{
    if (isUserStation())
        return bus == 0;
    switch (m_currentOpMode) {
    case PracticeEnvironment::OneTxOneRx:
        return true;
    case PracticeEnvironment::TwoTxTwoRx: {
        if (bus == 0)
            return true;
        // Read from the environment at each event, unlike the cached mode, so tuning a radio to
        // another band changes the answer at once.
        const auto& env = PracticeEnvironment::current();
        return Bands::bandForFrequency(env.radioState(0).mainReceiveFrequency)
               != Bands::bandForFrequency(env.radioState(1).mainReceiveFrequency);
    }
    case PracticeEnvironment::OneTxTwoRx: {
        if (bus == 0)
            return true;
        const auto r = PracticeEnvironment::current().radioState(0);
        return r.subReceiverOn
               && Bands::bandForFrequency(r.subReceiveFrequency) != Bands::bandForFrequency(r.mainReceiveFrequency);
    }
    default:
        return false;
    }
}

// This and the two callbacks after it let through only text opcodes on an accepted bus while the
// station is on the air. Each stamps state and time on the item before a copy goes to the band; a
// cancelled end sends none.
void SimulatedStation::operationStarted(MorseSource&, const MorseOpcodeRef& opcode, uint64_t bus)
{
    if (m_isQRT || !handleDelegateMessageForBus(bus) || opcode->type() != MorseOpcode::Text)
        return;
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    if (!item)
        return;
    m_isTransmitting = true;
    logFormat(QStringLiteral("Transmitting: YES"));
    item->state = PracticeMessageQueueItem::START;
    item->timestamp = PracticeSpectrum::now();
    p_sendToBand(item);
}

void SimulatedStation::operationSentCharacter(MorseSource&, const MorseOpcodeRef& opcode, char16_t character,
                                              uint64_t bus)
{
    if (m_isQRT || !handleDelegateMessageForBus(bus) || opcode->type() != MorseOpcode::Text)
        return;
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    if (!item)
        return;
    // Receivers get the text so far, not the single character: keying CQ sends "C" and then "CQ".
    item->currentString.append(QChar(character));
    item->state = PracticeMessageQueueItem::UPDATING;
    item->timestamp = PracticeSpectrum::now();
    p_sendToBand(item);
}

// Returns false when the event is not one the station handles and true otherwise. A cancelled
// message gets no END on the band, no repeat and no messageCompleted(), so the role does not take
// it as sent.
bool SimulatedStation::operationComplete(MorseSource&, const MorseOpcodeRef& opcode, uint64_t flags, uint64_t bus)
{
    if (m_isQRT || !handleDelegateMessageForBus(bus) || opcode->type() != MorseOpcode::Text)
        return false;
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    if (!item)
        return false;
    const bool cancelled = flags & MorseSource::kFlagsCancelled;
    item->state = PracticeMessageQueueItem::END;
    item->timestamp = PracticeSpectrum::now();
    item->cancelled = cancelled;
    if (!cancelled) {
        p_sendToBand(item);
        const ReplayPlan& replay = item->replayPlan;
        // The repeat is scheduled before the role hears of the completion below, so a role that
        // cancels replays there also drops this one.
        if (replay.allow && (replay.infiniteReplays || replay.replayAttempts < replay.maxReplays))
            scheduleRetransmitIfNeeded(opcode);
    }
    if (cancelled) {
        m_isTransmitting = false;
        logFormat(QStringLiteral("Transmitting: NO (cancelled)"));
        return true;
    }
    // With another opcode waiting the station stays marked as transmitting, so the flag does not
    // drop between one text and the next.
    if (flags & MorseSource::kFlagsMoreWaiting) {
        logFormat(QStringLiteral("Continuing to transmit -- another opcode is coming"));
    } else {
        m_isTransmitting = false;
        logFormat(QStringLiteral("Transmitting: NO (end of transmission)"));
    }
    if (m_roleDelegate && !m_isQRT)
        m_roleDelegate->messageCompleted(item, *this);
    return true;
}

// ---- Exchange

QString SimulatedStation::nextExchange(qint64 role)
{
    const auto& env = PracticeEnvironment::current();
    QString text;
    if (env.generator) {
        MultiplierInfoPtr info = env.rules ? env.rules->infoForCall(m_call) : MultiplierInfoPtr();
        text = env.generator->defineExchange(m_call, info.get(), m_exchangeStateInfo);
    }
    text = possiblyCutifyExchange(text, role);
    m_exchangeString = text;
    return text;
}

// Swaps digits for letters, but only for a search-and-pounce caller with a lid level above 0. At
// level 1 "599 1905" becomes "5NN ANO5"; at any higher level 0 turns into T and 5 into E, which
// gives "ENN ANTE". With no generator to ask, cutting counts as allowed.
QString SimulatedStation::possiblyCutifyExchange(const QString& text, qint64 role) const
{
    const auto* generator = PracticeEnvironment::current().generator;
    const bool allowed = generator ? generator->allowCutifiedExchange() : true;
    if (!allowed || role != PracticeRole::SearchAndPounce || m_pouncerLidLevel == 0)
        return text;
    QString out = text;
    out.replace(QLatin1Char('1'), QLatin1Char('A')).replace(QLatin1Char('9'), QLatin1Char('N'));
    if (m_pouncerLidLevel == 1) {
        out.replace(QLatin1Char('0'), QLatin1Char('O'));
    } else {
        out.replace(QLatin1Char('0'), QLatin1Char('T'));
        out.replace(QLatin1Char('5'), QLatin1Char('E'));
    }
    return out;
}

// With `expand`, a word with slashes is taken as several counties and yields one exchange for
// each: "599 INMAR/HAM 12" becomes "599 INMAR 12" and "599 INHAM 12". Text without a slash leaves
// the list empty under `expand`, and only originalExchange carries it.
QVariantMap SimulatedStation::mostRecentExchangeInfo(bool expand)
{
    // The answer kept first is the one later calls get, whichever `expand` they pass, until
    // reset() drops it.
    if (m_cachedExchangeInfo)
        return *m_cachedExchangeInfo;
    QStringList exchanges;
    if (!expand) {
        exchanges << m_exchangeString;
    } else {
        const QStringList words = m_exchangeString.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        qsizetype lineIndex = -1;
        QStringList counties;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!words[i].contains(QLatin1Char('/')))
                continue;
            if (lineIndex < 0)
                lineIndex = i;
            const QStringList parts = words[i].split(QLatin1Char('/'));
            QString prefix;
            // A first part of five characters lends its first two to the parts that have three.
            // With a first part of another length those parts stay as they are.
            if (parts.size() >= 2 && parts.first().size() == 5)
                prefix = parts.first().left(2);
            for (const QString& part : parts)
                counties << (part.size() == 3 ? prefix + part : part);
        }
        if (lineIndex >= 0) {
            const QString front = words.mid(0, lineIndex).join(QLatin1Char(' '));
            QStringList backWords;
            // Later words with a slash have already given their counties, so they are left out of
            // the tail.
            for (qsizetype i = lineIndex + 1; i < words.size(); ++i)
                if (!words[i].contains(QLatin1Char('/')))
                    backWords << words[i];
            const QString back = backWords.join(QLatin1Char(' '));
            for (const QString& county : counties)
                exchanges << QStringLiteral("%1 %2 %3").arg(front, county, back).trimmed();
        }
    }
    QVariantMap info;
    info.insert(QStringLiteral("exchanges"), exchanges);
    info.insert(QStringLiteral("originalExchange"), m_exchangeString);
    // Kept only once there is an exchange: asked before the station has sent one (the judge
    // looking at every caller), the answer must not hide the exchange it sends afterwards.
    if (!m_exchangeString.isEmpty()) {
        m_cachedExchangeInfo = info;
        m_exchangeString.clear();
    }
    return info;
}

void SimulatedStation::setupSerialLeadingZeros()
{
    m_exchangeStateInfo.insert(PracticeKeys::kSerialLength, 3);
    m_exchangeStateInfo.insert(PracticeKeys::kSerialCutLeadingZeros, true);
}

// ---- Callers

void SimulatedStation::addQrzStation(const SimulatedStationPtr& calling)
{
    if (!calling)
        return;
    QrzStations next = m_qrzStations;
    next.insert(calling->call(), QrzStationEntry::entryForCallingStation(calling, shared_from_this()));
    m_qrzStations = next;
    calling->addStationIAmCalling(shared_from_this());
    logFormat(QStringLiteral("Add station listening to me: %1").arg(calling->call()));
}

// Undoes only this side of the link; removeStationsIAmCalling() on the caller clears both.
void SimulatedStation::removeQrzStation(const SimulatedStation& calling)
{
    QrzStations next = m_qrzStations;
    next.remove(calling.call());
    m_qrzStations = next;
    logFormat(QStringLiteral("Remove station listening to me: %1").arg(calling.call()));
}

void SimulatedStation::addStationIAmCalling(const SimulatedStationPtr& called)
{
    auto next = m_stationsIAmCalling;
    next.insert(called->call(), called);
    m_stationsIAmCalling = next;
    logFormat(QStringLiteral("Add station I am listening to: %1").arg(called->call()));
}

// Takes this station off the list of each station it called that still exists. The references are
// weak, so one already gone is just logged and dropped.
void SimulatedStation::removeStationsIAmCalling()
{
    const auto old = m_stationsIAmCalling;
    for (auto it = old.begin(); it != old.end(); ++it) {
        if (auto called = it.value().lock())
            called->removeQrzStation(*this);
        logFormat(QStringLiteral("Remove station I am listening to: %1").arg(it.key()));
    }
    m_stationsIAmCalling = {};
}

// ---- Frequencies

quint64 SimulatedStation::aiMaxRunnerQRG()
{
    return g_aiMaxRunnerQRG.load();
}

// 14025300 becomes "14.025.300"; the lower groups are padded with zeros to three digits.
QString SimulatedStation::formatFrequencyInMHz(quint64 hertz)
{
    return QStringLiteral("%1.%2.%3")
        .arg(hertz / 1000000)
        .arg((hertz / 1000) % 1000, 3, 10, QLatin1Char('0'))
        .arg(hertz % 1000, 3, 10, QLatin1Char('0'));
}

// Passbands that AI runners have to keep clear of. With two transmitters a radio counts only while
// its submode is 0; in the other modes the first station counts whatever the submode.
QList<FrequencyRange> SimulatedStation::determineUserRunningFrequencies()
{
    QList<FrequencyRange> ranges;
    auto& manager = PracticeStationManager::sharedInstance();
    const auto& env = PracticeEnvironment::current();
    auto one = manager.transmitStation1();
    auto two = manager.transmitStation2();
    if (env.opMode == PracticeEnvironment::TwoTxTwoRx) {
        if (one && env.radio1Submode == 0)
            ranges << one->rxBandPassRange();
        if (two && env.radio2Submode == 0)
            ranges << two->rxBandPassRange();
    } else if (one) {
        ranges << one->rxBandPassRange();
    }
    return ranges;
}

namespace {
// The free stretches of [low, high) once the given ranges (both edges included) are taken out.
QList<FrequencyRange> subtractRanges(quint64 low, quint64 high, QList<FrequencyRange> taken)
{
    // Sorted by lower edge, so one pass with a cursor is enough. Between 0 and 1000, a taken range
    // from 100 to 150 leaves {0, 100} and {151, 849}, since its upper edge is taken as well.
    std::sort(taken.begin(), taken.end(), [](const FrequencyRange& a, const FrequencyRange& b) {
        return a.lowest < b.lowest;
    });
    QList<FrequencyRange> free;
    quint64 cursor = low;
    for (const FrequencyRange& r : taken) {
        const quint64 rLow = r.lowest;
        const quint64 rHighExclusive = r.highest() + 1;
        // A range that ends before the cursor lies in ground already passed; skipping it keeps the
        // cursor from moving back when ranges overlap.
        if (rHighExclusive <= cursor)
            continue;
        if (rLow >= high)
            break;
        if (rLow > cursor)
            free << FrequencyRange{cursor, rLow - cursor};
        cursor = std::max(cursor, rHighExclusive);
    }
    if (cursor < high)
        free << FrequencyRange{cursor, high - cursor};
    return free;
}
} // namespace

quint64 SimulatedStation::findFrequencyInBand(quint64 band, SimulatedStation& station, qint64 role)
{
    return findFrequencyInBand(band, station, role, [](quint64, const PracticeActivity&) { return true; });
}

// Returns 0 when the band is unknown or has no room. A runner gets a free stretch of its own. Any
// other role is put close to a runner heard on the band, and if none will do, on a random free
// frequency below the phone edge. `isOK` is asked only about choices close to a runner; a refusal
// moves the search on to the next message.
quint64 SimulatedStation::findFrequencyInBand(quint64 band, SimulatedStation& station, qint64 role,
                                              const std::function<bool(quint64, const PracticeActivity&)>& isOK)
{
    const quint64 edge = Bands::bandEdgeForBand(band);
    if (edge == 0)
        return 0;
    if (role == PracticeRole::Run) {
        QList<FrequencyRange> taken = determineUserRunningFrequencies();
        const auto runners = PracticeStationManager::sharedInstance().stationsWithRole(PracticeRole::Run, band, true);
        // The station's own stretch is dealt with below, and a runner still at 0 Hz has no stretch
        // to hold.
        for (const auto& runner : runners)
            if (runner.get() != &station && runner->txFrequency() != 0)
                taken << runner->rxBandPassRange();
        // A runner that moves leaves the stretch it holds.
        if (station.txFrequency() != 0 && Bands::bandForFrequency(station.txFrequency()) == band)
            taken << station.rxBandPassRange();
        QList<FrequencyRange> wide;
        for (const FrequencyRange& r : subtractRanges(edge, edge + aiMaxRunnerQRG(), taken))
            if (r.width >= 750)
                wide << r;
        if (wide.isEmpty())
            return 0;
        // Each stretch of 750 Hz or more is equally likely, whatever its width. The runner goes
        // 375 Hz above the lower edge, which leaves as much free above it: a stretch that starts
        // at 14000400 gives 14000775.
        return wide.at(qsizetype(rng().below(quint64(wide.size())))).lowest + 375;
    }

    // The runners' messages on the band (the senders live while their messages are on
    // record, and nothing here changes that record).
    QList<PracticeActivity> userEntries, aiEntries;
    for (const PracticeActivity& entry : PracticeSpectrum::sharedInstance().activityOf(PracticeRole::Run, band))
        (entry.sender->isUserStation() ? userEntries : aiEntries) << entry;
    // The two lists are shuffled apart and tried in turn, so user stations come before AI runners
    // while the order within each group is random.
    rng().shuffle(userEntries);
    rng().shuffle(aiEntries);
    QList<FrequencyRange> occupied;
    for (const QList<PracticeActivity>* list : {&userEntries, &aiEntries}) {
        for (const PracticeActivity& entry : *list) {
            SimulatedStation* runner = entry.sender;
            // The message is still on record but its runner has since changed bands, so it no
            // longer marks a place here.
            if (Bands::bandForFrequency(runner->txFrequency()) != band)
                continue;
            // A runner's many messages hold one stretch.
            const FrequencyRange held = runner->rxBandPassRange();
            if (!occupied.contains(held))
                occupied << held;
            // The smaller width keeps the caller close enough for the narrower of the two
            // passbands. With a runner at 14025000 Hz and widths of 400 and 300, w is 300 and f
            // falls between 14024850 and 14025149.
            const quint64 w = std::min(runner->bandpassWidth(), station.bandpassWidth());
            const quint64 base = runner->txFrequency() - w / 2;
            quint64 f = 0;
            bool chosen = false;
            if (runner->isUserStation() && runner->enablePitchAdjustment()) {
                const FrequencyRange pass = runner->rxBandPassRange();
                QList<FrequencyRange> taken80;
                for (const auto& other : PracticeSpectrum::sharedInstance().stationsInRange(pass, role)) {
                    const quint64 t = other->txFrequency();
                    // Each station already there blocks 80 Hz, from 40 below it to 39 above. Near
                    // zero the lower edge is held at 0, as the unsigned subtraction would wrap.
                    taken80 << FrequencyRange{t >= 40 ? t - 40 : 0, 79};
                }
                QList<FrequencyRange> stretches;
                for (const FrequencyRange& r : subtractRanges(pass.lowest, pass.highest() + 1, taken80)) {
                    // The free stretches cover the runner's whole passband, which can be wider
                    // than w, so each is cut to the part between base and base + w.
                    const quint64 lo = std::max(r.lowest, base);
                    const quint64 hi = std::min(r.lowest + r.width, base + w);
                    if (hi > lo)
                        stretches << FrequencyRange{lo, hi - lo};
                }
                // With no stretch left, `chosen` stays false and the plain random choice below is
                // used, even if it lands near another caller.
                if (!stretches.isEmpty()) {
                    const FrequencyRange& s = stretches.at(qsizetype(rng().below(quint64(stretches.size()))));
                    f = s.lowest + rng().below(s.width);
                    chosen = true;
                }
            }
            // A width of 0 leaves one candidate, base itself, and no draw is made.
            if (!chosen)
                f = base + (w > 0 ? rng().below(w) : 0);
            if (isOK(f, entry))
                return f;
        }
    }
    const quint64 phoneEdge = Bands::phoneBandEdgeForBand(band);
    if (phoneEdge <= edge)
        return 0;
    // Reached only when each runner message was passed over or refused, so `occupied` by now holds
    // the passbands of all the runners found on the band.
    const QList<FrequencyRange> free = subtractRanges(edge, phoneEdge, occupied);
    quint64 total = 0;
    for (const FrequencyRange& r : free)
        total += r.width;
    if (total == 0)
        return 0;
    // One draw over the total width makes each free hertz equally likely. With stretches of 300
    // and 700 Hz, k = 450 passes the first and lands 150 Hz into the second.
    quint64 k = rng().below(total);
    for (const FrequencyRange& r : free) {
        if (k < r.width)
            return r.lowest + k;
        k -= r.width;
    }
    return 0;
}

// ---- Random traits

quint64 SimulatedStation::randomizeBandwidth(const QString& centreKey, const QString& spreadKey)
{
    const double c = double(intSetting(centreKey));
    const double s = double(intSetting(spreadKey));
    const float sigma = float(s / 6.0);
    const float mean = (c - 3.0 * sigma > 50.0) ? float(c) : float(50.0 + 3.0 * sigma);
    const float draw = mean + sigma * float(rng().gaussianPair().first);
    // A draw that is not finite has no usable integer value, so the mean stands in for it.
    qint64 width = std::isfinite(draw) ? qint64(std::lround(draw)) : qint64(mean);
    if (width < 0)
        width = 0;
    // Kept even, so that half the width on each side of the tuned frequency adds up to the whole:
    // 247 becomes 248.
    if (width % 2)
        width += 1;
    return quint64(width);
}

// The ratios are percentages compared with a draw from 0 to 99, so 0 never passes and 100 always
// does. The run side ends with 0 or 1. The other side needs the setting switched on and the ratio
// passed before the type, 1 or 2, is drawn.
quint64 SimulatedStation::determineLidLevel(bool runSide)
{
    if (runSide)
        return intSetting(QStringLiteral("PracticeLidPounceeRatio")) > qint64(rng().below(100)) ? 1 : 0;
    if (!boolSetting(QStringLiteral("PracticeEnableLidCallers")))
        return 0;
    if (intSetting(QStringLiteral("PracticeLidCallersRatio")) <= qint64(rng().below(100)))
        return 0;
    const QString legacy = QStringLiteral("practiceLidtype1CallersRatio");
    const QString current = QStringLiteral("PracticeLidtype1CallersRatio");
    // Moves the older key's value over once. Removing that key matters: otherwise each station
    // that got this far would write the old value over a later choice of the user.
    if (defaults().hasStoredValue(legacy)) {
        const QVariant value = defaults().value(legacy);
        defaults().setValue(current, value);
        defaults().removeValue(legacy);
        PracticeSystemLog::write(QStringLiteral("Migrating from legacy user preference %1 -> %2 (value=%3)")
                                     .arg(legacy, current, value.toString()));
    }
    const qint64 t1 = intSetting(current);
    const qint64 u = t1 + intSetting(QStringLiteral("PracticeLidtype2CallersRatio"));
    // With neither type given a weight there is nothing to draw from, and level 1 is the default.
    if (u <= 0)
        return 1;
    // The type settings act as weights and need not add up to 100: with 30 and 10 the draw runs
    // from 0 to 39, where 0 to 29 gives level 1 and the rest level 2.
    return t1 > qint64(rng().below(quint64(u))) ? 1 : 2;
}

// Delays in seconds with weights that add up to 100, of which 0.25, 0.35 and 0.5 hold 90, so
// longer pauses are rare. The table is built on the first call and kept for the program's life.
double SimulatedStation::randomDelay()
{
    static const WeightedGenerator<double>* generator = [] {
        auto* g = new WeightedGenerator<double>;
        const std::pair<double, quint64> table[] = {{0.25, 25}, {0.35, 25}, {0.5, 40}, {0.75, 2},
                                                    {0.85, 3},  {1.0, 2},   {1.15, 2}, {1.3, 1}};
        for (const auto& [delay, weight] : table)
            g->addArray({delay}, weight);
        return g;
    }();
    return generator->nextValue().value_or(0.5);
}

QString SimulatedStation::stringForRole(qint64 role)
{
    switch (role) {
    case 1:
        return QStringLiteral("Runner");
    case 2:
        return QStringLiteral("S&P");
    case 3:
        return QStringLiteral("SO2R");
    default:
        return QStringLiteral("Unknown");
    }
}

// ---- Debug log

QString SimulatedStation::practiceLogDirectory()
{
    QMutexLocker lock(&logDirMutex());
    const QString base = AppFolders::applicationSupportFolder();
    const QString path = base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("PracticeLogs"));
    if (!logDirCache().isEmpty() && logDirCache() == path && QDir(path).exists())
        return path;
    if (path.isEmpty())
        return {};
    if (!QDir(path).exists() && !QDir(base).mkdir(QStringLiteral("PracticeLogs"))) {
        // Said once per run; the stations go on without their files and try again later.
        if (!g_loggedNoLogDir.exchange(true))
            PracticeSystemLog::write(QStringLiteral("Unable to create practice dir at %1: %2")
                                         .arg(path, QStringLiteral("cannot create folder")));
        return {};
    }
    logDirCache() = path;
    PracticeSystemLog::write(QStringLiteral("Writing practice logs to %1").arg(path));
    return path;
}

// Characters other than A to Z, digits, '_' and '-' become '_', so a slash in a call cannot act as
// a folder separator: "x1y/p" gives "X1Y_P.log". A user station adds its radio number counted from
// 1, as in "X1Y_P-Radio1.log", which keeps two radios under one call apart.
QString SimulatedStation::logFileName() const
{
    QString name;
    for (QChar c : m_call.toUpper()) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                        || c == QLatin1Char('_') || c == QLatin1Char('-');
        name.append(ok ? c : QLatin1Char('_'));
    }
    if (name.isEmpty())
        name = QStringLiteral("_");
    if (isUserStation())
        name += QStringLiteral("-Radio%1").arg(radio() + 1);
    return name + QStringLiteral(".log");
}

// Runs on the caller's thread up to post() and on the log strand after it. Time, role, frequency
// and file name are read here, because by the time the job runs the station may have moved on or
// been destroyed.
void SimulatedStation::logFormat(const QString& text)
{
    if (!m_enableDebugInFiles && !m_enableDebugInNSLog) {
        if (!g_loggedNoLogsNotice.exchange(true))
            PracticeSystemLog::write(QStringLiteral("Not emitting practice logs due to %1 = NO && %2 = NO")
                                         .arg(QStringLiteral("PracticeStationEnableDebugLogs"),
                                              QStringLiteral("PracticeStationEnableDebugNSLog")));
        return;
    }
    const QString time = SimScheduler::shared().now().toUTC().toString(QStringLiteral("HH:mm:ss:zzz"));
    const QString line = QStringLiteral("%1: %2\n").arg(time, text);
    const bool toFile = m_enableDebugInFiles;
    const bool toSystem = m_enableDebugInNSLog;
    const QString systemPrefix = QStringLiteral("%1(%2): [%3] ")
                                     .arg(m_call.leftJustified(8, QLatin1Char(' ')),
                                          role() == PracticeRole::Run ? QStringLiteral("RU") : QStringLiteral("SP"),
                                          formatFrequencyMHz(m_txFrequency));
    const QString call = m_call;
    const QString fileName = logFileName();
    auto log = m_log;
    logQueue().post([log, line, toFile, toSystem, systemPrefix, call, fileName] {
        if (toFile) {
            // Opened by the first line that needs it and emptied then. closeLog() has to come
            // after the last line, as a line posted behind it would open the file anew and empty
            // it.
            if (!log->open) {
                const QString dir = practiceLogDirectory();
                if (!dir.isEmpty()) {
                    log->file.setFileName(QDir(dir).filePath(fileName));
                    log->open = log->file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                }
                // An empty folder path is not reported here, since practiceLogDirectory() speaks
                // for a folder it cannot create. After a failure the next line tries to open the
                // file again; only the message is held to one.
                if (!log->open && !dir.isEmpty() && !std::exchange(log->reportedFailure, true))
                    PracticeSystemLog::write(QStringLiteral("Error opening logfile for station %1: %2")
                                                 .arg(call, dir.isEmpty() ? QStringLiteral("no practice log folder")
                                                                          : log->file.errorString()));
            }
            if (log->open) {
                const QByteArray bytes = line.toUtf8();
                if (log->file.write(bytes) != bytes.size())
                    PracticeSystemLog::write(
                        QStringLiteral("Error writing logfile for station %1: %2").arg(call, log->file.errorString()));
                // Flushed line by line, so the file can be followed while the station is still
                // running.
                log->file.flush();
            }
        }
        if (toSystem)
            PracticeSystemLog::write(systemPrefix + line.trimmed());
    });
}

// Posted to the same strand as the lines, so the file is closed behind those already waiting.
void SimulatedStation::closeLog()
{
    auto log = m_log;
    logQueue().post([log] {
        if (log->open)
            log->file.close();
        log->open = false;
    });
}

// Waits for the strand to finish, so the lines logged before the call have been dealt with when it
// returns.
void SimulatedStation::flushLogs()
{
    logQueue().waitIdle();
}

// Only builds the path; it neither makes the folder nor checks that the file is there.
QString SimulatedStation::logFilePath() const
{
    const QString base = AppFolders::applicationSupportFolder();
    return QDir(QDir(base).filePath(QStringLiteral("PracticeLogs"))).filePath(logFileName());
}

// Lets the once-per-run notices and the folder message come again, so a test can look for them
// whatever ran earlier.
void SimulatedStation::resetLogNoticeForTesting()
{
    g_loggedNoLogsNotice.store(false);
    g_loggedNoLogDir.store(false);
    QMutexLocker lock(&logDirMutex());
    logDirCache().clear();
}

// An inside flag that was not given shows as (null), apart from 0 and 1, and the subreceiver's
// frequency appears only in one-transmitter, two-receiver mode.
QString SimulatedStation::description() const
{
    const bool oneTwo = m_currentOpMode == PracticeEnvironment::OneTxTwoRx;
    return QStringLiteral("[%1]%2 TXF=%3MHz RXF=%4%5 Inside=%6 Role=%7 State=%8")
        .arg(className(), m_call, formatFrequencyMHz(m_txFrequency), formatFrequencyMHz(m_rxFrequency),
             oneTwo ? QStringLiteral("(RXSUB=%1)").arg(formatFrequencyMHz(m_rxSubFrequency)) : QString(),
             m_stationIsInside ? (*m_stationIsInside ? QStringLiteral("1") : QStringLiteral("0"))
                               : QStringLiteral("(null)"),
             stringForRole(role()), m_roleDelegate ? m_roleDelegate->qsoStateString() : QString());
}
