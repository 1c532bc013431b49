/*
 * Keys one message of the engine at a time through the current keyer and hands the finished item
 * back. sendMessageString stores the item, a leading star first runs the type-ahead over the call,
 * and p_keyRest then keys the remainder whole or by character. The keyer's reports drive each
 * further step, and p_endMessage is the ordinary way out, while stopSending drops the item without
 * a word to the engine. The stored item decides whether a report still counts. Speeds live in the
 * settings, and observers pass their changes to the keyer.
 */
#include "messages/MorseKeyerController.h"
#include "entry/OperatingPosition.h"
#include "messages/CallForStar.h"

#include <QLoggingCategory>

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "platform/AlertPresenter.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/YcccSo2rController.h"

Q_LOGGING_CATEGORY(lcKeyer, "quorvellogger.keyer")

namespace {
// The call as the type-ahead last saw it, for the call alignment. Main thread only.
QString g_rememberedCall;
qsizetype g_rememberedLength = 0;

UserDefaults& settings()
{
    return UserDefaults::standard();
}

const QString kRadio1Speed = QStringLiteral("WKRadio1Speed");
const QString kRadio2Speed = QStringLiteral("WKRadio2Speed");
const QString kEnabled = QStringLiteral("WinKeyerIsEnabled");
} // namespace

MorseKeyerController::MorseKeyerController(QObject* parent) : QObject(parent)
{
    // A capacity hint only; a longer call still makes the string grow.
    m_hisCallAsSent.reserve(14);
}

MorseKeyerController::~MorseKeyerController()
{
    // The observers' lambdas capture this object, so they have to be gone before its members are
    // destroyed. The delegate is cleared only while it is still this object, so that another
    // delegate set meanwhile keeps its place.
    p_stopObservingSpeeds();
    if (m_keyer && m_keyer->keyerDelegate() == this)
        m_keyer->setKeyerDelegate(nullptr);
}

MorseKeyerController* MorseKeyerController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<MorseKeyerController>(kDeviceName,
                                                                                  &MorseKeyerController::make);
}

std::unique_ptr<ExternalDevice> MorseKeyerController::make(const QString&)
{
    return std::make_unique<MorseKeyerController>();
}

QVariantMap MorseKeyerController::defaults()
{
    // The keyer starts disabled and its port is "None", which openWinKeyer treats as no port
    // chosen.
    return {
        {"WKPortName", QStringLiteral("None")},
        {"WinKeyerIsEnabled", false},
        {"WKDisablePaddleWatchdog", false},
        {"WKPaddleEchoback", false},
        {"WKKeyMode", QStringLiteral("Iambic A")},
        {"WKPaddleSwap", false},
        {"WKSerialEchoback", true},
        {"WKAutospace", false},
        {"WKContestSpacing", true},
        {"WKRadio1Speed", 30}, // WPM of radio 1 (two transmitters) or the run line (one)
        {"WKRadio2Speed", 30}, // radio 2, or the pounce line
        {"WKSpeedBumpStepSize", 1},
        {"WKPaddleOnlySidetone", true},
        {"WKSidetoneFrequency", QStringLiteral("400 Hz")},
        {"WKWeighting", 0}, // offset from 50
        {"WKPTTLeadTime", 0}, // milliseconds
        {"WKPTTTailTime", 10},
        {"WKSpeedPotMinimum", 13},
        {"WKSpeedPotRange", 32},
        {"WKFirstExtension", 0},
        {"WKKeyingCompensation", 0},
        {"WKFarnsworthSpeed", 10},
        {"WKPaddleSwitchpoint", 50},
        {"WKEnableDitDahMemory", true},
        {"WKRatioAsByte", 50},
        {"WKDitDahPriority", QStringLiteral("Normal")},
        {"WKPaddleHang", QStringLiteral("1.0")},
        {"WKKeyOut1Enable", true},
        {"WKKeyOut2Enable", false},
        {"WKSidetoneEnable", true},
        {"WKPTTEnable", false},
        {"WKHSCWSpeed", QStringLiteral("1000 lpm")},
    };
}

void MorseKeyerController::registerDefaults()
{
    settings().registerDefaults(defaults());
}

