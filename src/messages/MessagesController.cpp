/*
 * Turns message requests into transmissions, one at a time. sendMessage picks CW, voice or data by
 * the mode of the radio concerned, and the matching method builds an item and appends it to
 * m_queue. unqueueMessage makes the first item m_current once nothing is playing, settles its
 * radio and final text, and hands it to an output. The output's end comes back directly or as a
 * notification, and p_endCQModes then releases m_current and lets the next item start. No item can
 * start while m_current is set, so each end must release it; stopTransmitting drops everything at
 * once.
 */
#include "messages/MessagesController.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"

#include <QThread>

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

} // namespace

MessagesController::MessagesController(QObject* parent) : QObject(parent)
{
    // A replaceable function member. The default blocks the calling thread for the whole time, so
    // events of that thread wait too.
    m_tailWait = [](int ms) {
        if (ms > 0)
            QThread::msleep(ulong(ms));
    };
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    // The three notifications are not asked for an item. The kind passed on tells p_radioEnd which
    // remembered item has ended.
    centre.addObserver(this, QStringLiteral("RadioDidEndDVRPlay"),
                       [this](const Notification&) { p_radioEnd(QStringLiteral("DVR")); });
    centre.addObserver(this, QStringLiteral("RadioDidEndDataPlay"),
                       [this](const Notification&) { p_radioEnd(QStringLiteral("Data")); });
    centre.addObserver(this, QStringLiteral("RadioDidEndVoiceSynthPlay"),
                       [this](const Notification&) { p_radioEnd(QStringLiteral("VoiceSynth")); });
    centre.addObserver(this, QStringLiteral("RadioIsNowReceivingNotification"), [this](const Notification&) {
        if (hasDelayedMessageID) {
            // Cleared before sending, so a further notification raised during sendMessage cannot
            // send the same identifier twice.
            hasDelayedMessageID = false;
            sendMessage(delayedMessageID);
        }
    });
}

MessagesController::~MessagesController()
{
    // The observers capture this object and must not outlive it.
    NotificationCenter::defaultCenter().removeObserver(this);
}

MessagesController* MessagesController::sharedMessagesController()
{
    static MessagesController* engine = new MessagesController; // lives for the process
    return engine;
}

// ---- settings and state read everywhere ----------------------------------------------------

int MessagesController::p_config() const
{
    return int(settings().integer(QStringLiteral("RadioConfiguration")));
}

int MessagesController::p_submode(int radio) const
{
    return int(
        settings().integer(radio == 1 ? QStringLiteral("Radio2Submode") : QStringLiteral("Radio1Submode")));
}

Log* MessagesController::log() const
{
    OperatingPosition* p = position();
    return p ? &p->log() : nullptr;
}

// Without an operating position the focus reads 0, the run line; p_transmitFocus does the same.
int MessagesController::p_keyboardFocus() const
{
    OperatingPosition* p = position();
    return p ? int(p->keyboardFocus()) : 0;
}

int MessagesController::p_transmitFocus() const
{
    OperatingPosition* p = position();
    return p ? int(p->transmitFocus()) : 0;
}

// Index 0 is Radio 1 and index 1 is Radio 2, here and wherever a radio is passed as a number. A
// missing link also gives 0.
int MessagesController::p_transmitRadio() const
{
    return m_radio ? m_radio->whichRadioIsTransmit() : 0;
}

QsoEntryController* MessagesController::p_lineForRadio(int radio) const
{
    OperatingPosition* p = position();
    if (!p)
        return nullptr;
    return radio == 1 ? p->entryControllerForRadioTwo() : p->entryControllerForRadioOne();
}

// In practice the simulator alone decides. Otherwise the keyer, the recorder, speech and data are
// each asked, as any of them can hold the air.
bool MessagesController::messageIsTransmitting() const
{
    if (p_practiceOn())
        return m_practice->isTransmitting();
    return (m_cw && m_cw->cwMessageIsPlaying()) ||
           (m_radio &&
            (m_radio->dvrIsPlaying() || m_radio->voicesynthIsPlaying() || m_radio->dataIsPlaying()));
}

