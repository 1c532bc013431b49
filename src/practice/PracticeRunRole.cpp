/*
 * Drives a simulated station that calls CQ and works the callers who answer. handleMessage is the
 * entry for what the station hears: the START of a message adds its sender to the pile-up, and the
 * END is dispatched on m_qsoState. choosePileupWinner picks one caller, handleMessageHisCall sends
 * call and exchange, and handleMessageExchange closes the QSO and resets the station.
 * messageCompleted checks the quota after a closing message and otherwise starts a 12-second
 * timer, which resets the station if nothing more is heard. m_lastSentMessages keeps the last
 * transmission so that a repeat request can send it again.
 */
#include "practice/PracticeRunRole.h"

#include <QRegularExpression>
#include <limits>

#include "model/PracticeRandom.h"
#include "platform/UserDefaults.h"
#include "practice/PracticeRoleSupport.h"
#include "practice/PracticeSystemLog.h"

using namespace PracticeMessageDecoder;
using namespace PracticeRoleSupport;

namespace {
// A limit of QSOs without the call: 1 with a chance of 25 in 100, else 1 to 5.
quint64 drawIdLimit(const SimulatedStation& station)
{
    // With the largest possible limit the count cannot reach it in practice, so such a station
    // identifies only when m_forceIDAtNextChance is set.
    if (station.runnerLidLevel() != 0)
        return std::numeric_limits<quint64>::max();
    if (rng().below(100) < 25)
        return 1;
    return quint64(rng().between(1, 5));
}
} // namespace

PracticeRunRole::PracticeRunRole(SimulatedStation& cqStation) : m_station(cqStation)
{
    // The count of QSOs ended without the call and its limit live across the per-QSO resets,
    // so a good runner identifies every few QSOs; a new limit is drawn after each identification.
    m_maxQSOsWithoutID = drawIdLimit(m_station);
    // The role starts in QRV with nothing queued and no timer running; calling CQ begins with a
    // later reset(true) or startCQing().
    reset(false);
}

PracticeRunRole::~PracticeRunRole()
{
    invalidateTimer();
}

QString PracticeRunRole::qsoStateString() const
{
    switch (m_qsoState) {
    case QRV:
        return QStringLiteral("QRV");
    case CALLING_CQ:
        return QStringLiteral("CALLING_CQ");
    case WAITING_FOR_CALLER:
        return QStringLiteral("WAITING_FOR_CALLER");
    case WAITING_FOR_EXCHANGE:
        return QStringLiteral("WAITING_FOR_EXCHANGE");
    case GOING_QRT:
        return QStringLiteral("GOING_QRT");
    default:
        return QStringLiteral("UNKNOWN: %1").arg(m_qsoState);
    }
}

void PracticeRunRole::p_log(const QString& text)
{
    m_station.logFormat(text);
}

// Splits the draw into p for type 0 and three equal shares for types 1 to 3. With p = 50 the share
// is 50 / 3 = 16, so v up to 49 gives 0, 50 to 65 gives 1, 66 to 81 gives 2 and 82 to 97 gives 3.
// The integer division leaves 98 to 100 over, and those keep the previous type.
qint64 PracticeRunRole::winnerTypeFor(quint64 v, qint64 p, qint64 previous)
{
    if (p != 0 && p > qint64(v))
        return 0;
    const qint64 t = (100 - p) / 3;
    if (p + t > qint64(v))
        return 1;
    if (p + 2 * t > qint64(v))
        return 2;
    if (p + 3 * t > qint64(v))
        return 3;
    return previous;
}

// Clears what belongs to one QSO and draws how the next pile-up is decided. m_totalQSOs, the
// identification counters and m_preCQDelay are left alone because they must carry over into the
// next QSO.
void PracticeRunRole::reset(bool startCalling)
{
    m_currentQsoCall.clear();
    m_lastSentMessages.clear();
    m_shouldQSY = false;
    m_shouldQRT = false;
    m_numAgainsSeen = 0;
    m_forceIDAtNextChance = false;
    m_inQSO = false;
    invalidateTimer();
    m_pileupCallers.clear();
    m_pileupWinnerType = winnerTypeFor(quint64(rng().between(1, 100)), intSetting("PracticeCallBackProbability"),
                                       m_pileupWinnerType);
    // A station that is closing down stays in GOING_QRT, so a reset cannot put it back on CQ.
    // CALLING_CQ is set before startCQing() because that method returns at once in the later
    // states.
    if (m_qsoState != GOING_QRT) {
        if (startCalling) {
            m_qsoState = CALLING_CQ;
            startCQing();
        } else {
            m_qsoState = QRV;
        }
    }
}

