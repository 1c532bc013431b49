/*
 * Plays a station that hunts for runners: it looks for one with room for another caller, calls,
 * trades exchanges and moves on. handleMessage is the entry: a START may cancel what the station
 * is sending, and an END goes to p_handleState, which picks a handler by m_qsoState and the kind
 * of message. Handlers queue a reply and set the next state, while resetStation ends the attempt.
 * findFrequency chooses where to go next and hands the new state to stationMovedToFrequency
 * through userInfo. Two 15-second timers, one for silence and one for lack of progress, end
 * attempts that stall.
 */
#include "practice/PracticeSearchAndPounceRole.h"

#include <QRegularExpression>

#include "entry/FuzzyMatcher.h"
#include "model/Bands.h"
#include "model/PracticeRandom.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeAIStation.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeRoleSupport.h"
#include "practice/PracticeSystemLog.h"

using namespace PracticeMessageDecoder;
using namespace PracticeRoleSupport;

namespace {
// One matcher is shared by all stations. It is created on first use and not deleted, so it stays
// valid for as long as the process runs.
DruxFuzzyMatcher& matcher()
{
    static DruxFuzzyMatcher* m = new DruxFuzzyMatcher;
    return *m;
}
// Keys under which findFrequency leaves the next state and the end of the stay for
// stationMovedToFrequency to pick up.
const QString kForceState = QStringLiteral("forceState");
const QString kWaitUntil = QStringLiteral("qsyWaitUntil");
} // namespace

// Loads the weighted choices; the values 0 to 4 and 0 to 3 must match the switch cases in
// handleQSY and handleExchange. The weights are read here, not at each draw, so a changed setting
// reaches roles built afterwards.
PracticeSearchAndPounceRole::PracticeSearchAndPounceRole(SimulatedStation& station) : m_station(station)
{
    const std::pair<qint64, const char*> qsy[] = {{0, "PracticeQSYResponseWeightAccept"},
                                                  {1, "PracticeQSYResponseWeightQueryQRG"},
                                                  {2, "PracticeQSYResponseWeightQueryAgain"},
                                                  {3, "PracticeQSYResponseWeightDecline"},
                                                  {4, "PracticeQSYResponseWeightNoResponse"}};
    // A negative setting is raised to 0 first, since converting it to an unsigned weight would
    // turn it into a huge number.
    for (const auto& [value, key] : qsy)
        m_qsyResponseGen.addArray({value}, quint64(std::max<qint64>(0, intSetting(key))));
    const std::pair<qint64, const char*> lid1[] = {{0, "PracticePouncerExchangeLid1PrefixNoneWeight"},
                                                   {1, "PracticePouncerExchangeLid1PrefixCallerWeight"},
                                                   {2, "PracticePouncerExchangeLid1PrefixRunnerWeight"},
                                                   {3, "PracticePouncerExchangeLid1PrefixLid2Weight"}};
    for (const auto& [value, key] : lid1)
        m_exchangeResponseGenLid1.addArray({value}, quint64(std::max<qint64>(0, intSetting(key))));
    const std::pair<qint64, const char*> lid2[] = {{0, "PracticePouncerExchangeLid2PrefixBKWeight"},
                                                   {1, "PracticePouncerExchangeLid2PrefixQSLWeight"}};
    for (const auto& [value, key] : lid2)
        m_exchangeResponseGenLid2.addArray({value}, quint64(std::max<qint64>(0, intSetting(key))));
    m_allowReplays = boolSetting("PracticeCallersRetransmitTimerEnable");
}

// Both timer tasks and the notification handler capture this role by raw pointer, so they must be
// stopped before it goes away.
PracticeSearchAndPounceRole::~PracticeSearchAndPounceRole()
{
    if (m_watchdog)
        m_watchdog->cancel();
    if (m_qsoTimeout)
        m_qsoTimeout->cancel();
    p_stopObservingQsy();
}

QString PracticeSearchAndPounceRole::stateName(qint64 state)
{
    switch (state) {
    case QRV:
        return QStringLiteral("QRV");
    case WAITING_TO_SEND_FIRST_CALL:
        return QStringLiteral("WAITING_TO_SEND_FIRST_CALL");
    case WAITING_TO_SEND_CALL:
        return QStringLiteral("WAITING_TO_SEND_CALL");
    case WAITING_FOR_MY_CALL:
        return QStringLiteral("WAITING_FOR_MY_CALL");
    case WAITING_TO_SEND_EXCHANGE:
        return QStringLiteral("WAITING_TO_SEND_EXCHANGE");
    case WAITING_FOR_ACKNOWLEDGE:
        return QStringLiteral("WAITING_FOR_ACKNOWLEDGE");
    case WAITING_FOR_QRG_FILL:
        return QStringLiteral("WAITING_FOR_QRG_FILL");
    case GOING_QRT:
        return QStringLiteral("GOING_QRT");
    default:
        return QStringLiteral("UNKNOWN: %1").arg(state);
    }
}

// For a draw r of 0 to 99 this gives "?" in 60 cases, "NR?" in 35 and "AGN?" in 5.
QString PracticeSearchAndPounceRole::queryText(quint64 r)
{
    if (r < 60)
        return QStringLiteral("?");
    if (r < 95)
        return QStringLiteral("NR?");
    return QStringLiteral("AGN?");
}

