// Two-radio operation of the radio hub: transmit radio, sub-modes, swapping, stopping, PTT,
// the radio's recorder and encoder, power, bump and the sub receiver.
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}
// Returns the stored keyer speed itself, not the name of its setting. Radio 0 reads WKRadio1Speed,
// any other number WKRadio2Speed.
int speedKey(int radio)
{
    return int(
        settings().integer(radio == 0 ? QStringLiteral("WKRadio1Speed") : QStringLiteral("WKRadio2Speed")));
}
void alert(const QString& message, const QString& informative)
{
    Alert a;
    a.messageText = message;
    a.informativeText = informative;
    a.buttons = {QStringLiteral("OK")};
    AlertPresenter::shared().runModal(a);
}
} // namespace

// Makes radio r the transmitting one and brings the keyer, the two-radio switch and the log in
// line with it. What r means depends on the station setup: with config 0 it is honoured, with 1 or
// 2 the answer is always radio 0, and with any other value only the number is stored. The signal
// goes out in each case, even when the number stays the same.
void RadioController::changeTransmitRadio(int r)
{
    const int config = p_config();
    // Null when there is no log link or no open log, so one pointer test is enough further down.
    RadioLogSink* log = m_links.log && m_links.log->hasLog() ? m_links.log : nullptr;
    if (config == 0) {
        m_transmitRadio = r == 1 ? 1 : 0;
        transmittingOnRadio1 = m_transmitRadio == 0;
        transmittingOnRadio2 = m_transmitRadio == 1;
        if (m_links.keyer)
            m_links.keyer->changeRadioSpeed(m_transmitRadio, speedKey(m_transmitRadio));
        if (m_links.so2r)
            m_transmitRadio == 1 ? m_links.so2r->focusRadio2ForTransmit()
                                 : m_links.so2r->focusRadio1ForTransmit();
        if (log)
            log->setTransmitFocus(m_transmitRadio);
    } else if (config == 1 || config == 2) {
        // One transmitter: radio 0 always transmits, whatever number was asked for.
        m_transmitRadio = 0;
        if (m_links.so2r)
            m_links.so2r->focusRadio1ForTransmit();
        // Both speeds go to the keyer of radio 0, and the log's transmit focus decides which one.
        // Focus 1 sends WKRadio2Speed to radio 0; without a log, focus is -1 and the speed sent is
        // 0.
        const int focus = log ? log->transmitFocus() : -1;
        const int speed = focus == 0 ? speedKey(0) : focus == 1 ? speedKey(1) : 0;
        if (m_links.keyer)
            m_links.keyer->changeRadioSpeed(0, speed);
        // Repeats radio 0's frequencies and mode through the delegate methods, so that the log and
        // other listeners receive them again after the focus change.
        p_announceRadio0();
    } else {
        m_transmitRadio = r == 1 ? 1 : 0;
    }
    emit transmitRadioChanged(m_transmitRadio);
}

// Feeds the driver's present values into the same delegate methods a driver report uses.
void RadioController::p_announceRadio0()
{
    // Held as a QPointer because each report below can set off code that deletes the driver. The
    // pointer then turns null, which is why it is tested again before each further use.
    QPointer<Radio> r0 = m_radios[0];
    if (!r0)
        return;
    mainReceiveFrequencyDidChange(r0->mainReceiveFrequency(), r0);
    if (!r0)
        return;
    // The same band is passed as old and new, so this repeat does not look like a band change.
    const int band = RadioBands::bandForFrequency(r0->transmitFrequency());
    transmitFrequencyDidChange(r0->transmitFrequency(), r0, band, band);
    if (!r0)
        return;
    subReceiveFrequencyDidChange(r0->subReceiveFrequency(), r0);
    if (r0)
        modeDidChange(r0->radioMode(), r0);
}

// Stops messages first, while m_transmitRadio still names the radio they are going out on. With a
// single transmitter changeTransmitRadio keeps radio 0, but messages are stopped all the same.
void RadioController::toggleTransmitRadio()
{
    if (m_links.messages)
        m_links.messages->stopTransmitting();
    changeTransmitRadio(m_transmitRadio == 0 ? 1 : 0);
}

void RadioController::transmitRadio1()
{
    // Messages are stopped only when the transmit radio really has to move. Choosing the radio
    // that already transmits lets a message run on, though changeTransmitRadio still sends speed
    // and focus again.
    if (m_transmitRadio == 1 && m_links.messages)
        m_links.messages->stopTransmitting();
    changeTransmitRadio(0);
}