// Maps a draw r of 0 to 99 to a CQ wording. For example, r = 45 falls in the 40 to 79 band, the
// widest, and gives "TEST" and the call.
QString PracticeRunRole::cqText(const QString& c, quint64 r)
{
    QStringList words;
    if (r < 10)
        words = {QStringLiteral("CQ"), QStringLiteral("TEST"), QStringLiteral("DE"), c};
    else if (r < 20)
        words = {QStringLiteral("CQ"), QStringLiteral("TEST"), c, QStringLiteral("TEST")};
    else if (r < 40)
        words = {QStringLiteral("CQ"), QStringLiteral("TEST"), c};
    else if (r < 80)
        words = {QStringLiteral("TEST"), c};
    else if (r < 90)
        words = {c, QStringLiteral("TEST")};
    else
        words = {QStringLiteral("CQ"), QStringLiteral("TEST"), c, c, QStringLiteral("TEST")};
    return words.join(QLatin1Char(' '));
}

void PracticeRunRole::startCQing()
{
    m_inQSO = false;
    if (m_qsoState != QRV && m_qsoState != CALLING_CQ)
        return;
    m_qsoState = WAITING_FOR_CALLER;
    QString text = cqText(m_station.call(), rng().below(100));
    if (m_station.isLidAsRunner() && rng().below(100) < 50)
        text += QStringLiteral(" K");
    // The pause set after a finished QSO is used once; clearing it keeps later CQs, such as those
    // after a timeout, from waiting again.
    if (m_preCQDelay > 0) {
        m_station.sendDelay(m_preCQDelay);
        m_preCQDelay = 0;
    }
    auto cq = m_station.createMessage(1, text);
    // The CQ repeats without limit, so it has to be cancelled when a caller is heard or the
    // station closes down.
    ReplayPlan replay;
    replay.allow = true;
    replay.force = true;
    replay.infiniteReplays = true;
    m_station.sendMessage(cq, role(), double(3 + rng().below(2)), replay);
    m_lastSentMessages = {cq};
}

quint64 PracticeRunRole::findFrequency(SimulatedStation& station, QVariantMap&)
{
    return SimulatedStation::findFrequencyInBand(station.band(), station, role());
}

