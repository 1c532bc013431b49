#pragma once
#include <memory>
#include <QString>
#include <QVariantMap>

// One transmission in flight or waiting. The queue and the output that plays it share it.
struct MessageQueueItem {
    QString message;          // text after expansion; "*" is replaced by the output that sends it
    qint64 messageID = 0;     // the identifier (54 for a message re-identified as a QSY request)
    qint64 playID = 0;        // voice-recorder memory; -1 nothing to play; 0 not a recorder item
    qint64 keyboardFocus = 0; // 0 run line, 1 pounce line, when the item was made
    qint64 radio = 0;         // the transmit radio when the item started
    qint64 qsoMode = 0;       // 0 CW, 1 voice, 2 FSK, 3 PSK
    bool prependPause = false;
    bool shouldLog = false;
    double delay = 0; // seconds to wait before a call-again message is keyed
    bool debug = false;
    QVariantMap practiceInfo;
};

using MessageQueueItemPtr = std::shared_ptr<MessageQueueItem>;
