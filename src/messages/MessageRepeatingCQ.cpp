// Beacon and alternating CQs, the ends of CQ messages, two-radio routing and the queue colours.
#include "log/Log.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

bool bsiqRouting()
{
    return settings().boolean(QStringLiteral("Enable2BSIQAudioRouting"));
}

} // namespace

// Submode 0 is running and 1 pouncing. The submodes must differ here, while alternatingIsAllowed
// needs both at 0, so the two tests cannot hold together.
bool MessagesController::is2T2RRunAndPounce() const
{
    return p_config() == 0 && p_submode(0) != p_submode(1);
}

bool MessagesController::alternatingIsAllowed() const
{
    return p_config() == 0 && p_submode(0) == 0 && p_submode(1) == 0;
}

// m_beaconState is 0 for off, 1 for running and -1 for paused. Only the state and the label change
// here; the caller has to send the first CQ or schedule it.
void MessagesController::turnOnBeaconCQ()
{
    m_beaconState = 1;
    m_cqModeString = QStringLiteral("Beacon CQ");
    emit cqModeChanged();
}

void MessagesController::turnOffBeaconCQ()
{
    m_beaconState = 0;
    m_cqModeString.clear();
    emit cqModeChanged();
}

// Only a running beacon can be paused. One that is off stays off, so sendMessage and
// stopTransmitting may call this without testing the state first, and a later CQ key can tell a
// paused beacon from none.
void MessagesController::pauseBeaconCQ()
{
    if (m_beaconState != 1)
        return;
    m_beaconState = -1;
    m_cqModeString = QStringLiteral("(Beacon CQ)");
    emit cqModeChanged();
}

void MessagesController::changeBeaconCQState()
{
    // A paused beacon (-1) counts as on here, so the toggle turns it off instead of resuming it.
    if (m_beaconState == 0) {
        turnOnBeaconCQ();
        sendMessage(MessageIds::BeaconCQ);
    } else {
        turnOffBeaconCQ();
    }
}

// Runs when the beacon timer fires. p_scheduleBeacon keeps no handle to cancel, so the state is
// tested again now: a beacon paused during the interval sends nothing.
void MessagesController::transmitBeaconCQ()
{
    if (m_beaconState == 1)
        sendMessage(MessageIds::BeaconCQ);
}

// Seconds between the end of one beacon CQ and the next. CW and voice have a setting for each
// radio, other modes a fixed 5 seconds, and a missing radio link counts as CW. Callers schedule
// nothing when the result is 0 or less.
double MessagesController::beaconCQDelay(int radio) const
{
    const int mode = m_radio ? m_radio->qsoModeForRadio(radio) : 0;
    if (mode != 0 && mode != 1)
        return 5.0;
    if (radio == 1)
        return settings().doubleValue(mode == 0 ? QStringLiteral("Radio2CWBeaconInterval")
                                                : QStringLiteral("Radio2SSBBeaconInterval"));
    return settings().doubleValue(mode == 0 ? QStringLiteral("CWBeaconInterval")
                                            : QStringLiteral("SSBBeaconInterval"));
}

void MessagesController::setCQMode(int mode)
{
    m_cqMode = mode;
    // The label is shared with the beacon, so any mode but 1 also wipes a beacon label.
    // turnOffAlternatingCQ acts only in mode 1 and so leaves a lone beacon's label standing.
    m_cqModeString = mode == 1 ? QStringLiteral("Alternating CQ") : QString();
    emit cqModeChanged();
}

void MessagesController::turnOffAlternatingCQ()
{
    if (m_cqMode == 1)
        setCQMode(0);
}

void MessagesController::startAlternatingCQ()
{
    if (m_beaconState != 0)
        turnOffBeaconCQ();
    setCQMode(1);
    sendMessage(MessageIds::AlternatingCQ);
}