void RadioController::transmitRadio2()
{
    // The mirror of transmitRadio1: messages are stopped only if radio 0 is transmitting now.
    if (m_transmitRadio == 0 && m_links.messages)
        m_links.messages->stopTransmitting();
    changeTransmitRadio(1);
}

// With one transmitter only focus 0 matches. With two, the focus must equal the transmit radio, so
// focus 1 matches radio 1 and a focus of 2 matches neither. Without an open log the focus counts
// as 0, and any other setup always matches.
bool RadioController::keyboardFocusMatchesTransmitRadio() const
{
    const int config = p_config();
    const int focus = m_links.log && m_links.log->hasLog() ? m_links.log->keyboardFocus() : 0;
    if (config == 1 || config == 2)
        return focus == 0;
    if (config == 0)
        return (focus == 0 && m_transmitRadio == 0) || (focus == 1 && m_transmitRadio == 1);
    return true;
}

// Lets the transmit radio follow the keyboard, but only with config 0 and an open log. If focus is
// 1 while radio 0 transmits, messages are stopped and radio 1 takes over; a focus other than 0 or
// 1 changes nothing.
void RadioController::possiblySwitchTransmitRadio()
{
    if (p_config() != 0 || !m_links.log || !m_links.log->hasLog())
        return;
    const int focus = m_links.log->keyboardFocus();
    if ((focus == 0 || focus == 1) && focus != m_transmitRadio) {
        if (m_links.messages)
            m_links.messages->stopTransmitting();
        changeTransmitRadio(focus);
    }
}

// A driver that cannot detect transmitting is passed over, so true means that no radio reports
// transmitting. With no drivers at all the answer is also true.
bool RadioController::neitherRadioIsTransmitting() const
{
    for (const auto& r : m_radios)
        if (r && r->hasTRDetection() && r->isTransmitting())
            return false;
    return true;
}

void RadioController::change2T2RSubmode(int subMode, int r)
{
    // The setting is written before the driver is looked up, so the choice is kept even when that
    // radio has no driver.
    settings().setInteger(r == 0 ? QStringLiteral("Radio1Submode") : QStringLiteral("Radio2Submode"),
                          subMode);
    Radio* driver = radio(r == 0 ? 0 : 1);
    if (driver && driver->respondsTo(RadioOp::SubModeDidChange))
        driver->subModeDidChange(subMode);
}

int RadioController::subModeForRadio(int r) const
{
    return int(
        settings().integer(r == 0 ? QStringLiteral("Radio1Submode") : QStringLiteral("Radio2Submode")));
}

void RadioController::toggle2T2RSubmode(int r)
{
    // Zero becomes 1, and any other stored value goes back to 0.
    change2T2RSubmode(subModeForRadio(r) == 0 ? 1 : 0, r);
}

// Trades frequencies, modes, sub-modes and stored keyer speeds between the radios and moves entry
// focus, transmitting and listening to the other side. Everything to be traded is noted first,
// because the steps in between change the values it is read from. Both radios must be enabled and
// have drivers, otherwise nothing happens.
void RadioController::swapRadios()
{
    if (!radioIsEnabled(0) || !radioIsEnabled(1) || !m_radios[0] || !m_radios[1])
        return;
    // Noted before the log, transmit and listening calls below, which can change these members.
    const int t = m_transmitRadio;
    const bool l1 = listeningOnRadio1, l2 = listeningOnRadio2;
    struct Noted {
        quint64 rx, tx;
        QString mode;
    };
    // With radio 0 on 14025000 and radio 1 on 7010000, these copies let radio 0 go to 7010000 and
    // radio 1 still get 14025000 after radio 0 has moved.
    const Noted r0{m_radios[0]->mainReceiveFrequency(), m_radios[0]->transmitFrequency(),
                   RadioModes::qsoModeName(qsoModeForRadio(0))};
    const Noted r1{m_radios[1]->mainReceiveFrequency(), m_radios[1]->transmitFrequency(),
                   RadioModes::qsoModeName(qsoModeForRadio(1))};
    const int speed1 = speedKey(0), speed2 = speedKey(1);
    // Drivers that want a warning get it before the focus, the transmit radio or a frequency
    // changes.
    for (int n = 0; n < 2; ++n)
        if (m_radios[n] && m_radios[n]->respondsTo(RadioOp::SwapRadioIsAboutToBeDone))
            m_radios[n]->swapRadioIsAboutToBeDone();
    RadioLogSink* log = m_links.log && m_links.log->hasLog() ? m_links.log : nullptr;
    if (log)
        log->toggleQsoEntryFocus();
    // The log's transmit focus is moved before the transmit radio, because changeTransmitRadio
    // reads that focus to choose the keyer speed when there is only one transmitter.
    if (t != 0) {
        if (log)
            log->changeTransmitFocusToRun();
        transmitRadio1();
    } else {
        if (log)
            log->changeTransmitFocusToPounce();
        transmitRadio2();
    }
    // Listening changes sides only if exactly one radio was being heard. With both or neither, it
    // stays as it is.
    if (m_links.listening) {
        if (l1 && !l2)
            m_links.listening->listenToRadio2();
        else if (l2 && !l1)
            m_links.listening->listenToRadio1();
    }
    // The drivers are tested again because the calls above go out to the log, the switch and
    // signal receivers; a driver deleted meanwhile shows up here as null.
    if (m_radios[0])
        m_radios[0]->changeReceiveFrequency(r1.rx, r1.tx, r1.mode);
    if (m_radios[1])
        m_radios[1]->changeReceiveFrequency(r0.rx, r0.tx, r0.mode);
    // Both sub-modes are read first, since change2T2RSubmode overwrites the setting that the
    // second read would use.
    const int sub0 = subModeForRadio(0), sub1 = subModeForRadio(1);
    change2T2RSubmode(sub1, 0);
    change2T2RSubmode(sub0, 1);
    settings().setInteger(QStringLiteral("WKRadio1Speed"), speed2);
    settings().setInteger(QStringLiteral("WKRadio2Speed"), speed1);
}

