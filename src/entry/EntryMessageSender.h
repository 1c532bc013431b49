#pragma once
// What the entry lines and their log actions ask of the message engine and the CW keyer:
// the special keys' sends, stopping a repeating or alternating CQ, stopping everything,
// the magic-message sequence, the audio-routing count of two-radio operation and the
// keyer's speed. The message engine implements it; until it is installed the stand-in
// below does nothing and answers "idle".
class QsoEntryController;

class EntryMessageSender {
public:
    virtual ~EntryMessageSender() = default;

    // Stops everything being sent, turns off repeating and alternating CQ, empties the queue
    // and resets the magic-message phase of both lines.
    virtual void stopTransmitting() {}

    // Message 1 CQ, 2 exchange, 4 my call.
    virtual void sendMessage(int number) { (void)number; }
    virtual void sendBeginQsoMessage() {}
    virtual void sendEndQsoMessage() {}
    virtual void sendHisCallAndExchangeMessages() {}
    virtual void sendExchangeAndLogit() {}
    virtual void sendShortAcknowledgeMessageAndLogit() {}
    virtual void sendAcknowledgeMessageAndLogit() {}
    virtual void sendHisCallAndAcknowledgeMessagesAndLogit() {}

    // Runs the magic-message sequence of the line (the line with keyboard focus when the
    // log asks; the line itself when its special key asks).
    virtual void doMagicMessage(QsoEntryController* line) { (void)line; }

    // Ending a repeating or alternating CQ.
    virtual void turnOffAlternatingCQ() {}
    virtual void deleteNextMessageIfItsAltCQ(bool onlyIfAltCQ) { (void)onlyIfAltCQ; }
    virtual void abortCQ() {}
    virtual void abortRepeatCQ() {}

    // The engine's state.
    virtual bool is2T2RRunAndPounce() const { return false; }
    virtual bool isNormalCQMode() const { return true; }
    virtual bool messageIsTransmitting() const { return false; }
    virtual bool messageIsTransmittingOrDelayed() const { return false; }
    // Two-radio audio routing kept through the next focus changes; -1 resets it.
    virtual int keepAudioRouting() const { return 0; }
    virtual void setKeepAudioRouting(int count) { (void)count; }

    // The CW keyer (MorseKeyerController): one speed step up or down; speed and output for a
    // radio (0 run, 1 pounce); the current keyer's speed (nothing when no keyer is configured).
    virtual void incrementSpeed() {}
    virtual void decrementSpeed() {}
    virtual void changeRadioSpeed(int radio, int wordsPerMinute)
    {
        (void)radio;
        (void)wordsPerMinute;
    }
    virtual void setKeyerSpeed(int wordsPerMinute) { (void)wordsPerMinute; }
};
