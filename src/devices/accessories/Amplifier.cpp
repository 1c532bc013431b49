/*
 * Stops the program when a plain Amplifier is made, while KPA500 gets past that through the
 * protected base constructors and describes itself with initialise.
 */
#include "devices/accessories/Amplifier.h"

namespace Corvane {

Amplifier::Amplifier(bool)
{
    stopAsAbstract("Amplifier");
}

Amplifier::Amplifier(DecodingTag tag) : ConnectableDevice(tag)
{
    stopAsAbstract("Amplifier");
}

KPA500::KPA500(bool connect)
{
    initialise(DeviceType::Amplifier, QStringLiteral("amplifier"), QStringLiteral("Elecraft"), QStringLiteral("KPA500"),
               DeviceTransportType::none(), QList<DeviceInput>{DeviceInput::Macro}, std::nullopt, std::nullopt, connect);
}

} // namespace Corvane