// Forgets the current runner and QSO. m_qsyFrequency is deliberately absent from the list: an
// agreed move has to outlive the reset that ends the QSO, until findFrequency uses it.
void PracticeSearchAndPounceRole::reset()
{
    m_heardPartialCall = false;
    m_needsCallCorrection = false;
    m_resendingCallAllowed = true;
    m_currentQsoCall.clear();
    m_lastSentMessage.reset();
    m_lastMessagesFromRunner.clear();
    // QRV and WAITING_TO_SEND_FIRST_CALL are kept; the other states fall back to
    // WAITING_TO_SEND_CALL. A caller that needs a different state must set it after the reset.
    if (m_qsoState != QRV && m_qsoState != WAITING_TO_SEND_FIRST_CALL)
        m_qsoState = WAITING_TO_SEND_CALL;
    m_shouldQSY = true;
    m_shouldQRT = false;
    m_inQSO = false;
    m_pendingQsyFrequency.reset();
    m_qsyDelay = 0;
    m_qsyWaitMinutes = 0;
    m_qsyWaitTime.reset();
    p_stopObservingQsy();
    m_queriesSent = 0;
    if (m_qsoTimeout) {
        m_qsoTimeout->cancel();
        m_qsoTimeout.reset();
    }
    m_allowReplays = boolSetting("PracticeCallersRetransmitTimerEnable");
}

// Ends the attempt with this runner and records whether the station should move or close down.
// With cancelSending false, a message that was just queued is still sent.
void PracticeSearchAndPounceRole::resetStation(SimulatedStation& station, const QString& reason, bool shouldQSY,
                                               bool shouldQRT, bool cancelSending)
{
    station.removeStationsIAmCalling();
    station.reset(reason, cancelSending);
    // Written after the station's reset because this role's reset() sets m_shouldQSY to true and
    // m_shouldQRT to false, and may change the state.
    m_shouldQSY = shouldQSY;
    m_shouldQRT = shouldQRT;
    if (shouldQSY)
        m_qsoState = QRV;
    else if (shouldQRT)
        m_qsoState = GOING_QRT;
}

// Listens for QSY announcements from handleCQ until the next reset. The QObject serves as the
// registration's handle, and the check keeps a second CQ from registering twice.
void PracticeSearchAndPounceRole::p_observeQsy()
{
    if (m_qsyObserver)
        return;
    m_qsyObserver = std::make_unique<QObject>();
    NotificationCenter::defaultCenter().addObserver(m_qsyObserver.get(), QStringLiteral("WillSendPleaseQSYMessage"),
                                                    [this](const Notification& n) { runnerWillQSY(n); });
}

void PracticeSearchAndPounceRole::p_stopObservingQsy()
{
    if (!m_qsyObserver)
        return;
    NotificationCenter::defaultCenter().removeObserver(m_qsyObserver.get());
    m_qsyObserver.reset();
}

// Notes the frequency a runner announces before its request is heard on the air. The value is
// multiplied by 1000, so 14050 becomes 14050000 Hz; a missing value becomes 0, which handleQSY
// takes as no frequency.
void PracticeSearchAndPounceRole::runnerWillQSY(const Notification& notification)
{
    const quint64 hz = quint64(notification.userInfo.value(QStringLiteral("FrequencyInkHz")).toLongLong()) * 1000;
    m_pendingQsyFrequency = hz;
    PracticeSystemLog::write(QStringLiteral("Runner is requesting %1 a QSY to %2")
                                 .arg(notification.userInfo.value(QStringLiteral("Call")).toString(),
                                      SimulatedStation::formatFrequencyMHz(hz)));
}

// The test for an empty call matters: without it, an item with no sender would match while no QSO
// is under way.
bool PracticeSearchAndPounceRole::p_fromCurrent(const PracticeMessagePtr& item) const
{
    return !m_currentQsoCall.isEmpty() && senderCall(item) == m_currentQsoCall;
}

void PracticeSearchAndPounceRole::p_send(SimulatedStation& station, const MessageQueueItemPtr& message, bool replays)
{
    station.sendMessage(message, role(), SimulatedStation::randomDelay(), replays);
}

// ---- Frequencies

