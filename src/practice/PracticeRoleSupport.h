#pragma once
// What the run and search-and-pounce roles both ask of the simulator: its one random source,
// its settings, and who sent a message item with which text.
#include <QString>

#include "model/PracticeRandom.h"
#include "platform/UserDefaults.h"
#include "practice/SimulatedStation.h"

namespace PracticeRoleSupport {
inline PracticeRandom& rng()
{
    return PracticeRandom::shared();
}
inline qint64 intSetting(const char* key)
{
    return UserDefaults::standard().integer(QString::fromLatin1(key));
}
inline bool boolSetting(const char* key)
{
    return UserDefaults::standard().boolean(QString::fromLatin1(key));
}
inline QString senderCall(const PracticeMessagePtr& item)
{
    return item && item->txStation ? item->txStation->call() : QString();
}
inline SimulatedStation* senderOf(const PracticeMessagePtr& item)
{
    return item ? dynamic_cast<SimulatedStation*>(item->txStation.get()) : nullptr;
}
// The text as sent so far (a repeat may have changed it), else the message's own.
inline QString itemText(const PracticeMessagePtr& item)
{
    if (!item->currentString.isEmpty())
        return item->currentString;
    return item->message ? item->message->message : QString();
}
} // namespace PracticeRoleSupport