void MessagesController::handleStartAlternatingCQ()
{
    if (alternatingIsAllowed() && m_cqMode != 1) {
        m_cqModeColor = QColor(Qt::blue);
        // The mode itself is not set here; unqueueMessage sets it when the CQ starts, because its
        // choice of radio depends on whether alternating was already on.
        sendMessage(MessageIds::AlternatingCQ);
    }
}

void MessagesController::abortCQ()
{
    if (m_current && m_current->messageID == MessageIds::CQ)
        stopTransmitting();
}

void MessagesController::abortRepeatCQ()
{
    // Both modes change before the test for a current item, so a beacon waiting between two CQs is
    // paused as well.
    turnOffAlternatingCQ();
    pauseBeaconCQ();
    if (!m_current)
        return;
    const int kf = p_keyboardFocus();
    // A beacon CQ is cut off on either radio, an alternating one only on the radio with the
    // keyboard. With the CQ on radio index 1 and the focus on 0 it plays to its end, and
    // p_alternatingEnd sends no other because the mode is now 0.
    if (m_current->messageID == MessageIds::BeaconCQ ||
        (m_current->messageID == MessageIds::AlternatingCQ &&
         ((m_current->radio == 0 && kf == 0) || (m_current->radio == 1 && kf == 1))))
        stopTransmitting();
}

void MessagesController::deleteNextMessageIfItsAltCQ(bool onlyIfCallEmpty)
{
    if (m_queue.isEmpty() || m_queue.first()->messageID != MessageIds::AlternatingCQ)
        return;
    QsoEntryController* line = p_lineForRadio(p_transmitRadio());
    // With the flag set, an empty call on the transmit radio's line keeps the waiting CQ; a filled
    // call, or no line at all, lets it be removed.
    if (onlyIfCallEmpty && line && line->hisCallIsEmpty())
        return;
    m_queue.removeFirst();
    updateQueueStatusColors();
}

void MessagesController::p_scheduleBeacon(double seconds)
{
    Clock::shared().singleShot(seconds, this, [this] { transmitBeaconCQ(); });
}

void MessagesController::p_beaconEnd(const MessageQueueItemPtr& item)
{
    // The interval follows the radio that sent this CQ, which need not be the transmit radio once
    // p_plainEnd has started a waiting item. The state is tested after that, so a beacon paused
    // meanwhile is not scheduled.
    const double d = beaconCQDelay(int(item->radio));
    p_plainEnd();
    if (d > 0 && m_beaconState == 1)
        p_scheduleBeacon(d);
}

void MessagesController::p_alternatingEnd()
{
    if (m_queue.isEmpty() && m_cqMode == 1) {
        // The ended item must be released before sendMessage: otherwise p_dropWhileBusy would
        // judge the new CQ against it and unqueueMessage would leave the CQ waiting. Receive
        // routing is skipped because the next CQ follows at once.
        m_current.reset();
        updateQueueStatusColors();
        sendMessage(MessageIds::AlternatingCQ);
    } else {
        p_plainEnd();
    }
}

void MessagesController::p_qsoEnd()
{
    if (m_cqMode != 1) {
        p_plainEnd();
        return;
    }
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    // In alternating mode an empty call, or no entry line, means nobody is being worked and the
    // next CQ goes out. A filled call ends the mode, so no CQ covers the new QSO.
    QsoEntryController* line = l ? p->entryControllerWithKeyboardFocus() : nullptr;
    if (!line || line->hisCallIsEmpty()) {
        m_current.reset();
        updateQueueStatusColors();
        sendMessage(MessageIds::AlternatingCQ);
    } else {
        turnOffAlternatingCQ();
        p_plainEnd();
    }
}

