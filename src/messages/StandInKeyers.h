#pragma once
// The program's speech keyer until the voice keyer exists: it writes its text and ends at once.
// Radio recorders play through the radio hub.
#include <QObject>

#include "messages/MessageOutputs.h"

class MessagesController;

class StandInVoiceKeyer : public QObject, public VoiceKeyerOutput {
public:
    StandInVoiceKeyer(MessagesController* engine, int radio, QObject* parent = nullptr);
    // "Radio1VoiceKeyerType" / "Radio2VoiceKeyerType": 0 the radio's recorder, 1 speech.
    bool isDVR() const override;
    bool isPlaying() const override { return m_playing; }
    void handleMessage(const MessageQueueItemPtr& item) override;
    void stopSpeaking() override;

private:
    MessagesController* m_engine;
    int m_radio;
    bool m_playing = false;
    quint64 m_generation = 0;
};

// The call an output puts in place of "*": the next stacked call for the unstack message,
// otherwise the log's call to send.
QString callForStar(MessagesController* engine, const MessageQueueItem& item);