// Replaces the WinKeyer and makes the new one current only when nothing, or the old WinKeyer, was
// current. An SO2R keyer in use therefore stays in use.
void MorseKeyerController::setWinKeyer(WinKeyerControl* winKeyer)
{
    // Has to be worked out before m_winKeyer changes, because the comparison is with the old
    // WinKeyer.
    const bool wasCurrent = m_keyer == nullptr || m_keyer == m_winKeyer;
    if (m_winKeyer && m_winKeyer->keyerDelegate() == this)
        m_winKeyer->setKeyerDelegate(nullptr);
    m_winKeyer = winKeyer;
    if (wasCurrent) {
        // p_observeSpeeds returns at once while observing, so stopping first is what makes it read
        // the last speeds afresh.
        p_stopObservingSpeeds();
        m_keyer = winKeyer;
        m_keyerType = 0;
        if (m_keyer)
            m_keyer->setKeyerDelegate(this);
        p_observeSpeeds();
    }
}

// ---- speeds --------------------------------------------------------------------------------

bool MorseKeyerController::p_twoTransmitters() const
{
    // Configuration 0 is the one with two transmitters; with any other value the entry line that
    // transmits picks the speed.
    return settings().integer(QStringLiteral("RadioConfiguration")) == 0;
}

// Without an engine or a position the answer is 0, which makes speedKeyInUse choose the first
// speed.
int MorseKeyerController::p_transmitFocus() const
{
    OperatingPosition* p = m_engine ? m_engine->position() : nullptr;
    Log* l = p ? &p->log() : nullptr;
    return l ? int(p->transmitFocus()) : 0;
}

QString MorseKeyerController::speedKeyInUse() const
{
    // With two transmitters any radio other than 0 takes the second key, so a key is always found.
    // With one, a focus other than 0 or 1 gives an empty key, which callers have to check before
    // they read or write a setting.
    if (p_twoTransmitters()) {
        const int radio = m_transmitRadio ? m_transmitRadio() : 0;
        return radio == 0 ? kRadio1Speed : kRadio2Speed;
    }
    switch (p_transmitFocus()) {
    case 0:
        return kRadio1Speed;
    case 1:
        return kRadio2Speed;
    default:
        return {};
    }
}

void MorseKeyerController::p_observeSpeeds()
{
    if (m_observing)
        return;
    m_observing = true;
    // The starting values let p_speedChanged tell a real change from a notification that repeats
    // the speed in force.
    m_lastSpeed[0] = settings().integer(kRadio1Speed);
    m_lastSpeed[1] = settings().integer(kRadio2Speed);
    // Both observers are registered under m_speedObserver, so one removeObserver call takes them
    // off together.
    settings().observe(kRadio1Speed, &m_speedObserver, [this](const QVariant& v) { p_speedChanged(0, v); });
    settings().observe(kRadio2Speed, &m_speedObserver, [this](const QVariant& v) { p_speedChanged(1, v); });
}

void MorseKeyerController::p_stopObservingSpeeds()
{
    if (!m_observing)
        return;
    m_observing = false;
    settings().removeObserver(&m_speedObserver);
}

void MorseKeyerController::p_speedChanged(int radio, const QVariant& value)
{
    // The new value is stored before it is acted on. With 30 stored, a notification of 30 ends
    // here, while one of 32 goes on to changeSpeed.
    const qint64 now = value.toLongLong();
    const qint64 before = m_lastSpeed[radio];
    m_lastSpeed[radio] = now;
    if (now != before)
        changeSpeed(radio);
}

// Passes a changed setting to the keyer only if it belongs to the radio or line in use. With radio
// 0 transmitting, a new "WKRadio2Speed" stays in the settings and the keyer is left alone.
void MorseKeyerController::changeSpeed(int radio)
{
    const QString key = speedKeyInUse();
    if (key.isEmpty() || key != (radio == 0 ? kRadio1Speed : kRadio2Speed))
        return;
    const qint64 speed = settings().integer(key);
    if (m_keyer)
        m_keyer->setSpeed(speed);
    // The WinKeyer's weight follows the speed even while an SO2R keyer is the current one.
    if (m_winKeyer)
        m_winKeyer->updateWeight(speed);
}