bool PracticeRunRole::handleMessage(const PracticeMessagePtr& item, SimulatedStation& station)
{
    if (item->state == PracticeMessageQueueItem::START) {
        invalidateTimer();
        if (m_qsoState == GOING_QRT)
            return true;
        // While calling CQ everything queued is cancelled, so the runner falls silent for the
        // caller. In the other states only replays are dropped and a reply in progress goes on.
        const bool all = m_qsoState == CALLING_CQ || m_qsoState == WAITING_FOR_CALLER;
        station.cancel(QStringLiteral("Runner received %1").arg(item->description()), !all);
        // Callers join the list in the order they start sending, and choosePileupWinner relies on
        // that order. The entry stays incomplete until the END of the call arrives.
        if (m_qsoState == WAITING_FOR_CALLER)
            m_pileupCallers.append(PileupEntry{item, false});
        return true;
    }
    if (item->state != PracticeMessageQueueItem::END)
        return isQRV();

    invalidateTimer();
    bool logState = true;
    const QString from = senderCall(item);
    SimulatedStation* fromStation = senderOf(item);
    if (m_qsoState != QRV && messageIsAgain(*item)) {
        if (!m_currentQsoCall.isEmpty() && from == m_currentQsoCall) {
            m_numAgainsSeen += 1;
            // The current caller gets four repeats. The fifth request is answered with "NIL" or
            // "SRI" and ends the QSO.
            if (m_numAgainsSeen < 5) {
                station.cancel(QStringLiteral("Runner received %1").arg(item->description()));
                bool first = true;
                // Only the first message gets a random delay; the rest follow at once, so call and
                // exchange still run together as one transmission.
                for (const auto& message : m_lastSentMessages) {
                    station.sendMessage(message, role(), first ? SimulatedStation::randomDelay() : 0.0, false);
                    first = false;
                }
            } else {
                station.sendMessage(station.createMessage(PracticeMessageID::Nil,
                                                          rng().below(2) == 0 ? QStringLiteral("NIL")
                                                                              : QStringLiteral("SRI")),
                                    role());
                // Without cancelling: the "NIL" is keyed before the next CQ.
                station.reset(QStringLiteral("Giving up on %1").arg(station.description()), false);
            }
        } else if (fromStation && fromStation->isUserStation()) {
            // A repeat request from the user outside the current QSO makes the next "TU" carry the
            // call.
            m_forceIDAtNextChance = true;
        }
    } else if ((item->role % 2) == 1 && messageIsDefend(*item)) {
        // The flag and the state are set after the station's reset, because this role's own
        // reset() clears m_shouldQSY and leaves QRV.
        station.reset(QStringLiteral("Another runner defended the frequency. Will QSY"));
        m_shouldQSY = true;
        m_qsoState = QRV;
    } else if ((m_qsoState == WAITING_FOR_EXCHANGE || m_qsoState == GOING_QRT) && messageIsCallQuery(*item)) {
        station.sendMessage(station.createMessage(PracticeMessageID::FreeText, station.call()), role());
    } else if ((m_qsoState == WAITING_FOR_EXCHANGE || m_qsoState == GOING_QRT) && messageIsPartialExchangeQuery(*item)) {
        // Strips a leading signal report: "5NN 123" is answered with "123". A station that is a
        // lid as runner sends the whole exchange.
        static const QRegularExpression report(QStringLiteral("^\\s*[1-5E][1-9N][1-9N]\\s+(.+)"));
        const QString exchange = station.exchangeString();
        QString text = exchange;
        const auto match = report.match(exchange);
        if (match.hasMatch() && !station.isLidAsRunner())
            text = match.captured(1);
        station.sendMessage(station.createMessage(PracticeMessageID::FreeText, text), role());
    } else if (m_qsoState == QRV || m_qsoState == CALLING_CQ) {
        station.reset(QStringLiteral("Runner received: %1").arg(item->description()));
    } else if (m_qsoState == WAITING_FOR_CALLER && messageIsHisCall(*item, PracticeRole::Run)) {
        for (auto& entry : m_pileupCallers)
            if (entry.message->txStation.get() == item->txStation.get())
                entry.complete = true;
        // No winner is a normal result here: the choice may wait for callers that are still
        // sending, and the timer limits that wait to 12 seconds.
        PracticeMessagePtr winner = choosePileupWinner();
        if (!winner) {
            p_log(QStringLiteral("%1:%2 doesn't support message %3 in state %4")
                      .arg(className(), station.call(), item->description(), qsoStateString()));
            startTimer();
            logState = false;
        } else {
            m_inQSO = true;
            handleMessageHisCall(winner, station);
        }
    } else if (m_qsoState == WAITING_FOR_EXCHANGE && messageIsExchange(*item)) {
        handleMessageExchange(item, station);
    } else {
        p_log(QStringLiteral("%1:%2 doesn't support message %3 in state %4")
                  .arg(className(), station.call(), item->description(), qsoStateString()));
        startTimer();
        logState = false;
    }
    if (logState)
        p_log(QStringLiteral("%1:%2 QSO state now %3 (QRV=%4)\n")
                  .arg(className(), station.call(), qsoStateString())
                  .arg(int(isQRV())));
    return isQRV();
}

// Runs at the end of each call, so it may be asked several times for one pile-up. Say A has
// finished while B is still sending: type 1 takes A at once, type 2 returns null until B ends and
// then takes B, and type 3 takes A about half the time. Type 0 prefers the user, but just when all
// callers have finished; before that it behaves like type 3.
PracticeMessagePtr PracticeRunRole::choosePileupWinner()
{
    QList<PracticeMessagePtr> finished;
    PracticeMessagePtr op;
    for (const auto& entry : m_pileupCallers) {
        if (!entry.complete)
            continue;
        finished << entry.message;
        auto* s = senderOf(entry.message);
        if (s && s->isUserStation())
            op = entry.message;
    }
    const bool all = finished.size() == m_pileupCallers.size();
    auto anyFinished = [&]() -> PracticeMessagePtr {
        if (finished.isEmpty())
            return {};
        return finished.at(qsizetype(rng().below(quint64(finished.size()))));
    };
    auto typeThree = [&]() -> PracticeMessagePtr {
        if (all)
            return anyFinished();
        if (finished.isEmpty())
            return {};
        if (rng().below(100) < 50)
            return anyFinished();
        return {};
    };
    switch (m_pileupWinnerType) {
    case 0:
        if (all && op)
            return op;
        return typeThree();
    case 1:
        return finished.isEmpty() ? PracticeMessagePtr() : finished.first();
    case 2:
        return all && !finished.isEmpty() ? finished.last() : PracticeMessagePtr();
    case 3:
        return typeThree();
    default:
        return {};
    }
}

