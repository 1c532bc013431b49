#pragma once
#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

#include "radio/RadioModel.h"

class Radio;
class RadioDelegate;

// The radio-type table: one row per model the operator can choose (RadioModel), each naming
// the family of drivers that serves it. The program's types stand in one base table; a family
// registers its factory and its own rows (replacing base rows of the same name, or adding
// models) from its own file, with QL_REGISTER_RADIO_FAMILY. A type whose family has no
// factory gets an UnavailableRadio. Main thread only.
namespace RadioTypes {

// The type of the radio without hardware, which stands in when no other type can be used.
inline QString phantomTypeName()
{
    return QStringLiteral("Phantom");
}

// Where a driver is made: the slot it serves and how the operator connects it.
struct RadioSlot {
    QString typeName;
    QString portKey; // the slot's port-name key ("Radio1PortName")
    int which = 0;
    RadioDelegate* delegate = nullptr;
    int connectionType = 0; // 0 serial, 1 TCP, 2 UDP
};
using Factory = std::function<Radio*(const RadioModel& model, const RadioSlot& slot)>;

struct Family {
    QString name;
    Factory factory;
    QList<RadioModel> rows;
};

// Registers (or replaces) a family by name; its rows join the table at once.
void registerFamily(const Family& family);
// Removes a family and its rows; base rows it had replaced come back.
void unregisterFamily(const QString& name);
std::optional<Family> family(const QString& name);
// The families the program was built with (the registrations of the family files).
QStringList builtInFamilyNames();

// The table in type-menu order: maker by maker, each maker's types by place.
const QList<RadioModel>& table();
const RadioModel* model(const QString& name); // nullptr for an unknown name
// Known names, sorted case-insensitively, without repeats.
QStringList radioTypesArray();
bool isKnown(const QString& name);
QString familyFor(const QString& name); // the Phantom family for an unknown name
Factory factoryFor(const QString& name); // empty when the type's family is not built

// The transports a type can use ("serial", "tcp", "udp"); ICOM types ask the ICOM driver.
QStringList transportsFor(const QString& name);
// The connection type to use for a stored one: a type that offers only TCP always takes the
// network path (an older profile may hold 0 for it).
int effectiveConnectionType(const QString& name, int stored);

struct MenuGroup {
    QString title;
    QStringList leaves;
};
// The type menu: maker groups with their leaves in menu order.
const QList<MenuGroup>& menuGroups();
} // namespace RadioTypes

// Registers a driver family from its own source file below radio/families/, at file scope on
// a line of its own, followed by the body that returns the family:
//   QL_REGISTER_RADIO_FAMILY(ElecraftK3)
//   {
//       return {QStringLiteral("ElecraftK3"), factory, rows};
//   }
// The build lists these lines, so every family is linked wherever the table is.
#define QL_REGISTER_RADIO_FAMILY(Name) RadioTypes::Family Name##RadioFamilyRegistration()
