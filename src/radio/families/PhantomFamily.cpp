// The simulated radio as a family: its one type, "Phantom", in the Other group.
#include "radio/PhantomRadio.h"
#include "radio/RadioTypes.h"

QL_REGISTER_RADIO_FAMILY(Phantom)
{
    RadioTypes::Family family;
    family.name = QStringLiteral("Phantom");
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new PhantomRadio(model.name, slot.portKey, slot.which, slot.delegate);
    };
    RadioModel row;
    row.name = RadioTypes::phantomTypeName();
    row.maker = QStringLiteral("Other");
    row.place = 30;
    row.family = family.name;
    family.rows = {row};
    return family;
}