bool MessagesController::messageIsTransmittingOrDelayed() const
{
    // A call-again item may still be waiting out its delay, when no output reports playing yet, so
    // being current is enough.
    if (m_current && m_current->messageID == MessageIds::CallAgain)
        return true;
    return messageIsTransmitting();
}

// Configurations 1 and 2 go by the line with the transmit focus, configuration 0 by the submode of
// the radio with the keyboard. Other configurations count as running.
bool MessagesController::shouldSendPounceMessage() const
{
    const int cfg = p_config();
    if (cfg == 1 || cfg == 2)
        return p_transmitFocus() == 1;
    if (cfg == 0)
        return p_submode(p_keyboardFocus() == 1 ? 1 : 0) == 1;
    return false;
}

// Finds the mode of the radio the message is going to, which may not be the present transmit
// radio, because the two radios can be in different modes. Without a radio link, or with an
// unknown configuration or focus, the answer is 0 for CW.
int MessagesController::currentMode(qint64 id) const
{
    const int cfg = p_config();
    int radio = 0;
    if (cfg == 0) {
        const int kf = p_keyboardFocus();
        if (kf != 0 && kf != 1)
            return 0;
        if (id == 53) {
            radio = 1 - p_transmitRadio();
        } else if ((id == 1 || id == 52) && is2T2RRunAndPounce() &&
                   settings().boolean(QStringLiteral("Enable2BSIQAudioRouting"))) {
            radio = p_submode(0) == 0 ? 0 : 1;
        } else if (id == 1) {
            radio = p_transmitRadio();
        } else if (id == 10) {
            // Message 10 goes to the radio opposite the pouncing one: submode 1 on radio index 1
            // gives 0. If neither pounces, it takes the radio without the keyboard.
            radio = p_submode(1) == 1 ? 0 : p_submode(0) == 1 ? 1 : (kf == 1 ? 0 : 1);
        } else {
            radio = kf;
        }
    } else if (cfg != 1 && cfg != 2) {
        return 0;
    }
    return m_radio ? m_radio->qsoModeForRadio(radio) : 0;
}

// ---- requests -------------------------------------------------------------------------------

void MessagesController::sendFunctionKeyMessage(qint64 tag)
{
    // Only key 1 depends on the CQ modes. It starts alternating CQs when both radios run, the
    // beacon in run-and-pounce with split audio, both under the automatic setting; failing these
    // it resumes a paused beacon or sends a plain CQ.
    if (tag != 1) {
        sendMessage(tag);
        return;
    }
    const bool bsiq = is2T2RRunAndPounce() && settings().boolean(QStringLiteral("Enable2BSIQAudioRouting"));
    const bool autoAlternate = settings().boolean(QStringLiteral("AutoEnableAlternatingCQ"));
    const bool automatic = bsiq && autoAlternate;
    if (p_config() == 0 && autoAlternate && p_submode(0) == 0 && p_submode(1) == 0 && !automatic) {
        handleStartAlternatingCQ();
        return;
    }
    if (automatic) {
        // The CQ must not follow a pounce exchange still on the air. p_endCQModes can call this
        // method again when the exchange ends.
        if (messageIsTransmitting() && m_current &&
            (m_current->messageID == MessageIds::ExchangeAndLog ||
             m_current->messageID == MessageIds::PounceEnd))
            return;
        if (m_beaconState == 1)
            return;
        // The state has to be 1 before the CQ ends, since p_beaconEnd schedules a repeat only
        // then.
        turnOnBeaconCQ();
        sendMessage(MessageIds::BeaconCQ);
        return;
    }
    if (m_beaconState == -1) {
        turnOnBeaconCQ();
        sendMessage(MessageIds::BeaconCQ);
    } else {
        sendMessage(MessageIds::CQ);
    }
}

void MessagesController::sendBeginQsoMessage()
{
    sendMessage(shouldSendPounceMessage() ? MessageIds::PounceBegin : MessageIds::RunBegin);
}

void MessagesController::sendEndQsoMessage()
{
    sendMessage(shouldSendPounceMessage() ? MessageIds::PounceEnd : MessageIds::RunEnd);
}