quint64 PracticeSearchAndPounceRole::findFrequency(SimulatedStation& station, QVariantMap& userInfo)
{
    // An agreed QSY takes precedence over the search and is used up here. The end of the stay is
    // the current scheduler time plus the agreed minutes; 3 minutes add 180 seconds.
    if (m_qsyFrequency) {
        const quint64 f = *m_qsyFrequency;
        station.setBand(Bands::bandForFrequency(f));
        userInfo.insert(kWaitUntil, SimScheduler::shared().elapsed() + double(m_qsyWaitMinutes) * 60.0);
        m_qsyFrequency.reset();
        m_qsoState = WAITING_TO_SEND_CALL;
        userInfo.insert(kForceState, qint64(WAITING_TO_SEND_CALL));
        possiblyStartQsoTimerForStation(station);
        station.logFormat(QStringLiteral("QSY to %1MHz per previous request").arg(SimulatedStation::formatFrequencyMHz(f)));
        return f;
    }
    // A station that is not a PracticeAIStation has no worked list here, so its count below is 0
    // and no runner is refused as a duplicate.
    auto* ai = dynamic_cast<PracticeAIStation*>(&station);
    // Stays QRV unless the test accepts a runner. In QRV p_handleState ignores what it hears, so
    // the station then listens without calling.
    qint64 stateToLeave = QRV;
    // Each reason for passing over a frequency is logged once per search, however many frequencies
    // it applies to.
    bool loggedSame = false, loggedCrowded = false, loggedWorked = false;
    // Nothing moves during the search, so what decides about a runner alone is found once per
    // runner, however many of its messages are on record: the callers already in its pass band,
    // and whether it is this station or refused for its side, its pile-up or as worked.
    enum class Verdict { Itself, Refused };
    // Both tables are keyed by raw pointer and hold just for this one search; callers and worked
    // lists may differ by the next one.
    QHash<const SimulatedStation*, Verdict> verdicts;
    QHash<const SimulatedStation*, QList<SimulatedStationPtr>> callersByRunner;
    auto test = [&](quint64 f, const PracticeActivity& entry) -> bool {
        SimulatedStation* runner = entry.sender;
        if (!runner || entry.role != PracticeRole::Run)
            return false;
        const auto verdict = verdicts.constFind(runner);
        if (verdict == verdicts.cend() && runner->call() == station.call())
            verdicts.insert(runner, Verdict::Itself);
        // The fallback Refused here just means "not this station itself". A runner without a
        // verdict passes this line and is judged below.
        if (verdicts.value(runner, Verdict::Refused) == Verdict::Itself)
            return false;
        // Depends on the frequency and not on the runner alone, so it is checked before a stored
        // refusal and is not stored as a verdict.
        if (station.rxFrequency() == f) {
            if (!loggedSame)
                station.logFormat(QStringLiteral("%1@%2MHz: already on this frequency -- keep spinning...")
                                      .arg(station.call(), SimulatedStation::formatFrequencyMHz(f)));
            loggedSame = true;
            return false;
        }
        if (verdict != verdicts.cend())
            return false;
        auto refuse = [&] {
            verdicts.insert(runner, Verdict::Refused);
            return false;
        };
        // Refuses when the runner is known not to be inside, this station is not known to be
        // inside, and its lid level is below 2. An unknown answer for the runner does not refuse
        // it.
        const std::optional<bool> inside = PracticeSpectrum::stationIsInside(*runner);
        if (inside && station.stationIsInside() != std::optional<bool>(true) && !*inside
            && station.pouncerLidLevel() < 2)
            return refuse();
        // A runner in a QSO may have one caller more, as one of them is being worked. With a
        // maximum of 3 the limit is then 4, so a fourth caller may still join and a fifth may not.
        // For the user's station the sawtooth setting takes that extra place away.
        quint64 limit = runner->maximumCallers() + (runner->inQSO() ? 1 : 0);
        if (runner->isUserStation() && boolSetting("PracticeMaxCallersSawtooth"))
            limit = runner->maximumCallers();
        auto known = callersByRunner.find(runner);
        if (known == callersByRunner.end())
            known = callersByRunner.insert(runner, PracticeSpectrum::sharedInstance().stationsInRange(
                                                       runner->rxBandPassRange(), PracticeRole::SearchAndPounce));
        const QList<SimulatedStationPtr>& others = known.value();
        if (quint64(others.size()) >= limit) {
            if (!loggedCrowded) {
                QStringList calls;
                for (const auto& o : others)
                    calls << o->call();
                station.logFormat(QStringLiteral("@%1MHz: too many callers (%2) for %3 (txInQSO=%4) -- keep spinning... others=%5")
                                      .arg(SimulatedStation::formatFrequencyMHz(f))
                                      .arg(others.size())
                                      .arg(runner->call())
                                      .arg(int(runner->inQSO()))
                                      .arg(calls.join(QLatin1Char(','))));
            }
            loggedCrowded = true;
            return refuse();
        }
        // Counts contacts with this runner on the station's present band, so the same runner can
        // be worked again on another band.
        const quint64 n = ai ? ai->timesWorked(runner->call(), station.band()) : 0;
        const quint64 allowed = station.pouncerLidLevel() >= 2 ? 2 : 1;
        if (n == 0) {
            station.logFormat(QStringLiteral("@%1MHz: OK freq (maxCallers=%2) for %3 (txInQSO=%4). others=%5")
                                  .arg(SimulatedStation::formatFrequencyMHz(f))
                                  .arg(limit)
                                  .arg(runner->call())
                                  .arg(int(runner->inQSO()))
                                  .arg(others.size()));
            stateToLeave = WAITING_TO_SEND_FIRST_CALL;
            return true;
        }
        if (n < allowed) {
            // A percentage setting is compared with a draw of 0 to 99 here and elsewhere in this
            // role: 0 does not pass, 100 passes each time, and 30 passes for draws 0 to 29.
            if (intSetting("PracticeLidtype2CallersDupeRatio") > qint64(rng().below(100))) {
                station.logFormat(QStringLiteral("@%1MHz: Already worked, but lids gonna lid (dupe)...")
                                      .arg(SimulatedStation::formatFrequencyMHz(f)));
                stateToLeave = WAITING_TO_SEND_FIRST_CALL;
                return true;
            }
            // Not stored as a verdict, so another message from the same runner gives a new draw.
            return false;
        }
        if (!loggedWorked)
            station.logFormat(QStringLiteral("@%1MHz: Already worked or dupe'ed -- keep spinning...")
                                  .arg(SimulatedStation::formatFrequencyMHz(f)));
        loggedWorked = true;
        return refuse();
    };
    const quint64 f = SimulatedStation::findFrequencyInBand(station.band(), station, role(), test);
    m_qsoState = stateToLeave;
    possiblyStartQsoTimerForStation(station);
    // Passed along as well as set above, because a reset during the move can change m_qsoState
    // before the station arrives.
    userInfo.insert(kForceState, stateToLeave);
    station.logFormat(QStringLiteral("Moving to %1 with state of %2")
                          .arg(SimulatedStation::formatFrequencyMHz(f), stateName(stateToLeave)));
    return f;
}

void PracticeSearchAndPounceRole::stationMovedToFrequency(SimulatedStation& station, quint64, const QVariantMap& userInfo)
{
    // Puts back the state chosen by findFrequency and matches the QSO timer to it.
    if (userInfo.contains(kForceState)) {
        m_qsoState = userInfo.value(kForceState).toLongLong();
        possiblyStartQsoTimerForStation(station);
    }
    // The stay on a requested frequency begins once the move (and its reset) is done.
    if (userInfo.contains(kWaitUntil))
        m_qsyWaitTime = userInfo.value(kWaitUntil).toDouble();
    // Silence is not timed on arrival; the watchdog starts again with the first message heard or
    // completed here.
    if (m_watchdog) {
        m_watchdog->cancel();
        m_watchdog.reset();
    }
}