// With config 0 both radios are stopped, whichever of them is the transmit radio. In other setups
// only the transmit radio is told.
void RadioController::stopTransmitting()
{
    if (p_config() == 0) {
        for (int n = 0; n < 2; ++n)
            if (m_radios[n] && m_radios[n]->respondsTo(RadioOp::StopTransmitting))
                m_radios[n]->stopTransmitting();
        return;
    }
    Radio* r = radio(2);
    if (r && r->respondsTo(RadioOp::StopTransmitting))
        r->stopTransmitting();
}

// Returns true only when the driver was told to transmit. A disabled radio gives a silent false;
// the alert is kept for an enabled radio that has no driver or cannot do it.
bool RadioController::assertPTT()
{
    if (!radioIsEnabled(m_transmitRadio))
        return false;
    Radio* r = radio(2);
    if (r && r->respondsTo(RadioOp::TransmitMode)) {
        r->transmitMode();
        return true;
    }
    alert(QStringLiteral("Cannot assert PTT"),
          QStringLiteral("Your transmit radio does not support asserting PTT"));
    return false;
}

// Follows the pattern of assertPTT but asks for ReceiveMode, a separate ability, so a driver may
// support one and not the other.
bool RadioController::deassertPTT()
{
    if (!radioIsEnabled(m_transmitRadio))
        return false;
    Radio* r = radio(2);
    if (r && r->respondsTo(RadioOp::ReceiveMode)) {
        r->receiveMode();
        return true;
    }
    alert(QStringLiteral("Cannot deassert PTT"),
          QStringLiteral("Your transmit radio does not support deasserting PTT"));
    return false;
}

bool RadioController::isModeSSB() const
{
    Radio* r = radio(2);
    // These are the driver's own mode numbers, where 1 and 2 both count as SSB. They must not be
    // mixed with QSO modes, where changeMode uses 1 for SSB and 2 for FSK. Without a driver the
    // result is false.
    return r && (r->radioMode() == 1 || r->radioMode() == 2);
}

// Plays a recorded message on the transmit radio. Each path that does not start playing posts
// kDidEndDVRPlay, so the message engine is not left waiting for an end that would never come.
void RadioController::playDVRMessage(const RadioMessageItem& item)
{
    Radio* r = radio(2);
    // Stored before any check, so the item is already in place when an end notification is posted
    // below.
    dvrMessageQueueItem = item;
    if (!r || !radioIsEnabled(m_transmitRadio) || !isModeSSB()) {
        // Dropped: the message engine still hears that this item is over.
        p_postEnd(kDidEndDVRPlay);
        return;
    }
    // The KX3 is let through even if its driver reports no recorder; the respondsTo check further
    // down still applies to it.
    if (!r->hasDVR() && r->radioTypeName() != QLatin1String("KX3")) {
        alert(QStringLiteral("Cannot control DVR message play."),
              QStringLiteral("Your transmit radio does not support this feature."));
        p_postEnd(kDidEndDVRPlay);
        return;
    }
    // The playing flag is set only after the driver has accepted the message. If it refuses by
    // returning false, the item is reported as over.
    if (r->respondsTo(RadioOp::PlayDVRMessage) && r->playDVRMessage(item.playID))
        dvrIsPlaying = true;
    else
        p_postEnd(kDidEndDVRPlay);
}

