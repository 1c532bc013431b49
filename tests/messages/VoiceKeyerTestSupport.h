/*
 * Stands in for the transmitter when a voice keyer is under test: PTT requests are logged in call
 * order, and the playing flags go straight into the FakeRadio it was built on, so whoever else
 * reads that radio sees the same state.
 */
#pragma once
// Radio control as the voice keyer reaches it, sharing the playing flags of the engine's
// scripted radio.
#include <QStringList>

#include "messages/MessagesTestSupport.h"
#include "messages/VoiceKeyer.h"
#include "platform/Speaker.h"
#include "support/DrivenSpeaker.h"

class FakePttRadio : public VoiceKeyerRadioLink {
public:
    explicit FakePttRadio(FakeRadio* radio) : radio(radio) {}
    bool assertPTT() override
    {
        calls << "assert";
        // A refused request leaves keyed false but is still logged.
        keyed = canKey;
        return canKey;
    }
    bool deassertPTT() override
    {
        calls << "deassert";
        keyed = false;
        return true;
    }
    void setVoicesynthIsPlaying(bool p) override { radio->voicesynth = p; }
    void setVoicesynthMessageQueueItem(const MessageQueueItemPtr& item) override { speechItem = item; }
    void setDvrIsPlaying(bool p) override { radio->dvr = p; }
    void playDVRMessage(const MessageQueueItemPtr& item) override
    {
        dvrItems << item;
        radio->dvr = true;
    }
    // Not owned, so it must outlive this object.
    FakeRadio* radio;
    bool canKey = true;
    bool keyed = false;
    QStringList calls;
    MessageQueueItemPtr speechItem;
    QList<MessageQueueItemPtr> dvrItems;
};