void MorseKeyerController::changeRadioSpeed(int radio, int wordsPerMinute)
{
    if (OperatingPosition* l = m_engine ? m_engine->position() : nullptr) {
        // A speed saved while a spotted station's speed was in force goes back to the line.
        const QVariant enabled = l->property("pounceWordsPerMinuteEnabled");
        // A missing tag converts to 0, which counts as nothing saved; a position without the
        // enabled property gives an invalid value and is passed over as well.
        const int saved = l->property("pounceWordsPerMinuteTag").toInt();
        if (enabled.isValid() && !enabled.toBool() && saved != 0) {
            settings().setInteger(kRadio2Speed, saved);
            // Marks the saved speed as put back, so the next call does not write it over a speed
            // chosen since.
            l->setProperty("pounceWordsPerMinuteEnabled", true);
            l->setProperty("pounceWordsPerMinuteTextColor", QVariant());
        }
    }
    // No speed (no log to say which line transmits): the keyer keeps its speed, rather than
    // falling to the bottom of its range and storing that.
    if (wordsPerMinute > 0) {
        if (m_keyer)
            m_keyer->setSpeed(wordsPerMinute);
        if (m_winKeyer)
            m_winKeyer->updateWeight(wordsPerMinute);
    }
    // The outputs are switched even when no speed was given. Radio 0 gets the first output alone
    // and radio 1 the second alone; any other number turns both off.
    if (m_keyer && m_keyer->canEnableKeyOutputs())
        m_keyer->enableKeyOutputs(radio == 0, radio == 1);
}

// Takes the speed as given, without asking which key is in use, and writes no setting itself.
void MorseKeyerController::setKeyerSpeed(int wordsPerMinute)
{
    if (m_keyer)
        m_keyer->setSpeed(wordsPerMinute);
    if (m_winKeyer)
        m_winKeyer->updateWeight(wordsPerMinute);
}

void MorseKeyerController::incrementSpeed()
{
    // The step is added to the stored speed, not to one asked of the keyer, and stops at 99: 98
    // with a step of 5 gives 99. Without a key in use the sum starts from 0. The setting is not
    // written here; updateSpeedPreferenceValue does that when the keyer calls it.
    const QString key = speedKeyInUse();
    const qint64 speed = key.isEmpty() ? 0 : settings().integer(key);
    if (m_keyer)
        m_keyer->setSpeed(qMin<qint64>(99, speed + settings().integer(QStringLiteral("WKSpeedBumpStepSize"))));
}

void MorseKeyerController::decrementSpeed()
{
    // The mirror of incrementSpeed with a floor of 5: a stored 6 with a step of 2 gives 4, and 5
    // is sent.
    const QString key = speedKeyInUse();
    const qint64 speed = key.isEmpty() ? 0 : settings().integer(key);
    if (m_keyer)
        m_keyer->setSpeed(qMax<qint64>(5, speed - settings().integer(QStringLiteral("WKSpeedBumpStepSize"))));
}

void MorseKeyerController::updateSpeedPreferenceValue(qint64 wordsPerMinute)
{
    // The speed is stored under the key in use at the moment of the report; with no such key it is
    // dropped rather than filed under the wrong line.
    const QString key = speedKeyInUse();
    if (!key.isEmpty())
        settings().setInteger(key, wordsPerMinute);
}

// ---- tuning --------------------------------------------------------------------------------

void MorseKeyerController::p_setTuneState(int state)
{
    // The signal goes out even when the state stays the same, as when stopSending sets 0 while
    // nothing is being tuned.
    m_tuneState = state;
    emit tuneStateChanged(state);
}

void MorseKeyerController::keyDown()
{
    // A toggle: the state flips first, and the new state is what the keyer is told. It flips
    // without a keyer too.
    p_setTuneState(m_tuneState == 0 ? 1 : 0);
    if (m_keyer)
        m_keyer->tune(m_tuneState);
}

void MorseKeyerController::pttEnable()
{
    // A repeated enable sends no second tune command and no second signal; pttDisable does the
    // same for its side.
    if (m_tuneState == 1)
        return;
    p_setTuneState(1);
    if (m_keyer)
        m_keyer->tune(1);
}

void MorseKeyerController::pttDisable()
{
    if (m_tuneState == 0)
        return;
    p_setTuneState(0);
    if (m_keyer)
        m_keyer->tune(0);
}

// ---- keying --------------------------------------------------------------------------------