// Does nothing outside SSB, and that includes a transmit radio without a driver. The alert
// therefore appears only for a radio in SSB that cannot record.
void RadioController::recordDVRMessage(int messageNumber)
{
    if (!isModeSSB())
        return;
    Radio* r = radio(2);
    if (r && r->hasDVR() && r->respondsTo(RadioOp::RecordDVRMessage)) {
        if (m_links.log && m_links.log->hasLog())
            m_links.log->setEntryStatus(QStringLiteral("RECORDING DVR MESSAGE %1").arg(messageNumber));
        r->recordDVRMessage(messageNumber);
        return;
    }
    alert(QStringLiteral("Cannot control DVR message recording."),
          QStringLiteral("Your transmit radio does not support this feature."));
    p_postEnd(kDidEndDVRPlay);
}

// Leaves silently when the radio is not in SSB or cannot cancel, unlike recordDVRMessage, which
// shows an alert. The status text is set only after the driver has been told.
void RadioController::cancelDVRRecording()
{
    Radio* r = radio(2);
    if (!isModeSSB() || !r || !r->hasDVR() || !r->respondsTo(RadioOp::CancelDVRRecording))
        return;
    r->cancelDVRRecording();
    if (m_links.log && m_links.log->hasLog())
        m_links.log->setEntryStatus(QStringLiteral("CANCELLED DVR RECORDING"));
}

void RadioController::saveDVRRecording()
{
    Radio* r = radio(2);
    if (!isModeSSB() || !r || !r->hasDVR() || !r->respondsTo(RadioOp::SaveDVRRecording))
        return;
    r->saveDVRRecording();
    if (m_links.log && m_links.log->hasLog())
        m_links.log->setEntryStatus(QStringLiteral("SAVED DVR RECORDING"));
}

// Sends one character as a message of its own in mode 0, CW. All checks of playDataMessage apply,
// so it is dropped if the transmit radio is in another mode.
void RadioController::sendCharacter(QChar c)
{
    RadioMessageItem item;
    item.qsoMode = 0;
    item.message = QString(c);
    playDataMessage(item);
}

QString RadioController::sanitizedCall(const QString& call)
{
    QString out;
    out.reserve(call.size());
    for (QChar c : call) {
        // Upper case is applied before the test, so small letters are kept as capitals: "ab1-c/p"
        // becomes "AB1C/P".
        const QChar u = c.toUpper();
        if ((u >= QLatin1Char('A') && u <= QLatin1Char('Z')) ||
            (u >= QLatin1Char('0') && u <= QLatin1Char('9')) || u == QLatin1Char('/'))
            out.append(u);
    }
    return out;
}

// Sends a text through the encoder of the transmit radio, with "*" replaced by the other station's
// call. As in playDVRMessage, the item is stored first and each early exit posts the end
// notification, here kDidEndDataPlay.
void RadioController::playDataMessage(const RadioMessageItem& item)
{
    Radio* r = radio(2);
    dataMessageQueueItem = item;
    // The radio must already be in the mode the message was written for. A CW message is dropped,
    // not sent, while the radio is in FSK.
    if (!r || !radioIsEnabled(m_transmitRadio) ||
        RadioModes::qsoModeFromRadioMode(r->radioMode()) != item.qsoMode) {
        p_postEnd(kDidEndDataPlay);
        return;
    }
    if (!r->respondsTo(RadioOp::SendDataMessage)) {
        alert(QStringLiteral("Cannot play CW/FSK/PSK messages"),
              QStringLiteral("Your transmit radio does not have a CW/PSK/FSK encoder."));
        p_postEnd(kDidEndDataPlay);
        return;
    }
    QString text = item.message;
    RadioLogSink* log = m_links.log && m_links.log->hasLog() ? m_links.log : nullptr;
    QString call;
    if (log) {
        // Message 11 prefers the next stacked call. If that is empty, or nothing of it survives
        // sanitizedCall, the call from the log entry is used as for other messages.
        if (item.messageID == 11)
            call = sanitizedCall(log->nextStackedCall());
        if (call.isEmpty())
            call = sanitizedCall(log->hisCallToSend());
    }
    // With the call AB1C, "* 599" goes out as "AB1C 599". Without a log or a call, the "*" stays
    // in the text.
    if (!call.isEmpty()) {
        text.replace(QLatin1Char('*'), call);
        if (m_links.messages)
            m_links.messages->cacheSentCall(call, m_transmitRadio);
    }
    // Set before the driver is called, so that an end report arriving during sendDataMessage can
    // clear the flag without it being set again afterwards.
    dataIsPlaying = true;
    r->sendDataMessage(text);
    if (m_links.decodedText)
        m_links.decodedText->didSendText(text);
}

