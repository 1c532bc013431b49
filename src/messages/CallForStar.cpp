/*
 * Chooses the call that goes out for "*", giving an empty string without an operating position and
 * falling back to the call to send when no stacked call is waiting.
 */
#include "messages/CallForStar.h"

#include "entry/OperatingPosition.h"
#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"

QString callForStar(MessagesController* engine, const MessageQueueItem& item)
{
    OperatingPosition* p = engine->position();
    Log* l = p ? &p->log() : nullptr;
    if (!l)
        return {};
    QString call;
    if (item.messageID == MessageIds::Unstack)
        call = p->nextStackedCall();
    if (call.isEmpty())
        call = p->hisCallToSend();
    return call;
}
