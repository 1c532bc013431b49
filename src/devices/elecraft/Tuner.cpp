/*
 * Sets up the KAT500 tuner's identity and stops direct construction of the abstract base.
 */
#include "devices/elecraft/Tuner.h"

Tuner::Tuner(bool)
{
    stopAsAbstract("Tuner");
}

KAT500::KAT500()
{
    initialise(DeviceType::Tuner, QStringLiteral("tuningfork"), QStringLiteral("Elecraft"), QStringLiteral("KAT500"),
               std::nullopt, QList<DeviceInput>{DeviceInput::Macro});
}
