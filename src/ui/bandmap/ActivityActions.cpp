/*
 * Carries out the operator's band-map actions on the entry lines, the radios, the store and the
 * network. handleClick chooses one action from the modifier keys and two settings, and the same
 * actions can be called directly. The grabs look up the operating position of the current log,
 * empty the sent serial and end in definePounceQso or defineQsoForRadio, which prepare the entry
 * line before any hub tuning. Without a current log those grabs do nothing. Deleting, rejecting
 * and changing the mode work on the store passed in and leave radio markers alone.
 */
#include "ui/bandmap/ActivityActions.h"

#include "bandmap/ActivityController.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"
#include "net/ActivityNetwork.h"
#include "net/RejectedCalls.h"
#include "platform/ModifierKeys.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"

namespace {
// Read afresh on each call, so a changed setting counts from the next action. The code here tells
// 0 from other values, and 2 also moves the sub receiver after a grab.
qint64 configuration()
{
    return UserDefaults::standard().integer(QStringLiteral("RadioConfiguration"));
}

// A transmit frequency of zero means none is set, so the receive frequency serves for both.
// Receive 7010 with transmit 0 gives 7010 and 7010; with transmit 7015 the split is kept.
RadioTuneTarget targetOf(const TransientQso& q)
{
    return {q.mainReceiveFrequency, q.transmitFrequency() ? q.transmitFrequency() : q.mainReceiveFrequency, q.mode()};
}

OperatingPosition* currentPosition()
{
    const ActivityEnvironment& env = ActivityController::environment();
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    return log ? OperatingPosition::forLog(log) : nullptr;
}

// The entry as a grab takes it: its sent serial emptied, so that the log supplies its own.
Activity forGrab(const Activity& e)
{
    Activity copy = e;
    copy.sentExchange.setSerial(QString());
    return copy;
}

void stopTransmitting()
{
    if (MessagesController* m = MessagesController::sharedMessagesController())
        m->stopTransmitting();
}

// Any answer other than 1 counts as radio 0, so 1 - transmitRadio() is the other radio of the two.
int transmitRadio()
{
    return RadioController::sharedInstance()->whichRadioIsTransmit() == 1 ? 1 : 0;
}
} // namespace