void MessagesController::winkeyerDidButtonPress(qint64 button)
{
    // Buttons 1 to 4 equal the identifiers 1 to 4. Button 1 skips sendFunctionKeyMessage, so it
    // sends a plain CQ and does not resume a paused beacon.
    if (button >= 1 && button <= 4)
        sendMessage(button);
    else
        qWarning("Unexpected WinKeyer button ID %lld", button);
}

void MessagesController::sendMessage(qint64 id)
{
    // Taken before the identifier may change to 11 below. The result still holds, since 11 and the
    // identifiers it replaces all use the radio with the keyboard.
    const int mode = currentMode(id);
    const int cfg = p_config();
    // Any other message interrupts the repeating CQs, even if it is dropped further down. The
    // beacon is only paused and can resume; alternating is switched off.
    if (id != MessageIds::BeaconCQ && m_beaconState == 1)
        pauseBeaconCQ();
    if (id != MessageIds::AlternatingCQ && m_cqMode == 1)
        turnOffAlternatingCQ();
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    // The acknowledge key (3) counts with the logging acknowledgements: a waiting stacked call
    // turns each of them into the unstack message.
    if (l && p->hasStackedCall() && (id == 3 || id == 61 || id == 23 || id == -4))
        id = MessageIds::Unstack;
    if (m_current && p_dropWhileBusy(id))
        return;
    const MessageSource record =
        (mode == 2 || mode == 3) ? dataMessageForMessageID(id) : morseMessageForMessageID(id);
    // A CQ asked for on the pounce line first moves the focus to the run line, then starts again
    // as key 1 after the delay. The label is searched without regard to case, so another message
    // labelled as a CQ counts too. The second pass finds the run line in focus and goes through.
    if ((cfg == 1 || cfg == 2) && settings().boolean(QStringLiteral("AutofocusRunBeforeCQ")) && l &&
        (id == -6 || record.label.toUpper().contains(QStringLiteral("CQ"))) && p->transmitFocus() == 1) {
        p->setTransmitFocus(0);
        Clock::shared().singleShot(settings().doubleValue(QStringLiteral("FocusChangeDelay")), this,
                                   [this] { sendFunctionKeyMessage(1); });
        return;
    }
    // Modes of 4 and above match no branch, so nothing is queued for them.
    if (mode == 2 || mode == 3)
        p_sendData(id, mode);
    else if (mode == 1)
        p_sendVoice(id);
    else if (mode == 0)
        p_sendCw(id);
}

// Tells whether a request is ignored while an item is in flight. The caller has checked that
// m_current is set. A request for the same line or radio is mostly dropped, one for the other may
// wait, and message chaining relaxes this.
bool MessagesController::p_dropWhileBusy(qint64 n) const
{
    const int k = p_keyboardFocus();
    const int t = p_transmitRadio();
    const int s1 = p_submode(0), s2 = p_submode(1);
    const bool chain = settings().boolean(QStringLiteral("EnableMessageChaining"));
    const int cfg = p_config();
    auto focusTestDrops = [&] {
        const qint64 f = m_queue.isEmpty() ? 0 : m_queue.last()->keyboardFocus;
        return (f == 0 && k == 0) || (f != 0 && k == 1);
    };
    // Drops a request made on the radio that is transmitting, unless that radio is pouncing.
    auto radioTestDrops = [&] { return (t == 1 && k == 1 && s2 != 1) || (t == 0 && k == 0 && s1 != 1); };
    const qint64 c = m_current->messageID;

    if (is2T2RRunAndPounce() && n != 1 && n != 52) {
        if (chain)
            return false;
        if (!m_queue.isEmpty())
            return focusTestDrops();
        if (n == 10)
            return false;
        return radioTestDrops();
    }
    if (cfg == 1 || cfg == 2)
        return !chain;
    if (cfg != 0)
        return false;
    if (c != 52 && c != 53) {
        if (!chain) {
            if (!m_queue.isEmpty())
                return focusTestDrops();
            if (n != 10)
                return radioTestDrops();
            const bool a = c == 10;
            const bool b = m_current->keyboardFocus == 0;
            return a != b ? k == 1 : k == 0;
        }
        if (n != 1)
            return false;
        if (m_beaconState != 0 || m_cqMode == 1)
            return true;
        if (c != 1)
            return false;
        return (t == 1 && k == 1) || (t == 0 && k == 0);
    }
    // A repeating CQ is on the air.
    if (n == 1 || n == 52)
        return false;
    if (n == 10)
        return true;
    // A repeating CQ on the radio with the keyboard gives way. Stopping empties the queue and
    // m_current, so the new message starts at once. On the other radio the CQ plays on and the
    // message waits.
    if ((t == 1 && k == 1) || (t == 0 && k == 0))
        const_cast<MessagesController*>(this)->stopTransmitting();
    return false;
}

