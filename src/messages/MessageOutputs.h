#pragma once
// The outputs the message engine hands items to, and what it needs of the radios and the
// application. Each has a stand-in in the program until its device code exists.
#include <QString>

#include "messages/MessageQueueItem.h"

// The CW keyer manager.
class CwKeyerOutput {
public:
    virtual ~CwKeyerOutput() = default;
    virtual bool cwMessageIsPlaying() const = 0;
    virtual bool canSendCW() const { return true; }
    virtual int paddleBreakState() const { return 0; }
    // Keys the item; "*" is replaced by the call to send. Reports the end to the engine.
    virtual void sendMessageString(const MessageQueueItemPtr& item) = 0;
    virtual void stopSending() = 0;
};

// The voice keyer of one radio: the radio's recorder or speech synthesis.
class VoiceKeyerOutput {
public:
    virtual ~VoiceKeyerOutput() = default;
    virtual bool isDVR() const = 0;
    virtual bool isVoiceSynth() const { return !isDVR(); }
    virtual bool isPlaying() const = 0;
    virtual void handleMessage(const MessageQueueItemPtr& item) = 0;
    virtual void stopSpeaking() = 0;
};

// The contest simulator.
class PracticeOutput {
public:
    virtual ~PracticeOutput() = default;
    virtual bool enabled() const = 0;
    virtual bool isTransmitting() const = 0;
    virtual void transmitMessage(const MessageQueueItemPtr& item) = 0;
    virtual void stopTransmitting() = 0;
};

// The radio hub as the engine uses it. Ends of data and recorder play come back as the
// notifications "RadioDidEndDataPlay" and "RadioDidEndDVRPlay" on the default centre.
class MessageRadioLink {
public:
    virtual ~MessageRadioLink() = default;
    virtual int whichRadioIsTransmit() const = 0;
    virtual void changeTransmitRadio(int radio) = 0;
    // QSO mode of a radio's current mode: 0 CW, 1 SSB, 2 FSK, 3 PSK, 4 and up other modes.
    virtual int qsoModeForRadio(int radio) const = 0;
    virtual bool dvrIsPlaying() const = 0;
    virtual bool voicesynthIsPlaying() const = 0;
    virtual bool dataIsPlaying() const = 0;
    virtual void clearPlayingFlags(bool dvr, bool voicesynth, bool data) = 0;
    virtual void playDataMessage(const MessageQueueItemPtr& item) = 0;
    virtual void playDVRMessage(const MessageQueueItemPtr& item) = 0;
    virtual bool listeningOnRadio1() const = 0;
    virtual bool listeningOnRadio2() const = 0;
    virtual bool radio1IsTransmitting() const { return false; }
    virtual void stopTransmitting() = 0;
    // Why the transmit radio would not play an item of that QSO mode (empty: it would).
    virtual QString refusalReason(int qsoMode) const
    {
        (void)qsoMode;
        return {};
    }
};

// The application's side.
class MessageAppLink {
public:
    virtual ~MessageAppLink() = default;
    virtual void listenToRadio1() {}
    virtual void listenToRadio2() {}
    virtual void listenToBothRadios() {}
    virtual bool isImmediateMorseMode() const { return false; }
    virtual bool qtcWindowIsMain() const { return false; }
    virtual bool textDecodeWindowIsVisible() const { return false; }
    virtual bool isValidCall(const QString& call) const = 0;
};

// Radio control as the voice keyer uses it: the transmitter keyed for speech, the speech and
// recorder flags and items, and the recorder play.
class VoiceKeyerRadioLink {
public:
    virtual ~VoiceKeyerRadioLink() = default;
    // False when the transmit radio cannot be keyed (radio control shows its alert).
    virtual bool assertPTT() = 0;
    virtual bool deassertPTT() = 0;
    virtual void setVoicesynthIsPlaying(bool playing) = 0;
    virtual void setVoicesynthMessageQueueItem(const MessageQueueItemPtr& item) = 0;
    virtual void setDvrIsPlaying(bool playing) = 0;
    virtual void playDVRMessage(const MessageQueueItemPtr& item) = 0;
};