bool MorseKeyerController::canSendCW(bool alert) const
{
    bool can;
    // The box setting is looked at first, then the mini setting, and the WinKeyer's own flag
    // counts only when the box keyer is off. With the box keyer on, the mini off and no
    // availability provider, the answer is false. An enabled keyer may still have no open device,
    // so sendMessageString asks isReadyToKey as well.
    if (settings().boolean(QStringLiteral("UseYcccSo2rBoxKeyer")))
        can = settings().boolean(QStringLiteral("UseSo2rMiniInsteadOfBox"))
                  ? settings().boolean(QStringLiteral("MiniIsEnabled"))
                  : (m_boxAvailable && m_boxAvailable());
    else
        can = settings().boolean(kEnabled);
    // The engine's query passes false and so gets an answer without a dialog.
    if (!can && alert) {
        Alert a;
        a.messageText = QStringLiteral("Cannot send CW");
        a.informativeText = QStringLiteral("You need to enable an external keyer.");
        AlertPresenter::shared().runModal(a);
    }
    return can;
}

QString MorseKeyerController::p_keyable(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    // keyableByte gives 0 for a character without a Morse form; otherwise the byte it returns, not
    // the original character, goes into the result.
    for (const QChar c : text) {
        if (MorseKeyer::keyableByte(c))
            out.append(QChar::fromLatin1(MorseKeyer::keyableByte(c)));
        else
            qCWarning(lcKeyer, "Not keyed: character U+%04X cannot be sent in Morse", unsigned(c.unicode()));
    }
    return out;
}

void MorseKeyerController::sendMessageString(const MessageQueueItemPtr& item)
{
    // Stored before the checks, because p_endMessage hands this member back to the engine; a
    // refused message is thus still reported as ended and does not hold up the queue.
    m_queueItem = item;
    if (!item || item->message.isEmpty() || !canSendCW(true)) {
        p_endMessage();
        return;
    }
    if (!m_keyer || !m_keyer->isReadyToKey()) {
        // The keyer is enabled but its device is not open (still opening, or lost).
        StatusLog::shared().informUser(QStringLiteral("CW not sent: the keyer is not ready."), false);
        p_endMessage();
        return;
    }
    m_paddleBreakState = 0;
    m_message = item->message.toUpper();
    m_cwMessageIsPlaying = true;
    emit keyingStateChanged();
    // A leading star means the call may still be typed while it is keyed. "*5NN" loses its star
    // here, the type-ahead sends the call, and "5NN" follows through p_keyRest.
    if (m_message.startsWith(u'*')) {
        m_message.remove(0, 1);
        m_typeAheadIsActive = true;
        p_startTypeAhead();
        return;
    }
    p_keyRest();
}

void MorseKeyerController::p_keyRest()
{
    // Stars left in the text take the call as it stands now, all from one lookup, and the engine
    // is told which call went out on the item's radio.
    if (m_message.contains(u'*')) {
        const QString call = m_engine ? callForStar(m_engine, *m_queueItem) : QString();
        if (!call.isEmpty()) {
            m_message.replace(u'*', call.toUpper());
            if (m_engine)
                m_engine->cacheSentCall(call, int(m_queueItem->radio));
        }
    }
    // Filtering comes after the call is put in, so characters of the call that cannot be keyed are
    // dropped too.
    m_message = p_keyable(m_message);
    // With nothing to key there would be no report from the keyer, so the message has to be ended
    // here.
    if (m_message.isEmpty()) {
        p_endMessage();
        return;
    }
    // A keyer of type 2, or one that cannot take a whole message, gets one character for each
    // didSendCharacter report.
    if (m_keyerType == 2 || !m_keyer->canSendMessage()) {
        m_keyingByCharacter = true;
        m_nextMessageCharacterIndex = 0;
        p_sendNextMessageCharacter();
    } else {
        m_keyer->sendMessage(m_message);
    }
}

void MorseKeyerController::p_sendNextMessageCharacter()
{
    // The index moves on before the character is handed over, so a report arriving during
    // sendCharacter finds the next one. "AB" takes three calls: two send, and the third ends the
    // message.
    if (m_nextMessageCharacterIndex < m_message.size()) {
        const QChar c = m_message.at(m_nextMessageCharacterIndex++);
        m_keyer->sendCharacter(c);
        return;
    }
    m_nextMessageCharacterIndex = 0;
    m_keyingByCharacter = false;
    p_endMessage();
}