// ---- preparations ---------------------------------------------------------------------------

MessageQueueItemPtr MessagesController::getCWMessageItem(const QString& text, qint64 id,
                                                         bool allowPadding) const
{
    auto item = std::make_shared<MessageQueueItem>();
    const bool busy = !m_queue.isEmpty() || (!p_practiceOn() && m_cw && m_cw->cwMessageIsPlaying()) ||
                      (p_practiceOn() && m_practice->isTransmitting());
    // The leading space keeps a chained text apart from the one before it: "TU" becomes " TU"
    // while something plays or waits. unqueueMessage takes it off again if the item moves to the
    // other radio.
    item->message = allowPadding && busy ? QStringLiteral(" ") + text : text;
    item->messageID = id;
    item->qsoMode = 0;
    item->keyboardFocus = p_keyboardFocus();
    return item;
}

bool MessagesController::willLog(const MessageQueueItemPtr& item) const
{
    return item && MessageIds::willLog(item->messageID);
}

void MessagesController::p_queue(const MessageQueueItemPtr& item)
{
    m_queue.append(item);
    updateQueueStatusColors();
}

void MessagesController::p_sendCw(qint64 id)
{
    const QString text = getCwMessage(id);
    p_queue(getCWMessageItem(text, id, true));
    // While the paddle break state is not 0 the item only waits; a later call of unqueueMessage
    // starts it.
    if (!m_cw || m_cw->paddleBreakState() == 0)
        unqueueMessage();
}

void MessagesController::p_sendVoice(qint64 id)
{
    const int cfg = p_config();
    // Works out the radio the item will go to, as unqueueMessage does later, because one radio may
    // use a recorder and the other speech synthesis.
    int r = cfg == 0 ? p_transmitRadio() : 0;
    if (id == 53) {
        r = 1 - r;
    } else if (cfg == 0) {
        if (id == 10) {
            r = p_keyboardFocus() == 1 ? 0 : 1;
        } else if (id == -6 || id == 1 || id == 52) {
            if (is2T2RRunAndPounce()) {
                if (r == 0 && p_submode(0) == 1)
                    r = 1;
                else if (r == 1 && p_submode(1) == 1)
                    r = 0;
            }
        } else {
            r = p_keyboardFocus() == 1 ? 1 : 0;
        }
    }
    VoiceKeyerOutput* keyer = p_voiceKeyer(r);
    if (keyer && keyer->isDVR())
        p_sendDvr(id, r);
    else
        p_sendSpeech(id, r);
}

void MessagesController::p_sendDvr(qint64 id, int radio)
{
    Q_UNUSED(radio);
    qint64 play = 0;
    // This identifier has no recording but does log the QSO, so it passes through the queue with
    // nothing to play. Any other identifier without a key, or whose memory is 0, is dropped here.
    if (id == -1) {
        play = -1;
    } else {
        const QString key = MessageIds::dvrKey(id);
        if (key.isEmpty())
            return;
        play = settings().integer(key);
        if (play == 0)
            return;
    }
    auto item = std::make_shared<MessageQueueItem>();
    item->messageID = id;
    item->playID = play;
    item->qsoMode = 1;
    // A recording cannot carry the leading space that separates chained texts, so a flag asks for
    // the pause.
    item->prependPause = !m_queue.isEmpty();
    item->keyboardFocus = p_keyboardFocus();
    p_queue(item);
    unqueueMessage();
}

