#pragma once
// The program's keyers until the keyer devices exist: the CW stand-in keys nothing, writes the
// text to the status log and ends after the text's Morse duration at "WKRadio1Speed". Radio
// recorders play through the radio hub.
#include <QObject>

#include "messages/MessageOutputs.h"

class MessagesController;

class StandInCwKeyer : public QObject, public CwKeyerOutput {
public:
    explicit StandInCwKeyer(MessagesController* engine, QObject* parent = nullptr);
    bool cwMessageIsPlaying() const override { return m_playing; }
    void sendMessageString(const MessageQueueItemPtr& item) override;
    void stopSending() override;

private:
    MessagesController* m_engine;
    bool m_playing = false;
    quint64 m_generation = 0;
};

// The call an output puts in place of "*": the next stacked call for the unstack message,
// otherwise the log's call to send.
QString callForStar(MessagesController* engine, const MessageQueueItem& item);
