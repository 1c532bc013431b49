/*
 * Writes a voice message to the status log instead of speaking it, then reports its end through a
 * zero-delay timer. A stop or a newer message moves the generation on, which silences an end still
 * waiting.
 */
#include "messages/StandInKeyers.h"

#include "log/Log.h"
#include "messages/MessageIds.h"
#include "messages/MessagesController.h"
#include "messages/Morse.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

// The engine must not be null. An unstack message with no stacked call falls back to the log's
// call to send; without a log the result is empty.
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

StandInVoiceKeyer::StandInVoiceKeyer(MessagesController* engine, int radio, QObject* parent)
    : QObject(parent), m_engine(engine), m_radio(radio)
{
}

bool StandInVoiceKeyer::isDVR() const
{
    return UserDefaults::standard().integer(m_radio == 1 ? QStringLiteral("Radio2VoiceKeyerType")
                                                         : QStringLiteral("Radio1VoiceKeyerType")) == 0;
}

void StandInVoiceKeyer::handleMessage(const MessageQueueItemPtr& item)
{
    QString text = item->message;
    if (text.contains(u'*')) {
        const QString call = callForStar(m_engine, *item);
        text.replace(u'*', call);
        m_engine->cacheSentCall(call, int(item->radio));
    }
    StatusLog::shared().informUser(QStringLiteral("Speech: %1").arg(text.trimmed()), false);
    m_playing = true;
    const quint64 generation = ++m_generation;
    // If a second message arrives before the first timer fires, the generation goes from 1 to 2,
    // so the first timer returns and one end is posted.
    Clock::shared().singleShot(0, this, [this, generation] {
        if (generation != m_generation || !m_playing)
            return;
        m_playing = false;
        NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndVoiceSynthPlay"), this);
    });
}

void StandInVoiceKeyer::stopSpeaking()
{
    m_playing = false;
    ++m_generation;
}
