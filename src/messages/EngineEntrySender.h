#pragma once
// The entry lines' keys and Enter speaking to the message engine.
#include "entry/EntryMessageSender.h"

class MessagesController;
class MorseKeyerController;

class EngineEntrySender : public EntryMessageSender {
public:
    explicit EngineEntrySender(MessagesController* engine, MorseKeyerController* keyer = nullptr)
        : m_engine(engine), m_keyer(keyer)
    {
    }

    void stopTransmitting() override;
    void sendMessage(int number) override;
    void sendBeginQsoMessage() override;
    void sendEndQsoMessage() override;
    void sendHisCallAndExchangeMessages() override;
    void sendExchangeAndLogit() override;
    void sendShortAcknowledgeMessageAndLogit() override;
    void sendAcknowledgeMessageAndLogit() override;
    void sendHisCallAndAcknowledgeMessagesAndLogit() override;
    // The engine chooses the line from the transmit focus, whoever asks.
    void doMagicMessage(QsoEntryController* line) override;
    void turnOffAlternatingCQ() override;
    void deleteNextMessageIfItsAltCQ(bool onlyIfAltCQ) override;
    void abortCQ() override;
    void abortRepeatCQ() override;
    bool is2T2RRunAndPounce() const override;
    bool isNormalCQMode() const override;
    bool messageIsTransmitting() const override;
    bool messageIsTransmittingOrDelayed() const override;
    int keepAudioRouting() const override;
    void setKeepAudioRouting(int count) override;
    // The CW keyer's speed keys (nothing without a keyer).
    void incrementSpeed() override;
    void decrementSpeed() override;
    void changeRadioSpeed(int radio, int wordsPerMinute) override;
    void setKeyerSpeed(int wordsPerMinute) override;

private:
    MessagesController* m_engine;
    MorseKeyerController* m_keyer;
};
