#pragma once
// What the message outputs share: the call that stands in for "*".
#include <QString>

#include "messages/MessageOutputs.h"

class MessagesController;

// The call an output puts in place of "*": the next stacked call for the unstack message,
// otherwise the log's call to send.
QString callForStar(MessagesController* engine, const MessageQueueItem& item);