void MessagesController::p_sendSpeech(qint64 id, int radio)
{
    const QString text = prepareText(id, 1);
    VoiceKeyerOutput* transmitKeyer = p_voiceKeyer(p_transmitRadio());
    const bool pad = !m_queue.isEmpty() || (!p_practiceOn() && transmitKeyer && transmitKeyer->isPlaying());
    auto item = std::make_shared<MessageQueueItem>();
    item->message = pad ? QStringLiteral(" ") + text : text;
    item->messageID = id;
    item->qsoMode = 1;
    item->keyboardFocus = p_keyboardFocus();
    p_queue(item);
    VoiceKeyerOutput* chosen = p_voiceKeyer(radio);
    // If the chosen keyer is speaking, the item stays queued and the end of that speech starts it.
    if (!chosen || !chosen->isPlaying())
        unqueueMessage();
}

void MessagesController::p_sendData(qint64 id, int mode)
{
    const QString text = prepareText(id, mode);
    auto item = std::make_shared<MessageQueueItem>();
    item->message = text;
    item->messageID = id;
    item->qsoMode = mode;
    item->keyboardFocus = p_keyboardFocus();
    p_queue(item);
    if (!m_radio || !m_radio->dataIsPlaying())
        unqueueMessage();
}

void MessagesController::sendQtc(const QString& text)
{
    if (text.isEmpty())
        return;
    // QTC text does not pass through sendMessage, so it is not dropped while busy and leaves
    // beacon and alternating modes alone. Data modes send nothing.
    const int mode = currentMode(MessageIds::QtcText);
    if (mode == 1) {
        VoiceKeyerOutput* keyer = p_voiceKeyer(p_transmitRadio());
        // Free text can only be spoken by synthesis; a recorder has no memory for it.
        if (!keyer || !keyer->isVoiceSynth() || keyer->isDVR())
            return;
        auto item = std::make_shared<MessageQueueItem>();
        item->message = expandSentCallToken(text);
        item->messageID = MessageIds::QtcText;
        item->qsoMode = 1;
        item->keyboardFocus = p_keyboardFocus();
        p_queue(item);
        unqueueMessage();
    } else if (mode == 0) {
        p_queue(getCWMessageItem(text, MessageIds::QtcText, true));
        unqueueMessage();
    }
}

// ---- starting items -------------------------------------------------------------------------