void MorseKeyerController::p_endMessage()
{
    m_typeAheadIsActive = false;
    m_keyingByCharacter = false;
    // The item is taken out and the flags are cleared before the engine is told, so that a new
    // sendMessageString made from within that call is not wiped out afterwards.
    MessageQueueItemPtr item = std::move(m_queueItem);
    m_queueItem.reset();
    m_cwMessageIsPlaying = false;
    emit keyingStateChanged();
    if (m_engine)
        m_engine->didEndTransmittingMessage(item);
}

void MorseKeyerController::p_startTypeAhead()
{
    // Index, remembered call and sent text all start empty, otherwise the first alignment would
    // compare with the call of an earlier message.
    m_nextHisCallCharacterIndex = 0;
    g_rememberedCall.clear();
    g_rememberedLength = 0;
    m_hisCallAsSent.clear();
    m_typeAheadIsActive = true;
    p_typeAheadStep();
}

void MorseKeyerController::p_typeAheadStep()
{
    OperatingPosition* p = m_engine ? m_engine->position() : nullptr;
    Log* l = p ? &p->log() : nullptr;
    // The call is read again for each character, which is how letters typed after keying began
    // still go out.
    QString call = l ? p->hisCallToSend() : QString();
    p_callAlignment(call);
    if (settings().boolean(QStringLiteral("DoNotSendQMark")))
        call.remove(u'?');
    // Characters that cannot be keyed are stepped over at once, since no report would come for
    // them.
    while (m_nextHisCallCharacterIndex < call.size() &&
           !MorseKeyer::keyableByte(call.at(m_nextHisCallCharacterIndex))) {
        qCWarning(lcKeyer, "Not keyed: character U+%04X of the call cannot be sent in Morse",
                  unsigned(call.at(m_nextHisCallCharacterIndex).unicode()));
        ++m_nextHisCallCharacterIndex;
    }
    if (m_nextHisCallCharacterIndex < call.size()) {
        const QChar c = QChar::fromLatin1(MorseKeyer::keyableByte(call.at(m_nextHisCallCharacterIndex++)));
        // Records the byte that was really keyed, which may differ from the typed character; the
        // engine gets this text at the end.
        m_hisCallAsSent.append(c);
        m_keyer->sendCharacter(c);
        return;
    }
    // The call is out: the engine learns what was really keyed before the message goes on.
    m_typeAheadIsActive = false;
    if (m_engine)
        m_engine->winkeyerDidEndSendingHisCall(m_hisCallAsSent);
    // p_keyRest uses the item without a check of its own, so it must not be reached once the
    // engine's handling has led to a stop.
    if (!m_queueItem)
        return; // stopped meanwhile
    if (!m_message.isEmpty())
        p_keyRest();
    else
        p_endMessage();
}

// Moves the send index when the call was edited inside the part already sent. With "K1BC" and
// three characters out, a change to "K11BC" first differs at index 2 and is one longer, so the
// index goes from 3 to 4 and C is still next.
void MorseKeyerController::p_callAlignment(const QString& call)
{
    if (call.size() == g_rememberedLength)
        return;
    const QString before = g_rememberedCall;
    g_rememberedCall = call;
    g_rememberedLength = call.size();
    const qsizetype shorter = qMin(before.size(), call.size());
    qsizetype p = 0;
    while (p < shorter && before.at(p) == call.at(p))
        ++p;
    // Text added or cut at the end, or an edit at or beyond the index, leaves the sent part as it
    // was and needs no shift.
    if (p == shorter || p >= m_nextHisCallCharacterIndex)
        return;
    const qsizetype d = call.size() - before.size();
    // A shrink larger than the index leaves it alone instead of making it negative: three
    // characters fewer with an index of 2 changes nothing.
    if (d > 0)
        m_nextHisCallCharacterIndex += d;
    else if (m_nextHisCallCharacterIndex >= -d)
        m_nextHisCallCharacterIndex += d;
}