// ---- Messages

bool PracticeSearchAndPounceRole::handleMessage(const PracticeMessagePtr& item, SimulatedStation& station)
{
    // Any message, at its start or its end, counts as activity: it restarts the silence timer and
    // withdraws the wish to move. A handler that ends the QSO can set that wish again.
    startWatchdogTimer(station);
    m_shouldQSY = false;
    if (item->state == PracticeMessageQueueItem::START)
        return handleStartOfMessage(item, station);
    if (item->state != PracticeMessageQueueItem::END)
        return isQRV();
    // The state is handled before the message is stored below, so handlers that look up the last
    // message still see the one before this.
    const bool used = p_handleState(item, station);
    if (used)
        station.logFormat(QStringLiteral("QSO state now %1").arg(qsoStateString()));
    else
        station.logFormat(QStringLiteral("IGNORED MESSAGE state=%1 msg=%2").arg(qsoStateString(), item->description()));
    // Checked after handling, because a CQ may just have made its sender the current runner.
    // Messages are stored by ID, and key -100 holds the newest of any kind.
    if (p_fromCurrent(item)) {
        m_lastMessagesFromRunner.insert(item->message ? item->message->messageID : 0, item);
        m_lastMessagesFromRunner.insert(-100, item);
    }
    return isQRV();
}

void PracticeSearchAndPounceRole::messageCompleted(const PracticeMessagePtr&, SimulatedStation& station)
{
    startWatchdogTimer(station);
}

void PracticeSearchAndPounceRole::shutdownStation(SimulatedStation&)
{
    m_lastMessagesFromRunner.clear();
    m_lastSentMessage.reset();
    if (m_watchdog)
        m_watchdog->cancel();
    if (m_qsoTimeout)
        m_qsoTimeout->cancel();
    p_stopObservingQsy();
}

// Decides whether the station gives way to someone who starts sending. If it is not transmitting,
// replaying or about to send, there is nothing to cancel.
bool PracticeSearchAndPounceRole::handleStartOfMessage(const PracticeMessagePtr& item, SimulatedStation& station)
{
    if (!station.isTransmitting() && !station.replayInFlight()
        && !(station.source() && station.source()->hasPendingOps()))
        return true;
    bool replaysOnly;
    QString reason;
    if (item->role % 2 == 1) {
        // Hearing a runner stops the transmission, except at lid level 2 or more, where the
        // station talks on and just its replays are dropped.
        replaysOnly = station.pouncerLidLevel() >= 2;
        reason = QStringLiteral("S&P transmitting; heard Runner");
    } else {
        replaysOnly = true;
        // Another caller sending an exchange means that the runner has picked someone else, so
        // this station should not send its call again for now.
        if (messageIsExchange(*item))
            m_resendingCallAllowed = false;
        reason = QStringLiteral("S&P transmitting; heard S&P'er");
    }
    reason += QStringLiteral(" %1 (replay only=%2, canResendCall=%3)")
                  .arg(item->description(), replaysOnly ? QStringLiteral("YES") : QStringLiteral("NO"),
                       m_resendingCallAllowed ? QStringLiteral("YES") : QStringLiteral("NO"));
    station.cancel(reason, replaysOnly);
    return true;
}

// Chooses the handler by state and kind of message. The result tells whether the message was used,
// which handleMessage needs for its log line. Within a state the first matching test wins, so the
// order of the tests is part of the behaviour.
bool PracticeSearchAndPounceRole::p_handleState(const PracticeMessagePtr& item, SimulatedStation& station)
{
    switch (m_qsoState) {
    case WAITING_TO_SEND_FIRST_CALL:
        // The end of another station's QSO is as good an invitation to call as a CQ.
        if (messageIsCQ(*item) || messageIsEndOfQSO(*item))
            return handleCQ(item, station);
        if (messageIsQRT(*item)) {
            resetStation(station, QStringLiteral("Caller %1 is closing up shop").arg(senderCall(item)), true, false);
            return true;
        }
        return false;
    case WAITING_TO_SEND_CALL:
        return p_waitingToSendCall(item, station, false);
    // Differs from the state above in one point: the call has been sent, so a request to repeat
    // may be meant for this station.
    case WAITING_FOR_MY_CALL:
        return p_waitingToSendCall(item, station, true);
    case WAITING_TO_SEND_EXCHANGE:
    case WAITING_FOR_ACKNOWLEDGE:
    case WAITING_FOR_QRG_FILL: {
        const qint64 s = m_qsoState;
        // A CQ in the middle of a QSO means that the runner has moved on; handleCQ then resets the
        // station and does not call.
        if (messageIsCQ(*item))
            return handleCQ(item, station);
        if (messageIsNil(*item)) {
            resetStation(station, QStringLiteral("Caller %1 gave up on us").arg(senderCall(item)), true, false);
            return true;
        }
        if (messageIsCallQuery(*item))
            return handleCallQuery(item, station);
        if (s == WAITING_FOR_ACKNOWLEDGE && messageIsEndOfQSO(*item))
            return handleAcknowledge(item, station);
        if (s == WAITING_FOR_QRG_FILL && messageIsQRG(*item))
            return handleQSY(item, station, QStringLiteral("QRG"));
        if (s != WAITING_TO_SEND_EXCHANGE && messageIsPartialExchangeQuery(*item))
            return handlePartialExchangeQuery(item, station);
        if (messageIsQRT(*item)) {
            resetStation(station, QStringLiteral("Caller %1 is closing up shop").arg(senderCall(item)), true, false);
            return true;
        }
        if (s == WAITING_TO_SEND_EXCHANGE && messageIsExchange(*item))
            return handleExchange(item, station);
        if (messageIsAgain(*item))
            return resendLastMessage(item, station);
        // The runner is sending a call again after getting the exchange, so it may have it wrong;
        // handleHisCall compares it once more.
        if (s == WAITING_FOR_ACKNOWLEDGE && messageIsHisCall(*item, PracticeRole::SearchAndPounce))
            return handleHisCall(item, station);
        return false;
    }
    // QRV and GOING_QRT take no part in a QSO and leave each message unused.
    default:
        return false;
    }
}