void MessagesController::unqueueMessage()
{
    // Starts the first waiting item if nothing is playing and none is current; otherwise it only
    // refreshes the colours. That is why each request and each end can simply call it.
    if (m_queue.isEmpty()) {
        updateQueueStatusColors();
        return;
    }
    if (!p_practiceOn()) {
        if ((m_cw && m_cw->cwMessageIsPlaying()) ||
            (m_radio &&
             (m_radio->dvrIsPlaying() || m_radio->voicesynthIsPlaying() || m_radio->dataIsPlaying()))) {
            updateQueueStatusColors();
            return;
        }
    } else if (m_practice->isTransmitting()) {
        updateQueueStatusColors();
        return;
    }
    updateQueueStatusColors();
    // The outputs may be silent while an item is still in flight, for example during a call-again
    // delay, so this test is needed besides the ones above.
    if (m_current)
        return;
    // The item is current but also stays in the queue until p_handOver removes it, so code called
    // in between sees it in both places.
    const MessageQueueItemPtr item = m_queue.first();
    m_current = item;
    const qint64 id = item->messageID;
    const int cfg = p_config();

    // Transmit radio (two transmitters).
    if (cfg == 0 && m_radio) {
        const int t = m_radio->whichRadioIsTransmit();
        if (id == 53) {
            bool change = true;
            if (m_cqMode != 1 && settings().boolean(QStringLiteral("Enable2BSIQAudioRouting"))) {
                if (!(m_radio->listeningOnRadio1() && m_radio->listeningOnRadio2()))
                    change = (t == 0 && p_keyboardFocus() == 1) || (t == 1 && p_keyboardFocus() == 0);
            }
            if (change)
                m_radio->changeTransmitRadio(1 - t);
            // Set after the radio choice, which reads the old mode. A first CQ under split audio,
            // heard on one radio only, with transmit and keyboard both on 0 stays on radio 0; the
            // next one, with the mode on, changes over.
            setCQMode(1);
        } else if (id == 52 || id == 1) {
            if (is2T2RRunAndPounce()) {
                if (t == 0 && p_submode(0) == 1)
                    m_radio->changeTransmitRadio(1);
                else if (t == 1 && p_submode(1) == 1)
                    m_radio->changeTransmitRadio(0);
            }
        } else if (id == 10) {
            const int want = item->keyboardFocus == 1 ? 0 : 1;
            if (t != want)
                m_radio->changeTransmitRadio(want);
        } else if (id != -6) {
            const int want = item->keyboardFocus == 1 ? 1 : 0;
            if (t != want) {
                m_radio->changeTransmitRadio(want);
                // The space was to part this text from an earlier one, but on the other radio
                // nothing precedes it. A text of a single space is left alone.
                if (item->message.startsWith(u' ') && item->message.size() >= 2)
                    item->message.remove(0, 1);
            }
        }
    } else if (id == 53) {
        setCQMode(1);
    }

    double delay = 0;
    // The call-again text is built at the start, not when queued, and an abort left from an
    // earlier stop is cleared. It is delayed only in configuration 0 with both radios running and
    // the item's radio in CW.
    if (id == MessageIds::CallAgain) {
        shouldAbortDelayedMessage = false;
        item->message = defineCallAgainMessage();
        const int focusRadio = item->keyboardFocus == 1 ? 1 : 0;
        if (cfg == 0 && m_radio && m_radio->qsoModeForRadio(focusRadio) == 0 && p_submode(0) == 0 &&
            p_submode(1) == 0)
            delay = callAgainDelay();
    }
    // Recorded after any change of radio above. The call correction below and the handling of the
    // end rely on it.
    item->radio = p_transmitRadio();
    item->delay = delay;
    setTransmitAudioRouting(item);
    p_correctCall(item);
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    // Before the handover, which puts the serial into the text.
    if (l && MessageIds::definesSentSerial(id))
        p->defineSentSerial();
    item->shouldLog = willLog(item);
    emit itemStarted(item);
    p_handOver(item);
    // Logs here in configuration 0 or when delayed logging is off; didEndTransmittingMessage
    // covers configurations 1 and 2 otherwise. The conditions exclude each other, so one message
    // does not log twice. With configuration 1 and the setting off, the QSO is logged at the end.
    if (item->shouldLog && l && (cfg == 0 || settings().boolean(QStringLiteral("DoNotDelayLogging"))))
        p->logQsoForTransmitFocus();
}

void MessagesController::p_startDelayed(const MessageQueueItemPtr& item, std::function<void()> start)
{
    updateQueueStatusColors();
    Clock::shared().singleShot(item->delay, this, [this, item, start = std::move(start)] {
        // A stop cannot cancel this timer, so stopTransmitting raises the flag instead and the
        // callback uses it up. The capture keeps the item alive until then.
        if (shouldAbortDelayedMessage) {
            shouldAbortDelayedMessage = false;
            return;
        }
        // A delay of 0 shows that no timer is pending any more, both to the colours and to
        // stopTransmitting.
        item->delay = 0;
        updateQueueStatusColors();
        start();
    });
}

