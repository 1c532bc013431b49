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
// the family of drivers that serves it. Every model is a row of its family, listed there and
// nowhere else: a family registers its factory and its rows from its own file, with
// QL_REGISTER_RADIO_FAMILY (a row of a name already listed takes that row's place). The hub
// builds every driver through the family of its type (build); a type whose family registers
// rows but no factory gets the driver of the "Unavailable" family, which says so when enabled.
// Main thread only.
namespace RadioTypes {

// The type of the radio without hardware, which stands in when no other type can be used.
inline QString phantomTypeName()
{
    return QStringLiteral("Phantom");
}
// The family whose driver stands in for a type whose own family is not built.
inline QString unavailableFamilyName()
{
    return QStringLiteral("Unavailable");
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

// What the hub lends a family whose driver needs more than its row and slot (a Builder).
// Every member may be empty (benchmarks, tests that build a driver on their own).
struct BuildContext {
    QString lanUser; // the slot's network login user ("Radio1LanUser")
    // Reads the slot's network login password from the keyring; `done` runs once, on the main
    // thread, and only while the slot still wants the driver.
    std::function<void(std::function<void(const QString& password)> done)> readLanPassword;
    // Stops the slot's running driver, so that its serial port can be handed out again.
    std::function<void()> releaseCurrentDriver;
    // Takes a driver built after the builder returned (Built::later), installs and enables it;
    // the hub drops it when the slot no longer wants it.
    std::function<void(Radio* driver)> deliver;
};

// What a builder made of the hub's request.
struct Built {
    enum class Kind {
        Driver,    // radio is the driver (nullptr: none could be made)
        Later,     // the driver comes through BuildContext::deliver
        Simulated, // the slot cannot be served now: the simulated radio takes the slot
    };
    Kind kind = Kind::Driver;
    Radio* radio = nullptr;

    static Built driver(Radio* radio) { return {Kind::Driver, radio}; }
    static Built later() { return {Kind::Later, nullptr}; }
    static Built simulated() { return {Kind::Simulated, nullptr}; }
};
using Builder = std::function<Built(const RadioModel& model, const RadioSlot& slot, const BuildContext& context)>;
// The transports a family's type can use when they are not fixed in its rows.
using TransportLookup = std::function<QStringList(const QString& typeName)>;

struct Family {
    QString name;
    Factory factory; // builds a driver at once
    QList<RadioModel> rows;
    Builder builder = {};             // when set, used in place of the factory
    TransportLookup transports = {};  // when set, asked in place of the rows' transports
};

// Registers (or replaces) a family by name; its rows join the table at once.
void registerFamily(const Family& family);
// Removes a family registered at run time and its rows; rows it had replaced come back, and
// so does the program's own family of that name, which can be replaced but never removed.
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
// Whether the type's family is registered with a factory or a builder.
bool isBuilt(const QString& name);

// Builds the driver of a known type for a slot through the type's family (its builder, else
// its factory), or through the "Unavailable" family when the type's own is not built.
Built build(const RadioSlot& slot, const BuildContext& context = {});

// The transports a type can use ("serial", "tcp", "udp"): its family's lookup, else its row's.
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