bool PracticeSearchAndPounceRole::p_waitingToSendCall(const PracticeMessagePtr& item, SimulatedStation& station,
                                                      bool sentCallPreviously)
{
    if (messageIsCQ(*item))
        return handleCQ(item, station);
    if (messageIsHisCall(*item, PracticeRole::SearchAndPounce))
        return handleHisCall(item, station);
    if (messageIsEndOfQSO(*item))
        return handleCQ(item, station);
    if (messageIsQRT(*item)) {
        resetStation(station, QStringLiteral("Caller %1 is closing up shop").arg(senderCall(item)), true, false);
        return true;
    }
    if (messageIsAgain(*item) && sentCallPreviously)
        return possiblyResendCall(item, station);
    // An even role marks another caller. Its exchange shows that the runner is busy with it, so
    // the station holds its call back.
    if (messageIsExchange(*item) && item->role % 2 == 0) {
        m_resendingCallAllowed = false;
        return false;
    }
    // Reached by messages none of the tests above took, such as the runner's own exchange. The
    // station may then try to correct its call, provided it is not transmitting already.
    if (m_resendingCallAllowed && !station.isTransmitting()) {
        const PracticeMessagePtr lastCall = m_lastMessagesFromRunner.value(PracticeMessageID::Call);
        if (lastCall && lastCall->message) {
            const QVariant callers = lastCall->message->practiceInfo.value(QStringLiteral("QrzStations"));
            // If the call the runner sent last is listed in that message's QrzStations, the runner
            // is answering a station on that list, so there is nothing to correct.
            if (callers.canConvert<QVariantMap>() && callers.toMap().contains(itemText(lastCall))) {
                m_resendingCallAllowed = false;
                return false;
            }
        }
        return handleCallCorrection(item, station);
    }
    return false;
}

// Answers a CQ or the end of a QSO with the station's call and makes the sender the current
// runner. Replays follow the retransmit setting, so the call may be repeated while there is no
// answer.
bool PracticeSearchAndPounceRole::handleCQ(const PracticeMessagePtr& item, SimulatedStation& station)
{
    // Once an exchange is due or sent, a fresh CQ means the contact was dropped, so the station
    // gives up and looks for another frequency.
    if (m_qsoState == WAITING_TO_SEND_EXCHANGE || m_qsoState == WAITING_FOR_ACKNOWLEDGE
        || m_qsoState == WAITING_FOR_QRG_FILL) {
        resetStation(station, QStringLiteral("RESET (CQ) QSO state to %1 (workedStation=%2)").arg(qsoStateString()).arg(0),
                     true, false);
        return true;
    }
    m_needsCallCorrection = false;
    m_heardPartialCall = false;
    m_currentQsoCall = senderCall(item);
    m_lastSentMessage = station.createMessage(PracticeMessageID::Call, station.call());
    // Registered before the call goes out, so that an announced QSY is noted from the start of the
    // contact.
    p_observeQsy();
    p_send(station, m_lastSentMessage, m_allowReplays);
    m_qsoState = WAITING_FOR_MY_CALL;
    m_resendingCallAllowed = true;
    possiblyStartQsoTimerForStation(station);
    return true;
}

