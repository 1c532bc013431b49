/*
 * Registers 0, magic messages off, as the protocol version's default value.
 */
#include "messages/PreferencesMagicMessage.h"

#include "platform/UserDefaults.h"

void PreferencesMagicMessage::registerDefaults()
{
    UserDefaults::standard().registerDefaults({{QStringLiteral("MagicMessageProtocolVersion"), 0}});
}
