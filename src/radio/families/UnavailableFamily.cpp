// The stand-in for a type whose driver family is not part of this build: its radio says so
// when enabled. It has no types of its own.
#include "radio/RadioTypes.h"
#include "radio/UnavailableRadio.h"

QL_REGISTER_RADIO_FAMILY(Unavailable)
{
    RadioTypes::Family family;
    family.name = RadioTypes::unavailableFamilyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new UnavailableRadio(model.name, slot.which, slot.delegate);
    };
    return family;
}