void MessagesController::p_handOver(const MessageQueueItemPtr& item)
{
    m_queue.removeOne(item);
    item->message = expandSentSerialToken(item);
    // In practice the simulator takes items of every mode, and no radio or keyer is used.
    if (p_practiceOn()) {
        auto start = [this, item] { m_practice->transmitMessage(item); };
        if (item->delay > 0)
            p_startDelayed(item, start);
        else
            start();
        return;
    }
    if (item->qsoMode == 2 || item->qsoMode == 3) {
        // Remembered before playing starts, because the end notification brings no item and
        // p_radioEnd looks here.
        m_dataItem = item;
        if (m_radio)
            m_radio->playDataMessage(item);
        return;
    }
    if (item->qsoMode == 1) {
        // Any value but 0 belongs to the recorder, including -1 for nothing to play.
        if (item->playID != 0) {
            m_dvrItem = item;
            if (m_radio)
                m_radio->playDVRMessage(item);
            return;
        }
        if (VoiceKeyerOutput* keyer = p_voiceKeyer(p_transmitRadio()))
            keyer->handleMessage(item);
        return;
    }
    if (item->qsoMode != 0)
        return;
    // CW that the keyer cannot send goes out by the data path if the decode window is visible. Its
    // end then arrives as a data end, hence m_dataItem.
    if (m_cw && !m_cw->canSendCW() && m_app && m_app->textDecodeWindowIsVisible()) {
        m_dataItem = item;
        if (m_radio)
            m_radio->playDataMessage(item);
        return;
    }
    auto start = [this, item] {
        if (item->message.isEmpty())
            item->message = QStringLiteral("|");
        if (m_cw)
            m_cw->sendMessageString(item);
        if (OperatingPosition* p = position())
            p->setDidSendUnstackQsoMessage(item->messageID == MessageIds::Unstack);
    };
    if (item->delay > 0) {
        p_startDelayed(item, start);
    } else {
        if (m_cw)
            m_cw->sendMessageString(item);
        if (OperatingPosition* p = position())
            p->setDidSendUnstackQsoMessage(item->messageID == MessageIds::Unstack);
    }
}

// Puts the call in front of a logging message when the entry line has changed since the call was
// sent. If A was sent and the line now holds B, "TU" becomes "B TU", or "[B], TU" for speech.
// Pounce messages are left alone, and so is the text when either call is empty.
void MessagesController::p_correctCall(const MessageQueueItemPtr& item)
{
    if (!settings().boolean(QStringLiteral("CorrectMode")))
        return;
    const int cfg = p_config();
    if ((cfg == 1 || cfg == 2) && p_transmitFocus() == 1)
        return;
    if (cfg == 0 && p_submode(int(item->radio)) == 1)
        return;
    if (!MessageIds::willLog(item->messageID))
        return;
    QsoEntryController* line = p_lineForRadio(int(item->radio));
    const QString call = line ? line->hisCall() : QString();
    const QString sent = m_sentCall[item->radio == 1 ? 1 : 0];
    if (call.isEmpty() || sent.isEmpty() || call == sent)
        return;
    VoiceKeyerOutput* keyer = p_voiceKeyer(p_transmitRadio());
    if (item->qsoMode == 1 && keyer && keyer->isVoiceSynth() && !keyer->isDVR())
        item->message = QStringLiteral("[%1], %2").arg(call, item->message);
    else
        item->message = QStringLiteral("%1 %2").arg(call, item->message);
}

// ---- ends -----------------------------------------------------------------------------------

void MessagesController::p_radioEnd(const QString& kind)
{
    MessageQueueItemPtr item;
    bool refused = false;
    if (kind == u"DVR") {
        // Taken and cleared together, so a second notification finds no item and cannot log or
        // count the message again.
        item = m_dvrItem;
        m_dvrItem.reset();
        // Must be read before the flags are cleared. A flag already off at the end means that the
        // radio did not play the message.
        refused = m_radio && !m_radio->dvrIsPlaying();
        if (m_radio)
            m_radio->clearPlayingFlags(true, false, false);
    } else if (kind == u"Data") {
        item = m_dataItem;
        m_dataItem.reset();
        refused = m_radio && !m_radio->dataIsPlaying();
        if (m_radio)
            m_radio->clearPlayingFlags(false, false, true);
    } else {
        // Speech items are not remembered separately; the current item serves if it is a voice
        // item.
        item = m_current && m_current->qsoMode == 1 ? m_current : nullptr;
        if (m_radio)
            m_radio->clearPlayingFlags(false, true, false);
    }
    if (refused && item) {
        const QString reason = m_radio ? m_radio->refusalReason(int(item->qsoMode)) : QString();
        StatusLog::shared().informUser(QStringLiteral("Message %1 was not sent%2")
                                           .arg(item->messageID)
                                           .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason),
                                       false);
    }
    // A refused message ends like any other, so the queue goes on.
    didEndTransmittingMessage(item);
}