namespace ActivityActions {

void definePounceQso(OperatingPosition& position, const Activity& e, bool grab)
{
    QsoEntryController* run = position.entryControllerForRun();
    QsoEntryController* pounce = position.entryControllerForPounce();
    const qint64 config = configuration();
    // Taken before the pounce line is redefined, so that the tests below go by the focus the
    // operator had at the click.
    const bool runHadTransmit = position.transmitFocus() == 0;
    // A change without a grab while the transmit focus is off the run line only moves the cached
    // receive frequency; no radio is tuned here.
    if (!grab && !runHadTransmit) {
        pounce->receiveFrequencyCache = e.mainReceiveFrequency;
        return;
    }
    if (!grab && config != 0) {
        // A radio that carries run and pounce on its two VFOs puts its pounce side on the
        // station; the pounce line then follows what the radio reports.
        Radio* first = RadioController::sharedInstance()->radio(0);
        if (first && first->respondsTo(RadioOp::ChangePounceReceiveFrequency)) {
            pounce->receiveFrequencyCache = e.mainReceiveFrequency;
            const RadioTuneTarget to = targetOf(e);
            first->changePounceReceiveFrequency(to.mainReceiveFrequency, to.transmitFrequency, to.modeName);
            return;
        }
    }
    position.definePounceQso(e, grab);
    // With configuration 0, or for a plain change, the line is filled but the hub is not tuned.
    if (config == 0 || !grab)
        return;
    RadioController* hub = RadioController::sharedInstance();
    // Transmission stops before goToQso moves the radio, so a message begun on the run frequency
    // does not go on at the station's.
    if (runHadTransmit) {
        stopTransmitting();
        if (MorseKeyerController* keyer = MorseKeyerController::sharedInstance())
            keyer->changeRadioSpeed(0, int(UserDefaults::standard().integer(QStringLiteral("WKRadio2Speed"))));
    }
    // Tunes from the line's QSO as it stands after definePounceQso, not from the entry.
    hub->goToQso(targetOf(pounce->qso()), 0);
    if (config == 2)
        hub->changeSubReceiver(targetOf(run->qso()));
    position.log().window().makeLogWindowKey();
}

void defineQsoForRadio(OperatingPosition& position, const Activity& e, int radio)
{
    // Only a message belonging to the line about to be replaced is stopped: with the keyboard
    // focus on 0, a grab to radio 1 lets radio 0 go on sending.
    const qint64 keyboard = position.keyboardFocus();
    if ((radio == 1 && keyboard == 1) || (radio == 0 && keyboard == 0))
        stopTransmitting();
    QsoEntryController* line = radio == 0 ? position.entryControllerForRadioOne() : position.entryControllerForRadioTwo();
    // Cleared before the copy is taken, so that nothing of the previous station stays in the QSO
    // handed back by changeToQso.
    line->clear();
    TransientQso q = line->qso();
    q.receivedExchange = e.receivedExchange;
    q.mainReceiveFrequency = e.mainReceiveFrequency;
    q.setTransmitFrequency(e.transmitFrequency() ? e.transmitFrequency() : e.mainReceiveFrequency);
    q.setModeKeepingReports(e.mode());
    line->changeToQso(q);
    RadioController* hub = RadioController::sharedInstance();
    if (configuration() == 0) {
        const QString key = radio == 0 ? QStringLiteral("Radio1Submode") : QStringLiteral("Radio2Submode");
        if (UserDefaults::standard().integer(key) != 1)
            hub->change2T2RSubmode(1, radio);
    }
    hub->goToQso(targetOf(e), radio);
    position.log().window().select();
}

void grabToPounce(const Activity& e)
{
    if (OperatingPosition* p = currentPosition())
        definePounceQso(*p, forGrab(e), true);
}

void changePounce(const Activity& e)
{
    if (OperatingPosition* p = currentPosition()) {
        definePounceQso(*p, forGrab(e), false);
        // definePounceQso returns before its own makeLogWindowKey when it is not a grab, so the
        // log window is made key here.
        p->log().window().makeLogWindowKey();
    }
}

void changeSubreceiver(const Activity& e)
{
    // The sub receiver is tuned even without a current log; only the window step needs one.
    RadioController::sharedInstance()->changeSubReceiver(targetOf(e));
    if (OperatingPosition* p = currentPosition())
        p->log().window().makeLogWindowKey();
}

void activityToRadio(const Activity& e, int radio)
{
    if (OperatingPosition* p = currentPosition())
        defineQsoForRadio(*p, forGrab(e), radio);
}

void grabToTransmitRadio(const Activity& e)
{
    activityToRadio(e, transmitRadio());
}

void grabToNotTransmitRadio(const Activity& e)
{
    activityToRadio(e, 1 - transmitRadio());
}

void deleteActivity(ActivityController& c, const Activity& e)
{
    if (!ActivityController::isRadioMarker(e))
        c.deleteActivity(e);
}

void rejectActivity(ActivityController& c, const Activity& e)
{
    if (ActivityController::isRadioMarker(e))
        return;
    RejectedCalls::shared().reject(e.receivedExchange.call());
    c.deleteActivity(e);
}

void changeMode(ActivityController& c, const Activity& e, const QString& mode)
{
    if (ActivityController::isRadioMarker(e) || e.mode() == mode)
        return;
    Activity copy = e;
    copy.setMode(mode);
    // The old entry goes and the copy comes in one call, and the network is then told of the copy.
    c.removeActivitiesAddActivity({e}, copy);
    ActivityNetwork::shared().broadcastChangeActivity(copy);
}

void handleClick(ActivityController& c, const std::optional<Activity>& selected, unsigned keys)
{
    if (!selected || ActivityController::isRadioMarker(*selected))
        return;
    const Activity& e = *selected;
    using namespace ModifierKeys;
    const bool command = keys & Command, shift = keys & Shift, option = keys & Option;
    const qint64 config = configuration();
    const bool toActive = UserDefaults::standard().boolean(QStringLiteral("GrabToActiveRadio"));
    // The order of the tests decides: command with shift must come before command alone, and
    // option wins over shift. With configuration 0 and GrabToActiveRadio off, a plain click goes
    // to radio 0 and a shift click to radio 1.
    if (command && shift)
        rejectActivity(c, e);
    else if (command)
        deleteActivity(c, e);
    else if (option)
        changeSubreceiver(e);
    else if (shift)
        config != 0 ? changePounce(e) : toActive ? grabToNotTransmitRadio(e) : activityToRadio(e, 1);
    else
        config != 0 ? grabToPounce(e) : toActive ? grabToTransmitRadio(e) : activityToRadio(e, 0);
}
} // namespace ActivityActions
