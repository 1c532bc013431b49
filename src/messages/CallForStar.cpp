#include "messages/CallForStar.h"

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"

QString callForStar(MessagesController* engine, const MessageQueueItem& item)
{
    Log* l = engine->log();
    if (!l)
        return {};
    QString call;
    if (item.messageID == MessageIds::Unstack)
        call = l->nextStackedCall();
    if (call.isEmpty())
        call = l->hisCallToSend();
    return call;
}