// Compares the call the runner sent with this station's own. An exact match leads to the exchange;
// otherwise the station decides whether the runner may have meant it and either calls again or
// stays quiet.
bool PracticeSearchAndPounceRole::handleHisCall(const PracticeMessagePtr& item, SimulatedStation& station)
{
    if (!p_fromCurrent(item))
        return false;
    station.cancel(QStringLiteral("S&P received %1").arg(item->description()));
    const QString heard = itemText(item).trimmed();
    m_heardPartialCall = true;
    if (heard == station.call()) {
        m_qsoState = WAITING_TO_SEND_EXCHANGE;
        possiblyStartQsoTimerForStation(station);
        m_needsCallCorrection = false;
        // Asks for the exchange after 1.5 to 3 seconds. If the runner starts sending first,
        // handleStartOfMessage can cancel this query, except at lid level 2 or more.
        station.sendMessage(station.createMessage(PracticeMessageID::FreeText, QStringLiteral("NR?")), role(),
                            double(1500 + rng().below(1500)) / 1000.0, false);
        m_inQSO = true;
        return true;
    }
    bool callAgain = false;
    // Text with a question mark is split there: "N0?" gives "N0" and "?". For a station called
    // N0CALL the first part is found in its call, so it calls again.
    const qsizetype q = heard.indexOf(QLatin1Char('?'));
    QStringList parts;
    if (q < 0) {
        parts << heard;
    } else {
        parts << heard.left(q) << heard.mid(q);
    }
    // Empty parts have to go, because each string contains the empty string and the test below
    // would then succeed for any call.
    parts.removeAll(QString());
    for (const QString& part : parts)
        if (station.call().contains(part))
            callAgain = true;
    // With no direct match the station measures how close the text is in Morse. It calls again
    // when the distance is within the limit or at least half of its call matched. With a setting
    // of 10 and lid level 1 the limit is 15; 3 of 5 characters matched give 60 percent, which is
    // enough whatever the distance.
    if (!callAgain) {
        const FuzzyMatch cost = matcher().morseCodeCostFrom(heard, station.call());
        const qint64 d = qint64(cost.distance);
        // An empty call gives 0 percent and avoids a division by zero.
        const qint64 m = station.call().isEmpty() ? 0
                                                  : qint64(float(cost.totalMatched) * 100.0f / float(station.call().size()));
        const qint64 max = intSetting("PracticePouncerMaximumDistanceToCallAgain") + 5 * qint64(station.pouncerLidLevel());
        callAgain = d <= max || m >= 50;
        station.logFormat(QStringLiteral("Distance to %1 is distance %2 and total matched is %3% of the call length. will call again=%4")
                              .arg(heard)
                              .arg(d)
                              .arg(m)
                              .arg(callAgain ? QStringLiteral("YES") : QStringLiteral("NO")));
    }
    m_qsoState = WAITING_FOR_MY_CALL;
    bool correct = false;
    // With this setting the runner's message names the closest station, and just that one replies.
    // The estimate above is then used for the log alone.
    if (boolSetting("PracticeClosestPouncerAlwaysReplies")) {
        const QVariant closest = item->message ? item->message->practiceInfo.value(QStringLiteral("ClosestStation"))
                                               : QVariant();
        correct = closest.isValid() && closest.value<PracticeStationPtr>().get() == &station;
    } else {
        // Key -100 still holds the message before this one. If that was the same call text, the
        // runner is repeating it unchanged, so sending the call again is given up.
        const PracticeMessagePtr previous = m_lastMessagesFromRunner.value(-100);
        if (previous && previous->message && previous->message->messageID == PracticeMessageID::Call
            && itemText(previous).trimmed() == heard) {
            m_resendingCallAllowed = false;
            m_needsCallCorrection = false;
            correct = false;
        } else {
            correct = callAgain;
        }
    }
    // The flag stays set after this call, so handleExchange can send the call along with the
    // exchange if the runner goes on without correcting it.
    if (correct) {
        m_needsCallCorrection = true;
        station.logFormat(QStringLiteral("Needs call correction"));
        m_lastSentMessage = station.createMessage(PracticeMessageID::Call, station.call());
        p_send(station, m_lastSentMessage, false);
        return true;
    }
    // The runner seems to mean someone else. The station stays in WAITING_FOR_MY_CALL and listens
    // without calling.
    m_resendingCallAllowed = false;
    possiblyStartQsoTimerForStation(station);
    return true;
}

// Reacts when the runner goes on with a wrong call. It either answers the exchange at once,
// through handleExchange, or repeats the last message. The result is false on each path, even when
// something was sent.
bool PracticeSearchAndPounceRole::handleCallCorrection(const PracticeMessagePtr& item, SimulatedStation& station)
{
    possiblyStartQsoTimerForStation(station);
    if (messageIsExchange(*item)
        && intSetting("PracticePouncerCorrectCallWithExchangeEnablePct") > qint64(rng().below(100))) {
        handleExchange(item, station);
        return false;
    }
    if (m_lastSentMessage)
        p_send(station, m_lastSentMessage, false);
    return false;
}

// Decides whether a general request to repeat is worth answering with the call.
bool PracticeSearchAndPounceRole::possiblyResendCall(const PracticeMessagePtr& item, SimulatedStation& station)
{
    const PracticeMessagePtr previous = m_lastMessagesFromRunner.value(-100);
    // Two repeat requests in a row from the runner lift an earlier ban on calling, since the
    // runner is then still without a caller.
    m_resendingCallAllowed = m_resendingCallAllowed || (previous && messageIsAgain(*previous) && messageIsAgain(*item));
    if (!m_resendingCallAllowed)
        return false;
    // The runner had a call close to this one, so the station answers without a draw. handleCQ
    // clears the correction flag and sends the call afresh.
    if (m_needsCallCorrection) {
        m_qsoState = WAITING_FOR_MY_CALL;
        return handleCQ(item, station);
    }
    // The runner has already sent a call that did not lead to a correction, so the request is
    // probably for another station.
    if (m_heardPartialCall)
        return false;
    if (intSetting("PracticeCallAgainQueryProbability") > qint64(rng().below(100)))
        return handleCQ(item, station);
    return false;
}

// Answers the runner's exchange with this station's own, either plain, with its call in front as a
// correction, or with a prefix some lids use. It then waits for the acknowledgement.
bool PracticeSearchAndPounceRole::handleExchange(const PracticeMessagePtr& item, SimulatedStation& station)
{
    QString text;
    if (m_needsCallCorrection) {
        const QString exchange = station.nextExchange(PracticeRole::SearchAndPounce);
        // In this share of cases the wrong call is left standing and the flag is dropped.
        // Otherwise the flag stays set, so a further exchange would carry the call too.
        if (intSetting("PracticePouncerDoNotCorrectCallWithExchangePct") > qint64(rng().below(100))) {
            m_needsCallCorrection = false;
            text = exchange;
        } else {
            text = QStringLiteral("%1||%2").arg(station.call(), exchange);
        }
    } else {
        station.cancel(QStringLiteral("S&P received %1").arg(item->description()));
        // A query replaces the reply for now. It comes before nextExchange(), so no exchange is
        // drawn, and the state does not change: the runner's repeat arrives here again.
        if (possiblySendQueryForStation(station))
            return true;
        const QString exchange = station.nextExchange(PracticeRole::SearchAndPounce);
        text = exchange;
        if (station.pouncerLidLevel() != 0) {
            // An empty draw counts as 0, which leaves the exchange without a prefix.
            switch (m_exchangeResponseGenLid1.nextValue().value_or(0)) {
            case 1:
                text = QStringLiteral("%1||%2").arg(station.call(), exchange);
                break;
            case 2:
                text = QStringLiteral("%1||%2").arg(m_currentQsoCall, exchange);
                break;
            case 3:
                text = (m_exchangeResponseGenLid2.nextValue().value_or(0) == 0 ? QStringLiteral("BK %1")
                                                                                : QStringLiteral("QSL %1"))
                           .arg(exchange);
                break;
            default:
                break;
            }
        }
    }
    // The finished text is kept, so resendLastMessage repeats the same exchange instead of drawing
    // a new one.
    m_lastSentMessage = station.createMessage(2, text);
    p_send(station, m_lastSentMessage, m_allowReplays);
    m_qsoState = WAITING_FOR_ACKNOWLEDGE;
    possiblyStartQsoTimerForStation(station);
    return true;
}

