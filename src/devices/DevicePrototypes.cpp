/*
 * Gives four concrete devices their fixed kind, image, make and model through initialise(), whose
 * defaults cover what a constructor leaves out, such as the nickname "Elecraft K4".
 */
#include "devices/DevicePrototypes.h"

XK24::XK24(bool connect)
{
    initialise(DeviceType::XK24Keypad, "keyboard", "P.I. Engineering", "XK-24", std::nullopt, std::nullopt,
               std::nullopt, std::nullopt, connect);
}

ElecraftKX2::ElecraftKX2()
{
    initialise(DeviceType::Radio, "radio", "Elecraft", "KX2");
}

ElecraftK4::ElecraftK4()
{
    initialise(DeviceType::Radio, "radio", "Elecraft", "K4");
}

KAT500::KAT500()
{
    initialise(DeviceType::Tuner, "tuningfork", "Elecraft", "KAT500", std::nullopt,
               QList<DeviceInput>{DeviceInput::Macro});
}
