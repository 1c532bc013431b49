/*
 * Gives a text radio a TCP transport and keeps the type's enabled flag in the user defaults in
 * step with enable and disable.
 */
#include "radio/NetworkRadioBase.h"

#include "platform/UserDefaults.h"

RadioBaseTcp::RadioBaseTcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, std::make_unique<ThreadedTcpTransport>(slot.typeName, slot.which), parent)
{
}

ThreadedTcpTransport* RadioBaseTcp::tcp() const
{
    // The static cast holds because the constructor hands the base a ThreadedTcpTransport.
    return static_cast<ThreadedTcpTransport*>(transport());
}

void RadioBaseTcp::enable()
{
    TextRadioBase::enable();
    UserDefaults::standard().setBool(ThreadedTcpTransport::enabledKey(radioTypeName()), true);
}

void RadioBaseTcp::disable()
{
    TextRadioBase::disable();
    UserDefaults::standard().setBool(ThreadedTcpTransport::enabledKey(radioTypeName()), false);
}

void RadioBaseTcp::changeIP(const QString& address, qint64 port, const QString& mac)
{
    tcp()->changeIP(address, port, mac);
}

void RadioBaseTcp::failWithError(const QString& message)
{
    tcp()->fail(message);
}