void MorseKeyerController::sendCharacter(QChar c)
{
    m_message.clear();
    m_nextMessageCharacterIndex = 0;
    m_nextHisCallCharacterIndex = 0;
    // Without this, the report for the single character would move an interrupted message on by
    // one.
    m_keyingByCharacter = false;
    if (!canSendCW(true) || !m_keyer)
        return;
    if (!MorseKeyer::keyableByte(c)) {
        qCWarning(lcKeyer, "Not keyed: character U+%04X cannot be sent in Morse", unsigned(c.unicode()));
        return;
    }
    m_keyer->sendCharacter(QChar::fromLatin1(MorseKeyer::keyableByte(c)));
}

void MorseKeyerController::stopSending()
{
    // The keyer is stopped first; once the item is reset below, late reports of sent characters or
    // messages find none and are ignored.
    if (m_keyer)
        m_keyer->stopSending();
    m_typeAheadIsActive = false;
    m_cwMessageIsPlaying = false;
    m_message.clear();
    m_nextMessageCharacterIndex = 0;
    m_nextHisCallCharacterIndex = 0;
    m_keyingByCharacter = false;
    m_hisCallAsSent.clear();
    g_rememberedLength = 0;
    p_setTuneState(0);
    m_queueItem.reset(); // the engine stops its own queue
    emit keyingStateChanged();
}

// ---- the keyer's reports -------------------------------------------------------------------

void MorseKeyerController::didSendCharacter()
{
    // Reports also follow keyboard characters, which have no item and nothing to continue.
    if (!m_queueItem)
        return;
    if (m_typeAheadIsActive)
        p_typeAheadStep();
    else if (m_keyingByCharacter)
        p_sendNextMessageCharacter();
}

void MorseKeyerController::didSendMessage()
{
    if (m_queueItem)
        p_endMessage();
}

void MorseKeyerController::didBeginPaddleBreak()
{
    m_paddleBreakState = 1;
    // The state is set at once for the engine to read, but the stop is queued, so the keyer's
    // report returns before anything calls back into the keyer. With this object as context, a
    // queued call is dropped if the object goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_escape)
                m_escape();
            else if (m_engine)
                m_engine->stopTransmitting();
        },
        Qt::QueuedConnection);
}

void MorseKeyerController::didEndPaddleBreak()
{
    m_paddleBreakState = 0;
    // The queued stop has often taken the item by now; only one still held is ended here.
    if (m_queueItem)
        p_endMessage();
}

void MorseKeyerController::didPressButton(int button)
{
    QMetaObject::invokeMethod(
        this,
        [this, button] {
            if (m_engine)
                m_engine->winkeyerDidButtonPress(button);
        },
        Qt::QueuedConnection);
}

void MorseKeyerController::keyerPortWasRemovedFromSystem(MorseKeyer* keyer)
{
    // The removal matters only for the WinKeyer in hand, and not during quit, where closing the
    // port is expected.
    if (m_appIsQuitting || keyer == nullptr || keyer != m_winKeyer)
        return;
    settings().setBool(kEnabled, false);
    // Nothing half-sent may be logged: the engine stops as for a paddle break.
    if (m_queueItem || m_cwMessageIsPlaying) {
        if (m_engine)
            m_engine->stopTransmitting();
        // The engine's stop may already have come back through stopSending; this covers the case
        // where it did not.
        if (m_queueItem)
            stopSending();
    }
    Alert a;
    a.messageText = QStringLiteral("The port being used by WinKeyer disappeared while in use.");
    a.informativeText = QStringLiteral("Perhaps the cable was unplugged or the device was turned off. Choose "
                                       "Enable in the Morse Keyers window after restoring the connection.");
    AlertPresenter::shared().runModal(a);
    // Written once more so that the keyer is disabled whatever was set while the alert was up.
    settings().setBool(kEnabled, false);
}

// ---- keyer choice and lifecycle ------------------------------------------------------------