// Sometimes asks the runner to repeat its exchange. The number of queries is limited per contact,
// as m_queriesSent returns to 0 in reset(). The query is not stored as the last message, so a
// repeat request does not bring it back.
bool PracticeSearchAndPounceRole::possiblySendQueryForStation(SimulatedStation& station)
{
    const qint64 percent = intSetting("PracticeQueryPercent");
    if (qint64(m_queriesSent) < intSetting("PracticeQueryMaximumCount") && percent >= 1
        && percent > qint64(rng().below(100))) {
        m_queriesSent += 1;
        station.sendMessage(station.createMessage(7, queryText(rng().below(100))), role(),
                            SimulatedStation::randomDelay(), false);
        possiblyStartQsoTimerForStation(station);
        return true;
    }
    return false;
}

// The contact is complete: it is entered as worked on the band of the runner's message before
// anything is reset. The station then follows a QSY request, closes down or looks for the next
// runner.
bool PracticeSearchAndPounceRole::handleAcknowledge(const PracticeMessagePtr& item, SimulatedStation& station)
{
    station.cancel(QStringLiteral("S&P received %1").arg(item->description()));
    if (auto* ai = dynamic_cast<PracticeAIStation*>(&station))
        ai->addWorkedCall(senderCall(item), Bands::bandForFrequency(item->frequency));
    // Message ID 20 acknowledges the contact and asks for a QSY in one message.
    const bool qsyRequest = item->message && item->message->messageID == 20;
    if (qsyRequest) {
        if (intSetting("PracticeQSYRatio") > qint64(rng().below(100)))
            return handleQSY(item, station, QStringLiteral("ACK"));
        station.logFormat(QStringLiteral("Ignoring QSY request"));
    }
    SimulatedStation* runner = senderOf(item);
    // After a contact with the user the setting can send the station off the air; moving on and
    // closing down exclude each other in the call below.
    const bool leave = runner && runner->isUserStation() && boolSetting("PracticePouncerGoQRTAfterWorkingUser");
    resetStation(station,
                 QStringLiteral("RESET (ACK) QSO state to %1%2%3")
                     .arg(qsoStateString(), leave ? QStringLiteral(" QRT (worked user)") : QString(),
                          qsyRequest ? QStringLiteral(" Refused to QSY") : QString()),
                 !leave, leave);
    return true;
}

// Picks an answer to a request to change frequency. Three flags carry the decision: doReset ends
// the contact, move keeps the new frequency, and fill asks for it again. The action text serves
// the log alone.
bool PracticeSearchAndPounceRole::handleQSY(const PracticeMessagePtr& item, SimulatedStation& station,
                                            const QString& action)
{
    // Copied now because the reset further down clears m_pendingQsyFrequency.
    const quint64 pending = m_pendingQsyFrequency.value_or(0);
    const quint64 b = Bands::bandForFrequency(pending);
    auto* ai = dynamic_cast<PracticeAIStation*>(&station);
    SimulatedStation* runner = senderOf(item);
    QString response;
    bool doReset = true, move = false, fill = false;
    bool decided = false;
    // At lid level 0 the station first checks whether the move makes sense: it refuses if it has
    // worked the runner on the new band, or if the runner is already transmitting on that band.
    if (station.pouncerLidLevel() == 0) {
        if (ai && ai->hasWorkedCall(senderCall(item), b)) {
            response = QStringLiteral("DUPE");
            decided = true;
        } else if (runner && runner->currentTxBand() == b) {
            response = QStringLiteral("NO");
            decided = true;
        }
    }
    if (!decided) {
        // Levels 0 and 1 draw an answer by weight, and an empty draw counts as no response. Higher
        // levels skip the draw, which leaves the response empty and ends the contact.
        if (station.pouncerLidLevel() < 2) {
            switch (m_qsyResponseGen.nextValue().value_or(4)) {
            case 0:
                response = QStringLiteral("R");
                move = true;
                break;
            case 1:
                response = QStringLiteral("QRG ?");
                doReset = false;
                fill = true;
                break;
            case 2:
                response = QStringLiteral("?");
                doReset = false;
                fill = true;
                break;
            case 3:
                response = QStringLiteral("NO");
                break;
            default:
                response = QString();
                break;
            }
        }
    }
    station.sendMessage(station.createMessage(PracticeMessageID::QsyAnswer, response), role(),
                        SimulatedStation::randomDelay(), false);
    station.logFormat(QStringLiteral("QSY-%1 QSO state to %2 (message=%3 (%4), reset=%5, qsy=%6, fillQRG=%7, response=%8)")
                          .arg(action, qsoStateString())
                          .arg(item->message ? item->message->messageID : 0)
                          .arg(item->message ? item->message->message : QString())
                          .arg(int(doReset))
                          .arg(int(move))
                          .arg(int(fill))
                          .arg(response));
    if (doReset) {
        // Without cancelling: the answer just queued is keyed.
        resetStation(station, QStringLiteral("Resetting due to QSY response: %1").arg(response), true, false, false);
        if (move) {
            if (pending == 0)
                PracticeSystemLog::write(QStringLiteral("Warning: %1 expected qsyFrequency, but found none").arg(station.call()));
            else
                m_qsyFrequency = pending;
            // Set after resetStation, because reset() zeroes both values. The delay is 30 to 120
            // seconds and the stay 2 to 5 minutes.
            m_qsyDelay = 30 + rng().below(91);
            m_qsyWaitMinutes = 2 + rng().below(4);
            station.logFormat(QStringLiteral("Will QSY to %1 after %2 seconds and listen there for %3 minutes")
                                  .arg(SimulatedStation::formatFrequencyMHz(pending))
                                  .arg(m_qsyDelay)
                                  .arg(m_qsyWaitMinutes));
            // With a delay of 61 seconds or more, one time in four an exchange is taken from the
            // station and its text is not used.
            if (m_qsyDelay >= 61 && rng().below(100) < 25)
                station.nextExchange(PracticeRole::SearchAndPounce);
        }
        return true;
    }
    // The station asked for the frequency again. A QRG message in this state comes back to
    // handleQSY and gets a new decision, which may be another question.
    m_qsoState = WAITING_FOR_QRG_FILL;
    possiblyStartQsoTimerForStation(station);
    return true;
}

