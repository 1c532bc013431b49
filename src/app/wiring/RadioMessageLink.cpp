/*
 * Passes calls between the message engine and the radio hub through two thin adapters, so that
 * each side sees only an interface. RadioMessageLink goes from engine to hub and first tests its
 * QPointer, which becomes null when the hub is destroyed. HubMessageEngine goes the other way
 * through a plain pointer it does not own, so the engine must outlive it. Neither adapter stores
 * playing or queue state; answers are read from the target at the call.
 */
#include "app/wiring/RadioMessageLink.h"

#include "messages/MessagesController.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"

namespace {

RadioMessageItem radioItem(const MessageQueueItem& item)
{
    RadioMessageItem r;
    r.message = item.message;
    r.messageID = int(item.messageID);
    r.playID = int(item.playID);
    r.qsoMode = int(item.qsoMode);
    return r;
}

} // namespace

int RadioMessageLink::whichRadioIsTransmit() const
{
    if (!m_hub)
        return 0;
    return m_hub->whichRadioIsTransmit();
}

void RadioMessageLink::changeTransmitRadio(int radio)
{
    if (!m_hub)
        return;
    m_hub->changeTransmitRadio(radio);
}

int RadioMessageLink::qsoModeForRadio(int radio) const
{
    if (!m_hub)
        return 0;
    return m_hub->qsoModeForRadio(radio);
}

bool RadioMessageLink::dvrIsPlaying() const
{
    if (!m_hub)
        return false;
    return m_hub->dvrIsPlaying;
}

bool RadioMessageLink::voicesynthIsPlaying() const
{
    if (!m_hub)
        return false;
    return m_hub->voicesynthIsPlaying;
}

bool RadioMessageLink::dataIsPlaying() const
{
    if (!m_hub)
        return false;
    return m_hub->dataIsPlaying;
}

// True clears a flag and false leaves it as it was: (true, false, false) resets only dvrIsPlaying.
// Nothing is stopped here; only the hub's record changes.
void RadioMessageLink::clearPlayingFlags(bool dvr, bool voicesynth, bool data)
{
    if (!m_hub)
        return;
    if (dvr)
        m_hub->dvrIsPlaying = false;
    if (voicesynth)
        m_hub->voicesynthIsPlaying = false;
    if (data)
        m_hub->dataIsPlaying = false;
}

void RadioMessageLink::playDataMessage(const MessageQueueItemPtr& item)
{
    if (!m_hub)
        return;
    m_hub->playDataMessage(radioItem(*item));
}

void RadioMessageLink::playDVRMessage(const MessageQueueItemPtr& item)
{
    if (!m_hub)
        return;
    m_hub->playDVRMessage(radioItem(*item));
}

bool RadioMessageLink::listeningOnRadio1() const
{
    if (!m_hub)
        return false;
    return m_hub->listeningOnRadio1;
}

bool RadioMessageLink::listeningOnRadio2() const
{
    if (!m_hub)
        return false;
    return m_hub->listeningOnRadio2;
}

bool RadioMessageLink::radio1IsTransmitting() const
{
    if (!m_hub)
        return false;
    // The order matters: radio1() is tested for null before it is asked whether it transmits. Its
    // enabled state is looked up under index 0.
    return m_hub->transmittingOnRadio1 && m_hub->radio1() && m_hub->radioIsEnabled(0) &&
           m_hub->radio1()->isTransmitting();
}

void RadioMessageLink::stopTransmitting()
{
    if (!m_hub)
        return;
    m_hub->stopTransmitting();
}

// The first check that fails gives the text. Mode 1 takes the voice branch, which tests isModeSSB
// and the recorder and does not compare mode numbers. For the rest the numbers must match: asked
// for mode 0 while the radio is in mode 2, the answer is "in another mode". The last text of each
// branch is the fallback when none of the tested causes applies.
QString RadioMessageLink::refusalReason(int qsoMode) const
{
    if (!m_hub)
        return QStringLiteral("the transmit radio is not enabled");
    const int t = m_hub->whichRadioIsTransmit();
    Radio* r = m_hub->radio(2);
    if (!r || !m_hub->radioIsEnabled(t))
        return QStringLiteral("the transmit radio is not enabled");
    if (qsoMode == 1) {
        if (!m_hub->isModeSSB())
            return QStringLiteral("the transmit radio is not in a voice mode");
        if (!r->hasDVR())
            return QStringLiteral("the transmit radio has no voice recorder");
        return QStringLiteral("the transmit radio did not play the recorder memory");
    }
    if (m_hub->qsoModeForRadio(t) != qsoMode)
        return QStringLiteral("the transmit radio is in another mode");
    if (!r->respondsTo(RadioOp::SendDataMessage))
        return QStringLiteral("the transmit radio has no CW/PSK/FSK encoder");
    return QStringLiteral("the transmit radio refused it");
}

void HubMessageEngine::stopTransmitting()
{
    m_engine->stopTransmitting();
}

void HubMessageEngine::cacheSentCall(const QString& call, int radio)
{
    m_engine->cacheSentCall(call, radio);
}

bool HubMessageEngine::queueIsEmpty() const
{
    return m_engine->queueIsEmpty();
}

bool HubMessageEngine::hasDelayedMessage() const
{
    return m_engine->hasDelayedMessageID;
}

// Reports the engine's whichRadio whether or not a message is delayed, so the answer has meaning
// only together with hasDelayedMessage.
int HubMessageEngine::delayedMessageRadio() const
{
    return m_engine->whichRadio;
}