void MorseKeyerController::followSo2rController(YcccSo2rController* so2r)
{
    if (m_so2r == so2r)
        return;
    if (m_so2r)
        disconnect(m_so2r, nullptr, this, nullptr);
    // A keyer of the controller let go is not kept: it goes with its controller.
    if (m_keyerType != 0)
        changeKeyer(nullptr);
    m_so2r = so2r;
    if (!so2r)
        return;
    // A guarded pointer, so the availability answer turns false once the controller is deleted.
    QPointer<YcccSo2rController> followed(so2r);
    m_boxAvailable = [followed] { return followed && followed->box()->isAvailable(); };
    connect(so2r, &YcccSo2rController::keyerChosen, this, [this](MorseKeyer* keyer) {
        // changeKeyer stops whatever is being sent, so a repeat of the current keyer is ignored,
        // and so is "no keyer" while the WinKeyer is already in use.
        if (keyer != m_keyer || (!keyer && m_keyerType != 0))
            changeKeyer(keyer);
    });
    connect(so2r, &QObject::destroyed, this, [this] {
        if (m_keyerType != 0)
            changeKeyer(nullptr);
    });
    // A keyer chosen before the connection was made sends no signal any more, so it is taken
    // directly.
    if (so2r->keyer() && so2r->keyer() != m_keyer)
        changeKeyer(so2r->keyer());
}

void MorseKeyerController::changeKeyer(MorseKeyer* keyer)
{
    // Comes before the swap so that the stop reaches the old keyer and not the new one.
    stopSending();
    p_stopObservingSpeeds();
    if (m_keyer && m_keyer->keyerDelegate() == this)
        m_keyer->setKeyerDelegate(nullptr);
    m_keyer = nullptr;
    if (keyer) {
        m_keyer = keyer;
        const QString name = keyer->keyerClassName();
        if (name == QLatin1String("YcccSo2rBoxKeyer"))
            m_keyerType = 2;
        else if (name == QLatin1String("YcccSo2rMiniKeyer"))
            m_keyerType = 1;
        else
            qCWarning(lcKeyer, "%s Unknown keyer class %s", "MorseKeyerController::changeKeyer",
                      qUtf8Printable(name));
    } else {
        m_keyer = m_winKeyer;
        m_keyerType = 0;
    }
    if (m_keyer)
        m_keyer->setKeyerDelegate(this);
    p_observeSpeeds();
}

void MorseKeyerController::openWinKeyer()
{
    if (!m_winKeyer)
        return;
    const QString port = settings().string(QStringLiteral("WKPortName"));
    // Clearing the flag keeps canSendCW from claiming a keyer that has no port; a failed open
    // below does the same.
    if (port.isEmpty() || port == QLatin1String("None")) {
        Alert a;
        a.messageText = QStringLiteral("Select a WinKeyer port other before Enabling.");
        AlertPresenter::shared().runModal(a);
        settings().setBool(kEnabled, false);
        return;
    }
    if (!m_winKeyer->openPortNamed(port))
        settings().setBool(kEnabled, false);
}

void MorseKeyerController::closeWinKeyer()
{
    if (m_winKeyer)
        m_winKeyer->close();
}

void MorseKeyerController::toggleEnable(bool on)
{
    // The flag is set before opening, because openWinKeyer clears it when the port is missing or
    // fails; the other order would turn it back on.
    settings().setBool(kEnabled, on);
    if (on)
        openWinKeyer();
    else
        closeWinKeyer();
}

void MorseKeyerController::sleep()
{
    // Saved before closing, as awake decides from this copy whether to open the port again.
    settings().setBool(QStringLiteral("KeyerIsConnectedAtSleep"), settings().boolean(kEnabled));
    closeWinKeyer();
}

void MorseKeyerController::awake()
{
    if (settings().boolean(QStringLiteral("KeyerIsConnectedAtSleep")))
        openWinKeyer();
}

void MorseKeyerController::quit()
{
    // Set before the port is closed, so that a removal reported from here on neither raises the
    // alert nor clears the flag that is saved below for reenable.
    m_appIsQuitting = true;
    stopSending();
    settings().setBool(QStringLiteral("KeyerIsConnectedAtQuit"), settings().boolean(kEnabled));
    closeWinKeyer();
    settings().setBool(QStringLiteral("MorseKeyerWindowIsOpenAtQuit"), m_windowVisible && m_windowVisible());
}

void MorseKeyerController::reenable()
{
    m_appIsQuitting = false;
    if (settings().boolean(QStringLiteral("KeyerIsConnectedAtQuit")))
        openWinKeyer();
}

void MorseKeyerController::reopenWindow()
{
    if (settings().boolean(QStringLiteral("MorseKeyerWindowIsOpenAtQuit")) && m_showWindow)
        m_showWindow();
}