// Decides what follows an ended message. Each path releases m_current exactly once, through
// p_plainEnd or by a reset just before the next alternating CQ; a path that did neither would
// block the queue.
void MessagesController::p_endCQModes(const MessageQueueItemPtr& item)
{
    const bool autoAlternate = settings().boolean(QStringLiteral("AutoEnableAlternatingCQ"));
    // An end can arrive without an item, for example after stopTransmitting has forgotten the data
    // and recorder items. The queue still has to move on.
    if (!item) {
        p_plainEnd();
        return;
    }
    const qint64 id = item->messageID;
    if (is2T2RRunAndPounce() && bsiqRouting()) {
        if (id == 50 || id == 63) {
            if (autoAlternate) {
                QsoEntryController* one = p_lineForRadio(0);
                QsoEntryController* two = p_lineForRadio(1);
                if (item->radio == 1 && one && one->hisCallIsEmpty() && p_submode(1) == 1) {
                    if (m_app)
                        m_app->listenToRadio2();
                    // The end comes first because sendFunctionKeyMessage refuses to start the
                    // beacon while 50 or 63 is still the current item on the air.
                    p_plainEnd();
                    sendFunctionKeyMessage(1);
                    return;
                }
                if (item->radio == 0 && two && two->hisCallIsEmpty() && p_submode(0) == 1) {
                    if (m_app)
                        m_app->listenToRadio1();
                    p_plainEnd();
                    sendFunctionKeyMessage(1);
                    return;
                }
            }
            p_plainEnd();
            return;
        }
        if (id == 52 || id == 10) {
            // After a beacon CQ or message 10, transmit returns to the radio with submode 1. This
            // precedes the end handling, which may start the next item and choose its radio from
            // there.
            if (m_radio) {
                if (p_submode(1) == 1)
                    m_radio->changeTransmitRadio(1);
                else if (p_submode(0) == 1)
                    m_radio->changeTransmitRadio(0);
            }
            if (id == 52)
                p_beaconEnd(item);
            else
                p_plainEnd();
            return;
        }
        if (id == 61) {
            p_plainEnd();
            // Read after p_plainEnd, since a waiting item started there may have moved transmit to
            // the other radio. The beacon comes back only if the radio opposite this one is
            // pouncing.
            const int t = p_transmitRadio();
            if ((m_beaconState == 0 || m_beaconState == -1) && autoAlternate && p_submode(1 - t) == 1) {
                // Before turnOnBeaconCQ, because leaving the alternating mode clears the label
                // that the beacon then sets.
                turnOffAlternatingCQ();
                const double d = beaconCQDelay(t);
                if (d > 0) {
                    turnOnBeaconCQ();
                    p_scheduleBeacon(d);
                }
            }
            return;
        }
        p_plainEnd();
        return;
    }
    if (id == 52) {
        p_beaconEnd(item);
        return;
    }
    if (id == 53) {
        p_alternatingEnd();
        return;
    }
    if (id == 61 || id == 26) {
        if (p_config() == 0 && alternatingIsAllowed() && m_queue.isEmpty() && autoAlternate) {
            QsoEntryController* other = item->radio == 0   ? p_lineForRadio(1)
                                        : item->radio == 1 ? p_lineForRadio(0)
                                                           : nullptr;
            // A call on the other radio's line means a QSO is open there, so alternating stops.
            // Otherwise mode 1 is set and p_qsoEnd below sends the CQ: after 61 on radio index 0
            // with both lines empty, the next CQ goes to radio index 1.
            if (other && !other->hisCallIsEmpty()) {
                turnOffAlternatingCQ();
            } else {
                m_cqModeColor = QColor(Qt::red);
                setCQMode(1);
            }
        }
        // A paused beacon returns by itself only when automatic alternating and the split audio
        // routing are both off, nothing waits and the transmit radio is running.
        if (p_config() == 0 && !autoAlternate && !bsiqRouting() &&
            settings().boolean(QStringLiteral("EnableAutoRestartBeconCQPreferenceKey")) &&
            m_queue.isEmpty() && m_beaconState == -1 && p_submode(p_transmitRadio()) == 0) {
            turnOffAlternatingCQ();
            const double d = beaconCQDelay(p_transmitRadio());
            if (d > 0) {
                turnOnBeaconCQ();
                p_scheduleBeacon(d);
            }
        }
        p_qsoEnd();
        return;
    }
    p_plainEnd();
}

