// One key (or Enter) works a whole QSO: the next message is chosen from the entry line of the
// transmit focus and the state of the QSO.
#include "log/Log.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "platform/UserDefaults.h"

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

} // namespace

// Reads the protocol setting at each press, so a change counts from the next message on. 0 sends
// nothing, 1 leads to doMagicMessageV1() and 2 to doMagicMessageV3(); other values are logged and
// ignored.
void MessagesController::doMagicMessage()
{
    const qint64 version = settings().integer(QStringLiteral("MagicMessageProtocolVersion"));
    if (version == 0)
        return;
    if (version != 1 && version != 2) {
        qWarning("Error: Unsupported Magic Message protocol: %llu", quint64(version));
        return;
    }
    const RunOrPounce rp = determineRunOrPounce();
    if (!rp.entry)
        return;
    if (version == 1)
        doMagicMessageV1(rp);
    else
        doMagicMessageV3(rp);
}

// Finds the entry line to work and whether it is running or pouncing. A null entry in the result
// tells doMagicMessage() to send nothing.
MessagesController::RunOrPounce MessagesController::determineRunOrPounce() const
{
    RunOrPounce rp;
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    if (!l)
        return rp;
    const int cfg = p_config();
    // Configurations 1 and 2 follow the transmit focus, where 0 means run. Configuration 0 follows
    // the transmitting radio, and submode 0 of that radio means run.
    if (cfg == 1 || cfg == 2) {
        rp.entry = p->entryControllerWithTransmitFocus();
        rp.isRun = p->transmitFocus() == 0;
    } else if (cfg == 0) {
        const int t = p_transmitRadio();
        if (t == 0) {
            rp.entry = p->entryControllerForRadioOne();
            rp.isRun = p_submode(0) == 0;
        } else if (t == 1) {
            rp.entry = p->entryControllerForRadioTwo();
            rp.isRun = p_submode(1) == 0;
        } else {
            qWarning("Error: Unsupported radio: %llu", quint64(t));
            rp.entry = p->entryControllerWithTransmitFocus();
        }
    } else {
        qWarning("Error: Unsupported operating mode: %llu", quint64(cfg));
        rp.entry = p->entryControllerWithTransmitFocus();
    }
    rp.isKeyboardLine = rp.entry && rp.entry == p->entryControllerWithKeyboardFocus();
    return rp;
}

// Remembers progress in the line's didSendExchange: with a call entered, a run line sends the
// exchange at the first press and the finish at the second, which clears the flag for the next
// QSO.
void MessagesController::doMagicMessageV1(const RunOrPounce& rp)
{
    QsoEntryController* e = rp.entry;
    OperatingPosition* p = position();
    Log* l = p ? &p->log() : nullptr;
    if (!e || !l)
        return;
    if (rp.isRun) {
        if (e->hisCallIsEmpty()) {
            sendMagicMessageRunNoCall();
        } else if (p->didSendUnstackQsoMessage()) {
            // After an unstack message the finish follows directly; didSendExchange is neither
            // read nor changed on this path.
            sendMagicMessageRunFinish();
        } else if (!e->didSendExchange) {
            e->didSendExchange = true;
            sendMagicMessageRunExchange();
        } else {
            e->didSendExchange = false;
            sendMagicMessageRunFinish();
        }
        return;
    }
    if (e->hisCallIsEmpty()) {
        // An empty call on a pounce line means going back to running. Both focuses are moved
        // before the message is sent, so that it starts with the run line already selected.
        if (QsoEntryController* two = p->entryControllerForRadioTwo())
            two->wipe();
        p->setTransmitFocus(0);
        p->changeKeyboardFocusToRun();
        sendMagicMessageRunNoCall();
    } else if (e->keyFieldTag() == 0) {
        sendMagicMessagePounceCall();
    } else if (!e->didSendExchange) {
        e->didSendExchange = true;
        sendMagicMessagePounceExchange();
    } else {
        e->didSendExchange = false;
        sendMagicMessagePounceFinish();
    }
}

// Keeps no flag between presses: the focused field alone decides. Field 0 leads to the opening
// messages, other fields to logging or "again", and tag 99 sends nothing.
void MessagesController::doMagicMessageV3(const RunOrPounce& rp)
{
    QsoEntryController* e = rp.entry;
    if (!e)
        return;
    const int tag = e->focusedEntryFieldTag();
    if (tag == 99)
        return;
    if (rp.isRun) {
        if (tag != 0)
            sendMessage(allFieldsAreValid(e) ? MessageIds::AcknowledgeAndLog : MessageIds::Again);
        else if (e->entryFieldIsEmpty(0))
            sendFunctionKeyMessage(1);
        else
            sendMessage(MessageIds::HisCallAndExchange);
        return;
    }
    if (tag != 0)
        sendMessage(allFieldsAreValid(e) ? MessageIds::ExchangeAndLog : MessageIds::Again);
    else
        sendMessage(MessageIds::MyCall);
}

bool MessagesController::allFieldsAreValid(QsoEntryController* entry) const
{
    Log* l = log();
    if (!entry || !l || !l->contestRules())
        return false;
    // Must come before the check, so that an edit still in progress can be finished before the QSO
    // is judged.
    emit entry->endEditingRequested();
    if (!l->contestRules()->isExchangeComplete(entry->qso(), nullptr))
        return false;
    // Without m_app there is no call check to ask, and a call that isn't empty is enough.
    return m_app ? m_app->isValidCall(entry->hisCall()) : !entry->hisCall().isEmpty();
}