// Sends the call as free text. Neither the state nor m_lastSentMessage changes, so the QSO goes on
// where it was; the timer just gets a new 15 seconds.
bool PracticeSearchAndPounceRole::handleCallQuery(const PracticeMessagePtr&, SimulatedStation& station)
{
    station.sendMessage(station.createMessage(PracticeMessageID::FreeText, station.call()), role(),
                        SimulatedStation::randomDelay(), false);
    possiblyStartQsoTimerForStation(station);
    return true;
}

bool PracticeSearchAndPounceRole::handlePartialExchangeQuery(const PracticeMessagePtr&, SimulatedStation& station)
{
    // Separates a leading signal report from the rest: of "5NN 123" a station at lid level 0 sends
    // just "123", and other levels repeat the whole exchange.
    static const QRegularExpression report(QStringLiteral("^\\s*[1-5E][1-9N][1-9N]\\s+(.+)"));
    const QString exchange = station.exchangeString();
    QString text = exchange;
    const auto match = report.match(exchange);
    if (match.hasMatch() && station.pouncerLidLevel() == 0)
        text = match.captured(1);
    station.sendMessage(station.createMessage(PracticeMessageID::FreeText, text), role(), SimulatedStation::randomDelay(),
                        false);
    possiblyStartQsoTimerForStation(station);
    return true;
}

// Repeats the call or exchange stored last, without replays. With nothing stored the message
// counts as unused.
bool PracticeSearchAndPounceRole::resendLastMessage(const PracticeMessagePtr&, SimulatedStation& station)
{
    if (!m_lastSentMessage)
        return false;
    p_send(station, m_lastSentMessage, false);
    possiblyStartQsoTimerForStation(station);
    return true;
}

// ---- Timers

void PracticeSearchAndPounceRole::possiblyStartQsoTimerForStation(SimulatedStation& station)
{
    // Each step of a QSO restarts the limit, so the old task is cancelled first and at most one is
    // pending.
    if (m_qsoTimeout) {
        m_qsoTimeout->cancel();
        m_qsoTimeout.reset();
    }
    // Compares states by number, so the order of the enumerators matters. For states below
    // WAITING_TO_SEND_EXCHANGE the call just cancels the timer.
    if (m_qsoState < WAITING_TO_SEND_EXCHANGE || m_qsoState > GOING_QRT)
        return;
    std::weak_ptr<SimulatedStation> weak = station.weak_from_this();
    // The weak pointer covers the station, while the raw pointer to this role relies on the
    // destructor cancelling the task.
    m_qsoTimeout = SimScheduler::shared().schedule(15.0, [this, weak] {
        auto self = weak.lock();
        if (!self || self->isQRT())
            return;
        m_qsoTimeout.reset();
        resetStation(*self, QStringLiteral("QSO took more than %1 seconds to progress").arg(15.0, 0, 'f', 6), true, false);
        // This follow-up task is not stored and cannot be cancelled, so it captures the weak
        // station pointer and not the role.
        SimScheduler::shared().schedule(double(m_qsyDelay), [weak] {
            if (auto again = weak.lock())
                again->spinVFO();
        });
    });
}

// Gives up on a frequency after 15 seconds without a message heard or completed. Unlike the QSO
// timer it runs in any state. A busy frequency keeps restarting it, so a QSO that makes no
// progress there is left to the other timer.
void PracticeSearchAndPounceRole::startWatchdogTimer(SimulatedStation& station)
{
    if (m_watchdog)
        m_watchdog->cancel();
    std::weak_ptr<SimulatedStation> weak = station.weak_from_this();
    m_watchdog = SimScheduler::shared().schedule(15.0, [this, weak] {
        auto self = weak.lock();
        if (!self || self->isQRT())
            return;
        // The handle is dropped before the reset, as the task has already run and there is nothing
        // left to cancel.
        m_watchdog.reset();
        resetStation(*self, QStringLiteral("Saw no activity for %1 seconds").arg(15.0, 0, 'f', 6), true, false);
        self->spinVFO();
    });
}
