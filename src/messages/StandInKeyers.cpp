#include "messages/StandInKeyers.h"

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "messages/Morse.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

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

StandInCwKeyer::StandInCwKeyer(MessagesController* engine, QObject* parent)
    : QObject(parent), m_engine(engine)
{
}

void StandInCwKeyer::sendMessageString(const MessageQueueItemPtr& item)
{
    QString text = item->message;
    if (text.contains(u'*')) {
        const QString call = callForStar(m_engine, *item);
        text.replace(u'*', call);
        m_engine->cacheSentCall(call, int(item->radio));
    }
    StatusLog::shared().informUser(QStringLiteral("CW: %1").arg(text.trimmed()), false);
    m_playing = true;
    const quint64 generation = ++m_generation;
    const int speed = int(UserDefaults::standard().integer(QStringLiteral("WKRadio1Speed")));
    Clock::shared().singleShot(Morse::durationForText(text, speed), this, [this, item, generation] {
        if (generation != m_generation || !m_playing)
            return;
        m_playing = false;
        m_engine->didEndTransmittingMessage(item);
    });
}

void StandInCwKeyer::stopSending()
{
    m_playing = false;
    ++m_generation;
}
