// Keyboard and transmit focus between the run and pounce lines: two-radio audio routing,
// the transmit radio, the retune that follows a transmit-focus change in one-transmitter
// operation, and the focus-and-send commands. Delayed steps run on the program's clock and do
// nothing once the log has gone or been closed.
#include "entry/OperatingPosition.h"

#include "entry/CallEntryDelegate.h"
#include "entry/EntryDefaults.h"
#include "entry/EntryServices.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "platform/NotificationCenter.h"

namespace {
EntryServices& services()
{
    return EntryServices::shared();
}
// Read afresh on each call, so a delayed step sees the configuration in force when it runs, not
// the one at the time it was scheduled.
qint64 radioConfiguration()
{
    return EntryDefaults::integer(QStringLiteral("RadioConfiguration"));
}
} // namespace

// Keyboard focus to a side (0 run, 1 pounce), as the focus commands do it.
void OperatingPosition::p_focusSide(int side)
{
    EntryRadios& radios = *services().radios;
    EntryMessageSender& messages = *services().messages;
    // Must run before the keyboard focus is set below, since it tells a first command from a
    // repeated one by the old focus. Audio is routed here only in configuration 0.
    if (EntryDefaults::boolean(QStringLiteral("Enable2BSIQAudioRouting")) && radioConfiguration() == 0) {
        const bool alreadyHere = m_keyboardFocus == side;
        // While a message is going out or waiting, the audio is not switched here; only the
        // keep-routing value changes. Repeating the command on the focused side while the other
        // side transmits adds 1, any other case sets it to -1.
        if (messages.messageIsTransmittingOrDelayed()) {
            if (alreadyHere && m_transmitFocus == 1 - side)
                messages.setKeepAudioRouting(messages.keepAudioRouting() + 1);
            else
                messages.setKeepAudioRouting(-1);
        } else if (alreadyHere) {
            // Repeating the focus command narrows or widens what is heard. For side 0, hearing
            // both radios becomes radio 1 alone, and hearing only radio 2 becomes both; hearing
            // only radio 1 stays as it is.
            const bool own = side == 0 ? radios.listeningOnRadio1() : radios.listeningOnRadio2();
            const bool other = side == 0 ? radios.listeningOnRadio2() : radios.listeningOnRadio1();
            if (own && other)
                side == 0 ? radios.listenToRadio1() : radios.listenToRadio2();
            else if (other)
                radios.listenToBothRadios();
        } else {
            radios.listenToBothRadios();
        }
    }
    if (side == 0)
        setKeyboardFocus(0);
    else
        setKeyboardFocus(1);
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->select();
    // Reads m_keyboardFocus for its message, so it must follow the focus change above.
    postFocusNotificationIfNeeded(true);
    // In configurations 1 and 2 the transmit focus follows only if the setting for that
    // configuration says so. The call has no effect when the transmit focus is already on that
    // side.
    switch (radioConfiguration()) {
    case 0:
        messages.turnOffAlternatingCQ();
        break;
    case 1:
        if (EntryDefaults::boolean(QStringLiteral("TransmitFocusFollowsKeyboardFocus1T1R")))
            side == 0 ? changeTransmitFocusToRun() : changeTransmitFocusToPounce();
        break;
    case 2:
        if (EntryDefaults::boolean(QStringLiteral("TransmitFocusFollowsKeyboardFocus1T2R")))
            side == 0 ? changeTransmitFocusToRun() : changeTransmitFocusToPounce();
        break;
    default:
        break;
    }
    m_log.window().makeLogWindowKey();
}

// Transmit focus to a side.
void OperatingPosition::p_transmitSide(int side)
{
    // In configuration 0 only the radio is switched and m_transmitFocus is not touched here. In 1
    // and 2 both sides share radio 0, so the change sets the focus, stops a running message and
    // retunes the radio a moment later.
    const qint64 config = radioConfiguration();
    if (config == 0) {
        side == 0 ? services().radios->transmitRadio1() : services().radios->transmitRadio2();
        return;
    }
    if (config != 1 && config != 2)
        return;
    // Goes on only when the focus is on the opposite side: for side 0 it must be 1. Asking for the
    // side that already has it therefore neither stops a message nor retunes.
    if (m_transmitFocus != 1 - side)
        return;
    post1T2RSwapNotification(side, true);
    QsoEntryController* line = side == 0 ? entryControllerForRun() : entryControllerForPounce();
    // Copied by value because the retune runs later; the radio goes to where the line stood at the
    // switch even if the entry is edited or wiped in between.
    const TransientQso copy = line->qso();
    setTransmitFocus(side);
    if (services().messages->messageIsTransmitting())
        services().messages->stopTransmitting();
    // The position arrives as an argument instead of being captured, and copy and side are
    // captured by value, so the step holds no reference to anything that may have gone by then.
    later(0.2, [copy, side](OperatingPosition& l) {
        const QString speedKey =
            side == 0 ? QStringLiteral("WKRadio1Speed") : QStringLiteral("WKRadio2Speed");
        services().messages->changeRadioSpeed(0, int(EntryDefaults::integer(speedKey)));
        services().radios->goToQso(0, copy.mainReceiveFrequency, copy.transmitFrequency(), copy.mode());
        if (radioConfiguration() == 2) {
            // The sub receiver takes the other line's frequency as it is when this step runs; only
            // the transmitting line was copied beforehand.
            QsoEntryController* other = side == 0 ? l.entryControllerForPounce() : l.entryControllerForRun();
            const TransientQso& q = other->qso();
            services().radios->changeSubReceiver(q.mainReceiveFrequency, q.transmitFrequency(), q.mode());
            l.post1T2RSwapNotification(side, false);
        }
    });
    postFocusNotificationIfNeeded(false);
}


