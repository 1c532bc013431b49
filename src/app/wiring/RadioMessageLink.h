#pragma once
// The radio hub as the message engine's radio, and the engine as the hub's message side.
#include <QPointer>

#include "messages/MessageOutputs.h"
#include "radio/RadioController.h"
#include "radio/RadioHubLinks.h"

class MessagesController;

// A hub that is gone (replaced by a later one) answers as a hub with no radio playing or
// transmitting, and is asked to do nothing.
class RadioMessageLink : public MessageRadioLink {
public:
    explicit RadioMessageLink(RadioController* hub) : m_hub(hub) {}
    void setHub(RadioController* hub) { m_hub = hub; }

    // MessageRadioLink.
    int whichRadioIsTransmit() const override;
    void changeTransmitRadio(int radio) override;
    int qsoModeForRadio(int radio) const override;
    bool dvrIsPlaying() const override;
    bool voicesynthIsPlaying() const override;
    bool dataIsPlaying() const override;
    void clearPlayingFlags(bool dvr, bool voicesynth, bool data) override;
    void playDataMessage(const MessageQueueItemPtr& item) override;
    void playDVRMessage(const MessageQueueItemPtr& item) override;
    bool listeningOnRadio1() const override;
    bool listeningOnRadio2() const override;
    bool radio1IsTransmitting() const override;
    void stopTransmitting() override;
    QString refusalReason(int qsoMode) const override;

private:
    QPointer<RadioController> m_hub;
};

// The engine as the hub sees it: the hub stops sending and reports the calls it sent.
class HubMessageEngine : public RadioMessageEngine {
public:
    explicit HubMessageEngine(MessagesController* engine) : m_engine(engine) {}
    void stopTransmitting() override;
    void cacheSentCall(const QString& call, int radio) override;
    bool queueIsEmpty() const override;
    bool hasDelayedMessage() const override;
    int delayedMessageRadio() const override;

private:
    MessagesController* m_engine;
};