// An invalid QVariant means there is no driver. Like the other methods that pass r to radio(),
// this one accepts 2 for the transmit radio.
QVariant RadioController::transmitPowerForRadio(int r) const
{
    Radio* driver = radio(r);
    return driver ? driver->transmitPower() : QVariant();
}

void RadioController::changeTransmitPower(const QVariant& watts, int r)
{
    Radio* driver = radio(r);
    if (driver && driver->respondsTo(RadioOp::ChangeSetPower))
        driver->changeSetPower(watts);
}

// Steps a radio through a cycle of three calls: up, down, back. With a delta of 1000 and a start
// at 14025000 it goes to 14026000, then 14024000, then 14025000 again. Each step is added to the
// present transmit frequency, so tuning in between moves the point it returns to.
void RadioController::bumpRadio()
{
    const qint64 delta = settings().integer(QStringLiteral("BumpFrequencyDelta"));
    const int config = p_config();
    int r = m_transmitRadio;
    // Outside config 0 only radio 0 can be bumped, and only while the keyboard focus is 0.
    // Otherwise the signal is sent with the bump state unchanged.
    if (config != 0) {
        r = 0;
        const int focus = m_links.log && m_links.log->hasLog() ? m_links.log->keyboardFocus() : 0;
        if (focus != 0) {
            emit radioStateChanged(0);
            return;
        }
    }
    qint64 offset = 0;
    if (!m_bumpedUp[r] && !m_bumpedDown[r]) {
        m_bumpedUp[r] = true;
        offset = delta;
    } else if (m_bumpedUp[r]) {
        m_bumpedUp[r] = false;
        m_bumpedDown[r] = true;
        // Twice the delta, because the radio still stands one delta above the start. At most one
        // of the two bump flags is set at a time.
        offset = -2 * delta;
    } else {
        m_bumpedDown[r] = false;
        offset = delta;
    }
    transceiveOnRadio(r, offset);
    emit radioStateChanged(r);
}

// Puts receive and transmit on the same frequency, counted from the transmit side. Receiving on
// 14020000 and transmitting on 14025000 with an offset of 1000 gives 14026000 for both.
void RadioController::transceiveOnRadio(int r, qint64 offset)
{
    Radio* driver = radio(r);
    if (!driver)
        return;
    // The sum is formed with signed numbers because the offset may be negative.
    const quint64 f = quint64(qint64(driver->transmitFrequency()) + offset);
    driver->changeReceiveFrequency(f, f, QString());
}

// Steps VFO A, or RIT/XIT when usingVfoA is false. It calls the driver directly instead of going
// through performOp, so the practice link is not told.
void RadioController::moveFrequencyUpOrDown(bool up, int r, bool usingVfoA)
{
    Radio* d = radio(r);
    if (!d)
        return;
    const RadioOp op = up ? (usingVfoA ? RadioOp::VfoAUp : RadioOp::RitXitUp)
                          : (usingVfoA ? RadioOp::VfoADown : RadioOp::RitXitDown);
    if (!d->respondsTo(op))
        return;
    switch (op) {
    case RadioOp::VfoAUp:
        d->vfoAUp();
        break;
    case RadioOp::RitXitUp:
        d->ritXitUp();
        break;
    case RadioOp::VfoADown:
        d->vfoADown();
        break;
    // Only RitXitDown can arrive here, since op is one of four values and the other three have
    // cases.
    default:
        d->ritXitDown();
        break;
    }
}

void RadioController::changeSubReceiver(const RadioTuneTarget& qso)
{
    Radio* r = radio(2);
    // A target whose frequency belongs to no band, shown by band 0, is ignored, so an entry
    // without a usable frequency leaves the sub receiver alone.
    if (RadioBands::bandForFrequency(qso.mainReceiveFrequency) != 0 && r &&
        r->respondsTo(RadioOp::ChangeSubReceiverFrequency))
        r->changeSubReceiverFrequency(qso.mainReceiveFrequency, qso.modeName);
}

// Passes the focus on to the current transmit radio only, and does not change which radio that is.
void RadioController::transmitFocusDidChange(int focus)
{
    Radio* r = radio(2);
    if (r && r->respondsTo(RadioOp::TransmitFocusDidChange))
        r->transmitFocusDidChange(focus);
}