void OperatingPosition::focusRunQsoEntry()
{
    p_focusSide(0);
}

void OperatingPosition::focusPounceQsoEntry()
{
    p_focusSide(1);
}

// After the change the target location is cleared, if a handler for it is set, and the newly
// focused line refreshes its status. With a focus value other than 0 or 1 none of this happens.
void OperatingPosition::toggleQsoEntryFocus()
{
    if (m_keyboardFocus == 1)
        focusRunQsoEntry();
    else if (m_keyboardFocus == 0)
        focusPounceQsoEntry();
    else
        return;
    if (services().setTargetLocation)
        services().setTargetLocation(nullptr);
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->updateEntryStatus();
}

void OperatingPosition::focusCallField()
{
    // The window is made key first, so that the call field selected next receives the keystrokes.
    m_log.window().makeLogWindowKey();
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->selectCallField();
}

void OperatingPosition::changeTransmitFocusToRun()
{
    p_transmitSide(0);
}

void OperatingPosition::changeTransmitFocusToPounce()
{
    p_transmitSide(1);
}

// Configuration 0 leaves the toggle to the radios; in 1 and 2 the focus moves between the lines of
// the one transmitting radio.
void OperatingPosition::toggleTransmitFocus()
{
    const qint64 config = radioConfiguration();
    if (config == 0) {
        services().radios->toggleTransmitRadio();
        return;
    }
    if (config != 1 && config != 2)
        return;
    if (m_transmitFocus == 1) {
        // A frequency of 0 means the run line has never been given one. It gets the pounce line's
        // radio data before the switch, because p_transmitSide tunes the radio to whatever the
        // target line holds. The pounce branch below does the same in reverse.
        if (m_run->qso().mainReceiveFrequency == 0)
            copyPounceToRun();
        changeTransmitFocusToRun();
    } else if (m_transmitFocus == 0) {
        if (m_pounce->qso().mainReceiveFrequency == 0)
            copyRunToPounce();
        changeTransmitFocusToPounce();
    }
}

// Sends the focus value as it stands at the call, so it must be called after the change. Nothing
// is posted unless practice is enabled, nor in configuration 0.
void OperatingPosition::postFocusNotificationIfNeeded(bool keyboardFocusChanged)
{
    if (!services().isPracticeEnabled() || radioConfiguration() == 0)
        return;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("1TFocusChangeNotification"), &m_log,
        {{QStringLiteral("changeType"),
          keyboardFocusChanged ? QStringLiteral("keyboardFocus") : QStringLiteral("transmitFocus")},
         {QStringLiteral("newFocus"), keyboardFocusChanged ? m_keyboardFocus : m_transmitFocus}});
}

void OperatingPosition::copyPounceToRunAndCQ()
{
    copyPounceToRun();
    // Switches at once and without p_transmitSide, whose retune is delayed, because the message
    // goes out directly after this block. Sending is stopped and the speed set before the focus
    // and the radio change. If run already has the transmit focus, the copy is simply followed by
    // the message.
    if (m_transmitFocus == 1) {
        services().messages->stopTransmitting();
        services().messages->changeRadioSpeed(0,
                                              int(EntryDefaults::integer(QStringLiteral("WKRadio1Speed"))));
        setTransmitFocus(0);
        setKeyboardFocus(0);
        m_run->select();
        const TransientQso& run = m_run->qso();
        services().radios->goToQso(0, run.mainReceiveFrequency, run.transmitFrequency(), run.mode());
        if (radioConfiguration() == 2) {
            const TransientQso& pounce = m_pounce->qso();
            services().radios->changeSubReceiver(pounce.mainReceiveFrequency, pounce.transmitFrequency(),
                                                 pounce.mode());
        }
    }
    services().messages->sendMessage(1);
}

void OperatingPosition::focusRunAndSendHisCallAndExchange()
{
    // Unless pounce has the transmit focus there is nothing to switch, and the messages go out
    // without delay.
    if (m_transmitFocus != 1) {
        services().messages->sendHisCallAndExchangeMessages();
        return;
    }
    changeTransmitFocusToRun();
    setKeyboardFocus(0);
    m_run->select();
    // In configurations 1 and 2 the focus change above retunes the radio only after a delay of
    // 0.2. A longer FocusChangeDelay, say 0.5, puts the messages after that retune.
    later(EntryDefaults::doubleValue(QStringLiteral("FocusChangeDelay")),
          [](OperatingPosition&) { services().messages->sendHisCallAndExchangeMessages(); });
}

void OperatingPosition::focusPounceAndSendMyCall()
{
    if (m_transmitFocus != 0) {
        services().messages->sendMessage(4);
        return;
    }
    changeTransmitFocusToPounce();
    // The keyboard focus moves only if it was on run; when it is already on pounce, the selection
    // there is left as the operator has it.
    if (m_keyboardFocus == 0) {
        setKeyboardFocus(1);
        m_pounce->select();
    }
    // Waits for the same reason as in focusRunAndSendHisCallAndExchange: the retune started above
    // has its own delay.
    later(EntryDefaults::doubleValue(QStringLiteral("FocusChangeDelay")),
          [](OperatingPosition&) { services().messages->sendMessage(4); });
}