// ---- audio routing --------------------------------------------------------------------------

void MessagesController::setTransmitAudioRouting(const MessageQueueItemPtr& item)
{
    if (!m_app)
        return;
    const int cfg = p_config();
    if (cfg == 1 || cfg == 2) {
        m_app->listenToRadio1();
        return;
    }
    if (cfg != 0)
        return;
    const bool bsiq = is2T2RRunAndPounce() && bsiqRouting();
    if (!bsiq) {
        if (m_app->qtcWindowIsMain() && bsiqRouting())
            return;
        // The setting is 0 for radio 1, 1 for radio 2 and 2 for both; any other value leaves the
        // audio as it is.
        const qint64 choice = settings().integer(
            p_transmitRadio() == 1 ? QStringLiteral("ReceiveAudioRoutingRadio2Transmitting")
                                   : QStringLiteral("ReceiveAudioRoutingRadio1Transmitting"));
        if (choice == 0)
            m_app->listenToRadio1();
        else if (choice == 1)
            m_app->listenToRadio2();
        else if (choice == 2)
            m_app->listenToBothRadios();
        return;
    }
    if (m_app->qtcWindowIsMain())
        return;
    const int tf = p_transmitFocus();
    const qint64 id = item ? item->messageID : 0;
    // While the running radio transmits, the operator hears the pouncing one, and the other way
    // round. Messages 52 and 10 count as running whatever the transmit focus: with radio 2
    // pouncing, a beacon CQ switches the audio to radio 2.
    if (p_submode(1) != 0) {
        if (tf == 0 || id == 52 || id == 10)
            m_app->listenToRadio2();
        else if (tf == 1)
            m_app->listenToRadio1();
    } else if (p_submode(0) != 0) {
        if (tf == 1 || id == 52 || id == 10)
            m_app->listenToRadio1();
        else if (tf == 0)
            m_app->listenToRadio2();
    }
}

void MessagesController::setReceiveAudioRouting()
{
    // Between chained messages the transmit routing stays; the audio changes only once nothing
    // plays and nothing waits.
    if (messageIsTransmitting() || !m_queue.isEmpty())
        return;
    const int cfg = p_config();
    if (cfg == 1 || cfg == 2) {
        if (m_app)
            m_app->listenToRadio1();
        return;
    }
    if (cfg != 0)
        return;
    // The counter is reset on both paths, so reaching the threshold keeps the routing for this one
    // end and not for the next.
    if (bsiqRouting() && m_app &&
        (m_app->isImmediateMorseMode() || m_app->qtcWindowIsMain() ||
         m_keepAudioRouting >= settings().integer(QStringLiteral("KeepAudioRoutingThreshold")))) {
        m_keepAudioRouting = -1;
        return;
    }
    m_keepAudioRouting = -1;
    if (!m_app)
        return;
    const qint64 choice = settings().integer(QStringLiteral("ReceiveAudioRoutingNotTransmitting"));
    if (choice == 0)
        m_app->listenToRadio1();
    else if (choice == 1)
        m_app->listenToRadio2();
    else if (choice == 2)
        m_app->listenToBothRadios();
}

// Foretells, without changing anything, whether the first waiting item will use the current
// transmit radio. The answer is false when nothing is in flight or nothing waits. Its tests have
// to follow the radio choice in unqueueMessage.
bool MessagesController::examineNextQueueSentToSameRadio() const
{
    if (!m_current || m_queue.isEmpty())
        return false;
    const int cfg = p_config();
    const int r = cfg == 0 ? p_transmitRadio() : (p_transmitFocus() == 1 ? 1 : 0);
    const MessageQueueItemPtr& f = m_queue.first();
    const qint64 id = f->messageID;
    if (id == 52 || id == 1 || id == -6)
        return !(is2T2RRunAndPounce() && ((r == 0 && p_submode(0) == 1) || (r == 1 && p_submode(1) == 1)));
    if (id == 53) {
        const bool both = m_radio && m_radio->listeningOnRadio1() && m_radio->listeningOnRadio2();
        if (m_cqMode != 1 && bsiqRouting() && !both)
            return !(r == 0 && p_keyboardFocus() != 1);
        return false; // the alternating CQ goes to the other radio
    }
    if (cfg != 0)
        return true;
    // Message 10 goes to the radio opposite the line it was made on: focus 1 gives radio 0, any
    // other focus radio 1.
    if (id == 10)
        return r == (f->keyboardFocus == 1 ? 0 : 1);
    return r == (f->keyboardFocus == 1 ? 1 : 0);
}

