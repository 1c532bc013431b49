/*
 * Passes the requests of the entry lines on to the message engine, and the four speed requests to
 * the CW keyer. The object holds two plain pointers and deletes neither, so both targets must
 * outlive it. Engine calls are made without a null check, whereas the speed calls test for the
 * keyer first. Nothing is queued or remembered here, and the queries return the engine's own
 * answers.
 */
#include "messages/EngineEntrySender.h"

#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"

void EngineEntrySender::stopTransmitting()
{
    m_engine->stopTransmitting();
}

void EngineEntrySender::sendMessage(int number)
{
    m_engine->sendMessage(number);
}

void EngineEntrySender::sendBeginQsoMessage()
{
    m_engine->sendBeginQsoMessage();
}

void EngineEntrySender::sendEndQsoMessage()
{
    m_engine->sendEndQsoMessage();
}

void EngineEntrySender::sendHisCallAndExchangeMessages()
{
    m_engine->sendHisCallAndExchangeMessages();
}

void EngineEntrySender::sendExchangeAndLogit()
{
    m_engine->sendExchangeAndLogit();
}

void EngineEntrySender::sendShortAcknowledgeMessageAndLogit()
{
    m_engine->sendShortAcknowledgeMessageAndLogit();
}

void EngineEntrySender::sendAcknowledgeMessageAndLogit()
{
    m_engine->sendAcknowledgeMessageAndLogit();
}

void EngineEntrySender::sendHisCallAndAcknowledgeMessagesAndLogit()
{
    m_engine->sendHisCallAndAcknowledgeMessagesAndLogit();
}

// The argument stays unnamed because it is dropped: the engine works out its line in
// determineRunOrPounce(), so a call from another line does not redirect the message.
void EngineEntrySender::doMagicMessage(QsoEntryController*)
{
    m_engine->doMagicMessage();
}

void EngineEntrySender::turnOffAlternatingCQ()
{
    m_engine->turnOffAlternatingCQ();
}

void EngineEntrySender::deleteNextMessageIfItsAltCQ(bool onlyIfAltCQ)
{
    m_engine->deleteNextMessageIfItsAltCQ(onlyIfAltCQ);
}

void EngineEntrySender::abortCQ()
{
    m_engine->abortCQ();
}

void EngineEntrySender::abortRepeatCQ()
{
    m_engine->abortRepeatCQ();
}

bool EngineEntrySender::is2T2RRunAndPounce() const
{
    return m_engine->is2T2RRunAndPounce();
}

bool EngineEntrySender::isNormalCQMode() const
{
    return m_engine->isNormalCQMode();
}

bool EngineEntrySender::messageIsTransmitting() const
{
    return m_engine->messageIsTransmitting();
}

bool EngineEntrySender::messageIsTransmittingOrDelayed() const
{
    return m_engine->messageIsTransmittingOrDelayed();
}

int EngineEntrySender::keepAudioRouting() const
{
    return m_engine->keepAudioRouting();
}

void EngineEntrySender::setKeepAudioRouting(int count)
{
    m_engine->setKeepAudioRouting(count);
}

void EngineEntrySender::incrementSpeed()
{
    // The constructor lets the keyer default to null, so this check allows a sender built with the
    // engine alone to receive the speed keys.
    if (m_keyer)
        m_keyer->incrementSpeed();
}

void EngineEntrySender::decrementSpeed()
{
    if (m_keyer)
        m_keyer->decrementSpeed();
}

void EngineEntrySender::changeRadioSpeed(int radio, int wordsPerMinute)
{
    if (m_keyer)
        m_keyer->changeRadioSpeed(radio, wordsPerMinute);
}

void EngineEntrySender::setKeyerSpeed(int wordsPerMinute)
{
    if (m_keyer)
        m_keyer->setKeyerSpeed(wordsPerMinute);
}