// Sends the call as it was heard, followed directly by the exchange. Both are kept together in
// m_lastSentMessages, so a repeat request gets both.
void PracticeRunRole::handleMessageHisCall(const PracticeMessagePtr& item, SimulatedStation& station)
{
    if (m_qsoState != WAITING_FOR_CALLER) {
        p_log(QStringLiteral("Ignoring call; already in QSO: %1").arg(item->description()));
        return;
    }
    station.cancel(QStringLiteral("Runner received %1").arg(item->description()));
    m_currentQsoCall = senderCall(item);
    auto call = station.createMessage(PracticeMessageID::Call, itemText(item));
    station.sendMessage(call, role(), SimulatedStation::randomDelay(), false);
    const QString exchange = station.nextExchange(PracticeRole::Run);
    auto exch = station.createMessage(2, QStringLiteral(" %1").arg(exchange));
    station.sendMessage(exch, role(), 0.0, false);
    m_lastSentMessages = {call, exch};
    m_qsoState = WAITING_FOR_EXCHANGE;
}

void PracticeRunRole::handleMessageExchange(const PracticeMessagePtr& item, SimulatedStation& station)
{
    station.cancel(QStringLiteral("Runner received %1").arg(item->description()));
    if (station.isLidAsRunner())
        m_forceIDAtNextChance = true;
    QString text;
    // With a limit of 3 the count goes 0, 1, 2, 3 over three plain "TU" endings, and the fourth
    // QSO ends with the call. Then the count restarts and a new limit is drawn.
    if (m_qsosWithoutID < m_maxQSOsWithoutID && !m_forceIDAtNextChance) {
        m_qsosWithoutID += 1;
        text = QStringLiteral("TU");
    } else {
        text = QStringLiteral("TU %1").arg(station.call());
        m_qsosWithoutID = 0;
        m_maxQSOsWithoutID = drawIdLimit(station);
        m_forceIDAtNextChance = false;
    }
    auto tu = station.createMessage(3, text);
    station.sendMessage(tu, role(), 0.0, false);
    m_inQSO = false;
    m_totalQSOs += 1;
    m_lastSentMessages = {tu};
    station.updateMaxCallers();
    // A pause of 1.0 to 1.75 seconds, set before the reset so that it is in place when the next CQ
    // starts. The reset does not cancel, which leaves the "TU" queued.
    m_preCQDelay = double(1000 + rng().below(751)) / 1000.0;
    station.reset(QStringLiteral("Completed QSO"), false);
}

void PracticeRunRole::messageCompleted(const PracticeMessagePtr& item, SimulatedStation& station)
{
    if (messageIsEndOfQSO(*item)) {
        const qint64 quota = intSetting("PracticeRunnerQSOsBeforeQRT");
        p_log(QStringLiteral("Completed %1/%2 QSOs").arg(m_totalQSOs).arg(quota));
        // The cancel removes a CQ that may already be queued after the "TU". GOING_QRT then keeps
        // later resets from starting another.
        if (qint64(m_totalQSOs) >= quota) {
            station.cancel(QStringLiteral("Sending QRT message"));
            station.sendMessage(
                station.createMessage(PracticeMessageID::Closing, QStringLiteral("QRT TU QRT %1").arg(station.call())),
                role());
            m_qsoState = GOING_QRT;
        }
    }
    if (messageIsQRT(*item)) {
        // Off the air once the keying event has been handled, outside the source's delivery.
        std::weak_ptr<SimulatedStation> weak = station.weak_from_this();
        SimScheduler::shared().post([weak] {
            if (auto self = weak.lock())
                self->goQRT();
        });
        return;
    }
    startTimer();
}

void PracticeRunRole::startTimer()
{
    // At most one timeout is pending. The task holds the station weakly and does not capture the
    // role, so it does nothing once the station is gone.
    invalidateTimer();
    std::weak_ptr<SimulatedStation> weak = m_station.weak_from_this();
    m_timeoutTimer = SimScheduler::shared().schedule(12.0, [weak] {
        if (auto self = weak.lock(); self && !self->isQRT())
            self->reset(QStringLiteral("No messages seen in %1 seconds").arg(12.0, 0, 'f', 6));
    });
}

void PracticeRunRole::invalidateTimer()
{
    if (m_timeoutTimer) {
        m_timeoutTimer->cancel();
        m_timeoutTimer.reset();
    }
}
