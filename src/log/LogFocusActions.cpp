// Keyboard and transmit focus between the run and pounce lines: two-radio audio routing,
// the transmit radio, the retune that follows a transmit-focus change in one-transmitter
// operation, and the focus-and-send commands. Delayed steps run on the program's clock and do
// nothing once the log has gone or been closed.
#include "log/Log.h"

#include "entry/CallEntryDelegate.h"
#include "entry/EntryDefaults.h"
#include "entry/EntryServices.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

namespace {
EntryServices& services()
{
    return EntryServices::shared();
}
// The setting is read on each call, so a change takes effect with the next command. With 0 each
// side has its own radio to transmit on; 1 and 2 move one transmit focus between the lines, and 2
// also tunes a sub-receiver.
qint64 radioConfiguration()
{
    return EntryDefaults::integer(QStringLiteral("RadioConfiguration"));
}

// Runs fn after the delay unless the log has been destroyed or closed by then.
void later(Log* log, double seconds, std::function<void(Log&)> fn)
{
    QPointer<Log> guard(log);
    // The clock is given the log as context, and the guard turns null if the log is destroyed. A
    // log that still exists may have been closed, hence the second test.
    Clock::shared().singleShot(seconds, log, [guard, fn = std::move(fn)] {
        if (guard && guard->store().isOpen())
            fn(*guard);
    });
}

// Keyboard focus to a side (0 run, 1 pounce), as the focus commands do it.
void focusSide(Log& log, int side)
{
    EntryRadios& radios = *services().radios;
    EntryMessageSender& messages = *services().messages;
    // This runs before the keyboard focus moves, because alreadyHere must compare with the old
    // focus. It applies only to configuration 0 with the routing setting on.
    if (EntryDefaults::boolean(QStringLiteral("Enable2BSIQAudioRouting")) && radioConfiguration() == 0) {
        const bool alreadyHere = log.keyboardFocus() == side;
        if (messages.messageIsTransmittingOrDelayed()) {
            // Asking again for the side that has the keyboard while the other side has the
            // transmit focus counts the value up by one; any other request during a message sets
            // it back to -1.
            if (alreadyHere && log.transmitFocus() == 1 - side)
                messages.setKeepAudioRouting(messages.keepAudioRouting() + 1);
            else
                messages.setKeepAudioRouting(-1);
        } else if (alreadyHere) {
            // Repeating the command on the same side steps the audio: from both radios to this
            // side's radio alone, or from the other radio alone to both. If this side is already
            // heard alone, nothing changes.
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
        log.changeKeyboardFocusToRun();
    else
        log.changeKeyboardFocusToPounce();
    // The focus has moved by now, so this is the line of the new side.
    if (QsoEntryController* line = log.entryControllerWithKeyboardFocus())
        line->select();
    log.postFocusNotificationIfNeeded(true);
    // In configurations 1 and 2 the transmit focus follows only if that configuration's own
    // setting is on. The change ends in transmitSide, which does nothing when the focus is already
    // there.
    switch (radioConfiguration()) {
    case 0:
        messages.turnOffAlternatingCQ();
        break;
    case 1:
        if (EntryDefaults::boolean(QStringLiteral("TransmitFocusFollowsKeyboardFocus1T1R")))
            side == 0 ? log.changeTransmitFocusToRun() : log.changeTransmitFocusToPounce();
        break;
    case 2:
        if (EntryDefaults::boolean(QStringLiteral("TransmitFocusFollowsKeyboardFocus1T2R")))
            side == 0 ? log.changeTransmitFocusToRun() : log.changeTransmitFocusToPounce();
        break;
    default:
        break;
    }
    log.window().makeLogWindowKey();
}

// Transmit focus to a side.
void transmitSide(Log& log, int side)
{
    const qint64 config = radioConfiguration();
    if (config == 0) {
        side == 0 ? services().radios->transmitRadio1() : services().radios->transmitRadio2();
        return;
    }
    if (config != 1 && config != 2)
        return;
    // Acts only when the transmit focus is on the opposite side, since 1 - side swaps 0 and 1.
    // Repeating a command therefore neither stops a message nor retunes.
    if (log.transmitFocus() != 1 - side)
        return;
    // Marks the start of the swap; in configuration 2 the delayed step posts the matching false
    // when the sub-receiver has been set.
    log.post1T2RSwapNotification(side, true);
    QsoEntryController* line = side == 0 ? log.entryControllerForRun() : log.entryControllerForPounce();
    // A copy by value, because the delayed step runs later and must tune to the frequencies the
    // line had at the moment of the switch.
    const QsoRecord copy = line->qso();
    log.setTransmitFocus(side);
    if (services().messages->messageIsTransmitting())
        services().messages->stopTransmitting();
    // The speed and the retune wait 0.2 s after the stop. Both go to radio 0, with the speed
    // setting of the side that now transmits.
    later(&log, 0.2, [copy, side](Log& l) {
        const QString speedKey =
            side == 0 ? QStringLiteral("WKRadio1Speed") : QStringLiteral("WKRadio2Speed");
        services().messages->changeRadioSpeed(0, int(EntryDefaults::integer(speedKey)));
        services().radios->goToQso(0, copy.mainReceiveFrequency, copy.transmitFrequency, copy.mode);
        // The configuration and the other line are read at this point, not at the switch, so
        // changes made during the delay count. The line that lost the transmit focus goes to the
        // sub-receiver.
        if (radioConfiguration() == 2) {
            QsoEntryController* other = side == 0 ? l.entryControllerForPounce() : l.entryControllerForRun();
            const QsoRecord& q = other->qso();
            services().radios->changeSubReceiver(q.mainReceiveFrequency, q.transmitFrequency, q.mode);
            l.post1T2RSwapNotification(side, false);
        }
    });
    log.postFocusNotificationIfNeeded(false);
}
} // namespace

void Log::focusRunQsoEntry()
{
    focusSide(*this, 0);
}

void Log::focusPounceQsoEntry()
{
    focusSide(*this, 1);
}

void Log::toggleQsoEntryFocus()
{
    // A focus value other than 0 or 1 ends the command before the target location is touched.
    if (m_keyboardFocus == 1)
        focusRunQsoEntry();
    else if (m_keyboardFocus == 0)
        focusPounceQsoEntry();
    else
        return;
    // The callback may be unset. The old target belonged to the line just left; updateEntryStatus
    // below then works on the line that has the focus now.
    if (services().setTargetLocation)
        services().setTargetLocation(nullptr);
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->updateEntryStatus();
}

void Log::focusCallField()
{
    window().makeLogWindowKey();
    if (QsoEntryController* line = entryControllerWithKeyboardFocus())
        line->selectCallField();
}

void Log::changeTransmitFocusToRun()
{
    transmitSide(*this, 0);
}

void Log::changeTransmitFocusToPounce()
{
    transmitSide(*this, 1);
}

void Log::toggleTransmitFocus()
{
    const qint64 config = radioConfiguration();
    if (config == 0) {
        services().radios->toggleTransmitRadio();
        return;
    }
    if (config != 1 && config != 2)
        return;
    if (m_transmitFocus == 1) {
        // A run line without a frequency would make the retune go to 0 Hz, so it takes over the
        // pounce line first. The copy must come before the switch, which records the line's
        // frequencies. The pounce branch does the same the other way round.
        if (m_run->qso().mainReceiveFrequency == 0)
            copyPounceToRun();
        changeTransmitFocusToRun();
    } else if (m_transmitFocus == 0) {
        if (m_pounce->qso().mainReceiveFrequency == 0)
            copyRunToPounce();
        changeTransmitFocusToPounce();
    }
}

void Log::postFocusNotificationIfNeeded(bool keyboardFocusChanged)
{
    // Posted only while practice is enabled and one transmit focus is shared; configuration 0 has
    // no such focus to report.
    if (!services().isPracticeEnabled() || radioConfiguration() == 0)
        return;
    NotificationCenter::defaultCenter().post(
        QStringLiteral("1TFocusChangeNotification"), this,
        {{QStringLiteral("changeType"),
          keyboardFocusChanged ? QStringLiteral("keyboardFocus") : QStringLiteral("transmitFocus")},
         {QStringLiteral("newFocus"), keyboardFocusChanged ? m_keyboardFocus : m_transmitFocus}});
}

void Log::copyPounceToRunAndCQ()
{
    copyPounceToRun();
    // Moves the focus here without transmitSide, so the speed and the retune happen at once
    // instead of after 0.2 s. The radio has thus been told its frequency before message 1 is sent
    // below. The run line already holds the copied pounce data at this point.
    if (m_transmitFocus == 1) {
        services().messages->stopTransmitting();
        services().messages->changeRadioSpeed(0,
                                              int(EntryDefaults::integer(QStringLiteral("WKRadio1Speed"))));
        setTransmitFocus(0);
        changeKeyboardFocusToRun();
        m_run->select();
        const QsoRecord& run = m_run->qso();
        services().radios->goToQso(0, run.mainReceiveFrequency, run.transmitFrequency, run.mode);
        if (radioConfiguration() == 2) {
            const QsoRecord& pounce = m_pounce->qso();
            services().radios->changeSubReceiver(pounce.mainReceiveFrequency, pounce.transmitFrequency,
                                                 pounce.mode);
        }
    }
    // Message 1 goes out whether or not the transmit focus had to move.
    services().messages->sendMessage(1);
}

void Log::focusRunAndSendHisCallAndExchange()
{
    // With the transmit focus not on pounce no switch is needed, and the messages go out without
    // delay.
    if (m_transmitFocus != 1) {
        services().messages->sendHisCallAndExchangeMessages();
        return;
    }
    changeTransmitFocusToRun();
    changeKeyboardFocusToRun();
    m_run->select();
    // In configurations 1 and 2 transmitSide retunes 0.2 s after the switch, counted from the same
    // moment, so the messages follow the retune only when FocusChangeDelay is longer than that.
    later(this, EntryDefaults::doubleValue(QStringLiteral("FocusChangeDelay")),
          [](Log&) { services().messages->sendHisCallAndExchangeMessages(); });
}

void Log::focusPounceAndSendMyCall()
{
    if (m_transmitFocus != 0) {
        services().messages->sendMessage(4);
        return;
    }
    changeTransmitFocusToPounce();
    // The keyboard focus moves only from the run line; if it is already on pounce, the operator's
    // selection in that line is left alone.
    if (m_keyboardFocus == 0) {
        changeKeyboardFocusToPounce();
        m_pounce->select();
    }
    later(this, EntryDefaults::doubleValue(QStringLiteral("FocusChangeDelay")),
          [](Log&) { services().messages->sendMessage(4); });
}