// ---- queue colours --------------------------------------------------------------------------

void MessagesController::updateQueueStatusColors()
{
    const int cfg = p_config();
    const int r0 = cfg == 0 ? p_transmitRadio() : (p_transmitFocus() == 1 ? 1 : 0);
    // Colours are rebuilt from plain each time. The current item is walked before the queue, since
    // the first item walked gets the strong colour and later ones orange.
    m_radioColor = {plainColor(), plainColor()};
    const bool flag = m_current && !m_queue.isEmpty();
    if (messageIsTransmitting() || m_current)
        p_walk(r0, m_current, flag);
    for (const MessageQueueItemPtr& item : m_queue)
        p_walk(r0, item, flag);
    emit queueStatusColorsChanged();
}

void MessagesController::p_walk(int r0, const MessageQueueItemPtr& item, bool anyQueued)
{
    const qint64 id = item ? item->messageID : 0;
    const qint64 focus = item ? item->keyboardFocus : 0;
    const int cfg = p_config();
    int r = r0;
    if (id == 53) {
        bool change = true;
        if (m_cqMode != 1 && bsiqRouting()) {
            const bool both = m_radio && m_radio->listeningOnRadio1() && m_radio->listeningOnRadio2();
            if (!both) {
                const int kf = p_keyboardFocus();
                // The focus test turns round when an item is in flight and others wait. With r0
                // and the focus both 0, the CQ is shown on radio 1 in that case and on radio 0
                // otherwise.
                change = anyQueued ? ((r0 == 0 && kf != 1) || (r0 == 1 && kf != 0))
                                   : ((r0 == 0 && kf == 1) || (r0 == 1 && kf == 0));
            }
        }
        if (change)
            r = 1 - r0;
    } else if (id == 52 || id == 1 || id == -6) {
        if (is2T2RRunAndPounce()) {
            if (r0 == 0 && p_submode(0) == 1)
                r = 1;
            else if (r0 == 1 && p_submode(1) == 1)
                r = 0;
        }
    } else if (cfg == 0 && item) {
        r = id == 10 ? (focus == 1 ? 0 : 1) : (focus == 1 ? 1 : 0);
    }
    QColor& mine = m_radioColor[r];
    const QColor& other = m_radioColor[1 - r];
    const bool bothPlain = !m_radioColor[0].isValid() && !m_radioColor[1].isValid();
    // The first item colours its radio: blue for a CQ, yellow for a call-again still in its delay,
    // red for the rest. p_startDelayed sets the delay to 0 and refreshes, which turns yellow into
    // red.
    if (bothPlain) {
        if (id == 1 || id == 52 || id == 53)
            mine = QColor(Qt::blue);
        else if (id == 21 && item && item->delay > 0)
            mine = QColor(Qt::yellow);
        else
            mine = QColor(Qt::red);
        return;
    }
    auto strong = [](const QColor& c) {
        return c == QColor(Qt::red) || c == QColor(Qt::blue) || c == QColor(Qt::yellow);
    };
    // Every later item leaves its radio orange, even the one already coloured. With red on radio
    // 0, a second item for radio 0 turns it orange, and a third for radio 1 makes both orange.
    if (strong(m_radioColor[0]) || strong(m_radioColor[1]) || (!mine.isValid() && other == orangeColor()))
        mine = orangeColor();
}