void MessagesController::didEndTransmittingMessage(const MessageQueueItemPtr& item)
{
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    const int cfg = p_config();
    if (item && l && !settings().boolean(QStringLiteral("DoNotDelayLogging")) && item->shouldLog &&
        (cfg == 1 || cfg == 2))
        p->logQsoForTransmitFocus();
    // Counts message -6 and any message whose Morse label contains CQ in capitals, whatever mode
    // it was sent in.
    if (item && l &&
        (item->messageID == -6 ||
         morseMessageForMessageID(item->messageID).label.contains(QStringLiteral("CQ"))))
        l->bumpCQCount();
    // Last, because it may start the next item and replace m_current.
    p_endCQModes(item);
}

void MessagesController::p_plainEnd()
{
    // The order matters: unqueueMessage starts nothing while an item is current, and the receive
    // routing must be settled before a new item sets its own. With items waiting, the routing call
    // changes nothing.
    m_current.reset();
    setReceiveAudioRouting();
    unqueueMessage();
}

void MessagesController::cacheSentCall(const QString& call, int radio)
{
    m_sentCall[radio == 1 ? 1 : 0] = call;
}

void MessagesController::winkeyerDidEndSendingHisCall(const QString& call)
{
    cacheSentCall(call, p_transmitRadio());
}

void MessagesController::toggleTransmitRadio()
{
    if (m_radio)
        m_radio->changeTransmitRadio(1 - m_radio->whichRadioIsTransmit());
}

// ---- stop -----------------------------------------------------------------------------------

void MessagesController::stopTransmitting()
{
    // Read before m_current is reset below. A delay above 0 means a timer may still fire, and the
    // flag makes its callback do nothing.
    shouldAbortDelayedMessage = m_current && m_current->delay > 0;
    m_cqModeColor = plainColor();
    if (m_practice)
        m_practice->stopTransmitting();
    for (VoiceKeyerOutput* keyer : m_voice)
        if (keyer)
            keyer->stopSpeaking();
    // This and the paddle state are read before the keyer is stopped, since stopping may change
    // both.
    const bool wasKeying =
        (m_cw && m_cw->cwMessageIsPlaying()) || (m_radio && m_radio->radio1IsTransmitting());
    const int paddle = m_cw ? m_cw->paddleBreakState() : 0;
    if (m_cw)
        m_cw->stopSending();
    // With paddle state 1 the radio is left transmitting; only the keyer's own message stops.
    if (paddle != 1 && m_radio)
        m_radio->stopTransmitting();
    // Lets the transmit tail run out after interrupted keying. Configuration 0 does not wait.
    if (wasKeying && p_config() != 0 && settings().boolean(QStringLiteral("WKPTTEnable")) && m_tailWait)
        m_tailWait(int(settings().integer(QStringLiteral("WKPTTTailTime"))));
    m_keepAudioRouting = -1;
    // The queue must be empty and the current item gone before the routing call, which does
    // nothing while items wait.
    m_queue.clear();
    m_current.reset();
    setReceiveAudioRouting();
    turnOffAlternatingCQ();
    // Paused, not turned off, so the CQ key can resume the beacon after a stop.
    pauseBeaconCQ();
    // An end notification arriving late then carries no item, so it neither logs nor counts
    // anything.
    m_dataItem.reset();
    m_dvrItem.reset();
    if (m_radio)
        m_radio->clearPlayingFlags(true, true, true);
    // Both lines start their magic message sequence afresh, as the interrupted message may have
    // been part of it.
    if (OperatingPosition* p = position()) {
        if (QsoEntryController* run = p->entryControllerForRun())
            run->resetMagicMessagePhase();
        if (QsoEntryController* pounce = p->entryControllerForPounce())
            pounce->resetMagicMessagePhase();
    }
    m_radioColor = {plainColor(), plainColor()};
    emit queueStatusColorsChanged();
}
